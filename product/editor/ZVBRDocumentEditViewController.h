#pragma once

#include "ViewController.h"

#include <memory>

class ZVBRDialogController;
class ZVBRDocument;

// The document editor for one document inside its dialog. Stands in for the full editor:
// it holds the document and the dialog and shows an empty view titled with the document.
class ZVBRDocumentEditViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRDocumentEditViewController(std::shared_ptr<ZVBRDocument> document,
                                   std::weak_ptr<ZVBRDialogController> dialogController);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    std::shared_ptr<ZVBRDialogController> dialogController() const { return m_dialogController.lock(); }

private:
    std::shared_ptr<ZVBRDocument> m_document;
    std::weak_ptr<ZVBRDialogController> m_dialogController;
};
