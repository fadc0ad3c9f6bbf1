/*
 * Tests ZVBRNumberingManager, which forms document numbers from a per-type counter, a minimum
 * digit count, a prefix and a suffix that may hold date tokens. The settings live in a single
 * ConnectorMap row marked numberingConfig, whose foreignID holds a map keyed by type string.
 * Several managers or connections share that stored counter. Each test runs against the fixed
 * FakeClock made in SetUp, so date tokens always give the same text. configRows and storedConfig
 * read the row back to check what save wrote.
 */
#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "FakeClock.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "ZVBRNumberingManager.h"

#include <QSet>
#include <QTimeZone>
#include <thread>

namespace {

class NumberingTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // Noon here: numbers take the local day, which is the 7th in every zone.
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 7), QTime(12, 0)));
    }
    void TearDown() override
    {
        // The clock is dropped before the base fixture tears down, the reverse of the order in
        // which SetUp made them.
        clock.reset();
        DocumentsFixture::TearDown();
    }

    // The tests expect exactly one such row, created as soon as any manager is constructed.
    QList<std::shared_ptr<GWConnectorMap>> configRows() const
    {
        return db->context().objects<GWConnectorMap>(
            QStringLiteral("ConnectorMap"), QStringLiteral("foreignEntityType == 'numberingConfig'"));
    }
    // Parses the first row's foreignID into a map. With no row it returns an empty map, so a
    // comparison fails instead of dereferencing an empty list.
    QVariantMap storedConfig() const
    {
        const auto rows = configRows();
        return rows.isEmpty() ? QVariantMap() : zvbrJSONDictionaryForForeignID(*rows.first());
    }

    std::unique_ptr<FakeClock> clock;
};

} // namespace

// Constructing the manager alone creates the row. A type with nothing stored previews "1". The
// increment moves it to 2 in memory, and save writes only the touched type as {"1": {"nextNumber":
// 2}}. A second manager must reuse that row rather than add one.
TEST_F(NumberingTest, FirstNumberWithoutConfiguration)
{
    ZVBRNumberingManager manager;
    ASSERT_EQ(configRows().size(), 1);
    const auto row = configRows().first();
    EXPECT_EQ(row->foreignAppName(), "Vendamo");
    EXPECT_EQ(row->foreignDatabase(), "Vendamo");

    EXPECT_EQ(manager.nextNumberForTypeString("1"), "1");
    manager.incrementNextNumberForTypeString("1");
    EXPECT_EQ(manager.nextNumberValueForTypeString("1"), 2);
    ASSERT_TRUE(manager.save());
    EXPECT_EQ(storedConfig(), (QVariantMap{{"1", QVariantMap{{"nextNumber", 2}}}}));
    ZVBRNumberingManager another;
    EXPECT_EQ(configRows().size(), 1) << "the row is found again";
}

// Each case sets type "2" and checks the formed number. For example, "padded" widens 7 to four
// digits, 0007, while 12345 already has more than four and stays whole. Only known tokens between
// percent signs are replaced: %q% and %YYYY% stay literal, and lone percent signs pass through.
TEST_F(NumberingTest, FormsNumbers)
{
    const struct
    {
        const char *label;
        int minimumDigits;
        qint64 next;
        const char *prefix;
        const char *suffix;
        const char *expected;
    } cases[] = {
        {"padded", 4, 7, "", "", "0007"},
        {"longer than the minimum", 4, 12345, "", "", "12345"},
        {"year and month tokens", 2, 42, "INV-%yyyy%-", "/%MM%", "INV-2026-42/12"},
        {"unknown patterns stay", 1, 5, "%q%%YYYY%", "", "%q%%YYYY%5"},
        {"adjacent tokens", 1, 5, "%yy%%MM%-", "", "2612-5"},
        {"day and weekday", 1, 1, "%dd%%EEE%-", "", "07Mon-1"},
        {"percent signs alone", 1, 9, "50% ", " %", "50% 9 %"},
        {"no tokens", 3, 1, "SO", "X", "SO001X"},
    };
    for (const auto &c : cases) {
        // A fresh manager per case keeps one case's prefix or digits from reaching the next;
        // nothing is saved.
        ZVBRNumberingManager manager;
        manager.setMinimumNumberOfDigits(quint64(c.minimumDigits));
        manager.setNextNumberValue(c.next, "2");
        manager.setPrefix(QString::fromUtf8(c.prefix), "2");
        manager.setSuffix(QString::fromUtf8(c.suffix), "2");
        EXPECT_EQ(manager.nextNumberForTypeString("2"), c.expected) << c.label;
        // nextNumberForTypeString only previews, so a second call must not advance the counter.
        EXPECT_EQ(manager.nextNumberForTypeString("2"), c.expected) << c.label << ": asking again changes nothing";
    }
}

// A number's date tokens read the day as every screen and PDF of the program writes it: in the
// Gregorian calendar and in the locale's own script, whatever calendar ICU takes for the region.
TEST_F(NumberingTest, DateTokensWriteTheDayAsTheProgramShowsIt)
{
    const struct
    {
        const char *locale;
        const char *prefix;
        const char *expected;
    } cases[] = {
        {"th_TH", "%yyyy%-", "2026-1"},
        {"fa_IR", "%yyyy%/%MM%-", "\u06F2\u06F0\u06F2\u06F6/\u06F1\u06F2-1"},
        {"ar_SA", "%yyyy%-", "\u0662\u0660\u0662\u0666-1"},
        {"sr_Latn_RS", "%MMM%-", "dec-1"},
        {"uz_Cyrl_UZ", "%MMM%-", "\u0434\u0435\u043A-1"},
        {"de_DE", "%yyyy%-%MMM%-", "2026-Dez.-1"},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // The manager is made after the default locale changes, and each expected text depends on
        // that locale.
        ZVBRNumberingManager manager;
        manager.setPrefix(QString::fromLatin1(c.prefix), "2");
        const QString number = manager.nextNumberForTypeString("2");
        EXPECT_EQ(number, QString::fromUtf8(c.expected)) << c.locale << " forms " << number.toStdString();
    }
}

// An unknown type "4" has empty prefix and suffix, counter 1 and no stored data. A minimum of 0 is
// raised to 1, and that 1 is what save stores.
TEST_F(NumberingTest, MinimumDigitsAndDefaults)
{
    ZVBRNumberingManager manager;
    EXPECT_EQ(manager.minimumNumberOfDigits(), 1);
    EXPECT_EQ(manager.prefixForTypeString("4"), "");
    EXPECT_EQ(manager.suffixForTypeString("4"), "");
    EXPECT_EQ(manager.nextNumberValueForTypeString("4"), 1);
    EXPECT_TRUE(manager.numberingDataForTypeString("4").isEmpty());
    manager.setMinimumNumberOfDigits(0);
    EXPECT_EQ(manager.minimumNumberOfDigits(), 1);
    ASSERT_TRUE(manager.save());
    EXPECT_EQ(storedConfig().value("minimumNumberOfDigits").toLongLong(), 1);
}

// The increment changes only that manager's memory; unsaved, it is gone once the manager is
// destroyed.
TEST_F(NumberingTest, IncrementWithoutSaveIsLost)
{
    {
        ZVBRNumberingManager manager;
        manager.incrementNextNumberForTypeString("1");
    }
    ZVBRNumberingManager manager;
    EXPECT_EQ(manager.nextNumberForTypeString("1"), "1");
}

// Assigning hands out the number and stores the advanced counter for that type only. After two
// numbers for "1", type "2" still starts at 1 and a fresh manager previews "3" for "1".
TEST_F(NumberingTest, TypesCountSeparately)
{
    ZVBRNumberingManager manager;
    EXPECT_EQ(manager.assignNextNumberForTypeString("1"), "1");
    EXPECT_EQ(manager.assignNextNumberForTypeString("1"), "2");
    EXPECT_EQ(manager.assignNextNumberForTypeString("2"), "1");
    EXPECT_EQ(ZVBRNumberingManager().nextNumberForTypeString("1"), "3");
}

TEST_F(NumberingTest, TwoManagersNeverHandOutOneNumberTwice)
{
    ZVBRNumberingManager window1;
    ZVBRNumberingManager window2;
    EXPECT_EQ(window1.assignNextNumberForTypeString("2"), "1");
    // window2 was built before window1 assigned, yet gets 2: assigning reads the stored counter,
    // not the construction-time snapshot.
    EXPECT_EQ(window2.assignNextNumberForTypeString("2"), "2") << "the second reads the stored counter";
    // The store already holds 3 here, but window1's snapshot after its own assignment holds 2.
    EXPECT_EQ(window1.nextNumberForTypeString("2"), "2") << "a preview from its own snapshot";
    EXPECT_EQ(window1.assignNextNumberForTypeString("2"), "3");
    EXPECT_EQ(window1.nextNumberForTypeString("2"), "4") << "the snapshot follows the store";
}

TEST_F(NumberingTest, StaleSaveKeepsOtherCountersAndAddsIncrements)
{
    // panel snapshots counter 1 for type "1"; pdf then assigns 1 to 3, leaving 4 stored.
    ZVBRNumberingManager panel; // made before the documents were numbered
    ZVBRNumberingManager pdf;
    for (int i = 0; i < 3; ++i)
        pdf.assignNextNumberForTypeString("1");
    panel.setPrefix("Q-", "1");
    panel.setSuffix("-B", "5");
    // Saving panel's prefix and suffix must not write its stale counter of 1 back over the stored
    // 4.
    ASSERT_TRUE(panel.save());
    QVariantMap quote = storedConfig().value("1").toMap();
    EXPECT_EQ(quote.value("nextNumber").toLongLong(), 4) << "not wound back";
    EXPECT_EQ(quote.value("prefix"), "Q-");
    EXPECT_EQ(storedConfig().value("5").toMap().value("suffix"), "-B");

    // The old three-step road: the increment is added to the stored counter.
    ZVBRNumberingManager stale;
    pdf.assignNextNumberForTypeString("1");
    // The store holds 5 after pdf's assignment of 4; stale, made at 4, increments once in memory.
    // Its save adds that one increment to the stored 5, giving 6.
    stale.incrementNextNumberForTypeString("1");
    ASSERT_TRUE(stale.save());
    EXPECT_EQ(storedConfig().value("1").toMap().value("nextNumber").toLongLong(), 6);

    // A counter set by hand is taken as set.
    panel.setNextNumberValue(100, "1");
    ASSERT_TRUE(panel.save());
    EXPECT_EQ(ZVBRNumberingManager().nextNumberForTypeString("1"), "Q-100");
}

TEST_F(NumberingTest, UnreadableConfigurationGivesDefaults)
{
    {
        ZVBRNumberingManager manager;
    }
    // The row made by the inner block gets a foreignID that does not parse. A new manager falls
    // back to defaults for type "3" and can still assign and store onward.
    configRows().first()->setForeignID(QStringLiteral("{broken"));
    ASSERT_TRUE(save());
    ZVBRNumberingManager manager;
    EXPECT_EQ(manager.nextNumberForTypeString("3"), "1");
    EXPECT_EQ(manager.assignNextNumberForTypeString("3"), "1");
    EXPECT_EQ(manager.assignNextNumberForTypeString("3"), "2");
}

// Users on their own connections numbering at the same time get distinct numbers.
TEST(NumberingConcurrencyTest, ConcurrentUsersGetDistinctNumbers)
{
    // A file store lets each thread open its own connection to the same data through storeUrl.
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    {
        // The row is created once before the threads start, so they only read and update it.
        ZVBRNumberingManager first(&db.context()); // the configuration row exists from here
    }
    constexpr int Users = 4;
    constexpr int NumbersEach = 15;
    // Each thread writes only its own slot in taken and errors, and the main thread reads them
    // only after join.
    QList<QStringList> taken(Users);
    QStringList errors(Users);
    std::vector<std::thread> threads;
    for (int user = 0; user < Users; ++user) {
        threads.emplace_back([&, user] {
            QString error;
            auto context = DLPObjectContext::open(db.storeUrl(), &error);
            // A failed open records the reason and ends that thread; the loop below then fails on
            // it.
            if (!context) {
                errors[user] = error;
                return;
            }
            ZVBRNumberingManager manager(context.get());
            for (int i = 0; i < NumbersEach; ++i)
                taken[user].append(manager.assignNextNumberForTypeString(QStringLiteral("2")));
        });
    }
    for (auto &thread : threads)
        thread.join();
    QSet<QString> all;
    for (int user = 0; user < Users; ++user) {
        ASSERT_TRUE(errors[user].isEmpty()) << errors[user].toStdString();
        for (const QString &number : taken[user]) {
            EXPECT_FALSE(number.isEmpty()) << "user " << user;
            EXPECT_FALSE(all.contains(number)) << "number " << number.toStdString() << " given twice";
            all.insert(number);
        }
    }
    // 4 users × 15 numbers = 60 distinct numbers, and the stored counter must end at 61.
    EXPECT_EQ(all.size(), Users * NumbersEach);
    EXPECT_EQ(ZVBRNumberingManager(&db.context()).nextNumberValueForTypeString("2"), Users * NumbersEach + 1);
}
