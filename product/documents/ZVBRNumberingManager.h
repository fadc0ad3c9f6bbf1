#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class DLPObjectContext;
class GWConnectorMap;

// Forms document numbers per document type ("1" … "7"): prefix, a zero-padded counter and
// suffix, where prefix and suffix may hold date tokens such as %yyyy% or %MM%. The
// configuration is one JSON dictionary in a standalone connector-map row of the database
// ("Vendamo" / "Vendamo" / "numberingConfig"), shared by all its users.
//
// A manager reads the configuration when made. To number a document use
// assignNextNumberForTypeString: it forms the number and advances the counter in one locked
// step of the database, so no two documents ever get the same number, whatever other
// managers, windows or users do at the same time. The preference panel edits through the
// setters and save(), which writes only what this manager changed onto the stored
// configuration, so a panel left open never winds a counter back.
class ZVBRNumberingManager
{
public:
    static constexpr const char *ForeignAppName = "Vendamo";
    static constexpr const char *ForeignEntityType = "numberingConfig";

    // Over the signed-in object context, or the given one (a worker's own connection).
    explicit ZVBRNumberingManager(DLPObjectContext *context = nullptr);
    ~ZVBRNumberingManager();

    std::shared_ptr<GWConnectorMap> connectorMap() const { return m_connectorMap; }
    const QVariantMap &configData() const { return m_configData; }

    void loadConfigData();
    // The row, found or created (a new row is saved at once on a connection of its own
    // where the store allows it, so that unrelated pending changes are not saved with it).
    std::shared_ptr<GWConnectorMap> obtainConnectorMap();
    // Writes this manager's changes (setters and increments) onto the stored configuration
    // in one locked step, then holds the result. false (logged) when it cannot be written;
    // the changes then stay pending.
    bool save();

    QVariantMap numberingDataForTypeString(const QString &type) const;
    void setNumberingData(const QVariantMap &data, const QString &type);
    QString prefixForTypeString(const QString &type) const;
    void setPrefix(const QString &prefix, const QString &type);
    qint64 nextNumberValueForTypeString(const QString &type) const;
    void setNextNumberValue(const std::optional<qint64> &value, const QString &type);
    QString suffixForTypeString(const QString &type) const;
    void setSuffix(const QString &suffix, const QString &type);
    qint64 minimumNumberOfDigits() const;
    // 0 stores 1.
    void setMinimumNumberOfDigits(quint64 digits);

    // The counter written with at least minimumNumberOfDigits digits (zero-padded).
    QString formatNumber(qint64 number) const;
    // The number the next document of the type would get, from this manager's snapshot;
    // changes nothing. Only a preview: another user may take it first.
    QString nextNumberForTypeString(const QString &type) const;
    // Advances the counter in the snapshot; save() adds the increments to the stored counter.
    void incrementNextNumberForTypeString(const QString &type);
    // Forms the number from the stored configuration and advances the stored counter, in
    // one locked step of the database. Empty (logged) when the configuration cannot be
    // written; no counter moves then.
    QString assignNextNumberForTypeString(const QString &type);
    // Advances the stored counter of the type only while `number` is still the number the
    // stored configuration forms next, in one locked step of the database. false (nothing
    // written) when another document took that number first or the configuration cannot
    // be written. Lets a caller use a number only after the work needing it succeeded.
    bool assignNumberIfNextForTypeString(const QString &number, const QString &type);

    // Replaces the date tokens (%y%, %yyyy%, %MM%, %EEE% … of the Unicode date patterns)
    // with the current date in the user's locale and time zone; other text stays.
    static QString substitutePlaceholdersForString(const QString &text);
    static QString substitutePlaceholdersForString(const QString &text, const QDateTime &date);

private:
    static QString nextNumberIn(const QVariantMap &config, const QString &type);
    static qint64 nextNumberValueIn(const QVariantMap &config, const QString &type);
    static qint64 minimumDigitsIn(const QVariantMap &config);
    QVariantMap applyChanges(QVariantMap config) const;
    bool writeAtomically(const std::function<bool(QVariantMap &config)> &change, QVariantMap *result);
    void setTypeValue(const QString &type, const QString &key, const QVariant &value);

    DLPObjectContext *m_context;
    std::shared_ptr<GWConnectorMap> m_connectorMap;
    QVariantMap m_configData;
    // What this manager changed since it was loaded or saved.
    QHash<QString, QVariantMap> m_typeChanges; // type → key → value (invalid: removed)
    QHash<QString, qint64> m_increments;
    QHash<QString, QVariantMap> m_replacedTypes;
    std::optional<qint64> m_minimumDigitsChange;
};
