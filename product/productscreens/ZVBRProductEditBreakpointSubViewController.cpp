#include "ZVBRProductEditBreakpointSubViewController.h"

#include "ZVBRProductEditFields.h"
#include "ZVBRProductService.h"

#include <QTableView>
#include <QToolButton>
#include <algorithm>

ZVBRProductEditBreakpointSubViewController::ZVBRProductEditBreakpointSubViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

ZVBRProductEditBreakpointSubViewController::~ZVBRProductEditBreakpointSubViewController() = default;

void ZVBRProductEditBreakpointSubViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    QList<ZVBRKeyedTableModel::Column> columns {
        {QStringLiteral("quantity"), QStringLiteral("From quantity"), true,
         ZVBRKeyedTableModel::quantityFormat([this] { return m_product ? quantityUnit() : QString(); })}};
    columns.append(valueColumns());
    m_model = zvbrSetUpRowsTable(this, m_tableView, columns, &m_tableData);
}

void ZVBRProductEditBreakpointSubViewController::viewWillAppear()
{
    refresh();
}

void ZVBRProductEditBreakpointSubViewController::refresh()
{
    view();
    willRefresh();
    m_tableData = rowsFromProduct();
    m_model->reload();
}

void ZVBRProductEditBreakpointSubViewController::tableControlAction(int segment)
{
    view();
    if (segment == 0) {
        m_tableData.append(newRow());
    } else if (segment == 1) {
        QList<int> rows = rowsToRemove(zvbrSelectedRows(m_tableView));
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            if (row >= 0 && row < m_tableData.size())
                m_tableData.removeAt(row);
        }
    }
    storeRows(m_tableData);
    m_model->reload();
}

QVariant ZVBRProductEditBreakpointSubViewController::tableViewObjectValue(int row,
                                                                          const QString &identifier)
{
    if (row < 0 || row >= m_tableData.size())
        return {};
    const QVariant computed = computedValue(row, identifier);
    if (computed.isValid())
        return computed;
    return m_tableData.at(row).toMap().value(identifier);
}

QString ZVBRProductEditBreakpointSubViewController::quantityUnit() const
{
    return m_product->sellingUnit();
}

NumberReader
ZVBRProductEditBreakpointSubViewController::readerForColumn(const QString &) const
{
    return NumberReader();
}

QVariant ZVBRProductEditBreakpointSubViewController::computedValue(int, const QString &)
{
    return {};
}

void ZVBRProductEditBreakpointSubViewController::tableViewSetObjectValue(const QString &text,
                                                                         const QString &identifier,
                                                                         int row)
{
    if (row < 0 || row >= m_tableData.size())
        return;
    const auto number = readerForColumn(identifier).read(text);
    if (!number)
        return;
    QVariantMap values = m_tableData.at(row).toMap();
    values.insert(identifier, QVariant::fromValue(*number));
    m_tableData[row] = values;
    storeRows(m_tableData);
    // The rows stay as they are (the computed prices may change in any of them): the cell
    // the user moves on to with Tab stays current and opens for editing.
    if (m_model)
        m_model->refreshValues();
}
