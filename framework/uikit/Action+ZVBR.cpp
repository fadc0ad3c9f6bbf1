#include "Action+ZVBR.h"

#include <QAction>

void zvbrSetTitle(QAction *action, const QString &title)
{
    if (action)
        action->setText(title.isNull() ? QStringLiteral("") : title);
}
