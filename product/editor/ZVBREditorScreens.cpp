#include "ZVBREditorScreens.h"

#include "GWConnectorMap.h"
#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "ViewController+ZVBR.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRDocumentEditPreviewViewController.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"

void zvbrInstallEditorScreens()
{
    ZVBRDocument::setEditorPresenter([](const std::shared_ptr<ZVBRDocument> &document,
                                        std::function<void(qint64)> completion) {
        auto dialog = std::make_shared<ZVBRBidrellDialogController>();
        // The editor is the dialog's only page; it writes through, so Done and Close both keep the edits.
        dialog->setContentViewController(std::make_shared<ZVBRDocumentEditViewController>(document, dialog));
        dialog->runSheetInWindow(ZVBRHelper::activeMainWindow(),
                                 [document, completion = std::move(completion)](qint64 result) {
                                     // What the editor wrote is stored once it closes, or
                                     // it would be lost when the program quits. Refused,
                                     // the user is told and the edits wait in the document
                                     // for its next save: opened again, it shows them.
                                     (void)zvbrSaveDocumentEditsKeepingRefused(*document);
                                     if (completion)
                                         completion(result);
                                 });
    });
    ZVBRDocument::setPreviewPresenter([](const std::shared_ptr<ZVBRDocument> &document) {
        // A free window, as from the PDF pane: its own Create button closes it.
        zvbrShowAsDialogWithCompletion(
            std::make_shared<ZVBRDocumentEditPreviewViewController>(document));
    });
    ZVBRLineItem::setEditorPresenter([](const std::shared_ptr<ZVBRLineItem> &line,
                                        std::function<void(qint64)> completion) {
        // The editor stores what it wrote as it closes.
        zvbrShowAsDialogWithCompletion(std::make_shared<ZVBRLineItemEditorViewController>(line),
                                       std::move(completion));
    });
}
