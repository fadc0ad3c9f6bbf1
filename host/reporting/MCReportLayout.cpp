/*
 * Edits report HTML kept as one string, finding every start tag that carries a data-name by
 * pattern and reaching its end tag by counting nested tags of the same name. allElements is the
 * scan that every lookup and edit builds on. Its offsets index m_html and go stale after any
 * change, so removal scans again after each cut, and width edits and anchor insertions work from
 * the back. runScript reads two kinds of statement and turns them into removals and data-width
 * settings, and applyDrawingWidths converts those points to pixel width attributes.
 * markKeepTogetherElements brackets each element styled page-break-inside: avoid with numbered
 * empty anchors.
 */
#include "MCReportLayout.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QRegularExpression &startTagPattern()
{
    // Group 1 is the tag name and group 2 the raw attribute text; end tags and comments never
    // match, since a letter must follow the '<'.
    static const QRegularExpression pattern(QStringLiteral("<([A-Za-z][A-Za-z0-9]*)\\b([^>]*)>"));
    return pattern;
}

QString attribute(const QString &attributes, const QString &name)
{
    const QRegularExpression pattern(QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)')")
                                         .arg(QRegularExpression::escape(name)));
    const auto match = pattern.match(attributes);
    if (!match.hasMatch())
        return QString();
    // Group 2 holds a double-quoted value and group 3 a single-quoted one; for data-width='40'
    // group 2 is empty and captured(1) starts with a quote mark, so "40" comes from group 3.
    return match.capturedLength(2) > 0 || match.captured(1).startsWith(QLatin1Char('"')) ? match.captured(2)
                                                                                        : match.captured(3);
}

QString withAttribute(QString tag, const QString &name, const QString &value)
{
    // Here the name must follow whitespace, so setting "width" on <td data-width="72"> adds
    // width="96" instead of rewriting data-width.
    const QRegularExpression pattern(QStringLiteral("(\\s)%1\\s*=\\s*(\"[^\"]*\"|'[^']*')")
                                         .arg(QRegularExpression::escape(name)));
    const QString replacement = QStringLiteral("%1=\"%2\"").arg(name, value);
    const auto match = pattern.match(tag);
    if (match.hasMatch())
        return tag.replace(match.capturedStart(0) + 1, match.capturedLength(0) - 1, replacement);
    // A new attribute goes before "/>" on a self-closing tag, otherwise before the final ">".
    const qsizetype close = tag.endsWith(QLatin1String("/>")) ? tag.size() - 2 : tag.size() - 1;
    return tag.insert(close, QLatin1Char(' ') + replacement);
}

bool isVoidElement(const QString &tag)
{
    static const QSet<QString> voids{QStringLiteral("area"), QStringLiteral("base"), QStringLiteral("br"),
                                     QStringLiteral("col"),  QStringLiteral("embed"), QStringLiteral("hr"),
                                     QStringLiteral("img"),  QStringLiteral("input"), QStringLiteral("link"),
                                     QStringLiteral("meta"), QStringLiteral("source"), QStringLiteral("track"),
                                     QStringLiteral("wbr")};
    return voids.contains(tag.toLower());
}

// Offset just past the end tag that closes the element opened at `after`; -1 when missing.
qsizetype endOfElement(const QString &html, const QString &tag, qsizetype after)
{
    // Matches both start and end tags of this name: group 1 is the "/" of an end tag and group 2
    // the "/" of a self-closing tag.
    const QRegularExpression pattern(QStringLiteral("<(/?)%1\\b[^>]*?(/?)>").arg(QRegularExpression::escape(tag)),
                                     QRegularExpression::CaseInsensitiveOption);
    int depth = 1;
    auto it = pattern.globalMatch(html, after);
    while (it.hasNext()) {
        const auto match = it.next();
        // For <div><div></div></div>, scanning after the first start tag: the inner start raises
        // depth to 2, the first end tag lowers it to 1 and the second returns its end.
        if (!match.captured(1).isEmpty()) {
            if (--depth == 0)
                return match.capturedEnd(0);
        } else if (match.captured(2).isEmpty()) {
            ++depth;
        }
    }
    return -1;
}

} // namespace

MCReportLayout::MCReportLayout(const QString &html)
    : m_html(html)
{
}

QList<MCReportElement> MCReportLayout::allElements() const
{
    QList<MCReportElement> elements;
    auto it = startTagPattern().globalMatch(m_html);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString attributes = match.captured(2);
        // A cheap text test before the attribute pattern runs.
        if (!attributes.contains(QLatin1String("data-name")))
            continue;
        MCReportElement element;
        element.name = attribute(attributes, QStringLiteral("data-name"));
        if (element.name.isEmpty())
            continue;
        element.tagName = match.captured(1).toLower();
        // A missing or unreadable data-width gives 0.
        element.drawingWidth = attribute(attributes, QStringLiteral("data-width")).toDouble();
        element.start = match.capturedStart(0);
        element.end = match.capturedEnd(0);
        // Void and self-closing elements cover only their start tag; others stretch to their end
        // tag.
        if (!isVoidElement(element.tagName) && !attributes.trimmed().endsWith(QLatin1Char('/'))) {
            const qsizetype end = endOfElement(m_html, element.tagName, element.end);
            // With no matching end tag the element stays just its start tag.
            if (end > 0)
                element.end = end;
        }
        elements.append(element);
    }
    return elements;
}

QList<MCReportElement> MCReportLayout::elementsWithName(const QString &name) const
{
    QList<MCReportElement> found;
    // Each call parses the whole HTML again, so the result always matches the current text.
    for (const auto &element : allElements()) {
        if (element.name == name)
            found.append(element);
    }
    return found;
}

double MCReportLayout::drawingWidthOfFirstElementWithName(const QString &name) const
{
    const auto elements = elementsWithName(name);
    return elements.isEmpty() ? 0 : elements.first().drawingWidth;
}

int MCReportLayout::removeElementsWithName(const QString &name)
{
    int removed = 0;
    // Again from the start after each removal: an element may hold others of the name.
    for (;;) {
        const auto elements = elementsWithName(name);
        if (elements.isEmpty())
            return removed;
        const auto &element = elements.first();
        // The span runs through the end tag, so the element's contents go with it.
        m_html.remove(element.start, element.end - element.start);
        ++removed;
    }
}

void MCReportLayout::setWidthOfElementsWithName(const QString &name, double width)
{
    const QString value = widthString(width);
    auto elements = elementsWithName(name);
    // Back to front, so that the earlier offsets stay right.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        // The start tag is taken to end at the first '>' after its start.
        const qsizetype tagEnd = m_html.indexOf(QLatin1Char('>'), it->start) + 1;
        QString tag = m_html.mid(it->start, tagEnd - it->start);
        tag = withAttribute(tag, QStringLiteral("data-width"), value);
        m_html.replace(it->start, tagEnd - it->start, tag);
    }
}

void MCReportLayout::applyDrawingWidths()
{
    QString result;
    qsizetype position = 0;
    auto it = startTagPattern().globalMatch(m_html);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString width = attribute(match.captured(2), QStringLiteral("data-width"));
        if (width.isEmpty())
            continue;
        // Text between changed tags is copied unchanged, so only tags with a data-width differ.
        result += m_html.mid(position, match.capturedStart(0) - position);
        // Points become pixels at 96 per 72: data-width 72 gives width "96" and 36 gives "48".
        result += withAttribute(match.captured(0), QStringLiteral("width"), widthString(width.toDouble() * 96.0 / 72.0));
        position = match.capturedEnd(0);
    }
    result += m_html.mid(position);
    m_html = result;
}

int MCReportLayout::markKeepTogetherElements()
{
    static const QRegularExpression avoid(QStringLiteral("page-break-inside\\s*:\\s*avoid"),
                                          QRegularExpression::CaseInsensitiveOption);
    struct Insertion
    {
        qsizetype at;
        QString text;
    };
    QList<Insertion> insertions;
    int marked = 0;
    auto it = startTagPattern().globalMatch(m_html);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString tag = match.captured(1).toLower();
        // Only the style attribute is checked; void elements are skipped because they hold no
        // content to keep together.
        if (!avoid.match(attribute(match.captured(2), QStringLiteral("style"))).hasMatch() || isVoidElement(tag))
            continue;
        // An element without a matching end tag gets no anchors at all, so starts and ends stay
        // paired.
        const qsizetype end = endOfElement(m_html, tag, match.capturedEnd(0));
        if (end < 0)
            continue;
        // An empty anchor names the text that follows it; the end one sits in a block of its
        // own, so it neither adds a line nor is dropped between two blocks.
        insertions.append({match.capturedEnd(0),
                           QStringLiteral("<a name=\"%1%2\"></a>").arg(QLatin1String(KeepTogetherStart)).arg(marked)});
        insertions.append(
            {end, QStringLiteral("<div><a name=\"%1%2\"></a></div>").arg(QLatin1String(KeepTogetherEnd)).arg(marked)});
        ++marked;
    }
    // Inserting at the highest offset first leaves every lower offset still valid; the stable sort
    // keeps the order of equal offsets fixed.
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion &a, const Insertion &b) { return a.at > b.at; });
    for (const Insertion &insertion : insertions)
        m_html.insert(insertion.at, insertion.text);
    return marked;
}

bool MCReportLayout::runScript(const QString &script, QString *error)
{
    // Double-quoted text is a comment in the script.
    static const QRegularExpression comment(QStringLiteral("\"[^\"]*\""));
    static const QRegularExpression removal(
        QStringLiteral("^element\\s+removeElementsWithName:\\s*'([^']*)'\\s*\\.")); 
    // For example: (element elementsWithName: 'col') do: [:e | e setWidth: 120].
    static const QRegularExpression width(QStringLiteral(
        "^\\(\\s*element\\s+elementsWithName:\\s*'([^']*)'\\s*\\)\\s*do:\\s*\\[\\s*:(\\w+)\\s*\\|\\s*(\\w+)\\s+setWidth:\\s*"
        "(-?[0-9]+(?:\\.[0-9]+)?)\\s*\\.?\\s*\\]\\s*\\."));
    // Comments become blanks of the same length, so offsets still name the right line.
    QString text = script;
    auto comments = comment.globalMatch(script);
    while (comments.hasNext()) {
        const auto match = comments.next();
        for (qsizetype i = match.capturedStart(); i < match.capturedEnd(); ++i) {
            // Newlines inside a comment are kept, so the line count in the error message stays
            // right.
            if (text.at(i) != QLatin1Char('\n'))
                text[i] = QLatin1Char(' ');
        }
    }
    qsizetype position = 0;
    while (position < text.size()) {
        if (text.at(position).isSpace()) {
            ++position;
            continue;
        }
        // Both patterns are anchored, so a statement must begin exactly at the current position.
        const QString rest = text.mid(position);
        auto match = removal.match(rest);
        if (match.hasMatch()) {
            removeElementsWithName(match.captured(1));
            position += match.capturedEnd(0);
            continue;
        }
        match = width.match(rest);
        // The block's parameter and the receiver of setWidth: must be the same name; [:e | f
        // setWidth: 3] is not read.
        if (match.hasMatch() && match.captured(2) == match.captured(3)) {
            setWidthOfElementsWithName(match.captured(1), match.captured(4).toDouble());
            position += match.capturedEnd(0);
            continue;
        }
        if (error) {
            // The line number counts the newlines before the statement that failed.
            const int line = int(text.left(position).count(QLatin1Char('\n'))) + 1;
            *error = QStringLiteral("Layout script line %1: cannot read \"%2\"")
                         .arg(line)
                         .arg(rest.section(QLatin1Char('\n'), 0, 0).trimmed());
        }
        // Statements before the failing one have already changed m_html.
        return false;
    }
    return true;
}

QString MCReportLayout::widthString(double width)
{
    // Twelve significant digits with no trailing zeros: 120.0 gives "120" and 1/3 gives
    // "0.333333333333".
    return QString::number(width, 'g', 12);
}
