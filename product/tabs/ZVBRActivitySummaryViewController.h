#pragma once

#include "ViewController.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class ZVBRActivityTable;
class ZVBRDatePicker;

// The side bar's "Activity Summary": every timed activity between two dates, with its
// billing status set in its row and the total of what is listed. The list is made when the
// user runs the report; dates and the filter take effect at the next run.
class ZVBRActivitySummaryViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRActivitySummaryViewController();

    ZVBRActivityTable *activityTable() const { return m_activityTable; }
    QTableView *tableView() const { return m_tableView; }
    QCheckBox *showUnbilledOnlyCheckBox() const { return m_showUnbilledOnlyCheckBox; }
    ZVBRDatePicker *startDatePicker() const { return m_startDatePicker; }
    ZVBRDatePicker *endDatePicker() const { return m_endDatePicker; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QPushButton *runReportButton() const { return m_runReportButton; }

    void refreshTableData();
    void refreshTotalLabel();
    void doubleClick();

protected:
    void viewDidLoad() override;

private:
    ZVBRActivityTable *m_activityTable = nullptr;
    QTableView *m_tableView = nullptr;
    QCheckBox *m_showUnbilledOnlyCheckBox = nullptr;
    ZVBRDatePicker *m_startDatePicker = nullptr;
    ZVBRDatePicker *m_endDatePicker = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_runReportButton = nullptr;
};
