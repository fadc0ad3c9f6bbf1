#include "DateField.h"
#include "FakeClock.h"
#include "InvisibleMarks.h"
#include "TestDeadline.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The text with the digits of every script written as Latin ones.
QString withLatinDigits(const QString &text)
{
    QString latin;
    for (const char32_t point : text.toUcs4()) {
        if (QChar::isDigit(point))
            latin += QChar(u'0' + QChar::digitValue(point));
        else
            latin += QString::fromUcs4(&point, 1);
    }
    return latin;
}

// A date field in a window with another field after it, so Tab leaves it as on a form.
class DateFieldLocalesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QFormLayout(&window);
        field = new DateField;
        other = new QLineEdit;
        layout->addRow(QStringLiteral("Date:"), field);
        layout->addRow(QStringLiteral("Other:"), other);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestDeadline::EventMs));
    }

    // Enters the field by Tab as a user does, types the text key by key and leaves by Tab;
    // the date the field holds then.
    QDate typed(const QDate &shown, const QString &text)
    {
        field->setDate(shown);
        field->setFocus(Qt::TabFocusReason);
        TestSupport::typeText(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
        return field->date();
    }

    FakeClock clock {QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC)};
    QWidget window;
    DateField *field = nullptr;
    QLineEdit *other = nullptr;
};

// In Egypt and the Emirates a date field shows "١٦‏/١٢‏/٢٠٢٦", a right-to-left mark after
// the day and the month; a user types the date without them, in Arabic or Latin digits.
TEST_F(DateFieldLocalesTest, ArabicDatesTypedWithoutTheFieldsMarksAreRead)
{
    const QDate shown(2026, 12, 16);
    const QDate wanted(2026, 12, 15);
    const struct
    {
        const char *locale;
        const char16_t *text;
    } cases[] = {
        {"ar_EG", u"١٥/١٢/٢٠٢٦"},
        {"ar_EG", u"15/12/2026"},
        {"ar_EG", u"١٥‏/١٢‏/٢٠٢٦"},
        {"ar_AE", u"15/12/2026"},
        {"ar_SA", u"١٥/١٢/٢٠٢٦"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        field->setLocale(QLocale(QString::fromLatin1(c.locale)));
        field->setDate(shown);
        ASSERT_TRUE(field->text().contains(QChar(0x200F))) << c.locale << ": the field shows no marks";
        EXPECT_EQ(typed(shown, text), wanted) << c.locale << " \"" << text.toStdString() << "\"";
        EXPECT_TRUE(field->refusal().isEmpty()) << c.locale << ": " << field->refusal().toStdString();
    }
}

// Every locale Qt has: its short form as the field shows it and as the locale writes it, and its
// long form, each as written, without its invisible marks, and in Latin digits, typed into the
// field then Tab: the day typed is the day held. One field serves every locale, so the sweep
// takes seconds.
TEST_F(DateFieldLocalesTest, EveryLocalesOwnFormsAreReadAsTyped)
{
    // Day and month both could be either, so a form read in the wrong order shows.
    const QDate shown(2026, 12, 16);
    const QDate wanted(2027, 2, 3);
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 300);
    int marked = 0;
    int nativeDigits = 0;
    for (const QLocale &locale : locales) {
        field->setLocale(locale);
        QStringList texts;
        for (const QString &form : {locale.toString(wanted, field->displayFormat()),
                                    locale.toString(wanted, QLocale::ShortFormat),
                                    locale.toString(wanted, QLocale::LongFormat)}) {
            for (const QString &marks : {form, InvisibleMarks::removed(form)})
                texts << marks << withLatinDigits(marks);
        }
        texts.removeDuplicates();
        marked += texts.first() != InvisibleMarks::removed(texts.first());
        nativeDigits += texts.first() != withLatinDigits(texts.first());
        for (const QString &text : std::as_const(texts)) {
            const QDate held = typed(shown, text);
            EXPECT_EQ(held, wanted) << locale.name().toStdString() << " ("
                                    << locale.bcp47Name().toStdString() << ") \""
                                    << text.toStdString() << "\": "
                                    << field->refusal().toStdString();
        }
    }
    // The sweep takes the locales that need it: those with marks, those with digits of their own.
    EXPECT_GE(marked, 28);
    EXPECT_GT(nativeDigits, 10);
}

} // namespace
