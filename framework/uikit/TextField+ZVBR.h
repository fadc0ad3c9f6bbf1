#pragma once

class QLabel;
class QLineEdit;
class QString;

// Shows the text; a null string shows "" (never a placeholder); a null field is ignored.
void zvbrSetStringValue(QLineEdit *field, const QString &text);
void zvbrSetStringValue(QLabel *label, const QString &text);
// Lets a label wrap anywhere and cut what does not fit, instead of growing its window.
void zvbrEllipsizeControl(QLabel *label);
