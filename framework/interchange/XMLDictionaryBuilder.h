#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

class QXmlStreamReader;

// Reserved keys of the dictionaries XML is turned into.
inline constexpr char XMLDictionaryNameKey[] = "__name";
inline constexpr char XMLDictionaryAttributesKey[] = "__attributes";
inline constexpr char XMLDictionaryCommentsKey[] = "__comments";
inline constexpr char XMLDictionaryTextKey[] = "__text";
inline constexpr char XMLDictionaryAttributePrefix[] = "_";

// How attributes are kept: "_" + name keys, one "__attributes" dictionary, under their own
// names, or not at all.
enum XMLDictionaryAttributesMode : int {
    XMLDictionaryAttributesModePrefixed = 0,
    XMLDictionaryAttributesModeDictionary = 1,
    XMLDictionaryAttributesModeUnprefixed = 2,
    XMLDictionaryAttributesModeDiscard = 3,
};

// Which elements carry their name under "__name".
enum XMLDictionaryNodeNameMode : int {
    XMLDictionaryNodeNameModeRootOnly = 0,
    XMLDictionaryNodeNameModeAlways = 1,
    XMLDictionaryNodeNameModeNever = 2,
};

// Turns the events of an XML reader into nested dictionaries, lists and strings; the
// engine behind XMLDictionaryParser and ZVBRXMLDictionaryParser.
class XMLDictionaryBuilder
{
public:
    struct Options
    {
        bool collapseTextNodes = true;
        bool stripEmptyNodes = true;
        bool trimWhiteSpace = true;
        bool alwaysUseArrays = false;
        bool preserveComments = false;
        bool wrapRootNode = false;
        int attributesMode = XMLDictionaryAttributesModePrefixed;
        int nodeNameMode = XMLDictionaryNodeNameModeRootOnly;
        // The smaller variant: a leaf without text stays an empty element.
        bool keepsEmptyLeaves = false;
    };

    // Elements may nest this deep; deeper documents are refused rather than risking the stack.
    static constexpr int MaxDepth = 512;

    // Reads the reader to its end. None (and `error`) when the XML is not well formed, has
    // no root element or nests too deep.
    static std::optional<QVariantMap> build(QXmlStreamReader &reader, const Options &options,
                                            QString *error);
};
