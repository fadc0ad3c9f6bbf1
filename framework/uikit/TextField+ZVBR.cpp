#include "TextField+ZVBR.h"

#include "Decimal.h"
#include "NumberReader.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolTip>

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

bool zvbrReadNumberField(QLineEdit *field, const NumberReader &reader,
                         std::optional<Decimal> *value)
{
    const QString text = field ? field->text() : QString();
    if (reader.readField(text, value))
        return true;
    zvbrTellNumberRefused(field, text, reader);
    return false;
}

QString zvbrNumberRefusedText(const QString &typed, const NumberReader &reader)
{
    QStringList examples = reader.examples();
    for (QString &example : examples)
        example = QStringLiteral("\u201C%1\u201D").arg(example);
    return QStringLiteral("\u201C%1\u201D is not a number this field can read. Type it as %2.")
        .arg(typed.trimmed(), examples.join(QStringLiteral(" or ")));
}

void zvbrTellNumberRefused(QWidget *field, const QString &typed, const NumberReader &reader)
{
    if (!field)
        return;
    // A note beside the field, as the field shows its stored value again: it goes by itself
    // and never stops the user's typing.
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())),
                       zvbrNumberRefusedText(typed, reader), field, QRect(), 10000);
}
