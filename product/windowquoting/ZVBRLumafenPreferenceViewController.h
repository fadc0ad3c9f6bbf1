#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QVariantMap>

class QComboBox;
class QLineEdit;

// "Job Settings": the default markup of a window job, the minimum frame installation charge,
// the catalogue products and services that stand for each cost of a job and the grouping
// that holds flyscreens. Edits are kept in a copy of "ZVBRLumafenPreferenceData" and written
// back whole when the panel goes; each showing reads the store afresh first, so keys this
// panel does not edit ("defaultProductIDs") pass through unchanged.
class ZVBRLumafenPreferenceViewController : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *NoProductTitle = "No product selected...";
    static constexpr const char *NoServiceTitle = "No service selected...";
    static constexpr const char *NoGroupingTitle = "None";

    ZVBRLumafenPreferenceViewController();
    ~ZVBRLumafenPreferenceViewController() override;

    const QVariantMap &preferenceData() const { return m_preferenceData; }

    QLineEdit *quoteMarkupPercentageTextField();
    QLineEdit *minimumFrameInstallationTextField();
    QComboBox *flyscreenProductGroupingPopUp();
    // The pop-up that edits a settings key; nullptr for any other key.
    QComboBox *popUpForKey(const QString &key);
    // The settings keys of the product and service pop-ups, in the order of the form.
    static QStringList productServiceKeys();

    // A pop-up's choice: the chosen item's ID under the pop-up's key, or no key for the
    // first item ("No product selected...", "No service selected...", "None").
    void popUpDidChange(QComboBox *sender);
    // The markup field (a percentage, stored as a fraction: 25 stores 0.25; empty stores 0)
    // or the minimum field (an amount; empty removes it). Text that is no number changes
    // nothing and the field shows the stored value again.
    void controlTextDidEndEditing(QLineEdit *field);

    void savePreferences() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void rebuildFlyscreenPopUp();
    void showMarkup();
    void showMinimum();

    QVariantMap m_preferenceData;
    // The settings as last read or written here: a save writes only what differs from it.
    QVariantMap m_readData;
};
