#pragma once

#include "ViewController.h"

#include <QList>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class ZVBRActivityTable;
class ZVBRDayliteBridgingObject;
class ZVBRObjective;
class ZVBRTimedActivity;

// The "Activities" tab of an opportunity or project: its timed activities with their totals,
// each activity's billing status set in its row, and unbilled activities turned into
// time-based lines of a new invoice or of a draft invoice the user picks.
class ZVBRObjectiveActivitiesViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *Title = "Activities";

    explicit ZVBRObjectiveActivitiesViewController(const std::shared_ptr<ZVBRObjective> &objective);
    // nullptr unless the object is an objective.
    static std::shared_ptr<ZVBRObjectiveActivitiesViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);

    std::shared_ptr<ZVBRObjective> objective() const { return m_objective; }
    // Shows the objective's activities at once.
    void setObjective(const std::shared_ptr<ZVBRObjective> &objective);
    const QList<std::shared_ptr<ZVBRTimedActivity>> &activities() const { return m_activities; }
    const QList<std::shared_ptr<ZVBRTimedActivity>> &tableData() const { return m_tableData; }
    QTableView *tableView() const { return m_tableView; }
    ZVBRActivityTable *activityTable() const { return m_activityTable; }
    QCheckBox *showUnbilledOnlyCheckBox() const { return m_showUnbilledOnlyCheckBox; }
    QCheckBox *hideFutureCheckBox() const { return m_hideFutureCheckBox; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QPushButton *unbilledTotalButton() const { return m_unbilledTotalButton; }

    void refreshTableData();
    void refreshTotalLabels();
    // Turns the unbilled ones among the activities into lines of an invoice.
    void invoiceActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities);
    void invoiceSelectedActivitiesAction();
    void unbilledTotalButtonAction();
    void doubleClick();

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    std::shared_ptr<ZVBRObjective> m_objective;
    QList<std::shared_ptr<ZVBRTimedActivity>> m_activities;
    QList<std::shared_ptr<ZVBRTimedActivity>> m_tableData;
    QTableView *m_tableView = nullptr;
    ZVBRActivityTable *m_activityTable = nullptr;
    QCheckBox *m_showUnbilledOnlyCheckBox = nullptr;
    QCheckBox *m_hideFutureCheckBox = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_unbilledTotalButton = nullptr;
    QPushButton *m_invoiceSelectedButton = nullptr;
};
