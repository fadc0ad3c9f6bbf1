#pragma once

#include "XMLDictionaryBuilder.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class QXmlStreamReader;

// Turns an XML document into nested dictionaries (QVariantMap), lists and strings:
// an element is a dictionary with its children under their names (a list when a name
// repeats), its attributes as "_" + name keys, its text under "__text", and the root's name
// under "__name"; a leaf element holding only text becomes that text. The options below
// change each of these. A parser is a plain value: copies carry every option.
//
// Malformed XML gives none (and an error text), never a partial tree.
class XMLDictionaryParser
{
public:
    // The default parser, made once.
    static const XMLDictionaryParser &sharedInstance();

    bool collapseTextNodes() const { return m_options.collapseTextNodes; }
    void setCollapseTextNodes(bool on) { m_options.collapseTextNodes = on; }
    bool stripEmptyNodes() const { return m_options.stripEmptyNodes; }
    void setStripEmptyNodes(bool on) { m_options.stripEmptyNodes = on; }
    bool trimWhiteSpace() const { return m_options.trimWhiteSpace; }
    void setTrimWhiteSpace(bool on) { m_options.trimWhiteSpace = on; }
    bool alwaysUseArrays() const { return m_options.alwaysUseArrays; }
    void setAlwaysUseArrays(bool on) { m_options.alwaysUseArrays = on; }
    bool preserveComments() const { return m_options.preserveComments; }
    void setPreserveComments(bool on) { m_options.preserveComments = on; }
    bool wrapRootNode() const { return m_options.wrapRootNode; }
    void setWrapRootNode(bool on) { m_options.wrapRootNode = on; }
    // XMLDictionaryAttributesMode; other values drop attributes.
    int attributesMode() const { return m_options.attributesMode; }
    void setAttributesMode(int mode) { m_options.attributesMode = mode; }
    // XMLDictionaryNodeNameMode.
    int nodeNameMode() const { return m_options.nodeNameMode; }
    void setNodeNameMode(int mode) { m_options.nodeNameMode = mode; }

    // Reads the reader to its end.
    std::optional<QVariantMap> dictionaryWithParser(QXmlStreamReader &parser,
                                                    QString *error = nullptr) const;
    std::optional<QVariantMap> dictionaryWithData(const QByteArray &data,
                                                  QString *error = nullptr) const;
    std::optional<QVariantMap> dictionaryWithString(const QString &string,
                                                    QString *error = nullptr) const;
    // The file's contents; none when it cannot be read.
    std::optional<QVariantMap> dictionaryWithFile(const QString &path,
                                                  QString *error = nullptr) const;

    // XML text of a node under the name: a list writes each entry under the name, a
    // dictionary an element with its attributes and inner XML, anything else an element
    // holding its encoded text.
    static QString XMLStringForNode(const QVariant &node, const QString &nodeName);

protected:
    XMLDictionaryBuilder::Options m_options;
};
