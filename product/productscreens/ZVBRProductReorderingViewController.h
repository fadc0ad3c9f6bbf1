#pragma once

#include "ViewController.h"
#include "ZVBRListWorker.h"
#include "ZVBRReorderRow.h"

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;
class ZVBRDocument;

// The stocked products whose net stock (on hand + on order − pending sales) is below their
// reorder threshold, with the buying units to order, computed on a worker; the chosen rows
// become one new supplier order.
class ZVBRProductReorderingViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr int SupplierOrderType = 5;

    ZVBRProductReorderingViewController();
    ~ZVBRProductReorderingViewController() override;

    const ZVBRReorderRows &tableData() const { return m_tableData; }
    bool isLoading() const { return m_loading; }
    QTableView *tableView() const { return m_tableView; }
    // How a new order is opened; by default in the document editor. The completion runs when
    // the editor closes.
    using DocumentPresenter = std::function<void(const std::shared_ptr<ZVBRDocument> &, std::function<void()> completion)>;
    void setDocumentPresenter(DocumentPresenter presenter) { m_presenter = std::move(presenter); }

public slots:
    void refreshTableDataInBackground();
    void clearTable();
    void supplierPopUpAction();
    void warehousePopUpAction();
    // One supplier order with a line per selected row; nothing without a selection.
    void createSupplierOrderAction();

signals:
    void loadFinished();

protected:
    void viewDidLoad() override;

private:
    void rowsComputed(quint64 generation, const QVariant &payload, bool finished);
    void showRows();
    void appendRows(const ZVBRReorderRows &rows);

    ZVBRListWorker m_worker;
    quint64 m_shownGeneration = 0; // the read whose rows the table shows
    ZVBRReorderRows m_tableData;
    std::optional<qint64> m_filteredWarehouseID;
    std::optional<qint64> m_filteredSupplierID;
    bool m_loading = false;
    QStandardItemModel *m_model = nullptr;
    QTableView *m_tableView = nullptr;
    QComboBox *m_supplierPopUp = nullptr;
    QComboBox *m_warehousePopUp = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    DocumentPresenter m_presenter;
};
