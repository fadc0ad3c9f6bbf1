/*
 * Mirrors the XMLDictionary functions for ZVBRXMLDictionaryParser. The readers parse with a local
 * copy of that parser's shared instance, the node accessors forward unchanged to XMLDictionary,
 * and only zvbrXMLString writes through ZVBRXMLDictionaryParser.
 */
#include "NSDictionary+ZVBRXMLDictionary.h"

#include "NSDictionary+XMLDictionary.h"
#include "ZVBRXMLDictionaryParser.h"

std::optional<QVariantMap> zvbrDictionaryWithXMLData(const QByteArray &data, QString *error)
{
    // Each call parses with its own copy, so nothing done here changes the shared parser.
    const ZVBRXMLDictionaryParser copy = ZVBRXMLDictionaryParser::sharedInstance();
    return copy.dictionaryWithData(data, error);
}

std::optional<QVariantMap> zvbrDictionaryWithXMLString(const QString &string, QString *error)
{
    const ZVBRXMLDictionaryParser copy = ZVBRXMLDictionaryParser::sharedInstance();
    return copy.dictionaryWithString(string, error);
}

std::optional<QVariantMap> zvbrDictionaryWithXMLFile(const QString &path, QString *error)
{
    const ZVBRXMLDictionaryParser copy = ZVBRXMLDictionaryParser::sharedInstance();
    return copy.dictionaryWithFile(path, error);
}

QVariantMap zvbrAttributes(const QVariantMap &node)
{
    return XMLDictionary::attributes(node);
}

QVariantMap zvbrChildNodes(const QVariantMap &node)
{
    return XMLDictionary::childNodes(node);
}

QVariantList zvbrComments(const QVariantMap &node)
{
    return XMLDictionary::comments(node);
}

QString zvbrNodeName(const QVariantMap &node)
{
    return XMLDictionary::nodeName(node);
}

QString zvbrInnerText(const QVariantMap &node)
{
    return XMLDictionary::innerText(node);
}

QString zvbrInnerXML(const QVariantMap &node)
{
    return XMLDictionary::innerXML(node);
}

QString zvbrXMLString(const QVariantMap &node)
{
    // There is no wrapper check here, unlike XMLDictionary::XMLString: a node holding a single
    // child is still written under its own name, or under "root".
    const QString name = XMLDictionary::nodeName(node);
    return ZVBRXMLDictionaryParser::XMLStringForNode(node,
                                                     name.isEmpty() ? QStringLiteral("root") : name);
}
