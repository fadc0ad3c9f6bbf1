#include "LineItemEditorFixture.h"

#include "GWLineItem.h"

#include "Screenshots.h"
#include "TestSupport.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRTax.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

using Doc = ZVBRDocument;

namespace {

class LineItemEditorTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        LineItemEditorFixture::SetUp();
        useRate("USD", "2");
        useRate("EUR", "0.5");
    }

    static QString money(const QString &code, const Decimal &value)
    {
        return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(code).stringFromNumber(value);
    }
    static QString unitPrice(const QString &code, const Decimal &value)
    {
        return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(code).stringFromNumber(
            value);
    }

    // Every figure the editor shows, against what the line computes.
    void expectPanelsShowTheLine(ZVBRLineItemEditorViewController &editor,
                                 const std::string &context)
    {
        SCOPED_TRACE(context);
        auto line = editor.lineItem();
        const QString sales = line->salesCurrencyCode();
        EXPECT_EQ(text(editor.costOfGoodsSubViewController(), "costOfGoodsTextField"),
                  unitPrice(line->costOfGoodsCurrencyCode(), line->costOfGoods()));
        if (auto markup = editor.markupSubViewController()) {
            EXPECT_EQ(text(markup, "markupTextField"),
                      ZVBRLineItemEditorSubViewController::percentString(line->markup()));
            EXPECT_EQ(text(markup, "effectiveMarginTextField"),
                      ZVBRLineItemEditorSubViewController::percentString(line->effectiveMargin()));
        }
        EXPECT_EQ(text(editor.salesPriceSubViewController(), "salesPriceTextField"),
                  unitPrice(sales, line->salePrice()));
        EXPECT_EQ(
            text(editor.discountSubViewController(), "percentageTextField"),
            ZVBRLineItemEditorSubViewController::percentString(line->discount() / Decimal(100)));
        EXPECT_EQ(text(editor.discountSubViewController(), "discountValueTextField"),
                  money(sales, line->discountInDollars()));
        const auto totals = editor.totalsSubViewController();
        EXPECT_EQ(text(totals, "subtotalTextField"), money(sales, line->subtotal()));
        EXPECT_EQ(text(totals, "discountTextField"), money(sales, line->discountInDollars()));
        EXPECT_EQ(text(totals, "additionalCostsTextField"),
                  money(sales, line->freightInSalesCurrency()));
        EXPECT_EQ(text(totals, "totalTextField"), money(sales, line->total()));
        EXPECT_EQ(text(totals, "taxesTextField"), money(sales, line->taxTotal()));
        EXPECT_EQ(text(totals, "totalIncludingTaxesTextField"),
                  money(sales, line->totalIncludingTaxes()));
    }
};

int containerHeight(ZVBRLineItemEditorViewController &editor, const char *name)
{
    auto *container = editor.view()->findChild<ZVBRContainerView *>(QString::fromLatin1(name));
    return container ? container->maximumHeight() : -1;
}

} // namespace

TEST_F(LineItemEditorTest, PanelsFollowTheDocumentTypeTheCostRightAndStockControl)
{
    enableStockControl(true);
    const struct
    {
        const char *name;
        unsigned type;
        bool productLine;
        const char *cost;
        bool restricted;
        // details, quantity and activity details are always present
        bool stock, cost_, markup, price, lower;
    } cases[] = {
        {"quote", Doc::Quote, false, "10", false, false, true, true, true, true},
        {"quote-zero-cost", Doc::Quote, false, "0", false, false, true, false, true, true},
        {"quote-no-cost-right", Doc::Quote, false, "10", true, false, false, false, true, true},
        {"invoice-stock", Doc::Invoice, true, "10", false, true, true, true, true, true},
        {"supplier-order", Doc::SupplierOrder, true, "10", false, true, true, false, false, true},
        {"supplier-order-no-cost-right", Doc::SupplierOrder, true, "10", true, true, false, false,
         false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restrictCosts(false);
        auto document = documentOfType(c.type);
        auto line
            = c.productLine ? productLine(document, "2") : customLine(document, c.cost, "25", "2");
        if (c.productLine)
            line->setCostOfGoods(D(c.cost));
        restrictCosts(c.restricted);
        auto editor = openEditor(line);
        EXPECT_TRUE(editor->detailsSubViewController());
        EXPECT_TRUE(editor->quantitySubViewController());
        EXPECT_TRUE(editor->activityDetailsSubViewController());
        EXPECT_EQ(bool(editor->stockControlSubViewController()), c.stock);
        EXPECT_EQ(bool(editor->costOfGoodsSubViewController()), c.cost_);
        EXPECT_EQ(bool(editor->markupSubViewController()), c.markup);
        EXPECT_EQ(bool(editor->salesPriceSubViewController()), c.price);
        for (const auto &panel :
             {editor->discountSubViewController(), editor->additionalCostsSubViewController(),
              editor->taxSubViewController(), editor->totalsSubViewController()})
            EXPECT_EQ(bool(panel), c.lower);
        EXPECT_EQ(containerHeight(*editor, "stockControlContainerView") == 0, !c.stock);
        EXPECT_EQ(containerHeight(*editor, "costOfGoodsContainerView") == 0, !c.cost_);
        EXPECT_EQ(containerHeight(*editor, "marginContainerView") == 0, !c.markup);
        EXPECT_EQ(containerHeight(*editor, "salesPriceContainerView") == 0, !c.price);
        EXPECT_EQ(containerHeight(*editor, "totalsContainerView") == 0, !c.lower);
        if (c.markup) {
            EXPECT_GE(containerHeight(*editor, "marginContainerView"),
                      ZVBRLineItemEditorViewController::StandardPanelHeight);
        }
        TestSupport::saveScreenshot(
            editor->view(), QStringLiteral("ZVBRLineItemEditorViewController-%1").arg(c.name));
    }
}

TEST_F(LineItemEditorTest, EveryPanelShowsWhatTheLineComputesAfterAnEdit)
{
    auto gst = makeTax(QStringLiteral("GST"), "0.1", false, true);
    auto document = documentOfType(Doc::Quote);
    auto line = customLine(document, "10", "12.5", "4");
    EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(QStringLiteral("USD")));
    line->setCostOfGoods(D("20"));
    auto editor = openEditor(line);
    expectPanelsShowTheLine(*editor, "opened");

    const struct
    {
        const char *name;
        std::function<void()> edit;
    } steps[] = {
        {"quantity",
         [&] { type(field(editor->quantitySubViewController(), "decimalUnitsTextField"), "6"); }},
        {"cost",
         [&] {
             type(field(editor->costOfGoodsSubViewController(), "costOfGoodsTextField"), "30");
         }},
        {"markup",
         [&] { type(field(editor->markupSubViewController(), "markupTextField"), "50"); }},
        {"sale price",
         [&] { type(field(editor->salesPriceSubViewController(), "salesPriceTextField"), "40"); }},
        {"discount percentage",
         [&] { type(field(editor->discountSubViewController(), "percentageTextField"), "10 %"); }},
        {"discount amount",
         [&] { type(field(editor->discountSubViewController(), "discountValueTextField"), "12"); }},
        {"freight",
         [&] {
             type(field(editor->additionalCostsSubViewController(), "additionalCostTextField"),
                  "8");
         }},
        {"freight currency",
         [&] {
             choose(control<QComboBox>(editor->additionalCostsSubViewController(), "currencyPopUp"),
                    "USD");
         }},
        {"tax",
         [&] { choose(control<QComboBox>(editor->taxSubViewController(), "taxPopUp"), "GST"); }},
        {"cost currency",
         [&] {
             choose(control<QComboBox>(editor->costOfGoodsSubViewController(), "currencyPopUp"),
                    "EUR");
         }},
    };
    for (const auto &step : steps) {
        step.edit();
        expectPanelsShowTheLine(*editor, step.name);
    }
    EXPECT_EQ(line->units(), D("6"));
    EXPECT_EQ(line->costOfGoodsCurrencyCode(), "EUR");
    EXPECT_EQ(line->costOfGoods(), D("30")) << "a currency change keeps the typed figure";
    EXPECT_EQ(line->freight(), D("8"));
    EXPECT_EQ(line->freightCurrencyCode(), "USD");
    EXPECT_EQ(line->freightInSalesCurrency(), D("4"));
    EXPECT_EQ(line->taxID().toLongLong(), *gst->taxID());
    EXPECT_EQ(line->discount(), D("5")) << "12 of 240";
    TestSupport::saveScreenshot(editor->view(),
                                QStringLiteral("ZVBRLineItemEditorViewController-edited"));
}

// In Hebrew and Arabic the price is shown between direction marks; typed back as shown, it is
// the price shown.
TEST_F(LineItemEditorTest, APriceTypedAsShownInARightToLeftLocaleIsTaken)
{
    for (const QLocale &locale : {QLocale(QLocale::Hebrew, QLocale::Israel),
                                  QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString code = locale.currencySymbol(QLocale::CurrencyIsoCode);
        // A new primary without a rate against the old one is given one, as the panel asks.
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(
            code, ZVBRCurrency::hasRateForRebaseTo(code) ? std::nullopt : std::optional(D("4")), nullptr));
        auto line = customLine(documentOfType(Doc::Quote), "10", "15", "1");
        ASSERT_EQ(line->salesCurrencyCode(), code);
        auto editor = openEditor(line);
        QLineEdit *price = field(editor->salesPriceSubViewController(), "salesPriceTextField");
        EXPECT_EQ(price->text(), unitPrice(code, D("15")));
        const QString shown = unitPrice(code, D("1234.5"));
        ASSERT_TRUE(shown.contains(QChar(0x200F))) << "shown between direction marks";
        type(price, shown);
        EXPECT_EQ(line->salePrice(), D("1234.5")) << price->text().toStdString();
        EXPECT_EQ(price->text(), shown);
    }
}

// A cost is typed and kept to its currency's own places: a dinar's third place stays, a yen
// has none, and a dollar still follows the unit-price setting.
TEST_F(LineItemEditorTest, ACostIsKeptToItsCurrencysOwnPlaces)
{
    useRate("KWD", "0.2");
    useRate("JPY", "90");
    const struct
    {
        const char *code;
        const char *typed;
        const char *stored;
        const char *shown;
    } cases[] = {{"KWD", "1,234.567", "1234.567", "KWD\u00a01,234.567"},
                 {"JPY", "1,235", "1235", "JP\u00a5\u00a01,235"},
                 {"JPY", "99.5", "100", "JP\u00a5\u00a0100"},
                 {"USD", "12.345", "12.35", "US$\u00a012.35"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        auto line = customLine(documentOfType(Doc::Quote), "10", "15", "1");
        ASSERT_TRUE(line->setCostOfGoodsCurrencyCode(QString::fromLatin1(c.code)));
        auto editor = openEditor(line);
        QLineEdit *cost = field(editor->costOfGoodsSubViewController(), "costOfGoodsTextField");
        type(cost, QString::fromUtf8(c.typed));
        EXPECT_EQ(line->costOfGoods(), D(c.stored)) << line->costOfGoods().toString().toStdString();
        EXPECT_EQ(cost->text().toStdString(), std::string(c.shown));
        EXPECT_EQ(line->costOfGoodsString().toStdString(), std::string(c.shown));
    }
}

// A French user types a cost in dollars as French numbers are written: it is that cost. Text
// that is no amount is refused and the user is told how to type one.
TEST_F(LineItemEditorTest, ACostInAnotherCurrencyReadsTheUsersOwnForm)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto line = customLine(documentOfType(Doc::Quote), "10", "15", "1");
    ASSERT_TRUE(line->setCostOfGoodsCurrencyCode(QStringLiteral("USD")));
    auto editor = openEditor(line);
    QLineEdit *cost = field(editor->costOfGoodsSubViewController(), "costOfGoodsTextField");
    const struct
    {
        const char *typed;
        const char *stored;
    } cases[] = {{"250,00", "250"}, {"1\u202f234,5", "1234.5"}, {"99.50", "99.5"},
                 {"US$ 120,00", "120"}, {"1,500", "1500"}, {"70,00 $US", "70"}};
    for (const auto &c : cases) {
        type(cost, QString::fromUtf8(c.typed));
        EXPECT_EQ(line->costOfGoods(), D(c.stored)) << c.typed;
        EXPECT_EQ(cost->text(), unitPrice(QStringLiteral("USD"), D(c.stored))) << c.typed;
    }
    // "1,500" is 1500 as the field shows dollars; what is no amount in either form is told.
    for (const char *typed : {"25 francs", "1,2,3"}) {
        QToolTip::hideText();
        type(cost, QString::fromUtf8(typed));
        EXPECT_EQ(line->costOfGoods(), D("70")) << typed;
        EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("\u201C%1\u201D is not a number")
                                                    .arg(QString::fromUtf8(typed))))
            << typed << ": " << QToolTip::text().toStdString();
    }
}

TEST_F(LineItemEditorTest, ALeftUntouchedOrUnchangedFieldRereadsNothing)
{
    auto line = customLine(documentOfType(Doc::Quote), "10", "15", "3");
    auto editor = openEditor(line);
    QLineEdit *price = field(editor->salesPriceSubViewController(), "salesPriceTextField");
    const QString shown = price->text();
    line->setSalePrice(D("99")); // behind the editor's back: only a re-read would show it

    QLineEdit *quantity = field(editor->quantitySubViewController(), "decimalUnitsTextField");
    emit quantity->editingFinished();
    type(quantity, "3");
    EXPECT_EQ(price->text(), shown) << "the same quantity re-reads nothing";
    type(quantity, "4");
    EXPECT_EQ(price->text(), unitPrice(line->salesCurrencyCode(), D("99")));
}

TEST_F(LineItemEditorTest, TheMarkupPanelComesWithAPositiveCostAndGoesWithoutOne)
{
    auto line = customLine(documentOfType(Doc::Quote), "0", "15", "1");
    auto editor = openEditor(line);
    QApplication::setActiveWindow(editor->view());
    ASSERT_FALSE(editor->markupSubViewController());
    EXPECT_EQ(containerHeight(*editor, "marginContainerView"), 0);

    type(field(editor->costOfGoodsSubViewController(), "costOfGoodsTextField"), "10");
    ASSERT_TRUE(editor->markupSubViewController());
    EXPECT_GE(containerHeight(*editor, "marginContainerView"),
              ZVBRLineItemEditorViewController::StandardPanelHeight);
    EXPECT_EQ(QApplication::focusWidget(), editor->markupSubViewController()->firstResponder());
    EXPECT_EQ(text(editor->markupSubViewController(), "markupTextField"), "0 %")
        << "a new cost keeps the markup";
    EXPECT_EQ(line->salePrice(), D("10"));

    type(field(editor->costOfGoodsSubViewController(), "costOfGoodsTextField"), "0");
    EXPECT_FALSE(editor->markupSubViewController());
    EXPECT_EQ(containerHeight(*editor, "marginContainerView"), 0);
    EXPECT_EQ(QApplication::focusWidget(), editor->salesPriceSubViewController()->firstResponder());
}

TEST_F(LineItemEditorTest, TheSaveButtonClosesTheDialogAndIsAbsentWhenEmbedded)
{
    auto line = customLine(documentOfType(Doc::Quote), "10", "15");
    auto embedded = openEditor(line);
    EXPECT_FALSE(embedded->saveButton()->isVisible());

    auto editor = ZVBRLineItemEditorViewController::initWithLineItem(line);
    qint64 result = -1;
    auto dialog = zvbrShowAsDialogWithCompletion(editor, [&](qint64 r) { result = r; });
    EXPECT_EQ(editor->title(), "Edit line item...");
    ASSERT_TRUE(editor->saveButton()->isVisible());
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRLineItemEditorViewController-dialog"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(result, 1);
}

TEST_F(LineItemEditorTest, ALockedDocumentOpensReadOnly)
{
    auto document = documentOfType(Doc::Quote);
    auto line = customLine(document, "10", "15");
    lock(*document);
    auto editor = openEditor(line);
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    for (const auto &[panel, name] : std::initializer_list<
             std::pair<std::shared_ptr<ZVBRLineItemEditorSubViewController>, const char *>> {
             {editor->quantitySubViewController(), "decimalUnitsTextField"},
             {editor->costOfGoodsSubViewController(), "costOfGoodsTextField"},
             {editor->costOfGoodsSubViewController(), "currencyPopUp"},
             {editor->markupSubViewController(), "markupTextField"},
             {editor->salesPriceSubViewController(), "salesPriceTextField"},
             {editor->discountSubViewController(), "percentageTextField"},
             {editor->discountSubViewController(), "discountValueTextField"},
             {editor->additionalCostsSubViewController(), "additionalCostTextField"},
             {editor->additionalCostsSubViewController(), "currencyPopUp"},
             {editor->taxSubViewController(), "taxPopUp"},
             {editor->detailsSubViewController(), "titleTextField"},
             {editor->activityDetailsSubViewController(), "workerPopUp"}})
        EXPECT_FALSE(control<QWidget>(panel, name)->isEnabled()) << name;
    EXPECT_TRUE(
        control<QWidget>(editor->detailsSubViewController(), "lineItemGroupingPopUp")->isEnabled());
    TestSupport::saveScreenshot(editor->view(),
                                QStringLiteral("ZVBRLineItemEditorViewController-locked"));
}

// The editor is a window of its own: the document's PDF can be made while it stays open, and
// from then on the line is what the PDF shows. An edit ended afterwards, in any panel, is refused
// with the reason, and the editor then shows itself as it opens on a locked document.
TEST_F(LineItemEditorTest, AnEditorLeftOpenWhileThePDFIsMadeChangesTheLineNoMore)
{
    makeTax(QStringLiteral("GST"), "0.1", false, true);
    using Editor = ZVBRLineItemEditorViewController;
    const auto typeInto = [this](const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel,
                                 const char *name, const char *text) {
        type(field(panel, name), QString::fromLatin1(text));
    };
    const auto chooseIn = [this](const std::shared_ptr<ZVBRLineItemEditorSubViewController> &panel,
                                 const char *name, const char *title) {
        choose(control<QComboBox>(panel, name), QString::fromLatin1(title));
    };
    const struct
    {
        const char *edit;
        std::function<void(Editor &)> act;
    } edits[] = {
        {"quantity", [&](Editor &e) { typeInto(e.quantitySubViewController(), "decimalUnitsTextField", "7"); }},
        {"cost", [&](Editor &e) { typeInto(e.costOfGoodsSubViewController(), "costOfGoodsTextField", "3"); }},
        {"cost currency", [&](Editor &e) { chooseIn(e.costOfGoodsSubViewController(), "currencyPopUp", "EUR"); }},
        {"markup", [&](Editor &e) { typeInto(e.markupSubViewController(), "markupTextField", "80"); }},
        {"sale price", [&](Editor &e) { typeInto(e.salesPriceSubViewController(), "salesPriceTextField", "99"); }},
        {"discount", [&](Editor &e) { typeInto(e.discountSubViewController(), "percentageTextField", "10"); }},
        {"discount amount",
         [&](Editor &e) { typeInto(e.discountSubViewController(), "discountValueTextField", "5"); }},
        {"freight", [&](Editor &e) { typeInto(e.additionalCostsSubViewController(), "additionalCostTextField", "4"); }},
        {"freight currency",
         [&](Editor &e) { chooseIn(e.additionalCostsSubViewController(), "currencyPopUp", "EUR"); }},
        {"tax", [&](Editor &e) { chooseIn(e.taxSubViewController(), "taxPopUp", "GST"); }},
        {"title",
         [&](Editor &e) {
             TestSupport::typeText(field(e.detailsSubViewController(), "titleTextField"), QStringLiteral("Sofa"));
         }},
    };
    const auto stored = [](ZVBRLineItem &line) {
        return QStringList {line.units().toString(), line.costOfGoods().toString(), line.costOfGoodsCurrencyCode(),
                            line.salePrice().toString(), line.discount().toString(), line.freight().toString(),
                            line.freightCurrencyCode(), line.taxID().toString(), line.name()}
            .join(QStringLiteral(" | "));
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.edit);
        interaction.reset();
        interaction = std::make_unique<ScriptedInteraction>();
        auto document = documentOfType(Doc::Quote);
        auto line = customLine(document, "10", "15", "2");
        auto editor = openEditor(line);
        const QString before = stored(*line);
        lock(*document); // Create on the PDF tab, the editor still open
        interaction->acknowledge();
        edit.act(*editor);
        QCoreApplication::processEvents();
        EXPECT_EQ(stored(*line), before);
        ASSERT_EQ(interaction->alerts().size(), 1);
        EXPECT_EQ(interaction->alerts().first().alert.messageText, "The change was not made.");
        EXPECT_FALSE(editor->saveButton()->isEnabled());
        EXPECT_FALSE(field(editor->salesPriceSubViewController(), "salesPriceTextField")->isEnabled());
        EXPECT_EQ(text(editor->salesPriceSubViewController(), "salesPriceTextField"),
                  unitPrice(line->salesCurrencyCode(), line->salePrice()));
    }
}

// JPY active with no rate: the cost and freight pop-ups do not offer it, so a cost of 5000
// can never be typed in it and stored as 5000 of the primary currency.
TEST_F(LineItemEditorTest, ACurrencyWithoutARateIsNotOfferedForACost)
{
    auto jpy = ZVBRCurrency::currencyWithCode(QStringLiteral("JPY"));
    jpy->setActive(true);
    ASSERT_TRUE(jpy->saveChanges());
    auto document = documentOfType(Doc::Quote);
    auto line = customLine(document, "10", "1", "1");
    auto editor = openEditor(line);
    for (const auto &[panel, name] :
         {std::pair {editor->costOfGoodsSubViewController(), "cost"},
          std::pair {editor->additionalCostsSubViewController(), "freight"}}) {
        auto *popUp = control<QComboBox>(panel, "currencyPopUp");
        QStringList titles;
        for (int i = 0; i < popUp->count(); ++i)
            titles << popUp->itemText(i);
        EXPECT_FALSE(titles.contains("JPY")) << name;
        EXPECT_TRUE(titles.contains("USD")) << name;
    }
    type(field(editor->costOfGoodsSubViewController(), "costOfGoodsTextField"), "5000");
    EXPECT_EQ(line->costOfGoodsCurrencyCode(), "AUD");
    EXPECT_EQ(line->lineItem()->costOfGoods(), D("5000"));
}
