#include "Bundle.h"
#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(StringsTable, ParsesEntriesCommentsAndEscapes)
{
    const struct
    {
        const char *name;
        QString text;
        QString key;
        QString expected;
    } cases[] = {
        {"plain", QStringLiteral("\"Save\" = \"Sichern\";"), QStringLiteral("Save"), QStringLiteral("Sichern")},
        {"spaces and newlines", QStringLiteral("\n  \"a\"\n=\n\"b\"  ;\n"), QStringLiteral("a"), QStringLiteral("b")},
        {"line comment", QStringLiteral("// note\n\"a\" = \"b\"; // after"), QStringLiteral("a"), QStringLiteral("b")},
        {"block comment", QStringLiteral("/* one\n two */ \"a\" /* mid */ = \"b\";"), QStringLiteral("a"), QStringLiteral("b")},
        {"quote and backslash", QStringLiteral(R"("q" = "say \"hi\" \\ back";)"), QStringLiteral("q"), QStringLiteral("say \"hi\" \\ back")},
        {"newline and tab", QStringLiteral(R"("n" = "a\nb\tc";)"), QStringLiteral("n"), QStringLiteral("a\nb\tc")},
        {"unicode escape", QStringLiteral(R"("u" = "caf\U00E9";)"), QStringLiteral("u"), QStringLiteral("café")},
        {"escaped key", QStringLiteral(R"("%@ \"x\"" = "y";)"), QStringLiteral("%@ \"x\""), QStringLiteral("y")},
        {"unquoted key", QStringLiteral("title_1 = \"T\";"), QStringLiteral("title_1"), QStringLiteral("T")},
        {"key alone is its own value", QStringLiteral("\"Only\";"), QStringLiteral("Only"), QStringLiteral("Only")},
        {"later entry wins", QStringLiteral("\"a\" = \"1\";\n\"a\" = \"2\";"), QStringLiteral("a"), QStringLiteral("2")},
        {"byte-order mark", QStringLiteral("\uFEFF\"a\" = \"b\";"), QStringLiteral("a"), QStringLiteral("b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StringsParseResult result = parseStringsTable(c.text);
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.entries.value(c.key), c.expected);
    }
}

TEST(StringsTable, SyntaxErrorsNameLineAndColumn)
{
    const struct
    {
        const char *name;
        QString text;
        int line;
        int column;
        const char *messagePart;
    } cases[] = {
        {"missing semicolon", QStringLiteral("\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";"), 3, 1, "expected ';'"},
        {"missing semicolon at the end", QStringLiteral("\"a\" = \"b\""), 1, 10, "expected ';'"},
        {"unterminated string", QStringLiteral("\"a\" = \"b;\n"), 2, 1, "unterminated string"},
        {"unterminated comment", QStringLiteral("\"a\" = \"b\"; /* open"), 1, 19, "unterminated comment"},
        {"missing value", QStringLiteral("\"a\" = ;"), 1, 7, "expected a quoted string"},
        {"bad unicode escape", QStringLiteral(R"("a" = "\UZZZZ";)"), 1, 14, "\\U escape"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StringsParseResult result = parseStringsTable(c.text);
        EXPECT_TRUE(result.error.contains(QLatin1String(c.messagePart))) << result.error.toStdString();
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.column, c.column);
    }
}

class BundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("Test.daylite-plugin/Resources/en.lproj"));
        root.mkpath(QStringLiteral("Test.daylite-plugin/Resources/fr.lproj"));
        m_path = root.filePath(QStringLiteral("Test.daylite-plugin"));
        write(QStringLiteral("Info.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
              "\t<key>CFBundleIdentifier</key>\n\t<string>com.example.test</string>\n"
              "\t<key>CFBundleExecutable</key>\n\t<string>Test.so</string>\n"
              "\t<key>NSPrincipalClass</key>\n\t<string>TestPrincipal</string>\n</dict>\n</plist>\n");
        write(QStringLiteral("Resources/logo.png"), "png");
        write(QStringLiteral("Resources/en.lproj/Form.ui"), "<ui/>");
        write(QStringLiteral("Resources/en.lproj/Localizable.strings"),
              "/* English */\n\"Save\" = \"Save\";\n\"Delete\" = \"Delete\";\n");
        write(QStringLiteral("Resources/fr.lproj/Localizable.strings"), "\"Save\" = \"Enregistrer\";\n");
        // UTF-16 with a byte-order mark, as older tools write strings files.
        const QString text = QStringLiteral("\"Close\" = \"Schließen\";\n");
        QByteArray le("\xFF\xFE");
        QByteArray be("\xFE\xFF");
        for (QChar c : text) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        write(QStringLiteral("Resources/en.lproj/Little.strings"), le);
        write(QStringLiteral("Resources/en.lproj/Big.strings"), be);
        write(QStringLiteral("Resources/en.lproj/Broken.strings"), "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";\n");
    }

    void write(const QString &relative, const QByteArray &data)
    {
        QFile file(QDir(m_path).filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(BundleTest, InfoDictionaryAndResources)
{
    Bundle bundle(m_path);
    bundle.setPreferredLanguages({QStringLiteral("fr")});
    EXPECT_EQ(bundle.bundleIdentifier(), QStringLiteral("com.example.test"));
    EXPECT_EQ(bundle.objectForInfoDictionaryKey(QStringLiteral("NSPrincipalClass")).toString(),
              QStringLiteral("TestPrincipal"));
    EXPECT_EQ(bundle.executablePath(), QDir(m_path).filePath(QStringLiteral("Test.so")));
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("logo"), QStringLiteral("png")),
              QDir(m_path).filePath(QStringLiteral("Resources/logo.png")));
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Form"), QStringLiteral("ui")),
              QDir(m_path).filePath(QStringLiteral("Resources/en.lproj/Form.ui")));
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("logo.png"), QString()),
              QDir(m_path).filePath(QStringLiteral("Resources/logo.png")));
    EXPECT_TRUE(bundle.pathForResource(QStringLiteral("missing"), QStringLiteral("png")).isEmpty());

    Bundle empty(m_dir.filePath(QStringLiteral("Nowhere")));
    EXPECT_TRUE(empty.infoDictionary().isEmpty());
    EXPECT_TRUE(empty.executablePath().isEmpty());
}

TEST_F(BundleTest, LocalizedStringFallbacks)
{
    Bundle bundle(m_path);
    const struct
    {
        const char *name;
        QStringList languages;
        QString key;
        QString value;
        QString table;
        QString expected;
    } cases[] = {
        {"preferred language", {QStringLiteral("fr")}, QStringLiteral("Save"), QString(), QString(), QStringLiteral("Enregistrer")},
        {"English when the language has no table", {QStringLiteral("de")}, QStringLiteral("Save"), QString(), QString(), QStringLiteral("Save")},
        {"missing key gives the value", {QStringLiteral("fr")}, QStringLiteral("Delete"), QStringLiteral("Remove"), QString(), QStringLiteral("Remove")},
        {"missing key without value gives the key", {QStringLiteral("fr")}, QStringLiteral("Delete"), QString(), QString(), QStringLiteral("Delete")},
        {"missing table gives the value", {QStringLiteral("en")}, QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("Nothing"), QStringLiteral("X")},
        {"UTF-16 little-endian table", {QStringLiteral("en")}, QStringLiteral("Close"), QString(), QStringLiteral("Little"), QStringLiteral("Schließen")},
        {"UTF-16 big-endian table", {QStringLiteral("en")}, QStringLiteral("Close"), QString(), QStringLiteral("Big"), QStringLiteral("Schließen")},
        {"entries before a syntax error are kept", {QStringLiteral("en")}, QStringLiteral("a"), QString(), QStringLiteral("Broken"), QStringLiteral("b")},
    };
    QStringList logged;
    Logging::setCaptureHook([&](const QString &line) { logged << line; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bundle.setPreferredLanguages(c.languages);
        EXPECT_EQ(bundle.localizedString(c.key, c.value, c.table), c.expected);
    }
    Logging::setCaptureHook({});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("Broken.strings:3:1: expected ';'"))) << logged.first().toStdString();
}

} // namespace
