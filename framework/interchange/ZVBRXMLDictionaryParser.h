#pragma once

#include "XMLDictionaryBuilder.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The smaller XML-to-dictionary converter: as XMLDictionaryParser, but a leaf element without
// text stays an empty element (nothing is stripped) and the root is never wrapped. A parser is
// a plain value: copies carry every option. Malformed XML gives none, never a partial tree.
class ZVBRXMLDictionaryParser
{
public:
    ZVBRXMLDictionaryParser();

    // The default parser, made once.
    static const ZVBRXMLDictionaryParser &sharedInstance();

    bool collapseTextNodes() const { return m_options.collapseTextNodes; }
    void setCollapseTextNodes(bool on) { m_options.collapseTextNodes = on; }
    bool trimWhiteSpace() const { return m_options.trimWhiteSpace; }
    void setTrimWhiteSpace(bool on) { m_options.trimWhiteSpace = on; }
    bool alwaysUseArrays() const { return m_options.alwaysUseArrays; }
    void setAlwaysUseArrays(bool on) { m_options.alwaysUseArrays = on; }
    bool preserveComments() const { return m_options.preserveComments; }
    void setPreserveComments(bool on) { m_options.preserveComments = on; }
    int attributesMode() const { return m_options.attributesMode; }
    void setAttributesMode(int mode) { m_options.attributesMode = mode; }
    int nodeNameMode() const { return m_options.nodeNameMode; }
    void setNodeNameMode(int mode) { m_options.nodeNameMode = mode; }

    std::optional<QVariantMap> dictionaryWithData(const QByteArray &data,
                                                  QString *error = nullptr) const;
    std::optional<QVariantMap> dictionaryWithString(const QString &string,
                                                    QString *error = nullptr) const;
    std::optional<QVariantMap> dictionaryWithFile(const QString &path,
                                                  QString *error = nullptr) const;

    static QString XMLStringForNode(const QVariant &node, const QString &nodeName);

private:
    XMLDictionaryBuilder::Options m_options;
};
