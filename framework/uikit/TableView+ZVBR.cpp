#include "TableView+ZVBR.h"

#include <QHeaderView>
#include <QTableView>

void zvbrSizeColumnsToFit(QTableView *tableView)
{
    if (!tableView)
        return;
    QHeaderView *header = tableView->horizontalHeader();
    const int width = tableView->viewport()->width();
    const int total = header->length();
    if (width <= 0 || total <= 0 || total == width)
        return;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (!header->isSectionHidden(logical)) {
            const int size = int(qint64(header->sectionSize(logical)) * width / total);
            header->resizeSection(logical, qMax(header->minimumSectionSize(), size));
        }
    }
}

void zvbrSizeLastColumnToFit(QTableView *tableView)
{
    if (!tableView)
        return;
    QHeaderView *header = tableView->horizontalHeader();
    if (header->stretchLastSection())
        return;
    int last = -1;
    for (int visual = header->count() - 1; visual >= 0 && last < 0; --visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            last = logical;
    }
    if (last < 0)
        return;
    const int others = header->length() - header->sectionSize(last);
    const int room = tableView->viewport()->width() - others;
    header->resizeSection(last, qMax(header->minimumSectionSize(), room));
}
