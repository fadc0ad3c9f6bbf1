/*
 * Reads XML into nested QVariantMap nodes and writes such nodes back as XML. Each of the four
 * readers parses with a local copy of the shared XMLDictionaryParser. The accessors sort a node's
 * keys into the reserved name, attributes, comments and text keys, the "_"-prefixed attribute
 * keys, and the child elements. The writers rebuild XML from those parts through
 * XMLDictionaryParser::XMLStringForNode. The key-path readers turn whatever KVC finds into a list,
 * a string or an element.
 */
#include "NSDictionary+XMLDictionary.h"

#include "KeyValueCoding.h"
#include "NSString+XMLDictionary.h"
#include "XMLDictionaryParser.h"

#include <QStringList>

namespace XMLDictionary {

namespace {

// These four keys hold the node's own data, so they are never treated as children or attributes.
bool isReserved(const QString &key)
{
    return key == QLatin1String(XMLDictionaryNameKey)
        || key == QLatin1String(XMLDictionaryAttributesKey)
        || key == QLatin1String(XMLDictionaryCommentsKey)
        || key == QLatin1String(XMLDictionaryTextKey);
}

// Both list types count, so text runs and key-path results held in either one are joined or
// unwrapped the same way.
bool isList(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantList>()
        || value.metaType() == QMetaType::fromType<QStringList>();
}

bool isMap(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantMap>();
}

// A comment may not hold "--" nor end in "-"; a space keeps written XML well formed.
QString safeComment(QString text)
{
    // The replacing repeats because one pass can leave a "--": "---" becomes "- --" after one
    // pass, then "- - -" after the next.
    while (text.contains(QLatin1String("--")))
        text.replace(QLatin1String("--"), QLatin1String("- -"));
    // A trailing '-' would meet the closing "-->" and form "--->", so a space is added after it.
    if (text.endsWith(QLatin1Char('-')))
        text += QLatin1Char(' ');
    return text;
}

} // namespace

std::optional<QVariantMap> dictionaryWithXMLParser(QXmlStreamReader &parser, QString *error)
{
    const XMLDictionaryParser copy = XMLDictionaryParser::sharedInstance();
    return copy.dictionaryWithParser(parser, error);
}

std::optional<QVariantMap> dictionaryWithXMLData(const QByteArray &data, QString *error)
{
    const XMLDictionaryParser copy = XMLDictionaryParser::sharedInstance();
    return copy.dictionaryWithData(data, error);
}

std::optional<QVariantMap> dictionaryWithXMLString(const QString &string, QString *error)
{
    const XMLDictionaryParser copy = XMLDictionaryParser::sharedInstance();
    return copy.dictionaryWithString(string, error);
}

std::optional<QVariantMap> dictionaryWithXMLFile(const QString &path, QString *error)
{
    const XMLDictionaryParser copy = XMLDictionaryParser::sharedInstance();
    return copy.dictionaryWithFile(path, error);
}

QVariantMap attributes(const QVariantMap &node)
{
    // An explicit attributes dictionary wins; only without one are the '_'-prefixed keys
    // collected, so {"_id": "7"} gives {"id": "7"}.
    const auto it = node.constFind(QLatin1String(XMLDictionaryAttributesKey));
    if (it != node.cend())
        return it->toMap();
    QVariantMap found;
    for (auto e = node.cbegin(); e != node.cend(); ++e) {
        // Reserved keys are left out even if they start with '_' (the header names
        // "__attributes").
        if (e.key().startsWith(QLatin1Char('_')) && !isReserved(e.key()))
            found.insert(e.key().mid(1), e.value());
    }
    return found;
}

QVariantMap childNodes(const QVariantMap &node)
{
    QVariantMap found;
    for (auto e = node.cbegin(); e != node.cend(); ++e) {
        // Children are whatever is neither reserved nor '_'-prefixed, so attributes never appear
        // as children.
        if (!isReserved(e.key()) && !e.key().startsWith(QLatin1Char('_')))
            found.insert(e.key(), e.value());
    }
    return found;
}

QVariantList comments(const QVariantMap &node)
{
    // A missing key gives an empty list here and a null string in nodeName.
    return node.value(QLatin1String(XMLDictionaryCommentsKey)).toList();
}

QString nodeName(const QVariantMap &node)
{
    return node.value(QLatin1String(XMLDictionaryNameKey)).toString();
}

QString innerText(const QVariantMap &node)
{
    const auto it = node.constFind(QLatin1String(XMLDictionaryTextKey));
    if (it == node.cend())
        return QString();
    // Several text runs, such as ["a", "b"], are joined as "a\nb".
    if (isList(*it)) {
        QStringList runs;
        for (const QVariant &run : it->toList())
            runs << run.toString();
        return runs.join(QLatin1Char('\n'));
    }
    const QString text = it->toString();
    // Text that is present but null becomes an empty string that is not null, so innerXML can tell
    // it apart from the null returned when the key is absent.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QString innerXML(const QVariantMap &node)
{
    QStringList nodes;
    // The order is fixed: comments first, then child elements in key order, then text, so any
    // interleaving in the source is lost.
    for (const QVariant &comment : comments(node))
        nodes << QStringLiteral("<!--%1-->").arg(safeComment(comment.toString()));
    const QVariantMap children = childNodes(node);
    for (auto it = children.cbegin(); it != children.cend(); ++it)
        nodes << XMLDictionaryParser::XMLStringForNode(it.value(), it.key());
    const QString text = innerText(node);
    // Only a missing text key is skipped; empty text still adds an empty entry, which leaves a
    // trailing newline after the other entries.
    if (!text.isNull())
        nodes << XMLEncodedString(text);
    return nodes.join(QLatin1Char('\n'));
}

QString XMLString(const QVariantMap &node)
{
    // A wrapper holds one element under its name. Only a child element makes one: a lone
    // comment, text or attribute written on its own would not be an XML document.
    if (node.size() == 1 && childNodes(node).size() == 1)
        return innerXML(node);
    // Otherwise the whole node is written under its name, or under "root" when the name is missing
    // or empty.
    const QString name = nodeName(node);
    return XMLDictionaryParser::XMLStringForNode(node,
                                                 name.isEmpty() ? QStringLiteral("root") : name);
}

QVariantList arrayValueForKeyPath(const QVariantMap &node, const QString &keyPath)
{
    // Nothing at the path gives an empty list, and a single value becomes a one-entry list.
    const QVariant value = KVC::valueForKeyPath(node, keyPath);
    if (!value.isValid())
        return {};
    if (isList(value))
        return value.toList();
    return {value};
}

QString stringValueForKeyPath(const QVariantMap &node, const QString &keyPath)
{
    QVariant value = KVC::valueForKeyPath(node, keyPath);
    // Only the first entry of a list is used; an empty list gives an invalid QVariant, whose
    // toString() is empty.
    if (isList(value))
        value = value.toList().value(0);
    // An element gives its inner text, since converting a map to a string would give nothing.
    if (isMap(value))
        return innerText(value.toMap());
    return value.toString();
}

QVariantMap dictionaryValueForKeyPath(const QVariantMap &node, const QString &keyPath)
{
    QVariant value = KVC::valueForKeyPath(node, keyPath);
    if (isList(value))
        value = value.toList().value(0);
    // Only a QString becomes a text node; any other value that is not a map converts through
    // toMap() into an empty map.
    if (value.metaType() == QMetaType::fromType<QString>())
        return {{QLatin1String(XMLDictionaryTextKey), value}};
    return value.toMap();
}

} // namespace XMLDictionary
