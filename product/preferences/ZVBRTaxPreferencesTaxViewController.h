#pragma once

#include "ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>

class QTableView;
class ZVBRColumnTableModel;
class ZVBRTax;
class ZVBRTaxRateCreationDialogController;

// The taxes page of the tax settings window: the active taxes with their flags, a new tax
// through the creation dialog, removal (made inactive) and the default tax.
class ZVBRTaxPreferencesTaxViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRTaxPreferencesTaxViewController();
    ~ZVBRTaxPreferencesTaxViewController() override;

    const QList<std::shared_ptr<ZVBRTax>> &tableData() const { return m_tableData; }
    QTableView *tableView();
    // The keys of the flag columns, shown as a tick or a cross.
    static QStringList flagColumnIdentifiers();

    void reload();
    // 0 opens the creation dialog, 1 makes the selected taxes inactive.
    void tableControlAction(int segment);
    // The selected tax becomes the default.
    void setDefaultAction();

    std::shared_ptr<ZVBRTaxRateCreationDialogController> creationDialog() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QVariant cellData(int row, int column, int role) const;
    QList<int> selectedRows() const;

    QList<std::shared_ptr<ZVBRTax>> m_tableData;
    QPointer<QTableView> m_tableView;
    ZVBRColumnTableModel *m_model = nullptr;
    std::weak_ptr<ZVBRTaxRateCreationDialogController> m_creationDialog;
};
