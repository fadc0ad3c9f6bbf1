#pragma once

#include "ViewController.h"
#include "ZVBRDatePicker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <memory>

class ZVBRDocument;

// The header fields of a document: number (an empty field shows the next number of the
// type's numbering as placeholder, without using it up), name, creation and due dates, the
// recipient's reference and, for supplier orders with stock control, the receiving warehouse.
// Edits go into the document when a field's editing ends (pickers and the pop-up at once);
// a locked document keeps its number, name and dates. The owner hears of every change
// through `summaryViewValuesDidChange` (the create-PDF dialog redraws its preview).
class ZVBRDocumentEditGenericSubViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRDocumentEditGenericSubViewController(
        std::shared_ptr<ZVBRDocument> document,
        std::function<void()> summaryViewValuesDidChange = {});

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    // Supplier orders have their own layout, with the warehouse.
    bool isSupplierOrderLayout() const { return m_supplierOrderLayout; }

    QLabel *documentIDLabel() const { return m_documentIDLabel; }
    QLineEdit *documentIDTextField() const { return m_documentIDTextField; }
    QLabel *documentNameLabel() const { return m_documentNameLabel; }
    QLineEdit *documentNameTextField() const { return m_documentNameTextField; }
    QLabel *createDateLabel() const { return m_createDateLabel; }
    ZVBRDatePicker *createDatePicker() const { return m_createDatePicker; }
    QLabel *dueDateLabel() const { return m_dueDateLabel; }
    ZVBRDatePicker *dueDatePicker() const { return m_dueDatePicker; }
    QLabel *recipientReferenceLabel() const { return m_recipientReferenceLabel; }
    QLineEdit *recipientReferenceTextField() const { return m_recipientReferenceTextField; }
    QLabel *warehouseLabel() const { return m_warehouseLabel; }
    QComboBox *warehousePopUp() const { return m_warehousePopUp; }

    // A field's editing ended: its value goes into the document.
    void controlTextDidEndEditing(QLineEdit *field);
    // What the fields show goes into the document, as when the pane disappears.
    void storeTypedFields();
    void createDateDidChange();
    void dueDateDidChange();
    void warehousePopUpDidChange();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

private:
    void storeName();
    void storeNumber();
    void notifyParentViewController();

    std::shared_ptr<ZVBRDocument> m_document;
    std::function<void()> m_summaryViewValuesDidChange;
    bool m_supplierOrderLayout = false;
    QPointer<QLabel> m_documentIDLabel;
    QPointer<QLineEdit> m_documentIDTextField;
    QPointer<QLabel> m_documentNameLabel;
    QPointer<QLineEdit> m_documentNameTextField;
    QPointer<QLabel> m_createDateLabel;
    QPointer<ZVBRDatePicker> m_createDatePicker;
    QPointer<QLabel> m_dueDateLabel;
    QPointer<ZVBRDatePicker> m_dueDatePicker;
    QPointer<QLabel> m_recipientReferenceLabel;
    QPointer<QLineEdit> m_recipientReferenceTextField;
    QPointer<QLabel> m_warehouseLabel;
    QPointer<QComboBox> m_warehousePopUp;
};
