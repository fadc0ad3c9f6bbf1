/*
 * A small builder over a container's ZVBRLayoutConstraints. Views added to it are moved into the
 * container, and each helper turns an edge, spacing or size request into a single constraint
 * through add(). Views are held through QPointer, so deleted widgets drop out of views(). Spaces
 * to the right, bottom and trailing edges are negated so that they lie inside the container. The
 * constraints take effect when layoutViews() runs.
 */
#include "ZVBRLayout.h"

#include "Widget+ZVKFAutoLayout.h"

#include <QWidget>

ZVBRLayout::ZVBRLayout(QWidget *container)
    : m_container(container)
{ }

ZVBRLayout::ZVBRLayout(QWidget *container, const QList<QWidget *> &views)
    : m_container(container)
{
    setViews(views);
}

QList<QWidget *> ZVBRLayout::views() const
{
    QList<QWidget *> live;
    // A QPointer turns null once its widget is destroyed, so those entries are left out.
    for (const QPointer<QWidget> &view : m_views) {
        if (view)
            live << view;
    }
    return live;
}

void ZVBRLayout::setViews(const QList<QWidget *> &views)
{
    // Only the list is cleared; constraints already added to the container stay in place.
    m_views.clear();
    addViews(views);
}

void ZVBRLayout::addView(QWidget *view)
{
    // A null view, or a missing container, is ignored and the view is not recorded.
    if (!view || !m_container)
        return;
    m_views << view;
    // A widget is reparented only when needed. Qt hides a widget moved to a new parent, hence the
    // show().
    if (view->parentWidget() != m_container) {
        view->setParent(m_container);
        view->show();
    }
    // The container now places it.
    ZVBRLayoutConstraints::forContainer(m_container);
}

void ZVBRLayout::addViews(const QList<QWidget *> &views)
{
    for (QWidget *view : views)
        addView(view);
}

ZVBRLayoutConstraints *ZVBRLayout::constraints() const
{
    return ZVBRLayoutConstraints::forContainer(m_container);
}

bool ZVBRLayout::layoutViews()
{
    // Without a container there is nothing to lay out, and success is reported.
    return m_container ? constraints()->layoutViews() : true;
}

void ZVBRLayout::add(QWidget *first, Attribute firstAttribute, Relation relation, QWidget *second,
                     Attribute secondAttribute, double constant)
{
    // second may be null; setSize passes nullptr so that the constant becomes a fixed size.
    if (!m_container || !first)
        return;
    constraints()->addConstraint(
        {first, firstAttribute, relation, second, secondAttribute, constant});
}

namespace {
// The space to a far edge is taken off, so that it lies inside the container. The trailing
// edge is a far edge like the right one.
bool isFarEdge(ZVBRLayoutAttribute attribute)
{
    return attribute == ZVBRLayoutAttribute::Right || attribute == ZVBRLayoutAttribute::Bottom
        || attribute == ZVBRLayoutAttribute::Trailing;
}
} // namespace

void ZVBRLayout::fixViewWithAttributeSpace(QWidget *view, Attribute attribute, double space)
{
    // Example: space 8 on Right gives view.right = container.right − 8; on Left it gives view.left
    // = container.left + 8.
    add(view, attribute, Relation::Equal, m_container, attribute,
        isFarEdge(attribute) ? -space : space);
}

void ZVBRLayout::fixViewWithAttributeMinimumSpace(QWidget *view, Attribute attribute,
                                                  double minimumSpace)
{
    // At least the space inside the edge: before a far edge, after a near one.
    if (isFarEdge(attribute))
        add(view, attribute, Relation::LessThanOrEqual, m_container, attribute, -minimumSpace);
    else
        add(view, attribute, Relation::GreaterThanOrEqual, m_container, attribute, minimumSpace);
}

void ZVBRLayout::fixViewsWithAttributeSpace(const QList<QWidget *> &views, Attribute attribute,
                                            double space)
{
    for (QWidget *view : views)
        fixViewWithAttributeSpace(view, attribute, space);
}

void ZVBRLayout::fixViewsWithAttributeMinimumSpace(const QList<QWidget *> &views,
                                                   Attribute attribute, double minimumSpace)
{
    for (QWidget *view : views)
        fixViewWithAttributeMinimumSpace(view, attribute, minimumSpace);
}

namespace {
void fixBoundingView(ZVBRLayout &layout, QWidget *view, ZVBRLayoutAttribute attribute,
                     double margin, bool minimum)
{
    if (minimum)
        layout.fixViewWithAttributeMinimumSpace(view, attribute, margin);
    else
        layout.fixViewWithAttributeSpace(view, attribute, margin);
}
} // namespace

void ZVBRLayout::setTopBoundingView(QWidget *view, double margin, bool minimum)
{
    // The view is remembered as the bounding view, then fixed to the container's top at exactly
    // the margin, or at least the margin when minimum is set.
    m_topBoundingView = view;
    fixBoundingView(*this, view, Attribute::Top, margin, minimum);
}

void ZVBRLayout::setBottomBoundingView(QWidget *view, double margin, bool minimum)
{
    m_bottomBoundingView = view;
    fixBoundingView(*this, view, Attribute::Bottom, margin, minimum);
}

void ZVBRLayout::setLeftBoundingView(QWidget *view, double margin, bool minimum)
{
    m_leftBoundingView = view;
    fixBoundingView(*this, view, Attribute::Left, margin, minimum);
}

void ZVBRLayout::setRightBoundingView(QWidget *view, double margin, bool minimum)
{
    m_rightBoundingView = view;
    fixBoundingView(*this, view, Attribute::Right, margin, minimum);
}

void ZVBRLayout::setHSpace(double space, QWidget *leftView, QWidget *rightView)
{
    // The constraint is rightView.left = leftView.right + space. A null left view adds nothing, so
    // the first view of a row may be passed without a neighbour.
    if (leftView)
        add(rightView, Attribute::Left, Relation::Equal, leftView, Attribute::Right, space);
}

void ZVBRLayout::setVSpace(double space, QWidget *upperView, QWidget *lowerView)
{
    if (upperView)
        add(lowerView, Attribute::Top, Relation::Equal, upperView, Attribute::Bottom, space);
}

void ZVBRLayout::setMinHSpace(double space, QWidget *leftView, QWidget *rightView)
{
    if (leftView)
        add(rightView, Attribute::Left, Relation::GreaterThanOrEqual, leftView, Attribute::Right,
            space);
}

void ZVBRLayout::setMinVSpace(double space, QWidget *upperView, QWidget *lowerView)
{
    if (upperView)
        add(lowerView, Attribute::Top, Relation::GreaterThanOrEqual, upperView, Attribute::Bottom,
            space);
}

void ZVBRLayout::setHSpace(double space, const QList<QWidget *> &views)
{
    // Each neighbouring pair is linked from the back: for views a, b and c, first c after b, then
    // b after a. Lists of fewer than two views add nothing.
    for (qsizetype i = views.size() - 1; i >= 1; --i)
        setHSpace(space, views.at(i - 1), views.at(i));
}

void ZVBRLayout::setVSpace(double space, const QList<QWidget *> &views)
{
    for (qsizetype i = views.size() - 1; i >= 1; --i)
        setVSpace(space, views.at(i - 1), views.at(i));
}

void ZVBRLayout::setSize(Attribute attribute, Relation relation, double value, QWidget *view)
{
    // There is no second view, so the constant is the size itself.
    add(view, attribute, relation, nullptr, attribute, value);
}

void ZVBRLayout::setWidth(double width, QWidget *view)
{
    setSize(Attribute::Width, Relation::Equal, width, view);
}

void ZVBRLayout::setMinWidth(double width, QWidget *view)
{
    setSize(Attribute::Width, Relation::GreaterThanOrEqual, width, view);
}

void ZVBRLayout::setMaxWidth(double width, QWidget *view)
{
    setSize(Attribute::Width, Relation::LessThanOrEqual, width, view);
}

// Sets both bounds on the width, as two separate constraints.
void ZVBRLayout::setMinWidth(double minWidth, double maxWidth, QWidget *view)
{
    setMinWidth(minWidth, view);
    setMaxWidth(maxWidth, view);
}

void ZVBRLayout::setHeight(double height, QWidget *view)
{
    setSize(Attribute::Height, Relation::Equal, height, view);
}

void ZVBRLayout::setMinHeight(double height, QWidget *view)
{
    setSize(Attribute::Height, Relation::GreaterThanOrEqual, height, view);
}

void ZVBRLayout::setMaxHeight(double height, QWidget *view)
{
    setSize(Attribute::Height, Relation::LessThanOrEqual, height, view);
}

void ZVBRLayout::setMinHeight(double minHeight, double maxHeight, QWidget *view)
{
    setMinHeight(minHeight, view);
    setMaxHeight(maxHeight, view);
}

void ZVBRLayout::alignView(QWidget *view, QWidget *withView, Attribute attribute)
{
    // Alignment is handed to the auto-layout helper together with this container.
    zvbrAlignView(m_container, view, withView, attribute);
}

void ZVBRLayout::alignViews(const QList<QWidget *> &views, Attribute attribute)
{
    zvbrAlignViews(m_container, views, attribute);
}

void ZVBRLayout::setSameWidthForViews(const QList<QWidget *> &views)
{
    // Every view's width is tied to the first view's width; zero or one view adds nothing.
    for (qsizetype i = 1; i < views.size(); ++i)
        add(views.first(), Attribute::Width, Relation::Equal, views.at(i), Attribute::Width, 0);
}

void ZVBRLayout::linkAttribute(Attribute attribute, QWidget *view, Relation relation,
                               QWidget *toView)
{
    // A null toView adds no constraint; the two attributes are related with a constant of 0.
    if (toView)
        add(view, attribute, relation, toView, attribute, 0);
}
