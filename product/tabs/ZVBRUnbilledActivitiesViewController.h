#pragma once

#include "Decimal.h"
#include "ViewController.h"
#include "ZVBRListWorker.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class DLPObjectContext;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;
class ZVBRObjective;

// The side bar's "Unbilled Activities": every opportunity that still has unbilled timed
// activities, with their sum, so that the user can go to the job and invoice them. The walk
// over every job runs on a worker with a connection of its own while the screen stays
// usable; a refresh, or closing the screen, leaves an older walk's rows unshown.
class ZVBRUnbilledActivitiesViewController : public ViewController
{
    Q_OBJECT
public:
    // A job's row, in plain values: its objective is made on the window thread when the row
    // is opened.
    struct Row
    {
        qint64 opportunityID = 0;
        QString name;
        Decimal total;
    };
    enum Column { NameColumn = 0, TotalColumn, ColumnCount };

    ZVBRUnbilledActivitiesViewController();
    ~ZVBRUnbilledActivitiesViewController() override;

    const QList<Row> &tableData() const { return m_tableData; }
    QTableView *tableView() const { return m_tableView; }
    QStandardItemModel *tableModel() const { return m_tableModel; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    bool isLoading() const { return m_loading; }
    // The objective of the row's job; nullptr when the job is gone.
    std::shared_ptr<ZVBRObjective> objectiveForRow(int row) const;

    // Recomputes the rows in the host's order of opportunities, whatever sort was chosen:
    // starts reading them in the background; the table shows them as they arrive, the first
    // few at once and then more at a time.
    void refreshTableData();
    // What a walk reads, on the thread whose context is `context` (in scope there). Empty
    // when cancelled. With `batchRead` the rows are handed over in order as they are found,
    // 25 first (or those of the walk's first, small step, when fewer) and then 250 at a time,
    // and only the rest is returned.
    using BatchRead = std::function<void(const QList<Row> &batch)>;
    static QList<Row> readRows(DLPObjectContext &context, const std::atomic<bool> &cancelled,
                               const BatchRead &batchRead = {});
    void refreshTotalLabel();
    // The user clicked a column header: the rows are ordered by that column.
    void sortDescriptorsDidChange(int column, Qt::SortOrder order);
    // Opens the selected row's job over the list: its project, else its opportunity.
    void doubleClick();

signals:
    // A walk's rows are shown (or it failed).
    void loadFinished();

protected:
    void viewDidLoad() override;

private:
    void rowsRead(quint64 generation, const QVariant &payload, bool finished);
    void setLoading(bool loading);
    void reloadTable();
    // Items for the rows of tableData from `first` on.
    void showRowsFrom(qsizetype first);

    ZVBRListWorker m_worker;
    quint64 m_shownGeneration = 0; // the walk whose rows the table shows
    bool m_loading = false;
    QProgressBar *m_progressIndicator = nullptr;
    QList<Row> m_tableData;
    QTableView *m_tableView = nullptr;
    QStandardItemModel *m_tableModel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_refreshButton = nullptr;
};

Q_DECLARE_METATYPE(QList<ZVBRUnbilledActivitiesViewController::Row>)
