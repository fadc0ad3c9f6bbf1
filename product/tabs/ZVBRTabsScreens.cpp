/*
 * Registers two presenters with their owners. ZVBRPayment gets its editor shown as a dialog. The
 * Time & Budget adapter gets an invoicing sheet run in the active main window, whose completion
 * receives the result together with the activities it invoiced.
 */
#include "ZVBRTabsScreens.h"

#include "ViewController+ZVBR.h"
#include "ZVBRHelper.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentEditViewController.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimeAndBudgetInvoicingDialogController.h"

void zvbrInstallTabsScreens()
{
    ZVBRPayment::setEditorPresenter(
        [](const std::shared_ptr<ZVBRPayment> &payment, std::function<void(qint64)> completion) {
            zvbrShowAsDialogWithCompletion(ZVBRPaymentEditViewController::initForPayment(payment),
                                           std::move(completion));
        });
    ZVBRTimeAndBudgetAdapter::setInvoicingSheetPresenter(
        [](const IOTBRozaverConnectorV1::ActivityList &activities,
           const std::shared_ptr<DLPObject> &relatedObject, IOTBRozaverConnectorV2 &connector,
           std::function<void(qint64, const IOTBRozaverConnectorV1::ActivityList &)> completion) {
            auto sheet = std::make_shared<ZVBRTimeAndBudgetInvoicingDialogController>(
                activities, relatedObject, connector);
            // The completion holds the sheet only weakly, so it does not keep the sheet alive. If
            // the sheet is already gone, an empty list is reported.
            std::weak_ptr<ZVBRTimeAndBudgetInvoicingDialogController> weak = sheet;
            sheet->runSheetInWindow(
                ZVBRHelper::activeMainWindow(), [weak, completion](qint64 result) {
                    const auto closed = weak.lock();
                    // A missing completion is skipped.
                    if (completion)
                        completion(result,
                                   closed ? closed->invoicedActivities()
                                          : IOTBRozaverConnectorV1::ActivityList());
                });
        });
}
