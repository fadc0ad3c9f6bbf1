/*
 * Keeps the preference groups and pane class names in registration order, refusing nameless or
 * duplicate groups and unknown classes.
 */
#include "MCPreferencePaneRegistry.h"

#include "ClassRegistry.h"
#include "Logging.h"

MCPreferencePaneRegistry &MCPreferencePaneRegistry::sharedRegistry()
{
    static MCPreferencePaneRegistry registry;
    return registry;
}

QVariantMap MCPreferencePaneRegistry::groupNamed(const QString &groupName) const
{
    // Linear scan over the groups; an empty map means not found.
    for (const QVariant &group : m_groups) {
        const QVariantMap map = group.toMap();
        if (map.value(QLatin1String(GroupNameKey)).toString() == groupName)
            return map;
    }
    return QVariantMap();
}

bool MCPreferencePaneRegistry::registerGroup(const QVariantMap &group)
{
    const QString name = group.value(QLatin1String(GroupNameKey)).toString();
    if (name.isEmpty()) {
        HLOG(QStringLiteral("preference group refused: it has no GroupName"));
        return false;
    }
    // Any registered group has a non-empty GroupName, so a found group is never the empty map and
    // this test cannot mistake a match for absence.
    if (!groupNamed(name).isEmpty()) {
        HLOG(QStringLiteral("preference group \"%1\" refused: already registered").arg(name));
        return false;
    }
    m_groups << group;
    return true;
}

bool MCPreferencePaneRegistry::registerPaneClassName(const QString &className)
{
    if (!ClassRegistry::shared().hasClass(className)) {
        HLOG(QStringLiteral("preference pane \"%1\" refused: no such class").arg(className));
        return false;
    }
    // A repeat registration still returns true and leaves the order unchanged.
    if (!m_paneClassNames.contains(className))
        m_paneClassNames << className;
    return true;
}

void MCPreferencePaneRegistry::removeAll()
{
    m_groups.clear();
    m_paneClassNames.clear();
}
