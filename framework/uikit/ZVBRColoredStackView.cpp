/*
 * Lays child views out top to bottom in a margin-free QVBoxLayout. When a valid background colour
 * is set, it fills the widget with that colour; an invalid colour leaves painting to QWidget.
 */
#include "ZVBRColoredStackView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

ZVBRColoredStackView::ZVBRColoredStackView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ZVBRColoredStackView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

QBoxLayout *ZVBRColoredStackView::stackLayout() const
{
    return qobject_cast<QBoxLayout *>(layout());
}

void ZVBRColoredStackView::addArrangedSubview(QWidget *view)
{
    // Null views are ignored. So is any view added after the layout was replaced by one that is
    // not a QBoxLayout, because stackLayout then returns nullptr.
    if (view && stackLayout())
        stackLayout()->addWidget(view);
}

void ZVBRColoredStackView::paintEvent(QPaintEvent *event)
{
    if (!m_backgroundColor.isValid()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backgroundColor);
}
