/*
 * Fills the details pane of the line editor from the line once, when the view loads, and writes
 * the user's edits back to it. The line edits write on each textEdited through
 * controlTextDidChange. The two text views write in textDidEndEditing, which runs on focus-out
 * through the event filter and again in viewWillDisappear. The grouping pop-up writes straight
 * into the line's data. A locked document makes the controls disabled or read-only, and each write
 * path stops once refusedSinceLocked holds.
 */
#include "ZVBRLineItemEditDetailsSubViewController.h"

#include "PopUpButton+ZVBR.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

ZVBRLineItemEditDetailsSubViewController::ZVBRLineItemEditDetailsSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditDetailsSubViewController>
ZVBRLineItemEditDetailsSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    return std::make_shared<ZVBRLineItemEditDetailsSubViewController>(editor);
}

void ZVBRLineItemEditDetailsSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_titleTextField = outlet<QLineEdit>(QStringLiteral("titleTextField"));
    m_productCodeTextField = outlet<QLineEdit>(QStringLiteral("productCodeTextField"));
    m_productCodeLabel = outlet<QLabel>(QStringLiteral("productCodeLabel"));
    m_descriptionTextView = outlet<QTextEdit>(QStringLiteral("descriptionTextView"));
    m_notesTextView = outlet<QTextEdit>(QStringLiteral("notesTextView"));
    m_lineItemGroupingPopUp = outlet<QComboBox>(QStringLiteral("lineItemGroupingPopUp"));
    m_accountNumberTextField = outlet<QLineEdit>(QStringLiteral("accountNumberTextField"));

    auto line = lineItem();
    m_lineItemGroupingPopUp->clear();
    // The "None" item carries no represented object and is chosen when the line has no grouping ID
    // or the ID finds no grouping.
    zvbrAddPopUpItem(m_lineItemGroupingPopUp, QStringLiteral("None"), QVariant(), -1);
    zvbrAddPopUpSeparator(m_lineItemGroupingPopUp);
    ZVBRLocalHelper::addLineItemGroupingItemsToMenu(m_lineItemGroupingPopUp);
    const QVariant groupingID = line->lineItemGroupingID();
    const auto grouping = groupingID.isValid() && !groupingID.isNull()
        ? ZVBRLineItemGrouping::lineItemGroupingWithID(groupingID) : nullptr;
    if (!grouping)
        m_lineItemGroupingPopUp->setCurrentIndex(0);
    else
        zvbrSelectItemWithTagOrAddInactive(m_lineItemGroupingPopUp, groupingID.toLongLong(), grouping->name(),
                                           QVariant::fromValue(grouping));

    m_titleTextField->setText(line->name());
    m_productCodeTextField->setText(line->idCode());
    m_descriptionTextView->setPlainText(line->details());
    m_notesTextView->setPlainText(line->notes());
    m_accountNumberTextField->setText(line->accountNumber());

    auto product = line->productService();
    if (isSupplierOrder())
        m_productCodeLabel->setText(QStringLiteral("Reorder Code"));
    else if (product && product->typeCode() == 3)
        m_productCodeLabel->setText(QStringLiteral("Service Code"));
    else
        m_productCodeLabel->setText(QStringLiteral("Product Code"));

    // When locked, the title and code fields are disabled but the account field is only read-only;
    // controlTextDidChange checks that read-only state.
    const bool locked = isLocked();
    m_titleTextField->setEnabled(!locked);
    m_productCodeTextField->setEnabled(!locked);
    m_accountNumberTextField->setReadOnly(locked);
    for (QTextEdit *view : {m_descriptionTextView.data(), m_notesTextView.data()}) {
        view->setReadOnly(locked);
        QPalette palette = view->palette();
        // Locked views take the disabled window colour as their background, and unlocked ones a
        // white base.
        palette.setColor(QPalette::Base,
                         locked ? palette.color(QPalette::Disabled, QPalette::Window) : Qt::white);
        view->setPalette(palette);
        // The filter catches Tab key presses and focus-out on both views.
        view->installEventFilter(this);
    }

    // textEdited fires only for typing, not for the setText calls above, so loading the view
    // writes nothing back.
    for (QLineEdit *field :
         {m_titleTextField.data(), m_productCodeTextField.data(), m_accountNumberTextField.data()})
        connect(field, &QLineEdit::textEdited, this,
                [this, field] { controlTextDidChange(field); });
    connect(m_lineItemGroupingPopUp, &QComboBox::activated, this,
            [this] { lineItemGroupingPopUpAction(); });
}

// A window closed while a text view still has focus keeps what was typed.
void ZVBRLineItemEditDetailsSubViewController::viewWillDisappear()
{
    ZVBRLineItemEditorSubViewController::viewWillDisappear();
    textDidEndEditing(m_descriptionTextView);
    textDidEndEditing(m_notesTextView);
}

// Tab moves on instead of typing a tab, and leaving a view stores its text.
bool ZVBRLineItemEditDetailsSubViewController::eventFilter(QObject *watched, QEvent *event)
{
    auto *view = qobject_cast<QTextEdit *>(watched);
    if (view && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Tab in the description moves to the notes; in the notes it moves to whatever the editor
        // names next.
        QWidget *next = view == m_descriptionTextView
            ? static_cast<QWidget *>(m_notesTextView)
            : editorViewController()->nextResponderForSubViewController(this);
        if (next)
            next->setFocus(Qt::TabFocusReason);
        // The key is consumed even when there is no next widget, so a tab character is never
        // typed.
        return true;
    }
    // Focus-out stores the text and is then passed on to the base filter.
    if (view && event->type() == QEvent::FocusOut)
        textDidEndEditing(view);
    return ZVBRLineItemEditorSubViewController::eventFilter(watched, event);
}

QWidget *ZVBRLineItemEditDetailsSubViewController::firstResponder()
{
    loadViewIfNeeded();
    return m_titleTextField;
}

void ZVBRLineItemEditDetailsSubViewController::controlTextDidChange(QLineEdit *field)
{
    auto line = lineItem();
    // Of a locked line only the account number goes on: its field says whether it is editable.
    if (!line || refusedSinceLocked() || (isLocked() && field != m_accountNumberTextField))
        return;
    if (field == m_titleTextField)
        line->setName(field->text());
    else if (field == m_productCodeTextField)
        line->setIdCode(field->text());
    else if (field == m_accountNumberTextField && !field->isReadOnly())
        line->setAccountNumber(field->text());
}

void ZVBRLineItemEditDetailsSubViewController::textDidEndEditing(QTextEdit *view)
{
    auto line = lineItem();
    // Read-only views, as in a locked document, never write to the line.
    if (!line || !view || view->isReadOnly())
        return;
    const QString text = view->toPlainText();
    const bool description = view == m_descriptionTextView;
    // Unchanged text is not written, so focus passing through a view without typing sets nothing.
    if (text == (description ? line->details() : line->notes()) || refusedSinceLocked())
        return;
    if (description)
        line->setDetails(text);
    else if (view == m_notesTextView)
        line->setNotes(text);
}

void ZVBRLineItemEditDetailsSubViewController::lineItemGroupingPopUpAction()
{
    auto line = lineItem();
    if (!line)
        return;
    const QVariant chosen = zvbrSelectedRepresentedObject(m_lineItemGroupingPopUp);
    // The "None" item yields an empty value, so the line's grouping is cleared.
    line->setLineItemGrouping(chosen.value<std::shared_ptr<ZVBRLineItemGrouping>>());
    // The grouping lives in the line's data only: write it now, as there is no save step.
    line->saveToConnectorMap();
}
