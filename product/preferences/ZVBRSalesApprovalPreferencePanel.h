#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QString>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class ZVBRCurrencyTextField;

// The "Sales Approval" panel: whether sales documents need approval, which team approves,
// and the margin (percent) and value (primary currency) thresholds. Switching approval on or
// off is stored at once; team and thresholds when the panel is left.
class ZVBRSalesApprovalPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    ZVBRSalesApprovalPreferencePanel();
    ~ZVBRSalesApprovalPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Sales Approval"); }

    void savePreferences() override;

    const QVariantMap &preferenceData() const { return m_preferenceData; }
    QCheckBox *enabledCheckbox();
    QComboBox *approvalTeamPopUp();
    QLineEdit *marginTextField();
    ZVBRCurrencyTextField *valueTextField();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void enabledCheckboxClicked();
    void marginEditingFinished();
    void valueEditingFinished();
    void showStoredValues();
    void rememberShownValues();

    QVariantMap m_preferenceData;
    // The team and thresholds as shown when the stored values were last read or written: a
    // control still showing them was not changed by this user.
    int m_shownTeamIndex = -1;
    QString m_shownMarginText;
    QString m_shownValueText;
    // Nothing is written before the stored values were shown.
    bool m_shown = false;
};
