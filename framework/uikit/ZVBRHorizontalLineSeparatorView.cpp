/*
 * A separator widget one pixel high that stretches horizontally and fills its whole painted area
 * with a light grey.
 */
#include "ZVBRHorizontalLineSeparatorView.h"

#include <QPaintEvent>
#include <QPainter>

ZVBRHorizontalLineSeparatorView::ZVBRHorizontalLineSeparatorView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor ZVBRHorizontalLineSeparatorView::lineColor()
{
    // The colour is built once on the first call; its red, green and blue parts are equal.
    static const QColor color = QColor::fromRgbF(0.75f, 0.75f, 0.75f, 1.0f);
    return color;
}

QSize ZVBRHorizontalLineSeparatorView::sizeHint() const
{
    // Width 0 with the expanding policy lets layouts choose the width; the fixed policy keeps the
    // height at 1.
    return QSize(0, 1);
}

QSize ZVBRHorizontalLineSeparatorView::minimumSizeHint() const
{
    return QSize(0, 1);
}

void ZVBRHorizontalLineSeparatorView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), lineColor());
}
