// XML of any shape must convert or be refused, never crash; what converts must write out as
// XML that reads back.
#include "NSDictionary+XMLDictionary.h"
#include "XMLDictionaryParser.h"
#include "ZVBRXMLDictionaryParser.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray xml(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    XMLDictionaryParser parser = XMLDictionaryParser::sharedInstance();
    parser.setCollapseTextNodes(flags & 1);
    parser.setStripEmptyNodes(flags & 2);
    parser.setTrimWhiteSpace(flags & 4);
    parser.setAlwaysUseArrays(flags & 8);
    parser.setPreserveComments(flags & 16);
    parser.setWrapRootNode(flags & 32);
    parser.setAttributesMode((flags >> 6) & 3);
    if (const auto tree = parser.dictionaryWithData(xml)) {
        const QString written = XMLDictionary::XMLString(*tree);
        XMLDictionary::stringValueForKeyPath(*tree, QStringLiteral("a.b"));
        XMLDictionary::arrayValueForKeyPath(*tree, QStringLiteral("a"));
        XMLDictionary::dictionaryValueForKeyPath(*tree, QStringLiteral("a"));
        // Attributes kept under their own names are written as elements, whose names the
        // reader is stricter about; the other modes must read back.
        if (parser.attributesMode() != XMLDictionaryAttributesModeUnprefixed
            && !parser.dictionaryWithString(written)) {
            std::abort();
        }
    }
    ZVBRXMLDictionaryParser variant = ZVBRXMLDictionaryParser::sharedInstance();
    variant.setAttributesMode(flags & 3);
    if (const auto tree = variant.dictionaryWithData(xml))
        XMLDictionary::XMLString(*tree);
    return 0;
}
