#include "FigureCells.h"

#include "Decimal.h"
#include "LayoutCheck.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QAbstractItemModel>

namespace FigureCells {

namespace {

Decimal number(const QString &text)
{
    const auto value = Decimal::fromString(text);
    Q_ASSERT_X(value, "FigureCells", "a case's number is not a number");
    return value.value_or(Decimal());
}

} // namespace

int columnTitled(const QAbstractItemModel *model, const QString &title)
{
    for (int column = 0; model && column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == title)
            return column;
    return -1;
}

QString shownIn(const QAbstractItemModel *model, int row, const QString &title, int role)
{
    const int column = columnTitled(model, title);
    return column < 0 ? QStringLiteral("<no column %1>").arg(title)
                      : model->index(row, column).data(role).toString();
}

QStringList mismatches(const QList<Cell> &cells)
{
    QStringList found;
    QList<const QAbstractItemModel *> models;
    for (const Cell &cell : cells) {
        const QString where
            = QStringLiteral("%1, %2, row %3").arg(cell.table, cell.column).arg(cell.row);
        if (!cell.model) {
            found << where + QStringLiteral(": no table");
            continue;
        }
        const QString shown = shownIn(cell.model, cell.row, cell.column);
        if (shown != cell.shown)
            found << QStringLiteral("%1: shows \"%2\", expected \"%3\"").arg(where, shown, cell.shown);
        if (!cell.edited.isEmpty()) {
            const QString edited = shownIn(cell.model, cell.row, cell.column, Qt::EditRole);
            if (edited != cell.edited)
                found << QStringLiteral("%1: edits \"%2\", expected \"%3\"")
                             .arg(where, edited, cell.edited);
        }
        if (!models.contains(cell.model)) {
            models << cell.model;
            found << TestSupport::figureProblems(cell.model, cell.table);
        }
    }
    return found;
}

QString amountText(const QString &amount, const QString &currencyCode)
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode)
        .stringFromNumber(number(amount));
}

QString unitPriceText(const QString &amount, const QString &currencyCode)
{
    return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(currencyCode)
        .stringFromNumber(number(amount));
}

QString percentText(const QString &percentage)
{
    return ZVBRLocalHelper::percentString(number(percentage));
}

QString quantityText(const QString &quantity, const QString &unit)
{
    return ZVBRLocalHelper::quantityString(number(quantity), unit);
}

} // namespace FigureCells
