#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <optional>

class WebView;

// The global "storage" of a report page: values a page keeps on this computer for its
// user, outside the database (QSettings, group "ReportScriptStorage", one dictionary per
// report under its unique name, each value as JSON text). Survives report loads and
// restarts.
//
// Scripts: reading a property gives the value parsed from its JSON text (undefined when
// none); writing stores the value's JSON text (as JSON.stringify makes it) and saves;
// writing undefined or a function (no JSON text) removes the key; deleting removes it.
class ZVBRJSLocalStorage : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *GlobalName = "storage";
    static constexpr const char *SettingsGroup = "ReportScriptStorage";

    // Installs itself as "storage" on the web view now and whenever its main-frame address
    // changes.
    ZVBRJSLocalStorage(WebView *webView, const QString &userDefaultsKey, QObject *parent = nullptr);
    ~ZVBRJSLocalStorage() override;

    WebView *webView() const { return m_webView; }
    QString userDefaultsKey() const { return m_userDefaultsKey; }
    QVariantMap data() const;

    // Keys that have no value yet get the value's JSON text (values without one are skipped).
    void registerDefaults(const QVariantMap &defaults);
    // A null string when the key has no value.
    QString jsonStringForKey(const QString &key) const;
    void setJSONString(const QString &json, const QString &key);
    void removeJSONStringForKey(const QString &key);
    void synchronize();

    // The JSON text of a script value; nullopt when it has none (undefined, a function).
    static std::optional<QString> jsonStringFromScriptValue(const QVariant &scriptValue);

private:
    void installScriptObject();
    void writeData();
    QVariantMap &mutableData() const;

    QPointer<WebView> m_webView;
    QString m_userDefaultsKey;
    mutable std::optional<QVariantMap> m_data;
};
