#pragma once

#include <QString>

class QWidget;

// Keeps a window's geometry in QSettings under a name ("WindowFrames/<name>"): restored when
// the name is given, saved whenever the window moves, resizes or hides. As with other
// desktops' frame autosave, a name already used by another live window is refused.
class WindowFrameAutosave
{
public:
    static constexpr const char *SettingsGroup = "WindowFrames";

    // Gives the window the name (an empty name removes it); false when another window
    // holds it, leaving the window's name as it was.
    static bool setName(QWidget *window, const QString &name);
    // The name the window holds; empty when none.
    static QString name(const QWidget *window);
    // Writes the window's geometry now (nothing when it has no name).
    static void save(const QWidget *window);
    // Whether geometry is stored under the name.
    static bool hasSavedFrame(const QString &name);
};
