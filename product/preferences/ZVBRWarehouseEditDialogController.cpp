/*
 * Edits a warehouse's name, code and address in a dialog with one line edit per entry of Fields,
 * which pairs each outlet name with the warehouse getter and setter. windowDidLoad fills every
 * field from the warehouse and hooks editingFinished, and controlTextDidEndEditing copies a
 * modified field's text into the warehouse. Save first flushes fields still marked modified, then
 * zvbrSaveEditedKeys saves the warehouse against m_before, the object data taken at construction.
 * On success the snapshot is renewed and the dialog closes with 1; cancel closes with 0 and writes
 * nothing.
 */
#include "ZVBRWarehouseEditDialogController.h"

#include "Alert+ZVBR.h"
#include "TextField+ZVBR.h"
#include "ZVBRConfigurationRecordEdit.h"
#include "ZVBRWarehouse.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace {

// One row of the table that links an outlet to the member functions that read and write its value,
// called through std::invoke.
struct Field
{
    const char *outlet;
    QString (ZVBRWarehouse::*get)() const;
    void (ZVBRWarehouse::*set)(const QString &);
};

const Field Fields[] = {
    {"nameTextField", &ZVBRWarehouse::name, &ZVBRWarehouse::setName},
    {"codeTextField", &ZVBRWarehouse::warehouseCode, &ZVBRWarehouse::setWarehouseCode},
    {"street1TextField", &ZVBRWarehouse::street1, &ZVBRWarehouse::setStreet1},
    {"street2TextField", &ZVBRWarehouse::street2, &ZVBRWarehouse::setStreet2},
    {"cityTextField", &ZVBRWarehouse::city, &ZVBRWarehouse::setCity},
    {"stateTextField", &ZVBRWarehouse::state, &ZVBRWarehouse::setState},
    {"postcodeTextField", &ZVBRWarehouse::postcode, &ZVBRWarehouse::setPostcode},
    {"countryTextField", &ZVBRWarehouse::country, &ZVBRWarehouse::setCountry},
};

} // namespace

ZVBRWarehouseEditDialogController::ZVBRWarehouseEditDialogController(
    std::shared_ptr<ZVBRWarehouse> warehouse)
    : ZVBRDialogController(QStringLiteral("ZVBRWarehouseEditDialogController"))
    , m_warehouse(warehouse ? std::move(warehouse) : std::make_shared<ZVBRWarehouse>())
    , m_before(m_warehouse->objectData())
{ }

ZVBRWarehouseEditDialogController::~ZVBRWarehouseEditDialogController() = default;

std::shared_ptr<ZVBRWarehouseEditDialogController>
ZVBRWarehouseEditDialogController::initForWarehouse(std::shared_ptr<ZVBRWarehouse> warehouse)
{
    return std::make_shared<ZVBRWarehouseEditDialogController>(std::move(warehouse));
}

QLineEdit *ZVBRWarehouseEditDialogController::textField(const QString &name)
{
    // window() loads the dialog first, so the named outlet exists.
    window();
    return outlet<QLineEdit>(name);
}

void ZVBRWarehouseEditDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    for (const Field &field : Fields) {
        auto *edit = outlet<QLineEdit>(QString::fromLatin1(field.outlet));
        zvbrSetStringValue(edit, std::invoke(field.get, *m_warehouse));
        // The flag is cleared so the value just filled in does not count as a change.
        edit->setModified(false);
        // Only a field the user changed is written, so untouched ones store nothing.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (edit->isModified())
                controlTextDidEndEditing(edit);
        });
    }
    connect(outlet<QPushButton>(QStringLiteral("saveButton")), &QPushButton::clicked, this,
            [this] { saveButtonAction(); });
    connect(outlet<QPushButton>(QStringLiteral("cancelButton")), &QPushButton::clicked, this,
            [this] { cancelButtonAction(); });
}

void ZVBRWarehouseEditDialogController::controlTextDidEndEditing(QLineEdit *edit)
{
    if (!edit)
        return;
    for (const Field &field : Fields) {
        // An edit whose object name matches no entry writes nothing, though its flag is still
        // cleared below.
        if (edit->objectName() == QLatin1String(field.outlet)) {
            std::invoke(field.set, *m_warehouse, edit->text());
            break;
        }
    }
    // Cleared so the same text is not copied again when save flushes modified fields.
    edit->setModified(false);
}

void ZVBRWarehouseEditDialogController::saveButtonAction()
{
    // The field still being typed in counts.
    for (const Field &field : Fields) {
        // A field still focused has not yet emitted editingFinished, so only its modified flag
        // shows the pending text.
        auto *edit = outlet<QLineEdit>(QString::fromLatin1(field.outlet));
        if (edit->isModified())
            controlTextDidEndEditing(edit);
    }
    // A save the database refuses is told, and the dialog stays open with what was typed.
    if (!zvbrSaveEditedKeys(*m_warehouse, m_before)) {
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The warehouse could not be saved.")));
        return;
    }
    // The snapshot is renewed so it matches what was just saved.
    m_before = m_warehouse->objectData();
    closeWithResult(1);
}

void ZVBRWarehouseEditDialogController::cancelButtonAction()
{
    // Changes already copied into the warehouse are not saved, since only the save button calls
    // zvbrSaveEditedKeys.
    closeWithResult(0);
}
