/*
 * Works out a product's stock figures (on hand, reserved, pending and free) for all warehouses or
 * for the one picked in a filter pop-up, and lists the open sales lines behind them in a read-only
 * table. refreshViewElements is the single path. It runs once when the view loads and again on
 * each pick, fills the four text fields and m_figures, replaces m_tableData and reloads the model.
 * The model reads its cells through tableViewObjectValue, which sends keys starting with
 * "document." to the line's document and all other keys to the line itself.
 */
#include "ZVBRProductEditStockAvailabilityViewController.h"

#include "PopUpButton+ZVBR.h"
#include "ZVBRDocument.h"
#include "ZVBRKeyedTableModel.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductService.h"
#include "ZVBRWarehouse.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

ZVBRProductEditStockAvailabilityViewController::ZVBRProductEditStockAvailabilityViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

void ZVBRProductEditStockAvailabilityViewController::viewDidLoad()
{
    m_warehouseFilterPopUp = outlet<QComboBox>(QStringLiteral("warehouseFilterPopUp"));
    m_stockOnHandTextField = outlet<QLineEdit>(QStringLiteral("stockOnHandTextField"));
    m_reservedTextField = outlet<QLineEdit>(QStringLiteral("reservedTextField"));
    m_pendingTextField = outlet<QLineEdit>(QStringLiteral("pendingTextField"));
    m_totalTextField = outlet<QLineEdit>(QStringLiteral("totalTextField"));
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));

    // One formatter is shared by the three quantity columns, and it reads the selling unit when it
    // formats, not when the model is built.
    const auto quantity
        = ZVBRKeyedTableModel::quantityFormat([this] { return m_product ? m_product->sellingUnit() : QString(); });
    m_model = new ZVBRKeyedTableModel(
        {{QStringLiteral("document.documentTypeDisplayString"), QStringLiteral("Document")},
         {QStringLiteral("document.estimateNumber"), QStringLiteral("Number")},
         {QStringLiteral("document.name"), QStringLiteral("Name")},
         {QStringLiteral("units"), QStringLiteral("Units"), false, quantity},
         {QStringLiteral("reservedQuantity"), QStringLiteral("Reserved"), false, quantity},
         {QStringLiteral("pendingQuantity"), QStringLiteral("Pending"), false, quantity}},
        [this] { return int(m_tableData.size()); },
        [this](int row, const QString &identifier) {
            return tableViewObjectValue(row, identifier);
        },
        {}, this);
    zvbrSetUpTable(m_tableView, m_model, false);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_warehouseFilterPopUp->clear();
    zvbrAddPopUpItem(m_warehouseFilterPopUp, QString::fromLatin1(AllWarehousesTitle));
    zvbrAddPopUpSeparator(m_warehouseFilterPopUp);
    ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(m_warehouseFilterPopUp);
    connect(m_warehouseFilterPopUp, &QComboBox::activated, this, [this] { refreshViewElements(); });
    // Fills the fields and table once at load; after that, only a new pick in the pop-up refreshes
    // them.
    refreshViewElements();
}

void ZVBRProductEditStockAvailabilityViewController::refreshViewElements()
{
    view();
    const auto warehouse = zvbrSelectedRepresentedObject(m_warehouseFilterPopUp)
                               .value<std::shared_ptr<ZVBRWarehouse>>();
    Decimal onHand;
    Decimal reserved;
    Decimal pendingSales;
    // The separator and the All warehouses item carry no warehouse, and a warehouse with no ID is
    // treated the same way, so both use the product-wide totals.
    if (warehouse && warehouse->warehouseID()) {
        const QVariant id(*warehouse->warehouseID());
        onHand = m_product->stockQuantityAtWarehouseID(id);
        reserved = m_product->reservedStockQuantityForWarehouseID(id);
        pendingSales = m_product->pendingSalesQuantityForWarehouseID(id);
        m_tableData = m_product->pendingSalesLineItemsForWarehouseID(id);
    } else {
        onHand = m_product->totalStockQuantity();
        reserved = m_product->totalReservedQuantity();
        pendingSales = m_product->pendingSalesQuantity();
        m_tableData = m_product->pendingSalesLineItems();
    }
    // Reserved stock is part of the pending sales; shown apart so the total is what is free.
    const Decimal pending = pendingSales - reserved;
    // Example: 10 on hand, 3 reserved and 5 pending sales give pending 5 - 3 = 2 and total 10 - 3
    // - 2 = 5, which always equals onHand minus pendingSales; the total goes negative when open
    // sales exceed stock.
    const Decimal total = onHand - reserved - pending;
    m_figures = {onHand, reserved, pending, total};
    // Read-only figures: shown in the product's unit, as the open sales below them are.
    const QString unit = m_product->sellingUnit();
    const auto show = [&unit](QLineEdit *field, const Decimal &quantity) {
        // A field absent from the loaded view is skipped rather than dereferenced.
        if (field)
            field->setText(ZVBRLocalHelper::quantityString(quantity, unit));
    };
    show(m_stockOnHandTextField, onHand);
    show(m_reservedTextField, reserved);
    show(m_pendingTextField, pending);
    show(m_totalTextField, total);
    m_model->reload();
}

QVariant ZVBRProductEditStockAvailabilityViewController::tableViewObjectValue(
    int row, const QString &identifier) const
{
    // A row outside m_tableData gives an empty cell, not an assertion.
    if (row < 0 || row >= m_tableData.size())
        return {};
    const auto &line = m_tableData.at(row);
    if (identifier.startsWith(QLatin1String("document."))) {
        const auto document = line->document();
        // mid(9) drops the nine characters of "document.", so "document.name" asks the document
        // for "name". A line with no document gives an empty cell.
        return document ? document->valueForKey(identifier.mid(9)) : QVariant();
    }
    return line->valueForKey(identifier);
}
