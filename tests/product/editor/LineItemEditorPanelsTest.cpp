/*
 * Checks the line-item editor's number panels by typing into their fields and reading both the
 * stored line and the text the panels show. These are the quantity, cost, markup, price, discount,
 * freight, tax and totals panels. SetUp gives USD a rate of 2 before every case, so figures
 * entered in USD show at half their value in the totals: 10 USD shows as $5.00. Most cases loop
 * over a table of inputs. The locale cases set QLocale's default before opening each editor, so
 * that fields parse and format in that locale.
 */
#include "LineItemEditorFixture.h"

#include "NumberFields.h"
#include "Screenshots.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorDiscountSubViewController.h"
#include "ZVBRLineItemEditorQuantitySubViewController.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPopover.h"
#include "ZVBRProductService.h"
#include "ZVBRTax.h"

#include <QLocale>
#include <QPushButton>
#include <functional>

using Doc = ZVBRDocument;

namespace {

class LineItemEditorPanelsTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        LineItemEditorFixture::SetUp();
        useRate("USD", "2");
    }
    // One breakpoint pricing entry: the quantity from which it applies, and one named figure such
    // as buyPrice or markup, both converted to variants.
    static QVariantMap row(const char *quantity, const char *key, const char *value)
    {
        return {{QStringLiteral("quantity"), toVariant(D(quantity))},
                {QString::fromLatin1(key), toVariant(D(value))}};
    }
};

} // namespace

TEST_F(LineItemEditorPanelsTest, HoursAndMinutesOfATimeBasedLine)
{
    // Stored units against the hours and minutes shown. 2.75 h is 2 h 45 min. 2.9999 h is 179.994
    // min, which rounds to 180, so it shows 3 h 0 min rather than 60 minutes. 0.0083 h is 0.498
    // min, which rounds to 0.
    const struct
    {
        const char *units;
        const char *hours;
        const char *minutes;
    } shown[] = {{"2.75", "2", "45"},
                 {"2.9999", "3", "0"},
                 {"1.5", "1", "30"},
                 {"0.0083", "0", "0"},
                 {"0", "0", "0"}};
    auto document = documentOfType(Doc::Quote);
    for (const auto &c : shown) {
        SCOPED_TRACE(c.units);
        auto line = customLine(document, "0", "100", c.units);
        line->setIsTimeBased(true);
        line->saveToConnectorMap();
        auto editor = openEditor(line);
        auto quantity = editor->quantitySubViewController();
        // A time-based line has no decimal units field at all, only the hour and minute fields.
        EXPECT_FALSE(
            quantity->view()->findChild<QLineEdit *>(QStringLiteral("decimalUnitsTextField")));
        EXPECT_EQ(text(quantity, "hourUnitsTextField"), c.hours);
        EXPECT_EQ(text(quantity, "minuteUnitsTextField"), c.minutes);
        EXPECT_EQ(text(quantity, "unitTypeStringTextField"), "hr");
        EXPECT_EQ(quantity->firstResponder(), field(quantity, "hourUnitsTextField"));
        // Leaving the rounded hours untouched must not replace the stored quantity by them.
        emit field(quantity, "hourUnitsTextField")->editingFinished();
        EXPECT_EQ(line->units(), D(c.units));
        if (std::string(c.units) == "2.75")
            TestSupport::saveScreenshot(
                quantity->view(),
                QStringLiteral("ZVBRLineItemEditorQuantitySubViewController-hours"));
    }

    auto line = customLine(document, "0", "100", "1");
    line->setIsTimeBased(true);
    line->saveToConnectorMap();
    auto editor = openEditor(line);
    auto quantity = editor->quantitySubViewController();
    // Hours 0, then minutes 90: the line stores 1.5, and the fields renormalize to 1 hour and 30
    // minutes.
    type(field(quantity, "hourUnitsTextField"), "0");
    type(field(quantity, "minuteUnitsTextField"), "90");
    EXPECT_EQ(line->units(), D("1.5"));
    EXPECT_EQ(text(quantity, "hourUnitsTextField"), "1");
    EXPECT_EQ(text(quantity, "minuteUnitsTextField"), "30");
    // With hours now 1, minutes 20 give 1 + 20/60 = 1.3333…, stored unrounded. At a price of 100
    // the subtotal shows $133.33.
    type(field(quantity, "minuteUnitsTextField"), "20");
    EXPECT_EQ(line->units(), D("1") + D("20") / Decimal(60)) << "not rounded";
    EXPECT_EQ(text(editor->totalsSubViewController(), "subtotalTextField"), "$133.33");
}

TEST_F(LineItemEditorPanelsTest, DecimalQuantityEmptyAndRefusedEntries)
{
    auto line = customLine(documentOfType(Doc::Quote), "0", "10", "3");
    auto editor = openEditor(line);
    QLineEdit *units = field(editor->quantitySubViewController(), "decimalUnitsTextField");
    EXPECT_EQ(text(editor->quantitySubViewController(), "unitTypeStringTextField"), "")
        << "no product, no unit";
    EXPECT_FALSE(control<QWidget>(editor->quantitySubViewController(), "breakpointPricingImageView")
                     ->isVisible());
    // A non-number is refused: the units stay 3 and the field shows 3 again. An empty entry
    // instead stores 0, so the subtotal drops to $0.00.
    type(units, "abc");
    EXPECT_EQ(line->units(), D("3"));
    EXPECT_EQ(units->text(), "3");
    type(units, "");
    EXPECT_EQ(line->units(), D("0"));
    EXPECT_EQ(text(editor->totalsSubViewController(), "subtotalTextField"), "$0.00");
}

TEST_F(LineItemEditorPanelsTest, ANewQuantityRepricesByTheProductsBreakpoints)
{
    auto product = this->product();
    // Plain pricing is a buy price of 10 with a 50 % markup. From quantity 10, the buy breakpoint
    // gives 8 and the sale breakpoint gives a 25 % markup. The buy breakpoint also feeds the sale
    // price calculation.
    product->setBuyPrice(D("10"));
    product->setSalesMarkupPercentage(D("50"));
    product->setUseBreakpointBuyPricing(true);
    product->setBuyPricingData(QVariantList {row("10", "buyPrice", "8")});
    product->setIncludeBreakpointBuyPricingInSalePriceCalculation(true);
    product->setUseBreakpointSalePricing(true);
    product->setSalePricingData(QVariantList {row("10", "markup", "25")});
    ASSERT_TRUE(product->saveToConnectorMap());
    ASSERT_TRUE(save());

    auto quoteLine = productLine(documentOfType(Doc::Quote), "1");
    auto editor = openEditor(quoteLine);
    EXPECT_TRUE(control<QWidget>(editor->quantitySubViewController(), "breakpointPricingImageView")
                    ->isVisible());
    // Quantity 12 is past both breakpoints. Cost becomes 8, markup is stored as the fraction 0.25,
    // and price is 8 × 1.25 = 10.
    type(field(editor->quantitySubViewController(), "decimalUnitsTextField"), "12");
    EXPECT_EQ(quoteLine->costOfGoods(), D("8"));
    EXPECT_EQ(quoteLine->markup(), D("0.25"));
    EXPECT_EQ(quoteLine->salePrice(), D("10"));
    EXPECT_EQ(text(editor->salesPriceSubViewController(), "salesPriceTextField"), "$10.00");
    EXPECT_EQ(text(editor->markupSubViewController(), "markupTextField"), "25 %");

    auto orderLine = productLine(documentOfType(Doc::SupplierOrder), "1");
    // Cost set to 10 by hand. Typing quantity 10, exactly the breakpoint's quantity, must still
    // reprice it to 8.
    orderLine->setCostOfGoods(D("10"));
    auto orderEditor = openEditor(orderLine);
    type(field(orderEditor->quantitySubViewController(), "decimalUnitsTextField"), "10");
    EXPECT_EQ(orderLine->costOfGoods(), D("8"));
    EXPECT_EQ(text(orderEditor->costOfGoodsSubViewController(), "costOfGoodsTextField"), "$8.00");
}

TEST_F(LineItemEditorPanelsTest, TheSerialNumbersButtonOnlyOnInvoicesAndPackingSlips)
{
    const struct
    {
        unsigned type;
        bool shown;
    } cases[] = {{Doc::Quote, false},
                 {Doc::Invoice, true},
                 {Doc::Proforma, false},
                 {Doc::SalesOrder, false},
                 {Doc::SupplierOrder, false},
                 {Doc::PackingSlip, true},
                 {Doc::OrderAcknowledgement, false}};
    for (const auto &c : cases) {
        auto line = customLine(documentOfType(c.type), "0", "10");
        auto editor = openEditor(line);
        auto *button
            = control<QPushButton>(editor->quantitySubViewController(), "serialNumbersButton");
        // isVisible is meaningful here because openEditor shows the view. The button appears only
        // for invoices and packing slips.
        EXPECT_EQ(button->isVisible(), c.shown) << c.type;
        if (!c.shown)
            continue;
        // Cast to the quantity panel's own class to reach its serial numbers popover, which is
        // closed before the next case.
        auto quantity = std::static_pointer_cast<ZVBRLineItemEditorQuantitySubViewController>(
            editor->quantitySubViewController());
        button->click();
        ASSERT_TRUE(quantity->serialNumbersPopover());
        EXPECT_TRUE(quantity->serialNumbersPopover()->isShown());
        EXPECT_TRUE(quantity->serialNumbersPopover()->isTransient());
        quantity->serialNumbersPopover()->closePopover();
    }
}

TEST_F(LineItemEditorPanelsTest, CostHeadingUnitAndConvertedPrice)
{
    const struct
    {
        const char *name;
        unsigned type;
        bool service;
        const char *heading;
    } cases[] = {{"supplier order", Doc::SupplierOrder, false, "Buy Price"},
                 {"quote service", Doc::Quote, true, "Cost of Service"},
                 {"quote product", Doc::Quote, false, "Cost of Goods"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The one product is reused across cases. Its type code and units are set and saved before
        // each line is made, so each line picks them up.
        auto p = this->product();
        p->setTypeCode(c.service ? 3 : 2);
        p->setBuyingUnit(QStringLiteral("box"));
        p->setSellingUnit(QStringLiteral("each"));
        ASSERT_TRUE(p->saveToConnectorMap());
        auto line = productLine(documentOfType(c.type));
        auto editor = openEditor(line);
        auto cost = editor->costOfGoodsSubViewController();
        EXPECT_EQ(text(cost, "headingLabel"), c.heading);
        // Supplier orders count in the buying unit and other documents in the selling unit. Both
        // the cost unit and the price unit follow that choice.
        EXPECT_EQ(text(cost, "perUnitStringTextField"),
                  c.type == Doc::SupplierOrder ? "/ box" : "/ each");
        // The line's price is per the unit its quantity counts, as its cost is.
        if (auto price = editor->salesPriceSubViewController()) {
            EXPECT_EQ(text(price, "unitTypeStringTextField"), c.type == Doc::SupplierOrder ? "/ box" : "/ each");
        }
    }

    // A custom line without a product shows the "ea" unit.
    auto line = customLine(documentOfType(Doc::Quote), "10", "20");
    auto editor = openEditor(line);
    auto cost = editor->costOfGoodsSubViewController();
    EXPECT_EQ(text(cost, "perUnitStringTextField"), "/ ea");
    EXPECT_FALSE(control<QLabel>(cost, "convertedPriceStringTextField")->isVisible())
        << "same currency";
    // Changing the currency keeps the figure 10 but now in USD, so at rate 2 the converted cost
    // shows $5.00. The markup of 100 % (cost 10, price 20) is kept, so the price becomes $10.00.
    choose(control<QComboBox>(cost, "currencyPopUp"), "USD");
    EXPECT_EQ(line->costOfGoods(), D("10")) << "the figure is kept";
    EXPECT_TRUE(control<QLabel>(cost, "convertedPriceStringTextField")->isVisible());
    EXPECT_EQ(text(cost, "convertedPriceStringTextField"), "$5.00");
    EXPECT_EQ(text(cost, "convertedPricePerUnitStringTextField"), "/ ea");
    EXPECT_EQ(text(editor->salesPriceSubViewController(), "salesPriceTextField"), "$10.00")
        << "the markup is kept: 5 at 100 %";
    TestSupport::saveScreenshot(
        cost->view(), QStringLiteral("ZVBRLineItemEditorCostOfGoodsSubViewController-converted"));
}

TEST_F(LineItemEditorPanelsTest, DiscountAsPercentageOrAmount)
{
    auto line = customLine(documentOfType(Doc::Quote), "0", "25", "10");
    auto editor = openEditor(line);
    auto discount = editor->discountSubViewController();
    // 10 % of 10 × 25 = 250 shows $25.00. Typing an amount of 50 then stores 50 / 250 = 20 %, and
    // the total is 250 − 50 = $200.00.
    type(field(discount, "percentageTextField"), "10");
    EXPECT_EQ(line->discount(), D("10"));
    EXPECT_EQ(text(discount, "discountValueTextField"), "$25.00");
    type(field(discount, "discountValueTextField"), "50");
    EXPECT_EQ(line->discount(), D("20"));
    EXPECT_EQ(text(discount, "percentageTextField"), "20 %");
    EXPECT_EQ(text(editor->totalsSubViewController(), "totalTextField"), "$200.00");
}

TEST_F(LineItemEditorPanelsTest, ADiscountAmountOnANothingSubtotalIsRefusedAndTheDiscountKept)
{
    auto line = customLine(documentOfType(Doc::Quote), "0", "0", "1");
    line->setDiscount(D("5"));
    auto editor = openEditor(line);
    auto discount = editor->discountSubViewController();
    // Scripted before typing, since entering the amount raises an alert, which is checked below by
    // its text.
    interaction->acknowledge();
    // A price of 0 gives a subtotal of 0, so no percentage can follow from an amount. The 5 %
    // discount is kept, and the amount shows $0.00.
    type(field(discount, "discountValueTextField"), "10");
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(
        interaction->alerts().at(0).alert.informativeText,
        QString::fromLatin1(ZVBRLineItemEditorDiscountSubViewController::ZeroSubtotalMessage));
    EXPECT_EQ(line->discount(), D("5"));
    EXPECT_EQ(text(discount, "percentageTextField"), "5 %");
    EXPECT_EQ(text(discount, "discountValueTextField"), "$0.00");
}

TEST_F(LineItemEditorPanelsTest, AFreightCurrencyChangeKeepsTheFigure)
{
    auto line = customLine(documentOfType(Doc::Quote), "0", "100", "1");
    auto editor = openEditor(line);
    auto freight = editor->additionalCostsSubViewController();
    // 10 in the line's own currency shows $10.00 in the totals. After switching to USD the figure
    // stays 10 but counts at rate 2 as $5.00, making the total 100 + 5 = $105.00. The field
    // reformats the 10 with the USD formatter.
    type(field(freight, "additionalCostTextField"), "10");
    EXPECT_EQ(text(editor->totalsSubViewController(), "additionalCostsTextField"), "$10.00");
    choose(control<QComboBox>(freight, "currencyPopUp"), "USD");
    EXPECT_EQ(line->freight(), D("10"));
    EXPECT_EQ(line->freightCurrencyCode(), "USD");
    EXPECT_EQ(text(freight, "additionalCostTextField"),
              ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(QStringLiteral("USD"))
                  .stringFromNumber(D("10")));
    EXPECT_EQ(text(editor->totalsSubViewController(), "additionalCostsTextField"), "$5.00");
    EXPECT_EQ(text(editor->totalsSubViewController(), "totalTextField"), "$105.00");
}

TEST_F(LineItemEditorPanelsTest, TaxesByDocumentType)
{
    // The sales tax is collected only, the purchase tax paid only, and the retired one both but
    // inactive. Quotes must offer GST and not the input tax; supplier orders the reverse.
    auto sales = makeTax(QStringLiteral("GST"), "0.1", false, true);
    auto purchase = makeTax(QStringLiteral("Input tax"), "0.2", true, false);
    auto retired = makeTax(QStringLiteral("Old tax"), "0.3", true, true, false);
    const auto titles = [](QComboBox *popUp) {
        QStringList result;
        for (int i = 0; i < popUp->count(); ++i)
            result << popUp->itemText(i);
        return result;
    };
    auto quoteEditor = openEditor(customLine(documentOfType(Doc::Quote), "0", "10"));
    auto *quoteTaxes = control<QComboBox>(quoteEditor->taxSubViewController(), "taxPopUp");
    EXPECT_TRUE(titles(quoteTaxes).contains("GST"));
    EXPECT_FALSE(titles(quoteTaxes).contains("Input tax"));
    auto orderEditor = openEditor(customLine(documentOfType(Doc::SupplierOrder), "10", "10"));
    auto *orderTaxes = control<QComboBox>(orderEditor->taxSubViewController(), "taxPopUp");
    EXPECT_TRUE(titles(orderTaxes).contains("Input tax"));
    EXPECT_FALSE(titles(orderTaxes).contains("GST"));

    auto line = customLine(documentOfType(Doc::Quote), "0", "10");
    // The retired tax is inactive, so it is not offered, yet as the line's own tax it must be
    // shown, marked as inactive.
    line->setTaxID(*retired->taxID());
    auto editor = openEditor(line);
    // The line's own tax, no longer offered, shows as its own and marked so.
    EXPECT_EQ(control<QComboBox>(editor->taxSubViewController(), "taxPopUp")->currentText(), "Old tax (inactive)");
    // GST at rate 0.1 on a subtotal of 10 gives $1.00 tax and $11.00 including tax.
    choose(control<QComboBox>(editor->taxSubViewController(), "taxPopUp"), "GST");
    EXPECT_EQ(line->taxID().toLongLong(), *sales->taxID());
    EXPECT_EQ(text(editor->totalsSubViewController(), "taxesTextField"), "$1.00");
    EXPECT_EQ(text(editor->totalsSubViewController(), "totalIncludingTaxesTextField"), "$11.00");
}

// Every number field of the line editor, each input form in each locale.
TEST_F(LineItemEditorPanelsTest, EveryNumberFieldReadsOneWay)
{
    using Panel = std::shared_ptr<ZVBRLineItemEditorSubViewController>;
    using Editor = ZVBRLineItemEditorViewController;
    // For each field: its object name, the kind of number it reads, how to reach its panel, how to
    // read the stored value as typed, and whether entries above 100 are skipped. Markup is stored
    // as a fraction, so it is multiplied by 100 to compare.
    const struct
    {
        const char *name;
        NumberUnit unit;
        std::function<Panel(const Editor &)> panel;
        std::function<Decimal(ZVBRLineItem &)> stored; // as typed: a percentage as such
        bool upToHundred = false;
    } fields[] = {
        {"decimalUnitsTextField", NumberUnit::None, &Editor::quantitySubViewController,
         [](ZVBRLineItem &l) { return l.units(); }},
        {"costOfGoodsTextField", NumberUnit::Money, &Editor::costOfGoodsSubViewController,
         [](ZVBRLineItem &l) { return l.costOfGoods(); }},
        {"markupTextField", NumberUnit::Percent, &Editor::markupSubViewController,
         [](ZVBRLineItem &l) { return l.markup().value_or(Decimal()) * Decimal(100); }},
        {"salesPriceTextField", NumberUnit::Money, &Editor::salesPriceSubViewController,
         [](ZVBRLineItem &l) { return l.salePrice(); }},
        {"percentageTextField", NumberUnit::Percent, &Editor::discountSubViewController,
         [](ZVBRLineItem &l) { return l.discount(); }, true},
        {"additionalCostTextField", NumberUnit::Money, &Editor::additionalCostsSubViewController,
         [](ZVBRLineItem &l) { return l.freight(); }},
    };
    // The locale default is set before the line and editor are made, so every field parses in it.
    // Each field is filled with the fixture's type and compared with what the form denotes.
    for (const NumberForm &form : numberForms()) {
        QLocale::setDefault(form.locale);
        auto line = customLine(documentOfType(Doc::Quote), "5", "10", "2");
        auto editor = openEditor(line);
        for (const auto &f : fields) {
            const auto read = form.valueFor(f.unit);
            // Skipped when the form's value for a percentage is over 100, since a discount can be
            // at most the whole price.
            if (f.upToHundred && read && *read > Decimal(100))
                continue; // a discount is at most the whole price
            expectFieldReadsForm(
                field(f.panel(*editor), f.name), f.unit, form, type,
                [&]() -> std::optional<Decimal> { return f.stored(*line); }, form.name(f.name));
        }
    }
}

// Some locales write money with other marks than their plain numbers (a decimal point in Swiss
// French, point groups in Austria, the English decimal point among Germans and Dutch): a price
// typed as the field shows prices is that price, never refused nor read as another figure (with
// no decimals, "A$1,234" in English (Germany) must not become 1.234).
TEST_F(LineItemEditorPanelsTest, APriceTypedAsTheFieldShowsPricesIsThatPrice)
{
    // Each case gives a locale, the unit price places to set, and a price to type.
    const struct
    {
        QLocale locale;
        int places;
        const char *price;
    } cases[] = {
        {QLocale(QLocale::French, QLocale::Switzerland), 2, "1234.5"},
        {QLocale(QLocale::German, QLocale::Austria), 2, "1234567.25"},
        {QLocale(QLocale::English, QLocale::Germany), 2, "1234.5"},
        {QLocale(QLocale::English, QLocale::Netherlands), 2, "0.5"},
        {QLocale(QLocale::English, QLocale::Germany), 0, "1234"},
        {QLocale(QLocale::German, QLocale::Germany), 2, "1234.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.price);
        QLocale::setDefault(c.locale);
        // Set before the editor opens, so both the formatter below and the field use these places.
        // With 0 places, 1234 must show and read back as 1234.
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("unitPriceRounding"), c.places));
        auto line = customLine(documentOfType(Doc::Quote), "5", "10");
        auto editor = openEditor(line);
        // The typed text is exactly what the field's own formatter makes. So formatting and
        // parsing must round-trip: the price stored equals the figure, and the field shows the
        // same text.
        const auto formatter = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(line->salesCurrencyCode());
        const QString shown = formatter.stringFromNumber(D(c.price));
        type(field(editor->salesPriceSubViewController(), "salesPriceTextField"), shown);
        EXPECT_EQ(line->salePrice(), D(c.price)) << shown.toStdString();
        EXPECT_EQ(text(editor->salesPriceSubViewController(), "salesPriceTextField"), shown);
    }
}

// A markup solved from a price is a quotient (16 on a cost of 9 is 77.77… %): the markup field
// shows two places in the user's form, and the line keeps the markup it solved.
TEST_F(LineItemEditorPanelsTest, ASolvedMarkupShowsItsOwnPlaces)
{
    const struct
    {
        QLocale locale;
        const char *shown;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "77.78 %"},
                 {QLocale(QLocale::German, QLocale::Germany), "77,78 %"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        // Cost 9 and price 10. Typing 16 then solves the markup as (16 − 9) / 9 = 0.7777….
        auto line = customLine(documentOfType(Doc::Quote), "9", "10");
        auto editor = openEditor(line);
        const auto price = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(line->salesCurrencyCode());
        type(field(editor->salesPriceSubViewController(), "salesPriceTextField"), price.stringFromNumber(D("16")));
        const Decimal solved = line->markup().value_or(Decimal());
        // Only the leading digits are checked, so the test does not depend on how many places
        // Decimal keeps.
        EXPECT_TRUE(solved.toString().startsWith(QStringLiteral("0.77777777"))) << solved.toString().toStdString();
        EXPECT_EQ(text(editor->markupSubViewController(), "markupTextField"), QString::fromLatin1(c.shown));
        // Refreshing re-reads the line. It must not replace the solved markup with the two-place
        // figure the field shows.
        editor->markupSubViewController()->refresh();
        EXPECT_EQ(line->markup().value_or(Decimal()), solved);
    }
}
