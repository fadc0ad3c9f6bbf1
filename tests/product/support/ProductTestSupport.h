#pragma once

#include "DLObjectTabView.h"
#include "DLSidebarRegistry.h"
#include "MCDetailEditView.h"
#include "MCPreferencePaneRegistry.h"
#include "MCUserDefaults.h"
#include "TestSupport.h"
#include "ZVBRClassRegistration.h"
#include "ZVBRPluginBundle.h"
#include "ZVDayliteBidrell.h"

#include <memory>

// Host registries emptied and the plug-in created over the source tree's resources, as the
// host would create it at load.
inline void resetHostRegistries()
{
    DLSidebarRegistry::sharedRegistry().removeAllItems();
    DLObjectTabView::unregisterAllTabs();
    MCPreferencePaneRegistry::sharedRegistry().removeAll();
    MCDetailEditView::resetDetailEditConfiguration();
    MCUserDefaults::resetRegistrations();
}

inline std::unique_ptr<ZVDayliteBidrell> makePlugin()
{
    resetHostRegistries();
    zvbrRegisterClasses(TestSupport::pluginBundlePath());
    return std::make_unique<ZVDayliteBidrell>();
}
