#pragma once

#include "Decimal.h"
#include "ViewController.h"
#include "ZVBRActivityTable.h"
#include "ZVBRListWorker.h"

#include <QDateTime>
#include <atomic>
#include <functional>

class DLPObjectContext;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class ZVBRDatePicker;

// The side bar's "Activity Summary": every timed activity between two dates, with its
// billing status set in its row and the total of what is listed. The list is made when the
// user runs the report; dates and the filter take effect at the next run. The activities
// are read on a worker with a connection of its own while the screen stays usable; a new
// run, or closing the screen, leaves an older one's rows unshown.
class ZVBRActivitySummaryViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRActivitySummaryViewController();
    ~ZVBRActivitySummaryViewController() override;

    ZVBRActivityTable *activityTable() const { return m_activityTable; }
    QTableView *tableView() const { return m_tableView; }
    QCheckBox *showUnbilledOnlyCheckBox() const { return m_showUnbilledOnlyCheckBox; }
    ZVBRDatePicker *startDatePicker() const { return m_startDatePicker; }
    ZVBRDatePicker *endDatePicker() const { return m_endDatePicker; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QPushButton *runReportButton() const { return m_runReportButton; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    bool isLoading() const { return m_loading; }
    // Whether the worker is still reading; rows it has read may still wait to be shown.
    bool isReading() const { return m_worker.isRunning(); }
    // Rows shown at most in one turn of the window's event loop: a worker that got ahead leaves
    // a backlog, shown a part a turn so that the window stays responsive (out of sight too).
    static constexpr qsizetype RowsShownAtOnce = 250;

    // Starts reading the rows in the background; the table shows them as they arrive, the
    // first few at once and then more at a time.
    void refreshTableData();
    // What a run reads, on the thread whose context is `context` (in scope there): the
    // activities from `from` to `to`, the unbilled ones only when asked. Empty when cancelled.
    // With `batchRead` the rows are handed over in order as they are made, 25 first and then
    // 250 at a time, and only the rest is returned.
    using BatchRead = std::function<void(const QList<ZVBRActivityTable::Row> &batch)>;
    static QList<ZVBRActivityTable::Row> readRows(DLPObjectContext &context, const std::atomic<bool> &cancelled,
                                                  const QDateTime &from, const QDateTime &to, bool unbilledOnly,
                                                  const BatchRead &batchRead = {});
    void refreshTotalLabel();
    void doubleClick();

signals:
    // A run's rows are shown (or it failed).
    void loadFinished();

protected:
    void viewDidLoad() override;

private:
    void rowsRead(quint64 generation, const QVariant &payload, bool finished);
    void showPendingRows();
    void setLoading(bool loading);
    void showTotal();

    ZVBRListWorker m_worker;
    quint64 m_shownGeneration = 0; // the run whose rows the table shows or waits to show
    // Rows read and not shown yet; whether they replace the table's (a new run's first),
    // whether the run has read its last, and whether their showing is due in a later turn.
    QList<ZVBRActivityTable::Row> m_pendingRows;
    bool m_pendingReplace = false;
    bool m_pendingLast = false;
    bool m_showScheduled = false;
    bool m_loading = false;
    Decimal m_listedTotal; // of the rows the table shows
    QProgressBar *m_progressIndicator = nullptr;
    ZVBRActivityTable *m_activityTable = nullptr;
    QTableView *m_tableView = nullptr;
    QCheckBox *m_showUnbilledOnlyCheckBox = nullptr;
    ZVBRDatePicker *m_startDatePicker = nullptr;
    ZVBRDatePicker *m_endDatePicker = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_runReportButton = nullptr;
};
