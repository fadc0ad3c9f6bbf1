#pragma once

#include "Decimal.h"

#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The forms a user types into a number field, in the locales whose forms differ most: every
// number field reads the locale's own form whole, its own unit and a leading point, and
// refuses the rest, storing nothing and showing the stored value again.
enum class NumberUnit { None, Percent, Money };

struct NumberForm
{
    QLocale locale;
    const char *typed;
    const char *value;                 // nullptr: refused
    NumberUnit onlyFor = NumberUnit::None; // with a unit: read only by fields of that unit

    // The value a field of that unit stores, or nothing when it refuses the form.
    std::optional<Decimal> valueFor(NumberUnit unit) const
    {
        if (!value || (onlyFor != NumberUnit::None && onlyFor != unit))
            return std::nullopt;
        return *Decimal::fromString(QString::fromLatin1(value));
    }
    std::string name(const char *field) const
    {
        return std::string(field) + " in " + locale.name().toStdString() + ": " + typed;
    }
};

inline QList<NumberForm> numberForms()
{
    const QLocale au(QLocale::English, QLocale::Australia);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale in(QLocale::English, QLocale::India);
    const QLocale ch(QLocale::German, QLocale::Switzerland);
    const QLocale fr(QLocale::French, QLocale::Switzerland);
    return {
        {au, "1,234.5", "1234.5"},
        {au, ".75", "0.75"},
        {au, "12,5", nullptr},
        {au, "1e5", nullptr},
        {au, "abc", nullptr},
        {au, "1.2.3", nullptr},
        {au, "12.5 %", "12.5", NumberUnit::Percent},
        {au, "12.5%", "12.5", NumberUnit::Percent},
        {au, "$12", "12", NumberUnit::Money},
        {au, "\u20ac12", nullptr},
        {de, "1.500", "1500"},
        {de, "1,5", "1.5"},
        {de, "1.5", nullptr},
        {de, "1e5", nullptr},
        {de, "12,5 %", "12.5", NumberUnit::Percent},
        {in, "12,34,567.5", "1234567.5"},
        {in, "1,00,000", "100000"},
        {in, "1,234,567", nullptr},
        // Swiss groups: an apostrophe as the keyboard types it, or the right single quote the
        // locale writes; a space, plain or the narrow no-break one, in French.
        {ch, "1'234.5", "1234.5"},
        {ch, "1\u2019234.5", "1234.5"},
        {ch, "1,5", nullptr},
        {fr, "1 234,5", "1234.5"},
        {fr, "1\u202f234,5", "1234.5"},
    };
}

// Types "7" into the field, then the form: the stored value (read by `stored`, as typed) is the
// form's value, or stays 7 with the field showing it as before.
inline void expectFieldReadsForm(QLineEdit *field, NumberUnit unit, const NumberForm &form,
                                 const std::function<void(QLineEdit *, const QString &)> &type,
                                 const std::function<std::optional<Decimal>()> &stored,
                                 const std::string &name)
{
    ASSERT_NE(field, nullptr) << name;
    type(field, QStringLiteral("7"));
    ASSERT_EQ(stored(), Decimal(7)) << name;
    const QString shown = field->text();
    type(field, QString::fromUtf8(form.typed));
    const std::optional<Decimal> read = form.valueFor(unit);
    EXPECT_EQ(stored(), read.value_or(Decimal(7))) << name;
    if (!read) {
        EXPECT_EQ(field->text(), shown) << name;
    }
}
