#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QVariant>
#include <QVariantMap>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

// The "Suppliers" panel: supplier orders on or off for everyone (written at once), and the
// host organisation category that marks suppliers ("supplierCategoryID" in the settings
// dictionary, written when the panel is left).
class ZVBRSupplierPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *NoCategoryTitle = "No category defined...";
    static constexpr const char *SupplierCategoryIDKey = "supplierCategoryID";

    ZVBRSupplierPreferencePanel();
    ~ZVBRSupplierPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Suppliers"); }

    QCheckBox *enabledCheckbox();
    QLabel *orgCategoryLabel();
    QComboBox *orgCategoryPopUp();
    // The settings read while supplier orders are on; none otherwise.
    const std::optional<QVariantMap> &preferenceData() const { return m_preferenceData; }

    // Supplier orders follow the check box; the category choice shows or hides at once.
    void enabledCheckboxAction();
    // Only while supplier orders are on and the settings were read: the chosen category
    // (none removes the key), with every other setting kept.
    void savePreferences() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void showSupplierOrdersState();

    std::optional<QVariantMap> m_preferenceData;
    // The stored category exists but the pop-up does not offer it (no longer active): it shows
    // the first item, and only a choice of the user's replaces the stored one.
    bool m_storedCategoryNotOffered = false;
    bool m_categoryChosen = false;
    // The pop-up's item and the stored category ID when the category was last shown.
    int m_shownCategoryIndex = 0;
    QVariant m_shownCategoryID;
};
