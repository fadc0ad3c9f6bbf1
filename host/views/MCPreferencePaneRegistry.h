#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The groups and panes of the Preferences window. A group is a dictionary with "GroupName"
// (what panes name as their group), "GroupIdent" and "LocalizedGroupName" (its heading); a
// pane is a DLPreferencePane class registered by name with the class registry. Both keep
// the order of registration.
class MCPreferencePaneRegistry
{
public:
    static constexpr const char *GroupNameKey = "GroupName";
    static constexpr const char *GroupIdentKey = "GroupIdent";
    static constexpr const char *LocalizedGroupNameKey = "LocalizedGroupName";

    static MCPreferencePaneRegistry &sharedRegistry();

    // The registered group dictionaries.
    QVariantList groupNames() const { return m_groups; }
    QVariantMap groupNamed(const QString &groupName) const;
    // Refused (logged) without a "GroupName" or when that name is registered already.
    bool registerGroup(const QVariantMap &group);
    // Refused (logged) when the class registry does not know the class; a second
    // registration of a class is ignored.
    bool registerPaneClassName(const QString &className);
    QStringList paneClassNames() const { return m_paneClassNames; }

    void removeAll(); // tests

private:
    QVariantList m_groups;
    QStringList m_paneClassNames;
};
