#include "DateReader.h"

#include "IcuDateLocale.h"
#include "InvisibleMarks.h"
#include "TwoDigitYear.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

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

QString fromUnicode(const icu::UnicodeString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getBuffer()), text.length());
}

// The text with the digits of every script (Arabic-Indic "١٥", Devanagari, Bengali...) as
// Latin ones: a user types either, whatever digits the locale writes.
QString withLatinDigits(const QString &text)
{
    QString latin;
    latin.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t point = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        if (QChar::isDigit(point)) {
            latin += QChar(u'0' + QChar::digitValue(point));
        } else {
            latin += c;
            if (pair)
                latin += text.at(i + 1);
        }
        if (pair)
            ++i;
    }
    return latin;
}

// The two forms read through ICU: the locale's numeric day-month-year form, and its long form
// as Qt writes it (Qt cannot read back the names it writes in some scripts, Adlam's).
enum class IcuForm { Numeric, Long };

// The ICU pattern of a Qt date format: Qt's "dddd" and "ddd" name the weekday, "yyyy" is the
// year written whole.
icu::UnicodeString icuPatternOf(const QString &qtFormat)
{
    QString pattern = qtFormat;
    pattern.replace(QLatin1String("dddd"), QLatin1String("EEEE"))
        .replace(QLatin1String("ddd"), QLatin1String("EEE"))
        .replace(QLatin1String("yyyy"), QLatin1String("y"));
    return toUnicode(pattern);
}

// A form of the locale as ICU reads it, with Latin digits and without the locale's invisible
// marks; one per locale and form, made once.
const icu::SimpleDateFormat *icuFormatter(const QLocale &locale, IcuForm form)
{
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    const QString key = locale.bcp47Name() + (form == IcuForm::Long ? u'L' : u'N');
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return found->get();
    std::shared_ptr<icu::SimpleDateFormat> formatter;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icuLocale = icuDateLocale(locale);
    icuLocale.setKeywordValue("numbers", "latn", status);
    icu::UnicodeString pattern;
    if (form == IcuForm::Long) {
        pattern = icuPatternOf(locale.dateFormat(QLocale::LongFormat));
    } else {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        if (U_SUCCESS(status))
            pattern = generator->getBestPattern(icu::UnicodeString(u"dMy"), status);
        // Leading zeros are the writer's choice: "dd/MM/y" reads "1/2/25" too.
        pattern.findAndReplace(icu::UnicodeString(u"dd"), icu::UnicodeString(u"d"));
        pattern.findAndReplace(icu::UnicodeString(u"MM"), icu::UnicodeString(u"M"));
    }
    if (U_SUCCESS(status)) {
        auto made = std::make_shared<icu::SimpleDateFormat>(
            toUnicode(InvisibleMarks::removed(fromUnicode(pattern))), icuLocale, status);
        if (U_SUCCESS(status)) {
            // Read in UTC so the day read is the day written, whatever the time zone.
            made->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
            made->setLenient(false);
            formatter = std::move(made);
        }
    }
    if (cache.size() >= 128)
        cache.clear();
    cache.insert(key, formatter);
    return formatter.get();
}

// The locale's numeric day-month-year pattern ("d/M/y" in Australia, "dd.MM.y" in Germany),
// where "y" reads a two-digit year in the formatter's window and a longer one as written, in
// the Gregorian calendar the field shows (a Thai "13/12/25" is 2025, not Buddhist 2525); or
// its long form. `text` has Latin digits and no invisible marks.
std::optional<QDate> dateInIcuForm(const QString &text, const QLocale &locale, IcuForm form)
{
    const icu::SimpleDateFormat *shared = icuFormatter(locale, form);
    if (!shared)
        return std::nullopt;
    // The window moves with the clock: set on a copy, so the one kept stays as made.
    icu::SimpleDateFormat formatter(*shared);
    UErrorCode status = U_ZERO_ERROR;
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
std::optional<QDate> dateInFormat(const QString &text, const QLocale &locale, const QString &markedFormat)
{
    const QString format = InvisibleMarks::removed(markedFormat);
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

// The ways a date is written, tried in turn on text without invisible marks: the locale's
// short form as Qt has it (the form the field shows), its numeric form as ICU has it (where the
// two sources disagree on the order of day and month, the one the user sees wins), its long
// form, ISO.
std::optional<QDate> readUnmarked(const QString &text, const QLocale &locale)
{
    const QString latin = withLatinDigits(text);
    // Qt reads the locale's own digits and Latin ones.
    QStringList variants {text};
    if (latin != text)
        variants << latin;
    for (const QString &variant : std::as_const(variants)) {
        if (const auto date = dateInFormat(variant, locale, locale.dateFormat(QLocale::ShortFormat)))
            return date;
    }
    // ICU takes the C locale for American English; Qt's C locale writes day first.
    if (locale.language() != QLocale::C) {
        if (const auto date = dateInIcuForm(latin, locale, IcuForm::Numeric))
            return date;
    }
    // Long forms name the month and write the year whole; Qt reads the names of months only
    // as the locale writes them.
    const QString longFormat = InvisibleMarks::removed(locale.dateFormat(QLocale::LongFormat));
    for (const QString &variant : std::as_const(variants)) {
        const QDate longForm = locale.toDate(variant, longFormat);
        if (longForm.isValid())
            return longForm;
    }
    if (locale.language() != QLocale::C) {
        if (const auto date = dateInIcuForm(latin, locale, IcuForm::Long))
            return date;
    }
    const QDate iso = QDate::fromString(latin, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

QString unmarkedTrimmed(const QString &text)
{
    return InvisibleMarks::removed(text).trimmed();
}

} // namespace

namespace DateReader {

std::optional<QDate> read(const QString &text, const QLocale &locale)
{
    const QString unmarked = unmarkedTrimmed(text);
    if (unmarked.isEmpty())
        return std::nullopt;
    return readUnmarked(unmarked, locale);
}

std::optional<QDate> read(const QString &text, const QLocale &locale, const QString &fieldFormat)
{
    const QString unmarked = unmarkedTrimmed(text);
    if (unmarked.isEmpty())
        return std::nullopt;
    if (const auto date = readUnmarked(unmarked, locale))
        return date;
    if (fieldFormat.isEmpty())
        return std::nullopt;
    if (const auto date = dateInFormat(unmarked, locale, fieldFormat))
        return date;
    return dateInFormat(withLatinDigits(unmarked), locale, fieldFormat);
}

} // namespace DateReader
