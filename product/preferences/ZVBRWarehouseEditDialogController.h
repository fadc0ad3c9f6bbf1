#pragma once

#include "ZVBRDialogController.h"

#include <QVariantMap>
#include <memory>

class QLineEdit;
class ZVBRWarehouse;

// Adds or edits a warehouse: name, code and postal address. A field the user leaves
// untouched is not written, so a new warehouse keeps reading "Untitled Warehouse" and
// "NONE" until it is given its own.
class ZVBRWarehouseEditDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    // Edits the given warehouse, or a new one when it is null.
    explicit ZVBRWarehouseEditDialogController(std::shared_ptr<ZVBRWarehouse> warehouse);
    ~ZVBRWarehouseEditDialogController() override;
    static std::shared_ptr<ZVBRWarehouseEditDialogController>
    initForWarehouse(std::shared_ptr<ZVBRWarehouse> warehouse);

    const std::shared_ptr<ZVBRWarehouse> &warehouse() const { return m_warehouse; }
    // "nameTextField", "codeTextField", "street1TextField" … "countryTextField".
    QLineEdit *textField(const QString &name);

    // A field's edit ended: its text goes into the warehouse (not yet saved).
    void controlTextDidEndEditing(QLineEdit *field);
    // Takes the edit in progress, saves the warehouse and closes with 1.
    void saveButtonAction();
    // Closes with 0; nothing is saved.
    void cancelButtonAction();

protected:
    void windowDidLoad() override;

private:
    std::shared_ptr<ZVBRWarehouse> m_warehouse;
    // The record as the dialog found it: Save writes only what changed since, over the record
    // as stored now.
    QVariantMap m_before;
};
