/*
 * Places a pop-up widget against one side of a view, centred along that side, and shows it. The
 * four public functions differ only in the edge they pass to the shared placement routine.
 */
#include "Popover+ZVBR.h"

#include <QWidget>

namespace {

enum class Edge { Left, Below, Right, Above };

void showAt(QWidget *popover, const QWidget *view, Edge edge)
{
    if (!popover || !view)
        return;
    // The anchor is taken in global coordinates because the pop-up is a top-level window.
    const QRect anchor(view->mapToGlobal(QPoint(0, 0)), view->size());
    QSize size = popover->size();
    // A pop-up never explicitly resized takes its size hint instead, and never less than 1 by 1.
    if (!popover->testAttribute(Qt::WA_Resized))
        size = popover->sizeHint().expandedTo(QSize(1, 1));
    QPoint origin;
    switch (edge) {
    case Edge::Below:
        // Example: a view with its left edge at 100 and 200 wide has its centre at 199. A pop-up
        // 80 wide then starts at x = 159, one pixel below the view's bottom row.
        origin = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1);
        break;
    case Edge::Above:
        origin = QPoint(anchor.center().x() - size.width() / 2, anchor.top() - size.height());
        break;
    case Edge::Left:
        origin = QPoint(anchor.left() - size.width(), anchor.center().y() - size.height() / 2);
        break;
    case Edge::Right:
        origin = QPoint(anchor.right() + 1, anchor.center().y() - size.height() / 2);
        break;
    }
    popover->setGeometry(QRect(origin, size));
    popover->show();
}

} // namespace

void zvbrShowBeneathView(QWidget *popover, const QWidget *view)
{
    showAt(popover, view, Edge::Below);
}

void zvbrShowAboveView(QWidget *popover, const QWidget *view)
{
    showAt(popover, view, Edge::Above);
}

void zvbrShowLeftToView(QWidget *popover, const QWidget *view)
{
    showAt(popover, view, Edge::Left);
}

void zvbrShowRightToView(QWidget *popover, const QWidget *view)
{
    showAt(popover, view, Edge::Right);
}
