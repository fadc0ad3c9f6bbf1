/*
 * A widget that paints nothing but a flat colour fill. Turning the host-tab switch on overwrites
 * that colour with the host's standard light grey.
 */
#include "ZVBRColoredView.h"

#include "Color+ZVBR.h"

#include <QPaintEvent>
#include <QPainter>

ZVBRColoredView::ZVBRColoredView(QWidget *parent)
    : QWidget(parent)
{}

ZVBRColoredView::ZVBRColoredView(const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_backgroundColor(color)
{}

void ZVBRColoredView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void ZVBRColoredView::setUseHostTabColor(bool use)
{
    m_useHostTabColor = use;
    if (use)
        setBackgroundColor(zvbrDayliteStandardLightGray());
}

void ZVBRColoredView::paintEvent(QPaintEvent *event)
{
    // An invalid colour paints nothing, so the parent shows through. This is the state the
    // parent-only constructor leaves.
    if (!m_backgroundColor.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backgroundColor);
}
