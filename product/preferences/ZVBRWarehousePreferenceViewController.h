#pragma once

#include "ZVBRRecordListPreferencePanel.h"
#include "ZVBRWarehouse.h"

class QCheckBox;

// The "Warehouses" panel: switches stock control on or off for the whole database and,
// while it is on, lists the active warehouses (added and edited in the warehouse dialog,
// made inactive with remove, reordered by dragging). Stock control needs supplier orders:
// while they are off the switch cannot be used and the list is hidden.
class ZVBRWarehousePreferenceViewController
    : public ZVBRRecordListPreferencePanel<ZVBRWarehouse>
{
    Q_OBJECT
public:
    ZVBRWarehousePreferenceViewController();
    ~ZVBRWarehousePreferenceViewController() override;

    static QString preferencePanelTitle() { return QStringLiteral("Warehouses"); }

    QCheckBox *enabledCheckbox();
    // The list's scroll view (the table itself) and the buttons under it.
    QWidget *scrollView();
    QWidget *tableControl();

    // Stock control follows the switch, for all users; the list shows or hides at once.
    void enabledCheckboxAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    QList<RecordPtr> activeRecords() const override;
    QString dragType() const override { return QStringLiteral("ZVBRWarehouse"); }
    QList<Column> columns() const override;
    std::shared_ptr<ZVBRDialogController> makeEditDialog(const RecordPtr &record) override;

private:
    void showStockControlState();
};
