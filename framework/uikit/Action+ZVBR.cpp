/*
 * Sets action titles from plain text, doubling each ampersand so Qt draws it as written instead of
 * taking it for a shortcut mark.
 */
#include "Action+ZVBR.h"

#include <QAction>

void zvbrSetTitle(QAction *action, const QString &title)
{
    if (action)
        action->setText(zvbrMenuItemTitle(title));
}

QString zvbrMenuItemTitle(const QString &text)
{
    if (text.isNull())
        return QStringLiteral("");
    QString title = text;
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
