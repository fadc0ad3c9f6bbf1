#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Reading and writing the dictionaries ZVBRXMLDictionaryParser makes; as the XMLDictionary
// functions, but zvbrXMLString always writes the element under its name (or "root").

// Parsed with a copy of ZVBRXMLDictionaryParser::sharedInstance(); none for malformed XML.
std::optional<QVariantMap> zvbrDictionaryWithXMLData(const QByteArray &data,
                                                     QString *error = nullptr);
std::optional<QVariantMap> zvbrDictionaryWithXMLString(const QString &string,
                                                       QString *error = nullptr);
std::optional<QVariantMap> zvbrDictionaryWithXMLFile(const QString &path,
                                                     QString *error = nullptr);

QVariantMap zvbrAttributes(const QVariantMap &node);
QVariantMap zvbrChildNodes(const QVariantMap &node);
QVariantList zvbrComments(const QVariantMap &node);
QString zvbrNodeName(const QVariantMap &node);
QString zvbrInnerText(const QVariantMap &node);
QString zvbrInnerXML(const QVariantMap &node);
QString zvbrXMLString(const QVariantMap &node);
