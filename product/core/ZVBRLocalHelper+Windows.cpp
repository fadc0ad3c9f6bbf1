/*
 * Brings a record up in the host's main window and then picks the plug-in's tab on it; the tab is
 * chosen only after a successful show.
 */
#include "ZVBRLocalHelper.h"

#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "ZVBRPluginServices.h"

void ZVBRLocalHelper::showObject(const std::shared_ptr<DLPObject> &object, bool inNewTab)
{
    // qobject_cast gives null when the active controller is not a main-window controller, and that
    // ends the call.
    auto *controller = qobject_cast<DLMainWindowController *>(activeMainWindowController());
    if (!controller || !object)
        return;
    if (controller->showObject(object, inNewTab))
        selectTabItem();
}

void ZVBRLocalHelper::selectTabItem()
{
    // A record without the plug-in's tab keeps the tab it shows.
    if (DLObjectTabView *tabView = activeObjectTabView())
        tabView->selectTabItemWithIdentifier(
            QString::fromLatin1(ZVBRPluginServices::ObjectTabViewClass));
}
