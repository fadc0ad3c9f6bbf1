#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class QXmlStreamReader;

// Reading and writing the dictionaries XMLDictionaryParser makes. "None" results are empty
// values: an empty map or list, a null QString.
namespace XMLDictionary {

// Parsed with a copy of XMLDictionaryParser::sharedInstance(); none for malformed XML.
std::optional<QVariantMap> dictionaryWithXMLParser(QXmlStreamReader &parser,
                                                   QString *error = nullptr);
std::optional<QVariantMap> dictionaryWithXMLData(const QByteArray &data, QString *error = nullptr);
std::optional<QVariantMap> dictionaryWithXMLString(const QString &string,
                                                   QString *error = nullptr);
std::optional<QVariantMap> dictionaryWithXMLFile(const QString &path, QString *error = nullptr);

// The "__attributes" dictionary, else the "_"-prefixed keys without their prefix.
QVariantMap attributes(const QVariantMap &node);
// The entries that are neither reserved keys nor attributes.
QVariantMap childNodes(const QVariantMap &node);
QVariantList comments(const QVariantMap &node);
QString nodeName(const QVariantMap &node);
// "__text", runs joined by "\n"; null when there is none.
QString innerText(const QVariantMap &node);
// Comments, child elements and encoded text, joined by "\n".
QString innerXML(const QVariantMap &node);
// The whole element as XML, under its "__name" (or "root"); a dictionary holding nothing but
// one child element is a wrapper, and gives that element.
QString XMLString(const QVariantMap &node);

// The value at the key path, as a list (a value that is not one becomes its only entry).
QVariantList arrayValueForKeyPath(const QVariantMap &node, const QString &keyPath);
// The value at the key path as text: a list's first entry, an element's inner text.
QString stringValueForKeyPath(const QVariantMap &node, const QString &keyPath);
// The value at the key path as an element: a list's first entry; text becomes {"__text": text}.
QVariantMap dictionaryValueForKeyPath(const QVariantMap &node, const QString &keyPath);

} // namespace XMLDictionary
