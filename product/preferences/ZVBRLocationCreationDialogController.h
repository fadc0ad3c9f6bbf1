#pragma once

#include "ZVBRDialogController.h"

#include <QHash>
#include <QVariantMap>
#include <memory>

class QComboBox;
class QLineEdit;
class ZVBRLocation;

// Adds or edits a business location: its name, four address lines, five detail lines, and
// its default currency and tax. The pop-ups have no "none" item; a location that never had
// one chosen shows (and keeps following) the primary currency and the default tax.
class ZVBRLocationCreationDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    // Edits the given location, or a new one when it is null.
    explicit ZVBRLocationCreationDialogController(std::shared_ptr<ZVBRLocation> location);
    ~ZVBRLocationCreationDialogController() override;
    static std::shared_ptr<ZVBRLocationCreationDialogController>
    initWithLocation(std::shared_ptr<ZVBRLocation> location);

    const std::shared_ptr<ZVBRLocation> &location() const { return m_location; }

    QLineEdit *nameTextField();
    // Lines 1…4 and 1…5.
    QLineEdit *addressLineTextField(int line);
    QLineEdit *detailsLineTextField(int line);
    QComboBox *defaultCurrencyPopUp();
    QComboBox *defaultTaxRatePopUp();

    // A field's edit ended: its text goes into the location (not yet saved).
    void controlTextDidEndEditing(QLineEdit *field);
    void currencyPopUpAction();
    void taxPopUpAction();
    // Takes the edit in progress, saves the location and closes with 1.
    void saveButtonAction();
    // Closes with 0; nothing is saved.
    void cancelButtonAction();

protected:
    void windowDidLoad() override;

private:
    QLineEdit *field(const QString &name);
    void writeField(QLineEdit *field);

    std::shared_ptr<ZVBRLocation> m_location;
    // The record as the dialog found it: Save writes only what changed since, over the record
    // as stored now.
    QVariantMap m_before;
};
