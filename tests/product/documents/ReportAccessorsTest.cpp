#include "DocumentsFixture.h"

#include "Decimal.h"
#include "GWEstimate+ZVBRReportAccessors.h"
#include "GWEstimate.h"
#include "GWLineItem+ZVBR.h"
#include "GWLineItem.h"
#include "KeyValueCoding.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRTax.h"

namespace {

Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

class ReportAccessorsTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        auto euro = ZVBRCurrency::currencyWithCode(QStringLiteral("EUR"));
        euro->setActive(true);
        ASSERT_TRUE(euro->setRate(D("0.75")));
        ASSERT_TRUE(euro->saveChanges());
        estimate = newEstimate();
        document = ZVBRDocument::initWithEstimate(estimate);
        document->setDocumentTypeCode(ZVBRDocument::Quote);
        ASSERT_TRUE(document->setCurrencyCode(QStringLiteral("EUR")));
    }

    std::shared_ptr<ZVBRTax> tax(const char *name, const char *currency)
    {
        auto tax = std::make_shared<ZVBRTax>();
        tax->setName(QString::fromLatin1(name));
        tax->setRate(D("0.1"));
        tax->setCurrencyCode(QString::fromLatin1(currency));
        tax->setActive(true);
        EXPECT_TRUE(tax->saveChanges());
        return tax;
    }

    std::shared_ptr<ZVBRLineItem> line(const char *price, const std::shared_ptr<ZVBRTax> &tax)
    {
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        line->setCostOfGoods(D("100"));
        line->setSalePrice(D(price));
        if (tax)
            line->setTaxID(QVariant::fromValue(*tax->taxID()));
        EXPECT_TRUE(save());
        return line;
    }

    QVariant key(const char *name) { return estimate->valueForKey(QString::fromLatin1(name)); }

    std::shared_ptr<GWEstimate> estimate;
    std::shared_ptr<ZVBRDocument> document;
};

} // namespace

TEST_F(ReportAccessorsTest, TaxInAnotherCurrencyIsConvertedAndExplained)
{
    const auto primary = tax("GST", "AUD");
    const auto local = tax("VAT", "EUR");
    line("300", primary);
    line("50", local);
    ASSERT_EQ(document->taxTotalForTaxID(QVariant::fromValue(*primary->taxID())), D("30"));

    const QString inAud = zvbrTaxTotalStringInTaxCurrencyForTax(estimate, *primary);
    EXPECT_TRUE(inAud.contains(QStringLiteral("40.00"))) << inAud.toStdString();
    EXPECT_TRUE(zvbrSubtotalStringInTaxCurrencyForTax(estimate, *primary).contains(QStringLiteral("400.00")));
    EXPECT_EQ(zvbrTaxCalculationStringForTax(estimate, *primary), QStringLiteral("Calculated at: 1 AUD = 0.75 EUR"));

    // In the document's own currency: no calculation line, the same text both ways.
    EXPECT_TRUE(zvbrTaxCalculationStringForTax(estimate, *local).isNull());
    EXPECT_EQ(zvbrTaxTotalStringInTaxCurrencyForTax(estimate, *local), zvbrTaxTotalStringForTax(estimate, *local));

    // The one-pass summary gives the document's own figures.
    const QVariantMap summary = key("zvbrReportSummary").toMap();
    EXPECT_EQ(summary.value("subtotalString"), document->subtotalString());
    EXPECT_EQ(summary.value("taxTotalString"), document->taxTotalString());
    EXPECT_EQ(summary.value("totalString"), document->totalString());
    EXPECT_EQ(summary.value("outstandingBalanceString"), key("zvbrOutstandingBalanceString"));
    const QVariantList summaryTaxes = summary.value("taxSummaries").toList();
    ASSERT_EQ(summaryTaxes.size(), 2);
    EXPECT_EQ(summaryTaxes.first().toMap().value("taxTotalString"), zvbrTaxTotalStringForTax(estimate, *primary));
    EXPECT_EQ(summaryTaxes.first().toMap().value("taxTotalStringInTaxCurrency"), inAud);
    const QVariantList groups = summary.value("groups").toList();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().toMap().value("lineItems").toList().last().toMap().value("taxName"), QStringLiteral("VAT"));

    const QVariantList summaries = key("zvbrTaxSummaries").toList();
    ASSERT_EQ(summaries.size(), 2);
    EXPECT_EQ(summaries.first().toMap().value("calculationString"), QStringLiteral("Calculated at: 1 AUD = 0.75 EUR"));
    EXPECT_EQ(summaries.first().toMap().value("rate"), QStringLiteral("10"));
}

TEST_F(ReportAccessorsTest, ComputedValuesAndForwardedKeys)
{
    line("150", nullptr);
    line("250", nullptr);
    // No time-based lines.
    EXPECT_EQ(zvbrUnitsTotalForTimeBasedLineItems(estimate), Decimal(0));
    EXPECT_EQ(zvbrSubtotalForTimeBasedLineItems(estimate), Decimal(0));
    EXPECT_EQ(key("zvbrUnitsTotalForTimeBasedLineItemsString"), QStringLiteral("0:00 hr"));
    EXPECT_EQ(zvbrCostOfGoodsTotal(estimate), zvbrCostOfGoodsSubtotal(estimate));
    EXPECT_EQ(zvbrCostOfGoodsTotal(estimate), D("200"));
    EXPECT_EQ(key("zvbrCostOfGoodsTaxTotal"), toVariant(Decimal(0)));
    EXPECT_EQ(key("zvbrTotalString"), document->totalString());
    EXPECT_EQ(key("zvbrSalesCurrencyCode"), QStringLiteral("EUR"));
    EXPECT_EQ(key("zvbrTypeDisplayString"), QStringLiteral("Quote"));
    EXPECT_TRUE(key("zvbrSalesCurrencyFormatter").isValid());
    EXPECT_EQ(key("zvbrExtendedLineItems").toList().size(), 2);
    EXPECT_FALSE(key("zvbrNoSuchValue").isValid());

    // A setter stores through a fresh document; the next getter sees it.
    EXPECT_TRUE(estimate->setValueForKey(QStringLiteral("sent"), QStringLiteral("zvbrStatusCode")));
    EXPECT_EQ(key("zvbrStatusCode"), QStringLiteral("sent"));
    EXPECT_EQ(ZVBRDocument::initWithEstimate(estimate)->statusString(), QStringLiteral("sent"));

    const QVariantList groups = key("zvbrLineItemGroups").toList();
    ASSERT_EQ(groups.size(), 1);
    const QVariantList entries = groups.first().toMap().value("lineItems").toList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.last().toMap().value("number"), QVariant::fromValue(qint64(2)));
}

TEST_F(ReportAccessorsTest, LineKeysReadAndWriteThroughFreshWrappers)
{
    auto wrapper = line("150", nullptr);
    auto host = wrapper->lineItem();
    EXPECT_EQ(host->valueForKey(QStringLiteral("zvbrSalePriceString")), wrapper->salePriceString());
    EXPECT_EQ(host->valueForKey(QStringLiteral("zvbrUnitsString")), wrapper->unitsString());
    EXPECT_FALSE(host->valueForKey(QStringLiteral("zvbrProductService")).isValid()) << "a custom line has no product";
    EXPECT_TRUE(zvbrCurrencyCalculationString(host).startsWith(QStringLiteral("Calculated at: 1 EUR = ")))
        << "cost in dollars, sold in euros";
    wrapper->setCostOfGoodsCurrencyCode(QStringLiteral("EUR"));
    EXPECT_TRUE(zvbrCurrencyCalculationString(host).isNull()) << "priced in its cost currency";
    EXPECT_EQ(KVC::unwrap<ZVBRLineItem>(host->valueForKey(QStringLiteral("zvbrLineItem")))->lineItemID(),
              wrapper->lineItemID());

    // Two setters one after the other both persist.
    EXPECT_TRUE(host->setValueForKey(QStringLiteral("first"), QStringLiteral("zvbrNotes")));
    EXPECT_TRUE(host->setValueForKey(QVariant::fromValue(qint64(7)), QStringLiteral("zvbrLineItemOrder")));
    EXPECT_EQ(host->valueForKey(QStringLiteral("zvbrNotes")), QStringLiteral("first"));
    EXPECT_EQ(zvbrLineItem(host)->lineItemOrder(), 7);
}
