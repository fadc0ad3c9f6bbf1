#include "ZVBRSalesPendingStockViewController.h"

#include "GWConnectorMap.h"
#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "DLRecordSaving.h"
#include "GWLineItem.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocument.h"
#include "ZVBRGenericPDFViewController.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRRefusedSave.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeView>

ZVBRSalesPendingStockViewController::ZVBRSalesPendingStockViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Sales Pending Stock"));
    qRegisterMetaType<ZVBRSalesPendingStockDocuments>();
    m_model = new ZVBRSalesPendingStockOutlineModel(this);
    connect(&m_worker, &ZVBRListWorker::resultPosted, this,
            &ZVBRSalesPendingStockViewController::documentsRead);
    connect(&m_worker, &ZVBRListWorker::runFailed, this, [this] {
        setLoading(false);
        emit loadFinished();
    });
}

ZVBRSalesPendingStockViewController::~ZVBRSalesPendingStockViewController()
{
    // The pane's view belongs to its controller: hand it back before the container goes.
    if (isViewLoaded() && m_containerView)
        m_containerView->setContentViewController(nullptr);
}

void ZVBRSalesPendingStockViewController::viewDidLoad()
{
    m_splitView = outlet<QSplitter>(QStringLiteral("splitView"));
    m_containerView = outlet<ZVBRContainerView>(QStringLiteral("containerView"));
    m_outlineView = outlet<QTreeView>(QStringLiteral("outlineView"));
    m_progressIndicator = outlet<QProgressBar>(QStringLiteral("progressIndicator"));
    m_fulfillStockButton = outlet<QPushButton>(QStringLiteral("fulfillStockButton"));
    m_outlineView->setModel(m_model);
    // A double-click opens the row's editor; the disclosure arrow opens a document.
    m_outlineView->setExpandsOnDoubleClick(false);
    zvbrShareColumnWidths(m_outlineView, ZVBRSalesPendingStockOutlineModel::NameColumn);
    m_splitView->setStretchFactor(0, 2);
    m_splitView->setStretchFactor(1, 3);
    // Product codes only show once a document is opened.
    connect(m_outlineView, &QTreeView::expanded, m_outlineView,
            [this] { zvbrShareColumnWidths(m_outlineView); });
    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVBRSalesPendingStockViewController::outlineViewSelectionIsChanging);
    connect(m_outlineView, &QTreeView::doubleClicked, this,
            &ZVBRSalesPendingStockViewController::doubleClick);
    connect(m_fulfillStockButton, &QPushButton::clicked, this,
            &ZVBRSalesPendingStockViewController::fulfillStockButtonAction);
    connect(outlet<QPushButton>(QStringLiteral("refreshButton")), &QPushButton::clicked, this,
            &ZVBRSalesPendingStockViewController::refreshTableDataInBackground);
    refreshTableDataInBackground();
}

void ZVBRSalesPendingStockViewController::refreshTableDataInBackground()
{
    startReading(std::nullopt);
}

void ZVBRSalesPendingStockViewController::reloadOutline()
{
    QList<qint64> estimateIDs;
    for (const auto &document : documents())
        estimateIDs.append(document.estimateID);
    startReading(estimateIDs);
}

void ZVBRSalesPendingStockViewController::startReading(
    const std::optional<QList<qint64>> &estimateIDs)
{
    loadViewIfNeeded();
    setLoading(true);
    m_worker.start(ZVBRHelper::objectContext(), [estimateIDs](ZVBRListWorker::Run &run) {
        const auto rest = ZVBRSalesPendingStockOutlineModel::readDocuments(
            estimateIDs, &run.cancelled, [&run](const ZVBRSalesPendingStockDocuments &batch) {
                run.post(QVariant::fromValue(batch), false);
            });
        run.post(QVariant::fromValue(rest), true);
    });
}

void ZVBRSalesPendingStockViewController::documentsRead(quint64 generation,
                                                        const QVariant &payload, bool finished)
{
    // A read's first batch replaces what the list showed; its later batches add to it.
    ZVBRSalesPendingStockDocuments documents = payload.value<ZVBRSalesPendingStockDocuments>();
    if (generation == m_shownGeneration)
        documents = m_model->documents() + documents;
    m_shownGeneration = generation;
    showDocuments(documents);
    if (finished) {
        setLoading(false);
        emit loadFinished();
    }
}

void ZVBRSalesPendingStockViewController::showDocuments(
    const ZVBRSalesPendingStockDocuments &documents)
{
    // Selection and open documents survive a read by identity, never by position.
    const QModelIndex current = m_outlineView->selectionModel()->currentIndex();
    const int selectedDocumentRow
        = m_outlineView->selectionModel()->hasSelection() ? m_model->documentRow(current) : -1;
    const int selectedLineRow = selectedDocumentRow >= 0 ? m_model->lineRow(current) : -1;
    std::optional<qint64> selectedDocumentID, selectedLineID;
    if (selectedDocumentRow >= 0) {
        const auto &document = m_model->documents().at(selectedDocumentRow);
        if (selectedLineRow >= 0)
            selectedLineID = document.lineItems.at(selectedLineRow).lineItemID;
        else
            selectedDocumentID = document.estimateID;
    }
    QSet<qint64> expanded;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_outlineView->isExpanded(m_model->index(row, 0)))
            expanded.insert(m_model->documents().at(row).estimateID);
    }

    {
        const QSignalBlocker quiet(m_outlineView->selectionModel());
        m_model->setDocuments(documents);
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (expanded.contains(documents.at(row).estimateID))
                m_outlineView->expand(m_model->index(row, 0));
        }
        const QModelIndex reselect = selectedLineID ? m_model->indexOfLine(*selectedLineID)
            : selectedDocumentID                    ? m_model->indexOfDocument(*selectedDocumentID)
                                                    : QModelIndex();
        if (reselect.isValid()) {
            m_outlineView->selectionModel()->setCurrentIndex(
                reselect, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            m_outlineView->selectionModel()->clear();
        }
    }
    zvbrShareColumnWidths(m_outlineView);
    m_outlineView->viewport()->update();
    outlineViewSelectionIsChanging();
}

void ZVBRSalesPendingStockViewController::setLoading(bool loading)
{
    m_loading = loading;
    if (m_progressIndicator)
        m_progressIndicator->setVisible(loading);
}

bool ZVBRSalesPendingStockViewController::storeLineEdits()
{
    // The pane's editor writes into the line as the user types; leaving the line is what
    // closing its dialog is elsewhere, so what was typed is stored then.
    if (!m_selectedLineItem || !m_selectedLineItem->lineItem())
        return true;
    DLPObjectContext *context = m_selectedLineItem->lineItem()->objectContext();
    if (!context || !context->hasChanges())
        return true;
    return DLRecordSaving::saveChanges(context, {m_selectedLineItem->lineItem(),
                                                 m_selectedLineItem->connectorMap()});
}

void ZVBRSalesPendingStockViewController::viewWillDisappear()
{
    // A refusal took the typing back: the pane, still there when the list shows again, shows
    // the line as stored.
    if (!storeLineEdits())
        outlineViewSelectionIsChanging();
    ViewController::viewWillDisappear();
}

void ZVBRSalesPendingStockViewController::outlineViewSelectionIsChanging()
{
    // A refusal was told, and the pane is built anew below from what is stored.
    (void)storeLineEdits();
    m_selectedDocument.reset();
    m_selectedLineItem.reset();
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    const QModelIndex index = rows.size() == 1 ? rows.first() : QModelIndex();
    const int documentRow = m_model->documentRow(index);
    const int lineRow = m_model->lineRow(index);
    if (documentRow >= 0 && lineRow < 0) {
        const auto &row = m_model->documents().at(documentRow);
        m_selectedDocument = ZVBRDocument::initWithEstimateID(QVariant(row.estimateID));
    } else if (documentRow >= 0) {
        const auto &line = m_model->documents().at(documentRow).lineItems.at(lineRow);
        m_selectedLineItem = ZVBRLineItem::initWithLineItemID(QVariant(line.lineItemID));
    }
    m_fulfillStockButton->setVisible(m_selectedDocument != nullptr);
    if (m_selectedDocument) {
        refreshGenericPDFView();
    } else if (m_selectedLineItem) {
        auto editor = ZVBRLineItemEditorViewController::initWithLineItem(m_selectedLineItem);
        // Edits are stored as they are made; in the pane there is no dialog for Save to close.
        editor->loadViewIfNeeded();
        if (auto *save = editor->optionalOutlet<QPushButton>(QStringLiteral("saveButton")))
            save->hide();
        m_containerView->setContentViewController(editor);
    } else {
        m_containerView->setContentViewController(nullptr);
    }
}

void ZVBRSalesPendingStockViewController::refreshGenericPDFView()
{
    if (!m_selectedDocument || !m_containerView)
        return;
    std::weak_ptr<ViewController> self = weak_from_this();
    auto pane = ZVBRGenericPDFViewController::initForObject(
        ZVBRGenericPDFViewController::objectForDocument(m_selectedDocument), [self] {
            if (auto me = self.lock())
                static_cast<ZVBRSalesPendingStockViewController *>(me.get())
                    ->refreshGenericPDFView();
        });
    m_containerView->setContentViewController(pane);
}

void ZVBRSalesPendingStockViewController::doubleClick()
{
    std::weak_ptr<ViewController> self = weak_from_this();
    auto reload = [self](qint64) {
        if (auto me = self.lock())
            static_cast<ZVBRSalesPendingStockViewController *>(me.get())->reloadOutline();
    };
    if (m_selectedDocument)
        m_selectedDocument->showEditDialog(reload);
    else if (m_selectedLineItem)
        m_selectedLineItem->showEditDialog(reload);
}

void ZVBRSalesPendingStockViewController::fulfillStockButtonAction()
{
    // A sales order counts as delivered what its invoices hold: fulfilling it here stores
    // its lines' quantities, moves no stock and leaves it listed.
    if (!m_selectedDocument)
        return;
    bool stockControlled = false;
    bool withoutWarehouse = false;
    bool notStored = false;
    for (const auto &line : m_selectedDocument->lineItems()) {
        if (!line->requiresStockControl())
            continue;
        stockControlled = true;
        if (line->setFulfilledQuantity(line->units()))
            continue;
        // A line with a warehouse to take its stock from was refused by the database.
        if (line->warehouseID().isValid())
            notStored = true;
        else
            withoutWarehouse = true;
    }
    if (!stockControlled)
        return;
    // A refused line keeps its stock and stays pending; the user is told once, with the
    // reason, rather than left to wonder why the invoice is still listed.
    if (notStored)
        zvbrTellRefusedSave(QString::fromLatin1(FulfilNotSavedMessage));
    else if (withoutWarehouse)
        zvbrRunAlert(zvbrAlertWithMessage(QString::fromLatin1(FulfilRefusedMessage)));
    refreshTableDataInBackground();
}
