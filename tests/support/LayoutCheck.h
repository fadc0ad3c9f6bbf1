#pragma once

#include <QSize>
#include <QStringList>

class QAbstractItemModel;
class QWidget;

namespace TestSupport {

// What a user would see wrong in the window as it is laid out now, one text per fault naming
// the widget by its path of object names: a visible label, button, check box or column
// header narrower than its text (so the text is cut or elided), a widget lying partly
// outside its parent (cut off), two visible sibling widgets overlapping, a dialog's buttons
// that only scrolling reaches, and a window frame outside its screen's available area.
QStringList layoutProblems(QWidget *window);

// The window shown as it opens, checked, then at its minimum size, checked again (and put
// back as it was); the problems of both, each prefixed with the size it was found at.
QStringList layoutProblemsAtOpeningAndMinimumSize(QWidget *window);

// The smallest size the window may take: its minimum size, else its layout's.
QSize minimumWindowSize(QWidget *window);

// A combo box that adjusts to its contents resizes itself (Qt's own 20 ms timer after its items
// change) to its size hint, outside its layout, which puts it back one event-loop turn later.
// This runs those pending resizes at once below the widget, so a check can judge the turn in
// between, whatever the machine's speed.
void runPendingComboBoxResizes(QWidget *root);

// Steps of the Tab key through the widget's controls that go against reading order: to a
// control on the same line but further left, or up to an earlier line without moving on
// to a column further right. The controls are those Tab reaches (visible, enabled).
QStringList tabOrderProblems(QWidget *root);

// Figures a list shows as a user reads them, by the column titles of the model: a money
// column (amount, price, total, cost, balance, paid, value...) shows its currency, not a bare
// number; a percentage column ("%") at most two decimals; no cell a number with more
// decimals than the unit-price and currency-rate settings allow (four). One text per fault,
// naming the column, the row and the text.
QStringList figureProblems(const QAbstractItemModel *model, const QString &what = QString());

// The same for every visible list and table below the widget.
QStringList figureProblemsBelow(QWidget *root);

} // namespace TestSupport
