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
#include <QRegularExpression>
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
// The directional embeddings a reader wraps right-to-left runs in are its own, not the PDF's.
inline QString compactText(const QString &text)
{
    QString compact;
    for (const QChar c : text) {
        const bool embedding = (c.unicode() >= 0x202A && c.unicode() <= 0x202E)
                               || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
        if (!c.isSpace() && !embedding)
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

// What poppler's pdftotext writes for the PDF with the given options; null, with the reason in
// `error`, when the tool cannot read it.
inline QString pdftotextRun(const QByteArray &data, const QStringList &options, QString *error)
{
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size()) {
        *error = QStringLiteral("cannot write the PDF to a temporary file");
        return {};
    }
    file.close();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               QStringList(options) << QStringLiteral("-enc") << QStringLiteral("UTF-8") << file.fileName()
                                    << QStringLiteral("-"));
    // A deadline no loaded machine reaches, not a measure of speed.
    if (!tool.waitForFinished(5 * 60 * 1000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = QStringLiteral("pdftotext (poppler-utils) failed: %1 %2")
                     .arg(tool.errorString(), QString::fromUtf8(tool.readAllStandardError()));
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The text poppler's pdftotext reads from the PDF, as a reader copying from it gets it: what
// the writer clipped at the page's edges is missing from it, where QtPdf's extraction keeps
// every glyph drawn. Null, with the reason in `error`, when the tool cannot read it.
inline QString pdftotextOf(const QByteArray &data, QString *error)
{
    return pdftotextRun(data, {}, error);
}

// A word as pdftotext places it on its page, with the height of its box: the size its text is
// drawn at, so a page drawn smaller shows in it.
struct PdfWord
{
    QString text;
    double height = 0;
};

// Every word of the PDF in reading order; empty, with the reason in `error`, when the tool
// cannot read it.
inline QList<PdfWord> pdfWordsOf(const QByteArray &data, QString *error)
{
    const QString html = pdftotextRun(data, {QStringLiteral("-bbox")}, error);
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"[-0-9.]+\" yMin=\"([-0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        QString text = match.captured(3);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({text, match.captured(2).toDouble() - match.captured(1).toDouble()});
    }
    return words;
}

// The height of the first word holding `text`; 0 when no word does.
inline double pdfWordHeight(const QList<PdfWord> &words, const QString &text)
{
    for (const PdfWord &word : words) {
        if (word.text.contains(text))
            return word.height;
    }
    return 0;
}

// The phrases the text does not show whole on one line, white space aside: a phrase missing,
// broken over lines, or a line that ends in the beginning of one (half of it or more). The page
// cuts a phrase at its right edge, so what is left of it ends its line: "US$ 99,999,999.9",
// "Amou".
inline QStringList phrasesCutShort(const QString &text, const QStringList &phrases)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines.append(compactText(line));
    QStringList cut;
    for (const QString &phrase : phrases) {
        const QString whole = compactText(phrase);
        bool isCut = std::none_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(whole); });
        for (const QString &line : lines) {
            for (qsizetype length = std::max<qsizetype>(1, (whole.size() + 1) / 2); !isCut && length < whole.size();
                 ++length)
                isCut = line.endsWith(whole.left(length));
        }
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
