#pragma once

#include "ZVBRConfigurationListPreferencePanel.h"

class QCheckBox;
class ZVBRWarehouse;

// The "Warehouses" panel: switches stock control on or off for the whole database and,
// while it is on, lists the active warehouses (added and edited in the warehouse dialog,
// made inactive with remove, reordered by dragging). Stock control needs supplier orders:
// while they are off the switch cannot be used and the list is hidden.
class ZVBRWarehousePreferenceViewController : public ZVBRConfigurationListPreferencePanel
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

    // The warehouse shown in the row; nullptr outside the rows.
    std::shared_ptr<ZVBRWarehouse> recordAtRow(int row) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    std::shared_ptr<ZVBRDialogController>
    editDialogForItem(const std::shared_ptr<ZVBRConfigurationListItem> &item) override;

private:
    void showStockControlState();
};
