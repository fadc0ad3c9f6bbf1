#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class MCReportWrapper;
class WebScriptObject;

// Settings of one report kept in the database's user defaults under
// "ZVKFReportDefaults_<unique name>": page scripts reach them through the global "defaults".
class ZVBRReportDefaults : public std::enable_shared_from_this<ZVBRReportDefaults>
{
public:
    explicit ZVBRReportDefaults(const std::shared_ptr<MCReportWrapper> &reportWrapper);

    QString mcUserDefaultsKey() const { return m_key; }
    void registerDefaultValues(const QVariantMap &values);
    // The stored value, else the registered default (invalid when neither).
    QVariant objectForKey(const QString &key) const;
    QVariant objectForKey(const QString &key, const QVariant &defaultObject) const;
    // An invalid value removes the key. Saves at once.
    void setObject(const QVariant &value, const QString &key);
    // Removes the stored dictionary; values read through this object stay.
    void clear();
    // The proxy object page scripts see as "defaults".
    std::shared_ptr<WebScriptObject> createJavaScriptProxy();

private:
    QString m_key;
    QVariantMap m_data;
    QVariantMap m_defaultValues;
};

// A fresh defaults object of the report each time.
std::shared_ptr<ZVBRReportDefaults> zvbrDefaults(const std::shared_ptr<MCReportWrapper> &reportWrapper);
