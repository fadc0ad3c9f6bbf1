#pragma once

#include "Interaction.h"
#include "ViewController.h"

#include <QVariant>
#include <optional>

// The base of every preference panel. A panel's view is the form named after its class; its
// identifier and title are those the panel class registered for its preference item
// (ZVBRPreferenceItem::registerPreferencePanelClass), set when the view loads.
//
// A panel saves in one of two ways: it overrides savePreferences, which the hooks below call
// when the panel is replaced, its window loses focus or its pane closes; or it writes every
// change at once and needs neither.
class ZVBRAbstractPreferencePanel : public ViewController
{
    Q_OBJECT
public:
    ZVBRAbstractPreferencePanel();
    ~ZVBRAbstractPreferencePanel() override;

    // Writes what the panel shows; nothing here.
    virtual void savePreferences() {}

    // The hosts' moments to save.
    void viewWillDisappear() override;
    void preferenceWindowDidResignKey();
    void paneWillClose();
    void paneWillRemovedFromSuperview();

protected:
    void viewDidLoad() override;

    // After a save on the way out: a refused one (a full disk, a stored value kept for repair)
    // is told with `message`. The panel saves on each way out (the host's hook, its view going,
    // its window losing focus), so the same refused settings are told once; what was refused
    // stays shown and goes with the next save.
    void tellWhetherSaved(bool stored, const QVariant &refused, const QString &message);
    void tellWhetherSaved(bool stored, const QVariant &refused, const Interaction::Alert &alert);

private:
    std::optional<QVariant> m_toldRefusal;
};
