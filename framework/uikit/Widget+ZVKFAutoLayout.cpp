#include "Widget+ZVKFAutoLayout.h"

void zvbrAlignView(QWidget *receiver, QWidget *view, QWidget *withView,
                   ZVBRLayoutAttribute attribute)
{
    if (!receiver || !view || !withView)
        return;
    ZVBRLayoutConstraints::forContainer(receiver)->addConstraint(
        {view, attribute, ZVBRLayoutRelation::Equal, withView, attribute, 0});
}

void zvbrAlignViews(QWidget *receiver, const QList<QWidget *> &views, ZVBRLayoutAttribute attribute)
{
    for (qsizetype i = 1; i < views.size(); ++i)
        zvbrAlignView(receiver, views.at(i), views.first(), attribute);
}
