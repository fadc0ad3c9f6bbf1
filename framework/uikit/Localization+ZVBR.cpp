/*
 * Translates the user-visible texts of widgets, menus and actions, using each text as its own key
 * in a bundle's strings table. zvbrLocalizedText does the single lookup. The QWidget overload
 * switches on the widget's class to find its texts, then translates its actions and recurses into
 * its direct child widgets. The menu and action overloads recurse into each other so that nested
 * submenus are covered.
 */
#include "Localization+ZVBR.h"

#include "Bundle.h"
#include "ZVBRPluginBundle.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

QString zvbrLocalizedText(const QString &text, const QString &table, const Bundle *bundle)
{
    // An empty or null text is returned unchanged, so no lookup is ever made with an empty key.
    if (text.isEmpty())
        return text;
    if (!bundle)
        bundle = zvbrPluginBundle();
    // With neither a given bundle nor the plug-in's bundle, every text stays untranslated.
    if (!bundle)
        return text;
    return bundle->localizedString(text, QString(),
                                   table.isEmpty() ? QStringLiteral("Localizable") : table);
}

void zvbrLocalizeWithTable(QAction *action, const QString &table, const Bundle *bundle)
{
    if (!action)
        return;
    action->setText(zvbrLocalizedText(action->text(), table, bundle));
    // Recursing into the submenu translates its title and all of its items.
    if (QMenu *submenu = action->menu())
        zvbrLocalizeWithTable(submenu, table, bundle);
}

void zvbrLocalizeWithTable(QMenu *menu, const QString &table, const Bundle *bundle)
{
    if (!menu)
        return;
    menu->setTitle(zvbrLocalizedText(menu->title(), table, bundle));
    for (QAction *action : menu->actions()) {
        // An action whose menu is the menu being walked would lead straight back into it and
        // recurse without end, so it is skipped.
        if (action->menu() == menu)
            continue;
        zvbrLocalizeWithTable(action, table, bundle);
    }
}

namespace {

// Only QTableWidget and QTreeWidget are handled here; any other widget class is left as it is.
void localizeItemWidget(QWidget *view, const QString &table, const Bundle *bundle)
{
    // Cells are translated only where the form asks for it (tag 1): most cells hold data.
    const bool cellsToo = view->property("tag").toInt() == 1;
    // Header titles are always translated; cells only when the tag property is 1.
    if (auto *tableWidget = qobject_cast<QTableWidget *>(view)) {
        for (int column = 0; column < tableWidget->columnCount(); ++column) {
            if (QTableWidgetItem *header = tableWidget->horizontalHeaderItem(column))
                header->setText(zvbrLocalizedText(header->text(), table, bundle));
        }
        if (cellsToo) {
            for (int row = 0; row < tableWidget->rowCount(); ++row) {
                for (int column = 0; column < tableWidget->columnCount(); ++column) {
                    if (QTableWidgetItem *cell = tableWidget->item(row, column))
                        cell->setText(zvbrLocalizedText(cell->text(), table, bundle));
                }
            }
        }
    } else if (auto *tree = qobject_cast<QTreeWidget *>(view)) {
        if (QTreeWidgetItem *header = tree->headerItem()) {
            for (int column = 0; column < header->columnCount(); ++column)
                header->setText(column, zvbrLocalizedText(header->text(column), table, bundle));
        }
        if (cellsToo) {
            // Only top-level tree items are translated; their child items keep their texts.
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                QTreeWidgetItem *item = tree->topLevelItem(row);
                for (int column = 0; column < item->columnCount(); ++column)
                    item->setText(column, zvbrLocalizedText(item->text(column), table, bundle));
            }
        }
    }
}

} // namespace

void zvbrLocalizeWithTable(QWidget *view, const QString &table, const Bundle *bundle)
{
    if (!view)
        return;
    if (auto *label = qobject_cast<QLabel *>(view)) {
        label->setText(zvbrLocalizedText(label->text(), table, bundle));
    } else if (auto *field = qobject_cast<QLineEdit *>(view)) {
        if (!field->placeholderText().isEmpty())
            field->setPlaceholderText(zvbrLocalizedText(field->placeholderText(), table, bundle));
        // The field's current text is also treated as a key and replaced by its translation.
        field->setText(zvbrLocalizedText(field->text(), table, bundle));
    } else if (auto *button = qobject_cast<QAbstractButton *>(view)) {
        button->setText(zvbrLocalizedText(button->text(), table, bundle));
        // Only a push button can carry a menu here. A null menu is ignored by the menu overload.
        if (auto *pushButton = qobject_cast<QPushButton *>(view))
            zvbrLocalizeWithTable(pushButton->menu(), table, bundle);
    } else if (auto *box = qobject_cast<QGroupBox *>(view)) {
        box->setTitle(zvbrLocalizedText(box->title(), table, bundle));
    } else if (auto *popUp = qobject_cast<QComboBox *>(view)) {
        for (int i = 0; i < popUp->count(); ++i)
            popUp->setItemText(i, zvbrLocalizedText(popUp->itemText(i), table, bundle));
    } else if (auto *tabBar = qobject_cast<QTabBar *>(view)) {
        for (int i = 0; i < tabBar->count(); ++i)
            tabBar->setTabText(i, zvbrLocalizedText(tabBar->tabText(i), table, bundle));
    } else if (auto *tabs = qobject_cast<QTabWidget *>(view)) {
        // The tab bar is a private child: its labels are translated here.
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, zvbrLocalizedText(tabs->tabText(i), table, bundle));
    } else {
        // Classes not matched above fall through to the item-widget handler, which does nothing
        // for other widgets.
        localizeItemWidget(view, table, bundle);
    }
    // Actions attached to any widget are translated whatever its class.
    for (QAction *action : view->actions())
        zvbrLocalizeWithTable(action, table, bundle);
    // Spin boxes and combo boxes are made of inner widgets that hold values, not texts.
    if (qobject_cast<QAbstractSpinBox *>(view) || qobject_cast<QComboBox *>(view))
        return;
    // Only direct children are taken here, since each recursive call walks one level further down.
    const QList<QWidget *> children
        = view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Separate windows are left to their own localization. Menu children are skipped so that a
        // menu already translated through its button or an action is not translated a second time.
        if (child->isWindow() || qobject_cast<QMenu *>(child))
            continue;
        // The tab widget's own tab bar already had its labels translated through the QTabWidget
        // branch; walking it again would look up the translated texts as keys.
        if (qobject_cast<QTabBar *>(child) && qobject_cast<QTabWidget *>(view))
            continue;
        zvbrLocalizeWithTable(child, table, bundle);
    }
}
