/*
 * Feeds XML from a reader, bytes, a string or a file to XMLDictionaryBuilder with the parser's
 * options, and writes a dictionary tree back out as XML text. Each dictionaryWith* call makes its
 * own reader and reads it to the end, so one parser can be used again and again.
 */
#include "XMLDictionaryParser.h"

#include "NSDictionary+XMLDictionary.h"
#include "NSString+XMLDictionary.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

const XMLDictionaryParser &XMLDictionaryParser::sharedInstance()
{
    // A function-local static is built on first use with the default options; C++ runs its
    // initialization once, even across threads.
    static const XMLDictionaryParser shared;
    return shared;
}

std::optional<QVariantMap> XMLDictionaryParser::dictionaryWithParser(QXmlStreamReader &parser,
                                                                     QString *error) const
{
    return XMLDictionaryBuilder::build(parser, m_options, error);
}

std::optional<QVariantMap> XMLDictionaryParser::dictionaryWithData(const QByteArray &data,
                                                                   QString *error) const
{
    // From bytes, the reader works out the encoding itself, from a byte-order mark or the XML
    // declaration.
    QXmlStreamReader reader(data);
    return dictionaryWithParser(reader, error);
}

std::optional<QVariantMap> XMLDictionaryParser::dictionaryWithString(const QString &string,
                                                                     QString *error) const
{
    // The string holds characters already: the encoding its declaration names was the one of
    // the bytes it was read from, so the declaration is not followed.
    QXmlStreamReader reader(string);
    return dictionaryWithParser(reader, error);
}

std::optional<QVariantMap> XMLDictionaryParser::dictionaryWithFile(const QString &path,
                                                                   QString *error) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QXmlStreamReader reader(&file);
    return dictionaryWithParser(reader, error);
}

QString XMLDictionaryParser::XMLStringForNode(const QVariant &node, const QString &nodeName)
{
    // A QStringList counts as a list too, each string written as its own element: ["a", "b"] under
    // "x" gives "<x>a</x>\n<x>b</x>".
    if (node.metaType() == QMetaType::fromType<QVariantList>()
        || node.metaType() == QMetaType::fromType<QStringList>()) {
        QStringList parts;
        for (const QVariant &entry : node.toList())
            parts << XMLStringForNode(entry, nodeName);
        return parts.join(QLatin1Char('\n'));
    }
    if (node.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = node.toMap();
        QString attributeText;
        const QVariantMap attributes = XMLDictionary::attributes(map);
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            // Multi-argument arg() substitutes in one pass, so a "%1" inside an encoded value is
            // not replaced again.
            attributeText += QStringLiteral(" %1=\"%2\"")
                                 .arg(XMLDictionary::XMLEncodedString(it.key()),
                                      XMLDictionary::XMLEncodedString(it.value().toString()));
        }
        const QString inner = XMLDictionary::innerXML(map);
        // Empty inner XML gives a self-closing element.
        if (!inner.isEmpty())
            return QStringLiteral("<%1%2>%3</%1>").arg(nodeName, attributeText, inner);
        return QStringLiteral("<%1%2/>").arg(nodeName, attributeText);
    }
    // Scalars are written through toString(), encoded.
    return QStringLiteral("<%1>%2</%1>")
        .arg(nodeName, XMLDictionary::XMLEncodedString(node.toString()));
}
