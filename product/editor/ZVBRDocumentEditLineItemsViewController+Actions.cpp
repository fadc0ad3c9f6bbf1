// The line tab's actions: adding lines from products and sets, and the document's stock,
// order and project steps.
#include "ZVBRDocumentEditLineItemsViewController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemSet.h"
#include "ZVBRLineItemSetSelectionDialogController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRSalesOrderLineItemsToSupplierOrdersDialog.h"

#include <QPointer>
#include <algorithm>

// ---- Adding lines

void ZVBRDocumentEditLineItemsViewController::addProductLineItemAction()
{
    const bool supplierOrder = m_document && m_document->isSupplierOrder();
    auto chooser = std::make_shared<ZVBRProductServiceSelectionDialogController>(
        this, supplierOrder ? QStringLiteral("isBought == YES") : QStringLiteral("isSold == YES"));
    // The chooser hands its selection to this tab.
    opened(chooser, OpenedWindow::ClosesWithTab);
    QPointer<ZVBRDocumentEditLineItemsViewController> self(this);
    chooser->runWindow([self](qint64) {
        if (self)
            self->refreshViewElements();
    });
}

QString ZVBRDocumentEditLineItemsViewController::zvbrProductServiceSelectionHandlerActionName() const
{
    return QStringLiteral("Add to line items...");
}

void ZVBRDocumentEditLineItemsViewController::zvbrHandleProductSelection(
    const QList<std::shared_ptr<ZVBRProductService>> &products)
{
    // The chooser may have stayed open while the document's PDF was made.
    if (!m_document || zvbrRefuseEditSinceLocked(*m_document, false))
        return;
    QList<std::shared_ptr<ZVBRLineItem>> made;
    for (const auto &product : products)
        if (auto line = ZVBRLineItem::createLineItemForDocument(m_document, product))
            made.append(line);
    // The new lines are stored at once, as the chosen sets' are.
    static_cast<void>(zvbrSaveDocumentEdits(*m_document));
    refreshViewElements();
    if (made.size() == 1)
        openLineEditor(made.first());
}

void ZVBRDocumentEditLineItemsViewController::addCustomProductLineItemAction()
{
    auto line = ZVBRLineItem::createCustomLineItemForDocument(m_document, 2);
    refreshViewElements();
    openLineEditor(line);
}

void ZVBRDocumentEditLineItemsViewController::addLineItemFromSetAction()
{
    auto chooser = ZVBRLineItemSetSelectionDialogController::initForHandler(this);
    opened(chooser, OpenedWindow::ClosesWithTab);
    chooser->runWindow({});
}

std::optional<QString> ZVBRDocumentEditLineItemsViewController::zvbrLineItemSetSelectionHandlerActionName() const
{
    return QStringLiteral("Add to line items...");
}

void ZVBRDocumentEditLineItemsViewController::zvbrHandleLineItemSetSelection(
    const QList<std::shared_ptr<ZVBRLineItemSet>> &sets)
{
    if (!m_document || zvbrRefuseEditSinceLocked(*m_document, false))
        return;
    for (const auto &set : sets)
        if (set)
            set->insertLineItemsIntoDocument(m_document);
    // The chosen sets' lines are stored in one save, or none of them: a save the database
    // refuses is told and undone, so the table never shows lines that are not stored.
    zvbrSaveDocumentEdits(*m_document);
    refreshViewElements();
}

// ---- Actions

void ZVBRDocumentEditLineItemsViewController::saveContext()
{
    if (m_document) {
        zvbrSaveDocumentEdits(*m_document);
        return;
    }
    DLPObjectContext *context = ZVBRHelper::objectContext();
    QString error;
    if (context && !context->saveChanges(&error))
        HLOG(QStringLiteral("error: %1").arg(error));
}

QList<std::shared_ptr<ZVBRLineItem>> ZVBRDocumentEditLineItemsViewController::inventoriedRows() const
{
    QList<std::shared_ptr<ZVBRLineItem>> rows;
    for (const auto &line : m_tableData) {
        const auto product = line->productService();
        if (product && product->isInventoried())
            rows.append(line);
    }
    return rows;
}

void ZVBRDocumentEditLineItemsViewController::quoteIsWonAction()
{
    if (!m_document)
        return;
    const auto opportunity = m_document->opportunity();
    const auto estimate = m_document->nativeEstimate();
    DLPObjectContext *context = estimate ? estimate->objectContext() : nullptr;
    if (!context)
        return;
    // The quote won, its job won and the job's project made are one action: refused, none of
    // them is left pending to go with a later save, and the quote reads as stored.
    std::shared_ptr<DLPObject> project;
    QString error;
    const bool saved = context->performAsOneTransaction(
        [&](QString *failure) {
            m_document->storeShownDefaults();
            m_document->setStatusString(QStringLiteral("won"));
            if (opportunity) {
                const auto projects = opportunity->projects();
                project = projects.isEmpty() ? nullptr : projects.first();
                if (!project)
                    project = zvbrCreateProject(*opportunity);
                opportunity->setOpportunityStateType(GWOpportunity::Won);
            }
            return context->saveChanges(failure);
        },
        &error);
    if (!saved) {
        m_document->refreshObjectData();
        refreshViewElements();
        zvbrTellRefusedSave(QStringLiteral("The quote could not be set as won."), error);
        return;
    }
    if (project)
        ZVBRDocument::showObject(project, false);
}

void ZVBRDocumentEditLineItemsViewController::acknowledgeOrderAction()
{
    if (!m_document)
        return;
    const auto acknowledgement = ZVBRDocument::createDocumentWithType(ZVBRDocument::OrderAcknowledgement,
                                                                      m_document->opportunity(), m_document);
    // Nothing was made (the reason was shown): the quote is not acknowledged either.
    if (!acknowledgement)
        return;
    m_document->setStatusString(QStringLiteral("acknowledged"));
    saveContext();
    const auto dialog = m_dialogController.lock();
    if (!dialog)
        return;
    // The dialog drops the editor this tab belongs to: nothing of this tab is used after.
    dialog->setContentViewController(std::make_shared<ZVBRDocumentEditViewController>(acknowledgement, dialog));
}

void ZVBRDocumentEditLineItemsViewController::reserveAvailableStockAction()
{
    for (const auto &line : inventoriedRows()) {
        // Stock below zero has nothing to reserve; it must not take back a reservation.
        const Decimal available = std::max(
            Decimal(0), line->productService()->availableStockQuantityForWarehouseID(line->warehouseID()));
        // A line refused (told by the object context) keeps what is stored; the others go on.
        static_cast<void>(line->setReservedQuantity(line->reservedQuantity() + available));
    }
    saveContext();
    refreshViewElements();
}

void ZVBRDocumentEditLineItemsViewController::createSupplierOrderAction()
{
    if (!m_document)
        return;
    auto dialog = std::make_shared<ZVBRSalesOrderLineItemsToSupplierOrdersDialog>(m_document);
    // Its Create button stores the supplier orders.
    opened(dialog, OpenedWindow::StoresItself);
    dialog->runSheetInWindow(nullptr, {});
}

void ZVBRDocumentEditLineItemsViewController::fulfillAllStockAction()
{
    for (const auto &line : inventoriedRows())
        line->setFulfilledQuantity(line->units());
    refreshViewElements();
}

void ZVBRDocumentEditLineItemsViewController::fulfillAvailableStockAction()
{
    for (const auto &line : inventoriedRows())
        line->fulfillAvailableStock();
    refreshViewElements();
}

void ZVBRDocumentEditLineItemsViewController::refreshAdditionalUsageFees()
{
    if (!m_document)
        return;
    m_document->refreshAdditionalBURLineItems();
    saveContext();
    refreshViewElements();
}

void ZVBRDocumentEditLineItemsViewController::receiveStockAction()
{
    if (!m_document)
        return;
    if (!ZVBRLocalHelper::stockControlEnabled()) {
        const auto answer = zvbrRunAlert(zvbrAlertWithTitle(
            QStringLiteral("Order receipt"), QStringLiteral("Has all stock ordered been received?"),
            {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}));
        if (answer.buttonIndex() == 0)
            m_document->setStatusString(QStringLiteral("received"));
        else if (answer.buttonIndex() == 1)
            m_document->setStatusString(QStringLiteral("partReceived"));
        else
            return;
        saveContext();
        return;
    }
    // An order whose stock was not all received is not marked received: a line refused (told
    // by the object context) leaves it as it is.
    for (const auto &line : inventoriedRows()) {
        if (!line->setFulfilledQuantity(line->units())) {
            refreshViewElements();
            return;
        }
    }
    m_document->setStatusString(QStringLiteral("received"));
    saveContext();
    refreshViewElements();
}

void ZVBRDocumentEditLineItemsViewController::saveAsLineItemSetAction()
{
    if (!m_document)
        return;
    Interaction::Alert alert = zvbrAlertWithTitle(
        QStringLiteral("Vendamo"), QStringLiteral("Please enter a name for this line item set:"),
        {zvbrLocalizeString(QStringLiteral("Save")), zvbrLocalizeString(QStringLiteral("Cancel"))});
    alert.style = Interaction::AlertStyle::Informational;
    zvbrSetTextFieldAccessory(alert, QStringLiteral("Untitled Line Item Set"));
    const auto answer = zvbrRunAlert(alert);
    if (answer.buttonIndex() != 0)
        return;
    if (!ZVBRLineItemSet::createNewLineItemSetWithName(answer.text, m_document->lineItems())) {
        const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The line item set could not be saved."),
                                        defaults ? defaults->lastError() : QString()));
    }
}
