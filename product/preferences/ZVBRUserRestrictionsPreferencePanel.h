#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <memory>

class GWUser;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRContainerView;

// The "User Restrictions" panel: the active users by name and, for the one selected, the
// rights shown by ZVBRUserRestrictionsDetailsViewController. Every change is stored at once;
// a user's own rights change at their next sign-in.
class ZVBRUserRestrictionsPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    ZVBRUserRestrictionsPreferencePanel();
    ~ZVBRUserRestrictionsPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("User Restrictions"); }

    const QList<std::shared_ptr<GWUser>> &tableData() const { return m_tableData; }
    QTableView *tableView();
    ZVBRContainerView *containerView();

protected:
    void viewDidLoad() override;

private:
    void tableViewSelectionDidChange();

    QList<std::shared_ptr<GWUser>> m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
};
