#pragma once

#include "MCNibLoadingView.h"

#include <QStringList>

// A pane of the Preferences window, registered by class name with MCPreferencePaneRegistry.
// The window creates one instance per pane when it opens, reads the pane's description
// from it (what the platform would ask the class), loads its form and shows its label in
// the list under its group.
class DLPreferencePane : public MCNibLoadingView
{
    Q_OBJECT
public:
    explicit DLPreferencePane(QWidget *parent = nullptr);
    ~DLPreferencePane() override;

    // The "GroupName" of the group the pane belongs to.
    virtual QString group() const { return QString(); }
    // The class name unless the pane says otherwise.
    virtual QString label() const;
    virtual QString paletteLabel() const { return label(); }
    virtual QString toolTip() const { return label(); }
    virtual QString unlocalizedLabel() const { return label(); }
    virtual QString iconName() const { return QString(); }
    virtual QStringList keywords() const { return QStringList(); }
    virtual int minWidth() const { return 0; }
    virtual int minHeight() const { return 0; }

    // The pane has been shown; `subIdentifier` is what the caller asked the window to show
    // inside it (may be empty).
    virtual void paneDidAnimateIn() {}
    virtual void showSubIdentifier(const QString &subIdentifier) { Q_UNUSED(subIdentifier); }
    // The pane is about to be replaced or its window closes: write what was edited.
    virtual void paneWillAnimateOut() {}
};
