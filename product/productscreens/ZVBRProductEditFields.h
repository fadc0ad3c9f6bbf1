#pragma once

#include "Decimal.h"
#include "ZVBRKeyedTableModel.h"

#include <QString>
#include <QTableView>
#include <QToolButton>
#include <QVariantList>
#include <functional>
#include <optional>

class QAbstractItemModel;
class QLineEdit;
class ZVBRNumberFormatter;

// Small pieces the product screens share: reading numbers typed into fields, showing
// them, and wiring the tables' add and remove buttons (the two segments of a table control).

// A number typed in the user's locale ("1,234.5", "-3", ".75") or, with a formatter, in its
// form with or without its currency ("$1,234.50"), read whole by the number reader; nullopt
// for empty or other text.
std::optional<Decimal> zvbrDecimalFromText(const QString &text,
                                           const ZVBRNumberFormatter *formatter = nullptr);
// The field shows the value through the formatter (without one, its digits with the locale's
// decimal point, as they are read back); none empties it.
void zvbrShowDecimal(QLineEdit *field, const std::optional<Decimal> &value,
                     const ZVBRNumberFormatter *formatter = nullptr);
// Rows selected whole, one or several; the columns share the table's width (the stretching
// column, the last of words unless one is named, taking the room to spare); the cells the
// model declares figures edit through the figure cells.
void zvbrSetUpTable(QTableView *table, QAbstractItemModel *model, bool multipleSelection,
                    int stretchColumn = -1);
// The table's selected rows, ascending.
QList<int> zvbrSelectedRows(QTableView *table);
// Segment 0 from the add button, 1 from the remove button.
void zvbrConnectTableControl(QToolButton *add, QToolButton *remove,
                             const std::function<void(int segment)> &action);

// An editable table over the controller's rows, several rows selectable, with the add and
// remove buttons of the controller's form ("tableControlAdd", "tableControlRemove"). Cells
// are read and written through the controller's tableViewObjectValue and
// tableViewSetObjectValue; the buttons call its tableControlAction.
template<class Controller>
ZVBRKeyedTableModel *zvbrSetUpRowsTable(Controller *controller, QTableView *table,
                                        const QList<ZVBRKeyedTableModel::Column> &columns,
                                        const QVariantList *rows)
{
    auto *model = new ZVBRKeyedTableModel(
        columns, [rows] { return int(rows->size()); },
        [controller](int row, const QString &identifier) {
            return controller->tableViewObjectValue(row, identifier);
        },
        [controller](int row, const QString &identifier, const QString &text) {
            controller->tableViewSetObjectValue(text, identifier, row);
        },
        controller);
    zvbrSetUpTable(table, model, true);
    zvbrConnectTableControl(
        controller->template outlet<QToolButton>(QStringLiteral("tableControlAdd")),
        controller->template outlet<QToolButton>(QStringLiteral("tableControlRemove")),
        [controller](int segment) { controller->tableControlAction(segment); });
    return model;
}
