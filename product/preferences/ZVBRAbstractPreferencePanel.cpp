/*
 * Base for preference panels: on load it takes its identifier and title from the preference item
 * registered for its class, and it calls savePreferences on each way out, whether the view
 * disappears, the window resigns key, the pane closes or it leaves its superview. tellWhetherSaved
 * shows a refusal only once per distinct refused value until a save succeeds.
 */
#include "ZVBRAbstractPreferencePanel.h"

#include "Alert+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRPreferenceItem.h"
#include "ZVBRRefusedSave.h"

ZVBRAbstractPreferencePanel::ZVBRAbstractPreferencePanel()
{
    zvbrInitFromNIB(*this);
}

ZVBRAbstractPreferencePanel::~ZVBRAbstractPreferencePanel() = default;

void ZVBRAbstractPreferencePanel::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Precondition: an item must be registered for this panel's class name, as the result is used
    // without a check.
    const auto item = ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(className());
    setIdentifier(item->identifier());
    setTitle(item->title());
}

void ZVBRAbstractPreferencePanel::viewWillDisappear()
{
    savePreferences();
}

void ZVBRAbstractPreferencePanel::preferenceWindowDidResignKey()
{
    savePreferences();
}

void ZVBRAbstractPreferencePanel::paneWillClose()
{
    savePreferences();
}

void ZVBRAbstractPreferencePanel::paneWillRemovedFromSuperview()
{
    savePreferences();
}

namespace {

// Whether this refusal is new: the same refused settings saved again on another way out were
// told already.
bool isNewRefusal(std::optional<QVariant> &toldRefusal, bool stored, const QVariant &refused)
{
    // Example: refused value A is told once; leaving again with A stays quiet; B is then told; a
    // successful save clears the memory, so A would be told again.
    if (stored) {
        toldRefusal.reset();
        return false;
    }
    if (toldRefusal && *toldRefusal == refused)
        return false;
    toldRefusal = refused;
    return true;
}

} // namespace

void ZVBRAbstractPreferencePanel::tellWhetherSaved(bool stored, const QVariant &refused, const QString &message)
{
    if (isNewRefusal(m_toldRefusal, stored, refused))
        zvbrTellRefusedSave(message);
}

void ZVBRAbstractPreferencePanel::tellWhetherSaved(bool stored, const QVariant &refused,
                                                   const Interaction::Alert &alert)
{
    if (isNewRefusal(m_toldRefusal, stored, refused))
        zvbrRunAlert(alert);
}
