#include "ZVBRAbstractPreferencePanel.h"

#include "Alert+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRPreferenceItem.h"

ZVBRAbstractPreferencePanel::ZVBRAbstractPreferencePanel()
{
    zvbrInitFromNIB(*this);
}

ZVBRAbstractPreferencePanel::~ZVBRAbstractPreferencePanel() = default;

void ZVBRAbstractPreferencePanel::viewDidLoad()
{
    ViewController::viewDidLoad();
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

void ZVBRAbstractPreferencePanel::tellWhetherSaved(bool stored, const QVariant &refused, const QString &message)
{
    tellWhetherSaved(stored, refused, zvbrAlertWithMessage(message));
}

void ZVBRAbstractPreferencePanel::tellWhetherSaved(bool stored, const QVariant &refused,
                                                   const Interaction::Alert &alert)
{
    if (stored) {
        m_toldRefusal.reset();
        return;
    }
    if (m_toldRefusal && *m_toldRefusal == refused)
        return;
    m_toldRefusal = refused;
    zvbrRunAlert(alert);
}
