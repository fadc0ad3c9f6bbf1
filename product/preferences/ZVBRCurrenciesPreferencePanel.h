#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <QPointer>
#include <memory>

class QLabel;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRCurrency;
class ZVBRCurrencyRateCreationDialogController;
class ZVBRPrimaryCurrencySelectionDialogController;

// The "Currencies" panel: the primary currency, and the other active currencies with their
// exchange rates, edited in the list. Every change is written at once.
class ZVBRCurrenciesPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *RateColumn = "rate";

    ZVBRCurrenciesPreferencePanel();
    ~ZVBRCurrenciesPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Currencies"); }

    const QList<std::shared_ptr<ZVBRCurrency>> &tableData() const { return m_tableData; }
    QTableView *tableView();
    QLabel *primaryCurrencyLabel();
    // The identifiers of the list's columns, in order.
    static QStringList columnIdentifiers();

    // The active currencies but the primary one, read again.
    void refreshTableData();
    // An edit of a cell: the "rate" column takes the typed rate; the record is saved in any
    // case. A rate that is not a number above zero is refused with a message (false).
    bool setCellValue(int row, const QString &identifier, const QVariant &value);
    // After the rate of the currency was changed: tells, once, that the documents in it that
    // have gone out keep the rate they went out with. Nothing when there are none.
    static void tellDocumentsKeepingRate(const QString &currencyCode);
    static QString documentsKeepingRateMessage(const QString &currencyCode, qsizetype documents);
    // 0 opens the add dialog, 1 deactivates the selected currency.
    void tableControlAction(int segment);
    void changePrimaryCurrencyAction();

    // The dialogs while they run (for their callers and tests).
    std::shared_ptr<ZVBRCurrencyRateCreationDialogController> currencyCreationDialog() const;
    std::shared_ptr<ZVBRPrimaryCurrencySelectionDialogController> primaryCurrencyDialog() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QVariant cellData(int row, int column, int role) const;
    void showPrimaryCurrency();
    // Asks before a currency that unpaid invoices are in goes out of use; true to remove.
    static bool confirmRemoval(const ZVBRCurrency &currency);

    QList<std::shared_ptr<ZVBRCurrency>> m_tableData;
    QPointer<QTableView> m_tableView;
    QPointer<QLabel> m_primaryCurrencyLabel;
    ZVBRColumnTableModel *m_model = nullptr;
    std::weak_ptr<ZVBRCurrencyRateCreationDialogController> m_creationDialog;
    std::weak_ptr<ZVBRPrimaryCurrencySelectionDialogController> m_primaryDialog;
};
