#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <memory>

class QTableView;
class ZVBRColumnTableModel;
class ZVBRDialogController;
class ZVBRLumafenInstallationSystem;

// "Systems & Ratings": the active installation systems by name, with their kind. Add makes a
// new system and opens it in the editor, Edit opens the selected one, Remove retires the
// selected ones (they stay stored, inactive). Every change is saved at once.
class ZVBRLumafenInstallationSystemSummaryViewController : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    enum Segment { AddSegment = 0, RemoveSegment = 1, EditSegment = 2 };

    ZVBRLumafenInstallationSystemSummaryViewController();
    ~ZVBRLumafenInstallationSystemSummaryViewController() override;

    const QList<std::shared_ptr<ZVBRLumafenInstallationSystem>> &tableData() const
    {
        return m_tableData;
    }
    QTableView *tableView();
    // The value of a row's record for a column identifier ("name", "typeDisplayString").
    QVariant tableViewObjectValue(int row, const QString &identifier) const;

    void tableControlAction(int segment);
    // The editor dialog opened last, while it is open.
    std::shared_ptr<ZVBRDialogController> editorDialog() const { return m_editorDialog.lock(); }

protected:
    void viewDidLoad() override;

private:
    void runEditor(const std::shared_ptr<ZVBRLumafenInstallationSystem> &installationSystem);
    void reloadTableData();

    QList<std::shared_ptr<ZVBRLumafenInstallationSystem>> m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
    std::weak_ptr<ZVBRDialogController> m_editorDialog;
};
