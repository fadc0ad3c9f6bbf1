#pragma once

#include "NumberReader.h"
#include "ViewController.h"
#include "ZVBRKeyedTableModel.h"
#include "ZVBRProductService.h"

#include <QList>
#include <QVariantList>
#include <memory>

class QTableView;

// What the buy-price and the markup breakpoint tables share: a table of rows keyed by
// "quantity" and one value, an add and a remove button, every change stored in the product at
// once as the change of its row, so that rows another user stored meanwhile stay. Rows keep
// their table order while shown; the product sorts them when read.
class ZVBRProductEditBreakpointSubViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRProductEditBreakpointSubViewController(
        std::shared_ptr<ZVBRProductService> product);
    ~ZVBRProductEditBreakpointSubViewController() override;

    std::shared_ptr<ZVBRProductService> product() const { return m_product; }
    const QVariantList &tableData() const { return m_tableData; }
    QTableView *tableView() { return m_tableView; }

    // Reloads the rows from the product (what showing the sub-view does).
    void refresh();
    // Segment 0 appends a row, 1 removes the selection; either stores the list.
    void tableControlAction(int segment);
    // The cell's value (computed columns included) and a typed value for it: the text is
    // read as a number; text that is no number leaves the row as it was.
    QVariant tableViewObjectValue(int row, const QString &identifier);
    void tableViewSetObjectValue(const QString &text, const QString &identifier, int row);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

    // The product's rows, sorted, and the product's list they are.
    virtual QVariantList rowsFromProduct() const = 0;
    virtual ZVBRProductService::RowList rowList() const = 0;
    virtual QVariantMap newRow() const = 0;
    // The rows segment 1 removes, of the selected ones.
    virtual QList<int> rowsToRemove(const QList<int> &selectedRows) const = 0;
    // The table's columns after "quantity".
    virtual QList<ZVBRKeyedTableModel::Column> valueColumns() = 0;
    virtual QVariant computedValue(int row, const QString &identifier);
    virtual void willRefresh() { }
    // The unit the rows' quantities count: sale rows count selling units.
    virtual QString quantityUnit() const;
    // How a typed value of the column is read: with its unit (a price's currency, a markup's
    // "%"); plain for the quantity.
    virtual NumberReader readerForColumn(const QString &identifier) const;

private:
    ZVBRProductService::ListRow listRow(int row) const;

    std::shared_ptr<ZVBRProductService> m_product;
    QVariantList m_tableData;
    // Each row's quantity as read (invalid for a row added here): how its edits find it in
    // the list as stored.
    QVariantList m_readQuantities;
    QTableView *m_tableView = nullptr;
    ZVBRKeyedTableModel *m_model = nullptr;
};
