#pragma once

#include "ViewController.h"

#include <QList>
#include <QVariantList>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class ZVBRKeyedTableModel;
class ZVBRProductService;
class ZVBRWarehouse;

// The Stock tab of an inventoried product: its level, shelf location and reorder threshold
// at each active warehouse (location and threshold edited in place), stock moved between
// warehouses, received or written off (each movement recorded as stock adjustments), and
// its stock activity for all warehouses or the one selected.
class ZVBRProductEditStockViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *ReceivedStockTitle = "Received Stock";
    static constexpr const char *WriteOffTitle = "Write off";

    explicit ZVBRProductEditStockViewController(std::shared_ptr<ZVBRProductService> product);

    std::shared_ptr<ZVBRProductService> product() const { return m_product; }
    const QList<std::shared_ptr<ZVBRWarehouse>> &warehouseTableData() const
    {
        return m_warehouseTableData;
    }
    const QVariantList &stockData() const { return m_stockData; }
    const QVariantList &stockActivityTableData() const { return m_stockActivityTableData; }
    QTableView *warehouseTableView() { return m_warehouseTableView; }
    QTableView *stockActivityTableView() { return m_stockActivityTableView; }
    QComboBox *fromWarehousePopUp() { return m_fromWarehousePopUp; }
    QComboBox *toWarehousePopUp() { return m_toWarehousePopUp; }
    QLineEdit *transferQtyTextField() { return m_transferQtyTextField; }

    // Rebuilds the activity rows, then shows them (what showing the tab does).
    void buildStockDataArray();
    // The rows of the selected warehouse, or all without a selection.
    void refreshStockActivityTableData();
    // Moves the typed quantity between the chosen sides, asking first when the source
    // warehouse would fall below zero or the stock may be needed for open sales.
    void transferStockButtonAction();

    // The warehouse table's cells; location and threshold take typed text.
    QVariant warehouseTableValue(int row, const QString &identifier) const;
    void setWarehouseTableValue(int row, const QString &identifier, const QString &text);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    bool confirm(const QString &message);

    std::shared_ptr<ZVBRProductService> m_product;
    QList<std::shared_ptr<ZVBRWarehouse>> m_warehouseTableData;
    QVariantList m_stockData;
    bool m_stockDataBuilt = false;
    QVariantList m_stockActivityTableData;
    QTableView *m_warehouseTableView = nullptr;
    QTableView *m_stockActivityTableView = nullptr;
    ZVBRKeyedTableModel *m_warehouseModel = nullptr;
    ZVBRKeyedTableModel *m_activityModel = nullptr;
    QComboBox *m_fromWarehousePopUp = nullptr;
    QComboBox *m_toWarehousePopUp = nullptr;
    QLineEdit *m_transferQtyTextField = nullptr;
    QPushButton *m_transferStockButton = nullptr;
};
