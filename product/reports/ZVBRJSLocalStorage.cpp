/*
 * Keeps a per-report dictionary of JSON texts in QSettings and exposes it to page scripts as a
 * global object. The storage object installs a LocalStorageScriptProxy on the web view; the proxy
 * turns property reads, writes and deletes into jsonStringForKey, setJSONString and
 * removeJSONStringForKey. jsonValue reshapes a script value the way JSON.stringify would before it
 * is serialized. The map is loaded lazily on first use and cached; each change rewrites the whole
 * map under one settings key and saves the settings file.
 */
#include "ZVBRJSLocalStorage.h"

#include "SettingsFile.h"
#include "Json.h"
#include "Logging.h"
#include "WebScriptObject.h"
#include "WebView.h"
#include "ZVBRScriptValueConversion.h"

#include <QSettings>
#include <cmath>

namespace {

// The global "storage" of a page; forwards to the storage object while it lives.
class LocalStorageScriptProxy : public WebScriptObject
{
public:
    // Holds a guarded pointer: once the storage object is destroyed, reads give undefined and
    // writes and deletes report failure.
    explicit LocalStorageScriptProxy(ZVBRJSLocalStorage *storage)
        : m_storage(storage)
    { }

    bool handlesProperties() const override { return true; }

    QVariant getProperty(const QString &name) override
    {
        if (!m_storage)
            return {};
        // A null string means the key has no value and reads as undefined; stored text that no
        // longer parses as JSON also reads as undefined.
        const QString text = m_storage->jsonStringForKey(name);
        if (text.isNull())
            return {};
        const Json::ParseResult parsed = Json::parseText(text);
        if (!parsed.ok())
            return {};
        return zvbrJSValueRefFromObject(parsed.value);
    }

    bool setProperty(const QString &name, const QVariant &value) override
    {
        if (!m_storage)
            return false;
        if (!value.isValid()) {
            m_storage->removeJSONStringForKey(name);
            return true;
        }
        if (value.metaType() == QMetaType::fromType<WebScriptFunction>()) {
            m_storage->removeJSONStringForKey(name);
            return true;
        }
        // Any other value without JSON text leaves the stored value as it was and reports the
        // assignment as not handled.
        const auto text = ZVBRJSLocalStorage::jsonStringFromScriptValue(value);
        if (!text)
            return false;
        m_storage->setJSONString(*text, name);
        return true;
    }

    bool deleteProperty(const QString &name) override
    {
        if (!m_storage)
            return false;
        m_storage->removeJSONStringForKey(name);
        return true;
    }

private:
    QPointer<ZVBRJSLocalStorage> m_storage;
};

// What JSON.stringify writes for a value: nullopt where it writes nothing.
std::optional<QVariant> jsonValue(const QVariant &value)
{
    // Follows JSON.stringify. [1, undefined, f] becomes [1, null, null]; {a: 1, b: undefined}
    // becomes {a: 1}; NaN or Infinity becomes null.
    if (!value.isValid() || value.metaType() == QMetaType::fromType<WebScriptFunction>())
        return std::nullopt;
    if (zvbrIsScriptNull(value))
        return Json::null();
    const int type = value.metaType().id();
    // A string list is read as a list of strings, so it serializes as a JSON array.
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QVariantList list;
        for (const QVariant &element : value.toList())
            list.append(jsonValue(element).value_or(Json::null()));
        return list;
    }
    if (type == QMetaType::QVariantMap) {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            if (auto entry = jsonValue(it.value()))
                map.insert(it.key(), *entry);
        }
        return map;
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return Json::null();
        return number;
    }
    // Strings, booleans and the other numbers as they are; the codec refuses anything else.
    return value;
}

QString settingsKey(const QString &userDefaultsKey)
{
    // For example, the key "Sales" becomes "ReportScriptStorage/Sales", which keeps every report's
    // dictionary inside one settings group.
    return QLatin1String(ZVBRJSLocalStorage::SettingsGroup) + QLatin1Char('/') + userDefaultsKey;
}

} // namespace

ZVBRJSLocalStorage::ZVBRJSLocalStorage(WebView *webView, const QString &userDefaultsKey, QObject *parent)
    : QObject(parent), m_webView(webView), m_userDefaultsKey(userDefaultsKey)
{
    // Reinstalling on every main-frame address change gives each newly loaded page its own
    // "storage" global.
    if (m_webView)
        connect(m_webView, &WebView::mainFrameURLChanged, this, &ZVBRJSLocalStorage::installScriptObject);
    installScriptObject();
}

ZVBRJSLocalStorage::~ZVBRJSLocalStorage() = default;

std::optional<QString> ZVBRJSLocalStorage::jsonStringFromScriptValue(const QVariant &scriptValue)
{
    const auto value = jsonValue(scriptValue);
    if (!value)
        return std::nullopt;
    QString error;
    // A serialization error, such as a value type the codec refuses, gives nullopt rather than
    // partial text.
    const QByteArray text = Json::serialize(*value, &error);
    if (!error.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(text);
}

void ZVBRJSLocalStorage::installScriptObject()
{
    if (m_webView)
        m_webView->setScriptObject(QLatin1String(GlobalName), std::make_shared<LocalStorageScriptProxy>(this));
}

QVariantMap &ZVBRJSLocalStorage::mutableData() const
{
    // Read from settings once and then cached in the mutable member; later changes made to the
    // same settings key by another object are not re-read. A missing entry becomes an empty map.
    if (!m_data) {
        const QVariant stored = QSettings().value(settingsKey(m_userDefaultsKey));
        m_data = stored.toMap();
    }
    return *m_data;
}

QVariantMap ZVBRJSLocalStorage::data() const
{
    // Returns a copy, so callers cannot change the cache without writing it.
    return mutableData();
}

void ZVBRJSLocalStorage::registerDefaults(const QVariantMap &defaults)
{
    // Keys that already exist keep their values even when the default differs. Settings are
    // written at most once, and only if a key was added. For example, the defaults {limit: 10} on
    // empty storage store the text "10" under "limit".
    bool changed = false;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (mutableData().contains(it.key()))
            continue;
        QString error;
        const QByteArray text = Json::serialize(it.value(), &error);
        if (!error.isEmpty()) {
            HLOG(QStringLiteral("Storage default %1 has no JSON form: %2").arg(it.key(), error));
            continue;
        }
        mutableData().insert(it.key(), QString::fromUtf8(text));
        changed = true;
    }
    if (changed)
        writeData();
}

QString ZVBRJSLocalStorage::jsonStringForKey(const QString &key) const
{
    const auto it = mutableData().constFind(key);
    if (it == mutableData().cend())
        return QString();
    // The setters store only JSON strings, so toString returns the text as it was stored.
    return it->toString();
}

void ZVBRJSLocalStorage::setJSONString(const QString &json, const QString &key)
{
    // Only a null string removes the key; an empty, non-null string is stored as it is.
    if (json.isNull()) {
        removeJSONStringForKey(key);
        return;
    }
    mutableData().insert(key, json);
    writeData();
}

void ZVBRJSLocalStorage::removeJSONStringForKey(const QString &key)
{
    // The map is written and saved even when the key was not present.
    mutableData().remove(key);
    writeData();
}

void ZVBRJSLocalStorage::writeData()
{
    QSettings settings;
    // Replaces the report's whole dictionary under its key rather than changing single entries.
    settings.setValue(settingsKey(m_userDefaultsKey), mutableData());
    // Told by the settings file itself, once; the value stays for its next save.
    (void)SettingsFile::save(settings);
}

void ZVBRJSLocalStorage::synchronize()
{
    // Writes no data; it only saves what the settings already hold.
    QSettings settings;
    // Told by the settings file itself, once; the value stays for its next save.
    (void)SettingsFile::save(settings);
}
