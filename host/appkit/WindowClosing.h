#pragma once

class QWidget;

// Lets the keyboard close a window as the desktop does: the platform's Close shortcut
// (Ctrl+W) for a window, and Escape too where asked (a panel such as Preferences). A dialog
// has Escape of its own; a window whose own action takes the Close shortcut (closing a tab)
// keeps it. Added once per window.
void closeFromKeyboard(QWidget *window, bool escapeToo = false);
