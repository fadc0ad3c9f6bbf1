#pragma once

#include "Decimal.h"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QStandardItem;
class QStandardItemModel;
class QTableView;
class ZVBRTimedActivity;

// The list of timed activities the activity screens share: type images, name, date, worker,
// hours, price, total and a billing-status pop-up per row, several rows selectable, columns
// shown and hidden from the header's menu. A status chosen in a row's pop-up goes to that
// row, and to every selected row when the row is one of them; it is saved at once.
//
// The table shows plain rows (Row): a screen that reads its activities on a worker hands
// over rows only, and the activity of a row is read on the window thread when the row is
// acted on (a status chosen, a double click).
class ZVBRActivityTable : public QObject
{
    Q_OBJECT
public:
    // What a row shows of an activity, made on the thread that read it.
    struct Row
    {
        enum class Kind { Appointment, Task, Note };
        QString entityName; // of the host record, read again by its key when needed
        qint64 primaryKey = 0;
        Kind kind = Kind::Appointment;
        bool hasProject = false;
        bool hasOpportunity = false;
        QString name;
        QDateTime date;
        QString workerName;
        QString quantityString;
        std::optional<Decimal> price;
        std::optional<Decimal> total;
        unsigned billingStatus = 0;
        // The date, price and total as the list shows them, formatted where the row is made
        // (on a worker, for a list read there).
        QString dateText;
        QString priceText;
        QString totalText;
    };
    static Row rowForActivity(const ZVBRTimedActivity &activity);

    enum Column {
        ObjectiveTypeColumn = 0,
        ActivityTypeColumn,
        NameColumn,
        DateColumn,
        WorkerColumn,
        QuantityColumn,
        PriceColumn,
        TotalColumn,
        BillingStatusColumn,
        ColumnCount
    };
    // How the first column's image is chosen for a record with neither project nor opportunity.
    enum class ObjectiveImage { OpportunityUnlessProject, NoneWithoutObjective };

    ZVBRActivityTable(QTableView *tableView, ObjectiveImage objectiveImage, QObject *parent = nullptr);

    QStandardItemModel *model() const { return m_model; }
    // The activities shown, in row order (each read now when only rows were given).
    QList<std::shared_ptr<ZVBRTimedActivity>> activities();
    void setActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities);
    const QList<Row> &rows() const { return m_rows; }
    // Rows read elsewhere: a row's activity is read from the signed-in context when needed.
    void setRows(const QList<Row> &rows);
    // More of them, after those shown (a list shown as it is read).
    void appendRows(const QList<Row> &rows);
    // The activity of the row; nullptr when it no longer counts as one (or is gone).
    std::shared_ptr<ZVBRTimedActivity> activityAtRow(int row);

    QList<int> selectedRows() const;
    QList<std::shared_ptr<ZVBRTimedActivity>> selectedActivities();
    void selectRows(const QList<int> &rows);
    // The status pop-up of the row chose `popUpIndex` (0 unbilled, 1 billed, 3 non-billable).
    void setBillingStatusFromPopUp(int row, int popUpIndex);

    // "Unbilled", "Billed", a separator (empty) and "Non-billable".
    static QStringList statusPopUpTitles();
    static int popUpIndexForStatus(unsigned status);
    static unsigned statusForPopUpIndex(int index);

signals:
    // A status was changed and saved.
    void billingStatusesChanged();
    // A row other than its status was double-clicked.
    void rowDoubleClicked(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sizes the columns to the rows in view once the table is shown (again), and to no more
    // rows than a screen could show while it is out of sight.
    void sizeColumnsToRowsInView();
    void showRows();
    // Items for the rows from `first` on.
    void showRowsFrom(int first);
    void showRow(int row);
    // Sets the items of a row (in column order) to what the row shows.
    void fillItems(const QList<QStandardItem *> &items, const Row &values);
    // Reads the activities of these rows that are not read yet, a batch of records at a time.
    void readActivities(const QList<int> &rows);

    QTableView *m_tableView = nullptr;
    QStandardItemModel *m_model = nullptr;
    ObjectiveImage m_objectiveImage;
    QList<Row> m_rows;
    // Beside each row: its activity, once read (nullptr before).
    QList<std::shared_ptr<ZVBRTimedActivity>> m_activities;
    // Project, opportunity, note, task, appointment; looked up on first use.
    QList<QIcon> m_icons;
};

Q_DECLARE_METATYPE(QList<ZVBRActivityTable::Row>)
