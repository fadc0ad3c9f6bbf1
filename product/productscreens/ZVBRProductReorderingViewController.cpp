#include "ZVBRProductReorderingViewController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWOrganization.h"
#include "KeyValueCoding.h"
#include "PopUpButton+ZVBR.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDocument.h"
#include "ZVBRFilterPopUps.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRRefusedSave.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>


ZVBRProductReorderingViewController::ZVBRProductReorderingViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Reorder Quantities"));
    qRegisterMetaType<ZVBRReorderRows>();
    m_model = new QStandardItemModel(this);
    connect(&m_worker, &ZVBRListWorker::resultPosted, this, &ZVBRProductReorderingViewController::rowsComputed);
    connect(&m_worker, &ZVBRListWorker::runFailed, this, [this] {
        m_loading = false;
        m_progressIndicator->setVisible(false);
        emit loadFinished();
    });
    m_presenter = [](const std::shared_ptr<ZVBRDocument> &document, std::function<void()> completion) {
        document->showEditDialog([completion](qint64) { completion(); });
    };
}

ZVBRProductReorderingViewController::~ZVBRProductReorderingViewController() = default;

void ZVBRProductReorderingViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_supplierPopUp = outlet<QComboBox>(QStringLiteral("supplierPopUp"));
    m_warehousePopUp = outlet<QComboBox>(QStringLiteral("warehousePopUp"));
    m_progressIndicator = outlet<QProgressBar>(QStringLiteral("progressIndicator"));
    ZVBRFilterPopUps::fillSupplierPopUp(m_supplierPopUp, QStringLiteral("All suppliers"));
    ZVBRFilterPopUps::fillWarehousePopUp(m_warehousePopUp, QStringLiteral("All warehouses"));
    m_tableView->setModel(m_model);
    connect(m_supplierPopUp, &QComboBox::activated, this, &ZVBRProductReorderingViewController::supplierPopUpAction);
    connect(m_warehousePopUp, &QComboBox::activated, this, &ZVBRProductReorderingViewController::warehousePopUpAction);
    connect(outlet<QPushButton>(QStringLiteral("refreshButton")), &QPushButton::clicked, this,
            &ZVBRProductReorderingViewController::refreshTableDataInBackground);
    connect(outlet<QPushButton>(QStringLiteral("createSupplierOrderButton")), &QPushButton::clicked, this,
            &ZVBRProductReorderingViewController::createSupplierOrderAction);
    showRows();
    refreshTableDataInBackground();
}

void ZVBRProductReorderingViewController::refreshTableDataInBackground()
{
    view();
    m_loading = true;
    m_progressIndicator->setVisible(true);
    const auto warehouseID = m_filteredWarehouseID;
    const auto supplierID = m_filteredSupplierID;
    m_worker.start(ZVBRHelper::objectContext(), [warehouseID, supplierID](ZVBRListWorker::Run &run) {
        const ZVBRReorderRows rest = ZVBRReorderRow::rowsForProducts(
            run.context, run.cancelled, warehouseID, supplierID,
            [&run](const ZVBRReorderRows &batch) { run.post(QVariant::fromValue(batch), false); });
        run.post(QVariant::fromValue(rest), true);
    });
}

void ZVBRProductReorderingViewController::rowsComputed(quint64 generation, const QVariant &payload, bool finished)
{
    // A read's first batch replaces what the table showed; its later batches add to it.
    const ZVBRReorderRows rows = payload.value<ZVBRReorderRows>();
    if (generation == m_shownGeneration) {
        m_tableData += rows;
        appendRows(rows);
    } else {
        m_shownGeneration = generation;
        m_tableData = rows;
        showRows();
    }
    m_loading = !finished;
    m_progressIndicator->setVisible(m_loading);
    if (finished)
        emit loadFinished();
}

void ZVBRProductReorderingViewController::clearTable()
{
    m_tableData.clear();
    showRows();
}

void ZVBRProductReorderingViewController::showRows()
{
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QStringLiteral("Product Code"), QStringLiteral("Name"),
                                        QStringLiteral("Supplier"), QStringLiteral("On Hand"),
                                        QStringLiteral("On Order"), QStringLiteral("Pending Sales"),
                                        QStringLiteral("Net"), QStringLiteral("Threshold"),
                                        QStringLiteral("Required"), QStringLiteral("To Order"),
                                        QStringLiteral("Buying Unit")});
    appendRows(m_tableData);
}

void ZVBRProductReorderingViewController::appendRows(const ZVBRReorderRows &rows)
{
    // Selling-unit figures name their unit; the buying units to order have the unit's own
    // column beside them.
    auto number = [](const Decimal &value, const QString &unit = QString()) {
        auto *item = new QStandardItem(ZVBRLocalHelper::quantityString(value, unit));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return item;
    };
    for (const ZVBRReorderRow &row : rows) {
        const QString &unit = row.sellingUnit;
        m_model->appendRow({new QStandardItem(row.idCode), new QStandardItem(row.name),
                            new QStandardItem(row.supplierName), number(row.totalStockQuantity, unit),
                            number(row.pendingSupplierOrderQuantity, unit),
                            number(row.pendingSalesQuantity, unit), number(row.netQuantity, unit),
                            number(row.thresholdQuantity, unit), number(row.requiredQuantity, unit),
                            number(row.suggestedBuyingUnits), new QStandardItem(row.buyingUnit)});
    }
    zvbrShareColumnWidths(m_tableView);
}

void ZVBRProductReorderingViewController::supplierPopUpAction()
{
    m_filteredSupplierID = ZVBRFilterPopUps::selectedID(m_supplierPopUp);
    clearTable();
    refreshTableDataInBackground();
}

void ZVBRProductReorderingViewController::warehousePopUpAction()
{
    m_filteredWarehouseID = ZVBRFilterPopUps::selectedID(m_warehousePopUp);
    clearTable();
    refreshTableDataInBackground();
}

void ZVBRProductReorderingViewController::createSupplierOrderAction()
{
    if (!m_tableView || !m_tableView->selectionModel())
        return;
    QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QVariantList entries;
    for (const QModelIndex &index : std::as_const(selected)) {
        if (index.row() >= m_tableData.size())
            continue;
        const ZVBRReorderRow &row = m_tableData.at(index.row());
        auto product = ZVBRProductService::initWithProductServiceID(row.productServiceID);
        if (!product)
            continue; // deleted since the list was computed
        entries.append(QVariantMap {{QStringLiteral("productService"), KVC::wrap(product)},
                                    {QStringLiteral("units"), QVariant::fromValue(row.suggestedBuyingUnits)}});
    }
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (entries.isEmpty() || !context)
        return;
    const auto supplier = zvbrSelectedRepresentedObject(m_supplierPopUp).value<std::shared_ptr<GWOrganization>>();
    std::shared_ptr<ZVBRDocument> document;
    // The order is stored with its lines in one step: a write the database refuses leaves
    // none of it (nor anything it made in memory), and no editor opens on an order that is not
    // stored; what other windows hold unsaved stays theirs.
    QString error;
    // One action: a refusal the document factory told is not told again.
    ZVBRRefusalTelling telling;
    const bool made = context->performAsOneTransaction(
        [&](QString *why) {
            document = ZVBRDocument::createDocumentWithType(SupplierOrderType, nullptr, nullptr);
            if (!document)
                return false;
            if (supplier)
                document->setPrimaryContact(supplier);
            if (m_filteredWarehouseID)
                document->setWarehouseID(*m_filteredWarehouseID);
            const auto lines = ZVBRLineItem::createLineItemsFromSupplierOrderLineItemData(entries, document);
            if (lines.size() != entries.size())
                return false;
            return context->saveChanges(why);
        },
        &error);
    if (!made) {
        zvbrTellRefusedSave(QStringLiteral("The supplier order could not be saved."), error);
        return;
    }
    std::weak_ptr<ViewController> self = weak_from_this();
    m_presenter(document, [this, self] {
        if (self.lock())
            refreshTableDataInBackground();
    });
}
