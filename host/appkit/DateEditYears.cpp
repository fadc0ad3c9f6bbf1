#include "DateEditYears.h"

#include "TwoDigitYear.h"

#include <QDateEdit>
#include <QLineEdit>

#include <memory>

void readTwoDigitYearsInWindow(QDateEdit *edit)
{
    auto *line = edit->findChild<QLineEdit *>();
    if (!line)
        return;
    auto typed = std::make_shared<bool>(false);
    QObject::connect(line, &QLineEdit::textEdited, edit, [typed] { *typed = true; });
    QObject::connect(edit, &QDateEdit::editingFinished, edit, [edit, typed] {
        if (!*typed)
            return;
        *typed = false;
        if (!TwoDigitYear::formatHasTwoDigitYear(edit->displayFormat()))
            return;
        const QDate shown = edit->date();
        if (shown == edit->minimumDate()) // the field's "None"
            return;
        const QDate read = TwoDigitYear::inWindow(shown);
        if (read.isValid() && read != shown && read >= edit->minimumDate() && read <= edit->maximumDate())
            edit->setDate(read);
    });
}
