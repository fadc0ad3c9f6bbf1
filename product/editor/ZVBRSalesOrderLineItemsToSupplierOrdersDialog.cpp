#include "ZVBRSalesOrderLineItemsToSupplierOrdersDialog.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "ZVBRRefusedSave.h"
#include "PopUpButton+ZVBR.h"
#include "TableView+ZVBR.h"
#include "ZVBRDocument.h"
#include "ZVBRFigureCellDelegate.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

namespace {

const QString DoNotOrderTitle = QStringLiteral("Do not order");

ZVBRNumberFormatter quantityFormatter()
{
    return ZVBRLocalHelper::quantityNumberFormatter();
}

QString idOf(const GWOrganization &org)
{
    return org.organizationID().toString();
}

// Where a quantity cell keeps its value, and the number its figure cell read.
constexpr int QuantityValueRole = Qt::UserRole + 1;
constexpr int QuantityTypedRole = Qt::UserRole + 2;

// A quantity cell: it shows the number with the line's unit ("4 ea") and edits the bare
// number, which is what it keeps; typed, it is a figure cell read in the user's form.
class QuantityItem : public QTableWidgetItem
{
public:
    explicit QuantityItem(const QString &unit)
        : m_unit(unit.trimmed())
    { }
    QVariant data(int role) const override
    {
        if (role == ZVBRFigureCellDelegate::FigureRole)
            return QVariant::fromValue(ZVBRFigureCellDelegate::Figure {
                decimalFromVariant(QTableWidgetItem::data(QuantityValueRole)), quantityFormatter().reader()});
        const QVariant number = QTableWidgetItem::data(role == Qt::EditRole ? Qt::DisplayRole : role);
        if (role != Qt::DisplayRole || m_unit.isEmpty() || number.toString().isEmpty())
            return number;
        return QStringLiteral("%1 %2").arg(number.toString(), m_unit);
    }
    void setData(int role, const QVariant &value) override
    {
        // The number the figure cell read is kept apart from the text shown.
        if (role == Qt::EditRole && value.metaType() == QMetaType::fromType<Decimal>())
            role = QuantityTypedRole;
        QTableWidgetItem::setData(role, value);
    }

private:
    QString m_unit;
};

} // namespace

const QString ZVBRSalesOrderLineItemsToSupplierOrdersDialog::NameColumn = QStringLiteral("name");
const QString ZVBRSalesOrderLineItemsToSupplierOrdersDialog::QuantityColumn = QStringLiteral("quantity");
const QString ZVBRSalesOrderLineItemsToSupplierOrdersDialog::SupplierColumn = QStringLiteral("supplier");

ZVBRSalesOrderLineItemsToSupplierOrdersDialog::ZVBRSalesOrderLineItemsToSupplierOrdersDialog(
    std::shared_ptr<ZVBRDocument> salesOrder)
    : m_salesOrder(std::move(salesOrder))
{
    if (auto suppliers = ZVBRLocalHelper::supplierOrgs())
        m_suppliers = *suppliers;
    if (!m_salesOrder)
        return;
    for (const auto &line : m_salesOrder->lineItems()) {
        if (!line || line->units().sign() <= 0)
            continue;
        const auto product = line->productService();
        if (!product)
            continue;
        m_tableData.append(line);
        // The product's supplier as the list holds it, found by ID, so that the row shows the
        // supplier it will be ordered from; one outside the supplier category is not proposed.
        const auto supplierID = product->supplierOrgID();
        m_lineItemSupplierData.insert(
            keyForLine(*line),
            Choice {line->units(), supplierID ? listedSupplier(QString::number(*supplierID)) : nullptr});
    }
}

std::shared_ptr<ZVBRSalesOrderLineItemsToSupplierOrdersDialog>
ZVBRSalesOrderLineItemsToSupplierOrdersDialog::initWithSalesOrder(std::shared_ptr<ZVBRDocument> salesOrder)
{
    return std::make_shared<ZVBRSalesOrderLineItemsToSupplierOrdersDialog>(std::move(salesOrder));
}

QString ZVBRSalesOrderLineItemsToSupplierOrdersDialog::keyForLine(const ZVBRLineItem &line)
{
    return line.lineItemID().toString();
}

std::shared_ptr<GWOrganization> ZVBRSalesOrderLineItemsToSupplierOrdersDialog::listedSupplier(const QString &id) const
{
    const int index = supplierIndex(id);
    return index < 0 ? nullptr : m_suppliers.at(index);
}

int ZVBRSalesOrderLineItemsToSupplierOrdersDialog::supplierIndex(const QString &id) const
{
    // By ID: the same organisation may come as another object than the list's.
    for (int i = 0; i < m_suppliers.size(); ++i) {
        if (idOf(*m_suppliers.at(i)) == id)
            return i;
    }
    return -1;
}

Decimal ZVBRSalesOrderLineItemsToSupplierOrdersDialog::orderQuantity(int row) const
{
    if (row < 0 || row >= m_tableData.size())
        return Decimal();
    return m_lineItemSupplierData.value(keyForLine(*m_tableData.at(row))).orderQty;
}

std::shared_ptr<GWOrganization> ZVBRSalesOrderLineItemsToSupplierOrdersDialog::supplierOrg(int row) const
{
    if (row < 0 || row >= m_tableData.size())
        return nullptr;
    return m_lineItemSupplierData.value(keyForLine(*m_tableData.at(row))).supplierOrg;
}

QTableWidget *ZVBRSalesOrderLineItemsToSupplierOrdersDialog::tableView()
{
    window();
    return m_tableView;
}

QPushButton *ZVBRSalesOrderLineItemsToSupplierOrdersDialog::createButton()
{
    window();
    return m_createButton;
}

QStringList ZVBRSalesOrderLineItemsToSupplierOrdersDialog::supplierItemTitles() const
{
    QStringList titles {DoNotOrderTitle, QString()};
    for (const auto &org : m_suppliers)
        titles.append(org->name());
    return titles;
}

QVariant ZVBRSalesOrderLineItemsToSupplierOrdersDialog::tableViewObjectValue(const QString &columnIdentifier,
                                                                            int row) const
{
    if (row < 0 || row >= m_tableData.size())
        return {};
    if (columnIdentifier == NameColumn)
        return m_tableData.at(row)->name();
    if (columnIdentifier == QuantityColumn)
        return toVariant(orderQuantity(row));
    if (columnIdentifier == SupplierColumn) {
        const auto supplier = supplierOrg(row);
        const int index = supplier ? supplierIndex(idOf(*supplier)) : -1;
        return index < 0 ? DoNotOrderIndex : index + FirstSupplierIndex;
    }
    return {};
}

void ZVBRSalesOrderLineItemsToSupplierOrdersDialog::tableViewSetObjectValue(const QVariant &value,
                                                                           const QString &columnIdentifier,
                                                                           int row)
{
    if (row < 0 || row >= m_tableData.size())
        return;
    const QString key = keyForLine(*m_tableData.at(row));
    Choice choice = m_lineItemSupplierData.value(key);
    if (columnIdentifier == QuantityColumn) {
        // Typed text reads in the user's form only: "1.500" is fifteen hundred in Germany.
        const std::optional<Decimal> quantity = value.typeId() == QMetaType::QString
            ? quantityFormatter().numberFromString(value.toString().trimmed())
            : decimalFromVariant(value);
        if (!quantity)
            return; // not a number: the row keeps its quantity
        choice.orderQty = *quantity;
    } else if (columnIdentifier == SupplierColumn) {
        const int index = value.toInt();
        choice.supplierOrg = index >= FirstSupplierIndex && index - FirstSupplierIndex < m_suppliers.size()
                                 ? m_suppliers.at(index - FirstSupplierIndex)
                                 : nullptr;
    } else {
        return;
    }
    m_lineItemSupplierData.insert(key, choice);
    reloadData();
}

void ZVBRSalesOrderLineItemsToSupplierOrdersDialog::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_tableView = outlet<QTableWidget>(QStringLiteral("tableView"));
    m_createButton = outlet<QPushButton>(QStringLiteral("createButton"));
    ZVBRFigureCellDelegate::install(m_tableView);
    zvbrShareColumnWidths(m_tableView, 0);
    connect(m_tableView, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { quantityEdited(item); });
    connect(m_createButton, &QPushButton::clicked, this, [this] { createSupplierOrdersAction(); });
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelAction(); });
    reloadData();
}

void ZVBRSalesOrderLineItemsToSupplierOrdersDialog::reloadData()
{
    if (!m_tableView)
        return;
    // Filling the cells is no edit.
    const QSignalBlocker quiet(m_tableView);
    m_tableView->setRowCount(numberOfRowsInTableView());
    const ZVBRNumberFormatter formatter = quantityFormatter();
    for (int row = 0; row < numberOfRowsInTableView(); ++row) {
        for (int column = 0; column < m_tableView->columnCount(); ++column) {
            QTableWidgetItem *header = m_tableView->horizontalHeaderItem(column);
            const QString identifier = header ? header->whatsThis() : QString();
            const QVariant value = tableViewObjectValue(identifier, row);
            if (identifier == SupplierColumn) {
                auto *popUp = qobject_cast<QComboBox *>(m_tableView->cellWidget(row, column));
                if (!popUp) {
                    popUp = new QComboBox;
                    zvbrAddPopUpItem(popUp, DoNotOrderTitle);
                    zvbrAddPopUpSeparator(popUp);
                    for (const auto &org : m_suppliers)
                        zvbrAddPopUpItem(popUp, org->name(), {}, org->primaryKey());
                    m_tableView->setCellWidget(row, column, popUp);
                    // Rows are fixed while the dialog is open.
                    connect(popUp, &QComboBox::activated, this,
                            [this, row](int index) { tableViewSetObjectValue(index, SupplierColumn, row); });
                }
                const QSignalBlocker quietPopUp(popUp);
                popUp->setCurrentIndex(value.toInt());
                continue;
            }
            QString text;
            if (identifier == QuantityColumn)
                text = formatter.stringForObjectValue(value);
            else
                text = value.toString();
            QTableWidgetItem *item = m_tableView->item(row, column);
            if (!item) {
                item = identifier == QuantityColumn ? new QuantityItem(m_tableData.at(row)->unitName())
                                                    : new QTableWidgetItem;
                if (identifier == QuantityColumn)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                else
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setData(Qt::UserRole, identifier);
                m_tableView->setItem(row, column, item);
            }
            item->setText(text);
            if (identifier == QuantityColumn)
                item->setData(QuantityValueRole, value);
        }
    }
    // The suppliers' pop-ups were made after the buttons: Tab reaches them after the table,
    // row by row, before the buttons below.
    QWidget *previous = m_tableView;
    for (int row = 0; row < m_tableView->rowCount(); ++row) {
        for (int column = 0; column < m_tableView->columnCount(); ++column) {
            if (QWidget *cell = m_tableView->cellWidget(row, column)) {
                QWidget::setTabOrder(previous, cell);
                previous = cell;
            }
        }
    }
}

void ZVBRSalesOrderLineItemsToSupplierOrdersDialog::quantityEdited(QTableWidgetItem *item)
{
    if (!item || item->data(Qt::UserRole).toString() != QuantityColumn)
        return;
    const int row = item->row();
    const QVariant typed = item->data(QuantityTypedRole);
    if (typed.isValid()) {
        const QSignalBlocker quiet(m_tableView);
        item->setData(QuantityTypedRole, QVariant());
    }
    tableViewSetObjectValue(typed.isValid() ? typed : QVariant(item->data(Qt::EditRole).toString()),
                            QuantityColumn, row);
    // A text that is not a number leaves the quantity: show it again.
    reloadData();
}

void ZVBRSalesOrderLineItemsToSupplierOrdersDialog::createSupplierOrdersAction()
{
    struct Group
    {
        std::shared_ptr<GWOrganization> supplier;
        QList<int> rows;
    };
    QStringList order;
    QHash<QString, Group> groups;
    for (int row = 0; row < numberOfRowsInTableView(); ++row) {
        const auto supplier = supplierOrg(row);
        if (!supplier || orderQuantity(row).sign() <= 0)
            continue;
        const QString key = idOf(*supplier);
        if (!groups.contains(key)) {
            order.append(key);
            groups.insert(key, Group {supplier, {}});
        }
        groups[key].rows.append(row);
    }

    const auto opportunity = m_salesOrder ? m_salesOrder->opportunity() : nullptr;
    DLPObjectContext *context = opportunity ? opportunity->objectContext() : ZVBRHelper::objectContext();
    if (!context) {
        closeWithResult(0);
        return;
    }
    // The orders are stored with their lines in one step: when the database refuses it, none
    // of them is stored, the user is told, and the dialog stays with its rows to try again.
    QList<std::shared_ptr<ZVBRDocument>> madeOrders;
    QString error;
    // The orders are one action: a refusal the document factory told is not told again.
    ZVBRRefusalTelling telling;
    const bool stored = context->performAsOneTransaction(
        [&](QString *why) {
            for (const QString &key : order) {
                const Group &group = groups.value(key);
                auto supplierOrder
                    = ZVBRDocument::createDocumentWithType(ZVBRDocument::SupplierOrder, opportunity, nullptr);
                if (!supplierOrder)
                    return false;
                madeOrders.append(supplierOrder);
                supplierOrder->setPrimaryContact(group.supplier);
                const auto warehouseID = opportunity ? zvbrWarehouseID(*opportunity) : std::nullopt;
                for (int row : group.rows) {
                    const auto source = m_tableData.at(row);
                    // One at a time, so that each new line is known with its row's quantity.
                    const auto made = ZVBRLineItem::createLineItemsFromLineItems({source}, supplierOrder,
                                                                                 ZVBRLineItem::SupplierOrderBehaviour);
                    if (made.isEmpty())
                        continue;
                    const auto line = made.first();
                    // The conversion orders the sales line's own quantity: order what the user
                    // chose, at the buying price for that quantity, as a quantity typed into the
                    // line would.
                    const Decimal quantity = orderQuantity(row);
                    line->setUnits(quantity);
                    const auto product = source->productService();
                    // The buying price is in the product's currency (one without a rate
                    // keeps the converted cost).
                    if (product && product->useBreakpointBuyPricing())
                        (void)line->setCostOfGoods(product->buyPriceForBuyingUnitQuantity(quantity),
                                                   product->currencyCode());
                    if (warehouseID)
                        line->setWarehouseID(QVariant::fromValue(*warehouseID));
                }
                if (!supplierOrder->saveToConnectorMap())
                    return false;
            }
            return context->saveChanges(why);
        },
        &error);
    if (!stored) {
        // What was made and is still pending must not be stored by a later save.
        for (const auto &made : std::as_const(madeOrders)) {
            const QVariant estimateID = made->estimate()->primaryKeyValue();
            if (estimateID.isValid()) {
                const auto lines = context->objectsForEntityNamed(
                    QStringLiteral("LineItem"), QStringLiteral("estimateID == $id"), {{QStringLiteral("id"), estimateID}});
                for (const auto &line : lines)
                    context->deleteObject(line, true);
            }
            if (made->estimate()->objectContext() == context)
                context->deleteObject(made->estimate(), true);
        }
        zvbrTellRefusedSave(QStringLiteral("The supplier orders could not be saved."), error);
        return;
    }
    closeWithResult(0);
}
