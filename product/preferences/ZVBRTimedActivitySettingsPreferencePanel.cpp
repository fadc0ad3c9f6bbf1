#include "ZVBRTimedActivitySettingsPreferencePanel.h"

#include "ZVBRDefaults.h"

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
    tasks->setChecked(m_defaults->allowTasksAsTimedActivities());
    timeblocks->setChecked(m_defaults->allowTimeblocksAsTimedActivities());
    // Zero minutes reads as one, so the field never offers less.
    rounding->setMinimum(1);
    rounding->setValue(m_defaults->timedActivityRoundingMinutes());

    connect(tasks, &QCheckBox::toggled, this,
            [this](bool on) { m_defaults->setAllowTasksAsTimedActivities(on); });
    connect(timeblocks, &QCheckBox::toggled, this,
            [this](bool on) { m_defaults->setAllowTimeblocksAsTimedActivities(on); });
    connect(rounding, &QSpinBox::valueChanged, this,
            [this](int minutes) { m_defaults->setTimedActivityRoundingMinutes(minutes); });
}
