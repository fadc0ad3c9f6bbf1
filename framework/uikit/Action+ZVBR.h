#pragma once

class QAction;
class QString;

// Sets a menu item's title; a null string gives ""; a null action is ignored.
void zvbrSetTitle(QAction *action, const QString &title);

// A text shown as a menu item's title as it is written: an ampersand in a name or a
// description ("Smith & Sons") is shown as itself, not taken for the mark of a shortcut.
QString zvbrMenuItemTitle(const QString &text);
