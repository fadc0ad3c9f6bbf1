#pragma once

#include "Decimal.h"

#include <QString>
#include <functional>
#include <optional>

class QAbstractItemModel;
class QLineEdit;
class QTableView;
class QToolButton;
class ZVBRNumberFormatter;

// Small pieces the product screens share: reading numbers typed into fields, showing
// them, and wiring the tables' add and remove buttons (the two segments of a table control).

// A number typed as plain digits ("12.5", "-3"), in the user's locale ("1,234.50") or, with
// a formatter, in its currency form ("$1,234.50"); nullopt for empty or other text.
std::optional<Decimal> zvbrDecimalFromText(const QString &text,
                                           const ZVBRNumberFormatter *formatter = nullptr);
// The field shows the value through the formatter (its digits without one); none empties it.
void zvbrShowDecimal(QLineEdit *field, const std::optional<Decimal> &value,
                     const ZVBRNumberFormatter *formatter = nullptr);
// Rows selected whole, one or several; columns sized to their contents, the last stretched.
void zvbrSetUpTable(QTableView *table, QAbstractItemModel *model, bool multipleSelection);
// The table's selected rows, ascending.
QList<int> zvbrSelectedRows(QTableView *table);
// Segment 0 from the add button, 1 from the remove button.
void zvbrConnectTableControl(QToolButton *add, QToolButton *remove,
                             const std::function<void(int segment)> &action);
