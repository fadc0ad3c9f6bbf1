/*
 * Looks up a currency code's decimal places in ICU and caches each answer by its trimmed,
 * upper-cased code behind a mutex.
 */
#include "CurrencyPlaces.h"

#include <QHash>
#include <QMutex>
#include <string>
#include <unicode/ucurr.h>

namespace {

constexpr int TwoPlaces = 2;

} // namespace

int currencyDecimalPlaces(const QString &currencyCode)
{
    const QString code = currencyCode.trimmed().toUpper();
    // A code that is not three characters long, empty included, gets 2 with no lookup and no cache
    // entry.
    if (code.size() != 3)
        return TwoPlaces;
    static QMutex mutex;
    static QHash<QString, int> known;
    // One lock covers both the lookup and the insert, so concurrent callers share the cache.
    QMutexLocker locker(&mutex);
    const auto found = known.constFind(code);
    if (found != known.cend())
        return *found;
    const std::u16string text = code.toStdU16String();
    UErrorCode status = U_ZERO_ERROR;
    int32_t places = ucurr_getDefaultFractionDigits(text.c_str(), &status);
    // ICU answers 2 for a code it does not know; a failure reads the same.
    if (U_FAILURE(status) || places < 0 || places > 6)
        places = TwoPlaces;
    known.insert(code, places);
    return places;
}
