#include "IcuDateLocale.h"

icu::Locale icuDateLocale(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The language tag, not the name: the name leaves the script out.
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        result = icu::Locale(locale.name().toLatin1().constData());
    UErrorCode keywordStatus = U_ZERO_ERROR;
    result.setKeywordValue("calendar", "gregorian", keywordStatus);
    return result;
}
