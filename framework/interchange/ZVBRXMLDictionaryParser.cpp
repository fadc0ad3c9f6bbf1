#include "ZVBRXMLDictionaryParser.h"

#include "XMLDictionaryParser.h"

#include <QFile>
#include <QXmlStreamReader>

ZVBRXMLDictionaryParser::ZVBRXMLDictionaryParser()
{
    m_options.stripEmptyNodes = false;
    m_options.wrapRootNode = false;
    m_options.keepsEmptyLeaves = true;
}

const ZVBRXMLDictionaryParser &ZVBRXMLDictionaryParser::sharedInstance()
{
    static const ZVBRXMLDictionaryParser shared;
    return shared;
}

std::optional<QVariantMap> ZVBRXMLDictionaryParser::dictionaryWithData(const QByteArray &data,
                                                                       QString *error) const
{
    QXmlStreamReader reader(data);
    return XMLDictionaryBuilder::build(reader, m_options, error);
}

std::optional<QVariantMap> ZVBRXMLDictionaryParser::dictionaryWithString(const QString &string,
                                                                         QString *error) const
{
    // The string holds characters already: the encoding its declaration names was the one of
    // the bytes it was read from, so the declaration is not followed.
    QXmlStreamReader reader(string);
    return XMLDictionaryBuilder::build(reader, m_options, error);
}

std::optional<QVariantMap> ZVBRXMLDictionaryParser::dictionaryWithFile(const QString &path,
                                                                       QString *error) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QXmlStreamReader reader(&file);
    return XMLDictionaryBuilder::build(reader, m_options, error);
}

QString ZVBRXMLDictionaryParser::XMLStringForNode(const QVariant &node, const QString &nodeName)
{
    return XMLDictionaryParser::XMLStringForNode(node, nodeName);
}
