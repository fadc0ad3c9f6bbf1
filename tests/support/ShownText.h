#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The judge of text shown as written, over every top-level window the tests open: the test
// main watches every window shown and judges it when it shows and when it hides. It judges
// what shows the walk's text (`hostileText()`, given to record texts by the walks): every
// label, button, tab, window title and tool tip that shows it must show it as written, and a
// place whose space cuts it must hold the whole in its tool tip. Windows without that text
// pass unjudged.
namespace TestSupport {

// Markup, the modified-mark placeholder of a window title and a shortcut mark, as a record's
// name may hold them.
QString hostileLine();
// The line, a line break and a 300-letter word: the text the walks give record texts.
QString hostileText();

// The faults in the window, one text each naming the widget and what it shows; with `lists`,
// the cells of its lists in view too (their tool tips, and a cell that cuts its text).
QStringList shownTextProblems(QWidget *window, bool lists = true);

// Watches every top-level window from now on (the test main does it): a fault is a failure
// of the test running.
void watchShownText();
// The windows (by class and object name) the watch found showing the walk's text.
QStringList windowsShowingHostileText();

} // namespace TestSupport
