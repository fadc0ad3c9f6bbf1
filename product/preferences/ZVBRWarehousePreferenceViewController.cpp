#include "ZVBRWarehousePreferenceViewController.h"

#include "ZVBRLocalHelper.h"
#include "ZVBRWarehouseEditDialogController.h"

#include <QCheckBox>
#include <QLabel>

ZVBRWarehousePreferenceViewController::ZVBRWarehousePreferenceViewController() = default;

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

void ZVBRWarehousePreferenceViewController::viewDidLoad()
{
    ZVBRRecordListPreferencePanel::viewDidLoad();
    // clicked, not toggled: only the user's click switches the feature.
    connect(enabledCheckbox(), &QCheckBox::clicked, this, [this] { enabledCheckboxAction(); });
}

void ZVBRWarehousePreferenceViewController::viewWillAppear()
{
    // Not the list base's: the rows are read only while stock control is on.
    ZVBRAbstractPreferencePanel::viewWillAppear();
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
    if (stockControl) {
        refreshTableData();
    } else {
        clearTableData();
    }
}

void ZVBRWarehousePreferenceViewController::enabledCheckboxAction()
{
    ZVBRLocalHelper::setStockControlEnabled(enabledCheckbox()->checkState() == Qt::Checked);
    showStockControlState();
}

QList<ZVBRWarehousePreferenceViewController::RecordPtr>
ZVBRWarehousePreferenceViewController::activeRecords() const
{
    return ZVBRWarehouse::activeWarehouses();
}

QList<ZVBRWarehousePreferenceViewController::Column>
ZVBRWarehousePreferenceViewController::columns() const
{
    return {
        {QStringLiteral("Name"), [](const ZVBRWarehouse &warehouse) { return warehouse.name(); }},
        {QStringLiteral("Code"),
         [](const ZVBRWarehouse &warehouse) { return warehouse.warehouseCode(); }}};
}

std::shared_ptr<ZVBRDialogController>
ZVBRWarehousePreferenceViewController::makeEditDialog(const RecordPtr &record)
{
    return ZVBRWarehouseEditDialogController::initForWarehouse(record);
}
