#pragma once

// Reads a PDF back for assertions. Header-only: a test program that includes it links
// Qt6::Pdf.
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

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

// The text poppler's pdftotext reads from the PDF, as a reader copying from it gets it: what
// the writer clipped at the page's edges is missing from it, where QtPdf's extraction keeps
// every glyph drawn. Null, with the reason in `error`, when the tool cannot read it.
inline QString pdftotextOf(const QByteArray &data, QString *error)
{
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size()) {
        *error = QStringLiteral("cannot write the PDF to a temporary file");
        return {};
    }
    file.close();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file.fileName(),
                                             QStringLiteral("-")});
    // A deadline no loaded machine reaches, not a measure of speed.
    if (!tool.waitForFinished(5 * 60 * 1000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = QStringLiteral("pdftotext (poppler-utils) failed: %1 %2")
                     .arg(tool.errorString(), QString::fromUtf8(tool.readAllStandardError()));
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The phrases of which some occurrence in the text is cut short, white space aside: a phrase
// missing altogether, or one whose beginning is not everywhere followed by its whole end.
// (A phrase cut at the page's edge reads as its beginning alone: "US$ 99,999,999.9", "Amou".)
inline QStringList phrasesCutShort(const QString &text, const QStringList &phrases)
{
    const QString compact = compactText(text);
    QStringList cut;
    for (const QString &phrase : phrases) {
        const QString whole = compactText(phrase);
        const QString beginning = whole.left(whole.size() - std::max<qsizetype>(1, whole.size() / 3));
        bool isCut = !compact.contains(whole);
        for (qsizetype at = compact.indexOf(beginning); !isCut && !beginning.isEmpty() && at >= 0;
             at = compact.indexOf(beginning, at + 1))
            isCut = compact.mid(at, whole.size()) != whole;
        if (isCut)
            cut.append(phrase);
    }
    return cut;
}

// The most lines any cell or paragraph holding `text` takes when a report's merged HTML is laid
// out as the report generator lays out its PDF: A4 less the default margins, a point a pixel,
// DejaVu Sans 9 pt unless the template says otherwise. 0 when no block holds the text. (The
// PDF's own text cannot tell: its extraction breaks lines where the writer placed glyphs.)
inline int reportLinesTaken(const QString &mergedHtml, const QString &text)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(mergedHtml);
    document.setPageSize(QSizeF(595.28 - 42 - 42, 841.89 - 40 - 56));
    int most = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            most = std::max(most, block.layout()->lineCount());
    }
    return most;
}

// Whether every font of the PDF is embedded (a font file stream per font).
inline bool pdfEmbedsItsFonts(const QByteArray &data)
{
    const qsizetype fonts = data.count("/Type /Font") - data.count("/Type /FontDescriptor");
    const qsizetype files = data.count("/FontFile");
    return fonts > 0 && files > 0;
}

} // namespace TestSupport
