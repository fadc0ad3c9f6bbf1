#pragma once

#include <optional>

class Decimal;
class NumberReader;
class QLabel;
class QLineEdit;
class QString;
class QWidget;

// Shows the text; a null string shows "" (never a placeholder); a null field is ignored.
void zvbrSetStringValue(QLineEdit *field, const QString &text);
void zvbrSetStringValue(QLabel *label, const QString &text);
// Lets a label wrap anywhere and cut what does not fit, instead of growing its window.
void zvbrEllipsizeControl(QLabel *label);

// What a number field stores from its text: true with the number read by the reader, or with
// nullopt for an emptied field; false for text that is no number of the reader's forms, after
// telling the user so beside the field with the forms it takes (the caller then stores nothing
// and shows the stored value again).
[[nodiscard]] bool zvbrReadNumberField(QLineEdit *field, const NumberReader &reader,
                                       std::optional<Decimal> *value);
// Tells beside the field that the typed text is no number, and how one is typed there.
void zvbrTellNumberRefused(QWidget *field, const QString &typed, const NumberReader &reader);
// What zvbrTellNumberRefused says.
QString zvbrNumberRefusedText(const QString &typed, const NumberReader &reader);
