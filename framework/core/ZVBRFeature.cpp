#include "ZVBRFeature.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWUser.h"
#include "Json.h"
#include "Logging.h"
#include "ZVBRHelper.h"
#include "ZVBRPlugin.h"

#include <QFile>
#include <QHash>

namespace {

QHash<QString, std::shared_ptr<ZVBRFeature>> &registry()
{
    static QHash<QString, std::shared_ptr<ZVBRFeature>> features;
    return features;
}

const QString kConnectorMapEntity = QStringLiteral("ConnectorMap");
const QString kRowQualifier = QStringLiteral(
    "foreignAppName = $appName AND foreignEntityType = $entity AND foreignID = $identifier AND contactID = $contactID");
const QString kAnyQualifier = QStringLiteral(
    "foreignAppName = $appName AND foreignEntityType = $entity AND foreignID IN $identifiers AND contactID = $contactID");

QString appName()
{
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    return plugin ? plugin->connectorMapForeignAppName() : QString();
}

// The key a user's rows are stored under: the user's person, 0 for all users. A user without
// a person has none (invalid): one shared stand-in key would give every such user the others'
// switches.
QVariant contactIDOf(const std::shared_ptr<GWUser> &user)
{
    if (!user)
        return qint64(0);
    const QVariant id = user->contactID();
    return id.isValid() && !id.isNull() ? id : QVariant();
}

// Every permission row of the feature for the user (all users for none), in the order the
// query gives them; rows made before switching took turns may be doubled.
QList<std::shared_ptr<GWConnectorMap>> permissionRows(const QString &identifier, const std::shared_ptr<GWUser> &user)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    const QVariant contactID = contactIDOf(user);
    if (!context || !contactID.isValid())
        return {};
    const QVariantMap bindings{
        {QStringLiteral("appName"), appName()},
        {QStringLiteral("entity"), QString::fromLatin1(ZVBRFeature::FeaturePermissionEntity)},
        {QStringLiteral("identifier"), identifier},
        {QStringLiteral("contactID"), contactID},
    };
    return context->objects<GWConnectorMap>(kConnectorMapEntity, kRowQualifier, bindings);
}

} // namespace

ZVBRFeature::ZVBRFeature(const QString &identifier, const QVariantMap &defaults)
    : m_identifier(identifier)
    , m_description(defaults.value(QStringLiteral("description")).toString())
{}

bool ZVBRFeature::registerFeaturesWithConfigFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        HLOG(QStringLiteral("feature file %1 cannot be read: a packaging fault").arg(path));
        return false;
    }
    const Json::ParseResult parsed = Json::parse(file.readAll());
    if (!parsed.ok() || parsed.value.metaType().id() != QMetaType::QVariantMap) {
        HLOG(QStringLiteral("feature file %1 is not a JSON object: %2 (at byte %3)")
                 .arg(path, parsed.error)
                 .arg(parsed.offset));
        return false;
    }
    const QVariantMap members = parsed.value.toMap();
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        registry().insert(it.key(), std::make_shared<ZVBRFeature>(it.key(), it.value().toMap()));
    return true;
}

QHash<QString, std::shared_ptr<ZVBRFeature>> ZVBRFeature::featuresByID()
{
    return registry();
}

QList<std::shared_ptr<ZVBRFeature>> ZVBRFeature::allFeatures()
{
    return registry().values();
}

ZVBRFeature *ZVBRFeature::featureForID(const QString &identifier)
{
    auto it = registry().constFind(identifier);
    return it == registry().constEnd() ? nullptr : it->get();
}

bool ZVBRFeature::existsFeatureWithID(const QString &identifier)
{
    return featureForID(identifier) != nullptr;
}

bool ZVBRFeature::userHasFeatureWithID(const std::shared_ptr<GWUser> &user, const QString &identifier)
{
    const ZVBRFeature *feature = featureForID(identifier);
    return feature && feature->isActiveForUser(user);
}

bool ZVBRFeature::currentUserHasFeatureWithID(const QString &identifier)
{
    return userHasFeatureWithID(ZVBRHelper::activeUser(), identifier);
}

bool ZVBRFeature::currentUserHasAnyFeatureWithIDs(const QStringList &identifiers)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context || identifiers.isEmpty())
        return false;
    const QVariant contactID = contactIDOf(context->user());
    if (!contactID.isValid())
        return false;
    const QVariantMap bindings{
        {QStringLiteral("appName"), appName()},
        {QStringLiteral("entity"), QString::fromLatin1(FeaturePermissionEntity)},
        {QStringLiteral("identifiers"), QVariant(identifiers)},
        {QStringLiteral("contactID"), contactID},
    };
    return context->resultCountForEntityNamed(kConnectorMapEntity, kAnyQualifier, bindings) > 0;
}

std::shared_ptr<GWConnectorMap> ZVBRFeature::connectorMapForUser(const std::shared_ptr<GWUser> &user) const
{
    const auto rows = permissionRows(m_identifier, user);
    return rows.isEmpty() ? nullptr : rows.last();
}

bool ZVBRFeature::isActiveForUser(const std::shared_ptr<GWUser> &user) const
{
    if (user && connectorMapForUser(user))
        return true;
    return connectorMapForUser(nullptr) != nullptr;
}

bool ZVBRFeature::setActive(bool active, const std::shared_ptr<GWUser> &user)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return false;
    if (!contactIDOf(user).isValid()) {
        HLOG(QStringLiteral("error: %1 cannot be switched for the user %2, who has no person record")
                 .arg(m_identifier, user->valueForKey(QStringLiteral("name")).toString()));
        return false;
    }
    QString error;
    const bool done = context->performAsOneTransaction([&](QString *failure) {
        // Users switching this feature for one contact at once take turns, so that they make
        // one row between them, and a switch off finds every row there is.
        if (!context->lockName(QStringLiteral("FeaturePermission/%1/%2")
                                   .arg(m_identifier, contactIDOf(user).toString()),
                               failure))
            return false;
        const auto rows = permissionRows(m_identifier, user);
        if (active && rows.isEmpty()) {
            auto created = context->create<GWConnectorMap>(kConnectorMapEntity);
            if (!created)
                return false;
            created->setForeignAppName(appName());
            created->setForeignEntityType(QString::fromLatin1(FeaturePermissionEntity));
            created->setForeignID(m_identifier);
            created->setContactID(contactIDOf(user));
        } else if (!active) {
            for (const auto &row : rows)
                context->deleteObject(row, true);
        }
        return context->saveChanges(failure);
    }, &error);
    if (!done) {
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return true;
}
