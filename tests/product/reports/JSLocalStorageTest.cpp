/*
 * Tests the report's script-facing local storage. Values set through the script object it gives a
 * web view are kept as JSON text, per report name, in the program's settings rather than the
 * database, and registered defaults fill only missing keys. The last test runs each writer of the
 * settings file under a 4096-byte file-size limit. It checks that the file stays byte-identical,
 * that the user gets one alert, and that the change is written once the limit is lifted. Tests
 * that need the script object skip when the web view gives none.
 */
#include "ReportsTestSupport.h"

#include "DLLoginController.h"
#include "FileSizeLimit.h"
#include "ScriptedInteraction.h"
#include "SettingsFile.h"
#include "WebView.h"
#include "WindowFrameAutosave.h"
#include "ZVBRContextualMenuManager.h"
#include "ZVBRJSLocalStorage.h"
#include "ZVBRUserDefaultsTableViewController.h"

#include <QSettings>
#include <QWidget>
#include <functional>

namespace {

using JSLocalStorageTest = ReportsFixture;

// The script object a storage object hands its web view; skipped while the web view keeps
// no script objects.
std::shared_ptr<WebScriptObject> installedStorage(WebView &view)
{
    // Returns null when no storage object is installed, and callers skip on that.
    return view.scriptObject(QStringLiteral("storage"));
}

TEST_F(JSLocalStorageTest, ValuesRoundTripAsJSONText)
{
    WebView view;
    ZVBRJSLocalStorage storage(&view, QStringLiteral("sales"));
    auto object = installedStorage(view);
    if (!object)
        GTEST_SKIP() << "the web view keeps no script objects yet";
    const struct
    {
        const char *name;
        QVariant value;
        const char *json;
    } cases[] = {
        {"number", 12.5, "12.5"},
        {"string", QStringLiteral("a \"b\""), "\"a \\\"b\\\"\""},
        {"bool", true, "true"},
        {"null", QVariant::fromValue(nullptr), "null"},
        {"array with undefined", QVariantList {1.0, QVariant()}, "[1,null]"},
        {"object drops undefined", QVariantMap {{"a", 1.0}, {"b", QVariant()}}, "{\"a\":1}"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(object->setProperty(QStringLiteral("key"), c.value)) << c.name;
        EXPECT_EQ(storage.jsonStringForKey(QStringLiteral("key")).toStdString(), c.json) << c.name;
    }
    object->setProperty(QStringLiteral("list"), QVariantList {1.0, QStringLiteral("x")});
    EXPECT_EQ(object->getProperty(QStringLiteral("list")), QVariant(QVariantList {1.0, QStringLiteral("x")}));
    // Setting undefined removes the key, so jsonStringForKey then gives a null string.
    EXPECT_TRUE(object->setProperty(QStringLiteral("list"), QVariant())) << "undefined deletes";
    EXPECT_TRUE(storage.jsonStringForKey(QStringLiteral("list")).isNull());
    EXPECT_TRUE(object->deleteProperty(QStringLiteral("key")));
    EXPECT_FALSE(object->getProperty(QStringLiteral("key")).isValid());
}

TEST_F(JSLocalStorageTest, JSONTextOfScriptValues)
{
    EXPECT_EQ(ZVBRJSLocalStorage::jsonStringFromScriptValue(QVariantMap {{"n", 2.0}, {"s", QStringLiteral("t")}}),
              QStringLiteral("{\"n\":2,\"s\":\"t\"}"));
    // A function inside an array becomes null, while a bare function or an invalid value yields no
    // text at all.
    EXPECT_EQ(ZVBRJSLocalStorage::jsonStringFromScriptValue(QVariantList {QVariant::fromValue(WebScriptFunction {1})}),
              QStringLiteral("[null]"));
    EXPECT_FALSE(ZVBRJSLocalStorage::jsonStringFromScriptValue(QVariant()));
    EXPECT_FALSE(ZVBRJSLocalStorage::jsonStringFromScriptValue(QVariant::fromValue(WebScriptFunction {1})));
}

// The first object writes two keys, removes one and synchronises before it is destroyed. A new
// object for the same report reads only the remaining key, another report name sees nothing, and
// no user-defaults key in the database mentions the report.
TEST_F(JSLocalStorageTest, ValuesSurviveANewObjectAndStayOutOfTheDatabase)
{
    {
        ZVBRJSLocalStorage storage(nullptr, QStringLiteral("sales"));
        storage.setJSONString(QStringLiteral("{\"a\":1}"), QStringLiteral("filter"));
        storage.setJSONString(QStringLiteral("3"), QStringLiteral("page"));
        storage.removeJSONStringForKey(QStringLiteral("page"));
        storage.synchronize();
    }
    ZVBRJSLocalStorage again(nullptr, QStringLiteral("sales"));
    EXPECT_EQ(again.jsonStringForKey(QStringLiteral("filter")), QStringLiteral("{\"a\":1}"));
    EXPECT_TRUE(again.jsonStringForKey(QStringLiteral("page")).isNull());
    ZVBRJSLocalStorage otherReport(nullptr, QStringLiteral("stock"));
    EXPECT_TRUE(otherReport.jsonStringForKey(QStringLiteral("filter")).isNull()) << "kept per report";
    EXPECT_FALSE(context().userDefaults().storedKeys().join(QLatin1Char(' ')).contains(QStringLiteral("sales")));
}

TEST_F(JSLocalStorageTest, RegisteredDefaultsFillOnlyMissingKeys)
{
    ZVBRJSLocalStorage storage(nullptr, QStringLiteral("sales"));
    storage.setJSONString(QStringLiteral("\"mine\""), QStringLiteral("owner"));
    // The already-set owner keeps its value, the list is stored as [1,2], and a byte array that is
    // not JSON is not stored.
    storage.registerDefaults({{QStringLiteral("owner"), QStringLiteral("default")},
                              {QStringLiteral("rows"), QVariantList {qint64(1), qint64(2)}},
                              {QStringLiteral("bad"), QVariant(QByteArray("no json"))}});
    EXPECT_EQ(storage.jsonStringForKey(QStringLiteral("owner")), QStringLiteral("\"mine\""));
    EXPECT_EQ(storage.jsonStringForKey(QStringLiteral("rows")), QStringLiteral("[1,2]"));
    EXPECT_TRUE(storage.jsonStringForKey(QStringLiteral("bad")).isNull());
}

// Every writer of the program's settings file, on a full disk (a 4 KiB file-size limit under a
// file of 150 settings): the file keeps every setting it held, byte for byte, the user is told,
// and the change is written once there is room. Storing one value through a report's local
// storage used to cut the file to its first 4 KiB, or empty it, without a word.
TEST_F(JSLocalStorageTest, EveryWriterOfTheSettingsFileKeepsItWholeOnAFullDisk)
{
    WebView view;
    // For each place, prepare puts in any setting the writer needs, write makes the change, and
    // written checks that the change landed.
    const struct
    {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> write;
        std::function<bool()> written;
    } places[] = {
        {"report storage through its script object", [] {},
         [&view] {
             ZVBRJSLocalStorage storage(&view, QStringLiteral("sales"));
             // When the web view keeps no script objects, the same value is stored through
             // setJSONString.
             if (auto object = view.scriptObject(QStringLiteral("storage")))
                 object->setProperty(QStringLiteral("filter"), QStringLiteral("north"));
             else
                 storage.setJSONString(QStringLiteral("\"north\""), QStringLiteral("filter"));
         },
         [] {
             return ZVBRJSLocalStorage(nullptr, QStringLiteral("sales")).jsonStringForKey(QStringLiteral("filter"))
                 == QStringLiteral("\"north\"");
         }},
        {"report storage synchronised", [] {},
         [] {
             // Leaves a change pending in QSettings for synchronize to flush.
             QSettings().setValue(QStringLiteral("pending/value"), 1);
             ZVBRJSLocalStorage(nullptr, QStringLiteral("sales")).synchronize();
         },
         [] { return QSettings().value(QStringLiteral("pending/value")).toInt() == 1; }},
        {"window frame", [] {},
         [] {
             QWidget window;
             window.resize(320, 200);
             WindowFrameAutosave::setName(&window, QStringLiteral("Settings Test Window"));
             WindowFrameAutosave::save(&window);
         },
         [] { return WindowFrameAutosave::hasSavedFrame(QStringLiteral("Settings Test Window")); }},
        {"recent sign-ins", [] {},
         [] { DLLoginController::noteRecentDatabaseLocation(QStringLiteral("/srv/shop.sqlite")); },
         [] { return DLLoginController::recentDatabaseLocations().contains(QStringLiteral("/srv/shop.sqlite")); }},
        {"contextual menu",
         [] {
             QSettings().setValue(QLatin1String(ZVBRContextualMenuManager::ConfigurationKey),
                                  QVariantList {QVariantMap {{QStringLiteral("Classname"), QStringLiteral("GWEstimate")},
                                                             {QStringLiteral("MenuItems"), QVariantList {}}}});
         },
         [] {
             ZVBRContextualMenuManager::addMenuItemToContextualMenuForClassNamed(
                 QStringLiteral("GWEstimate"), QStringLiteral("Print"), QStringLiteral("Prints"), QStringLiteral("print:"), 0);
         },
         [] {
             return QSettings().value(QLatin1String(ZVBRContextualMenuManager::ConfigurationKey)).toList().value(0).toMap()
                        .value(QStringLiteral("MenuItems")).toList().size() == 1;
         }},
        {"user-defaults table", [] {},
         [] {
             ZVBRUserDefaultsTableViewController table;
             table.setUserDefaultsKey(QStringLiteral("ZVBRTestUnits"));
             table.setData({QStringLiteral("box"), QStringLiteral("bottle")});
         },
         [] { return QSettings().value(QStringLiteral("ZVBRTestUnits")).toList().size() == 2; }},
        {"upgrade skip list", [] {}, [this] { plugin->addVersionToUpgradeSkipList(QStringLiteral("9.9")); },
         [this] { return plugin->isVersionOnUpgradeSkipList(QStringLiteral("9.9")); }},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.name);
        // The file is cleared and then filled with 150 forty-character settings, so it exceeds the
        // 4096-byte limit before each write.
        QSettings().clear();
        {
            QSettings settings;
            for (int i = 0; i < 150; ++i)
                settings.setValue(QStringLiteral("kept/key%1").arg(i), QString(40, QLatin1Char('k')));
        }
        place.prepare();
        // The sync puts the prepared contents on disk before the byte snapshot is taken.
        QSettings().sync();
        const QString path = QSettings().fileName();
        const QByteArray before = TestSupport::fileBytes(path);
        ASSERT_GT(before.size(), 4096);

        ScriptedInteraction script;
        script.acknowledge();
        {
            // The limit applies only to this one write.
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isActive());
            place.write();
        }
        EXPECT_TRUE(TestSupport::fileBytes(path) == before) << "the file was replaced: " << TestSupport::fileBytes(path).size() << " bytes";
        ASSERT_EQ(script.alerts().size(), 1) << "the user is not told";
        EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Your settings could not be saved."));
        EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("File too large")))
            << script.alerts().first().alert.informativeText.toStdString();

        // With room again, the change is written, and the settings kept beside it. (A place
        // that finds its change already made writes nothing itself: the next save takes it.)
        place.write();
        QSettings pending;
        ASSERT_TRUE(SettingsFile::save(pending));
        // A copy read by a separate QSettings shows what is on disk rather than what the process
        // holds in memory.
        const QString copy = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("reread.") + QFileInfo(path).suffix());
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        QSettings reread(copy, QSettings().format());
        // The last of the 150 settings must survive beside the change.
        EXPECT_EQ(reread.value(QStringLiteral("kept/key149")).toString(), QString(40, QLatin1Char('k')));
        EXPECT_TRUE(place.written());
        QFile::remove(copy);
    }
}

} // namespace
