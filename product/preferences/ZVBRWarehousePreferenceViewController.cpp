#include "ZVBRWarehousePreferenceViewController.h"

#include "ZVBRLocalHelper.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRWarehouse.h"
#include "ZVBRWarehouseEditDialogController.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableView>

namespace {
using Item = ZVBRConfigurationListItemOf<ZVBRWarehouse>;
}

ZVBRWarehousePreferenceViewController::ZVBRWarehousePreferenceViewController()
    : ZVBRConfigurationListPreferencePanel(QStringLiteral("ZVBRWarehouse"), [] {
        return Item::wrap(ZVBRWarehouse::activeWarehouses());
    })
{
    addColumn(QStringLiteral("Code"), [](const ItemPtr &item) {
        const auto warehouse = Item::recordOf(item);
        return warehouse ? warehouse->warehouseCode() : QString();
    });
}

ZVBRWarehousePreferenceViewController::~ZVBRWarehousePreferenceViewController() = default;

QCheckBox *ZVBRWarehousePreferenceViewController::enabledCheckbox()
{
    view();
    return outlet<QCheckBox>(QStringLiteral("enabledCheckbox"));
}

QWidget *ZVBRWarehousePreferenceViewController::scrollView()
{
    return tableView();
}

QWidget *ZVBRWarehousePreferenceViewController::tableControl()
{
    view();
    return outlet<QWidget>(QStringLiteral("tableControl"));
}

std::shared_ptr<ZVBRWarehouse> ZVBRWarehousePreferenceViewController::recordAtRow(int row) const
{
    return recordAt<ZVBRWarehouse>(row);
}

void ZVBRWarehousePreferenceViewController::viewDidLoad()
{
    ZVBRConfigurationListPreferencePanel::viewDidLoad();
    // clicked, not toggled: only the user's click switches the feature.
    connect(enabledCheckbox(), &QCheckBox::clicked, this, [this] { enabledCheckboxAction(); });
}

void ZVBRWarehousePreferenceViewController::viewWillAppear()
{
    // The rows are read only while stock control is on.
    setListEnabled(ZVBRLocalHelper::stockControlEnabled());
    ZVBRConfigurationListPreferencePanel::viewWillAppear();
    showStockControlState();
}

void ZVBRWarehousePreferenceViewController::showStockControlState()
{
    const bool supplierOrders = ZVBRLocalHelper::supplierOrdersEnabled();
    const bool stockControl = ZVBRLocalHelper::stockControlEnabled();
    QCheckBox *checkbox = enabledCheckbox();
    checkbox->setEnabled(supplierOrders);
    checkbox->setChecked(stockControl);
    if (auto *explanation = optionalOutlet<QLabel>(QStringLiteral("explanationLabel")))
        explanation->setVisible(!supplierOrders);
    scrollView()->setVisible(stockControl);
    tableControl()->setVisible(stockControl);
    setListEnabled(stockControl);
}

void ZVBRWarehousePreferenceViewController::enabledCheckboxAction()
{
    const bool on = enabledCheckbox()->checkState() == Qt::Checked;
    // Refused, the user is told, and the box shows what is stored again.
    if (!ZVBRLocalHelper::setStockControlEnabled(on))
        zvbrTellRefusedSave(QStringLiteral("Stock control could not be switched %1.").arg(on ? QStringLiteral("on") : QStringLiteral("off")));
    showStockControlState();
}

std::shared_ptr<ZVBRDialogController> ZVBRWarehousePreferenceViewController::editDialogForItem(
    const std::shared_ptr<ZVBRConfigurationListItem> &item)
{
    return ZVBRWarehouseEditDialogController::initForWarehouse(item ? Item::recordOf(item)
                                                                    : nullptr);
}
