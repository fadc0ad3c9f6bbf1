#pragma once

#include "ZVBRConfigurationListPreferencePanel.h"

class QComboBox;
class QMenu;
class ZVBRTax;
class ZVBRTaxEditDialogController;

// The "Tax Rates" panel: the active taxes in their order, plain and consolidated ones made
// and edited in a sheet, made inactive, reordered by dragging, and the default tax. Every
// change is written at once.
class ZVBRTaxesPreferencePanel : public ZVBRConfigurationListPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *DragType = "ZVBRTax";

    ZVBRTaxesPreferencePanel();

    static QString preferencePanelTitle() { return QStringLiteral("Tax Rates"); }

    // The rows' taxes, in table order.
    QList<std::shared_ptr<ZVBRTax>> taxes() const;
    QComboBox *defaultTaxPopUp();
    // The menu of the add button: "New tax rate..." and "New consolidated tax rate...".
    QMenu *addMenu();

    void newTaxForSender();
    void newConsolidatedTaxForSender();
    void showEditDialogForTax(const std::shared_ptr<ZVBRTax> &tax);
    // The default-tax pop-up's choice becomes the default.
    void defaultTaxPopUpAction();

    // The edit sheet while it runs.
    std::shared_ptr<ZVBRTaxEditDialogController> taxDialog() const;

protected:
    void viewDidLoad() override;
    // Pops up the add menu.
    void addButtonAction() override;
    // The default-tax pop-up is rebuilt with the rows.
    void didRefreshTableData() override;
    // Says which documents that have gone out keep the rates of the taxes made inactive.
    void didDeactivateRecords(const QList<ItemPtr> &records) override;
    std::shared_ptr<ZVBRDialogController>
    editDialogForItem(const std::shared_ptr<ZVBRConfigurationListItem> &item) override;

private:
    QPointer<QComboBox> m_defaultTaxPopUp;
    QPointer<QWidget> m_addButton;
    QPointer<QMenu> m_addMenu;
};
