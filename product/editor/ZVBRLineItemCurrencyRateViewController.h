#pragma once

#include "ViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class Decimal;
class QPushButton;
class QTableWidget;
class ZVBRDocument;
class ZVBRLineItem;

// A document's lines with their stored and today's currency rates; re-prices chosen lines.
// The cross rate of a line is what one unit of its cost currency is in its sales currency.
class ZVBRLineItemCurrencyRateViewController : public ViewController
{
    Q_OBJECT
public:
    // Column identifiers computed here; any other column shows the line's value for the key.
    static const QString StoredRateColumn;  // "directComparisionCurrencyRate"
    static const QString UpdatedRateColumn; // "updatedDirectComparisionCurrencyRate"
    static const QString VarianceColumn;    // "directRateVariance"
    static const QString NoSelectionMessage; // "No line items selected..."

    explicit ZVBRLineItemCurrencyRateViewController(std::shared_ptr<ZVBRDocument> document);
    static std::shared_ptr<ZVBRLineItemCurrencyRateViewController>
    initForDocument(std::shared_ptr<ZVBRDocument> document);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    // The document's lines when the controller was made.
    const QList<std::shared_ptr<ZVBRLineItem>> &tableData() const { return m_tableData; }

    QTableWidget *tableView();
    QPushButton *recalculateButton();

    // The line's stored cross rate; none when a stored rate is missing or not above zero.
    static std::optional<Decimal> storedCrossRate(ZVBRLineItem &line);
    // From today's rates, unrounded; none when either currency has no usable rate.
    static std::optional<Decimal> updatedCrossRate(ZVBRLineItem &line);
    // Today's cross rate against the stored one, as a fraction (0.1 for 10 % more).
    static std::optional<Decimal> rateVariance(ZVBRLineItem &line);

    // Table data source. A figure that cannot be formed is an invalid value (a blank cell).
    int numberOfRowsInTableView() const { return int(m_tableData.size()); }
    QVariant tableViewObjectValue(const QString &columnIdentifier, int row) const;

    // Re-prices the selected lines at today's rates; lines whose currency has no rate today
    // are left as they are and named in a message. Without a selection, an alert.
    void recalculateAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QList<int> selectedRows() const;
    void reloadData();

    std::shared_ptr<ZVBRDocument> m_document;
    QList<std::shared_ptr<ZVBRLineItem>> m_tableData;
    QPointer<QTableWidget> m_tableView;
    QPointer<QPushButton> m_recalculateButton;
};
