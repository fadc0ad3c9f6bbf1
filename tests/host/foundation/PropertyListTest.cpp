#include "Decimal.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QVariant dec(const char *text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)).value());
}

QByteArray plist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           + body + "\n</plist>\n";
}

TEST(PropertyList, ReadsEachValueKind)
{
    const struct
    {
        const char *name;
        QByteArray body;
        QVariant expected;
    } cases[] = {
        {"string", "<string>a &amp; b</string>", QStringLiteral("a & b")},
        {"empty string", "<string/>", QString()},
        {"integer", "<integer>-42</integer>", QVariant::fromValue(qint64(-42))},
        {"real", "<real>12.50</real>", dec("12.5")},
        {"real with exponent", "<real>1e-3</real>", dec("0.001")},
        {"true", "<true/>", true},
        {"false", "<false/>", false},
        {"date", "<date>2024-01-15T09:30:00Z</date>", QDateTime(QDate(2024, 1, 15), QTime(9, 30), Qt::UTC)},
        {"data over several lines", "<data>\n\tSGVsbG8s\n\tIHdvcmxk\n</data>", QByteArray("Hello, world")},
        {"empty array", "<array/>", QVariantList()},
        {"empty dict", "<dict/>", QVariantMap()},
        {"nested", "<dict><key>a</key><array><integer>1</integer><dict><key>b</key><true/></dict></array>"
                   "<key>c</key><string>x</string></dict>",
         QVariantMap{{QStringLiteral("a"), QVariantList{QVariant::fromValue(qint64(1)), QVariantMap{{QStringLiteral("b"), true}}}},
                     {QStringLiteral("c"), QStringLiteral("x")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyList::ReadResult result = PropertyList::read(plist(c.body));
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.value.metaType(), c.expected.metaType()) << result.value.metaType().name();
        EXPECT_EQ(result.value, c.expected);
    }
    // A bare value without the <plist> element is accepted too.
    EXPECT_EQ(PropertyList::read("<string>x</string>").value, QStringLiteral("x"));
}

TEST(PropertyList, BadInputGivesErrorWithPosition)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        qint64 line;
        const char *messagePart;
    } cases[] = {
        {"unknown tag", plist("<dict>\n<key>a</key>\n<float>1</float>\n</dict>"), 6, "unknown tag <float>"},
        {"value without key", plist("<dict>\n<string>a</string>\n</dict>"), 5, "expected <key>"},
        {"key without value", plist("<dict><key>a</key></dict>"), 4, "has no value"},
        {"bad integer", plist("<integer>12x</integer>"), 4, "invalid integer"},
        {"integer beyond 64 bits", plist("<integer>99999999999999999999</integer>"), 4, "invalid integer"},
        {"bad real", plist("<real>abc</real>"), 4, "invalid real"},
        {"bad date", plist("<date>yesterday</date>"), 4, "invalid date"},
        {"bad data", plist("<data>!!!</data>"), 4, "invalid base64"},
        {"element inside a string", plist("<string>a<b/></string>"), 4, ""},
        {"unclosed element", plist("<array>\n<string>a</string>\n"), 7, ""},
        {"not XML", "just text", 1, ""},
        {"empty", "", 1, ""},
        {"empty plist", plist(""), 5, "empty property list"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyList::ReadResult result = PropertyList::read(c.xml);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.line, c.line) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QLatin1String(c.messagePart))) << result.error.toStdString();
    }
}

TEST(PropertyList, DeepNestingIsAnErrorNotACrash)
{
    const int depth = 100000;
    QByteArray xml = "<plist>";
    for (int i = 0; i < depth; ++i)
        xml += "<array>";
    const PropertyList::ReadResult result = PropertyList::read(xml);
    EXPECT_FALSE(result.ok());
}

TEST(PropertyList, WriteThenReadKeepsEveryValue)
{
    const QVariantMap value{
        {QStringLiteral("name"), QStringLiteral("Grüße <&> \"q\"")},
        {QStringLiteral("count"), QVariant::fromValue(qint64(7))},
        {QStringLiteral("rate"), dec("0.0825")},
        {QStringLiteral("on"), true},
        {QStringLiteral("off"), false},
        {QStringLiteral("when"), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xFF", 3)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), QVariantMap(), QVariantList()}},
    };
    QString error;
    const QByteArray xml = PropertyList::write(value, &error);
    ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("<!DOCTYPE plist"));
    EXPECT_TRUE(xml.contains("<plist version=\"1.0\">\n<dict>\n\t<key>bytes</key>\n\t<data>AAH/</data>"));
    EXPECT_TRUE(xml.endsWith("</dict>\n</plist>\n"));
    EXPECT_TRUE(xml.contains("<date>2023-12-31T23:59:59Z</date>"));
    const PropertyList::ReadResult back = PropertyList::read(xml);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.value, QVariant(value));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Info.plist"));
    ASSERT_TRUE(PropertyList::writeFile(value, path, &error)) << error.toStdString();
    EXPECT_EQ(PropertyList::readFile(path).value, QVariant(value));
    EXPECT_FALSE(PropertyList::readFile(dir.filePath(QStringLiteral("missing.plist"))).ok());
}

TEST(PropertyList, WritingAValueWithoutPlistFormIsAnError)
{
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {
        {"empty variant", QVariant()},
        {"nested in a dictionary", QVariantMap{{QStringLiteral("a"), QVariant::fromValue(QSize(1, 2))}}},
        {"nested in a list", QVariantList{1, QVariant()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(PropertyList::write(c.value, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
