/*
 * Builds a rich-text fragment that holds the text as one run of link formatting. It inserts the
 * text through a cursor into a scratch document and makes the fragment from that document.
 */
#include "NSAttributedString+ZVKF.h"

#include <QApplication>
#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

QTextDocumentFragment zvbrHyperlinkFromString(const QString &text, const QUrl &url, const QFont *font)
{
    QTextCharFormat format;
    format.setFont(font ? *font : QApplication::font());
    format.setAnchor(true);
    format.setAnchorHref(url.toString(QUrl::FullyEncoded));
    format.setForeground(QColor(Qt::blue));
    format.setFontUnderline(true);
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(text, format);
    // The fragment takes the document's content, so the local document can go away on return.
    return QTextDocumentFragment(&document);
}
