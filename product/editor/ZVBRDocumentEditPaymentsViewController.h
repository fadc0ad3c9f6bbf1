#pragma once

#include "ViewController.h"

#include <memory>

class QLabel;
class QTextEdit;
class ZVBRContainerView;
class ZVBRDatePicker;
class ZVBRDocument;
class ZVBRDocumentEditPaymentInstallmentsSubViewController;
class ZVBRDocumentPaymentAllocationsSubViewController;

// The Payments tab of the document editor: the due date, the payment terms and, for invoices
// and supplier orders, the payment plan and the payments allocated to the document. The due
// date is written at once, the terms when the tab goes away (unless the document is locked).
class ZVBRDocumentEditPaymentsViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRDocumentEditPaymentsViewController(std::shared_ptr<ZVBRDocument> document);
    ~ZVBRDocumentEditPaymentsViewController() override;
    // nullptr for no document.
    static std::shared_ptr<ZVBRDocumentEditPaymentsViewController>
    initForDocument(const std::shared_ptr<ZVBRDocument> &document);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }

    QLabel *dueDateLabel();
    ZVBRDatePicker *dueDatePicker();
    QTextEdit *termsTextView();
    ZVBRContainerView *paymentInstallmentsContainerView();
    ZVBRContainerView *paymentAllocationsContainerView();
    // The panes (nullptr for documents that have neither plan nor payments).
    std::shared_ptr<ZVBRDocumentEditPaymentInstallmentsSubViewController> installmentsViewController() const
    {
        return m_installments;
    }
    std::shared_ptr<ZVBRDocumentPaymentAllocationsSubViewController> allocationsViewController() const
    {
        return m_allocations;
    }

    // The picker's date becomes the due date; the instalments pane reloads at once.
    void dueDateDidChange();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;

private:
    void showDueDate();

    std::shared_ptr<ZVBRDocument> m_document;
    std::shared_ptr<ZVBRDocumentEditPaymentInstallmentsSubViewController> m_installments;
    std::shared_ptr<ZVBRDocumentPaymentAllocationsSubViewController> m_allocations;
    // The terms as the view showed them when it appeared: left unchanged, nothing is written.
    QString m_termsShown;
};
