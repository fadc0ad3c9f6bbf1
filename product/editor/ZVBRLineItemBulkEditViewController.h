#pragma once

#include "ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ZVBRDocument;
class ZVBRLineItem;

// Sets the same values on several lines of a document at once: name, description, notes,
// markup, discount and tax, each only when its check box is ticked. Nothing is written
// before the edit button is pressed.
class ZVBRLineItemBulkEditViewController : public ViewController
{
    Q_OBJECT
public:
    // Null with fewer than two lines.
    static std::shared_ptr<ZVBRLineItemBulkEditViewController> initWithLineItems(
        const QList<std::shared_ptr<ZVBRLineItem>> &lineItems);
    explicit ZVBRLineItemBulkEditViewController(QList<std::shared_ptr<ZVBRLineItem>> lineItems);

    const QList<std::shared_ptr<ZVBRLineItem>> &lineItems() const { return m_lineItems; }

    // Outlets (the view is loaded first).
    QCheckBox *nameCheckBox();
    QLineEdit *nameTextField();
    QCheckBox *descriptionCheckBox();
    QPlainTextEdit *descriptionTextView();
    QCheckBox *notesCheckBox();
    QPlainTextEdit *notesTextView();
    QCheckBox *markupCheckBox();
    QLineEdit *markupTextField();
    QCheckBox *discountCheckBox();
    QLineEdit *discountTextField();
    QCheckBox *taxCheckBox();
    QComboBox *taxPopUp();
    QPushButton *editButton();

    // A ticked box enables its control; unticking disables it and empties it (the tax
    // pop-up keeps its choice).
    void nameCheckBoxAction();
    void descriptionCheckBoxAction();
    void notesCheckBoxAction();
    void markupCheckBoxAction();
    void discountCheckBoxAction();
    void taxCheckBoxAction();
    // Applies the ticked values to every line and closes with 1. A markup or discount that is
    // not a number is reported and nothing is changed.
    void editButtonAction();

protected:
    void viewDidLoad() override;

private:
    void loadOutlets();
    std::shared_ptr<ZVBRDocument> document() const;

    QList<std::shared_ptr<ZVBRLineItem>> m_lineItems;
    QPointer<QCheckBox> m_nameCheckBox;
    QPointer<QLineEdit> m_nameTextField;
    QPointer<QCheckBox> m_descriptionCheckBox;
    QPointer<QPlainTextEdit> m_descriptionTextView;
    QPointer<QCheckBox> m_notesCheckBox;
    QPointer<QPlainTextEdit> m_notesTextView;
    QPointer<QCheckBox> m_markupCheckBox;
    QPointer<QLineEdit> m_markupTextField;
    QPointer<QCheckBox> m_discountCheckBox;
    QPointer<QLineEdit> m_discountTextField;
    QPointer<QCheckBox> m_taxCheckBox;
    QPointer<QComboBox> m_taxPopUp;
    QPointer<QPushButton> m_editButton;
};
