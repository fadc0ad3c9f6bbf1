/*
 * Shows one product's stock activity in a read-only table, filtered by the warehouse picked in a
 * pop-up whose first item stands for all warehouses. The rows for every warehouse are built once,
 * on the first refresh, and kept in m_stockData. Each later refresh, whether from the view
 * appearing or from a new pick, only filters them into m_tableData and reloads the table model,
 * which reads each cell from that list by row and column key.
 */
#include "ZVBRProductEditStockActivityViewController.h"

#include "PopUpButton+ZVBR.h"
#include "ZVBRKeyedTableModel.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductService.h"
#include "ZVBRProductStockActivity.h"
#include "ZVBRWarehouse.h"

#include <QComboBox>
#include <QTableView>

ZVBRProductEditStockActivityViewController::ZVBRProductEditStockActivityViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

void ZVBRProductEditStockActivityViewController::viewDidLoad()
{
    m_warehouseFilterPopUp = outlet<QComboBox>(QStringLiteral("warehouseFilterPopUp"));
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    // The column formats ask for the selling unit each time they format, so a changed unit shows
    // without rebuilding the model; a row past the end of m_tableData gives an empty cell.
    m_model = new ZVBRKeyedTableModel(
        ZVBRProductStockActivity::columns([this] { return m_product ? m_product->sellingUnit() : QString(); }),
        [this] { return int(m_tableData.size()); },
        [this](int row, const QString &identifier) {
            return row < m_tableData.size() ? m_tableData.at(row).toMap().value(identifier)
                                            : QVariant();
        },
        {}, this);
    zvbrSetUpTable(m_tableView, m_model, false);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_warehouseFilterPopUp->clear();
    zvbrAddPopUpItem(m_warehouseFilterPopUp, QString::fromLatin1(AllWarehousesTitle));
    ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(m_warehouseFilterPopUp);
    connect(m_warehouseFilterPopUp, &QComboBox::activated, this, [this] { refreshTableData(); });
}

void ZVBRProductEditStockActivityViewController::viewWillAppear()
{
    refreshTableData();
}

void ZVBRProductEditStockActivityViewController::buildStockDataArray()
{
    m_stockData = ZVBRProductStockActivity::buildStockDataArray(m_product);
    m_stockDataBuilt = true;
}

void ZVBRProductEditStockActivityViewController::refreshTableData()
{
    // The view is asked for before the pop-up and model set in viewDidLoad are used, since this
    // public method can run before the tab has been shown.
    view();
    if (!m_stockDataBuilt)
        buildStockDataArray();
    const auto warehouse = zvbrSelectedRepresentedObject(m_warehouseFilterPopUp)
                               .value<std::shared_ptr<ZVBRWarehouse>>();
    // The All warehouses item carries no warehouse, and a warehouse with no ID is treated the same
    // way: both pass an invalid QVariant, which asks for the rows of every warehouse.
    const auto id = warehouse ? warehouse->warehouseID() : std::nullopt;
    m_tableData = ZVBRProductStockActivity::rowsForWarehouseID(m_stockData,
                                                               id ? QVariant(*id) : QVariant());
    m_model->reload();
}
