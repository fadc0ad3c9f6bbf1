#pragma once

#include "ViewController.h"

#include <QVariantList>
#include <memory>

class QComboBox;
class QTableView;
class ZVBRKeyedTableModel;
class ZVBRProductService;

// One product's stock activity on its own, filtered by warehouse: the rows of the Stock
// tab's activity list, built once for the life of the view.
class ZVBRProductEditStockActivityViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *AllWarehousesTitle = "All warehouses";

    explicit ZVBRProductEditStockActivityViewController(
        std::shared_ptr<ZVBRProductService> product);

    const QVariantList &stockData() const { return m_stockData; }
    const QVariantList &tableData() const { return m_tableData; }
    QComboBox *warehouseFilterPopUp() { return m_warehouseFilterPopUp; }
    QTableView *tableView() { return m_tableView; }

    void buildStockDataArray();
    // Builds the rows when there are none, then shows those of the chosen warehouse.
    void refreshTableData();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    std::shared_ptr<ZVBRProductService> m_product;
    QVariantList m_stockData;
    bool m_stockDataBuilt = false;
    QVariantList m_tableData;
    QComboBox *m_warehouseFilterPopUp = nullptr;
    QTableView *m_tableView = nullptr;
    ZVBRKeyedTableModel *m_model = nullptr;
};
