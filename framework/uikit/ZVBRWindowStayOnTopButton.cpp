/*
 * Draws a checkable pin toggle. Enter and leave events track hover in m_hover and request a
 * repaint. paintEvent combines hover, pressed and window-active states into one opacity, then
 * draws the pin upright when checked and tilted when not. It draws the pin twice: a faint offset
 * shadow first, then the grey fill on top.
 */
#include "ZVBRWindowStayOnTopButton.h"

#include <QPainter>
#include <QPainterPath>

ZVBRWindowStayOnTopButton::ZVBRWindowStayOnTopButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Checkable, so each click flips isChecked and emits toggled.
    setCheckable(true);
    // NoFocus keeps a click from taking keyboard focus away from the window's content.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tr("Keep on top"));
}

QSize ZVBRWindowStayOnTopButton::sizeHint() const
{
    // The fixed 24×18 size fits the glyph, which spans x 2 to 22 and y 3 to 15.
    return QSize(24, 18);
}

qreal ZVBRWindowStayOnTopButton::glyphOpacity(bool hovered, bool pressed, bool windowActive)
{
    // Examples: hovered, pressed and active gives 1.0. Away, not pressed and inactive gives 0.75 ×
    // 0.75 × 0.5625 ≈ 0.316.
    qreal alpha = hovered ? 1.0 : 0.75;
    if (!pressed)
        alpha *= 0.75;
    if (!windowActive)
        alpha *= 0.5625;
    return alpha;
}

void ZVBRWindowStayOnTopButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    // Repaints so that the new opacity shows.
    update();
}

void ZVBRWindowStayOnTopButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void ZVBRWindowStayOnTopButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal alpha = glyphOpacity(m_hover, isDown(), isActiveWindow());
    // A pin between x + 2 .. x + 22 and y + 3 .. y + 15: its head, and its needle, upright
    // when on, tilted when off.
    QPainterPath head;
    QPainterPath needle;
    if (isChecked()) {
        head.addRoundedRect(QRectF(7, 3, 10, 7), 2, 2);
        needle.moveTo(11, 10);
        needle.lineTo(13, 10);
        needle.lineTo(12.4, 15);
        needle.lineTo(11.6, 15);
        needle.closeSubpath();
    } else {
        // Rotates 45° about (12, 9), the middle of the pin's height. The unchecked pin is the same
        // shape as the checked one, only tilted.
        QTransform tilt;
        tilt.translate(12, 9);
        tilt.rotate(45);
        tilt.translate(-12, -9);
        QPainterPath upright;
        upright.addRoundedRect(QRectF(7, 3, 10, 7), 2, 2);
        head = tilt.map(upright);
        QPainterPath pin;
        pin.moveTo(11, 10);
        pin.lineTo(13, 10);
        pin.lineTo(12.4, 15);
        pin.lineTo(11.6, 15);
        pin.closeSubpath();
        needle = tilt.map(pin);
    }
    QColor fill = QColor::fromRgbF(0.4f, 0.4f, 0.4f);
    fill.setAlphaF(float(alpha));
    QColor shadow = Qt::black;
    // The shadow gets 0.225 of the glyph's opacity, for example 0.225 when fully opaque.
    shadow.setAlphaF(float(0.75 * alpha * 0.3));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // The shadow is shifted 0.1 right and 0.6 down and drawn first, so the fill covers all but its
    // lower edge.
    painter.drawPath(head.translated(0.1, 0.6));
    painter.drawPath(needle.translated(0.1, 0.6));
    painter.setBrush(fill);
    painter.drawPath(head);
    painter.drawPath(needle);
}
