#pragma once

#include <QString>

class Bundle;
class QAction;
class QMenu;
class QWidget;

// Replaces every user-visible text of a loaded view tree by its translation: the text is
// the key, looked up in the bundle's strings table (`table`, "Localizable" when empty; the
// plug-in's bundle when null). A key the table lacks stays as it is.
//
// Covered: labels, line edits (placeholder, then text), buttons and their menus, group box
// titles, combo box items, tab bars and tab widgets, the header titles of table and tree
// widgets (their cells too when the widget's "tag" property is 1), the widgets' actions and
// menus; every child widget is walked but for the inner parts of spin boxes and combo boxes.
void zvbrLocalizeWithTable(QWidget *view, const QString &table = QString(),
                           const Bundle *bundle = nullptr);
void zvbrLocalizeWithTable(QMenu *menu, const QString &table = QString(),
                           const Bundle *bundle = nullptr);
void zvbrLocalizeWithTable(QAction *action, const QString &table = QString(),
                           const Bundle *bundle = nullptr);
// One text; "" stays "".
QString zvbrLocalizedText(const QString &text, const QString &table = QString(),
                          const Bundle *bundle = nullptr);
