/*
 * Free helpers the product tabs share: reading decimal numbers from line edits, showing them, and
 * setting up tables with their add and remove buttons. None of them keeps state of its own.
 */
#include "ZVBRProductEditFields.h"

#include "NumberReader.h"
#include "TableView+ZVBR.h"
#include "ZVBRFigureCellDelegate.h"
#include "ZVBRNumberFormatter.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

std::optional<Decimal> zvbrDecimalFromText(const QString &text,
                                           const ZVBRNumberFormatter *formatter)
{
    // With a formatter the text is parsed in that formatter's form; without one, a default
    // NumberReader reads it.
    return formatter ? formatter->numberFromString(text) : NumberReader().read(text);
}

void zvbrShowDecimal(QLineEdit *field, const std::optional<Decimal> &value,
                     const ZVBRNumberFormatter *formatter)
{
    // A null field makes this a no-op.
    if (!field)
        return;
    if (!value)
        field->clear();
    else
        field->setText(formatter ? formatter->stringFromNumber(*value)
                                  : NumberReader::plainText(*value));
}

void zvbrSetUpTable(QTableView *table, QAbstractItemModel *model, bool multipleSelection,
                    int stretchColumn)
{
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(multipleSelection ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    table->verticalHeader()->hide();
    ZVBRFigureCellDelegate::install(table);
    zvbrShareColumnWidths(table, stretchColumn);
}

QList<int> zvbrSelectedRows(QTableView *table)
{
    QList<int> rows;
    if (!table || !table->selectionModel())
        return rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows promises no order, so the rows are sorted: selecting row 5 and then row 2 gives
    // {2, 5}.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void zvbrConnectTableControl(QToolButton *add, QToolButton *remove,
                             const std::function<void(int segment)> &action)
{
    // Each connection's context is its own button, so the connection ends when that button is
    // destroyed. The action is copied into both lambdas.
    QObject::connect(add, &QToolButton::clicked, add, [action] { action(0); });
    QObject::connect(remove, &QToolButton::clicked, remove, [action] { action(1); });
}
