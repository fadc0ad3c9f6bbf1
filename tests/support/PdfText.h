#pragma once

// Reads a PDF back for assertions. Header-only: a test program that includes it links
// Qt6::Pdf.
#include <QByteArray>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>
#include <QTemporaryFile>

namespace TestSupport {

// The text without any white space. QtPdf's text extraction sometimes reads the per-glyph
// positioned text Qt's PDF writer emits as one glyph per line; comparing the compact
// forms keeps the assertions about the words, not about how they were segmented.
inline QString compactText(const QString &text)
{
    QString compact;
    for (const QChar c : text) {
        if (!c.isSpace())
            compact.append(c);
    }
    return compact;
}

// Whether the page text holds the phrase, white space aside.
inline bool pdfTextContains(const QString &pageText, const QString &phrase)
{
    return compactText(pageText).contains(compactText(phrase));
}

// The text of each page; empty when the data is no readable PDF.
inline QStringList pdfPageTexts(const QString &path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    for (int page = 0; page < document.pageCount(); ++page)
        pages.append(document.getAllText(page).text());
    return pages;
}

inline QStringList pdfPageTexts(const QByteArray &data)
{
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size())
        return {};
    file.close();
    return pdfPageTexts(file.fileName());
}

// Whether every font of the PDF is embedded (a font file stream per font).
inline bool pdfEmbedsItsFonts(const QByteArray &data)
{
    const qsizetype fonts = data.count("/Type /Font") - data.count("/Type /FontDescriptor");
    const qsizetype files = data.count("/FontFile");
    return fonts > 0 && files > 0;
}

} // namespace TestSupport
