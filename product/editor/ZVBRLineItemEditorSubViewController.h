#pragma once

#include "ViewController.h"

#include <functional>
#include <memory>
#include <optional>

class Decimal;
class QLineEdit;
class ZVBRLineItem;
class ZVBRLineItemEditorViewController;
class ZVBRNumberFormatter;

// The common ground of the line-item editor's panels: the editor they belong to, the line,
// the lock, and the way a field's edit reaches the line. The editor outlives its panels (it
// owns the containers holding them), so the back pointer is a plain one.
class ZVBRLineItemEditorSubViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorSubViewController(ZVBRLineItemEditorViewController *editor);

    ZVBRLineItemEditorViewController *editorViewController() const { return m_editor; }
    std::shared_ptr<ZVBRLineItem> lineItem() const;
    // The document has a stored PDF: prices and texts are read-only.
    bool isLocked() const;
    int documentTypeCode() const;
    bool isSupplierOrder() const;

    // Reads every shown value from the line again (loads the view first). Safe to call any
    // number of times.
    void refresh();
    // The control that takes keyboard focus when the panel is brought forward.
    virtual QWidget *firstResponder() { return nullptr; }

    // A fraction shown as a percentage ("25 %"); empty for none.
    static QString percentString(const std::optional<Decimal> &fraction);
    // "25", "25%" or "25 %" as 0.25; an empty text is 0; nullopt when not a number.
    static std::optional<Decimal> fractionFromPercentString(const QString &text);
    // The field's number by the formatter, an empty field counting as 0; nullopt when the
    // formatter rejects the text.
    static std::optional<Decimal> numberFromField(const QLineEdit *field,
                                                  const ZVBRNumberFormatter &formatter);
    static ZVBRNumberFormatter quantityFormatter();

protected:
    // Runs the handler when the user ends editing the field after changing its text; leaving
    // a field untouched writes nothing (the text shown may be a rounded form of the value).
    // Calls the handler when the user ends an edit that changed the field's text; an edit of a
    // document locked since the editor opened is refused, unless the field stays open on a
    // locked document.
    void connectEndEditing(QLineEdit *field, std::function<void()> handler, bool openWhenLocked = false);
    // Asked before a pop-up or text view writes: true when the edit is refused (see the editor).
    bool refusedSinceLocked() const;
    // Shows a text in a field as not modified by the user.
    static void showText(QLineEdit *field, const QString &text);
    // Tells the editor this panel wrote an edit.
    void notifyEditor();

private:
    ZVBRLineItemEditorViewController *m_editor;
};
