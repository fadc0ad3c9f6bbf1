/*
 * Adds keyboard shortcuts that close a top-level window. closeFromKeyboard handles each window
 * only once, recorded in a dynamic property. It adds a window-wide QShortcut for the platform's
 * Close key sequences, unless an action in the window already uses one of them. When asked, it
 * does the same for Escape, again only when no action takes it.
 */
#include "WindowClosing.h"

#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

// findChildren searches all descendants, nested menus and toolbars included. A single exact match
// with any key is enough for the window's own action to keep that key.
bool hasActionFor(const QWidget *window, const QList<QKeySequence> &keys)
{
    for (const QAction *action : window->findChildren<QAction *>()) {
        for (const QKeySequence &shortcut : action->shortcuts()) {
            if (keys.contains(shortcut))
                return true;
        }
    }
    return false;
}

void addShortcut(QWidget *window, const QKeySequence &key)
{
    // Parented to the window, the shortcut is destroyed with it. WindowShortcut fires wherever
    // focus sits in the window, and close() still sends a close event that the window may refuse.
    auto *shortcut = new QShortcut(key, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}

} // namespace

void closeFromKeyboard(QWidget *window, bool escapeToo)
{
    static const char *const DoneProperty = "_vendamo_closeFromKeyboard";
    // A dialog closes with Escape already (or only through its buttons, as a sheet).
    if (!window || !window->isWindow() || qobject_cast<QDialog *>(window)
        || window->property(DoneProperty).toBool())
        return;
    // Marked before adding shortcuts, so a repeated call returns early. Two QShortcuts with the
    // same key would be ambiguous, and neither would emit activated.
    window->setProperty(DoneProperty, true);
    const QList<QKeySequence> close = QKeySequence::keyBindings(QKeySequence::Close);
    // When an action takes any one of the Close bindings, none of the bindings get a shortcut.
    if (!hasActionFor(window, close)) {
        for (const QKeySequence &key : close)
            addShortcut(window, key);
    }
    if (escapeToo && !hasActionFor(window, {QKeySequence(Qt::Key_Escape)}))
        addShortcut(window, QKeySequence(Qt::Key_Escape));
}
