#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;
class QWidget;
class ScriptedInteraction;

// Checks of what a list's cells show, shared by every area's list tests: each case names a
// model, a row and a column by its header title, the text the cell shows and, for a cell the
// user edits, the bare number an editor starts from.
namespace FigureCells {

struct Cell
{
    QString table; // named in a failure
    const QAbstractItemModel *model = nullptr;
    int row = 0;
    QString column; // the column's header title
    QString shown;
    QString edited = {}; // empty: the cell is not edited
};

// The column with that header title; -1 when the model has none.
int columnTitled(const QAbstractItemModel *model, const QString &title);
// The cell's data under the role, as text ("<no column …>" when the model has no such column).
QString shownIn(const QAbstractItemModel *model, int row, const QString &title,
                int role = Qt::DisplayRole);
// One line per cell that shows something else than expected, naming table, column and row;
// then whatever the layout check finds wrong in any figure of the models (an amount without
// its currency, a percentage with more than two decimals, long decimals).
QStringList mismatches(const QList<Cell> &cells);

// The texts the document editor shows, made by the same formatters: an amount by the
// currency rounding, a unit price by the unit-price rounding (none: the primary currency).
QString amountText(const QString &amount, const QString &currencyCode = QString());
QString unitPriceText(const QString &amount, const QString &currencyCode = QString());
QString percentText(const QString &percentage);
QString quantityText(const QString &quantity, const QString &unit = QString());

// Every figure cell of every table under the screen, typed into as a user does in the default
// locale: each editable column of each visible table with rows, whose model declares it a figure, is
// found by that declaration (no list of columns). In the first row of each: F2 hands the
// editor the locale's plain form of the value; a number typed in the locale's form with a
// decimal ("2,5" in Germany) and Return is stored; opened again and accepted unchanged it
// stays; "abc" and "3 units" store nothing and are told in an alert naming them. An editable
// column the model does not declare a figure whose cell shows a number is a cell that edits a
// number outside the figure cells, and a problem too. The script acknowledges the alerts.
// One line per problem, naming the screen, the table, the column and the locale.
QStringList typingProblems(QWidget *screen, const QString &name, ScriptedInteraction &script);
// The figure columns (editable, declared figures) of the tables under the screen that have
// rows, as "table: column" lines: what typingProblems tried.
QStringList figureColumns(QWidget *screen);
// Runs the turns after a Return in a cell: the table commits on the next one, and a refused
// figure is told on the turn after.
void settle();

} // namespace FigureCells
