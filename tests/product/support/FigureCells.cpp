#include "FigureCells.h"

#include "Decimal.h"
#include "LayoutCheck.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include "NumberReader.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRFigureCellDelegate.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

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

namespace FigureCells {

namespace {

QList<QAbstractItemView *> tablesWithRows(QWidget *screen)
{
    QList<QAbstractItemView *> tables;
    for (QAbstractItemView *view : screen->findChildren<QAbstractItemView *>()) {
        // A pop-up's list and the editors' own views are no tables of the screen.
        if (view->inherits("QComboBoxListView") || qobject_cast<QHeaderView *>(view) || !view->model()
            || view->model()->rowCount() == 0
            || view->window() != screen->window() || !view->isVisible())
            continue;
        tables << view;
    }
    return tables;
}

QString tableName(const QAbstractItemView *view)
{
    return view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                        : view->objectName();
}

QString columnTitle(const QAbstractItemModel *model, int column)
{
    return model->headerData(column, Qt::Horizontal).toString();
}

std::optional<Decimal> storedValue(const QModelIndex &index)
{
    const auto figure = ZVBRFigureCellDelegate::figureOf(index);
    return figure ? figure->value : std::nullopt;
}

// F2 on the cell, the text typed over what the editor was handed, Return; the editor's text
// as it was handed over.
QString typeWithF2(QAbstractItemView *view, const QModelIndex &index, const std::optional<QString> &text)
{
    view->setFocus(Qt::OtherFocusReason);
    view->setCurrentIndex(index);
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    if (!editor)
        return QStringLiteral("<no editor>");
    const QString handed = editor->text();
    if (text) {
        editor->selectAll();
        TestSupport::typeText(editor, *text);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    return handed;
}

} // namespace

void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

QStringList figureColumns(QWidget *screen)
{
    QStringList found;
    for (QAbstractItemView *view : tablesWithRows(screen)) {
        const QAbstractItemModel *model = view->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(0, column);
            if ((model->flags(index) & Qt::ItemIsEditable) && ZVBRFigureCellDelegate::figureOf(index))
                found << QStringLiteral("%1: %2").arg(tableName(view), columnTitle(model, column));
        }
    }
    return found;
}

QStringList typingProblems(QWidget *screen, const QString &name, ScriptedInteraction &script)
{
    QStringList problems;
    const QLocale locale;
    const NumberReader userForm(locale);
    for (QAbstractItemView *view : tablesWithRows(screen)) {
        QAbstractItemModel *model = view->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(0, column);
            if (!(model->flags(index) & Qt::ItemIsEditable))
                continue;
            const QString where = QStringLiteral("%1, %2, %3, in %4")
                                      .arg(name, tableName(view), columnTitle(model, column), locale.name());
            const auto figure = ZVBRFigureCellDelegate::figureOf(index);
            if (!figure) {
                const QString shown = index.data(Qt::DisplayRole).toString();
                if (!shown.isEmpty() && userForm.read(shown))
                    problems << where + QStringLiteral(": shows the number \"%1\" and edits it outside the figure cells").arg(shown);
                continue;
            }
            if (!qobject_cast<ZVBRFigureCellDelegate *>(view->itemDelegateForIndex(index))) {
                problems << where + QStringLiteral(": the table does not edit it through the figure cells");
                continue;
            }
            // A number with a decimal, typed in the locale's form.
            const Decimal typed = *Decimal::fromString(QStringLiteral("2.5"));
            const QString typedText = NumberReader::plainText(typed, figure->reader.locale());
            typeWithF2(view, index, typedText);
            if (storedValue(index) != std::optional<Decimal>(typed))
                problems << where + QStringLiteral(": \"%1\" typed stores %2")
                                        .arg(typedText, storedValue(index) ? storedValue(index)->toString() : QStringLiteral("nothing"));
            // Accepted as handed over, the value stays, every digit.
            const int alertsBefore = int(script.alerts().size());
            const QString handed = typeWithF2(view, index, std::nullopt);
            if (handed != typedText)
                problems << where + QStringLiteral(": F2 hands the editor \"%1\", not \"%2\"").arg(handed, typedText);
            if (storedValue(index) != std::optional<Decimal>(typed))
                problems << where + QStringLiteral(": accepted unchanged, stores %1")
                                        .arg(storedValue(index) ? storedValue(index)->toString() : QStringLiteral("nothing"));
            if (script.alerts().size() != alertsBefore)
                problems << where + QStringLiteral(": accepted unchanged, an alert");
            // No number: nothing stored, and told.
            for (const QString &junk : {QStringLiteral("abc"), QStringLiteral("3 units")}) {
                script.acknowledge();
                const int before = int(script.alerts().size());
                typeWithF2(view, index, junk);
                if (storedValue(index) != std::optional<Decimal>(typed))
                    problems << where + QStringLiteral(": \"%1\" typed stores %2")
                                            .arg(junk, storedValue(index) ? storedValue(index)->toString() : QStringLiteral("nothing"));
                const QList<ScriptedInteraction::Question> alerts = script.alerts();
                if (alerts.size() != before + 1 || !alerts.last().alert.informativeText.contains(junk))
                    problems << where + QStringLiteral(": \"%1\" typed is not told").arg(junk);
            }
        }
    }
    return problems;
}

} // namespace FigureCells
