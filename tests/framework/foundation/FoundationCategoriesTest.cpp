#include "Decimal.h"
#include "FakeClock.h"
#include "NSArray+ZVKFReverse.h"
#include "NSAttributedString+ZVKF.h"
#include "NSData+ZVKF.h"
#include "NSDate+ZVKF.h"
#include "NSJSONSerialization+ZVKF.h"
#include "NSMutableArray+ZVKF.h"
#include "NSObject+ZVKF.h"
#include "NSObject+ZVKFErrorHandling.h"
#include "NSString+ZVKF.h"
#include "ZVBRPluginSession.h"
#include "ZVBRTimer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QDateTime local(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toUTC();
}

} // namespace

TEST(NSDateZVKF, Quarters)
{
    const struct
    {
        QDateTime date;
        int quarter;
        QDate first;
        QDate last;
    } cases[] = {
        {local(2024, 1, 1, 0, 0), 1, QDate(2024, 1, 1), QDate(2024, 3, 31)},
        {local(2024, 2, 29), 1, QDate(2024, 1, 1), QDate(2024, 3, 31)},
        {local(2024, 9, 30, 23, 59), 3, QDate(2024, 7, 1), QDate(2024, 9, 30)},
        {local(2023, 11, 15), 4, QDate(2023, 10, 1), QDate(2023, 12, 31)},
        {local(2024, 4, 1), 2, QDate(2024, 4, 1), QDate(2024, 6, 30)},
    };
    for (const auto &c : cases) {
        const std::string name = c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(zvbrQuarter(c.date), c.quarter) << name;
        const QDateTime begin = zvbrDateAsBeginingOfQuarter(c.date).toLocalTime();
        EXPECT_EQ(begin.date(), c.first) << name;
        EXPECT_EQ(begin.time(), QTime(0, 0)) << name;
        const QDateTime end = zvbrDateAsEndOfQuarter(c.date).toLocalTime();
        EXPECT_EQ(end.date(), c.last) << name;
        EXPECT_EQ(end.time(), QTime(23, 59, 59, 999)) << name;
        EXPECT_EQ(zvbrDateAsEndOfQuarter(c.date).timeSpec(), Qt::UTC) << name;
    }
}

TEST(NSDateZVKF, WeekendsAndTimestamps)
{
    EXPECT_TRUE(zvbrIsWeekend(local(2024, 1, 13)));  // Saturday
    EXPECT_TRUE(zvbrIsWeekend(local(2024, 1, 14)));  // Sunday
    EXPECT_FALSE(zvbrIsWeekend(local(2024, 1, 15))); // Monday
    EXPECT_FALSE(zvbrIsWeekend(local(2024, 1, 12))); // Friday
    EXPECT_EQ(zvbrJSTimestamp(QDateTime(QDate(1970, 1, 2), QTime(0, 0, 0, 500), Qt::UTC)), 86400500.0);
}

TEST(NSDateZVKF, DaysSinceCountsCompletedDays)
{
    FakeClock clock(local(2024, 3, 15, 9, 30));
    const struct
    {
        QDateTime date;
        qint64 days;
    } cases[] = {
        {local(2024, 3, 15, 23, 0), 0}, // today
        {local(2024, 3, 14, 1, 0), 0},  // yesterday
        {local(2024, 3, 13), 1},
        {local(2024, 3, 12, 0, 0), 2},   // three days ago
        {local(2024, 2, 15), 28},       // across the end of February in a leap year
        {local(2024, 3, 16), -1},       // tomorrow
        {local(2024, 3, 18), -3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zvbrDaysSinceDate(c.date), c.days) << c.date.toString(Qt::ISODate).toStdString();
}

// A date the user wrote reads as the locale's formatter reads it: a two-digit year in the 100
// years from 80 years before today, a year written whole as written, anything else no date.
TEST(NSDateZVKF, DateFromTextReadsTwoDigitYearsInTheFormattersWindow)
{
    FakeClock clock(local(2026, 12, 13, 9, 0));
    const struct
    {
        const char *locale;
        const char *text;
        QDate expected; // invalid: no date
    } cases[] = {
        {"en_AU", "1/2/25", QDate(2025, 2, 1)},
        {"en_AU", "01/02/25", QDate(2025, 2, 1)},
        {"en_AU", "1/2/2025", QDate(2025, 2, 1)},
        {"en_AU", "1/2/46", QDate(2046, 2, 1)},
        {"en_AU", "1/2/47", QDate(1947, 2, 1)},
        {"en_AU", "1/2/99", QDate(1999, 2, 1)},
        {"en_AU", " 31/12/00 ", QDate(2000, 12, 31)},
        {"en_AU", "Saturday, 1 February 2025", QDate(2025, 2, 1)},
        {"en_AU", "2025-02-01", QDate(2025, 2, 1)},
        {"en_US", "2/1/25", QDate(2025, 2, 1)},
        {"en_GB", "01/02/25", QDate(2025, 2, 1)},
        {"de_DE", "01.02.25", QDate(2025, 2, 1)},
        {"de_DE", "1.2.2025", QDate(2025, 2, 1)},
        {"C", "3 Feb 2025", QDate(2025, 2, 3)},
        {"en_AU", "32/1/25", QDate()},
        {"en_AU", "1/13/25", QDate()},
        {"en_AU", "1/2/25 and more", QDate()},
        {"en_AU", "not a date", QDate()},
        {"en_AU", "", QDate()},
    };
    for (const auto &c : cases) {
        const std::optional<QDate> date = zvbrDateFromText(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale)));
        const std::string name = std::string(c.locale) + " \"" + c.text + "\"";
        if (c.expected.isValid()) {
            ASSERT_TRUE(date.has_value()) << name;
            EXPECT_EQ(*date, c.expected) << name << " read as " << date->toString(Qt::ISODate).toStdString();
        } else {
            EXPECT_FALSE(date.has_value()) << name << " read as " << date->toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(NSStringZVKF, Resemblance)
{
    const struct
    {
        const char *a;
        const char *b;
        double similarity;
    } cases[] = {
        {"abc", "abc", 1.0},
        {"abc", "xyz", 0.0},
        {"", "", 1.0},
        {"", "abc", 0.5},
        {"abc", "", 0.5},
        {"abcd", "abcx", 0.75}, // d = -3 + 1 = -2: 0.5 + 2/8
        {"ab", "abcd", 0.5},    // -2 + 2 = 0
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(zvbrResemblesString(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.similarity)
            << c.a << " / " << c.b;
}

TEST(NSStringZVKF, SubstringsAndXMLEscaping)
{
    EXPECT_TRUE(containsSubstring(QStringLiteral("Invoice 12"), QStringLiteral("ice 1")));
    EXPECT_FALSE(containsSubstring(QStringLiteral("Invoice"), QStringLiteral("invoice")));
    EXPECT_FALSE(containsSubstring(QStringLiteral("Invoice"), QString()));

    EXPECT_EQ(escapedForXML(QStringLiteral("a<b")), QStringLiteral("a&lt;b"));
    EXPECT_EQ(escapedForXML(QStringLiteral("&lt; \"x\" 'y' > a/b")),
              QStringLiteral("&amp;lt; &quot;x&quot; &apos;y&apos; &gt; a&#47;b"));
    EXPECT_EQ(escapedForXMLAmpersandOnly(QStringLiteral("R&D <x>")), QStringLiteral("R&amp;D <x>"));
}

TEST(ArrayCategories, ReverseAndConditionalAdd)
{
    const QList<int> empty;
    EXPECT_EQ(reversedArray(QList<int>{1, 2, 3}), (QList<int>{3, 2, 1}));
    EXPECT_TRUE(reversedArray(empty).isEmpty());

    for (const QList<int> &list : {QList<int>{}, QList<int>{1}, QList<int>{1, 2}, QList<int>{1, 2, 3, 4, 5}}) {
        QList<int> reversed = list;
        zvbrReverse(reversed);
        EXPECT_EQ(reversed, reversedArray(list)) << list.size() << " elements";
    }

    QVariantList values{1};
    zvbrConditionallyAddObject(values, QVariant());
    EXPECT_EQ(values.size(), 1) << "none leaves the list unchanged";
    zvbrConditionallyAddObject(values, QVariant(QStringLiteral("x")));
    EXPECT_EQ(values, (QVariantList{1, QStringLiteral("x")}));

    QList<std::shared_ptr<int>> pointers;
    zvbrConditionallyAddObject(pointers, std::shared_ptr<int>());
    zvbrConditionallyAddObject(pointers, std::make_shared<int>(4));
    EXPECT_EQ(pointers.size(), 1);
}

TEST(NSObjectZVKF, ErrorsCarryTheClassNameAndWhatWasGiven)
{
    QTimer receiver;
    EXPECT_EQ(zvbrErrorDomain(receiver), QStringLiteral("QTimer"));

    const ZVBRError cause = zvbrMakeErrorWithCode(receiver, 3, QStringLiteral("Disk full"));
    const ZVBRError error = zvbrMakeErrorWithCode(receiver, 7, QStringLiteral("Could not save"),
                                                  QStringLiteral("Free some space"), cause);
    EXPECT_EQ(error.domain, QStringLiteral("QTimer"));
    EXPECT_EQ(error.code, 7);
    EXPECT_EQ(error.description(), QStringLiteral("Could not save"));
    EXPECT_EQ(error.localizedRecoverySuggestion, QStringLiteral("Free some space"));
    ASSERT_NE(error.underlyingError, nullptr);
    EXPECT_EQ(error.underlyingError->code, 3);

    const ZVBRError bare = zvbrMakeErrorWithCode(receiver, 2, std::nullopt);
    EXPECT_FALSE(bare.localizedDescription.has_value());
    EXPECT_FALSE(bare.localizedRecoverySuggestion.has_value());
    EXPECT_EQ(bare.underlyingError, nullptr);
    EXPECT_EQ(bare.description(), QStringLiteral("QTimer error 2"));
}

TEST(NSObjectZVKF, ExtraReferencesKeepAnObjectAlive)
{
    auto object = std::make_shared<int>(5);
    std::weak_ptr<int> watch = object;
    const void *address = object.get();
    zvbrRetain(object);
    zvbrRetain(object);
    object.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(zvbrRetainCount(address), 2);
    zvbrRelease(address);
    EXPECT_FALSE(watch.expired());
    zvbrRelease(address);
    EXPECT_TRUE(watch.expired());
    zvbrRelease(address); // once more: nothing held, nothing happens
    EXPECT_EQ(zvbrRetainCount(address), 0);
}

TEST(NSJSONSerializationZVKF, ReadsAFileOrSaysWhy)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.json"));
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    for (const auto &[path, text] : {std::pair{good, QByteArray(R"({"price": 12.50})")},
                                     std::pair{bad, QByteArray(R"({"price": )")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const Json::ParseResult read = zvbrJSONObjectWithContentsOfFile(good);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value.toMap().value(QStringLiteral("price")).value<Decimal>().toString(), QStringLiteral("12.5"));

    const Json::ParseResult broken = zvbrJSONObjectWithContentsOfFile(bad);
    EXPECT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error.startsWith(QStringLiteral("JSONDeserializationError: "))) << broken.error.toStdString();

    const Json::ParseResult missing = zvbrJSONObjectWithContentsOfFile(dir.filePath(QStringLiteral("none.json")));
    EXPECT_TRUE(missing.error.startsWith(QStringLiteral("JSONDeserializationError: ")));
}

TEST(NSStringZVKF, FoldedForSearchIgnoresCaseAccentsAndCompatibilityForms)
{
    const struct {
        const char *text;
        const char *folded;
    } cases[] = {
        {"Élan", "elan"},         {"STRASSE", "strasse"},
        {"naïve café", "naive cafe"}, {"ﬁne", "fine"},      {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zvkfFoldedForSearch(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

TEST(NSAttributedStringZVKF, HyperlinkOverTheWholeText)
{
    QFont font(QStringLiteral("DejaVu Sans"), 17);
    const QTextDocumentFragment link = zvbrHyperlinkFromString(QStringLiteral("Open the guide"),
                                                               QUrl(QStringLiteral("https://example.com/a b")), &font);
    QTextDocument document;
    QTextCursor(&document).insertFragment(link);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Open the guide"));
    for (int position : {1, 7, 14}) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        const QTextCharFormat format = cursor.charFormat();
        EXPECT_TRUE(format.isAnchor()) << position;
        EXPECT_EQ(format.anchorHref(), QStringLiteral("https://example.com/a%20b")) << position;
        EXPECT_TRUE(format.fontUnderline()) << position;
        EXPECT_EQ(format.foreground().color(), QColor(Qt::blue)) << position;
        EXPECT_EQ(format.font().pointSize(), 17) << position;
    }
}

TEST(NSDataZVKF, AES256)
{
    const QByteArray plain("Vendamo data");
    const auto encrypted = zvbrAES256EncryptWithKey(plain, QStringLiteral("secret"));
    ASSERT_TRUE(encrypted.has_value());
    // The same bytes as any AES-256-CBC with the zero-filled key and a zero vector.
    EXPECT_EQ(encrypted->toHex(), QByteArray("73c824bf64b18d2e489cb61084698977"));
    EXPECT_EQ(zvbrAES256DecryptWithKey(*encrypted, QStringLiteral("secret")), plain);

    const struct
    {
        QByteArray data;
        QString key;
    } roundTrips[] = {
        {QByteArray(), QStringLiteral("k")},
        {QByteArray(16, 'x'), QString()},                          // a full block gains a padding block
        {QByteArray(1000, '\0'), QString(32, QLatin1Char('K'))},  // the longest key
        {QByteArray("ünïcödé"), QStringLiteral("schlüssel")},
    };
    for (const auto &c : roundTrips) {
        const auto sealed = zvbrAES256EncryptWithKey(c.data, c.key);
        ASSERT_TRUE(sealed.has_value()) << c.data.size();
        EXPECT_EQ(sealed->size(), (c.data.size() / 16 + 1) * 16) << c.data.size();
        EXPECT_EQ(zvbrAES256DecryptWithKey(*sealed, c.key), c.data) << c.data.size();
    }

    EXPECT_FALSE(zvbrAES256EncryptWithKey(plain, QString(33, QLatin1Char('K'))).has_value())
        << "a key longer than 32 bytes is refused, not cut";
    EXPECT_FALSE(zvbrAES256DecryptWithKey(QByteArray("not a multiple of 16"), QStringLiteral("secret")).has_value());
    EXPECT_NE(zvbrAES256DecryptWithKey(*encrypted, QStringLiteral("other")), std::optional<QByteArray>(plain));
}

TEST(ZVBRTimer, FiresOnceOrRepeatedlyAndStopsForGood)
{
    FakeClock clock;
    int calls = 0;
    auto once = ZVBRTimer::scheduledTimer(5000, false, [&](ZVBRTimer &timer) {
        ++calls;
        EXPECT_EQ(timer.userInfo(), QVariant(QStringLiteral("job")));
    }, QStringLiteral("job"));
    EXPECT_TRUE(once->isValid());
    EXPECT_EQ(once->interval(), 5000);
    EXPECT_EQ(once->fireDate(), clock.now().addSecs(5));
    once->fire();
    once->fire();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(once->isValid());
    EXPECT_FALSE(once->fireDate().isValid());

    int ticks = 0;
    auto repeating = ZVBRTimer::scheduledTimer(1000, true, [&](ZVBRTimer &) { ++ticks; });
    repeating->fire();
    clock.advanceSeconds(1);
    repeating->fire();
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(repeating->isValid());
    EXPECT_EQ(repeating->fireDate(), clock.now().addSecs(1));
    repeating->invalidate();
    repeating->fire();
    EXPECT_EQ(ticks, 2);
}

TEST(ZVBRTimer, RunsOnTheEventLoop)
{
    int calls = 0;
    auto timer = ZVBRTimer::scheduledTimer(0, false, [&](ZVBRTimer &) { ++calls; });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST(ZVBRTimer, SignOffInvalidatesARegisteredTimer)
{
    auto session = std::make_unique<ZVBRPluginSession>();
    ZVBRPluginSession::setSharedPluginSession(session.get());
    int calls = 0;
    std::weak_ptr<ZVBRTimer> watch;
    {
        auto timer = ZVBRTimer::scheduledTimer(60000, true, [&](ZVBRTimer &) { ++calls; });
        timer->registerWithSession();
        watch = timer;
    }
    ASSERT_FALSE(watch.expired()) << "the session holds it";
    EXPECT_TRUE(watch.lock()->isValid());
    std::shared_ptr<ZVBRTimer> kept = watch.lock();
    session->tearDown();
    EXPECT_FALSE(kept->isValid());
    kept->fire();
    EXPECT_EQ(calls, 0);
    ZVBRPluginSession::setSharedPluginSession(nullptr);
}
