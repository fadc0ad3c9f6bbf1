#include "ZVBRProductEditFields.h"

#include "TableView+ZVBR.h"
#include "ZVBRNumberFormatter.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace {

// Every group separator stands between digits, and the last one before three digits (groups of
// two before it are a lakh grouping's).
bool groupingIsWhole(const QString &text, const QString &separator)
{
    if (separator.isEmpty())
        return true;
    qsizetype last = -1;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, at + 1)) {
        const qsizetype after = at + separator.size();
        if (at == 0 || !text.at(at - 1).isDigit() || after >= text.size() || !text.at(after).isDigit())
            return false;
        last = after;
    }
    if (last < 0)
        return true;
    qsizetype digits = 0;
    while (last + digits < text.size() && text.at(last + digits).isDigit())
        ++digits;
    return digits == 3;
}

} // namespace

std::optional<Decimal> zvbrDecimalFromText(const QString &text,
                                           const ZVBRNumberFormatter *formatter)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto plain = Decimal::fromString(trimmed))
        return plain;
    // The formatter reads leniently and takes a misplaced group separator as nothing (",5" as
    // 5); such a separator makes the text no number.
    if (formatter && groupingIsWhole(trimmed, formatter->locale().groupSeparator())) {
        if (auto formatted = formatter->numberFromString(trimmed))
            return formatted;
    }
    // The locale's grouping and decimal point, taken only when the locale reads the whole text
    // ("1,2,3" or ",5" are no number), then read as text so nothing passes through a double.
    const QLocale locale;
    bool whole = false;
    locale.toDouble(trimmed, &whole);
    if (!whole)
        return std::nullopt;
    QString normalized = trimmed;
    normalized.remove(locale.groupSeparator());
    normalized.replace(locale.decimalPoint(), QStringLiteral("."));
    return Decimal::fromString(normalized);
}

void zvbrShowDecimal(QLineEdit *field, const std::optional<Decimal> &value,
                     const ZVBRNumberFormatter *formatter)
{
    if (!field)
        return;
    if (!value)
        field->clear();
    else
        field->setText(formatter ? formatter->stringFromNumber(*value) : value->toString());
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
    zvbrShareColumnWidths(table, stretchColumn);
}

QList<int> zvbrSelectedRows(QTableView *table)
{
    QList<int> rows;
    if (!table || !table->selectionModel())
        return rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void zvbrConnectTableControl(QToolButton *add, QToolButton *remove,
                             const std::function<void(int segment)> &action)
{
    QObject::connect(add, &QToolButton::clicked, add, [action] { action(0); });
    QObject::connect(remove, &QToolButton::clicked, remove, [action] { action(1); });
}
