#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class GWConnectorMap;
class GWUser;

// A switchable part of the system. Features are defined by the bundle's feature files and
// switched per database: a "FeaturePermission" connector-map row for a user's contact ID
// (or 0 for all users) means active.
class ZVBRFeature
{
public:
    static constexpr const char *FeaturePermissionEntity = "FeaturePermission";

    ZVBRFeature(const QString &identifier, const QVariantMap &defaults);

    // Registers every feature of a JSON feature file, replacing features of the same
    // identifier. false (logged) when the file is missing or is not a JSON object.
    static bool registerFeaturesWithConfigFile(const QString &path);
    static QHash<QString, std::shared_ptr<ZVBRFeature>> featuresByID();
    static QList<std::shared_ptr<ZVBRFeature>> allFeatures();
    static ZVBRFeature *featureForID(const QString &identifier);
    static bool existsFeatureWithID(const QString &identifier);
    static bool userHasFeatureWithID(const std::shared_ptr<GWUser> &user, const QString &identifier);
    static bool currentUserHasFeatureWithID(const QString &identifier);
    // Only the signed-in user's own rows count (rows for all users do not).
    static bool currentUserHasAnyFeatureWithIDs(const QStringList &identifiers);

    QString identifier() const { return m_identifier; }
    QString featureDescription() const { return m_description; }

    // The permission row of this feature for the user (all users for none).
    std::shared_ptr<GWConnectorMap> connectorMapForUser(const std::shared_ptr<GWUser> &user) const;
    bool isActiveForUser(const std::shared_ptr<GWUser> &user) const;
    // Adds or deletes the row and saves the object context; false when the save failed.
    [[nodiscard]] bool setActive(bool active, const std::shared_ptr<GWUser> &user);
    [[nodiscard]] bool setActiveForAllUsers(bool active) { return setActive(active, nullptr); }

private:
    QString m_identifier;
    QString m_description;
};
