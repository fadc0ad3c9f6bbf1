#include "ZVBRSeparatorLabel.h"

#include <QLinearGradient>
#include <QPainter>

ZVBRSeparatorLabel::ZVBRSeparatorLabel(QWidget *parent)
    : QLabel(parent)
{}

ZVBRSeparatorLabel::ZVBRSeparatorLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{}

void ZVBRSeparatorLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const qreal x = bounds.x() + 3;
    const qreal width = bounds.width() - 6;

    const QColor grey = QColor::fromRgbF(0.646f, 0.646f, 0.646f);
    QColor clear = grey;
    clear.setAlphaF(0);
    QLinearGradient gradient(QPointF(x, 0), QPointF(x + width, 0));
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(0.52, grey);
    gradient.setColorAt(1.0, clear);

    const QFontMetricsF metrics(font());
    const qreal margin = (bounds.height() - metrics.height()) / 2;
    const QRectF textRect(x, bounds.y() + margin + 1, width, bounds.height() - 2 * margin);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(textRect, int(alignment()), text());

    // The last row of pixels inside the label (bottom() of a QRectF lies just outside it).
    painter.fillRect(QRectF(x, bounds.bottom() - 1, width, 1), gradient);
    painter.fillRect(QRectF(x, bounds.top() + 1, width, 1), gradient);
}
