#include "DateReader.h"

#include "IcuDateLocale.h"
#include "TwoDigitYear.h"

#include <QRegularExpression>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

icu::UnicodeString toUnicode(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// The locale's numeric day-month-year pattern ("d/M/y" in Australia, "dd.MM.y" in Germany),
// where "y" reads a two-digit year in the formatter's window and a longer one as written, in
// the Gregorian calendar the field shows (a Thai "13/12/25" is 2025, not Buddhist 2525).
std::optional<QDate> dateInLocaleNumericForm(const QString &text, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icuDateLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"dMy"), status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Leading zeros are the writer's choice: "dd/MM/y" reads "1/2/25" too.
    pattern.findAndReplace(icu::UnicodeString(u"dd"), icu::UnicodeString(u"d"));
    pattern.findAndReplace(icu::UnicodeString(u"MM"), icu::UnicodeString(u"M"));
    icu::SimpleDateFormat formatter(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Read in UTC so the day read is the day written, whatever the time zone.
    formatter.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    formatter.setLenient(false);
    formatter.set2DigitYearStart(UDate(TwoDigitYear::windowStart().startOfDay(Qt::UTC).toMSecsSinceEpoch()), status);
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString input = toUnicode(text);
    icu::ParsePosition position(0);
    const UDate parsed = formatter.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    const QDate date = QDateTime::fromMSecsSinceEpoch(qint64(parsed), Qt::UTC).date();
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// A Qt date format (the locale's short form as Qt knows it, the C locale's "d/M/yy" too, which
// ICU has not): the year written whole, or in two digits read in the same window.
std::optional<QDate> dateInFormat(const QString &text, const QLocale &locale, const QString &format)
{
    const bool twoDigitYear = TwoDigitYear::formatHasTwoDigitYear(format);
    // Leading zeros are the writer's choice ("dd.MM.yy" reads "1.2.25"); names of months and
    // days ("MMM", "dddd") stay as they are.
    static const QRegularExpression zeroPadded(QStringLiteral("(?<![dM])([dM])\\1(?![dM])"));
    const QString unpadded = QString(format).replace(zeroPadded, QStringLiteral("\\1"));
    QString fullYear = unpadded;
    if (twoDigitYear)
        fullYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // Qt's "yyyy" also takes "25" as the year 25: two digits are read in the window below.
    const QDate whole = locale.toDate(text, fullYear);
    if (whole.isValid() && whole.year() >= 100)
        return whole;
    QString shortYear = unpadded;
    if (!twoDigitYear)
        shortYear.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    // Qt reads "yy" in the 1900s; the window decides the century instead.
    const QDate date = TwoDigitYear::inWindow(locale.toDate(text, shortYear));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

namespace DateReader {

std::optional<QDate> read(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // ICU takes the C locale for American English; Qt's C locale writes day first.
    if (locale.language() != QLocale::C) {
        if (const auto date = dateInLocaleNumericForm(trimmed, locale))
            return date;
    }
    if (const auto date = dateInFormat(trimmed, locale, locale.dateFormat(QLocale::ShortFormat)))
        return date;
    // Long forms name the month and write the year whole.
    const QDate longForm = locale.toDate(trimmed, QLocale::LongFormat);
    if (longForm.isValid())
        return longForm;
    const QDate iso = QDate::fromString(trimmed, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

std::optional<QDate> read(const QString &text, const QLocale &locale, const QString &fieldFormat)
{
    if (const auto date = read(text, locale))
        return date;
    if (fieldFormat.isEmpty() || text.trimmed().isEmpty())
        return std::nullopt;
    return dateInFormat(text.trimmed(), locale, fieldFormat);
}

} // namespace DateReader
