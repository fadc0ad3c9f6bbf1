// Money is rounded, shown and printed to its currency's own places: a yen has none, a Kuwaiti
// dinar three, a dollar two. A business whose primary currency is one of them sees whole yen
// or thousandths of a dinar on screen, in the PDF and in Aged Debtors, and a retainer drawn
// in full leaves nothing.
#include "DocumentModelFixture.h"

#include "FakeClock.h"
#include "MCReportLocator.h"
#include "PdfText.h"
#include "TestSupport.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRTax.h"

#include <QTemporaryDir>

namespace {

struct PlacesCase
{
    const char *name;
    const char *primary;
    const char *rateAgainstAUD; // of the new primary currency, as the Currencies panel asks
    const char *discount;
    const char *tax;
    const char *total;
    const char *totalShown;
};

class CurrencyPlacesTable : public DocumentModelFixture,
                            public ::testing::WithParamInterface<PlacesCase>
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        clock.set(at(2026, 6, 15));
        MCReportLocator::sharedReportLocator().setUserTemplatesFolder(userTemplates.path());
        zvbrRegisterReportDataProviders();
    }

    std::shared_ptr<ZVBRTax> tenPercent(const QString &code)
    {
        auto tax = std::make_shared<ZVBRTax>();
        tax->setName(QStringLiteral("Consumption tax"));
        tax->setRate(D("0.1"));
        tax->setCurrencyCode(code);
        tax->setActive(true);
        tax->setIsCollected(true);
        EXPECT_TRUE(tax->saveChanges());
        return tax;
    }

    FakeClock clock;
    QTemporaryDir userTemplates;
};

} // namespace

// The business's own currency: an invoice of 3 x 1,235 less 5 % with 10 % tax, sent and
// overdue. Its discount, tax and total are in the currency's places, its text and PDF show
// them, and Aged Debtors owes the same.
TEST_P(CurrencyPlacesTable, ADocumentInTheBusinesssCurrencyIsPricedToItsPlaces)
{
    const PlacesCase c = GetParam();
    const QString code = QString::fromLatin1(c.primary);
    if (code != QLatin1String("AUD")) {
        QString reason;
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(code, D(c.rateAgainstAUD), &reason))
            << reason.toStdString();
    }
    ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), code);
    const auto tax = tenPercent(code);

    auto invoice = documentOfType(ZVBRDocument::Invoice, true);
    invoice->setEstimateNumber(QStringLiteral("INV-3"));
    invoice->setBillingContact(db->organization);
    invoice->setDueDate(at(2026, 6, 5));
    ASSERT_EQ(invoice->currencyCode(), code);
    auto line = customLine(invoice, "1235", "3");
    line->setDiscount(D("5"));
    line->setTaxID(QVariant::fromValue(*tax->taxID()));
    invoice->setStatusString(QStringLiteral("sent"));
    ASSERT_TRUE(save());

    auto stored = ZVBRDocument::initWithEstimateID(invoice->estimateID());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->discountTotal(), D(c.discount)) << stored->discountTotal().toString().toStdString();
    EXPECT_EQ(stored->taxTotal(), D(c.tax)) << stored->taxTotal().toString().toStdString();
    EXPECT_EQ(stored->total(), D(c.total)) << stored->total().toString().toStdString();
    EXPECT_EQ(stored->totalInPrimaryCurrency(), D(c.total));
    EXPECT_EQ(stored->outstandingBalance(), D(c.total));
    EXPECT_EQ(stored->totalString().toStdString(), std::string(c.totalShown));

    QMap<QString, Decimal> owed;
    for (const QVariant &group : ZVBRLocalHelper::agedDebtorsReportData())
        owed.insert(group.toMap().value("contactName").toString(),
                    decimalFromVariant(group.toMap().value("balance")).value_or(Decimal()));
    EXPECT_EQ(owed.value(db->organization->valueForKey("name").toString()), D(c.total))
        << "Aged Debtors";

    ASSERT_TRUE(stored->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    const auto pdf = stored->pdfDocument();
    ASSERT_TRUE(pdf);
    QString error;
    const QString text = TestSupport::pdftotextOf(pdf->data, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The PDF's text gives its spaces as plain ones.
    const QString printed = QString::fromUtf8(c.totalShown).replace(QChar(0x00a0), QLatin1Char(' '));
    EXPECT_TRUE(text.contains(printed)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyPlacesTable,
    ::testing::Values(
        // Before: discount 185.25, tax 351.98, total 3,871.73 yen.
        PlacesCase {"Yen", "JPY", "90", "185", "352", "3872", "JPY\u00a03,872"},
        PlacesCase {"KuwaitiDinar", "KWD", "0.2", "185.25", "351.975", "3871.725",
                    "KWD\u00a03,871.725"},
        PlacesCase {"AustralianDollar", "AUD", "1", "185.25", "351.98", "3871.73", "$3,871.73"}),
    [](const ::testing::TestParamInfo<PlacesCase> &info) { return std::string(info.param.name); });

namespace {

class CurrencyPlacesTest : public DocumentModelFixture
{ };

} // namespace

// A retainer of KWD 10.005 drawn in full for an invoice of as much: the payment is 10.005, the
// retainer holds nothing more and the invoice owes nothing (before: 10.01 drawn, -0.005 left).
TEST_F(CurrencyPlacesTest, ARetainerInDinarsIsDrawnToTheFils)
{
    useRate("KWD", "0.2");
    auto invoice = documentOfType(ZVBRDocument::Invoice, true);
    invoice->setBillingContact(db->organization);
    ASSERT_TRUE(invoice->setCurrencyCode(QStringLiteral("KWD")));
    auto line = customLine(invoice, "10.005");
    line->setTaxID(QVariant());
    ASSERT_TRUE(save());
    ASSERT_EQ(invoice->total(), D("10.005"));

    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, nullptr);
    ASSERT_TRUE(retainer);
    ASSERT_TRUE(retainer->setCurrencyCode(QStringLiteral("KWD")));
    retainer->setPaymentAmount(D("10.005"));
    ASSERT_TRUE(save());
    EXPECT_EQ(retainer->paymentAmountString().toStdString(), "KWD\u00a010.005");

    auto payment = ZVBRPayment::createPaymentForDocument(invoice, retainer);
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->paymentAmount(), D("10.005")) << payment->paymentAmount().toString().toStdString();
    EXPECT_EQ(retainer->unallocatedAmount(), Decimal(0))
        << retainer->unallocatedAmount().toString().toStdString();
    auto stored = ZVBRDocument::initWithEstimateID(invoice->estimateID());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->outstandingBalance(), Decimal(0))
        << stored->outstandingBalance().toString().toStdString();
}
