#include "ZVBRDocumentEditViewController.h"

#include "ViewController+ZVBR.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditDetailsViewController.h"
#include "ZVBRDocumentEditLineItemsViewController.h"
#include "ZVBRDocumentEditPDFViewController.h"
#include "ZVBRDocumentEditPaymentsViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginServices.h"
#include "ZVKFReadSnapshot.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

ZVBRDocumentEditViewController::ZVBRDocumentEditViewController(
    std::shared_ptr<ZVBRDocument> document, std::weak_ptr<ZVBRDialogController> dialogController)
    : m_document(std::move(document))
    , m_dialogController(std::move(dialogController))
{
    zvbrInitFromNIB(*this);
}

std::shared_ptr<ViewController>
ZVBRDocumentEditViewController::rightsUsageSummaryViewController() const
{
    const auto *plugin = ZVBRPluginServices::instance();
    return plugin ? plugin->rightsUsageSummaryViewControllerForEstimate(m_document->nativeEstimate()) : nullptr;
}

void ZVBRDocumentEditViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_headerLabel = outlet<QLabel>(QStringLiteral("headerLabel"));
    m_tabView = outlet<QTabWidget>(QStringLiteral("tabView"));
    if (!m_document)
        return;
    // The tabs fill themselves from the document's records: one read of them.
    const ZVKFReadSnapshot snapshot;
    m_headerLabel->setText(m_document->documentTypeDisplayString());

    m_tabViewControllers.clear();
    m_tabViewControllers << std::make_shared<ZVBRDocumentEditDetailsViewController>(m_document);
    // A sibling that has nothing to show for the document gets no tab at all.
    if (auto usage = rightsUsageSummaryViewController()) {
        usage->setIdentifier(QStringLiteral("Usage Rights"));
        m_tabViewControllers << usage;
    }
    m_tabViewControllers << std::make_shared<ZVBRDocumentEditLineItemsViewController>(
        m_document, m_dialogController);
    if (m_document->isInvoice())
        m_tabViewControllers << std::make_shared<ZVBRDocumentEditPaymentsViewController>(
            m_document);
    if (!m_document->isSupplierOrder() || ZVBRLocalHelper::currentUserCanViewCosts())
        m_tabViewControllers << std::make_shared<ZVBRDocumentEditPDFViewController>(m_document);

    while (m_tabView->count() > 0) {
        QWidget *page = m_tabView->widget(0);
        m_tabView->removeTab(0);
        if (!ViewController::controllerForView(page))
            page->deleteLater();
    }
    for (const auto &controller : std::as_const(m_tabViewControllers)) {
        if (!controller->identifier().isEmpty())
            m_tabView->addTab(controller->view(), controller->identifier());
    }
}

bool ZVBRDocumentEditViewController::saveChanges()
{
    // What is being typed counts: a field gives it to the document as it loses the keyboard.
    if (QWidget *focus = QApplication::focusWidget(); focus && isViewLoaded() && view()->isAncestorOf(focus))
        focus->clearFocus();
    // Fields that lost the keyboard before, or never had it (the window not the active one),
    // give what they show too; the comment is otherwise taken only as the tab goes.
    for (const auto &controller : std::as_const(m_tabViewControllers)) {
        if (auto *details = dynamic_cast<ZVBRDocumentEditDetailsViewController *>(controller.get()))
            details->storeTypedFields();
    }
    return !m_document || zvbrSaveDocumentEditsKeepingRefused(*m_document) != ZVBRDocumentEditsSave::Kept;
}
