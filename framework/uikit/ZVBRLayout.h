#pragma once

#include "ZVBRLayoutConstraints.h"

#include <QList>
#include <QPointer>

class QWidget;

// Builds the layout of a container view in code: adds views to it and states margins to
// its edges, spacing between views, sizes and alignments, as constraints of the container
// (ZVBRLayoutConstraints), which places the views whenever the container changes size.
//
//     ZVBRLayout layout(panel, {label, field});
//     layout.fixViewsWithAttributeSpace({label, field}, ZVBRLayoutAttribute::Top, 20);
//     layout.setLeftBoundingView(label, 20, false);
//     layout.setHSpace(8, label, field);
//     layout.setRightBoundingView(field, 20, false);
class ZVBRLayout
{
public:
    using Attribute = ZVBRLayoutAttribute;
    using Relation = ZVBRLayoutRelation;

    explicit ZVBRLayout(QWidget *container);
    ZVBRLayout(QWidget *container, const QList<QWidget *> &views);

    QWidget *container() const { return m_container; }
    QList<QWidget *> views() const;
    // The views, each made a child of the container.
    void setViews(const QList<QWidget *> &views);
    void addView(QWidget *view);
    void addViews(const QList<QWidget *> &views);

    // Margins to the container: the view's attribute at `space` inside the container's same
    // edge (for right, bottom and trailing the space is taken off), exactly or at least.
    void fixViewWithAttributeSpace(QWidget *view, Attribute attribute, double space);
    void fixViewWithAttributeMinimumSpace(QWidget *view, Attribute attribute, double minimumSpace);
    void fixViewsWithAttributeSpace(const QList<QWidget *> &views, Attribute attribute,
                                    double space);
    void fixViewsWithAttributeMinimumSpace(const QList<QWidget *> &views, Attribute attribute,
                                           double minimumSpace);
    // The view nearest an edge of the container, kept and fixed to that edge.
    void setTopBoundingView(QWidget *view, double margin, bool minimum);
    void setBottomBoundingView(QWidget *view, double margin, bool minimum);
    void setLeftBoundingView(QWidget *view, double margin, bool minimum);
    void setRightBoundingView(QWidget *view, double margin, bool minimum);
    QWidget *topBoundingView() const { return m_topBoundingView; }
    QWidget *bottomBoundingView() const { return m_bottomBoundingView; }
    QWidget *leftBoundingView() const { return m_leftBoundingView; }
    QWidget *rightBoundingView() const { return m_rightBoundingView; }

    // Spacing: the right view's left edge `space` after the left view's right edge; the
    // lower view's top `space` below the upper view's bottom. The Min forms at least that.
    void setHSpace(double space, QWidget *leftView, QWidget *rightView);
    void setVSpace(double space, QWidget *upperView, QWidget *lowerView);
    void setMinHSpace(double space, QWidget *leftView, QWidget *rightView);
    void setMinVSpace(double space, QWidget *upperView, QWidget *lowerView);
    // The same for each neighbouring pair of the list (nothing for fewer than two views).
    void setHSpace(double space, const QList<QWidget *> &views);
    void setVSpace(double space, const QList<QWidget *> &views);

    // Sizes of one view.
    void setWidth(double width, QWidget *view);
    void setMinWidth(double width, QWidget *view);
    void setMaxWidth(double width, QWidget *view);
    void setMinWidth(double minWidth, double maxWidth, QWidget *view);
    void setHeight(double height, QWidget *view);
    void setMinHeight(double height, QWidget *view);
    void setMaxHeight(double height, QWidget *view);
    void setMinHeight(double minHeight, double maxHeight, QWidget *view);

    // Relations between views.
    void alignView(QWidget *view, QWidget *withView, Attribute attribute);
    void alignViews(const QList<QWidget *> &views, Attribute attribute);
    // The first view as wide as each of the others.
    void setSameWidthForViews(const QList<QWidget *> &views);
    // view.attribute (relation) toView.attribute.
    void linkAttribute(Attribute attribute, QWidget *view, Relation relation, QWidget *toView);

    ZVBRLayoutConstraints *constraints() const;
    // Places the views now rather than when the container next changes.
    bool layoutViews();

private:
    void add(QWidget *first, Attribute firstAttribute, Relation relation, QWidget *second,
             Attribute secondAttribute, double constant);
    void setSize(Attribute attribute, Relation relation, double value, QWidget *view);

    QPointer<QWidget> m_container;
    QList<QPointer<QWidget>> m_views;
    QPointer<QWidget> m_topBoundingView;
    QPointer<QWidget> m_bottomBoundingView;
    QPointer<QWidget> m_leftBoundingView;
    QPointer<QWidget> m_rightBoundingView;
};
