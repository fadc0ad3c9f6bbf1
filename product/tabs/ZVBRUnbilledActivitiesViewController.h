#pragma once

#include "Decimal.h"
#include "ViewController.h"

#include <QList>
#include <memory>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class ZVBRObjective;

// The side bar's "Unbilled Activities": every opportunity that still has unbilled timed
// activities, with their sum, so that the user can go to the job and invoice them.
class ZVBRUnbilledActivitiesViewController : public ViewController
{
    Q_OBJECT
public:
    struct Row
    {
        std::shared_ptr<ZVBRObjective> objective;
        Decimal total;
    };
    enum Column { NameColumn = 0, TotalColumn, ColumnCount };

    ZVBRUnbilledActivitiesViewController();

    const QList<Row> &tableData() const { return m_tableData; }
    QTableView *tableView() const { return m_tableView; }
    QStandardItemModel *tableModel() const { return m_tableModel; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QPushButton *refreshButton() const { return m_refreshButton; }

    // Recomputes the rows in the host's order of opportunities, whatever sort was chosen.
    void refreshTableData();
    void refreshTotalLabel();
    // The user clicked a column header: the rows are ordered by that column.
    void sortDescriptorsDidChange(int column, Qt::SortOrder order);
    // Opens the selected row's job over the list: its project, else its opportunity.
    void doubleClick();

protected:
    void viewDidLoad() override;

private:
    void reloadTable();

    QList<Row> m_tableData;
    QTableView *m_tableView = nullptr;
    QStandardItemModel *m_tableModel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_refreshButton = nullptr;
};
