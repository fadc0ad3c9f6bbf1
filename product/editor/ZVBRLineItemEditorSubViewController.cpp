/*
 * Provides what every line-item editor panel shares: each panel reaches its line, lock state and
 * document type through the editor pointer it was given at construction, and each of these
 * accessors returns an empty, false or -1 result when the editor or line is null. A field's edit
 * runs through connectEndEditing, which drops unmodified fields and edits refused for a lock
 * before calling the panel's handler. That handler writes the line and calls notifyEditor, so the
 * editor can refresh the panels that depend on it. showText clears the modified flag, so values
 * the code writes back never count as user edits.
 */
#include "ZVBRLineItemEditorSubViewController.h"

#include "Decimal.h"
#include "NumberReader.h"
#include "TextField+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QLineEdit>

ZVBRLineItemEditorSubViewController::ZVBRLineItemEditorSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : m_editor(editor)
{
    zvbrInitFromNIB(*this);
}

std::shared_ptr<ZVBRLineItem> ZVBRLineItemEditorSubViewController::lineItem() const
{
    return m_editor ? m_editor->lineItem() : nullptr;
}

bool ZVBRLineItemEditorSubViewController::isLocked() const
{
    return m_editor && m_editor->isDocumentLocked();
}

int ZVBRLineItemEditorSubViewController::documentTypeCode() const
{
    auto line = lineItem();
    // -1 matches no document type, so with no line isSupplierOrder is false.
    return line ? line->documentTypeCode() : -1;
}

bool ZVBRLineItemEditorSubViewController::isSupplierOrder() const
{
    return documentTypeCode() == ZVBRDocument::SupplierOrder;
}

void ZVBRLineItemEditorSubViewController::refresh()
{
    loadViewIfNeeded();
    // viewWillAppear is called directly here, not from a show event, so a panel rereads the line
    // whenever the editor asks, even while it stays on screen.
    viewWillAppear();
}

QString ZVBRLineItemEditorSubViewController::percentString(const std::optional<Decimal> &fraction)
{
    if (!fraction)
        return QString();
    // Example: a fraction of 0.25 is multiplied to 25 before formatting.
    return ZVBRLocalHelper::percentString(*fraction * Decimal(100));
}

std::optional<Decimal>
ZVBRLineItemEditorSubViewController::fractionFromPercentString(const QString &text)
{
    std::optional<Decimal> value;
    // A text the reader rejects gives nullopt; an accepted field that yields no value counts as 0.
    // Example: "25 %" reads as 25 and returns 0.25.
    if (!NumberReader().acceptingPercent().readField(text, &value))
        return std::nullopt;
    return value.value_or(Decimal(0)) / Decimal(100);
}

std::optional<Decimal>
ZVBRLineItemEditorSubViewController::numberFromField(const QLineEdit *field,
                                                     const ZVBRNumberFormatter &formatter)
{
    // A null field reads as an empty text, hence as 0.
    const QString text = field ? field->text().trimmed() : QString();
    if (text.isEmpty())
        return Decimal(0);
    const NumberReader reader = formatter.reader();
    const std::optional<Decimal> value = reader.read(text);
    if (!value)
        zvbrTellNumberRefused(const_cast<QLineEdit *>(field), text, reader);
    return value;
}

ZVBRNumberFormatter ZVBRLineItemEditorSubViewController::quantityFormatter()
{
    return ZVBRLocalHelper::quantityNumberFormatter();
}

void ZVBRLineItemEditorSubViewController::connectEndEditing(QLineEdit *field,
                                                            std::function<void()> handler,
                                                            bool openWhenLocked)
{
    if (!field)
        return;
    connect(field, &QLineEdit::editingFinished, this,
            [this, field, openWhenLocked, handler = std::move(handler)] {
                // Tabbing through a field without typing leaves isModified false, so the possibly
                // rounded text shown is never written back.
                if (!field->isModified())
                    return;
                // Cleared before the lock check, so a refused edit does not fire again on the next
                // focus change.
                field->setModified(false);
                // Fields connected with openWhenLocked skip the refusal check and write even on a
                // locked document.
                if (!openWhenLocked && refusedSinceLocked())
                    return;
                handler();
            });
}

bool ZVBRLineItemEditorSubViewController::refusedSinceLocked() const
{
    return m_editor && m_editor->refusesEditSinceLocked();
}

void ZVBRLineItemEditorSubViewController::showText(QLineEdit *field, const QString &text)
{
    if (!field)
        return;
    field->setText(text);
    // Keeps the shown value from counting as a user edit, so the connectEndEditing handler ignores
    // it.
    field->setModified(false);
}

void ZVBRLineItemEditorSubViewController::notifyEditor()
{
    // The editor picks which other panels to refresh by which panel is passed here.
    if (m_editor)
        m_editor->respondToChangeInSubViewController(this);
}
