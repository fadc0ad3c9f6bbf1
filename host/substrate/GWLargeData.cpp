/*
 * Keeps the blob's text as UTF-8 bytes. Both setters store the bytes verbatim, and only the
 * plain-text getter converts HTML.
 */
#include "GWLargeData.h"

#include <QTextDocument>

QString GWLargeData::attributedStringRepresentation() const
{
    return QString::fromUtf8(rawData());
}

void GWLargeData::setAttributedStringRepresentation(const QString &html)
{
    setRawData(html.toUtf8());
}

QString GWLargeData::stringRepresentation() const
{
    const QString text = QString::fromUtf8(rawData());
    // Qt::mightBeRichText is a heuristic, so text that does not look like markup is returned as
    // stored.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void GWLargeData::setStringRepresentation(const QString &text)
{
    setRawData(text.toUtf8());
}
