/*
 * Tests a set of small Qt helpers and widgets with GoogleTest: setters and lookups that accept
 * null widgets, pop-up selection by represented object or tag, a hover button's icon swap,
 * separator lines, coloured views, the currency text field's formatting and parsing, button width
 * fitting, progress and loading views, stay-on-top windows, title-bar placement, popover placement
 * and the separator label's drawing. Each test builds its own widgets on the stack or under a
 * local parent, calls the helpers, then checks the widget state they leave. No test shares state
 * with another.
 */
#include "Action+ZVBR.h"
#include "Button+ZVBR.h"
#include "Color+ZVBR.h"
#include "PopUpButton+ZVBR.h"
#include "Popover+ZVBR.h"
#include "ProgressBar+ZVBR.h"
#include "TestSupport.h"
#include "TextField+ZVBR.h"
#include "UikitTestSupport.h"
#include "Widget+ZVBR.h"
#include "Window+ZVBR.h"
#include "ZVBRColoredView.h"
#include "ZVBRCurrencyTextField.h"
#include "ZVBRHorizontalLineSeparatorView.h"
#include "ZVBRLoadingView.h"
#include "ZVBRSeparatorLabel.h"
#include "ZVBRWindowStayOnTopButton.h"
#include "ZVWGButton.h"

#include <QAction>
#include <QImage>
#include <QComboBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Builds an 8×8 pixmap filled with one colour, so the hover test can tell its two icons apart by
// cacheKey.
QIcon coloredIcon(Qt::GlobalColor color)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return QIcon(pixmap);
}
} // namespace

TEST(SmallControls, NilSafeSettersShowEmptyTextAndIgnoreMissingWidgets)
{
    QLineEdit field(QStringLiteral("old"));
    QLabel label(QStringLiteral("old"));
    QAction action(QStringLiteral("old"));
    field.setPlaceholderText(QStringLiteral("placeholder"));
    zvbrSetStringValue(&field, QString());
    zvbrSetStringValue(&label, QString());
    zvbrSetTitle(&action, QString());
    EXPECT_EQ(field.text(), QStringLiteral(""));
    // Passing a null QString must still leave the field holding an empty string that is not null.
    EXPECT_FALSE(field.text().isNull());
    EXPECT_EQ(label.text(), QStringLiteral(""));
    EXPECT_EQ(action.text(), QStringLiteral(""));
    zvbrSetStringValue(&field, QStringLiteral("Acme"));
    EXPECT_EQ(field.text(), QStringLiteral("Acme"));

    // None of these may fail on a missing widget.
    zvbrSetStringValue(static_cast<QLineEdit *>(nullptr), QStringLiteral("x"));
    zvbrSetStringValue(static_cast<QLabel *>(nullptr), QStringLiteral("x"));
    zvbrSetTitle(nullptr, QStringLiteral("x"));
    zvbrHideView(nullptr);
    zvbrUnhideView(nullptr);
    zvbrSetSubView(nullptr, true);
    zvbrEllipsizeControl(nullptr);
    zvbrStartAnimationIndeterminate(nullptr, true);
    zvbrStopAnimationAndHide(nullptr);
    zvbrSetButtonTitleWithColor(nullptr, Qt::red, Qt::AlignLeft);
    zvbrSetOptimalWidthForStringWithImage(nullptr, true, 0);
    // With no widget, the pop-up lookups report failure: false from both selectors, an invalid
    // QVariant and tag 0.
    EXPECT_FALSE(zvbrSelectItemWithRepresentedObject(nullptr, 1));
    EXPECT_FALSE(zvbrSelectItemWithTag(nullptr, 1));
    EXPECT_FALSE(zvbrSelectedRepresentedObject(nullptr).isValid());
    EXPECT_EQ(zvbrSelectedTag(nullptr), 0);
    zvbrShowBeneathView(nullptr, nullptr);
    zvbrSetStayOnTop(nullptr, true);
    EXPECT_FALSE(zvbrStayOnTop(nullptr));
    zvbrAddViewToRightEdgeOfTitleBar(nullptr, nullptr);

    // isHidden reflects an explicit hide even on a widget that was never shown, so no show() is
    // needed here.
    QWidget view;
    zvbrHideView(&view);
    EXPECT_TRUE(view.isHidden());
    zvbrUnhideView(&view);
    EXPECT_FALSE(view.isHidden());
}

// The items are at these indexes: 0 "None" (no object), 1 separator, 2 EUR with tag 978, 3 USD
// with tag 840, and 4 the shared record with tag 1. Starting on index 2 lets the first case show a
// visible move to index 3.
TEST(SmallControls, PopUpSelectsByRepresentedObjectAndByTagOrKeepsTheSelection)
{
    QComboBox popUp;
    auto shared = std::make_shared<int>(5);
    zvbrAddPopUpItem(&popUp, QStringLiteral("None"));
    zvbrAddPopUpSeparator(&popUp);
    zvbrAddPopUpItem(&popUp, QStringLiteral("EUR"), QStringLiteral("EUR"), 978);
    zvbrAddPopUpItem(&popUp, QStringLiteral("USD"), QStringLiteral("USD"), 840);
    zvbrAddPopUpItem(&popUp, QStringLiteral("Shared"), QVariant::fromValue(shared), 1);
    popUp.setCurrentIndex(2);

    struct Case
    {
        const char *name;
        std::function<bool(QComboBox &)> select;
        // The expected return of the select call; indexAfter is the combo box's current index
        // expected after that call.
        bool selected;
        int indexAfter;
    };
    const Case cases[] = {
        {"object present", [](QComboBox &p) { return zvbrSelectItemWithRepresentedObject(&p, QStringLiteral("USD")); }, true, 3},
        {"object absent", [](QComboBox &p) { return zvbrSelectItemWithRepresentedObject(&p, QStringLiteral("GBP")); }, false, 3},
        {"null object keeps it (separators hold none)", [](QComboBox &p) {
             // Neither the separator nor "None" carries an object, yet an invalid QVariant must
             // not match them; the call returns false and index 3 stays current.
             return zvbrSelectItemWithRepresentedObject(&p, QVariant());
         }, false, 3},
        {"tag present", [](QComboBox &p) { return zvbrSelectItemWithTag(&p, 978); }, true, 2},
        {"tag absent", [](QComboBox &p) { return zvbrSelectItemWithTag(&p, 12); }, false, 2},
        {"same shared record", [shared](QComboBox &p) {
             // The lambda captures the same shared_ptr that item 4 stores, so the QVariant it
             // passes must match that item.
             return zvbrSelectItemWithRepresentedObject(&p, QVariant::fromValue(shared));
         }, true, 4},
    };
    // The cases run in order on one combo box, so each indexAfter includes the earlier cases'
    // effects. Failed selections must leave the previous index unchanged, for example "tag absent"
    // keeps the 2 that "tag present" set.
    for (const Case &c : cases) {
        EXPECT_EQ(c.select(popUp), c.selected) << c.name;
        EXPECT_EQ(popUp.currentIndex(), c.indexAfter) << c.name;
    }
    // The loop ends on the shared record, whose tag is 1. The test then moves back to EUR to read
    // a string object.
    EXPECT_EQ(zvbrSelectedTag(&popUp), 1);
    popUp.setCurrentIndex(2);
    EXPECT_EQ(zvbrSelectedRepresentedObject(&popUp).toString(), QStringLiteral("EUR"));
}

TEST(SmallControls, HoverButtonShowsItsFirstIconAgainAfterThePointerLeaves)
{
    ZVWGButton button;
    const QIcon normal = coloredIcon(Qt::red);
    const QIcon hover = coloredIcon(Qt::blue);
    button.setIcon(normal);
    button.setAlternateIcon(hover);
    // The local, scene and global positions all lie inside the button, so the enter event counts
    // as the pointer arriving.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&button, &enter);
    // Entering swaps the two icons; comparing cache keys checks that the same QIcon data moved,
    // not an equal copy.
    EXPECT_EQ(button.icon().cacheKey(), hover.cacheKey());
    EXPECT_EQ(button.alternateIcon().cacheKey(), normal.cacheKey());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    // Leaving swaps them back, so the first icon is shown again.
    EXPECT_EQ(button.icon().cacheKey(), normal.cacheKey());
    EXPECT_EQ(button.alternateIcon().cacheKey(), hover.cacheKey());
}

TEST(SmallControls, SeparatorLineStretchesAndStaysOnePixelHigh)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *line = new ZVBRHorizontalLineSeparatorView;
    layout->addWidget(line);
    layout->addStretch();
    // The window is shown and the layout activated after each resize, so the line's geometry is
    // current when it is read.
    window.show();
    for (const int width : {120, 700}) {
        window.resize(width, 300);
        layout->activate();
        EXPECT_EQ(line->height(), 1) << width;
        // The line must span the whole content width at both 120 and 700 pixels, which is the
        // window width less the layout's left and right margins.
        EXPECT_EQ(line->width(), width - layout->contentsMargins().left() - layout->contentsMargins().right()) << width;
    }
}

TEST(SmallControls, ColouredViewsAndTheHostGrey)
{
    // The grey's red channel is checked to within 0.0001, and its red and blue channels must be
    // equal.
    EXPECT_NEAR(zvbrDayliteStandardLightGray().redF(), 0.9373, 0.0001);
    EXPECT_EQ(zvbrDayliteStandardLightGray().red(), zvbrDayliteStandardLightGray().blue());
    ZVBRColoredView view;
    // A new view has no background colour until one is set or the host colour is switched on.
    EXPECT_FALSE(view.backgroundColor().isValid());
    view.setUseHostTabColor(true);
    EXPECT_EQ(view.backgroundColor(), zvbrDayliteStandardLightGray());
    view.setBackgroundColor(Qt::red);
    view.setUseHostTabColor(false); // keeps the colour
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::red));
}

TEST(SmallControls, CurrencyFieldFormatsAndReadsMoneyExactly)
{
    // Each case formats a Decimal and then parses the result back; the parsed value must equal the
    // input rounded to two places.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case
    {
        const char *name;
        QLocale locale;
        QString value;
        QString formatted;
    };
    const Case cases[] = {
        {"plain", us, QStringLiteral("1234.5"), QStringLiteral("$1,234.50")},
        {"round half away", us, QStringLiteral("0.125"), QStringLiteral("$0.13")},
        {"negative", us, QStringLiteral("-12"), QStringLiteral("-$12.00")},
        {"large", us, QStringLiteral("12345678901234567890.1"), QStringLiteral("$12,345,678,901,234,567,890.10")},
        {"german", de, QStringLiteral("1234.5"), QStringLiteral("1.234,50\u00a0\u20ac")},
    };
    for (const Case &c : cases) {
        // Every case string is a valid number, so the optional from fromString is dereferenced
        // without a check.
        const Decimal value = *Decimal::fromString(c.value);
        const QString text = ZVBRCurrencyTextField::formatCurrency(value, c.locale);
        EXPECT_EQ(text, c.formatted) << c.name;
        const auto back = ZVBRCurrencyTextField::parseCurrency(text, c.locale);
        ASSERT_TRUE(back.has_value()) << c.name;
        EXPECT_EQ(*back, value.rounded(2)) << c.name;
    }
    // An empty string, a lone symbol, and a stray character inside the digits all give no amount.
    EXPECT_FALSE(ZVBRCurrencyTextField::parseCurrency(QString(), us).has_value());
    EXPECT_FALSE(ZVBRCurrencyTextField::parseCurrency(QStringLiteral("$"), us).has_value());
    EXPECT_FALSE(ZVBRCurrencyTextField::parseCurrency(QStringLiteral("12#4"), us).has_value());
    // Accounting-style parentheses read as a negative amount: "(3.50)" becomes -3.5.
    EXPECT_EQ(*ZVBRCurrencyTextField::parseCurrency(QStringLiteral("(3.50)"), us), *Decimal::fromString(u"-3.5"));

    ZVBRCurrencyTextField field;
    field.setLocale(us);
    field.setText(QStringLiteral("1999.9"));
    // Emitting editingFinished by hand triggers the field's reread and reformat of raw text set
    // with setText.
    emit field.editingFinished();
    EXPECT_EQ(field.text(), QStringLiteral("$1,999.90"));
    EXPECT_EQ(*field.decimalValue(), *Decimal::fromString(u"1999.9"));
    // Clearing the value with nullopt must also clear the text shown.
    field.setDecimalValue(std::nullopt);
    EXPECT_EQ(field.text(), QString());
}

TEST(SmallControls, CurrencyFieldReadsTypedTextWholeOrNotAtAll)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // Each typed string must either be read entirely or be refused. A refusal is marked by a null
    // value; an accepted string gives its expected amount as text.
    const struct
    {
        QLocale locale;
        const char16_t *typed;
        const char *value; // nullptr: no amount
    } cases[] = {
        {us, u"10k", nullptr},
        {us, u"1o0", nullptr},
        {us, u"1e5", nullptr},
        {us, u"12-3", nullptr},
        {us, u"5-", nullptr},
        {us, u"$5$", nullptr},
        {us, u"-(5)", nullptr},
        {us, u"12,34", nullptr},
        {us, u"1,2345", nullptr},
        {us, u"1.2.3", nullptr},
        {us, u".", nullptr},
        {de, u"12.5", nullptr},
        {us, u".75", "0.75"},
        {us, u"-$12.00", "-12"},
        {us, u"$-12", "-12"},
        {us, u"($3.50)", "-3.5"},
        {us, u"+4", "4"},
        {us, u"USD 12", "12"},
        {us, u"12 USD", "12"},
        {us, u" $1,234,567.5 ", "1234567.5"},
        {us, u"1234.", "1234"},
        {de, u"1.234,5 \u20ac", "1234.5"},
        {de, u",5", "0.5"},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        const auto value = ZVBRCurrencyTextField::parseCurrency(typed, c.locale);
        if (!c.value) {
            // On an unexpected read, the failure message includes the amount that was read.
            EXPECT_FALSE(value.has_value()) << typed.toStdString() << " read as "
                                            << (value ? value->toString().toStdString() : "");
            continue;
        }
        ASSERT_TRUE(value.has_value()) << typed.toStdString();
        EXPECT_EQ(*value, *Decimal::fromString(QString::fromLatin1(c.value))) << typed.toStdString();
    }
}

// The field shows amounts grouped as its locale groups them (lakhs and crores in India, as the
// program's PDFs write them), reads that form back, and takes its own currency only.
TEST(SmallControls, CurrencyFieldShowsAndReadsItsLocalesFormAndItsOwnCurrency)
{
    // The Indian locale groups by lakh and crore, so 1234567.5 is shown as ₹12,34,567.50.
    const QLocale india(QLocale::English, QLocale::India);
    const QLocale australia(QLocale::English, QLocale::Australia);
    EXPECT_EQ(ZVBRCurrencyTextField::formatCurrency(*Decimal::fromString(u"1234567.5"), india),
              QString::fromUtf16(u"\u20b912,34,567.50"));
    EXPECT_EQ(ZVBRCurrencyTextField::formatCurrency(*Decimal::fromString(u"100000"), india),
              QString::fromUtf16(u"\u20b91,00,000.00"));
    const struct
    {
        QLocale locale;
        const char16_t *typed;
        const char *value; // nullptr: no amount
    } cases[] = {
        {india, u"\u20b912,34,567.50", "1234567.5"},
        {india, u"\u20b91,00,000", "100000"},
        {india, u"12,34,567.50", "1234567.5"},
        {india, u"INR 1,00,000", "100000"},
        {india, u"\u20b91,234,567.50", nullptr},
        {australia, u"$12", "12"},
        {australia, u"12 AUD", "12"},
        {australia, u"\u20ac12", nullptr},
        {australia, u"12 \u20ac", nullptr},
        {australia, u"\u00a312", nullptr},
        {australia, u"EUR 12", nullptr},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        // A fresh field is used per case, so a refused case cannot inherit an amount from an
        // earlier one.
        ZVBRCurrencyTextField field;
        field.setLocale(c.locale);
        field.setText(typed);
        emit field.editingFinished();
        const auto value = field.decimalValue();
        if (!c.value) {
            EXPECT_FALSE(value.has_value()) << typed.toStdString() << " read as "
                                            << (value ? value->toString().toStdString() : "");
            continue;
        }
        ASSERT_TRUE(value.has_value()) << typed.toStdString();
        EXPECT_EQ(*value, *Decimal::fromString(QString::fromLatin1(c.value))) << typed.toStdString();
        // Shown in the form it reads.
        EXPECT_EQ(ZVBRCurrencyTextField::parseCurrency(field.text(), c.locale), value)
            << field.text().toStdString();
    }
}

// A field given a currency shows and reads that currency in the locale's number form, never
// the locale's own: an Australian dollar amount in Britain, Switzerland and Japan.
TEST(SmallControls, CurrencyFieldShowsAndReadsTheCurrencyItIsGiven)
{
    const struct
    {
        const char *locale;
        const char16_t *shown; // 5000 AUD
        const char16_t *typed;
        const char *value; // nullptr: refused, the field keeps 5000
    } cases[] = {
        {"en_GB", u"A$5,000.00", u"A$7,500.25", "7500.25"},
        {"en_GB", u"A$5,000.00", u"7,500 AUD", "7500"},
        {"en_GB", u"A$5,000.00", u"\u00a37,500", nullptr},
        {"de_CH", u"5\u2019000.00\u00a0AU$", u"7\u2019500.25", "7500.25"},
        {"de_CH", u"5\u2019000.00\u00a0AU$", u"AUD 7\u2019500", "7500"},
        {"de_CH", u"5\u2019000.00\u00a0AU$", u"CHF 7\u2019500", nullptr},
        {"ja_JP", u"A$5,000.00", u"A$7,500", "7500"},
        {"ja_JP", u"A$5,000.00", u"\uffe57,500", nullptr},
        {"en_AU", u"$5,000.00", u"$7,500.25", "7500.25"},
        {"en_US", u"A$5,000.00", u"\u20ac7,500", nullptr},
    };
    for (const auto &c : cases) {
        const QLocale locale{QString::fromLatin1(c.locale)};
        const QString typed = QString::fromUtf16(c.typed);
        // Labels every failure inside this loop with the locale and the typed text.
        SCOPED_TRACE(std::string(c.locale) + " " + typed.toStdString());
        ZVBRCurrencyTextField field;
        field.setLocale(locale);
        field.setCurrencyCode(QStringLiteral("AUD"));
        // The field is set to 5000 in AUD, and the text is checked against the expected form for
        // each locale, for example "A$5,000.00" under en_GB.
        field.setDecimalValue(Decimal(5000));
        EXPECT_EQ(field.text(), QString::fromUtf16(c.shown));
        EXPECT_EQ(field.decimalValue(), Decimal(5000)) << "reads what it shows";
        // The field is shown, focused and fully selected before typing, so the keystrokes replace
        // the amount the way a user's would. The Return key then ends the edit.
        field.show();
        field.setFocus();
        field.selectAll();
        TestSupport::typeText(&field, typed);
        QTest::keyClick(&field, Qt::Key_Return);
        // For a refused entry, the test expects the field to hold no amount.
        if (!c.value) {
            EXPECT_FALSE(field.decimalValue().has_value())
                << "read as " << field.decimalValue()->toString().toStdString();
            continue;
        }
        EXPECT_EQ(field.decimalValue(), *Decimal::fromString(QString::fromLatin1(c.value)));
        // An accepted amount is shown again in AUD, formatted for the field's locale.
        EXPECT_EQ(field.text(), ZVBRCurrencyTextField::formatCurrency(*field.decimalValue(), locale,
                                                                      QStringLiteral("AUD")))
            << "shown again in the field's currency";
    }

    // Given another currency, the amount shown is read in the former one and shown in the new.
    ZVBRCurrencyTextField field;
    field.setLocale(QLocale(QStringLiteral("en_GB")));
    field.setDecimalValue(Decimal(12));
    // Without a currency code, the field uses the locale's currency: pounds for en_GB.
    EXPECT_EQ(field.text(), QString::fromUtf16(u"\u00a312.00")) << "without a currency: the locale's";
    field.setCurrencyCode(QStringLiteral("usd"));
    // The code is stored in upper case. Changing it re-shows the existing amount as "US$12.00".
    EXPECT_EQ(field.currencyCode(), QStringLiteral("USD"));
    EXPECT_EQ(field.text(), QStringLiteral("US$12.00"));
}

TEST(SmallControls, ButtonWidthFitsTheTitleOrTakesTheParentWidth)
{
    QWidget parent;
    parent.resize(400, 50);
    auto *button = new QPushButton(QStringLiteral("Create supplier orders"), &parent);
    button->resize(10, 24);
    const int plain = zvbrOptimalButtonWidth(button, false);
    const int withImage = zvbrOptimalButtonWidth(button, true);
    // Fitting room for an image adds exactly 26 pixels to the width needed by the title alone.
    EXPECT_EQ(withImage - plain, 26);
    // A maximum of 0 sets the fitted width and leaves the height of 24 unchanged.
    zvbrSetOptimalWidthForStringWithImage(button, true, 0);
    EXPECT_EQ(button->width(), withImage);
    EXPECT_EQ(button->height(), 24);
    zvbrSetOptimalWidthForStringWithImage(button, true, withImage - 1); // too narrow a maximum
    // When the maximum is smaller than the fitted width, the button takes its parent's width of
    // 400 instead.
    EXPECT_EQ(button->width(), 400);

    zvbrSetButtonTitleWithColor(button, Qt::red, Qt::AlignLeft);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::red));
    // The alignment is applied through a style sheet that must mention "left"; the colour is
    // applied through the palette's ButtonText role.
    EXPECT_NE(button->styleSheet().indexOf(QStringLiteral("left")), -1);
}

TEST(SmallControls, ProgressAndLoadingViewSpin)
{
    QProgressBar bar;
    bar.setRange(0, 10);
    bar.setValue(7);
    zvbrStartAnimationIndeterminate(&bar, true);
    // A QProgressBar whose maximum and minimum are both 0 shows a busy indicator. Here the bar
    // must also stay visible.
    EXPECT_EQ(bar.maximum(), 0);
    EXPECT_FALSE(bar.isHidden());
    zvbrStopAnimationAndHide(&bar);
    EXPECT_TRUE(bar.isHidden());
    zvbrStartAnimationIndeterminate(&bar, false);
    // Switching back to determinate restores a real range and resets the earlier value of 7 to 0.
    EXPECT_GT(bar.maximum(), bar.minimum());
    EXPECT_EQ(bar.value(), 0);

    ZVBRLoadingView loading;
    loading.show();
    ASSERT_NE(loading.progressIndicator(), nullptr);
    // The loading view's indicator is busy as soon as the view exists.
    EXPECT_EQ(loading.progressIndicator()->maximum(), 0); // busy from the start
    for (const QSize size : {QSize(200, 100), QSize(640, 480)}) {
        loading.resize(size);
        loading.layout()->activate();
        // After each resize, activating the layout must leave the indicator centred in the view.
        EXPECT_EQ(loading.progressIndicator()->geometry().center(), loading.rect().center()) << size.width();
    }
}

TEST(SmallControls, StayOnTopAndTheTitleBarCorner)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    zvbrSetStayOnTop(&window, true);
    EXPECT_TRUE(zvbrStayOnTop(&window));
    // Changing window flags in Qt hides a widget, so the window must still be visible after the
    // helper runs.
    EXPECT_TRUE(window.isVisible());
    zvbrSetStayOnTop(&window, false);
    EXPECT_FALSE(zvbrStayOnTop(&window));

    auto *toggle = new ZVBRWindowStayOnTopButton;
    zvbrAddViewToRightEdgeOfTitleBar(&window, toggle);
    EXPECT_EQ(toggle->parentWidget(), &window);
    // QRect::topRight uses the inclusive right edge, hence the -1. For a width of 300, the
    // expected top-right corner is (291, 2), 8 pixels in from the edge.
    EXPECT_EQ(toggle->geometry().topRight(), QPoint(300 - 8 - 1, 2));
    window.resize(500, 200);
    // After resizing to 500, the corner moves to (491, 2), so the button follows the window's
    // width.
    EXPECT_EQ(toggle->geometry().topRight(), QPoint(500 - 8 - 1, 2));

    EXPECT_DOUBLE_EQ(ZVBRWindowStayOnTopButton::glyphOpacity(true, true, true), 1.0);
    EXPECT_DOUBLE_EQ(ZVBRWindowStayOnTopButton::glyphOpacity(false, false, true), 0.5625);
    // The third case's expected opacity is 0.75 × 0.5625 = 0.421875.
    EXPECT_DOUBLE_EQ(ZVBRWindowStayOnTopButton::glyphOpacity(true, false, false), 0.75 * 0.5625);
}

TEST(SmallControls, PopoverSitsOnTheChosenSideOfTheView)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(150, 100, 100, 20);
    window.show();
    // The anchor's rectangle in global coordinates, the coordinate space the popover is placed in.
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QWidget popover(nullptr, Qt::Popup);
    popover.resize(60, 40);
    zvbrShowBeneathView(&popover, anchor);
    // QRect edges are inclusive, so the popover's top must be the row just below the anchor's
    // bottom edge. The other three sides follow the same rule.
    EXPECT_EQ(popover.geometry().top(), a.bottom() + 1);
    zvbrShowAboveView(&popover, anchor);
    EXPECT_EQ(popover.geometry().bottom(), a.top() - 1);
    zvbrShowLeftToView(&popover, anchor);
    EXPECT_EQ(popover.geometry().right(), a.left() - 1);
    zvbrShowRightToView(&popover, anchor);
    EXPECT_EQ(popover.geometry().left(), a.right() + 1);
    // Hides the Qt::Popup window before it goes out of scope.
    popover.hide();
}

// Both fading lines are drawn inside the label: one at its top, one on its last row.
TEST(ZVBRSeparatorLabel, DrawsBothLinesInsideItsBounds)
{
    ZVBRSeparatorLabel label(QStringLiteral("Stock"));
    label.resize(200, 24);
    QImage picture(label.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // The label is rendered onto a white image, so any line it draws differs from white.
    label.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const int middle = label.width() / 2;
    // Both lines are checked at the middle column: row 1 for the top line and the last row for the
    // bottom line.
    EXPECT_NE(picture.pixelColor(middle, 1), QColor(Qt::white)) << "the top line";
    EXPECT_NE(picture.pixelColor(middle, label.height() - 1), QColor(Qt::white)) << "the bottom line";
}
