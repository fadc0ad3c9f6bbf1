#pragma once

#include <QTextDocumentFragment>

class QFont;
class QUrl;

// The text as a link to the URL over its whole length: in the font (the application
// font when none), blue and underlined.
QTextDocumentFragment zvbrHyperlinkFromString(const QString &text, const QUrl &url, const QFont *font = nullptr);
