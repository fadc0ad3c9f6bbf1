#pragma once

#include "Decimal.h"
#include "ZVBRDialogController.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class GWOrganization;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class ZVBRDocument;
class ZVBRLineItem;

// Makes supplier orders, one per supplier, from a sales order's lines. Each line with a
// product and a positive quantity is a row proposing the product's supplier and the line's
// quantity; the user may change both or choose not to order the row. Nothing is made
// before "create"; cancelling changes nothing.
class ZVBRSalesOrderLineItemsToSupplierOrdersDialog : public ZVBRDialogController
{
    Q_OBJECT
public:
    // Column identifiers of the table.
    static const QString NameColumn;     // "name"
    static const QString QuantityColumn; // "quantity"
    static const QString SupplierColumn; // "supplier"
    // Supplier pop-up: 0 "Do not order", 1 a separator, from 2 the suppliers in list order.
    static constexpr int DoNotOrderIndex = 0;
    static constexpr int FirstSupplierIndex = 2;

    explicit ZVBRSalesOrderLineItemsToSupplierOrdersDialog(std::shared_ptr<ZVBRDocument> salesOrder);
    static std::shared_ptr<ZVBRSalesOrderLineItemsToSupplierOrdersDialog>
    initWithSalesOrder(std::shared_ptr<ZVBRDocument> salesOrder);

    std::shared_ptr<ZVBRDocument> salesOrder() const { return m_salesOrder; }
    // The organisations of the supplier category, by name (empty when none is set).
    const QList<std::shared_ptr<GWOrganization>> &suppliers() const { return m_suppliers; }
    const QList<std::shared_ptr<ZVBRLineItem>> &tableData() const { return m_tableData; }
    // What a row will order: its quantity and its supplier (nullptr: not ordered).
    Decimal orderQuantity(int row) const;
    std::shared_ptr<GWOrganization> supplierOrg(int row) const;

    QTableWidget *tableView();
    QPushButton *createButton();
    // The pop-up items every row's supplier cell offers.
    QStringList supplierItemTitles() const;

    // Table data source. Values: "name" the line's name, "quantity" the order quantity (a
    // Decimal), "supplier" the pop-up index; anything else an invalid value.
    int numberOfRowsInTableView() const { return int(m_tableData.size()); }
    QVariant tableViewObjectValue(const QString &columnIdentifier, int row) const;
    // "quantity" takes a number (Decimal, integer or text); "supplier" a pop-up index, where
    // anything below the first supplier means not to order the row.
    void tableViewSetObjectValue(const QVariant &value, const QString &columnIdentifier, int row);

    void cancelAction() { closeWithResult(0); }
    // One saved supplier order per supplier, with the lines of its rows; then closes with 0.
    void createSupplierOrdersAction();

protected:
    void windowDidLoad() override;

private:
    struct Choice
    {
        Decimal orderQty;
        std::shared_ptr<GWOrganization> supplierOrg;
    };

    static QString keyForLine(const ZVBRLineItem &line);
    // The supplier of the list with that organisation ID; nullptr (-1) when it is not listed.
    std::shared_ptr<GWOrganization> listedSupplier(const QString &id) const;
    int supplierIndex(const QString &id) const;
    void reloadData();
    void quantityEdited(QTableWidgetItem *item);

    std::shared_ptr<ZVBRDocument> m_salesOrder;
    QList<std::shared_ptr<GWOrganization>> m_suppliers;
    QList<std::shared_ptr<ZVBRLineItem>> m_tableData;
    QHash<QString, Choice> m_lineItemSupplierData;
    QPointer<QTableWidget> m_tableView;
    QPointer<QPushButton> m_createButton;
};
