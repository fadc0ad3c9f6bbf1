#pragma once

#include "ViewController.h"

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
};
