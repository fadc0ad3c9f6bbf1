/*
 * Runs a product's Stock tab, which has three parts. The first is an editable table of active
 * warehouses showing the level, shelf location and reorder threshold at each. The second is a
 * read-only activity table. The third is a form that moves a quantity from one side to another.
 * Each time the tab appears, the activity rows for all warehouses are rebuilt in m_stockData and
 * then filtered by the selected warehouse row. A transfer reads the quantity and checks the source
 * against its stored level, asking first when the move would take the level below zero or into
 * open sales. It then hands both sides to ZVBRStockAdjustment::moveStock and reloads the warehouse
 * table.
 */
#include "ZVBRProductEditStockViewController.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWConnectorMap+ZVKF.h"
#include "NumberReader.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRKeyedTableModel.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductService.h"
#include "ZVBRProductStockActivity.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

const QString NameKey = QStringLiteral("name");
const QString QuantityKey = QStringLiteral("quantity");
const QString LocationKey = QStringLiteral("location");
const QString ThresholdKey = QStringLiteral("threshold");

// Null when the chosen item holds no warehouse, as with Received Stock and Write off.
std::shared_ptr<ZVBRWarehouse> selectedWarehouse(const QComboBox *popUp)
{
    return zvbrSelectedRepresentedObject(popUp).value<std::shared_ptr<ZVBRWarehouse>>();
}

// An invalid QVariant stands for no warehouse, or for a warehouse with no ID yet; callers pass it
// on as it is.
QVariant idOf(const std::shared_ptr<ZVBRWarehouse> &warehouse)
{
    const auto id = warehouse ? warehouse->warehouseID() : std::nullopt;
    return id ? QVariant(*id) : QVariant();
}

// The warehouse's level as the product's row stores it now, which other users may have moved
// since this tab read it: a plain read of the stored row. This copy's level where the row is not
// stored yet or cannot be read, or while rows have changes here that are not saved yet.
Decimal storedStockQuantity(const ZVBRProductService &product, const QVariant &warehouseID)
{
    const Decimal own = product.stockQuantityAtWarehouseID(warehouseID);
    DLPObjectContext *context = product.objectContext();
    const auto map = product.connectorMap();
    // Any missing piece falls back to the in-memory level. The pieces are: the product is
    // inventoried, it has a context and a connector map, the map has been stored, and there is a
    // warehouse ID.
    if (!product.isInventoried() || !context || !map || !map->hasPrimaryKey() || !warehouseID.isValid())
        return own;
    // Fetches only the foreignDatabase column of the ConnectorMap row with this map's ID.
    const auto stored = context->storedValuesForEntityNamed(
        QStringLiteral("ConnectorMap"), {QStringLiteral("foreignDatabase")},
        QStringLiteral("connectorMapID == $key"), {{QStringLiteral("key"), map->connectorMapID()}});
    // No row, or more than one row, counts as unreadable, and the in-memory level is used instead.
    if (!stored || stored->size() != 1)
        return own;
    // The stored text is a JSON object whose stockData member maps warehouse IDs, written as
    // decimal strings, to levels; for example, warehouse 7 is looked up under "7".
    const QVariantMap levels = zvbrJSONDictionaryFromText(stored->first().values.value(0).toString())
                                   .value(QStringLiteral("stockData"))
                                   .toMap();
    // A warehouse with no entry, or with a value that does not read as a number, counts as 0, not
    // as the in-memory level.
    return decimalFromVariant(levels.value(QString::number(warehouseID.toLongLong()))).value_or(Decimal(0));
}

} // namespace

ZVBRProductEditStockViewController::ZVBRProductEditStockViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

void ZVBRProductEditStockViewController::viewDidLoad()
{
    m_warehouseTableView = outlet<QTableView>(QStringLiteral("warehouseTableView"));
    m_stockActivityTableView = outlet<QTableView>(QStringLiteral("stockActivityTableView"));
    m_fromWarehousePopUp = outlet<QComboBox>(QStringLiteral("fromWarehousePopUp"));
    m_toWarehousePopUp = outlet<QComboBox>(QStringLiteral("toWarehousePopUp"));
    m_transferQtyTextField = outlet<QLineEdit>(QStringLiteral("transferQtyTextField"));
    m_transferStockButton = outlet<QPushButton>(QStringLiteral("transferStockButton"));

    // The warehouse list is read only here, so a warehouse activated later shows only after the
    // view loads again; viewWillAppear reloads the cells, not the list.
    m_warehouseTableData = ZVBRWarehouse::activeWarehouses();
    const auto unit = [this] { return m_product ? m_product->sellingUnit() : QString(); };
    // Location and threshold are the only editable columns, and their typed text comes back
    // through setWarehouseTableValue.
    m_warehouseModel = new ZVBRKeyedTableModel(
        {{NameKey, QStringLiteral("Warehouse")},
         {QuantityKey, QStringLiteral("On hand"), false, ZVBRKeyedTableModel::quantityFormat(unit)},
         {LocationKey, QStringLiteral("Location"), true},
         // Emptied, the warehouse has no threshold.
         {ThresholdKey, QStringLiteral("Reorder threshold"), true,
          ZVBRKeyedTableModel::quantityFormat(unit),
          [] { return ZVBRFigureCellDelegate::Figure {std::nullopt, NumberReader(), true}; }}},
        [this] { return int(m_warehouseTableData.size()); },
        [this](int row, const QString &identifier) { return warehouseTableValue(row, identifier); },
        [this](int row, const QString &identifier, const QString &text) {
            setWarehouseTableValue(row, identifier, text);
        },
        this);
    zvbrSetUpTable(m_warehouseTableView, m_warehouseModel, false, 0);
    // Selecting a warehouse row only refilters the activity rows already built; nothing is
    // rebuilt.
    connect(m_warehouseTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { refreshStockActivityTableData(); });

    m_activityModel = new ZVBRKeyedTableModel(
        ZVBRProductStockActivity::columns(unit),
        [this] { return int(m_stockActivityTableData.size()); },
        [this](int row, const QString &identifier) {
            return row < m_stockActivityTableData.size()
                ? m_stockActivityTableData.at(row).toMap().value(identifier)
                : QVariant();
        },
        {}, this);
    zvbrSetUpTable(m_stockActivityTableView, m_activityModel, false);
    m_stockActivityTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // From lists Received Stock first and then the warehouses; To lists the warehouses and then
    // Write off. Those two items carry no warehouse, which is how a transfer tells a receipt or a
    // write-off from a move.
    m_fromWarehousePopUp->clear();
    zvbrAddPopUpItem(m_fromWarehousePopUp, QString::fromLatin1(ReceivedStockTitle));
    zvbrAddPopUpSeparator(m_fromWarehousePopUp);
    ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(m_fromWarehousePopUp);
    m_toWarehousePopUp->clear();
    ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(m_toWarehousePopUp);
    zvbrAddPopUpSeparator(m_toWarehousePopUp);
    zvbrAddPopUpItem(m_toWarehousePopUp, QString::fromLatin1(WriteOffTitle));

    // The button and Return in the quantity field run the same action.
    connect(m_transferStockButton, &QPushButton::clicked, this,
            [this] { transferStockButtonAction(); });
    connect(m_transferQtyTextField, &QLineEdit::returnPressed, this,
            [this] { transferStockButtonAction(); });
}

void ZVBRProductEditStockViewController::viewWillAppear()
{
    // Reloads the levels first, then rebuilds the activity rows, which also refreshes their table.
    m_warehouseModel->reload();
    buildStockDataArray();
}

QVariant ZVBRProductEditStockViewController::warehouseTableValue(int row,
                                                                 const QString &identifier) const
{
    if (row < 0 || row >= m_warehouseTableData.size())
        return {};
    const auto &warehouse = m_warehouseTableData.at(row);
    const QVariant id = idOf(warehouse);
    if (identifier == NameKey)
        return warehouse->name();
    if (identifier == QuantityKey)
        return QVariant::fromValue(m_product->stockQuantityAtWarehouseID(id));
    if (identifier == LocationKey)
        return m_product->warehouseLocationForWarehouseID(id);
    if (identifier == ThresholdKey) {
        const auto threshold = m_product->thresholdQuantityForWarehouseID(id);
        return threshold ? QVariant::fromValue(*threshold) : QVariant();
    }
    return {};
}

void ZVBRProductEditStockViewController::setWarehouseTableValue(int row, const QString &identifier,
                                                                const QString &text)
{
    if (row < 0 || row >= m_warehouseTableData.size())
        return;
    const QVariant id = idOf(m_warehouseTableData.at(row));
    // Location takes the text as typed. For threshold, an emptied cell means no threshold, per the
    // column's comment; text that does not read as a number leaves the threshold unchanged, and
    // edits to any other column are ignored.
    if (identifier == LocationKey)
        m_product->setWarehouseLocation(text, id);
    else if (std::optional<Decimal> threshold;
             identifier == ThresholdKey && NumberReader().readField(text, &threshold))
        m_product->setThresholdQuantity(threshold, id);
}

void ZVBRProductEditStockViewController::buildStockDataArray()
{
    view();
    m_stockData = ZVBRProductStockActivity::buildStockDataArray(m_product);
    m_stockDataBuilt = true;
    // Every rebuild ends in a refilter, so callers get filtered rows without a second call.
    refreshStockActivityTableData();
}

void ZVBRProductEditStockViewController::refreshStockActivityTableData()
{
    view();
    // Before the first build, this hands over to buildStockDataArray, which builds the rows and
    // calls back here with the flag set; the return prevents a second filtering pass.
    if (!m_stockDataBuilt) {
        buildStockDataArray();
        return;
    }
    // Only the first selected row counts. No selection, or a row beyond the list, gives an invalid
    // ID, and so the rows of all warehouses.
    const QList<int> selected = zvbrSelectedRows(m_warehouseTableView);
    const QVariant warehouseID
        = selected.isEmpty() || selected.first() >= m_warehouseTableData.size()
        ? QVariant()
        : idOf(m_warehouseTableData.at(selected.first()));
    m_stockActivityTableData
        = ZVBRProductStockActivity::rowsForWarehouseID(m_stockData, warehouseID);
    m_activityModel->reload();
}

bool ZVBRProductEditStockViewController::confirm(const QString &message)
{
    const auto answer = zvbrRunAlert(
        zvbrAlertWithMessage(message, {QStringLiteral("Yes"), QStringLiteral("No")}));
    // Only the second button, No, declines; any other answer counts as yes.
    return answer.button != Interaction::FirstButton + 1;
}

void ZVBRProductEditStockViewController::transferStockButtonAction()
{
    view();
    // The field is cleared whether or not its text reads, so a rejected entry must be typed again.
    const auto quantity = zvbrDecimalFromText(m_transferQtyTextField->text());
    m_transferQtyTextField->clear();
    // Zero, negative or unreadable quantities do nothing and show no message.
    if (!quantity || *quantity <= Decimal(0))
        return;
    const auto from = selectedWarehouse(m_fromWarehousePopUp);
    const auto to = selectedWarehouse(m_toWarehousePopUp);
    // Received Stock paired with Write off names no warehouse on either side, so it is ignored.
    if (!from && !to)
        return;
    const QVariant fromID = idOf(from);
    if (from) {
        // Other users move this stock while the tab is open: the questions weigh the level
        // stored now, not the one this tab read.
        const Decimal level = storedStockQuantity(*m_product, fromID);
        // Only the level comes from storage; reserved and pending figures come from the product in
        // memory. Example: with 10 stored, moving 12 asks about falling below zero. With 10
        // stored, 3 reserved and 4 pending sales, moving 5 passes that test but exceeds 10 - 3 - 4
        // = 3, so it asks about open sales.
        if (*quantity > level) {
            if (!confirm(
                    QStringLiteral(
                        "This transfer will cause stock levels at %1 to fall below zero.\nDo you "
                        "wish to proceed?")
                        .arg(from->name())))
                return;
        } else if (*quantity > level - m_product->reservedStockQuantityForWarehouseID(fromID)
                       - m_product->pendingSalesQuantityForWarehouseID(fromID)) {
            if (!confirm(
                    QStringLiteral(
                        "This stock may be required to fulfill existing sales at %1.\nDo you wish "
                        "to proceed?")
                        .arg(from->name())))
                return;
        }
    }

    // A receipt has no source and a write-off has no destination; the reason names the warehouses
    // involved, for example "Transfer from Main to Annex".
    QString reason;
    if (from && to)
        reason = QStringLiteral("Transfer from %1 to %2").arg(from->name(), to->name());
    else if (from)
        reason = QStringLiteral("Write off from %1").arg(from->name());
    else
        reason = QStringLiteral("Received %1").arg(to->name());

    // Both sides go in one save: a movement that cannot be recorded moves nothing.
    const bool recorded = ZVBRStockAdjustment::moveStock(m_product, from, to, *quantity, reason);
    // Reloaded whether or not the save succeeded, so the levels shown follow the product either
    // way.
    m_warehouseModel->reload();
    if (!recorded)
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The stock movement could not be saved."),
                                          {QStringLiteral("OK")}));
}
