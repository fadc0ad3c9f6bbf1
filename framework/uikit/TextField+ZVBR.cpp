#include "TextField+ZVBR.h"

#include <QLabel>
#include <QLineEdit>

void zvbrSetStringValue(QLineEdit *field, const QString &text)
{
    if (field)
        field->setText(text.isNull() ? QStringLiteral("") : text);
}

void zvbrSetStringValue(QLabel *label, const QString &text)
{
    if (label)
        label->setText(text.isNull() ? QStringLiteral("") : text);
}

void zvbrEllipsizeControl(QLabel *label)
{
    if (!label)
        return;
    label->setWordWrap(true);
    // Ignored: the label takes the room it is given, and the text past it is cut.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    label->setAlignment(label->alignment() | Qt::AlignTop);
}
