#include "ZVBRStackView.h"

#include <QChildEvent>
#include <QEvent>
#include <cmath>

ZVBRStackView::ZVBRStackView(QWidget *parent)
    : QWidget(parent)
{ }

ZVBRStackView::~ZVBRStackView()
{
    m_entries.clear();
}

int ZVBRStackView::indexOf(const QObject *view) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).identity == view)
            return i;
    }
    return -1;
}

void ZVBRStackView::appendView(QWidget *view)
{
    appendView(view, m_defaultPadding, false);
}

void ZVBRStackView::appendView(QWidget *view, double padding, bool centered)
{
    if (!view || indexOf(view) >= 0)
        return;
    m_entries.append(Entry {view, view, padding, centered});
    m_adding = true;
    view->setParent(this);
    m_adding = false;
    view->show();
    relayout();
}

void ZVBRStackView::insertView(QWidget *view, QWidget *afterView)
{
    const int after = indexOf(afterView);
    if (!view || after < 0 || indexOf(view) >= 0) {
        appendView(view);
        return;
    }
    // Joined like an appended view above; the follower keeps its own padding to the new view.
    m_entries.insert(after + 1, Entry {view, view, m_defaultPadding, false});
    m_adding = true;
    view->setParent(this);
    m_adding = false;
    view->stackUnder(afterView);
    view->show();
    relayout();
}

void ZVBRStackView::setSubviews(const QList<QWidget *> &views)
{
    const QList<QWidget *> present = stackedViews();
    m_entries.clear();
    // Dropped views are taken out, not destroyed: whoever holds one may still use it (and
    // owns it from now on).
    for (QWidget *view : present) {
        if (!views.contains(view)) {
            view->hide();
            view->setParent(nullptr);
        }
    }
    for (QWidget *view : views)
        appendView(view);
    relayout();
}

QList<QWidget *> ZVBRStackView::stackedViews() const
{
    QList<QWidget *> views;
    for (const Entry &entry : m_entries) {
        if (entry.view)
            views.append(entry.view);
    }
    return views;
}

double ZVBRStackView::paddingAboveView(const QWidget *view) const
{
    const int index = indexOf(view);
    if (index < 0)
        return -1;
    return index == 0 ? m_firstMargin : m_entries.at(index).padding;
}

void ZVBRStackView::willRemoveSubview(QObject *view)
{
    const int index = indexOf(view);
    if (index < 0)
        return;
    const bool hasUpper = index > 0;
    const bool hasLower = index + 1 < m_entries.size();
    m_entries.removeAt(index);
    // Both neighbours left: they are joined with the default padding, not the one they had.
    if (hasUpper && hasLower)
        m_entries[index].padding = m_defaultPadding;
    relayout();
}

int ZVBRStackView::heightOf(const QWidget *view) const
{
    const QSize hint = view->sizeHint().expandedTo(view->minimumSizeHint());
    return qBound(view->minimumHeight(), hint.height(), view->maximumHeight());
}

QSize ZVBRStackView::sizeHint() const
{
    double height = 0;
    int width = 0;
    bool first = true;
    for (const Entry &entry : m_entries) {
        if (!entry.view)
            continue;
        height += (first ? m_firstMargin : entry.padding) + heightOf(entry.view);
        width = qMax(width, entry.view->sizeHint().width());
        first = false;
    }
    if (!first)
        height += m_lastMargin;
    return QSize(int(std::lround(width + m_leadingMargin + m_trailingMargin)),
                 int(std::lround(height)));
}

void ZVBRStackView::relayout()
{
    double y = 0;
    bool first = true;
    const double available = width() - m_leadingMargin - m_trailingMargin;
    for (const Entry &entry : m_entries) {
        QWidget *view = entry.view;
        if (!view)
            continue;
        y += first ? m_firstMargin : entry.padding;
        first = false;
        const int height = heightOf(view);
        int viewWidth = int(std::lround(available));
        int x = int(std::lround(m_leadingMargin));
        if (entry.centered) {
            viewWidth = qMin(view->sizeHint().width(), viewWidth);
            x = (width() - viewWidth) / 2;
        }
        view->setGeometry(x, int(std::lround(y)), qMax(0, viewWidth), height);
        y += height;
    }
    updateGeometry();
}

bool ZVBRStackView::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void ZVBRStackView::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->removed()) {
        willRemoveSubview(event->child());
    } else if (event->polished() && !m_adding) {
        // A child made with the stack as parent (a form's children too) is appended.
        auto *widget = qobject_cast<QWidget *>(event->child());
        if (widget && !widget->isWindow() && indexOf(widget) < 0)
            appendView(widget);
    }
}

void ZVBRStackView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}
