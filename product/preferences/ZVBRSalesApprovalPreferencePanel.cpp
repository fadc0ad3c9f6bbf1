#include "ZVBRSalesApprovalPreferencePanel.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWTeam.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "NumberReader.h"
#include "ZVBRCurrency.h"
#include "ZVBRCurrencyTextField.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>

namespace {
const QString EnabledKey = QStringLiteral("salesApprovalEnabled");
const QString TeamKey = QStringLiteral("approvalTeamID");
const QString MarginKey = QStringLiteral("approvalMarginThreshold");
const QString ValueKey = QStringLiteral("approvalValueThreshold");

ZVBRNumberFormatter percentFormatter()
{
    ZVBRNumberFormatter formatter;
    formatter.setMaximumFractionDigits(2);
    formatter.setLenient(true);
    return formatter;
}

// The margin as typed: nullopt for text that is no number (or a negative one).
std::optional<Decimal> marginFromText(const QString &text)
{
    const auto number = percentFormatter().reader().acceptingPercent().read(text);
    if (!number || number->isNegative())
        return std::nullopt;
    return number;
}

bool isOn(const QVariant &value)
{
    const auto number = decimalFromVariant(value);
    return number && !number->isZero();
}
} // namespace

ZVBRSalesApprovalPreferencePanel::ZVBRSalesApprovalPreferencePanel() = default;

ZVBRSalesApprovalPreferencePanel::~ZVBRSalesApprovalPreferencePanel()
{
    // The base hides the view as it goes, which ends editing; this panel must not hear it.
    if (QWidget *loaded = viewIfLoaded()) {
        for (QWidget *control : loaded->findChildren<QWidget *>())
            control->disconnect(this);
    }
}

QCheckBox *ZVBRSalesApprovalPreferencePanel::enabledCheckbox()
{
    view();
    return outlet<QCheckBox>(QStringLiteral("enabledCheckbox"));
}

QComboBox *ZVBRSalesApprovalPreferencePanel::approvalTeamPopUp()
{
    view();
    return outlet<QComboBox>(QStringLiteral("approvalTeamPopUp"));
}

QLineEdit *ZVBRSalesApprovalPreferencePanel::marginTextField()
{
    view();
    return outlet<QLineEdit>(QStringLiteral("marginTextField"));
}

ZVBRCurrencyTextField *ZVBRSalesApprovalPreferencePanel::valueTextField()
{
    view();
    return outlet<ZVBRCurrencyTextField>(QStringLiteral("valueTextField"));
}

void ZVBRSalesApprovalPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    QComboBox *popUp = approvalTeamPopUp();
    popUp->clear();
    if (DLPObjectContext *context = ZVBRLocalHelper::objectContext()) {
        // Shared teams only: every user has a private team of their own.
        auto teams = context->objects<GWTeam>(QStringLiteral("Team"),
                                              QStringLiteral("isUserPrivateTeam == 0"));
        std::stable_sort(teams.begin(), teams.end(), [](const auto &a, const auto &b) {
            return a->name().localeAwareCompare(b->name()) < 0;
        });
        for (const auto &team : teams)
            popUp->addItem(team->name(), team->teamID());
    }
    popUp->setCurrentIndex(-1);

    connect(enabledCheckbox(), &QCheckBox::clicked, this,
            &ZVBRSalesApprovalPreferencePanel::enabledCheckboxClicked);
    connect(marginTextField(), &QLineEdit::editingFinished, this,
            &ZVBRSalesApprovalPreferencePanel::marginEditingFinished);
    connect(valueTextField(), &QLineEdit::editingFinished, this,
            &ZVBRSalesApprovalPreferencePanel::valueEditingFinished);
}

void ZVBRSalesApprovalPreferencePanel::viewWillAppear()
{
    showStoredValues();
}

void ZVBRSalesApprovalPreferencePanel::showStoredValues()
{
    m_preferenceData = ZVBRLocalHelper::preferenceData();
    const bool enabled = isOn(m_preferenceData.value(EnabledKey));
    enabledCheckbox()->setChecked(enabled);
    approvalTeamPopUp()->setEnabled(enabled);
    marginTextField()->setEnabled(enabled);
    valueTextField()->setEnabled(enabled);
    // The threshold is in the primary currency, whatever the user's locale uses.
    valueTextField()->setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
    if (enabled) {
        const auto teamID = decimalFromVariant(m_preferenceData.value(TeamKey));
        const auto wholeID = teamID ? teamID->truncatedToInt64() : std::nullopt;
        int index = -1;
        if (wholeID && *wholeID != 0) {
            QComboBox *popUp = approvalTeamPopUp();
            for (int i = 0; i < popUp->count() && index < 0; ++i) {
                if (popUp->itemData(i).toLongLong() == *wholeID)
                    index = i;
            }
        }
        approvalTeamPopUp()->setCurrentIndex(index);
        const Decimal margin
            = decimalFromVariant(m_preferenceData.value(MarginKey)).value_or(Decimal());
        marginTextField()->setText(percentFormatter().stringFromNumber(margin));
        valueTextField()->setDecimalValue(
            decimalFromVariant(m_preferenceData.value(ValueKey)).value_or(Decimal()));
    } else {
        approvalTeamPopUp()->setCurrentIndex(-1);
        marginTextField()->clear();
        valueTextField()->setDecimalValue(std::nullopt);
    }
    rememberShownValues();
    m_shown = true;
}

void ZVBRSalesApprovalPreferencePanel::rememberShownValues()
{
    m_shownTeamIndex = approvalTeamPopUp()->currentIndex();
    m_shownMarginText = marginTextField()->text().trimmed();
    m_shownValueText = valueTextField()->text().trimmed();
}

void ZVBRSalesApprovalPreferencePanel::enabledCheckboxClicked()
{
    ZVBRLocalHelper::setPreferenceValue(EnabledKey, enabledCheckbox()->isChecked());
    m_preferenceData = ZVBRLocalHelper::preferenceData();
    showStoredValues();
}

// Text that is no amount goes back to the last stored one rather than being saved as 0.
void ZVBRSalesApprovalPreferencePanel::marginEditingFinished()
{
    QLineEdit *field = marginTextField();
    if (field->text().trimmed().isEmpty())
        return;
    if (const auto margin = marginFromText(field->text())) {
        field->setText(percentFormatter().stringFromNumber(*margin));
    } else {
        const auto stored = decimalFromVariant(ZVBRLocalHelper::preferenceData().value(MarginKey));
        field->setText(percentFormatter().stringFromNumber(stored.value_or(Decimal())));
    }
}

void ZVBRSalesApprovalPreferencePanel::valueEditingFinished()
{
    ZVBRCurrencyTextField *field = valueTextField();
    if (field->text().trimmed().isEmpty())
        return;
    const auto value = field->decimalValue();
    if (!value || value->isNegative()) {
        const auto stored = decimalFromVariant(ZVBRLocalHelper::preferenceData().value(ValueKey));
        field->setDecimalValue(stored.value_or(Decimal()));
    }
}

void ZVBRSalesApprovalPreferencePanel::savePreferences()
{
    if (!m_shown)
        return;
    // Other users share these settings. The switch is written when it is clicked; on leaving,
    // a control is written when this user changed it, or when its key holds what the panel
    // read (or nothing), over the settings as stored now. Switched off (as stored now), the team
    // and thresholds go; switched on by someone else meanwhile, this panel writes nothing.
    const bool ticked = enabledCheckbox()->isChecked();
    QVariantMap mine;
    QStringList unchanged;
    if (ticked) {
        QComboBox *popUp = approvalTeamPopUp();
        mine.insert(TeamKey,
                    popUp->currentIndex() >= 0 ? popUp->currentData().toLongLong() : qint64(-1));
        if (popUp->currentIndex() == m_shownTeamIndex)
            unchanged << TeamKey;
        const QString marginText = marginTextField()->text().trimmed();
        const auto margin
            = marginText.isEmpty() ? std::optional<Decimal>(Decimal()) : marginFromText(marginText);
        // Unreadable text keeps what was stored.
        if (margin)
            mine.insert(MarginKey, toVariant(*margin));
        if (marginText == m_shownMarginText)
            unchanged << MarginKey;
        ZVBRCurrencyTextField *valueField = valueTextField();
        const QString valueText = valueField->text().trimmed();
        const auto value
            = valueText.isEmpty() ? std::optional<Decimal>(Decimal()) : valueField->decimalValue();
        if (value && !value->isNegative())
            mine.insert(ValueKey, toVariant(*value));
        if (valueText == m_shownValueText)
            unchanged << ValueKey;
    }
    QStringList written;
    bool stored = false;
    if (MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults()) {
        stored = zvbrUpdateDictionaryForKey(
            *defaults, QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey),
            [&](QVariantMap &dictionary) {
                written.clear();
                const bool on = isOn(dictionary.value(EnabledKey));
                if (on != ticked)
                    return;
                if (!on) {
                    dictionary.insert(EnabledKey, false);
                    for (const QString &key : {TeamKey, MarginKey, ValueKey})
                        dictionary.remove(key);
                    written << EnabledKey << TeamKey << MarginKey << ValueKey;
                    return;
                }
                // A control left as shown still writes its value where the store holds what
                // the panel read (0 for no team becomes -1), never over another user's value.
                for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
                    if (!unchanged.contains(it.key()) || !dictionary.contains(it.key())
                        || dictionary.value(it.key()) == m_preferenceData.value(it.key())) {
                        dictionary.insert(it.key(), it.value());
                        written << it.key();
                    }
                }
            });
    }
    QVariantMap refused = mine;
    refused.insert(EnabledKey, ticked);
    tellWhetherSaved(stored, refused, QStringLiteral("The sales approval settings could not be saved."));
    if (!stored)
        return;
    // The panel saves again on its way out (the host's hook, then its view going): a control
    // this save left to another user's value keeps what the panel read and showed, so that a
    // later save still sees that value as someone else's and leaves it.
    for (const QString &key : std::as_const(written)) {
        if (key == EnabledKey)
            m_preferenceData.insert(key, false);
        else if (ticked && mine.contains(key))
            m_preferenceData.insert(key, mine.value(key));
        else
            m_preferenceData.remove(key);
    }
    if (written.contains(TeamKey))
        m_shownTeamIndex = approvalTeamPopUp()->currentIndex();
    if (written.contains(MarginKey))
        m_shownMarginText = marginTextField()->text().trimmed();
    if (written.contains(ValueKey))
        m_shownValueText = valueTextField()->text().trimmed();
}
