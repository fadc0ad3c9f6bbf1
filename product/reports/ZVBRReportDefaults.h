#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class MCReportWrapper;
class WebScriptObject;

// Settings of one report kept in the database's user defaults under
// "ZVKFReportDefaults_<unique name>" (one dictionary, host scope, shared by the database's
// users): page scripts reach them through the global "defaults", the extended viewer keeps
// its time frame and list filter there.
//
// Values are property-list values; they come back as they were stored (Decimal, QDateTime,
// qint64...). Scripts see them converted by zvbrJSValueRefFromObject: numbers of any kind as
// numbers and dates as milliseconds since 1970-01-01 UTC (so `new Date(defaults.startDate)`
// gives the date back).
class ZVBRReportDefaults : public std::enable_shared_from_this<ZVBRReportDefaults>
{
public:
    static constexpr const char *KeyPrefix = "ZVKFReportDefaults_";

    // Registers the report's key with the host and reads the stored dictionary.
    explicit ZVBRReportDefaults(const std::shared_ptr<MCReportWrapper> &reportWrapper);

    QString mcUserDefaultsKey() const { return m_key; }
    QVariantMap data() const { return m_data; }
    QVariantMap defaultValues() const { return m_defaultValues; }
    void registerDefaultValues(const QVariantMap &values);

    // The stored value, else the registered default (invalid when neither).
    QVariant objectForKey(const QString &key) const;
    QVariant valueForKey(const QString &key) const { return objectForKey(key); }
    QVariant at(const QString &key) const { return objectForKey(key); }
    QVariant operator[](const QString &key) const { return objectForKey(key); }
    // The stored value, else the registered default, else `defaultObject`.
    QVariant objectForKey(const QString &key, const QVariant &defaultObject) const;

    // An invalid value removes the key. Stores the key at once over the dictionary as stored
    // now (other users' keys stay) and takes that dictionary. false when the
    // dictionary cannot be stored (a value without a property-list form, such as null, or a
    // database error): the value is then not kept in memory either.
    [[nodiscard]] bool setObject(const QVariant &value, const QString &key);
    [[nodiscard]] bool setValue(const QVariant &value, const QString &key)
    {
        return setObject(value, key);
    }
    // Removes the stored dictionary; values read through this object stay.
    // False when the store refused (the stored settings stay).
    [[nodiscard]] bool clear();

    // The proxy object page scripts see as "defaults": reading converts to a script value;
    // writing stores the converted value and saves (undefined removes the key; a value that
    // cannot be stored is not handled, so nothing reaches the database and the stored value
    // stays); deleting removes the key and saves. The proxy keeps this object alive.
    // nullptr when this object is not owned by a std::shared_ptr.
    std::shared_ptr<WebScriptObject> createJavaScriptProxy();

private:
    QString m_key;
    QVariantMap m_data;
    QVariantMap m_defaultValues;
};

// A fresh defaults object of the report each time.
std::shared_ptr<ZVBRReportDefaults> zvbrDefaults(const std::shared_ptr<MCReportWrapper> &reportWrapper);
