#include "NSString+ZVBRXMLDictionary.h"

#include "NSString+XMLDictionary.h"

QString zvbrXMLEncodedString(const QString &text)
{
    return XMLDictionary::XMLEncodedString(text);
}
