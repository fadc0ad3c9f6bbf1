#include "ProgressBar+ZVBR.h"

#include <QProgressBar>

void zvbrStartAnimationIndeterminate(QProgressBar *bar, bool indeterminate)
{
    if (!bar)
        return;
    if (indeterminate)
        bar->setRange(0, 0);
    else if (bar->maximum() <= bar->minimum())
        bar->setRange(0, 100);
    bar->setValue(0);
    bar->show();
}

void zvbrStopAnimationAndHide(QProgressBar *bar)
{
    if (!bar)
        return;
    // A busy bar keeps animating while it has a 0..0 range; a determinate range stops it.
    if (bar->maximum() <= bar->minimum())
        bar->setRange(0, 100);
    bar->hide();
}
