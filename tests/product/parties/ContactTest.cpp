/*
 * Checks that the contact built over a person or organisation gathers the invoices, supplier
 * orders, payments and retainers tied to that exact record, and sums its outstanding payment
 * balances. Each result is checked against the free zvbr* function that answers the same question
 * from the raw record. The fixture's builders save an estimate, wrap it as a document and save
 * again, or create a payment in a chosen currency, and the tests then read everything back through
 * contactForObject. The last test writes through a second object context, pointing the plugin at
 * it and back, so the counts must come from the store rather than from lists read earlier.
 */
#include "PartiesFixture.h"
#include "SampleInAFile.h"

#include "DLPObjectContext.h"
#include "GWContact+ZVBR.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization+ZVBR.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ZVBRContact.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRetainerPayment.h"

namespace {

// Adds two builders to PartiesFixture, whose sample database supplies the person, organisation,
// opportunity, project and estimate used below.
class ContactTest : public PartiesFixture
{
protected:
    // The estimate is saved before initWithEstimate and again after the type code is set, so the
    // stored document carries its type. sendTo may be null for documents that name their party by
    // primary contact instead.
    std::shared_ptr<ZVBRDocument> document(unsigned type, const std::shared_ptr<DLPObject> &sendTo)
    {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Document %1").arg(type));
        estimate->setSendTo(sendTo);
        save();
        auto made = ZVBRDocument::initWithEstimate(estimate);
        made->setDocumentTypeCode(type);
        save();
        return made;
    }

    // The amount goes in as text through dec, so values such as "56.67" stay exact decimals. The
    // currency defaults to "AUD", which the balance checks treat as needing no conversion: 40 AUD
    // outgoing reads back as 40. No save is called here.
    std::shared_ptr<ZVBRPayment> payment(const std::shared_ptr<DLPObject> &party, unsigned type, const char *amount,
                                         const char *currency = "AUD")
    {
        auto made = ZVBRPayment::createPaymentForContact(party, type);
        made->setPaymentAmount(dec(amount));
        made->setCurrencyCode(QString::fromLatin1(currency));
        return made;
    }
};

} // namespace

TEST_F(ContactTest, ContactForObjectTakesPeopleAndOrganisationsOnly)
{
    // Each case pairs a record with whether a contact should come of it. Only the person and the
    // organisation should give one; the opportunity, the project and null give none.
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> record;
        bool made;
    } cases[] = {{"person", db->person, true},         {"organisation", db->organization, true},
                 {"opportunity", db->opportunity, false}, {"project", db->project, false},
                 {"none", nullptr, false}};
    for (const auto &c : cases) {
        const auto contact = ZVBRContact::contactForObject(c.record);
        // Only presence is compared here; for a made contact, model() must then be the very record
        // passed in.
        EXPECT_EQ(bool(contact), c.made) << c.name;
        if (contact) {
            EXPECT_EQ(contact->model(), c.record) << c.name;
        }
    }
    EXPECT_FALSE(ZVBRContact::initForModel(nullptr));
}

TEST_F(ContactTest, InvoicesAreTheInvoicesSentToTheParty)
{
    // Three documents: an invoice and a quote to the person and an invoice to the organisation.
    // Each party should count one invoice: the quote is not an invoice, and the other party's
    // invoice is not its own.
    document(ZVBRDocument::Invoice, db->person);
    document(ZVBRDocument::Quote, db->person);
    document(ZVBRDocument::Invoice, db->organization);
    const auto person = ZVBRContact::contactForObject(db->person);
    EXPECT_EQ(person->invoices().size(), 1);
    EXPECT_EQ(ZVBRContact::contactForObject(db->organization)->invoices().size(), 1);
    EXPECT_EQ(zvbrInvoices(*db->person).size(), 1);
}

TEST_F(ContactTest, SupplierOrdersNeedTheSameRecordAsPrimaryParty)
{
    // An organisation whose reference starts with the sample organisation's.
    std::shared_ptr<GWOrganization> lookalike;
    const QString reference = db->organization->stringReferenceIdentifier();
    // Makes up to 30 organisations and stops at the first whose reference begins with the sample
    // organisation's reference. This gives a party that a prefix comparison of references would
    // mistake for the sample one. The ASSERT stops the test if none of the 30 matches.
    for (int i = 0; i < 30 && !lookalike; ++i) {
        auto made = context().create<GWOrganization>(QStringLiteral("Organization"));
        made->setName(QStringLiteral("Other %1").arg(i));
        save();
        if (made->stringReferenceIdentifier().startsWith(reference))
            lookalike = made;
    }
    ASSERT_TRUE(lookalike);

    // These documents have no sendTo and name their party by primary contact: supplier orders for
    // the sample organisation, the look-alike and the person, plus an invoice for the organisation
    // that must not count as a supplier order.
    document(ZVBRDocument::SupplierOrder, nullptr)->setPrimaryContact(db->organization);
    document(ZVBRDocument::SupplierOrder, nullptr)->setPrimaryContact(lookalike);
    document(ZVBRDocument::SupplierOrder, nullptr)->setPrimaryContact(db->person);
    document(ZVBRDocument::Invoice, nullptr)->setPrimaryContact(db->organization);
    // Stores the primary contacts set above before anything is read back.
    save();

    EXPECT_EQ(ZVBRContact::contactForObject(db->organization)->supplierOrders().size(), 1)
        << "not the look-alike's, not its people's";
    // Each record answers exactly its own single supplier order.
    EXPECT_EQ(zvbrSupplierOrders(*db->organization).size(), 1);
    EXPECT_EQ(zvbrSupplierOrders(*lookalike).size(), 1);
    EXPECT_EQ(zvbrSupplierOrders(*db->person).size(), 1);
}

TEST_F(ContactTest, PaymentBalancesConvertEachAmountAndRoundOnce)
{
    // Rates used below: 100 USD at 2 gives 50, and each 10 NZD at 3 gives 3.333… Rounding each
    // converted amount first would give 50 + 3.33 + 3.33 = 56.66. Converting every amount, summing
    // and rounding once gives 56.67.
    addCurrency("USD", "2");
    addCurrency("NZD", "3");
    payment(db->person, ZVBRPayment::Incoming, "100", "USD");
    payment(db->person, ZVBRPayment::Incoming, "10", "NZD");
    payment(db->person, ZVBRPayment::Incoming, "10", "NZD");
    payment(db->person, ZVBRPayment::Outgoing, "40");
    // The organisation's payment must not leak into the person's lists or balances.
    payment(db->organization, ZVBRPayment::Incoming, "1000");

    const auto person = ZVBRContact::contactForObject(db->person);
    EXPECT_EQ(person->payments().size(), 4);
    EXPECT_EQ(person->incomingPayments().size(), 3);
    EXPECT_EQ(person->outgoingPayments().size(), 1);
    // 100 / 2 + 10 / 3 + 10 / 3 = 56.666…, rounded once.
    EXPECT_EQ(person->outstandingIncomingPaymentBalance(), dec("56.67"));
    EXPECT_EQ(person->outstandingOutgoingPaymentBalance(), dec("40"));
    EXPECT_EQ(zvbrOutstandingIncomingPaymentBalance(*db->person), dec("56.67"));
    EXPECT_EQ(zvbrOutstandingOutgoingPaymentBalance(*db->person), dec("40"));
    // The organisation's 1000 AUD comes back unchanged, with no conversion.
    EXPECT_EQ(zvbrOutstandingIncomingPaymentBalance(*db->organization), dec("1000"));
}

// An allocated payment adds nothing; one that cannot be converted leaves the figure without
// a value rather than a smaller one, and the text shows it beside the rest.
TEST_F(ContactTest, AllocatedPaymentsAddNothingAndUnconvertibleOnesLeaveNoFigure)
{
    // A 30 AUD payment allocated in full to the sample estimate leaves nothing outstanding, so it
    // adds zero to the balance.
    auto allocatedInFull = payment(db->person, ZVBRPayment::Incoming, "30");
    auto allocation = std::make_shared<ZVBRPaymentAllocation>();
    // The allocation holds a plain pointer to the payment. allocatedInFull keeps the payment alive
    // for the rest of the test.
    allocation->setPayment(allocatedInFull.get());
    allocation->setEstimate(db->estimate);
    allocation->setAllocatedAmount(dec("30"));
    allocatedInFull->addToPaymentAllocations(*allocation);

    // Marking EUR inactive and saving it leaves the 50 EUR payment below with nothing to convert
    // it by.
    auto euro = ZVBRCurrency::currencyWithCode(QStringLiteral("EUR"));
    euro->setActive(false);
    EXPECT_TRUE(euro->saveChanges());
    payment(db->person, ZVBRPayment::Incoming, "50", "EUR");
    // A convertible 5 AUD payment sits beside the unconvertible one. The balance must then have no
    // value at all, not 5.
    payment(db->person, ZVBRPayment::Incoming, "5");

    const auto person = ZVBRContact::contactForObject(db->person);
    EXPECT_FALSE(person->outstandingIncomingPaymentBalance());
    // The payment text should end with " + " and the 50 formatted in EUR's own number format, so
    // the unconverted amount is shown apart from the rest. On failure the actual text is printed.
    EXPECT_TRUE(person->balanceStrings(true).payments.endsWith(
        QStringLiteral(" + ")
        + ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(QStringLiteral("EUR"))
              .stringFromNumber(dec("50"))))
        << person->balanceStrings(true).payments.toStdString();
}

TEST_F(ContactTest, RetainersOfTheParty)
{
    // One retainer has no project and one has the sample project; both belong to the organisation,
    // and none to the person.
    ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, nullptr);
    ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, db->project);
    EXPECT_EQ(ZVBRContact::contactForObject(db->organization)->retainerPayments().size(), 2);
    EXPECT_EQ(zvbrRetainerPayments(*db->organization).size(), 2);
    EXPECT_TRUE(zvbrRetainerPayments(*db->person).isEmpty());
}

TEST_F(ContactTest, EmptyPartyAnswersEmptyListsAndZero)
{
    // The sample's user contact has nothing recorded. Its balances are zero rather than absent,
    // unlike the unconvertible case, and key-value reading gives the same zero wrapped in a
    // QVariant.
    const auto person = ZVBRContact::contactForObject(db->userContact);
    EXPECT_TRUE(person->invoices().isEmpty());
    EXPECT_TRUE(person->supplierOrders().isEmpty());
    EXPECT_TRUE(person->payments().isEmpty());
    EXPECT_EQ(person->outstandingIncomingPaymentBalance(), Decimal(0));
    EXPECT_EQ(person->valueForKey("outstandingOutgoingPaymentBalance"), QVariant::fromValue(Decimal(0)));
}

// The lists and balances are read afresh on each call: a payment and an invoice another user
// recorded (on a connection of their own) after this user first read the party are counted.
TEST_F(ContactTest, ListsAndBalancesCountWhatAnotherUserRecordedMeanwhile)
{
    // On back ends other than Postgres the sample is reopened from a file before a second context
    // is opened on it.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    const auto person = ZVBRContact::contactForObject(db->person);
    const qsizetype paymentsBefore = person->payments().size();
    const qsizetype invoicesBefore = person->invoices().size();
    // The before-values unwrap the balances with value(), so they assume both balances exist for
    // the sample person.
    const Decimal incomingBefore = person->outstandingIncomingPaymentBalance().value();
    const Decimal saleBefore = person->outstandingSaleBalance().value();

    // The static creators below take no context, so the plugin is pointed at the other context
    // while they run.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    plugin->setObjectContext(other.get());
    {
        // The person is fetched again by primary key inside the other context, so the new records
        // refer only to that context's objects.
        auto theirPerson = other->objectForEntityNamed(QStringLiteral("Contact"), db->person->primaryKeyValue());
        ASSERT_TRUE(theirPerson);
        auto made = ZVBRPayment::createPaymentForContact(theirPerson, ZVBRPayment::Incoming);
        ASSERT_TRUE(made);
        made->setPaymentAmount(dec("25"));
        made->setCurrencyCode(QStringLiteral("AUD"));
        auto estimate = other->create<GWEstimate>(QStringLiteral("Estimate"));
        // A non-Latin estimate name, so the second user's record also carries text outside
        // Latin-1.
        estimate->setName(QStringLiteral("\u8ACB\u6C42\u66F8"));
        estimate->setSendTo(theirPerson);
        ASSERT_TRUE(other->saveChanges());
        auto invoice = ZVBRDocument::initWithEstimate(estimate);
        invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
        // Same order as document(): the estimate is saved before wrapping and saved again once the
        // type is set.
        ASSERT_TRUE(other->saveChanges());
    }
    // Restores the main context, so the reads below go through the same context the person was
    // first read from.
    plugin->setObjectContext(&db->context());

    // The person's contact was made before the other user's writes. Counts rising by one show the
    // lists are fetched again on each call.
    EXPECT_EQ(person->payments().size(), paymentsBefore + 1);
    EXPECT_EQ(person->invoices().size(), invoicesBefore + 1);
    EXPECT_EQ(person->outstandingIncomingPaymentBalance(), incomingBefore + dec("25"));
    EXPECT_EQ(zvbrOutstandingIncomingPaymentBalance(*db->person), incomingBefore + dec("25"));
    // The sale total is expected to be the sale balance less the incoming balance less the new 25.
    // For example, a sale balance of 500 with 20 incoming becomes 500 − 20 − 25 = 455.
    EXPECT_EQ(person->outstandingSaleTotal(), saleBefore - incomingBefore - dec("25"));
}
