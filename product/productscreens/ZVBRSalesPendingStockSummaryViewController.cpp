/*
 * Shows the pending-stock outline without availability images and reads it at once on the window
 * thread. A double-click on exactly one selected row opens that document's or line's editor. When
 * the editor reports back, the documents already shown are read again by their IDs.
 */
#include "ZVBRSalesPendingStockSummaryViewController.h"

#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

ZVBRSalesPendingStockSummaryViewController::ZVBRSalesPendingStockSummaryViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Sales Pending Stock"));
    m_model = new ZVBRSalesPendingStockOutlineModel(this);
    m_model->setShowsAvailability(false);
}

void ZVBRSalesPendingStockSummaryViewController::viewDidLoad()
{
    m_outlineView = outlet<QTreeView>(QStringLiteral("outlineView"));
    m_outlineView->setModel(m_model);
    m_outlineView->setExpandsOnDoubleClick(false);
    zvbrShareColumnWidths(m_outlineView, ZVBRSalesPendingStockOutlineModel::NameColumn);
    // Product codes only show once a document is opened.
    connect(m_outlineView, &QTreeView::expanded, m_outlineView,
            [this] { zvbrShareColumnWidths(m_outlineView); });
    connect(m_outlineView, &QTreeView::doubleClicked, this,
            &ZVBRSalesPendingStockSummaryViewController::doubleClick);
    // Without IDs the model reads every invoice and sales order with a pending line, oldest first;
    // with no cancel flag or batch callback, the whole list arrives in one result.
    m_model->setDocuments(ZVBRSalesPendingStockOutlineModel::readDocuments(std::nullopt));
}

void ZVBRSalesPendingStockSummaryViewController::reloadOutline()
{
    // Passing the shown IDs keeps the same documents in the same order, dropping those gone since;
    // newly pending documents are not added.
    QList<qint64> estimateIDs;
    for (const auto &document : documents())
        estimateIDs.append(document.estimateID);
    m_model->setDocuments(ZVBRSalesPendingStockOutlineModel::readDocuments(estimateIDs));
}

void ZVBRSalesPendingStockSummaryViewController::doubleClick()
{
    if (!m_outlineView)
        return;
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const int documentRow = m_model->documentRow(rows.first());
    const int lineRow = m_model->lineRow(rows.first());
    // A row that is not a document or one of its lines gives -1 and is ignored.
    if (documentRow < 0)
        return;
    // The editor may outlive this controller, so the reload runs only if the controller still
    // exists.
    std::weak_ptr<ViewController> self = weak_from_this();
    auto reload = [self](qint64) {
        if (auto me = self.lock())
            static_cast<ZVBRSalesPendingStockSummaryViewController *>(me.get())->reloadOutline();
    };
    const auto &document = documents().at(documentRow);
    // A lineRow of -1 means the document row itself was chosen.
    if (lineRow < 0) {
        if (auto wrapper = ZVBRDocument::initWithEstimateID(QVariant(document.estimateID)))
            wrapper->showEditDialog(reload);
    } else if (auto line = ZVBRLineItem::initWithLineItemID(
                   QVariant(document.lineItems.at(lineRow).lineItemID))) {
        line->showEditDialog(reload);
    }
}
