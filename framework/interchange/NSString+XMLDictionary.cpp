/*
 * Escapes the five XML special characters in text.
 */
#include "NSString+XMLDictionary.h"

namespace XMLDictionary {

QString XMLEncodedString(const QString &text)
{
    QString encoded = text;
    // '&' is replaced first, or the '&' of each entity added later would be escaped again, turning
    // "&lt;" into "&amp;lt;".
    encoded.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    encoded.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    encoded.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    encoded.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    encoded.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return encoded;
}

} // namespace XMLDictionary
