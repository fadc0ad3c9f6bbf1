/*
 * Shows the document's PDF pane inside a container view. Once the view loads,
 * refreshGenericPDFView installs a fresh pane for the document; the pane calls back whenever it
 * made or cleared the PDF, and each callback builds and installs another fresh pane.
 */
#include "ZVBRDocumentEditPDFViewController.h"

#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocument.h"
#include "ZVBRGenericPDFViewController.h"

ZVBRDocumentEditPDFViewController::ZVBRDocumentEditPDFViewController(
    std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    zvbrInitFromNIB(*this);
    setIdentifier(QStringLiteral("PDF"));
}

void ZVBRDocumentEditPDFViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_containerView = outlet<ZVBRContainerView>(QStringLiteral("containerView"));
    refreshGenericPDFView();
}

void ZVBRDocumentEditPDFViewController::refreshGenericPDFView()
{
    // Before viewDidLoad the container outlet is unset, so nothing is built.
    if (!m_containerView)
        return;
    // shared_from_this needs the controller to be owned by a shared_ptr; the weak capture keeps
    // the pane's callback from holding the controller alive.
    std::weak_ptr<ViewController> weakSelf = shared_from_this();
    auto pane = m_document ? ZVBRGenericPDFViewController::initForObject(
                    ZVBRGenericPDFViewController::objectForDocument(m_document),
                    [weakSelf] {
                        if (auto self = weakSelf.lock())
                            static_cast<ZVBRDocumentEditPDFViewController *>(self.get())
                                ->refreshGenericPDFView();
                    })
                           : nullptr;
    // Without a document the null pane empties the container.
    m_containerView->setContentViewController(pane);
}
