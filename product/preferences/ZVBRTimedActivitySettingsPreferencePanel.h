#pragma once

#include "ZVBRAbstractPreferencePanel.h"

class QCheckBox;
class QSpinBox;
class ZVBRDefaults;

// "Activity Settings": whether tasks and appointments count as timed activities, and the
// minutes their times are rounded to. Each change is written at once.
class ZVBRTimedActivitySettingsPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    ZVBRTimedActivitySettingsPreferencePanel();
    ~ZVBRTimedActivitySettingsPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Activity Settings"); }

    ZVBRDefaults *defaults() const { return m_defaults; }
    QCheckBox *allowTasksCheckbox();
    QCheckBox *allowTimeblocksCheckbox();
    QSpinBox *roundingMinutesField();

protected:
    void viewDidLoad() override;

private:
    // The controls as stored, without writing them again.
    void showStored();
    // A refused write is told and the stored values shown again.
    void tellUnlessStored(bool stored);

    ZVBRDefaults *m_defaults = nullptr;
};
