/*
 * Passes the field's edits and certain keys to its delegate. User typing triggers
 * controlTextDidChange and gaining focus notifies it. Down, Up, Return/Enter and Escape without
 * modifiers become commands that the delegate may take or leave to the line edit.
 */
#include "DLQuickSearchField.h"

#include <QKeyEvent>
#include <optional>

DLQuickSearchFieldDelegate::~DLQuickSearchFieldDelegate() = default;

DLQuickSearchField::DLQuickSearchField(QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("Search"));
    setClearButtonEnabled(true);
    // textEdited fires only for user edits, not for setText, so setting text in code starts no
    // search.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_delegate)
            m_delegate->controlTextDidChange(this);
    });
}

DLQuickSearchField::~DLQuickSearchField() = default;

void DLQuickSearchField::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is masked out, so keypad Enter and arrows count as unmodified. Any other
    // modifier bypasses the delegate.
    if (m_delegate && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        std::optional<DLQuickSearchFieldDelegate::Command> command;
        switch (event->key()) {
        case Qt::Key_Down:
            command = DLQuickSearchFieldDelegate::Command::MoveDown;
            break;
        case Qt::Key_Up:
            command = DLQuickSearchFieldDelegate::Command::MoveUp;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            command = DLQuickSearchFieldDelegate::Command::InsertNewline;
            break;
        case Qt::Key_Escape:
            command = DLQuickSearchFieldDelegate::Command::CancelOperation;
            break;
        default:
            break;
        }
        // When the delegate returns false, the line edit handles the key as usual.
        if (command && m_delegate->controlDoCommand(this, *command)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DLQuickSearchField::focusInEvent(QFocusEvent *event)
{
    // The base class runs first, so the field already has focus when the delegate is told.
    QLineEdit::focusInEvent(event);
    if (m_delegate)
        m_delegate->quickSearchFieldWillBecomeFirstResponder(this);
}
