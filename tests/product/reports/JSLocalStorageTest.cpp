#include "ReportsTestSupport.h"

#include "WebView.h"
#include "ZVBRJSLocalStorage.h"

#include <QSettings>

namespace {

using JSLocalStorageTest = ReportsFixture;

// The script object a storage object hands its web view; skipped while the web view keeps
// no script objects.
std::shared_ptr<WebScriptObject> installedStorage(WebView &view)
{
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
    EXPECT_TRUE(object->setProperty(QStringLiteral("list"), QVariant())) << "undefined deletes";
    EXPECT_TRUE(storage.jsonStringForKey(QStringLiteral("list")).isNull());
    EXPECT_TRUE(object->deleteProperty(QStringLiteral("key")));
    EXPECT_FALSE(object->getProperty(QStringLiteral("key")).isValid());
}

TEST_F(JSLocalStorageTest, JSONTextOfScriptValues)
{
    EXPECT_EQ(ZVBRJSLocalStorage::jsonStringFromScriptValue(QVariantMap {{"n", 2.0}, {"s", QStringLiteral("t")}}),
              QStringLiteral("{\"n\":2,\"s\":\"t\"}"));
    EXPECT_EQ(ZVBRJSLocalStorage::jsonStringFromScriptValue(QVariantList {QVariant::fromValue(WebScriptFunction {1})}),
              QStringLiteral("[null]"));
    EXPECT_FALSE(ZVBRJSLocalStorage::jsonStringFromScriptValue(QVariant()));
    EXPECT_FALSE(ZVBRJSLocalStorage::jsonStringFromScriptValue(QVariant::fromValue(WebScriptFunction {1})));
}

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
    storage.registerDefaults({{QStringLiteral("owner"), QStringLiteral("default")},
                              {QStringLiteral("rows"), QVariantList {qint64(1), qint64(2)}},
                              {QStringLiteral("bad"), QVariant(QByteArray("no json"))}});
    EXPECT_EQ(storage.jsonStringForKey(QStringLiteral("owner")), QStringLiteral("\"mine\""));
    EXPECT_EQ(storage.jsonStringForKey(QStringLiteral("rows")), QStringLiteral("[1,2]"));
    EXPECT_TRUE(storage.jsonStringForKey(QStringLiteral("bad")).isNull());
}

} // namespace
