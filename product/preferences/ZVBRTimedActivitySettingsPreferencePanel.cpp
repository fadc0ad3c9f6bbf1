/*
 * Shows three shared defaults, two allow switches and the rounding minutes, and writes each change
 * straight through the defaults' setters, whose bool result says whether the value was stored.
 * viewDidLoad disables the whole view when there are no shared defaults; otherwise it fills the
 * controls through showStored and only then connects their signals. showStored blocks the
 * controls' signals while filling them, so showing a value never writes it back. tellUnlessStored
 * reports a refused write and puts the controls back to the stored values.
 */
#include "ZVBRTimedActivitySettingsPreferencePanel.h"

#include "ZVBRDefaults.h"
#include "ZVBRRefusedSave.h"

#include <QCheckBox>
#include <QSpinBox>

ZVBRTimedActivitySettingsPreferencePanel::ZVBRTimedActivitySettingsPreferencePanel()
    : m_defaults(ZVBRDefaults::sharedDefaults())
{ }

ZVBRTimedActivitySettingsPreferencePanel::~ZVBRTimedActivitySettingsPreferencePanel() = default;

QCheckBox *ZVBRTimedActivitySettingsPreferencePanel::allowTasksCheckbox()
{
    view();
    return outlet<QCheckBox>(QStringLiteral("allowTasksCheckbox"));
}

QCheckBox *ZVBRTimedActivitySettingsPreferencePanel::allowTimeblocksCheckbox()
{
    view();
    return outlet<QCheckBox>(QStringLiteral("allowTimeblocksCheckbox"));
}

QSpinBox *ZVBRTimedActivitySettingsPreferencePanel::roundingMinutesField()
{
    view();
    return outlet<QSpinBox>(QStringLiteral("roundingMinutesField"));
}

void ZVBRTimedActivitySettingsPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    QCheckBox *tasks = allowTasksCheckbox();
    QCheckBox *timeblocks = allowTimeblocksCheckbox();
    QSpinBox *rounding = roundingMinutesField();
    if (!m_defaults) {
        // Signed off: nothing to show or write.
        view()->setEnabled(false);
        return;
    }
    // Zero minutes reads as one, so the field never offers less.
    rounding->setMinimum(1);
    // The minutes typed are stored once, when the typing ends, not at each key.
    rounding->setKeyboardTracking(false);
    // Filling comes before the connections below, so the initial values are not written again.
    showStored();

    connect(tasks, &QCheckBox::toggled, this,
            [this](bool on) { tellUnlessStored(m_defaults->setAllowTasksAsTimedActivities(on)); });
    connect(timeblocks, &QCheckBox::toggled, this,
            [this](bool on) { tellUnlessStored(m_defaults->setAllowTimeblocksAsTimedActivities(on)); });
    connect(rounding, &QSpinBox::valueChanged, this,
            [this](int minutes) { tellUnlessStored(m_defaults->setTimedActivityRoundingMinutes(minutes)); });
}

void ZVBRTimedActivitySettingsPreferencePanel::showStored()
{
    // The blockers last to the end of the method; without them setChecked and setValue would emit
    // toggled and valueChanged and call the setters again, also from inside tellUnlessStored.
    const QSignalBlocker tasks(allowTasksCheckbox());
    const QSignalBlocker timeblocks(allowTimeblocksCheckbox());
    const QSignalBlocker rounding(roundingMinutesField());
    allowTasksCheckbox()->setChecked(m_defaults->allowTasksAsTimedActivities());
    allowTimeblocksCheckbox()->setChecked(m_defaults->allowTimeblocksAsTimedActivities());
    roundingMinutesField()->setValue(m_defaults->timedActivityRoundingMinutes());
}

void ZVBRTimedActivitySettingsPreferencePanel::tellUnlessStored(bool stored)
{
    // A stored write changes nothing on screen, since the control already shows the new value.
    if (stored)
        return;
    zvbrTellRefusedSave(QStringLiteral("The activity settings could not be saved."));
    // The panel shows what is stored, as another user reads it.
    showStored();
}
