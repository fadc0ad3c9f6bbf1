/*
 * Makes the host's list views and its General preference pane creatable by name through the shared
 * class registry. It then makes sure the preference pane registry has the General group and the
 * pane's class name.
 */
#include "DLHostClassRegistration.h"

#include "ClassRegistry.h"
#include "DLGeneralPreferencePane.h"
#include "DLMWDualListContentView.h"
#include "DLMultiColumnListDetailView.h"
#include "DLSingleColumnListDetailView.h"
#include "MCPreferencePaneRegistry.h"

void dlRegisterHostClasses()
{
    auto &registry = ClassRegistry::shared();
    REGISTER_CLASS_NAMED(DLMWDualListContentView, "DLMWDualListContentView");
    REGISTER_CLASS_NAMED(DLSingleColumnListDetailView, "DLSingleColumnListDetailView");
    REGISTER_CLASS_NAMED(DLMultiColumnListDetailView, "DLMultiColumnListDetailView");
    // The per-entity list layouts go by their own names too; here they share one layout.
    for (const char *entity : {"Contact", "Organization", "Opportunity", "Project"}) {
        // For "Contact" this adds "DLSingleColumnContactListDetailView" and
        // "DLMultiColumnContactListDetailView", eight names over the four entities; each factory
        // returns a new view per call.
        registry.registerClass(QStringLiteral("DLSingleColumn%1ListDetailView").arg(QLatin1String(entity)),
                               []() -> QObject * { return new DLSingleColumnListDetailView(); });
        registry.registerClass(QStringLiteral("DLMultiColumn%1ListDetailView").arg(QLatin1String(entity)),
                               []() -> QObject * { return new DLMultiColumnListDetailView(); });
    }
    REGISTER_CLASS_NAMED(DLGeneralPreferencePane, "DLGeneralPreferencePane");

    auto &panes = MCPreferencePaneRegistry::sharedRegistry();
    const QString group = QLatin1String(DLGeneralPreferencePane::GroupName);
    // The group is added only when none of that name is known yet, so a second run keeps the
    // existing group.
    if (panes.groupNamed(group).isEmpty())
        panes.registerGroup({{QLatin1String(MCPreferencePaneRegistry::GroupNameKey), group},
                             {QLatin1String(MCPreferencePaneRegistry::GroupIdentKey), group},
                             {QLatin1String(MCPreferencePaneRegistry::LocalizedGroupNameKey),
                              QObject::tr("General")}});
    // The same name the class registry got above, so the pane registry can refer to the pane class
    // by it.
    panes.registerPaneClassName(QStringLiteral("DLGeneralPreferencePane"));
}
