#pragma once

#include <QString>

class QLabel;

// Text a user or a record wrote, shown as written: never read as markup ("<b>" stays "<b>"),
// its line breaks kept, a word too long for its line broken anywhere rather than cut, and the
// whole text in the tool tip of a label that may show only part of it.
namespace PlainText {

// The text with invisible break opportunities in its long unbroken runs (a path, a URL, a
// 300-letter word), so that wrapping breaks them instead of cutting them.
QString breakableAnywhere(const QString &text);

// Shows the text in the label as plain text: wrapped anywhere when the label wraps, and with
// the whole text as its tool tip.
void show(QLabel *label, const QString &text);

// A tool tip that shows the text as written (a tool tip reads markup otherwise); empty for
// empty text.
QString toolTip(const QString &text);

// Whether the text is a tool tip toolTip() made (so is shown as written already).
bool isToolTip(const QString &text);

} // namespace PlainText
