#pragma once

#include "ViewController.h"
#include "ZVBRProductListLoader.h"
#include "ZVBRProductListTableModel.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QToolButton;

// The design the three catalogue lists share: the catalogue is read once by a worker (rows
// arrive in batches), then filtered by supplier, grouping and a search text in memory and
// shown 50 rows a page, with a column menu on the table header and a CSV export of the whole
// filtered list. The window thread never waits for the worker: a new load bumps the loader's
// generation and anything an older worker still sends is dropped.
class ZVBRPagedProductListViewController : public ViewController
{
    Q_OBJECT
public:
    using Kind = ZVBRProductListLoader::Kind;
    using Column = ZVBRProductListTableModel::Column;
    static constexpr int ItemsPerPage = 50;

    int pageIndex() const { return m_pageIndex; }
    int pageCount() const { return m_pageCount; }
    int itemsPerPage() const { return ItemsPerPage; }
    bool isLoading() const { return m_loading; }
    QString statusText() const;
    const ZVBRProductListRows &products() const { return m_products; }
    ZVBRProductListRows filteredProducts() const;
    const ZVBRProductListRows &tableData() const;
    ZVBRProductListTableModel *tableModel() const { return m_model; }
    QTableView *tableView() const { return m_tableView; }
    std::optional<qint64> warehouseID() const { return m_warehouseID; }

    // The value a list cell shows (also what the export writes, but for its own exceptions).
    virtual QVariant cellValue(const ZVBRProductListRow &row, const QString &identifier) const;
    virtual QVariant exportValue(const ZVBRProductListRow &row, const QString &identifier) const;
    // The cell's text in the table (prices and percentages formatted as the editors show them).
    virtual QString displayText(const ZVBRProductListRow &row, const QString &identifier) const;

public slots:
    // Shows the current page again as stored (its products are read afresh); the catalogue is
    // neither read nor filtered again.
    void refreshButtonAction();
    // Segment 0 a page back, 1 a page forward; never beyond the first or last page.
    void pageControlAction(int segment);
    void supplierPopUpAction();
    void groupingPopUpAction();
    void warehousePopUpAction();
    // The search applies when editing ends (Return or leaving the field).
    void controlTextDidEndEditing();
    // Asks where, then writes every filtered product (all pages) through the CSV writer.
    void exportToCSVAction();
    // Hides or shows the column.
    void toggleColumn(int column);

signals:
    // The last batch of a load arrived and the page was built.
    void loadFinished();
    // The status line changed.
    void statusChanged(const QString &status);

protected:
    ZVBRPagedProductListViewController(Kind kind, QList<Column> columns);
    ~ZVBRPagedProductListViewController() override;

    void viewDidLoad() override;
    // Starts a new load; a running one is stopped first (status "Cancelling..." until it has
    // ended), and nothing more of it is shown.
    void startLoad();
    ZVBRProductListLoader::Request &loadRequest() { return m_request; }
    const ZVBRProductListLoader::Request &request() const { return m_request; }
    QComboBox *currencyPopUp() const { return m_currencyPopUp; }
    QComboBox *warehousePopUpOutlet() const { return m_warehousePopUp; }
    // After the filters or the loaded rows changed: filter again and show page 1.
    void refreshFilteredProducts();
    // Reads the current page's products afresh and shows the page (the filtered list is not
    // filtered again).
    void refreshTableData();

private:
    // A supplier, grouping or search change: a running load starts again, else the held
    // catalogue is filtered again.
    void filtersChanged();
    // Cuts the current page out of the filtered list and shows it.
    void showPage();
    void statusPosted(quint64 generation, const QString &status);
    void rowsLoaded(quint64 generation, const ZVBRProductListRows &rows, bool finished);
    void loadFailed(quint64 generation, const QString &error);
    void beginLoad();
    void loadStopped();
    // Products were added or removed elsewhere: the catalogue is read again, once however
    // often that is said before the window thread is free.
    void catalogueDidChange();
    bool matchesFilters(const ZVBRProductListRow &row) const;
    void refreshPageControlState();
    void setStatus(const QString &text);
    void showHeaderMenu(const QPoint &position);

    Kind m_kind;
    ZVBRProductListLoader::Request m_request;
    ZVBRProductListLoader m_loader;
    ZVBRProductListTableModel *m_model = nullptr;

    int m_pageIndex = 1;
    int m_pageCount = 1;
    bool m_loading = false;
    bool m_waitingForStop = false; // a load is asked to stop; the next one starts once it has
    bool m_reloadScheduled = false;
    bool m_unitInQuantities = true;
    QString m_loadStatus; // the step the running load has reached
    ZVBRProductListRows m_products;
    QList<int> m_filtered; // indexes into m_products
    std::optional<qint64> m_supplierID;
    std::optional<qint64> m_groupingID;
    std::optional<qint64> m_warehouseID;
    QString m_filterString; // folded; empty for none

    QComboBox *m_supplierPopUp = nullptr;
    QComboBox *m_groupingPopUp = nullptr;
    QComboBox *m_warehousePopUp = nullptr;
    QComboBox *m_currencyPopUp = nullptr;
    QLineEdit *m_searchField = nullptr;
    QTableView *m_tableView = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QLabel *m_statusTextField = nullptr;
    QToolButton *m_pageBackButton = nullptr;
    QToolButton *m_pageForwardButton = nullptr;
};
