#pragma once

class QAction;
class QString;

// Sets a menu item's title; a null string gives ""; a null action is ignored.
void zvbrSetTitle(QAction *action, const QString &title);
