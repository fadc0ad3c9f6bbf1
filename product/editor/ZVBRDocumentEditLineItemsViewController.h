#pragma once

#include "ViewController.h"

#include <memory>

class ZVBRDialogController;
class ZVBRDocument;

// The Line Items tab of the document editor.
class ZVBRDocumentEditLineItemsViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRDocumentEditLineItemsViewController(std::shared_ptr<ZVBRDocument> document,
                                            std::weak_ptr<ZVBRDialogController> dialogController);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    std::shared_ptr<ZVBRDialogController> dialogController() const { return m_dialogController.lock(); }

private:
    std::shared_ptr<ZVBRDocument> m_document;
    std::weak_ptr<ZVBRDialogController> m_dialogController;
};
