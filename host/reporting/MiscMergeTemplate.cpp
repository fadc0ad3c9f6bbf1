/*
 * Turns template text into a tree of nodes for the merge engine, and can also inline partials as
 * plain text beforehand. parseString clears the tree and error, then parseInto scans from
 * delimiter to delimiter. Text between commands becomes Text nodes, and a block command pushes its
 * node on a stack so that the following nodes go into its children, or into its elseChildren after
 * else; a closing command pops it. Partials are parsed recursively into the current target list.
 * Delimiters and the partial loader must be set before parseString, and any failure leaves an
 * empty tree with a line-numbered error.
 */
#include "MiscMergeTemplate.h"

#include <QRegularExpression>

namespace {

// Partials may include partials, but never without end.
constexpr int MaximumPartialDepth = 16;
// Blocks nest at most this deep, as values do in JSON and property lists: a template is a tree
// of nodes that is merged, and released, level by level, so one nested far deeper would run
// off the stack.
constexpr int MaximumBlockDepth = 512;

// Line numbers of places met in order, each counted on from the one before, so that a long
// template with many commands is read once rather than from its start for each.
class LineCounter
{
public:
    explicit LineCounter(const QString &text) : m_text(text) {}
    // Counts only the newlines between the last place asked for and this one, so after lineAt(50)
    // gave 3, lineAt(80) adds just the newlines in characters 50 to 79; asking for an earlier
    // place starts again from the top.
    int lineAt(qsizetype position)
    {
        if (position < m_position) {
            m_position = 0;
            m_line = 1;
        }
        m_line += int(QStringView(m_text).mid(m_position, position - m_position).count(QLatin1Char('\n')));
        m_position = position;
        return m_line;
    }

private:
    const QString &m_text;
    qsizetype m_position = 0;
    int m_line = 1;
};

// "path as name" → path, name.
void splitVariable(const QString &argument, QString *path, QString *variable)
{
    // The lazy path runs up to the last "as" whose name reaches the end: "items as row" gives path
    // "items" and variable "row", and "a as b as c" gives "a as b" and "c"; without "as" the
    // variable is left empty.
    static const QRegularExpression as(QStringLiteral("^(.*?)\\s+as\\s+([A-Za-z_][A-Za-z0-9_]*)$"));
    const auto match = as.match(argument.trimmed());
    if (match.hasMatch()) {
        *path = match.captured(1).trimmed();
        *variable = match.captured(2);
    } else {
        *path = argument.trimmed();
        variable->clear();
    }
}

// Splits at "|" outside quotes.
QStringList splitFilters(const QString &content)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    // A quote toggles quoting and is kept in the part, so 'name | upper | default:"x|y"' splits
    // into name, upper and default:"x|y".
    for (const QChar c : content) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char('|') && !quoted) {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current.trimmed());
    return parts;
}

} // namespace

MiscMergeTemplate::MiscMergeTemplate() = default;
MiscMergeTemplate::~MiscMergeTemplate() = default;

std::unique_ptr<MiscMergeTemplate> MiscMergeTemplate::templateWithString(const QString &text)
{
    // A parse failure is not returned here; the caller reads isValid() or errorString() on the
    // result.
    auto result = std::make_unique<MiscMergeTemplate>();
    result->parseString(text);
    return result;
}

void MiscMergeTemplate::setStartDelimiter(const QString &start, const QString &end)
{
    // An empty start or end is ignored, and the delimiters stay as they were.
    if (!start.isEmpty() && !end.isEmpty()) {
        m_start = start;
        m_end = end;
    }
}

bool MiscMergeTemplate::parseString(const QString &text)
{
    m_nodes.clear();
    m_error.clear();
    // Set even when parsing fails, so after any call isValid() depends only on whether the error
    // is empty.
    m_parsed = true;
    if (!parseInto(text, m_nodes, 0)) {
        // A failed parse can leave half-built blocks in the tree; clearing it means no merge walks
        // part of a template.
        m_nodes.clear();
        return false;
    }
    return true;
}

bool MiscMergeTemplate::parseInto(const QString &text, NodeList &out, int depth)
{
    // An open block: the node whose lists take what follows, whether its else has been met, and
    // the keyword its closing command must repeat.
    struct Open
    {
        Node *node;
        bool inElse;
        QString keyword;
    };
    std::vector<Open> stack;
    LineCounter lines(text);
    // The innermost open block's children, or its elseChildren after else; the top level when no
    // block is open.
    auto target = [&]() -> NodeList & {
        if (stack.empty())
            return out;
        return stack.back().inElse ? stack.back().node->elseChildren : stack.back().node->children;
    };
    auto fail = [&](qsizetype position, const QString &message) {
        m_error = QStringLiteral("Line %1: %2").arg(lines.lineAt(position)).arg(message);
        return false;
    };

    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(m_start, position);
        const qsizetype textEnd = open < 0 ? text.size() : open;
        if (textEnd > position) {
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Text;
            node->text = text.mid(position, textEnd - position);
            target().push_back(std::move(node));
        }
        if (open < 0)
            break;
        qsizetype contentStart = open + m_start.size();
        // {{{ … }}}: the value as it stands.
        bool tripled = m_start == QLatin1String("{{") && text.mid(contentStart, 1) == QLatin1String("{");
        const QString end = tripled ? QStringLiteral("}") + m_end : m_end;
        if (tripled)
            ++contentStart;
        const qsizetype close = text.indexOf(end, contentStart);
        if (close < 0)
            return fail(open, QStringLiteral("\"%1\" is not closed").arg(m_start));
        QString content = text.mid(contentStart, close - contentStart).trimmed();
        position = close + end.size();
        const int line = lines.lineAt(open);

        if (content.startsWith(QLatin1Char('!')))
            continue;
        if (content.startsWith(QLatin1Char('#'))) {
            const QString body = content.mid(1).trimmed();
            // "#each items as row" gives keyword "each" and argument "items as row".
            const qsizetype space = body.indexOf(QLatin1Char(' '));
            const QString keyword = space < 0 ? body : body.left(space);
            const QString argument = space < 0 ? QString() : body.mid(space + 1).trimmed();
            auto node = std::make_unique<Node>();
            node->line = line;
            if (keyword == QLatin1String("each") || keyword == QLatin1String("with")) {
                node->kind = keyword == QLatin1String("each") ? Node::Kind::Each : Node::Kind::With;
                splitVariable(argument, &node->text, &node->variable);
            } else if (keyword == QLatin1String("if") || keyword == QLatin1String("unless")) {
                node->kind = Node::Kind::If;
                node->negate = keyword == QLatin1String("unless");
                node->text = argument;
            } else {
                return fail(open, QStringLiteral("unknown block \"%1\"").arg(keyword));
            }
            // For each and with, the path left after removing "as name" must not be empty.
            if (node->text.isEmpty())
                return fail(open, QStringLiteral("\"%1\" needs a value").arg(keyword));
            // The stack holds the blocks already open around this one, so at most
            // MaximumBlockDepth levels nest.
            if (stack.size() >= std::size_t(MaximumBlockDepth))
                return fail(open, QStringLiteral("blocks nest deeper than %1 levels").arg(MaximumBlockDepth));
            // The node lives on the heap, so this pointer stays valid after the unique_ptr moves
            // into the list, even if the vector reallocates.
            Node *raw = node.get();
            target().push_back(std::move(node));
            stack.push_back({raw, false, keyword});
            continue;
        }
        if (content.startsWith(QLatin1Char('/'))) {
            const QString keyword = content.mid(1).trimmed();
            if (stack.empty())
                return fail(open, QStringLiteral("\"/%1\" closes no block").arg(keyword));
            // Only the innermost block may close: "{{#if a}}{{#each b}}{{/if}}" fails and names
            // the line of the each.
            if (stack.back().keyword != keyword)
                return fail(open, QStringLiteral("\"/%1\" closes \"#%2\" (line %3)")
                                      .arg(keyword, stack.back().keyword)
                                      .arg(stack.back().node->line));
            stack.pop_back();
            continue;
        }
        if (content == QLatin1String("else")) {
            // At most one else per if, unless or each block, and none in with.
            if (stack.empty() || stack.back().inElse || stack.back().keyword == QLatin1String("with"))
                return fail(open, QStringLiteral("\"else\" outside an if, unless or each block"));
            stack.back().inElse = true;
            continue;
        }
        if (content.startsWith(QLatin1Char('>'))) {
            const QString name = content.mid(1).trimmed();
            // depth counts nested partials, not blocks; a partial that includes itself recurses
            // until this bound.
            if (depth >= MaximumPartialDepth)
                return fail(open, QStringLiteral("partial \"%1\" includes itself").arg(name));
            const std::optional<QString> partial = m_partialLoader ? m_partialLoader(name) : std::nullopt;
            if (!partial)
                return fail(open, QStringLiteral("no partial named \"%1\"").arg(name));
            // The partial gets its own block stack, so its blocks must close within it, while its
            // nodes go into whatever block is open here. Its error's line counts within the
            // partial, and the prefix adds the line that included it.
            if (!parseInto(*partial, target(), depth + 1)) {
                m_error = QStringLiteral("Line %1: in partial \"%2\": %3").arg(line).arg(name, m_error);
                return false;
            }
            continue;
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Value;
        node->line = line;
        // Both "&" and triple braces mark a raw value; filters still apply either way.
        if (content.startsWith(QLatin1Char('&'))) {
            node->raw = true;
            content = content.mid(1).trimmed();
        }
        node->raw = node->raw || tripled;
        QStringList parts = splitFilters(content);
        // splitFilters always returns at least one part: the first is the path, the rest are the
        // filters in order.
        node->text = parts.takeFirst();
        node->filters = parts;
        // Rejects "{{ }}" and "{{ | upper }}".
        if (node->text.isEmpty())
            return fail(open, QStringLiteral("empty command"));
        target().push_back(std::move(node));
    }
    // An unclosed block is reported at its opening line, the innermost one first.
    if (!stack.empty()) {
        m_error = QStringLiteral("Line %1: \"#%2\" is not closed")
                      .arg(stack.back().node->line)
                      .arg(stack.back().keyword);
        return false;
    }
    return true;
}

QString MiscMergeTemplate::expandPartials(const QString &text, const PartialLoader &loader, const QString &start,
                                         const QString &end)
{
    if (!loader)
        return text;
    // The name stops at whitespace or "}", so "{{>header}}" and "{{ > header }}" both give
    // "header".
    const QRegularExpression command(QStringLiteral("%1\\s*>\\s*([^\\s}]+)\\s*%2")
                                         .arg(QRegularExpression::escape(start), QRegularExpression::escape(end)));
    QString result = text;
    // Each round replaces one level; a partial that includes itself stops at the bound.
    for (int depth = 0; depth < MaximumPartialDepth; ++depth) {
        bool replaced = false;
        QString next;
        qsizetype position = 0;
        auto it = command.globalMatch(result);
        while (it.hasNext()) {
            const auto match = it.next();
            const std::optional<QString> partial = loader(match.captured(1));
            // An unknown partial keeps its command: position does not move, so the command is
            // copied along with the text before the next replaced match.
            if (!partial)
                continue;
            next += result.mid(position, match.capturedStart(0) - position);
            next += *partial;
            position = match.capturedEnd(0);
            replaced = true;
        }
        // A round that replaced nothing leaves no known partial to expand; after the last allowed
        // round, any commands still left stay as they are.
        if (!replaced)
            break;
        // The text after the last replaced command; the next round then finds commands that the
        // inserted partials contain.
        next += result.mid(position);
        result = next;
    }
    return result;
}
