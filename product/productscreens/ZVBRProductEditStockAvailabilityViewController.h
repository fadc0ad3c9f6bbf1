#pragma once

#include "Decimal.h"
#include "ViewController.h"

#include <QList>
#include <memory>

class QComboBox;
class QLineEdit;
class QTableView;
class ZVBRKeyedTableModel;
class ZVBRLineItem;
class ZVBRProductService;

// The Availability tab of an inventoried product: on hand, reserved by sales orders,
// pending on other open sales and what is left, for all warehouses or one, with the open
// sales lines. Worked out when the tab loads and each time the warehouse filter changes.
class ZVBRProductEditStockAvailabilityViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *AllWarehousesTitle = "All warehouses";

    explicit ZVBRProductEditStockAvailabilityViewController(
        std::shared_ptr<ZVBRProductService> product);

    const QList<std::shared_ptr<ZVBRLineItem>> &tableData() const { return m_tableData; }
    QComboBox *warehouseFilterPopUp() { return m_warehouseFilterPopUp; }
    void refreshViewElements();
    // The figures shown, in order: on hand, reserved, pending, total.
    QList<Decimal> figures() const { return m_figures; }
    QVariant tableViewObjectValue(int row, const QString &identifier) const;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRProductService> m_product;
    QList<std::shared_ptr<ZVBRLineItem>> m_tableData;
    QList<Decimal> m_figures;
    QComboBox *m_warehouseFilterPopUp = nullptr;
    QLineEdit *m_stockOnHandTextField = nullptr;
    QLineEdit *m_reservedTextField = nullptr;
    QLineEdit *m_pendingTextField = nullptr;
    QLineEdit *m_totalTextField = nullptr;
    QTableView *m_tableView = nullptr;
    ZVBRKeyedTableModel *m_model = nullptr;
};
