#pragma once

#include "ViewController.h"

#include <QPointer>
#include <QVariantList>
#include <memory>

class Decimal;
class QLineEdit;
class QTableView;
class QWidget;
class ZVBRColumnTableModel;
class ZVBRDocument;

// The payment plan of a document: instalments (date, amount, comments) and the final payment
// that takes what they leave of the total. Every added, removed or edited row writes the
// whole plan to the document; the rows keep the order they were edited in until the pane
// next appears, when they come back sorted by date.
class ZVBRDocumentEditPaymentInstallmentsSubViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *DateKey = "date";
    static constexpr const char *AmountKey = "amount";
    static constexpr const char *CommentsKey = "comments";
    enum Segment { AddSegment = 0, RemoveSegment = 1 };

    explicit ZVBRDocumentEditPaymentInstallmentsSubViewController(std::shared_ptr<ZVBRDocument> document);
    // nullptr for no document.
    static std::shared_ptr<ZVBRDocumentEditPaymentInstallmentsSubViewController>
    initForDocument(const std::shared_ptr<ZVBRDocument> &document);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    const QVariantList &tableData() const { return m_tableData; }
    QTableView *tableView();
    QLineEdit *finalPaymentAmountTextField();
    QLineEdit *dueDateTextField();
    QWidget *tableControl();

    // The document's total less every instalment.
    Decimal finalPayment() const;
    void refreshLabels();
    // Add appends an instalment of nothing due on the document's due date (its date when it
    // has none); remove takes the selected rows away.
    void tableControlAction(int segment);
    // A cell by column identifier: the date (whole seconds), the amount (a Decimal), or the
    // value stored under the identifier.
    QVariant objectValue(const QString &column, int row) const;
    // Writes a cell: a date is kept between the create date and the due date (where the
    // document has them; a cleared date becomes the create date), an amount at most what the
    // final payment leaves; then the whole plan is stored.
    void setObjectValue(const QVariant &value, const QString &column, int row);

    // Reloads the rows from the document; public so that the tab can reload the pane when
    // the due date changes.
    void viewWillAppear() override;

protected:
    void viewDidLoad() override;

private:
    QVariant cellData(int row, int column, int role) const;
    bool setCellData(int row, int column, const QVariant &value);

    std::shared_ptr<ZVBRDocument> m_document;
    QVariantList m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
    QPointer<QTableView> m_tableView;
};
