/*
 * Runs the dialog that edits a location's name, address and detail lines, default currency and
 * default tax. Loading the window fills the fields and pop-ups from the location and connects
 * them, and a finished edit of a changed field, or a pop-up choice, goes into the location object
 * at once. Save hands over any field still modified, passes the location and the snapshot taken
 * when the dialog opened to zvbrSaveEditedKeys, and closes with 1. Cancel closes with 0 without
 * saving, but edits already written into the shared location object stay there.
 */
#include "ZVBRLocationCreationDialogController.h"

#include "Alert+ZVBR.h"
#include "PopUpButton+ZVBR.h"
#include "TextField+ZVBR.h"
#include "ZVBRConfigurationRecordEdit.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRTax.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString NameField = QStringLiteral("nameTextField");

QString addressFieldName(int line)
{
    return QStringLiteral("addressLine%1TextField").arg(line);
}

QString detailsFieldName(int line)
{
    return QStringLiteral("detailsLine%1TextField").arg(line);
}

} // namespace

// m_before is taken from m_location in the initializer list, which works only because m_location
// is declared first; a null location is replaced by a new one, so there is always a record to
// snapshot.
ZVBRLocationCreationDialogController::ZVBRLocationCreationDialogController(
    std::shared_ptr<ZVBRLocation> location)
    : ZVBRDialogController(QStringLiteral("ZVBRLocationCreationDialogController"))
    , m_location(location ? std::move(location) : std::make_shared<ZVBRLocation>())
    , m_before(m_location->objectData())
{ }

ZVBRLocationCreationDialogController::~ZVBRLocationCreationDialogController() = default;

std::shared_ptr<ZVBRLocationCreationDialogController>
ZVBRLocationCreationDialogController::initWithLocation(std::shared_ptr<ZVBRLocation> location)
{
    return std::make_shared<ZVBRLocationCreationDialogController>(std::move(location));
}

QLineEdit *ZVBRLocationCreationDialogController::field(const QString &name)
{
    // window() is called first so the form exists before its outlets are looked up.
    window();
    return outlet<QLineEdit>(name);
}

QLineEdit *ZVBRLocationCreationDialogController::nameTextField()
{
    return field(NameField);
}

QLineEdit *ZVBRLocationCreationDialogController::addressLineTextField(int line)
{
    return field(addressFieldName(line));
}

QLineEdit *ZVBRLocationCreationDialogController::detailsLineTextField(int line)
{
    return field(detailsFieldName(line));
}

QComboBox *ZVBRLocationCreationDialogController::defaultCurrencyPopUp()
{
    window();
    return outlet<QComboBox>(QStringLiteral("defaultCurrencyPopUp"));
}

QComboBox *ZVBRLocationCreationDialogController::defaultTaxRatePopUp()
{
    window();
    return outlet<QComboBox>(QStringLiteral("defaultTaxRatePopUp"));
}

void ZVBRLocationCreationDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();

    // The name field, then each address line and each details line, are gathered so one loop below
    // can reset and connect them all.
    QList<QLineEdit *> fields {outlet<QLineEdit>(NameField)};
    zvbrSetStringValue(fields.last(), m_location->name());
    for (int line = 1; line <= ZVBRLocation::AddressLineCount; ++line) {
        fields << outlet<QLineEdit>(addressFieldName(line));
        zvbrSetStringValue(fields.last(), m_location->addressLine(line));
    }
    for (int line = 1; line <= ZVBRLocation::DetailsLineCount; ++line) {
        fields << outlet<QLineEdit>(detailsFieldName(line));
        zvbrSetStringValue(fields.last(), m_location->detailsLine(line));
    }
    for (QLineEdit *edit : fields) {
        // Clearing the flag makes the filled-in values count as untouched, so only later typing
        // causes a write.
        edit->setModified(false);
        // Only a field the user changed is written, so untouched ones store nothing.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (edit->isModified())
                controlTextDidEndEditing(edit);
        });
    }

    auto *currencies = outlet<QComboBox>(QStringLiteral("defaultCurrencyPopUp"));
    // Cleared first so only the helper's items are listed, whatever the form held.
    currencies->clear();
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(currencies);
    auto *taxes = outlet<QComboBox>(QStringLiteral("defaultTaxRatePopUp"));
    taxes->clear();
    ZVBRLocalHelper::addTaxMenuItemsToMenu(taxes);

    // A currency or tax no longer offered shows as the location's own, marked inactive; the
    // location is left as it is.
    if (const auto currency = m_location->defaultCurrency())
        zvbrSelectItemTitledOrAddInactive(currencies, currency->currencyCode(), QVariant::fromValue(currency));
    // A tax with no taxID is neither selected nor added, so the pop-up keeps whatever the helper
    // selected.
    if (const auto tax = m_location->defaultTax()) {
        if (const auto taxID = tax->taxID())
            zvbrSelectItemWithTagOrAddInactive(taxes, *taxID, tax->name(), QVariant::fromValue(tax));
    }
    // Only the user's choice is stored (activated is not sent for the selections above).
    connect(currencies, &QComboBox::activated, this, [this] { currencyPopUpAction(); });
    connect(taxes, &QComboBox::activated, this, [this] { taxPopUpAction(); });

    connect(outlet<QPushButton>(QStringLiteral("saveButton")), &QPushButton::clicked, this,
            [this] { saveButtonAction(); });
    connect(outlet<QPushButton>(QStringLiteral("cancelButton")), &QPushButton::clicked, this,
            [this] { cancelButtonAction(); });
}

void ZVBRLocationCreationDialogController::controlTextDidEndEditing(QLineEdit *edit)
{
    if (!edit)
        return;
    writeField(edit);
    // Resetting the flag keeps saveButtonAction and a later editingFinished from writing the same
    // text again.
    edit->setModified(false);
}

// A field is matched by its objectName against the built names; a field with any other name is
// ignored.
void ZVBRLocationCreationDialogController::writeField(QLineEdit *edit)
{
    const QString name = edit->objectName();
    const QString text = edit->text();
    if (name == NameField) {
        m_location->setName(text);
        return;
    }
    for (int line = 1; line <= ZVBRLocation::AddressLineCount; ++line) {
        if (name == addressFieldName(line)) {
            m_location->setAddressLine(line, text);
            return;
        }
    }
    for (int line = 1; line <= ZVBRLocation::DetailsLineCount; ++line) {
        if (name == detailsFieldName(line)) {
            m_location->setDetailsLine(line, text);
            return;
        }
    }
}

void ZVBRLocationCreationDialogController::currencyPopUpAction()
{
    const auto currency = zvbrSelectedRepresentedObject(defaultCurrencyPopUp())
                              .value<std::shared_ptr<ZVBRCurrency>>();
    // An item whose data holds no currency gives nullptr here.
    m_location->setDefaultCurrency(currency.get());
}

void ZVBRLocationCreationDialogController::taxPopUpAction()
{
    const auto tax
        = zvbrSelectedRepresentedObject(defaultTaxRatePopUp()).value<std::shared_ptr<ZVBRTax>>();
    m_location->setDefaultTax(tax.get());
}

void ZVBRLocationCreationDialogController::saveButtonAction()
{
    // The field still being typed in counts.
    for (QLineEdit *edit : window()->findChildren<QLineEdit *>()) {
        // This covers every line edit in the window; one whose name is not a location field
        // reaches writeField and is ignored.
        if (edit->isModified())
            controlTextDidEndEditing(edit);
    }
    // A save the database refuses is told, and the dialog stays open with what was typed.
    if (!zvbrSaveEditedKeys(*m_location, m_before)) {
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The location could not be saved.")));
        return;
    }
    // After a successful save, the snapshot becomes what was just saved, so a further save
    // compares against it.
    m_before = m_location->objectData();
    closeWithResult(1);
}

void ZVBRLocationCreationDialogController::cancelButtonAction()
{
    closeWithResult(0);
}
