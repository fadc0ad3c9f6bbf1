// The line table's header menu and the column layout kept per user between openings.
#include "ZVBRDocumentEditLineItemsViewController.h"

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
    // The column shown is fitted (and any gap filled); the widths the user set stay.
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
// these settings leaves the others' places intact. Places, widths and hidden columns are the
// user's: a width is given back as it was left, a hidden column's when it is shown again.
void ZVBRDocumentEditLineItemsViewController::saveColumnLayout()
{
    if (m_restoringLayout || !m_tableView)
        return;
    QHeaderView *header = m_tableView->horizontalHeader();
    // A hidden column has no width on screen: it keeps the one it was left with.
    const QVariantMap before = QSettings().value(autosaveName()).toMap();
    QVariantMap layout;
    for (int column = 0; column < m_columns.size(); ++column) {
        const QString &identifier = m_columns.at(column).identifier;
        const bool hidden = header->isSectionHidden(column);
        const QVariant width = hidden ? before.value(identifier).toMap().value(QStringLiteral("width"))
                                      : QVariant(header->sectionSize(column));
        layout.insert(identifier, QVariantMap{{QStringLiteral("position"), header->visualIndex(column)},
                                              {QStringLiteral("width"), width},
                                              {QStringLiteral("hidden"), hidden}});
    }
    QSettings().setValue(autosaveName(), layout);
}

QHash<int, int> ZVBRDocumentEditLineItemsViewController::restoreColumnLayout()
{
    QHash<int, int> widths;
    const QVariantMap layout = QSettings().value(autosaveName()).toMap();
    if (layout.isEmpty())
        return widths;
    m_restoringLayout = true;
    QHeaderView *header = m_tableView->horizontalHeader();
    QList<std::pair<int, int>> positions; // (saved position, column)
    for (int column = 0; column < m_columns.size(); ++column) {
        const QVariantMap entry = layout.value(m_columns.at(column).identifier).toMap();
        if (entry.isEmpty())
            continue;
        header->setSectionHidden(column, entry.value(QStringLiteral("hidden")).toBool());
        positions.append({entry.value(QStringLiteral("position")).toInt(), column});
        if (const int width = entry.value(QStringLiteral("width")).toInt(); width > 0)
            widths.insert(column, width);
    }
    std::sort(positions.begin(), positions.end());
    for (int place = 0; place < positions.size(); ++place) {
        const int column = positions.at(place).second;
        header->moveSection(header->visualIndex(column), std::min(place, header->count() - 1));
    }
    m_restoringLayout = false;
    return widths;
}
