#pragma once

#include <QList>
#include <QObject>
#include <memory>

class QStandardItemModel;
class QTableView;
class ZVBRTimedActivity;

// The list of timed activities the activity screens share: type images, name, date, worker,
// hours, price, total and a billing-status pop-up per row, several rows selectable, columns
// shown and hidden from the header's menu. A status chosen in a row's pop-up goes to that
// row, and to every selected row when the row is one of them; it is saved at once.
class ZVBRActivityTable : public QObject
{
    Q_OBJECT
public:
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
    const QList<std::shared_ptr<ZVBRTimedActivity>> &activities() const { return m_activities; }
    void setActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities);

    QList<int> selectedRows() const;
    QList<std::shared_ptr<ZVBRTimedActivity>> selectedActivities() const;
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

private:
    void showStatus(int row, unsigned status);

    QTableView *m_tableView = nullptr;
    QStandardItemModel *m_model = nullptr;
    ObjectiveImage m_objectiveImage;
    QList<std::shared_ptr<ZVBRTimedActivity>> m_activities;
};
