#include "MCReportGenerator.h"
#include "PdfTextMapping.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "GWUser.h"
#include "KeyValueCoding.h"
#include "MCUserDefaults.h"
#include "MCReportLayout.h"
#include "MCReportLocator.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "SafeSave.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <map>

namespace {

// Points; the bottom margin leaves room for the page footer.
const QMarginsF DefaultMargins(42, 40, 42, 56);

QPageSize pageSizeNamed(const QString &name)
{
    if (name.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::Letter);
    if (name.compare(QLatin1String("Legal"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::Legal);
    return QPageSize(QPageSize::A4);
}

QMarginsF marginsFrom(const QVariant &value)
{
    const QVariantList list = value.toList();
    if (list.size() != 4)
        return DefaultMargins;
    // top, right, bottom, left, as CSS writes them
    return QMarginsF(list.at(3).toDouble(), list.at(0).toDouble(), list.at(1).toDouble(), list.at(2).toDouble());
}

QString mergeText(const QString &text, const QVariant &object, const MiscMergeTemplate::PartialLoader &partials,
                  QString *error)
{
    MiscMergeTemplate mergeTemplate;
    mergeTemplate.setPartialLoader(partials);
    if (!mergeTemplate.parseString(text)) {
        *error = mergeTemplate.errorString();
        return QString();
    }
    MiscMergeEngine engine(&mergeTemplate);
    const QString merged = engine.executeWithObject(object);
    if (!engine.errorString().isEmpty())
        *error = engine.errorString();
    return merged;
}

// Where each anchor the layout marked begins, by name.
QHash<QString, int> anchorPositions(const QTextDocument &document)
{
    QHash<QString, int> positions;
    for (int position = 0; position < document.characterCount();) {
        const QTextBlock block = document.findBlock(position);
        if (!block.isValid())
            break;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (const QString &name : it.fragment().charFormat().anchorNames())
                positions.insert(name, it.fragment().position());
        }
        position = block.position() + qMax(1, block.length());
    }
    return positions;
}

// The top and bottom of the text between two positions, in document coordinates.
std::pair<qreal, qreal> extentOf(QTextDocument &document, int start, int end)
{
    qreal top = std::numeric_limits<qreal>::max();
    qreal bottom = 0;
    for (int position = start; position < end;) {
        const QTextBlock block = document.findBlock(position);
        if (!block.isValid())
            break;
        const QRectF rect = document.documentLayout()->blockBoundingRect(block);
        top = qMin(top, rect.top());
        bottom = qMax(bottom, rect.bottom());
        position = block.position() + qMax(1, block.length());
    }
    return {top, bottom};
}

// Moves each block marked to be kept on one page to the next page when it would be split,
// unless it is taller than a page (then it flows on). Blocks are taken in reading order, as
// each move shifts what follows.
void keepMarkedBlocksTogether(QTextDocument &document, qreal pageHeight)
{
    const QHash<QString, int> anchors = anchorPositions(document);
    const QString startPrefix = QLatin1String(MCReportLayout::KeepTogetherStart);
    const QString endPrefix = QLatin1String(MCReportLayout::KeepTogetherEnd);
    for (int index = 0; anchors.contains(startPrefix + QString::number(index)); ++index) {
        const int start = anchors.value(startPrefix + QString::number(index));
        const int end = anchors.value(endPrefix + QString::number(index), document.characterCount() - 1);
        if (end <= start)
            continue;
        const auto [top, bottom] = extentOf(document, start, end);
        if (bottom <= top || bottom - top > pageHeight)
            continue;
        if (std::floor(top / pageHeight) == std::floor((bottom - 0.5) / pageHeight))
            continue;
        // A table takes the break on its frame; text on its first block.
        QTextFrame *frame = document.frameAt(start);
        while (frame && frame->parentFrame() && frame->parentFrame() != document.rootFrame())
            frame = frame->parentFrame();
        if (frame && frame != document.rootFrame()) {
            QTextFrameFormat format = frame->frameFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            frame->setFrameFormat(format);
        } else {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(document.findBlock(start)).mergeBlockFormat(format);
        }
    }
}

// How far the text between two positions reaches to the right, in document coordinates. (A
// frame's own bounding rectangle takes in its borders and padding, and so reaches past the
// body where its text stops inside it; an empty block after a table is placed beside it.)
qreal rightEdgeOf(QTextDocument &document, int start, int end)
{
    qreal right = 0;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (!block.text().isEmpty())
            right = qMax(right, document.documentLayout()->blockBoundingRect(block).right());
    }
    return right;
}

qreal rightEdgeOf(QTextDocument &document, QTextFrame *frame)
{
    return rightEdgeOf(document, frame->firstPosition(), frame->lastPosition());
}

// The width a column's constraint asks for, in device units (a point each), so that columns
// of fixed and of percentage widths compare; 0 for a column that takes what is left.
qreal requestedWidth(const QTextLength &length, qreal available)
{
    switch (length.type()) {
    case QTextLength::FixedLength:
        // The rich-text engine reads fixed widths as CSS pixels, 96 an inch.
        return length.rawValue() * 72.0 / 96.0;
    case QTextLength::PercentageLength:
        return length.rawValue() * available / 100.0;
    default:
        return 0;
    }
}

// A table whose columns cannot all have their widths on the body (figures that must stay on
// one line are wider than their columns) would reach past the right margin and be cut there.
// Its widest asked-for columns give up their widths, one at a time, to take what is left
// beside the others: a description column then wraps, while figures keep their width.
void fitTablesToWidth(QTextDocument &document, qreal width)
{
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        while (rightEdgeOf(document, table) > width + 0.5) {
            QTextTableFormat format = table->format();
            QList<QTextLength> constraints = format.columnWidthConstraints();
            qsizetype widest = -1;
            for (qsizetype column = 0; column < constraints.size(); ++column) {
                const qreal requested = requestedWidth(constraints.at(column), width);
                if (requested > 0
                    && (widest < 0 || requested > requestedWidth(constraints.at(widest), width)))
                    widest = column;
            }
            if (widest < 0)
                break;
            constraints[widest] = QTextLength(QTextLength::VariableLength, 0);
            format.setColumnWidthConstraints(constraints);
            table->setFormat(format);
        }
    }
}

// The tables' own widths, to be given back after a layout tried on them.
QList<std::pair<QTextTable *, QTextTableFormat>> tableFormatsOf(const QTextDocument &document)
{
    QList<std::pair<QTextTable *, QTextTableFormat>> formats;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            formats.append({table, table->format()});
    }
    return formats;
}

// Column headings and figures (text kept on one line) never break; other text may.
bool mayBreakInsideWords(const QTextBlock &block)
{
    if (block.blockFormat().nonBreakableLines())
        return false;
    const QTextTable *table = QTextCursor(block).currentTable();
    return !table || table->cellAt(block.position()).row() >= table->format().headerRowCount();
}

// The content width a cell's column asks for; 0 outside a table or where it asks nothing.
qreal askedContentWidth(const QTextBlock &block, qreal available)
{
    const QTextTable *table = QTextCursor(block).currentTable();
    if (!table)
        return 0;
    const QTextTableFormat format = table->format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const int column = table->cellAt(block.position()).column();
    if (column < 0 || column >= constraints.size())
        return 0;
    return qMax<qreal>(0, requestedWidth(constraints.at(column), available) - 2 * format.cellPadding());
}

bool separatesWords(QChar c)
{
    // A no-break space holds a figure together ("US$ 12"): it is no gap between words.
    return (c.isSpace() && c != QChar::Nbsp && c != QChar(0x2007) && c != QChar(0x202F))
           || c == QChar::ObjectReplacementCharacter;
}

// Where a word too wide for `limit` breaks: each piece as long as fits, ending after the last
// punctuation that it holds (a comma between serial numbers), else between two letters.
QList<int> breaksInsideWord(const QString &text, const QList<qreal> &advances, int start, int end, qreal limit)
{
    QList<int> breaks;
    const auto isPieceStart = [&](int i) { return !text.at(i).isLowSurrogate() && text.at(i).category() != QChar::Mark_NonSpacing; };
    for (int from = start;;) {
        qreal width = 0;
        int fit = from;
        while (fit < end && (fit == from || width + advances.at(fit) <= limit || !isPieceStart(fit)))
            width += advances.at(fit++);
        if (fit >= end)
            return breaks;
        int cut = fit;
        for (int i = fit - 1; i > from; --i) {
            const QChar::Category category = text.at(i).category();
            if (category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote) {
                cut = i;
                break;
            }
            if (text.at(i).isPunct()) {
                cut = i + 1;
                break;
            }
        }
        breaks.append(cut);
        from = cut;
    }
}

// A word wider than its column would widen its table past the margin, and the page would be
// drawn smaller to hold it. Laid out once with words free to break anywhere (column headings
// and figures excepted), each cell shows the width its column has without such a word. That
// layout narrows every column of the table, not only the long word's; so in a table the width
// its narrowed columns had together goes first to their words that are short enough to stay
// whole (a date beside a long link), and only the words wider than what is then left for each
// column get line breaks inside them so that their pieces fit. Everything is then laid out
// again with words whole, given back their widths.
void breakWordsWiderThanTheirColumns(QTextDocument &document, qreal width,
                                     const QList<std::pair<QTextTable *, QTextTableFormat>> &tableFormats)
{
    const auto restoreTables = [&] {
        for (const auto &[table, format] : tableFormats)
            table->setFormat(format);
    };
    restoreTables();
    QList<std::pair<QTextBlock, QTextBlockFormat>> headings;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (mayBreakInsideWords(block) || block.blockFormat().nonBreakableLines())
            continue;
        headings.append({block, block.blockFormat()});
        QTextBlockFormat oneLine;
        oneLine.setNonBreakableLines(true);
        QTextCursor(block).mergeBlockFormat(oneLine);
    }
    const QTextOption wordWrap = document.defaultTextOption();
    QTextOption anywhere = wordWrap;
    anywhere.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(anywhere);
    fitTablesToWidth(document, width);
    document.documentLayout()->documentSize();
    QHash<int, qreal> limits;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!mayBreakInsideWords(block) || !layout || layout->lineCount() == 0)
            continue;
        qreal lineWidth = 0;
        for (int line = 0; line < layout->lineCount(); ++line)
            lineWidth = qMax(lineWidth, layout->lineAt(line).width());
        limits.insert(block.blockNumber(), lineWidth);
    }
    for (const auto &[block, format] : headings)
        QTextCursor(block).setBlockFormat(format);
    document.setDefaultTextOption(wordWrap);
    restoreTables();

    struct Word
    {
        int start;
        int end;
        qreal width;
    };
    struct Paragraph
    {
        QTextBlock block;
        qreal limit;
        qreal asked;
        QList<qreal> advances;
        QList<Word> words;
        qreal widest = 0;
    };
    // A column of one table, its cells spanning one column each.
    using ColumnKey = std::pair<const QTextTable *, int>;
    QList<Paragraph> paragraphs;
    std::map<ColumnKey, QList<int>> columns;
    QPaintDevice *device = document.documentLayout()->paintDevice();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!limits.contains(block.blockNumber()))
            continue;
        Paragraph paragraph{block, limits.value(block.blockNumber()), askedContentWidth(block, width), {}, {}};
        const QString text = block.text();
        paragraph.advances = QList<qreal>(text.size(), 0);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QFontMetricsF metrics(fragment.charFormat().font().resolve(document.defaultFont()),
                                        device);
            const QString part = fragment.text();
            const int offset = fragment.position() - block.position();
            for (int i = 0; i < part.size(); ++i) {
                if (part.at(i).isHighSurrogate() && i + 1 < part.size())
                    paragraph.advances[offset + i] = metrics.horizontalAdvance(part.mid(i, 2));
                else if (!part.at(i).isLowSurrogate())
                    paragraph.advances[offset + i] = metrics.horizontalAdvance(part.at(i));
            }
        }
        for (int start = 0; start < text.size();) {
            if (separatesWords(text.at(start))) {
                ++start;
                continue;
            }
            int end = start;
            qreal wordWidth = 0;
            while (end < text.size() && !separatesWords(text.at(end)))
                wordWidth += paragraph.advances.at(end++);
            paragraph.words.append({start, end, wordWidth});
            paragraph.widest = qMax(paragraph.widest, wordWidth);
            start = end;
        }
        if (const QTextTable *table = QTextCursor(block).currentTable()) {
            const QTextTableCell cell = table->cellAt(block.position());
            if (cell.columnSpan() == 1)
                columns[{table, cell.column()}].append(int(paragraphs.size()));
        }
        paragraphs.append(paragraph);
    }

    // Per table: the columns the first layout narrowed below their widest word share the width
    // it gave them. Narrowest first, a column keeps its widest word whole while that fits an
    // even share of what is left; the columns whose words do not fit are each given that share.
    // Words in the other columns stay whole.
    QHash<int, qreal> breakLimits;
    QHash<const QTextTable *, QList<std::pair<qreal, QList<int>>>> narrowed; // widest word, paragraphs
    QHash<const QTextTable *, qreal> given;
    for (const auto &[key, indexes] : columns) {
        qreal columnWidth = 0;
        qreal widest = 0;
        for (const int index : indexes) {
            columnWidth = qMax(columnWidth, paragraphs.at(index).limit);
            widest = qMax(widest, paragraphs.at(index).widest);
            breakLimits.insert(index, 0);
        }
        if (widest > columnWidth + 1) {
            narrowed[key.first].append({widest, indexes});
            given[key.first] += columnWidth;
        }
    }
    for (auto it = narrowed.begin(); it != narrowed.end(); ++it) {
        auto &list = it.value();
        std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        qreal remaining = given.value(it.key());
        qsizetype kept = 0;
        while (kept < list.size() && list.at(kept).first <= remaining / qreal(list.size() - kept))
            remaining -= list.at(kept++).first;
        for (qsizetype i = kept; i < list.size(); ++i) {
            for (const int index : list.at(i).second)
                breakLimits.insert(index, remaining / qreal(list.size() - kept));
        }
    }

    QList<int> positions;
    for (int index = 0; index < paragraphs.size(); ++index) {
        const Paragraph &paragraph = paragraphs.at(index);
        // A point short of the line, so that rounding never pushes a piece past it.
        const qreal limit = breakLimits.value(index, paragraph.limit) - 1;
        if (limit <= 0)
            continue;
        for (const Word &word : paragraph.words) {
            if (word.width > limit + 1 && word.width > paragraph.asked) {
                for (const int cut : breaksInsideWord(paragraph.block.text(), paragraph.advances, word.start,
                                                      word.end, limit))
                    positions.append(paragraph.block.position() + cut);
            }
        }
    }
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    QTextCursor cursor(&document);
    for (const int position : positions) {
        cursor.setPosition(position);
        cursor.insertText(QString(QChar::LineSeparator));
    }
    // The table would still narrow a cell of one word that it may break at a slash or a
    // hyphen ("1/" and "1/30"): in a table whose long words were broken, a cell of one word
    // that keeps it whole is held on one line, which the room made for it allows.
    for (const auto &[key, indexes] : columns) {
        if (!narrowed.contains(key.first))
            continue;
        for (const int index : indexes) {
            if (breakLimits.value(index) > 0 || paragraphs.at(index).words.size() != 1)
                continue;
            QTextBlockFormat oneLine;
            oneLine.setNonBreakableLines(true);
            QTextCursor(paragraphs.at(index).block).mergeBlockFormat(oneLine);
        }
    }
}

// The right edge of the widest thing laid out: the body's width unless something could not
// be made to fit it.
qreal layoutWidth(QTextDocument &document)
{
    return rightEdgeOf(document, 0, document.characterCount());
}

QFont defaultFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    return font;
}

} // namespace

std::shared_ptr<MCReportGenerator> MCReportGenerator::reportGeneratorForReportWrapper(const MCReportWrapperPtr &wrapper,
                                                                                      DLPObjectContext *context,
                                                                                      const QVariantList &objects,
                                                                                      const QVariantMap &arguments)
{
    if (!wrapper)
        return nullptr;
    std::shared_ptr<MCReportGenerator> generator(new MCReportGenerator());
    generator->m_wrapper = wrapper;
    generator->m_context = context;
    generator->m_objects = objects;
    generator->m_arguments = arguments;
    return generator;
}

QVariantMap MCReportGenerator::mergeObject() const
{
    QVariantMap root = m_arguments;
    root.insert(QStringLiteral("arguments"), m_arguments);
    root.insert(QStringLiteral("object"), m_objects.value(0));
    root.insert(QStringLiteral("objects"), m_objects);
    if (m_context)
        root.insert(QStringLiteral("user"), KVC::wrap(m_context->user()));
    root.insert(QStringLiteral("report"), QVariantMap{{QStringLiteral("displayName"), m_wrapper->displayName()}});
    root.insert(QStringLiteral("today"), Clock::current().now());
    root.insert(QStringLiteral("previewMode"), m_mode == PreviewMode);
    // The business's logo: the user's own beside their templates, else the template's.
    QString logo;
    for (const QString &folder :
         {MCReportLocator::sharedReportLocator().currentUserTemplatesFolder(), m_wrapper->folder()}) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("logo.png"));
        if (!folder.isEmpty() && QFileInfo::exists(candidate)) {
            logo = QUrl::fromLocalFile(candidate).toString();
            break;
        }
    }
    root.insert(QStringLiteral("logo"), logo);
    return root;
}

bool MCReportGenerator::generateReport(QString *error)
{
    m_html.clear();
    m_pdf.clear();
    m_pageCount = 0;
    QString failure;
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    MCReportLayout layout = *m_wrapper->reportLayout();
    if (!layout.runScript(layout.preExtractionScript(), &failure))
        return fail(failure);
    layout.applyDrawingWidths();
    const QString folder = m_wrapper->folder();
    const MiscMergeTemplate::PartialLoader partials = [folder](const QString &name) {
        return MCReportLocator::sharedReportLocator().partialNamed(name, folder);
    };
    // One report reads the same settings for every line: read each once.
    std::optional<MCUserDefaults::ReadSnapshot> settings;
    std::optional<DLPObjectContext::ReadSnapshot> records;
    if (m_context) {
        settings.emplace(m_context->userDefaults());
        records.emplace(*m_context);
    }
    m_html = mergeText(layout.html(), mergeObject(), partials, &failure);
    if (!failure.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(m_wrapper->displayName(), failure));
    if (!render(partials, &failure)) {
        m_html.clear();
        return fail(failure);
    }
    return true;
}

bool MCReportGenerator::render(const MiscMergeTemplate::PartialLoader &partials, QString *error)
{
    const QVariantMap &description = m_wrapper->description();
    const QPageSize pageSize = pageSizeNamed(description.value(QStringLiteral("PageSize")).toString());
    const QMarginsF margins = marginsFrom(description.value(QStringLiteral("Margins")));
    const QSizeF page = pageSize.size(QPageSize::Point);
    const QSizeF body(page.width() - margins.left() - margins.right(), page.height() - margins.top() - margins.bottom());
    if (body.width() <= 0 || body.height() <= 0) {
        *error = QStringLiteral("The margins of %1 leave no room on the page").arg(m_wrapper->displayName());
        return false;
    }

    QBuffer buffer(&m_pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(pageSize);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    // One device pixel per point: template widths are points.
    writer.setResolution(72);
    writer.setTitle(m_title.isEmpty() ? m_wrapper->displayName() : m_title);
    writer.setCreator(QStringLiteral("Vendamo"));

    const QUrl base = QUrl::fromLocalFile(m_wrapper->folder() + QLatin1Char('/'));
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDefaultFont(defaultFont());
    document.setDocumentMargin(0);
    document.setBaseUrl(base);
    // Words, headings among them, break only between them: a table too narrow for a word is
    // made to fit below rather than broken letter by letter.
    QTextOption wrapping = document.defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(wrapping);
    MCReportLayout marked(m_html);
    marked.markKeepTogetherElements();
    document.setHtml(marked.html());
    document.setPageSize(body);
    const auto tableFormats = tableFormatsOf(document);
    fitTablesToWidth(document, body.width());
    // Figures and headings alone decide whether the pages are drawn smaller: a word wider than
    // its column breaks inside it instead.
    if (layoutWidth(document) > body.width() + 0.5) {
        breakWordsWiderThanTheirColumns(document, body.width(), tableFormats);
        fitTablesToWidth(document, body.width());
    }
    // Nothing is cut at the margin: what is still wider than the body (a figure wider than the
    // page, a user's template of fixed widths) is laid out on wider pages drawn smaller.
    const qreal widest = layoutWidth(document);
    const qreal scale = widest > body.width() + 0.5 ? body.width() / widest : 1.0;
    const QSizeF layoutPage = body / scale;
    if (scale < 1.0)
        document.setPageSize(layoutPage);
    keepMarkedBlocksTogether(document, layoutPage.height());
    m_pageCount = document.pageCount();

    const QString footerText = description.value(QStringLiteral("PageFooter")).toString();
    QVariantMap footerObject = mergeObject();

    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = QStringLiteral("The PDF cannot be written");
        return false;
    }
    for (int index = 0; index < m_pageCount; ++index) {
        if (index > 0)
            writer.newPage();
        painter.save();
        painter.translate(margins.left(), margins.top());
        painter.scale(scale, scale);
        painter.translate(0, -index * layoutPage.height());
        const QRectF clip(0, index * layoutPage.height(), layoutPage.width(), layoutPage.height());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        document.documentLayout()->draw(&painter, context);
        painter.restore();

        if (!footerText.isEmpty()) {
            footerObject.insert(QStringLiteral("page"), index + 1);
            footerObject.insert(QStringLiteral("pageCount"), m_pageCount);
            QString footerError;
            const QString footerHtml = mergeText(footerText, footerObject, partials, &footerError);
            if (!footerError.isEmpty()) {
                painter.end();
                *error = QStringLiteral("%1 page footer: %2").arg(m_wrapper->displayName(), footerError);
                return false;
            }
            QTextDocument footer;
            footer.documentLayout()->setPaintDevice(&writer);
            footer.setDefaultFont(defaultFont());
            footer.setDocumentMargin(0);
            footer.setHtml(footerHtml);
            footer.setTextWidth(body.width());
            painter.save();
            painter.translate(margins.left(), page.height() - margins.bottom() + 14);
            footer.drawContents(&painter);
            painter.restore();
        }
        if (m_mode == PreviewMode) {
            painter.save();
            QFont font = defaultFont();
            font.setPointSize(96);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(QColor(200, 0, 0, 40));
            painter.translate(page.width() / 2, page.height() / 2);
            painter.rotate(-45);
            painter.drawText(QRectF(-page.height() / 2, -80, page.height(), 160), Qt::AlignCenter,
                             QStringLiteral("Preview"));
            painter.restore();
        }
    }
    painter.end();
    m_pdf = pdfWithTextMappedAsWritten(m_pdf);
    if (m_pageCount == 0 || m_pdf.isEmpty()) {
        *error = QStringLiteral("%1 rendered no page").arg(m_wrapper->displayName());
        return false;
    }
    return true;
}

bool MCReportGenerator::deliverToFile(const QString &path, QString *error) const
{
    if (m_pdf.isEmpty()) {
        if (error)
            *error = QStringLiteral("No report was generated");
        return false;
    }
    QString why;
    if (!SafeSave::writeFile(path, m_pdf, &why)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}
