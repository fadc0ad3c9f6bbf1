/*
 * Builds a tree of nested QVariantMaps, lists and strings from the events of a QXmlStreamReader.
 * build() pulls events and hands them to a Builder. The Builder keeps a stack of open elements as
 * shared Nodes, attaches each new element to the node on top of the stack, and gathers text until
 * the next start or end tag. When an element ends it may collapse into its text or be removed, as
 * the options say. Only once the reader is done is the Node tree turned into variants by toMap and
 * toVariant, and a failure discards the tree.
 */
#include "XMLDictionaryBuilder.h"

#include <QMap>
#include <QVariantList>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace {

struct Node;
using NodePtr = std::shared_ptr<Node>;

// A value in the tree while it is being built: plain (text, attribute dictionary), an
// element, or a list of values. Elements are held by pointer so that the stack of open
// elements and their parents share them.
struct Value
{
    // Plain is also what a QMap operator[] slot starts as, which is why comment() sets the kind to
    // List itself before pushing.
    enum class Kind { Plain, Element, List } kind = Kind::Plain;
    QVariant plain;
    NodePtr element;
    std::vector<Value> list;

    static Value ofPlain(const QVariant &v)
    {
        Value value;
        value.plain = v;
        return value;
    }
    static Value ofElement(const NodePtr &n)
    {
        Value value;
        value.kind = Kind::Element;
        value.element = n;
        return value;
    }
    static Value ofList(std::vector<Value> items)
    {
        Value value;
        value.kind = Kind::List;
        value.list = std::move(items);
        return value;
    }
};

struct Node
{
    QMap<QString, Value> entries;
};

const QString NameKey = QString::fromLatin1(XMLDictionaryNameKey);
const QString AttributesKey = QString::fromLatin1(XMLDictionaryAttributesKey);
const QString CommentsKey = QString::fromLatin1(XMLDictionaryCommentsKey);
const QString TextKey = QString::fromLatin1(XMLDictionaryTextKey);

// Only these four exact keys; a prefixed attribute such as "_id" is not reserved.
bool isReserved(const QString &key)
{
    return key == NameKey || key == AttributesKey || key == CommentsKey || key == TextKey;
}

// An "__attributes" entry decides alone, by whether its map is empty; otherwise any "_"-prefixed
// key that is not reserved counts. Attributes kept under their own names are not seen here, but
// hasChildNodes counts them.
bool hasAttributes(const Node &node)
{
    const auto it = node.entries.constFind(AttributesKey);
    if (it != node.entries.cend())
        return !it->plain.toMap().isEmpty();
    for (auto e = node.entries.cbegin(); e != node.entries.cend(); ++e) {
        if (e.key().startsWith(QLatin1Char('_')) && !isReserved(e.key()))
            return true;
    }
    return false;
}

// Every key without a leading underscore counts: child elements, and in unprefixed mode attributes
// too. "__name", "__text" and "__comments" never count.
bool hasChildNodes(const Node &node)
{
    for (auto e = node.entries.cbegin(); e != node.entries.cend(); ++e) {
        if (!e.key().startsWith(QLatin1Char('_')))
            return true;
    }
    return false;
}

bool hasComments(const Node &node)
{
    const auto it = node.entries.constFind(CommentsKey);
    return it != node.entries.cend() && !it->list.empty();
}

// The element's text, runs joined by "\n"; null when it has none.
QString innerText(const Node &node)
{
    const auto it = node.entries.constFind(TextKey);
    if (it == node.entries.cend())
        return QString();
    // A single run is stored plain; a null string comes back as empty, so that having text stays
    // distinct from having none.
    if (it->kind != Value::Kind::List) {
        QString text = it->plain.toString();
        return text.isNull() ? QString(QLatin1String("")) : text;
    }
    // Several runs, e.g. "x" and "y" split by a child element, give "x\ny".
    QStringList runs;
    for (const Value &run : it->list)
        runs << run.plain.toString();
    return runs.join(QLatin1Char('\n'));
}

QVariant toVariant(const Value &value);

// Recursion follows the nesting, which build() limits to MaxDepth.
QVariantMap toMap(const Node &node)
{
    QVariantMap map;
    for (auto e = node.entries.cbegin(); e != node.entries.cend(); ++e)
        map.insert(e.key(), toVariant(e.value()));
    return map;
}

QVariant toVariant(const Value &value)
{
    switch (value.kind) {
    case Value::Kind::Plain:
        return value.plain;
    case Value::Kind::Element:
        return toMap(*value.element);
    case Value::Kind::List: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.list.size()));
        for (const Value &item : value.list)
            list.append(toVariant(item));
        return list;
    }
    }
    return QVariant();
}

class Builder
{
public:
    explicit Builder(const XMLDictionaryBuilder::Options &options)
        : m_options(options)
    {
    }

    void startElement(const QString &name, const QXmlStreamAttributes &attributes)
    {
        // Text read so far belongs to the parent, so it is flushed before the new element opens:
        // <a>x<b/>y</a> gives a the runs "x" and "y".
        closeText();
        auto node = std::make_shared<Node>();
        // In RootOnly mode only the first element gets "__name", because m_root is still null
        // then. With wrapRootNode the wrapper is made after this step, so it is the real root that
        // is named.
        if (m_options.nodeNameMode == XMLDictionaryNodeNameModeAlways
            || (m_options.nodeNameMode == XMLDictionaryNodeNameModeRootOnly && !m_root)) {
            node->entries.insert(NameKey, Value::ofPlain(name));
        }
        if (!attributes.isEmpty()) {
            switch (m_options.attributesMode) {
            case XMLDictionaryAttributesModePrefixed:
                for (const QXmlStreamAttribute &a : attributes) {
                    node->entries.insert(QLatin1Char('_') + a.qualifiedName().toString(),
                                         Value::ofPlain(a.value().toString()));
                }
                break;
            case XMLDictionaryAttributesModeDictionary: {
                QVariantMap map;
                for (const QXmlStreamAttribute &a : attributes)
                    map.insert(a.qualifiedName().toString(), a.value().toString());
                node->entries.insert(AttributesKey, Value::ofPlain(map));
                break;
            }
            case XMLDictionaryAttributesModeUnprefixed:
                for (const QXmlStreamAttribute &a : attributes) {
                    node->entries.insert(a.qualifiedName().toString(),
                                         Value::ofPlain(a.value().toString()));
                }
                break;
            // Discard and any unknown mode drop the attributes.
            default:
                break;
            }
        }

        // A later element is stored in its parent under its name. A second namesake turns the slot
        // into a list, e.g. <a><b/><b/></a> makes "b" a list of two. With alwaysUseArrays even the
        // first one is a list.
        if (m_root) {
            Node &parent = *m_stack.back();
            auto existing = parent.entries.find(name);
            if (existing == parent.entries.end()) {
                parent.entries.insert(name, m_options.alwaysUseArrays
                                                ? Value::ofList({Value::ofElement(node)})
                                                : Value::ofElement(node));
            } else if (existing->kind == Value::Kind::List) {
                existing->list.push_back(Value::ofElement(node));
            } else {
                Value previous = std::move(*existing);
                *existing = Value::ofList({std::move(previous), Value::ofElement(node)});
            }
            m_stack.push_back(node);
            m_names.push_back(name);
        } else if (m_options.wrapRootNode) {
            auto wrapper = std::make_shared<Node>();
            wrapper->entries.insert(name, Value::ofElement(node));
            m_root = wrapper;
            m_stack = {wrapper, node};
            m_names = {QString(), name};
        } else {
            m_root = node;
            m_stack = {node};
            m_names = {name};
        }
    }

    void endElement()
    {
        // Trailing text goes to the element being closed, before it is popped.
        closeText();
        if (m_stack.empty())
            return;
        const NodePtr node = m_stack.back();
        const QString name = m_names.back();
        m_stack.pop_back();
        m_names.pop_back();
        // A root with nothing left below it on the stack is never collapsed, but a root under a
        // wrapper can be, since the wrapper stays on the stack. An element with attributes,
        // children or comments stays a dictionary.
        if (m_stack.empty() || hasAttributes(*node) || hasChildNodes(*node) || hasComments(*node))
            return;
        Node &parent = *m_stack.back();
        // The parent's slot is replaced only while it still holds this node, alone or last in its
        // list; otherwise the node is left as built.
        const auto key = keyOf(node, name, parent);
        if (!key)
            return;
        Value &slot = parent.entries[*key];
        const QString text = innerText(*node);
        // With collapsing, a text-only leaf becomes its text: <a><b>x</b></a> gives "b": "x". In a
        // list, only the element's own last entry is replaced.
        if (!text.isNull() && m_options.collapseTextNodes) {
            if (slot.kind == Value::Kind::List && !slot.list.empty())
                slot.list.back() = Value::ofPlain(text);
            else
                slot = Value::ofPlain(text);
        } else if (text.isNull() && !m_options.keepsEmptyLeaves) {
            // A leaf without text is removed from the parent, or from the end of its list, when
            // stripping. It is given an empty "__text" when neither stripping nor collapsing.
            // Otherwise, and always with keepsEmptyLeaves, it stays an empty dictionary.
            if (m_options.stripEmptyNodes) {
                if (slot.kind == Value::Kind::List && !slot.list.empty())
                    slot.list.pop_back();
                else
                    parent.entries.remove(*key);
            } else if (!m_options.collapseTextNodes) {
                node->entries.insert(TextKey, Value::ofPlain(QString(QLatin1String(""))));
            }
        }
    }

    // Character events are only gathered here. Comments do not flush them, so "a<!--c-->b" becomes
    // the single run "ab".
    void characters(QStringView text) { m_text += text; }

    void comment(const QString &text)
    {
        // Comments before the root, with no element open, are dropped.
        if (!m_options.preserveComments || m_stack.empty())
            return;
        Value &comments = m_stack.back()->entries[CommentsKey];
        comments.kind = Value::Kind::List;
        comments.list.push_back(Value::ofPlain(text));
    }

    // Counts the wrapper too, so with wrapRootNode one fewer element level fits under MaxDepth.
    std::size_t depth() const { return m_stack.size(); }
    bool hasRoot() const { return m_root != nullptr; }
    QVariantMap result() const { return m_root ? toMap(*m_root) : QVariantMap(); }

private:
    // The key the element is stored under in its parent: its name, as long as the parent
    // holds the element there (alone, or last in the list of its namesakes).
    std::optional<QString> keyOf(const NodePtr &node, const QString &name, const Node &parent) const
    {
        const auto it = parent.entries.constFind(name);
        if (it == parent.entries.cend())
            return std::nullopt;
        if (it->kind == Value::Kind::Element && it->element == node)
            return name;
        if (it->kind == Value::Kind::List && !it->list.empty()
            && it->list.back().kind == Value::Kind::Element && it->list.back().element == node) {
            return name;
        }
        return std::nullopt;
    }

    void closeText()
    {
        // With trimming, whitespace-only runs such as indentation vanish. With trimWhiteSpace off
        // they are kept, and they give an element non-null text.
        QString text = m_options.trimWhiteSpace ? m_text.trimmed() : m_text;
        m_text.clear();
        // Text outside every element is dropped.
        if (text.isEmpty() || m_stack.empty())
            return;
        Node &top = *m_stack.back();
        auto existing = top.entries.find(TextKey);
        // The first run is stored plain; a second turns the entry into a list of runs.
        if (existing == top.entries.end()) {
            top.entries.insert(TextKey, Value::ofPlain(text));
        } else if (existing->kind == Value::Kind::List) {
            existing->list.push_back(Value::ofPlain(text));
        } else {
            Value previous = std::move(*existing);
            *existing = Value::ofList({std::move(previous), Value::ofPlain(text)});
        }
    }

    XMLDictionaryBuilder::Options m_options;
    // The outermost node, wrapper or root; null until the first element starts.
    NodePtr m_root;
    // Open nodes from the outermost to the innermost; its back is the parent of the next element.
    std::vector<NodePtr> m_stack;
    std::vector<QString> m_names; // the name of each open element
    // Characters gathered since the last start or end tag.
    QString m_text;
};

} // namespace

std::optional<QVariantMap> XMLDictionaryBuilder::build(QXmlStreamReader &reader,
                                                       const Options &options, QString *error)
{
    // Qualified names as written, and namespace declarations as the attributes they are.
    reader.setNamespaceProcessing(false);
    Builder builder(options);
    QString failure;
    // Stops at the end of input, after a reader error (atEnd() is then true as well), or at the
    // first depth failure.
    while (!reader.atEnd() && failure.isEmpty()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Checked before the element opens, so the stack never holds more than MaxDepth
            // entries.
            if (builder.depth() >= static_cast<std::size_t>(MaxDepth)) {
                failure = QStringLiteral("Elements nest deeper than %1 levels").arg(MaxDepth);
                break;
            }
            builder.startElement(reader.qualifiedName().toString(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            builder.endElement();
            break;
        case QXmlStreamReader::Characters:
            builder.characters(reader.text());
            break;
        case QXmlStreamReader::Comment:
            builder.comment(reader.text().toString());
            break;
        default:
            break;
        }
    }
    // Reader errors are reported with the position where reading stopped.
    if (failure.isEmpty() && reader.hasError()) {
        failure = QStringLiteral("%1 (line %2, column %3)")
                      .arg(reader.errorString())
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber());
    }
    // Checked last, so a reader error, if there is one, is the one reported.
    if (failure.isEmpty() && !builder.hasRoot())
        failure = QStringLiteral("The document has no root element");
    // On any failure the partly built tree is discarded with the builder; error is written only
    // when a pointer is given.
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    return builder.result();
}
