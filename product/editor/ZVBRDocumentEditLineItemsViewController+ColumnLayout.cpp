// The line table's header menu and the column layout kept per user between openings.
#include "ZVBRDocumentEditLineItemsViewController.h"

#include "SettingsFile.h"
#include "TableView+ZVBR.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <algorithm>

void ZVBRDocumentEditLineItemsViewController::setupHeaderMenu(QTableView *table)
{
    if (!table)
        return;
    delete m_headerMenu;
    m_headerMenu = new QMenu(table);
    QHeaderView *header = table->horizontalHeader();
    for (int column = 0; column < m_columns.size(); ++column) {
        QAction *item = m_headerMenu->addAction(m_columns.at(column).title);
        item->setCheckable(true);
        item->setChecked(!header->isSectionHidden(column));
        item->setData(m_columns.at(column).identifier);
        connect(item, &QAction::triggered, this, [this, item] { toggleColumn(item); });
    }
    connect(m_headerMenu, &QMenu::aboutToShow, this, [this] { menuWillOpen(m_headerMenu); });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint &position) {
        m_headerMenu->popup(header->mapToGlobal(position));
    });
}

void ZVBRDocumentEditLineItemsViewController::toggleColumn(QAction *item)
{
    if (!item || !m_tableView)
        return;
    const int column = columnIndex(item->data().toString());
    if (column < 0)
        return;
    QHeaderView *header = m_tableView->horizontalHeader();
    const bool hide = !header->isSectionHidden(column);
    header->setSectionHidden(column, hide);
    item->setChecked(!hide);
    zvbrShareColumnWidths(m_tableView);
    saveColumnLayout();
}

void ZVBRDocumentEditLineItemsViewController::menuWillOpen(QMenu *menu)
{
    if (!menu || !m_tableView)
        return;
    QHeaderView *header = m_tableView->horizontalHeader();
    for (QAction *item : menu->actions()) {
        const int column = columnIndex(item->data().toString());
        if (column >= 0)
            item->setChecked(!header->isSectionHidden(column));
    }
}

// The layout is kept per column identifier, so a column the rules removed for this user or
// these settings leaves the others' places intact. Places, hidden columns and the widths the
// user dragged columns to are the user's; the other widths are the table's to share out at the
// size it has then ("userWidth" rather than the "width" earlier versions kept of every column,
// which was only the fit of the window of the time).
void ZVBRDocumentEditLineItemsViewController::saveColumnLayout()
{
    if (m_restoringLayout || !m_tableView)
        return;
    QHeaderView *header = m_tableView->horizontalHeader();
    const QHash<int, int> widths = zvbrUserColumnWidths(m_tableView);
    QVariantMap layout;
    for (int column = 0; column < m_columns.size(); ++column) {
        QVariantMap entry{{QStringLiteral("position"), header->visualIndex(column)},
                          {QStringLiteral("hidden"), header->isSectionHidden(column)}};
        if (const auto width = widths.constFind(column); width != widths.constEnd())
            entry.insert(QStringLiteral("userWidth"), width.value());
        layout.insert(m_columns.at(column).identifier, entry);
    }
    // Told by the settings file itself, once; the value stays for its next save.
    (void)SettingsFile::setValue(autosaveName(), layout);
}

void ZVBRDocumentEditLineItemsViewController::restoreColumnLayout()
{
    const QVariantMap layout = QSettings().value(autosaveName()).toMap();
    if (layout.isEmpty())
        return;
    m_restoringLayout = true;
    QHeaderView *header = m_tableView->horizontalHeader();
    QList<std::pair<int, int>> positions; // (saved position, column)
    QHash<int, int> widths;
    for (int column = 0; column < m_columns.size(); ++column) {
        const QVariantMap entry = layout.value(m_columns.at(column).identifier).toMap();
        if (entry.isEmpty())
            continue;
        header->setSectionHidden(column, entry.value(QStringLiteral("hidden")).toBool());
        positions.append({entry.value(QStringLiteral("position")).toInt(), column});
        bool number = false;
        if (const int width = entry.value(QStringLiteral("userWidth")).toInt(&number); number && width > 0)
            widths.insert(column, width);
    }
    zvbrKeepUserColumnWidths(m_tableView, widths);
    std::sort(positions.begin(), positions.end());
    for (int place = 0; place < positions.size(); ++place) {
        const int column = positions.at(place).second;
        header->moveSection(header->visualIndex(column), std::min(place, header->count() - 1));
    }
    m_restoringLayout = false;
}
