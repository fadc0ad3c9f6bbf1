/*
 * Fills the host product's five free text fields and its free date when the tab loads, then writes
 * each one back on every change. The text fields are found by name, extraField1TextField to
 * extraField5TextField, and each is bound to the product's extra text of the same number.
 */
#include "ZVBRProductEditExtraFieldsViewController.h"

#include "DateField.h"

#include "CalendarDay.h"
#include "ZVBRProductService.h"

#include <QLineEdit>

ZVBRProductEditExtraFieldsViewController::ZVBRProductEditExtraFieldsViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

void ZVBRProductEditExtraFieldsViewController::viewDidLoad()
{
    for (int number = 1; number <= 5; ++number) {
        auto *field = outlet<QLineEdit>(QStringLiteral("extraField%1TextField").arg(number));
        field->setText(m_product->extra(number));
        connect(field, &QLineEdit::textEdited, this,
                [this, number](const QString &text) { m_product->setExtra(number, text); });
        m_extraFields.append(field);
    }
    // The earliest date the field offers stands for "no date" (shown as "None").
    m_extraDate1TextField = outlet<DateField>(QStringLiteral("extraDate1TextField"));
    const QDate none(1900, 1, 1);
    m_extraDate1TextField->setMinimumDate(none);
    const QDateTime stored = m_product->extraDate1();
    m_extraDate1TextField->setDate(stored.isValid() ? CalendarDay::dayOf(stored) : none);
    connect(m_extraDate1TextField, &DateField::action, this, [this, none] {
        const QDate date = m_extraDate1TextField->date();
        // Picking 1900-01-01 stores an invalid date, so a product with no date shows that day and
        // keeps no date; any other day is stored through CalendarDay.
        m_product->setExtraDate1(date == none ? QDateTime() : CalendarDay::storedDate(date));
    });
}
