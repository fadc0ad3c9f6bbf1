#pragma once

#include "ViewController.h"

#include <QDateTime>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

class ZVBRColumnTableModel;
class ZVBRDocument;

// Every document of one type created in a date range, across all parties and jobs, for the
// document summary side bar: filtered by text and by won opportunities, sorted and with
// columns hidden from the header's menu; documents are opened, deleted, sent to the
// accounting connector, marked as sent, and the visible columns exported as CSV.
class ZVBRDocumentSummaryViewController : public ViewController
{
    Q_OBJECT
public:
    struct Column
    {
        QString identifier; // the document's key path
        QString title;
        std::function<QVariant(ZVBRDocument &)> value;
        // What the column sorts by when that is not what it shows (an amount, not its text).
        std::function<QVariant(ZVBRDocument &)> sortValue = {};
    };

    explicit ZVBRDocumentSummaryViewController(unsigned documentType);
    ~ZVBRDocumentSummaryViewController() override;

    unsigned documentType() const { return m_documentType; }
    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    QString filterString() const { return m_filterString; }
    bool wonOppFilterActive() const { return m_wonOppFilterActive; }
    const QList<std::shared_ptr<ZVBRDocument>> &tableData() const { return m_tableData; }
    // The columns this table has (those its type and the user's rights allow), in order.
    const QList<Column> &columns() const { return m_columns; }
    int columnIndex(const QString &identifier) const;
    QList<std::shared_ptr<ZVBRDocument>> selectedDocuments() const;
    void selectDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents);

    QTableView *tableView() const { return m_tableView; }
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *removeButton() const { return m_removeButton; }
    QPushButton *sendToAccountingButton() const { return m_sendToAccountingButton; }
    QMenu *headerMenu() const { return m_headerMenu; }

    // What the side bar drives every table with.
    bool usesTimeframe() const { return true; }
    bool usesSearchField() const { return true; }
    bool usesOpportunityFilters() const { return true; }
    void setTimeframeStartDate(const QDateTime &start, const QDateTime &end);
    void setSearchString(const QString &text) { m_filterString = text; }
    void setWonOppFilterBool(bool on) { m_wonOppFilterActive = on; }
    // Reads the documents again, oldest first.
    void refreshTableData();

    // The cell's value as the table and the export see it.
    QVariant valueForColumn(ZVBRDocument &document, int column) const;
    // Sorts by a column (the header was clicked).
    void sortByColumn(int column, Qt::SortOrder order);
    // Ticking marks the document as sent by hand; unticking takes back only such a mark.
    void setAccountingStatusForRow(bool sent, int row);
    void toggleColumn(int column);

    void showEstimateAction();
    void showObjectiveAction();
    void sendToAccountingAction();
    // Segment 0 makes a supplier order, segment 1 deletes the selected documents.
    void tableControlAction(int segment);
    // Asks where, then writes the visible columns of the rows in their order. A file that
    // cannot be written is reported and leaves any file already there untouched.
    void exportToCSVAction();
    // Writes the export to the path; false with `error` set when it could not be written.
    bool writeCSVToPath(const QString &path, QString *error) const;

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    void setupHeaderMenu();
    // Oldest first, keeping the selection.
    void sortByCreateDate();
    void showCreateDateSortIndicator();
    QVariant cellData(int row, int column, int role) const;
    bool setCellData(int row, int column, const QVariant &value, int role);
    QList<int> visibleColumns() const;

    unsigned m_documentType;
    QDateTime m_startDate;
    QDateTime m_endDate;
    QString m_filterString;
    bool m_wonOppFilterActive = false;
    QList<std::shared_ptr<ZVBRDocument>> m_tableData;
    QList<Column> m_columns;
    ZVBRColumnTableModel *m_model = nullptr;
    QPointer<QTableView> m_tableView;
    QPointer<QToolButton> m_addButton;
    QPointer<QToolButton> m_removeButton;
    QPointer<QPushButton> m_sendToAccountingButton;
    QPointer<QPushButton> m_exportButton;
    QPointer<QMenu> m_headerMenu;
};
