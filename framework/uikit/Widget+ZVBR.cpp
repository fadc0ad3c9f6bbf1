#include "Widget+ZVBR.h"

#include <QWidget>

void zvbrHideView(QWidget *view)
{
    if (view)
        view->setHidden(true);
}

void zvbrUnhideView(QWidget *view)
{
    if (view)
        view->setHidden(false);
}

void zvbrSetSubView(QWidget *view, bool hidden)
{
    if (view)
        view->setHidden(hidden);
}
