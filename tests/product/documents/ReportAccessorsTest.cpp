/*
 * Tests the key-value accessors and free functions that reports use on GWEstimate and GWLineItem.
 * Each getter should read what the ZVBRDocument or ZVBRLineItem wrapper reports. Each setter
 * stores through a wrapper, so a freshly made one, or the next getter, reads it back. SetUp
 * activates EUR at 0.75 and makes a new estimate a quote in EUR. The helpers add active taxes at
 * rate 0.1 in a chosen currency and custom lines costing 100, saving after each. Many checks
 * compare a key's text with the wrapper's own string, so they hold whatever the locale's
 * formatting.
 */
#include "DocumentsFixture.h"

#include "Decimal.h"
#include "GWEstimate+ZVBRReportAccessors.h"
#include "GWEstimate.h"
#include "GWLineItem+ZVBR.h"
#include "GWLineItem.h"
#include "GWOrganization.h"
#include "KeyValueCoding.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRTax.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPayment.h"
#include "ScriptedInteraction.h"

namespace {

Decimal D(const char *text)
{
    // The optional is dereferenced directly; each literal passed in this file is a well-formed
    // number.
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
        // This rate is what the tax test below reports as "1 AUD = 0.75 EUR".
        ASSERT_TRUE(euro->setRate(D("0.75")));
        ASSERT_TRUE(euro->saveChanges());
        estimate = newEstimate();
        // The tests read through estimate keys and compare with this wrapper over the same
        // estimate.
        document = ZVBRDocument::initWithEstimate(estimate);
        document->setDocumentTypeCode(ZVBRDocument::Quote);
        ASSERT_TRUE(document->setCurrencyCode(QStringLiteral("EUR")));
    }

    // Each tax uses rate 0.1, so a 300 line carries 30 of tax. It is saved before use so the lines
    // below can reference its taxID.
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

    // Each line costs 100, so two lines give a cost total of 200. A null tax leaves the line
    // untaxed.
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

    // An unknown key gives an invalid QVariant instead of failing.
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
    // GST is charged on the 300 EUR line: 300 × 0.1 = 30 EUR.
    ASSERT_EQ(document->taxTotalForTaxID(QVariant::fromValue(*primary->taxID())), D("30"));

    const QString inAud = zvbrTaxTotalStringInTaxCurrencyForTax(estimate, *primary);
    // In GST's own currency, at 0.75 EUR per AUD, 30 EUR reads 30 / 0.75 = 40 AUD and the 300
    // subtotal reads 400.
    EXPECT_TRUE(inAud.contains(QStringLiteral("40.00"))) << inAud.toStdString();
    EXPECT_TRUE(zvbrSubtotalStringInTaxCurrencyForTax(estimate, *primary).contains(QStringLiteral("400.00")));
    EXPECT_EQ(zvbrTaxCalculationStringForTax(estimate, *primary), QStringLiteral("Calculated at: 1 AUD = 0.75 EUR"));

    // In the document's own currency: no calculation line, the same text both ways.
    EXPECT_TRUE(zvbrTaxCalculationStringForTax(estimate, *local).isNull());
    EXPECT_EQ(zvbrTaxTotalStringInTaxCurrencyForTax(estimate, *local), zvbrTaxTotalStringForTax(estimate, *local));

    // The one-pass summary gives the document's own figures.
    const QVariantMap summary = key("zvbrReportSummary").toMap();
    // The one-pass summary must give the same strings the document gives when asked field by
    // field.
    EXPECT_EQ(summary.value("subtotalString"), document->subtotalString());
    EXPECT_EQ(summary.value("taxTotalString"), document->taxTotalString());
    EXPECT_EQ(summary.value("totalString"), document->totalString());
    EXPECT_EQ(summary.value("outstandingBalanceString"), key("zvbrOutstandingBalanceString"));
    const QVariantList summaryTaxes = summary.value("taxSummaries").toList();
    // One entry per tax, with GST first, as the checks below take it.
    ASSERT_EQ(summaryTaxes.size(), 2);
    EXPECT_EQ(summaryTaxes.first().toMap().value("taxTotalString"), zvbrTaxTotalStringForTax(estimate, *primary));
    EXPECT_EQ(summaryTaxes.first().toMap().value("taxTotalStringInTaxCurrency"), inAud);
    const QVariantList groups = summary.value("groups").toList();
    ASSERT_EQ(groups.size(), 1);
    // Both lines sit in one group; the last is the 50 line taxed with VAT.
    EXPECT_EQ(groups.first().toMap().value("lineItems").toList().last().toMap().value("taxName"), QStringLiteral("VAT"));

    const QVariantList summaries = key("zvbrTaxSummaries").toList();
    ASSERT_EQ(summaries.size(), 2);
    EXPECT_EQ(summaries.first().toMap().value("calculationString"), QStringLiteral("Calculated at: 1 AUD = 0.75 EUR"));
    // The tax rate 0.1 is given as the percentage "10".
    EXPECT_EQ(summaries.first().toMap().value("rate"), QStringLiteral("10"));
}

TEST_F(ReportAccessorsTest, ComputedValuesAndForwardedKeys)
{
    // Two untaxed custom lines at cost 100 each. There are no time-based lines, so their units and
    // subtotal are 0 and the units string reads "0:00 hr".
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
    // A key the accessors don't know returns an invalid variant.
    EXPECT_FALSE(key("zvbrNoSuchValue").isValid());

    // A setter stores through a fresh document; the next getter sees it.
    EXPECT_TRUE(estimate->setValueForKey(QStringLiteral("sent"), QStringLiteral("zvbrStatusCode")));
    EXPECT_EQ(key("zvbrStatusCode"), QStringLiteral("sent"));
    // A fresh wrapper over the estimate sees the status, so the setter wrote to the estimate and
    // not only to a passing wrapper.
    EXPECT_EQ(ZVBRDocument::initWithEstimate(estimate)->statusString(), QStringLiteral("sent"));

    const QVariantList groups = key("zvbrLineItemGroups").toList();
    ASSERT_EQ(groups.size(), 1);
    const QVariantList entries = groups.first().toMap().value("lineItems").toList();
    ASSERT_EQ(entries.size(), 2);
    // Entries are numbered from 1 in order, so the second line reads 2 as a qint64.
    EXPECT_EQ(entries.last().toMap().value("number"), QVariant::fromValue(qint64(2)));
}

TEST_F(ReportAccessorsTest, LineKeysReadAndWriteThroughFreshWrappers)
{
    auto wrapper = line("150", nullptr);
    auto host = wrapper->lineItem();
    EXPECT_EQ(host->valueForKey(QStringLiteral("zvbrSalePriceString")), wrapper->salePriceString());
    EXPECT_EQ(host->valueForKey(QStringLiteral("zvbrUnitsString")), wrapper->unitsString());
    EXPECT_FALSE(host->valueForKey(QStringLiteral("zvbrProductService")).isValid()) << "a custom line has no product";
    // The line's cost is in another currency than the EUR it is sold in, so a calculation line
    // appears. Once the cost currency is EUR as well, there is none.
    EXPECT_TRUE(zvbrCurrencyCalculationString(host).startsWith(QStringLiteral("Calculated at: 1 EUR = ")))
        << "cost in dollars, sold in euros";
    EXPECT_TRUE(wrapper->setCostOfGoodsCurrencyCode(QStringLiteral("EUR")));
    EXPECT_TRUE(zvbrCurrencyCalculationString(host).isNull()) << "priced in its cost currency";
    // The zvbrLineItem key returns a wrapped ZVBRLineItem; unwrapping gives one with the same
    // lineItemID.
    EXPECT_EQ(KVC::unwrap<ZVBRLineItem>(host->valueForKey(QStringLiteral("zvbrLineItem")))->lineItemID(),
              wrapper->lineItemID());

    // Two setters one after the other both persist.
    EXPECT_TRUE(host->setValueForKey(QStringLiteral("first"), QStringLiteral("zvbrNotes")));
    // Each setter goes through its own fresh wrapper, so this one must not overwrite the note
    // stored just before.
    EXPECT_TRUE(host->setValueForKey(QVariant::fromValue(qint64(7)), QStringLiteral("zvbrLineItemOrder")));
    EXPECT_EQ(host->valueForKey(QStringLiteral("zvbrNotes")), QStringLiteral("first"));
    EXPECT_EQ(zvbrLineItem(host)->lineItemOrder(), 7);
}

namespace {
// Values as the keys give them back: figures to 8 places, dates as instants, IDs and texts
// as text.
bool sameValue(const QVariant &read, const QVariant &expected)
{
    // Dates compare as instants, so one moment in another time spec still matches.
    if (expected.metaType().id() == QMetaType::QDateTime)
        return read.toDateTime() == expected.toDateTime();
    // Texts and 64-bit IDs compare as text, so an ID read back as a string still matches.
    if (expected.metaType().id() == QMetaType::QString || expected.metaType().id() == QMetaType::LongLong)
        return read.toString() == expected.toString();
    // Anything else is compared as a decimal to 8 places. If either side isn't a decimal, the
    // values count as different.
    const auto a = decimalFromVariant(read);
    const auto b = decimalFromVariant(expected);
    return a && b && a->rounded(8) == b->rounded(8);
}
} // namespace

TEST_F(ReportAccessorsTest, EveryLineSetterStoresWhatAFreshWrapperReads)
{
    auto host = line("150", nullptr)->lineItem();
    const auto gst = tax("GST", "AUD");
    const QDateTime worked(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);
    struct Case
    {
        const char *key;
        QVariant value;
        QVariant expected;
    };
    // The cases run in order, so later keys such as the markup act on a line already changed by
    // earlier ones.
    const QList<Case> cases{
        {"zvbrCostOfGoods", toVariant(D("80")), toVariant(D("80"))},
        {"zvbrSalePrice", toVariant(D("120")), toVariant(D("120"))},
        {"zvbrMarkup", toVariant(D("0.25")), toVariant(D("0.25"))},
        {"zvbrFreight", toVariant(D("7.5")), toVariant(D("7.5"))},
        {"zvbrTaxID", QVariant::fromValue(*gst->taxID()), QVariant::fromValue(*gst->taxID())},
        {"zvbrFreightCurrencyCode", QStringLiteral("EUR"), QStringLiteral("EUR")},
        {"zvbrCostOfGoodsCurrencyCode", QStringLiteral("EUR"), QStringLiteral("EUR")},
        {"zvbrSalesCurrencyCode", QStringLiteral("AUD"), QStringLiteral("AUD")},
        {"zvbrCachedCostOfGoodsCurrencyRate", toVariant(D("0.8")), toVariant(D("0.8"))},
        {"zvbrCachedSalesCurrencyRate", toVariant(D("1.25")), toVariant(D("1.25"))},
        {"zvbrCachedFreightCurrencyRate", toVariant(D("0.5")), toVariant(D("0.5"))},
        {"zvbrParentSalesOrderLineItemID", QVariant::fromValue(qint64(42)), QVariant::fromValue(qint64(42))},
        {"zvbrDerivedActivityID", QStringLiteral("Task:7"), QStringLiteral("Task:7")},
        {"zvbrDerivedActivityUserID", QVariant::fromValue(qint64(3)), QVariant::fromValue(qint64(3))},
        {"zvbrDerivedActivityDate", worked, worked},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // A false return means the setter did not handle the key.
        EXPECT_TRUE(host->setValueForKey(c.value, key)) << c.key << " was not handled";
        EXPECT_TRUE(sameValue(host->valueForKey(key), c.expected))
            << c.key << " reads " << host->valueForKey(key).toString().toStdString();
    }
    // The markup set above priced the line from its cost.
    const auto stored = zvbrLineItem(host);
    // The markup was set after the sale price, so the stored markup reads 0.25 rather than what
    // the price of 120 implied.
    EXPECT_EQ(stored->markup()->rounded(8), D("0.25"));

    // Input that is no value of the key is refused, and what was stored stays.
    const Decimal price = stored->salePrice();
    // Each input is text where the key needs a decimal, a date or a tax ID, so each setter refuses
    // it.
    EXPECT_FALSE(host->setValueForKey(QStringLiteral("cheap"), QStringLiteral("zvbrSalePrice")));
    EXPECT_FALSE(host->setValueForKey(QStringLiteral("soon"), QStringLiteral("zvbrDerivedActivityDate")));
    EXPECT_FALSE(host->setValueForKey(QStringLiteral("GST"), QStringLiteral("zvbrTaxID")));
    EXPECT_EQ(zvbrLineItem(host)->salePrice(), price);
    EXPECT_EQ(zvbrLineItem(host)->derivedActivityDate(), worked);
    EXPECT_EQ(zvbrLineItem(host)->taxID().toLongLong(), *gst->taxID());

    addToZvbrInvoiceLineItemIDs(host, QVariant::fromValue(qint64(11)));
    addToZvbrInvoiceLineItemIDs(host, QVariant::fromValue(qint64(12)));
    // Adding 11 a second time keeps one entry; after 12 is removed, only 11 remains.
    addToZvbrInvoiceLineItemIDs(host, QVariant::fromValue(qint64(11)));
    removeFromZvbrInvoiceLineItemIDs(host, QVariant::fromValue(qint64(12)));
    const QVariantList ids = host->valueForKey(QStringLiteral("zvbrInvoiceLineItemIDs")).toList();
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids.first().toLongLong(), 11);
}

TEST_F(ReportAccessorsTest, EstimateSettersAllocationsAndTaxTotalsGoThroughTheDocument)
{
    const auto gst = tax("GST", "EUR");
    line("300", gst);
    EXPECT_EQ(zvbrTaxTotalForTaxID(estimate, QVariant::fromValue(*gst->taxID())), D("30"));
    // A tax ID no line uses totals 0.
    EXPECT_EQ(zvbrTaxTotalForTaxID(estimate, QVariant::fromValue(qint64(999))), Decimal(0));

    EXPECT_TRUE(estimate->setValueForKey(QStringLiteral("AUD"), QStringLiteral("zvbrSalesCurrencyCode")));
    EXPECT_EQ(key("zvbrSalesCurrencyCode"), QStringLiteral("AUD"));
    // Changing the estimate's sales currency also changes each line's sales currency.
    EXPECT_EQ(ZVBRDocument::initWithEstimate(estimate)->lineItems().first()->salesCurrencyCode(), QStringLiteral("AUD"))
        << "the lines follow the document's currency";

    // The override reads false before it is ever set.
    EXPECT_EQ(key("zvbrAccountingStatusOverride"), false);
    EXPECT_TRUE(estimate->setValueForKey(true, QStringLiteral("zvbrAccountingStatusOverride")));
    EXPECT_EQ(key("zvbrAccountingStatusOverride"), true);
    EXPECT_TRUE(ZVBRDocument::initWithEstimate(estimate)->accountingStatusOverride());

    EXPECT_TRUE(key("zvbrPaymentAllocations").toList().isEmpty());
    // The wrapper is made again over the estimate so the invoice type is set on current data
    // before the payment is allocated.
    document = ZVBRDocument::initWithEstimate(estimate);
    document->setDocumentTypeCode(ZVBRDocument::Invoice);
    auto payment = ZVBRPayment::createPaymentForContact(db->organization, ZVBRPayment::Incoming);
    ASSERT_TRUE(payment);
    payment->setPaymentAmount(D("50"));
    auto allocation = std::make_shared<ZVBRPaymentAllocation>();
    allocation->setPayment(payment.get());
    allocation->setEstimate(estimate);
    allocation->setAllocatedAmount(D("50"));
    payment->addToPaymentAllocations(*allocation);
    ASSERT_TRUE(save());
    const QVariantList allocations = key("zvbrPaymentAllocations").toList();
    ASSERT_EQ(allocations.size(), 1);
    // The key returns wrapped allocations; unwrapping gives the allocation saved above.
    EXPECT_EQ(KVC::unwrap<ZVBRPaymentAllocation>(allocations.first())->allocationID(), allocation->allocationID());

    addToZvbrPaymentAllocations(estimate, *allocation);
    addToZvbrPaymentAllocations(estimate, *allocation);
    // Adding the same allocation twice keeps a single ID.
    EXPECT_EQ(ZVBRDocument::initWithEstimate(estimate)->paymentAllocationIDs(), QVariantList{allocation->allocationID()});
    removeFromZvbrPaymentAllocations(estimate, allocation.get());
    EXPECT_TRUE(ZVBRDocument::initWithEstimate(estimate)->paymentAllocationIDs().isEmpty());

    // While payments are allocated the currency stays, as the document has it.
    ScriptedInteraction answers;
    // The answer is queued before the setter runs, so any prompt it raises is acknowledged and the
    // test does not wait.
    answers.acknowledge();
    // With a payment allocated, the currency change is refused and AUD stays.
    EXPECT_FALSE(estimate->setValueForKey(QStringLiteral("EUR"), QStringLiteral("zvbrSalesCurrencyCode")));
    EXPECT_EQ(key("zvbrSalesCurrencyCode"), QStringLiteral("AUD"));
}
