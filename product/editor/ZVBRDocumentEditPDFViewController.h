#pragma once

#include "ViewController.h"
#include "ZVBRContainerView.h"

#include <QPointer>
#include <memory>

class ZVBRDocument;

// The editor's PDF tab: the PDF pane of the document, built afresh from the document's
// current state whenever the pane made or cleared the PDF.
class ZVBRDocumentEditPDFViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRDocumentEditPDFViewController(std::shared_ptr<ZVBRDocument> document);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    ZVBRContainerView *containerView() const { return m_containerView; }

    void refreshGenericPDFView();

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRDocument> m_document;
    QPointer<ZVBRContainerView> m_containerView;
};
