#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <QPointer>
#include <memory>

class QComboBox;
class QMenu;
class QTableView;
class ZVBRReorderableTableModel;
class ZVBRTax;
class ZVBRTaxEditDialogController;

// The "Tax Rates" panel: the active taxes in their order, plain and consolidated ones made
// and edited in a sheet, made inactive, reordered by dragging, and the default tax. Every
// change is written at once.
class ZVBRTaxesPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *DragType = "ZVBRTax";

    ZVBRTaxesPreferencePanel();
    ~ZVBRTaxesPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Tax Rates"); }

    const QList<std::shared_ptr<ZVBRTax>> &tableData() const { return m_tableData; }
    QTableView *tableView();
    ZVBRReorderableTableModel *tableModel() const { return m_model; }
    QComboBox *defaultTaxPopUp();
    // The menu of the add segment: "New tax rate..." and "New consolidated tax rate...".
    QMenu *addMenu();

    // The active taxes read again, and the default-tax pop-up rebuilt.
    void reload();
    // 0 pops up the add menu, 1 makes the selected taxes inactive, 2 edits the selected one.
    void tableControlAction(int segment);
    void newTaxForSender();
    void newConsolidatedTaxForSender();
    void showEditDialogForTax(const std::shared_ptr<ZVBRTax> &tax);
    // The default-tax pop-up's choice becomes the default.
    void defaultTaxPopUpAction();
    // The dropped row goes before row `to`; every row is then renumbered and saved.
    void moveRow(int from, int to);

    // The edit sheet while it runs.
    std::shared_ptr<ZVBRTaxEditDialogController> editDialog() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QVariant cellData(int row, int column, int role) const;
    QList<int> selectedRows() const;

    QList<std::shared_ptr<ZVBRTax>> m_tableData;
    QPointer<QTableView> m_tableView;
    QPointer<QComboBox> m_defaultTaxPopUp;
    QPointer<QWidget> m_addButton;
    QPointer<QMenu> m_addMenu;
    ZVBRReorderableTableModel *m_model = nullptr;
    std::weak_ptr<ZVBRTaxEditDialogController> m_editDialog;
};
