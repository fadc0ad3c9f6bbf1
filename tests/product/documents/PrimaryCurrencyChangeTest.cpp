// Changing the primary currency changes no figure: what was kept in the former primary (a
// line's host figures and the rates it was priced at, the approval threshold, hourly rates)
// is re-expressed in the new one, and what read the former as its own currency keeps it.
#include "DocumentModelFixture.h"

#include "EntityDescription.h"
#include "EntitySchema.h"
#include "GWUser+ZVBR.h"
#include "SqlStore.h"
#include "ZVBRObjective.h"
#include "ZVBRTax.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRRetainerPayment.h"

namespace {

class PrimaryCurrencyChangeTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        zvbrRegisterReportDataProviders();
    }

    std::shared_ptr<ZVBRDocument> sentInvoice(const char *code, const char *price,
                                              const char *number)
    {
        auto invoice = documentOfType(ZVBRDocument::Invoice, true);
        invoice->setEstimateNumber(QString::fromLatin1(number));
        invoice->setBillingContact(db->organization);
        EXPECT_TRUE(invoice->setCurrencyCode(QString::fromLatin1(code)));
        auto line = customLine(invoice, price);
        line->setTaxID(QVariant());
        invoice->setStatusString(QStringLiteral("sent"));
        EXPECT_TRUE(save());
        return invoice;
    }

    void changePrimary(const char *code, const char *rate)
    {
        QString reason;
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(QString::fromLatin1(code), D(rate), &reason))
            << reason.toStdString();
        ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), QString::fromLatin1(code));
    }

    Decimal owedInAgedDebtors()
    {
        Decimal owed;
        for (const QVariant &group : ZVBRLocalHelper::agedDebtorsReportData())
            owed += decimalFromVariant(group.toMap().value("balance")).value_or(Decimal());
        return owed;
    }

    static Decimal primaryTotalOf(const ZVBRDocument &document)
    {
        return reread(document)->totalInPrimaryCurrency();
    }
    static Decimal primaryOwedOf(const ZVBRDocument &document)
    {
        return reread(document)->outstandingBalanceInPrimaryCurrency().value_or(Decimal(-1));
    }
};

} // namespace

// Invoices of 100 AUD and 100 USD sent (USD at 0.5 per AUD), then the primary changed from AUD
// to USD, then a 160 EUR invoice sent (1.6 EUR per USD) and the primary changed to EUR. Each
// invoice is worth in the new primary what it was worth in the former (before: 100 and
// 200 USD, then 200 and 100 EUR for the dollar invoices).
TEST_F(PrimaryCurrencyChangeTest, SentInvoicesAreWorthTheSameAfterEachChange)
{
    ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD");
    useRate("USD", "0.5");
    auto inDollars = sentInvoice("AUD", "100", "INV-AUD");
    auto inUS = sentInvoice("USD", "100", "INV-USD");
    auto draft = documentOfType(ZVBRDocument::Invoice, true);
    customLine(draft, "100")->setTaxID(QVariant());
    ASSERT_TRUE(save());
    ASSERT_EQ(primaryTotalOf(*inUS), D("200")) << (primaryTotalOf(*inUS)).toString().toStdString();
    // The job the invoices are for, in AUD: what it is owed stays in AUD whatever the primary.
    const auto jobOwed = [&] {
        return ZVBRObjective::initForOpportunity(db->opportunity)->outstandingSaleBalance().value_or(Decimal(-1));
    };
    ASSERT_EQ(ZVBRObjective::initForOpportunity(db->opportunity)->currencyCode(), "AUD");
    ASSERT_EQ(jobOwed(), D("400")) << jobOwed().toString().toStdString();
    // The draft is owed too.
    ASSERT_EQ(owedInAgedDebtors(), D("400")) << (owedInAgedDebtors()).toString().toStdString();

    changePrimary("USD", "0.5");
    EXPECT_EQ(ZVBRCurrency::rateForCurrencyCode("AUD"), D("2"));
    EXPECT_EQ(primaryTotalOf(*inDollars), D("50")) << (primaryTotalOf(*inDollars)).toString().toStdString();
    EXPECT_EQ(primaryOwedOf(*inDollars), D("50")) << (primaryOwedOf(*inDollars)).toString().toStdString();
    EXPECT_EQ(primaryTotalOf(*inUS), D("100")) << (primaryTotalOf(*inUS)).toString().toStdString();
    EXPECT_EQ(primaryOwedOf(*inUS), D("100")) << (primaryOwedOf(*inUS)).toString().toStdString();
    EXPECT_EQ(owedInAgedDebtors(), D("200")) << (owedInAgedDebtors()).toString().toStdString();
    // Each still in its own currency, at its own figures.
    EXPECT_EQ(reread(*inDollars)->currencyCode(), "AUD");
    EXPECT_EQ(reread(*inDollars)->total(), D("100")) << (reread(*inDollars)->total()).toString().toStdString();
    EXPECT_EQ(reread(*inUS)->total(), D("100")) << (reread(*inUS)->total()).toString().toStdString();
    // A draft follows today's rate, which says the same.
    EXPECT_EQ(reread(*draft)->currencyCode(), "AUD");
    EXPECT_EQ(primaryTotalOf(*draft), D("50")) << (primaryTotalOf(*draft)).toString().toStdString();
    EXPECT_EQ(jobOwed(), D("400")) << jobOwed().toString().toStdString();

    useRate("EUR", "1.6");
    auto inEuros = sentInvoice("EUR", "160", "INV-EUR");
    ASSERT_EQ(primaryTotalOf(*inEuros), D("100")) << (primaryTotalOf(*inEuros)).toString().toStdString();
    changePrimary("EUR", "1.6");
    EXPECT_EQ(primaryOwedOf(*inUS), D("160")) << (primaryOwedOf(*inUS)).toString().toStdString();
    EXPECT_EQ(primaryOwedOf(*inDollars), D("80")) << (primaryOwedOf(*inDollars)).toString().toStdString();
    EXPECT_EQ(primaryOwedOf(*inEuros), D("160")) << (primaryOwedOf(*inEuros)).toString().toStdString();
    EXPECT_EQ(owedInAgedDebtors(), D("480")) << (owedInAgedDebtors()).toString().toStdString();
    EXPECT_EQ(reread(*inUS)->total(), D("100")) << (reread(*inUS)->total()).toString().toStdString();
    // 400 AUD and 160 EUR, worth 200 AUD (before: "A$ 500.00").
    EXPECT_EQ(jobOwed(), D("600")) << jobOwed().toString().toStdString();
}

// A line costed in another currency than it is sold in keeps both: its cost, price and margin
// read the same after the change, in their own currencies.
TEST_F(PrimaryCurrencyChangeTest, ALinesCostPriceAndMarginReadTheSame)
{
    useRate("USD", "0.5");
    auto quote = documentOfType(ZVBRDocument::Quote, true);
    auto line = customLine(quote, "300");
    ASSERT_TRUE(line->setCostOfGoods(D("100"), QStringLiteral("USD")));
    ASSERT_TRUE(save());
    const auto before = reread(*line);
    const Decimal cost = before->costOfGoods();
    const Decimal price = before->salePrice();
    const auto markup = before->markup();
    ASSERT_EQ(cost, D("100")) << (cost).toString().toStdString();

    changePrimary("USD", "0.5");
    const auto after = reread(*line);
    EXPECT_EQ(after->costOfGoodsCurrencyCode(), "USD");
    EXPECT_EQ(after->salesCurrencyCode(), "AUD");
    EXPECT_EQ(after->costOfGoods(), cost);
    EXPECT_EQ(after->salePrice(), price);
    EXPECT_EQ(after->markup(), markup);
    EXPECT_EQ(primaryTotalOf(*quote), price / D("2")) << (primaryTotalOf(*quote)).toString().toStdString();
}

// Payments and retainers stored before they kept a currency read the primary one: they keep
// the former. The approval threshold and hourly rates, kept in the primary
// currency, are converted.
TEST_F(PrimaryCurrencyChangeTest, WhatReadTheFormerPrimaryKeepsIt)
{
    useRate("USD", "0.5");
    auto payment = ZVBRPayment::createPaymentForContact(db->organization, 1);
    ASSERT_TRUE(payment);
    ASSERT_EQ(payment->amountCurrencyCode(), "AUD");
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalValueThreshold"),
                                                    toVariant(D("5000"))));
    const auto user = db->context().user();
    ASSERT_TRUE(user);
    ASSERT_TRUE(setZvbrHourlyCostRate(*user, D("40")));
    ASSERT_EQ(ZVBRTax::exemptTax()->currencyCode(), "AUD");
    ASSERT_TRUE(save());

    changePrimary("USD", "0.5");
    EXPECT_EQ(ZVBRPayment::allPayments().value(0)->amountCurrencyCode(), "AUD");
    EXPECT_EQ(ZVBRLocalHelper::approvalValueThreshold(), D("2500"));
    EXPECT_EQ(zvbrHourlyCostRate(*user), D("20")) << (zvbrHourlyCostRate(*user)).toString().toStdString();
    // "Exempt" moved with the primary currency: listing the taxes afterwards writes nothing.
    SqlStore &store = db->context().store();
    store.setCountsStatements(true);
    const auto taxes = ZVBRTax::activeTaxes();
    EXPECT_EQ(store.attemptedWriteCount(), 0);
    store.setCountsStatements(false);
    for (const auto &tax : taxes) {
        if (tax->name() == QLatin1String(ZVBRTax::ExemptTaxName)) {
            EXPECT_EQ(tax->currencyCode(), "USD");
        }
    }
}

// Without a rate for the new primary, figures kept in the former cannot be re-expressed: the
// change is refused with its reason and nothing of it is stored.
TEST_F(PrimaryCurrencyChangeTest, WithoutARateTheChangeIsRefusedWhole)
{
    auto invoice = sentInvoice("AUD", "100", "INV-1");
    // As another connection reads them.
    const auto storedFigures = [&] {
        auto other = db->openAnotherContext();
        QStringList figures;
        for (const auto &line : other->objectsForEntityNamed(QStringLiteral("LineItem"))) {
            figures << line->valueForKey("costOfGoods").toString() + "/" + line->valueForKey("profit").toString();
        }
        return figures;
    };
    const QStringList before = storedFigures();
    QString reason;
    EXPECT_FALSE(ZVBRCurrency::setPrimaryCurrencyCode(QStringLiteral("NZD"), std::nullopt, &reason));
    EXPECT_EQ(reason.toStdString(),
              "NZD has no rate against AUD, so the figures kept in AUD could not be re-expressed "
              "in it. Enter how many NZD one AUD buys.");
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD");
    EXPECT_EQ(primaryTotalOf(*invoice), D("100")) << (primaryTotalOf(*invoice)).toString().toStdString();
    EXPECT_EQ(storedFigures(), before);
}

// USD at 0.65 and EUR at 0.60 per AUD, invoices of 1000 in each sent and a third in USD left a
// draft, then the primary changed to KRW at 900 per AUD. A rate per won has few significant
// digits at the four rate places: kept whole, each invoice is worth what it was (before: the
// rates read 0.0007, 1,428,571 won for 1,384,615).
TEST_F(PrimaryCurrencyChangeTest, RatesAgainstAPrimaryOfFewUnitsAreKeptWhole)
{
    useRate("USD", "0.65");
    useRate("EUR", "0.6");
    auto inUS = sentInvoice("USD", "1000", "INV-USD");
    auto inEuros = sentInvoice("EUR", "1000", "INV-EUR");
    auto draft = documentOfType(ZVBRDocument::Invoice, true);
    ASSERT_TRUE(draft->setCurrencyCode(QStringLiteral("USD")));
    customLine(draft, "1000")->setTaxID(QVariant());
    ASSERT_TRUE(save());

    changePrimary("KRW", "900");
    EXPECT_EQ(primaryTotalOf(*inUS), D("1384615")) << primaryTotalOf(*inUS).toString().toStdString();
    EXPECT_EQ(primaryOwedOf(*inUS), D("1384615")) << primaryOwedOf(*inUS).toString().toStdString();
    EXPECT_EQ(primaryTotalOf(*inEuros), D("1500000")) << primaryTotalOf(*inEuros).toString().toStdString();
    EXPECT_EQ(primaryTotalOf(*draft), D("1384615")) << primaryTotalOf(*draft).toString().toStdString();
    EXPECT_EQ(reread(*inUS)->total(), D("1000"));
}

// Every Decimal the schema declares is an amount in the database's currency or a quantity
// (units, percentages): a new one fails here until it is said which. Each amount, whatever
// record holds it, is converted when the primary currency changes (100 AUD, USD at 0.5: 50),
// as another connection reads it.
TEST_F(PrimaryCurrencyChangeTest, EveryAmountTheSchemaDeclaresIsConverted)
{
    const QSet<QString> quantities {"Opportunity.probability", "LineItem.units",
                                    "LineItem.discount", "LineItem.tax1", "LineItem.tax2",
                                    "ProductService.units"};
    QList<std::pair<DLPObjectPtr, QString>> written;
    for (const EntityDescription *entity : EntitySchema::standard().entities()) {
        for (const AttributeDescription &attribute : entity->attributes()) {
            if (attribute.type != AttributeType::Decimal)
                continue;
            const QString name = entity->name() + QLatin1Char('.') + attribute.name;
            if (!attribute.amount) {
                EXPECT_TRUE(quantities.contains(name))
                    << name.toStdString() << " is neither an amount nor a known quantity";
                continue;
            }
            auto record = db->context().createObjectForEntityNamed(entity->name());
            ASSERT_TRUE(record) << name.toStdString();
            ASSERT_TRUE(record->setStoredValue(attribute.name, QVariant::fromValue(Decimal(100))));
            written.append({record, attribute.name});
        }
    }
    ASSERT_FALSE(written.isEmpty());
    ASSERT_TRUE(save());

    useRate("USD", "0.5");
    changePrimary("USD", "0.5");
    auto other = db->openAnotherContext();
    for (const auto &[record, attribute] : written) {
        const auto stored = other->objectForEntityNamed(record->entityName(), record->primaryKeyValue());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->decimalValue(attribute), Decimal(50))
            << record->entityName().toStdString() << "." << attribute.toStdString() << " reads "
            << stored->decimalValue(attribute).toString().toStdString();
    }
}
