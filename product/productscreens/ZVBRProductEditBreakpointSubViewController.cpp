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
    // Every figure typed into the table is read as the column reads it.
    for (auto &column : columns) {
        if (column.editable) {
            column.figure = [this, identifier = column.identifier] {
                return ZVBRFigureCellDelegate::Figure {std::nullopt, readerForColumn(identifier)};
            };
        }
    }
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
    m_readQuantities.clear();
    for (const QVariant &row : std::as_const(m_tableData))
        m_readQuantities.append(row.toMap().value(QStringLiteral("quantity")));
    m_model->reload();
}

ZVBRProductService::ListRow ZVBRProductEditBreakpointSubViewController::listRow(int row) const
{
    return {m_tableData.at(row).toMap(), m_readQuantities.value(row)};
}

void ZVBRProductEditBreakpointSubViewController::tableControlAction(int segment)
{
    view();
    if (segment == 0) {
        const QVariantMap row = newRow();
        m_tableData.append(row);
        m_readQuantities.append(QVariant());
        m_product->addListRow(rowList(), row);
    } else if (segment == 1) {
        QList<int> rows = rowsToRemove(zvbrSelectedRows(m_tableView));
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            if (row < 0 || row >= m_tableData.size())
                continue;
            m_product->removeListRow(rowList(), listRow(row));
            m_tableData.removeAt(row);
            m_readQuantities.removeAt(row);
        }
    }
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
    const ZVBRProductService::ListRow before = listRow(row);
    QVariantMap values = before.values;
    values.insert(identifier, QVariant::fromValue(*number));
    m_tableData[row] = values;
    m_product->changeListRow(rowList(), before, identifier, QVariant::fromValue(*number));
    // The rows stay as they are (the computed prices may change in any of them): the cell
    // the user moves on to with Tab stays current and opens for editing.
    if (m_model)
        m_model->refreshValues();
}
