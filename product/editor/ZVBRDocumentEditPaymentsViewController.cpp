#include "ZVBRDocumentEditPaymentsViewController.h"

#include "Color+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRDocumentEditPaymentInstallmentsSubViewController.h"
#include "ZVBRDocumentPaymentAllocationsSubViewController.h"

#include <QLabel>
#include <QTextEdit>

namespace {

// The estimate's own fields are saved with its object context. Refused, the tab's edits stay
// pending with the document's others (a name typed in its header, an instalment just added),
// told once, and go with the window's Done: taking them back would take those too, while the
// tab went on showing its own. Whether they were dropped (another user locked the document).
bool saveDocumentContext(ZVBRDocument &document)
{
    return zvbrSaveDocumentEditsKeepingRefused(document) == ZVBRDocumentEditsSave::Dropped;
}

} // namespace

ZVBRDocumentEditPaymentsViewController::ZVBRDocumentEditPaymentsViewController(std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    setIdentifier(QStringLiteral("Payments"));
    setTitle(QStringLiteral("Payments"));
    zvbrInitFromNIB(*this);
}

ZVBRDocumentEditPaymentsViewController::~ZVBRDocumentEditPaymentsViewController() = default;

std::shared_ptr<ZVBRDocumentEditPaymentsViewController>
ZVBRDocumentEditPaymentsViewController::initForDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    return document ? std::make_shared<ZVBRDocumentEditPaymentsViewController>(document) : nullptr;
}

QLabel *ZVBRDocumentEditPaymentsViewController::dueDateLabel()
{
    return outlet<QLabel>(QStringLiteral("dueDateLabel"));
}
ZVBRDatePicker *ZVBRDocumentEditPaymentsViewController::dueDatePicker()
{
    return outlet<ZVBRDatePicker>(QStringLiteral("dueDatePicker"));
}
QTextEdit *ZVBRDocumentEditPaymentsViewController::termsTextView()
{
    return outlet<QTextEdit>(QStringLiteral("termsTextView"));
}
ZVBRContainerView *ZVBRDocumentEditPaymentsViewController::paymentInstallmentsContainerView()
{
    return outlet<ZVBRContainerView>(QStringLiteral("paymentInstallmentsContainerView"));
}
ZVBRContainerView *ZVBRDocumentEditPaymentsViewController::paymentAllocationsContainerView()
{
    return outlet<ZVBRContainerView>(QStringLiteral("paymentAllocationsContainerView"));
}

void ZVBRDocumentEditPaymentsViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    dueDateLabel()->setText(QStringLiteral("%1:").arg(m_document->dueDateLabelDisplayString()));
    connect(dueDatePicker(), &ZVBRDatePicker::action, this, [this] { dueDateDidChange(); });
    showDueDate();
    const bool hasPayments = m_document->isInvoice() || m_document->isSupplierOrder();
    if (hasPayments) {
        m_installments = ZVBRDocumentEditPaymentInstallmentsSubViewController::initForDocument(m_document);
        m_allocations = ZVBRDocumentPaymentAllocationsSubViewController::initForDocument(m_document);
        paymentInstallmentsContainerView()->setContentViewController(m_installments);
        paymentAllocationsContainerView()->setContentViewController(m_allocations);
    }
    outlet<QWidget>(QStringLiteral("paymentsBox"))->setVisible(hasPayments);
}

void ZVBRDocumentEditPaymentsViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    QTextEdit *terms = termsTextView();
    const QString stored = m_document->terms();
    if (!stored.isEmpty())
        terms->setHtml(stored);
    m_termsShown = terms->toHtml();
    showDueDate();
    const bool locked = m_document->isLocked();
    QPalette palette = terms->palette();
    palette.setColor(QPalette::Base, locked ? zvbrDayliteStandardLightGray() : QColor(Qt::white));
    terms->setPalette(palette);
    terms->setReadOnly(locked);
    dueDatePicker()->setEnabled(!locked);
}

void ZVBRDocumentEditPaymentsViewController::viewDidDisappear()
{
    ViewController::viewDidDisappear();
    if (m_document->isLocked())
        return;
    QTextEdit *terms = termsTextView();
    // Only terms the user changed are written: a look at the tab stores nothing (neither the
    // terms in the view's own markup nor over another user's newer terms).
    if (terms->toHtml() == m_termsShown)
        return;
    m_termsShown = terms->toHtml();
    // An emptied view removes the terms rather than storing an empty page.
    m_document->setTerms(terms->toPlainText().trimmed().isEmpty() ? QString() : terms->toHtml());
    if (saveDocumentContext(*m_document) && m_installments)
        m_installments->viewWillAppear();
}

void ZVBRDocumentEditPaymentsViewController::showDueDate()
{
    dueDatePicker()->setStoredDate(m_document->dueDate());
}

void ZVBRDocumentEditPaymentsViewController::dueDateDidChange()
{
    m_document->setDueDate(dueDatePicker()->storedDate());
    if (saveDocumentContext(*m_document))
        viewWillAppear();
    // The picker shows what the document now holds: an emptied picker does not take the
    // due date away (the document would only derive it again from its date).
    showDueDate();
    if (m_installments)
        m_installments->viewWillAppear();
}
