#include "NSDate+ZVKF.h"

#include "CalendarDay.h"
#include "Clock.h"
#include "TwoDigitYear.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

int firstMonthOfQuarter(const QDateTime &date)
{
    return (zvbrQuarter(date) - 1) * 3 + 1;
}

icu::UnicodeString toUnicode(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// The locale's numeric day-month-year pattern ("d/M/y" in Australia, "dd.MM.y" in Germany),
// where "y" reads a two-digit year in the formatter's window and a longer one as written.
std::optional<QDate> dateInLocaleNumericForm(const QString &text, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"dMy"), status);
    if (U_FAILURE(status))
        return std::nullopt;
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

// The locale's short form as Qt knows it (the C locale's "d/M/yy" too, which ICU has not):
// the year written whole, or in two digits read in the same window.
std::optional<QDate> dateInShortForm(const QString &text, const QLocale &locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QString fullYear = shortFormat;
    if (TwoDigitYear::formatHasTwoDigitYear(shortFormat))
        fullYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    const QDate whole = locale.toDate(text, fullYear);
    if (whole.isValid())
        return whole;
    if (!TwoDigitYear::formatHasTwoDigitYear(shortFormat))
        return std::nullopt;
    // Qt reads "yy" in the 1900s; the window decides the century instead.
    const QDate date = TwoDigitYear::inWindow(locale.toDate(text, shortFormat));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

std::optional<QDate> zvbrDateFromText(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // ICU takes the C locale for American English; Qt's C locale writes day first.
    if (locale.language() != QLocale::C) {
        if (const auto date = dateInLocaleNumericForm(trimmed, locale))
            return date;
    }
    if (const auto date = dateInShortForm(trimmed, locale))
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

bool zvbrIsWeekend(const QDateTime &date)
{
    const int day = CalendarDay::dayOf(date).dayOfWeek();
    return day == Qt::Saturday || day == Qt::Sunday;
}

int zvbrQuarter(const QDateTime &date)
{
    return (CalendarDay::dayOf(date).month() - 1) / 3 + 1;
}

QDateTime zvbrDateAsBeginingOfQuarter(const QDateTime &date)
{
    const QDate first(CalendarDay::dayOf(date).year(), firstMonthOfQuarter(date), 1);
    return CalendarDay::startOf(first);
}

QDateTime zvbrDateAsEndOfQuarter(const QDateTime &date)
{
    const QDate lastMonth(CalendarDay::dayOf(date).year(), firstMonthOfQuarter(date) + 2, 1);
    return CalendarDay::endOf(lastMonth.addDays(lastMonth.daysInMonth() - 1));
}

double zvbrJSTimestamp(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch());
}

qint64 zvbrDaysSinceDate(const QDateTime &date)
{
    // From the last moment of the date's day to the first of today: a day later than the
    // date's own, less a moment, so completed days are one fewer than the calendar distance.
    const QDate day = CalendarDay::dayOf(date);
    const QDate today = CalendarDay::dayOf(Clock::current().now());
    const qint64 distance = day.daysTo(today);
    return distance > 0 ? distance - 1 : distance;
}
