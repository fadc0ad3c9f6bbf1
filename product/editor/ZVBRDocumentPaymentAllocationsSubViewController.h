#pragma once

#include "ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <variant>

class QLineEdit;
class QMenu;
class QTableWidget;
class QToolButton;
class ZVBRDocument;
class ZVBRDocumentPaymentAllocationTableCellView;
class ZVBRPayment;
class ZVBRPaymentAllocation;
class ZVBRRetainerPayment;

// The payments allocated to a document with the balance still outstanding. New payments are
// recorded from here, drawn from one of the party's retainers, or allocated from what an
// earlier payment has left; each is then opened in the payment editor, and the list is read
// again when the editor closes. The list is not affected by the document's lock: payments
// are recorded against sent invoices.
class ZVBRDocumentPaymentAllocationsSubViewController : public ViewController
{
    Q_OBJECT
public:
    enum Segment { MenuSegment = 0, RemoveSegment = 1 };
    // What a menu entry stands for: a new payment for the document, one drawn from a
    // retainer, or an allocation from an existing payment.
    using RepresentedObject = std::variant<std::monostate, std::shared_ptr<ZVBRDocument>,
                                           std::shared_ptr<ZVBRRetainerPayment>,
                                           std::shared_ptr<ZVBRPayment>>;

    static constexpr const char *NewPaymentTitle = "New payment";
    static constexpr const char *NewPaymentFromRetainerTitle = "New payment from retainer";
    static constexpr const char *AllocateFromExistingPaymentTitle = "Allocate from existing payment";

    explicit ZVBRDocumentPaymentAllocationsSubViewController(std::shared_ptr<ZVBRDocument> document);
    // nullptr for no document.
    static std::shared_ptr<ZVBRDocumentPaymentAllocationsSubViewController>
    initForDocument(const std::shared_ptr<ZVBRDocument> &document);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    const QList<std::shared_ptr<ZVBRPaymentAllocation>> &tableData() const { return m_tableData; }
    QTableWidget *tableView();
    QLineEdit *paymentTotalTextField();
    QToolButton *addButton();
    QToolButton *removeButton();
    // The menu of the first segment; nullptr before the first refresh.
    QMenu *tableControlMenu() const;
    ZVBRDocumentPaymentAllocationTableCellView *cellViewForRow(int row);

    void refreshData();
    void refreshTableControlMenus();
    // The party's retainers and payments in the document's currency with something left.
    QList<std::shared_ptr<ZVBRRetainerPayment>> availableRetainerPayments();
    QList<std::shared_ptr<ZVBRPayment>> availablePayments();

    void tableControlAction(int segment);
    void newPaymentForSender(const RepresentedObject &representedObject);
    void doubleClick();
    void selectRow(int row);

    void viewWillAppear() override;

protected:
    void viewDidLoad() override;

private:
    void showPaymentEditor(const std::shared_ptr<ZVBRPayment> &payment);
    void refreshBackgroundStyles();
    int selectedRow() const;

    std::shared_ptr<ZVBRDocument> m_document;
    QList<std::shared_ptr<ZVBRPaymentAllocation>> m_tableData;
    QPointer<QTableWidget> m_tableView;
    QPointer<QMenu> m_menu;
};
