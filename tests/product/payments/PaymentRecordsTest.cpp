/*
 * Checks payments, allocations and retainers kept as connector-map rows, with each record's data
 * held as JSON on its row and the row linked to the party, or to the estimate for an allocation.
 * The helpers create payments through ZVBRPayment::createPaymentForContact and attach allocations
 * to an estimate. The tests then read records back by ID, party or estimate, check the rounding of
 * amounts, date stamping and currency defaults, and cover moving or repairing links and drawing
 * payments from retainers that may belong to a project.
 */
#include "PartiesFixture.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "ReferenceDate.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRetainerPayment.h"

namespace {

class PaymentRecordsTest : public PartiesFixture
{
protected:
    // Creates a payment for a party, which may be null, and sets its amount when one is given; a
    // null amount leaves it unset.
    std::shared_ptr<ZVBRPayment> payment(const std::shared_ptr<DLPObject> &party, unsigned type, const char *amount)
    {
        auto made = ZVBRPayment::createPaymentForContact(party, type);
        EXPECT_TRUE(made);
        if (made && amount)
            made->setPaymentAmount(dec(amount));
        return made;
    }

    // Builds an allocation of the given amount of a payment to an estimate and adds it to the
    // payment's list, so the payment's allocated and unallocated amounts include it.
    std::shared_ptr<ZVBRPaymentAllocation> allocate(ZVBRPayment &owner, const std::shared_ptr<GWEstimate> &estimate,
                                                    const char *amount)
    {
        auto allocation = std::make_shared<ZVBRPaymentAllocation>();
        allocation->setPayment(&owner);
        allocation->setEstimate(estimate);
        allocation->setAllocatedAmount(dec(amount));
        owner.addToPaymentAllocations(*allocation);
        return allocation;
    }

    // The estimate is saved so it has the primary key that allocations refer to.
    std::shared_ptr<GWEstimate> newEstimate()
    {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Invoice"));
        save();
        return estimate;
    }
};

// Payment amounts as text, in list order, so a test can compare which payments were found and in
// which order.
QStringList amounts(const QList<std::shared_ptr<ZVBRPayment>> &payments)
{
    QStringList list;
    for (const auto &p : payments)
        list << p->paymentAmount().toString();
    return list;
}

} // namespace

TEST_F(PaymentRecordsTest, NewPaymentIsAStandaloneRowLinkedToItsParty)
{
    auto p = payment(db->person, ZVBRPayment::Outgoing, "12.5");
    // The payment's row is tagged with the application, database and entity type that tell
    // payments apart from other foreign rows.
    ASSERT_TRUE(p && p->cMap());
    const auto row = p->cMap();
    EXPECT_EQ(row->foreignAppName(), "ZVBR");
    EXPECT_EQ(row->foreignDatabase(), "ZVBR");
    EXPECT_EQ(row->foreignEntityType(), "ZVBRPayment");
    EXPECT_EQ(row->contact(), db->person);
    EXPECT_FALSE(row->organization());
    EXPECT_FALSE(row->hasChanges()) << "saved at once";

    const QVariantMap json = zvbrJSONDictionaryForForeignID(*row);
    // The outgoing type is stored as 1 in the row's JSON, and the party is stored by its string
    // reference identifier.
    EXPECT_EQ(json.value("typeCode"), QVariant(qint64(1)));
    EXPECT_EQ(json.value("contactStringReferenceIdentifier"), db->person->stringReferenceIdentifier());

    // Reading the payment back by ID must give the same type, party and amount, so nothing was
    // held only in memory.
    const auto again = ZVBRPayment::paymentWithID(p->paymentID());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->typeCode(), 1u);
    EXPECT_EQ(again->contact(), db->person);
    EXPECT_EQ(again->paymentAmount(), dec("12.5"));
}

TEST_F(PaymentRecordsTest, PaymentsOfAPartyAreTheRowsLinkedToIt)
{
    payment(db->person, ZVBRPayment::Incoming, "10");
    payment(db->organization, ZVBRPayment::Incoming, "20");
    payment(db->person, ZVBRPayment::Outgoing, "30");
    // Rows of other kinds or of another application linked to the person are not payments.
    addForeignRow(QStringLiteral("ZVBRRetainerPayment"))->setContact(db->person);
    addForeignRow(QStringLiteral("ZVBRPayment"), QStringLiteral("OTHER"))->setContact(db->person);
    save();

    EXPECT_EQ(amounts(ZVBRPayment::paymentsForContact(db->person)), QStringList({"10", "30"}));
    EXPECT_EQ(amounts(ZVBRPayment::paymentsForContact(db->organization)), QStringList({"20"}));
    EXPECT_TRUE(ZVBRPayment::paymentsForContact(nullptr).isEmpty());
    EXPECT_TRUE(ZVBRPayment::paymentsForContact(db->opportunity).isEmpty());
    EXPECT_EQ(ZVBRPayment::allPayments().size(), 3);
    // An invalid ID and the ID of a row of another kind both find no payment.
    EXPECT_FALSE(ZVBRPayment::paymentWithID(QVariant()));
    EXPECT_FALSE(ZVBRPayment::paymentWithID(db->estimateData->connectorMapID())) << "a row of another kind";
}

TEST_F(PaymentRecordsTest, TypeCodeReadsZeroWhenAbsentOrUnusable)
{
    // Each case stores one value and expects the type code it reads as: numbers and decimal text
    // are taken, and negatives or non-numbers read as 0.
    const struct
    {
        const char *name;
        QVariant stored;
        unsigned expected;
    } cases[] = {
        {"absent", QVariant(), 0},
        {"outgoing", qint64(1), 1},
        {"as decimal text", QStringLiteral("1"), 1},
        {"negative", qint64(-4), 0},
        {"not a number", QStringLiteral("out"), 0},
    };
    for (const auto &c : cases) {
        QVariantMap data;
        if (c.stored.isValid())
            data.insert("typeCode", c.stored);
        EXPECT_EQ(ZVBRPayment(data).typeCode(), c.expected) << c.name;
    }
}

TEST_F(PaymentRecordsTest, AmountsReadRoundedToCentsHalvesAwayFromZero)
{
    const struct
    {
        const char *stored;
        const char *read;
    } cases[] = {{"10.005", "10.01"}, {"-10.005", "-10.01"}, {"10.004", "10"}, {"7", "7"}};
    for (const auto &c : cases) {
        ZVBRPayment p({{"paymentAmount", QVariant::fromValue(dec(c.stored))}});
        EXPECT_EQ(p.paymentAmount(), dec(c.read)) << c.stored;
        EXPECT_EQ(p.unallocatedAmount(), dec(c.read)) << c.stored << " with no allocations";
    }
    EXPECT_EQ(ZVBRPayment().paymentAmount(), Decimal(0));
}

TEST_F(PaymentRecordsTest, UnallocatedAmountIsTheAmountLessTheRoundedAllocations)
{
    auto p = payment(db->person, ZVBRPayment::Incoming, "100");
    const auto first = newEstimate();
    const auto second = newEstimate();
    allocate(*p, first, "30");
    // 20.005 counts as 20.01, so 30 plus 20.01 is 50.01 allocated and 49.99 left.
    allocate(*p, second, "20.005");

    EXPECT_EQ(p->paymentAllocations().size(), 2);
    EXPECT_EQ(p->allocatedAmount(), dec("50.01"));
    EXPECT_EQ(p->unallocatedAmount(), dec("49.99"));

    // A listed allocation whose row is gone no longer counts.
    const auto gone = ZVBRPaymentAllocation::paymentAllocationsForEstimate(second);
    ASSERT_EQ(gone.size(), 1);
    // Deleting the allocation's row leaves its ID in the payment's list, but only the 30 still
    // counts, leaving 70.
    context().deleteObject(gone.first()->cMap(), true);
    save();
    EXPECT_EQ(p->paymentAllocations().size(), 1);
    EXPECT_EQ(p->unallocatedAmount(), dec("70"));
}

TEST_F(PaymentRecordsTest, AllocationsOfAnEstimateAreTheRowsLinkedToIt)
{
    auto p = payment(db->person, ZVBRPayment::Incoming, "100");
    const auto invoice = newEstimate();
    auto allocation = allocate(*p, invoice, "40");
    allocate(*p, newEstimate(), "10");

    const auto found = ZVBRPaymentAllocation::paymentAllocationsForEstimate(invoice);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->allocationID(), allocation->allocationID());
    EXPECT_EQ(found.first()->allocatedAmount(), Decimal(40));
    // The allocation records the estimate's primary key as its document ID.
    EXPECT_EQ(found.first()->documentID(), invoice->primaryKeyValue());
    EXPECT_EQ(found.first()->payment()->paymentID(), p->paymentID());
    EXPECT_EQ(found.first()->paymentDate(), p->paymentDate());
    EXPECT_TRUE(ZVBRPaymentAllocation::paymentAllocationsForEstimate(db->estimate).isEmpty());
    const auto document = ZVBRDocument::initWithEstimate(invoice);
    ASSERT_EQ(ZVBRPaymentAllocation::paymentAllocationsForDocument(*document).size(), 1);
    EXPECT_EQ(found.first()->document()->estimate(), invoice);
    EXPECT_EQ(p->paymentAllocationIDs().size(), 2);

    // The same allocation is listed once however often it is added.
    p->addToPaymentAllocations(*allocation);
    EXPECT_EQ(p->paymentAllocationIDs().size(), 2);
    p->removeFromPaymentAllocations(*allocation);
    EXPECT_EQ(p->paymentAllocationIDs().size(), 1);
}

TEST_F(PaymentRecordsTest, AllocatedAmountKeepsOnlyAmountsAboveZero)
{
    auto p = payment(db->person, ZVBRPayment::Incoming, "100");
    auto allocation = allocate(*p, newEstimate(), "25");
    // Zero and negative amounts are not stored, read as zero, and leave the estimate link in
    // place.
    for (const char *amount : {"0", "-3"}) {
        allocation->setAllocatedAmount(dec(amount));
        EXPECT_FALSE(allocation->objectData().contains("allocatedAmount")) << amount;
        EXPECT_EQ(allocation->allocatedAmount(), Decimal(0)) << amount;
        EXPECT_TRUE(allocation->cMap()->estimate()) << amount << ": stays linked";
    }
    allocation->setAllocatedAmount(std::nullopt);
    EXPECT_FALSE(allocation->objectData().contains("allocatedAmount"));
}

TEST_F(PaymentRecordsTest, PaymentDateIsStampedOnFirstReadWhenUnsetOrZero)
{
    auto p = payment(db->person, ZVBRPayment::Incoming, "1");
    // A payment's date is a day: today's, here.
    EXPECT_EQ(p->paymentDate(), CalendarDay::storedDay(clock.now()));
    EXPECT_EQ(ZVBRPayment::paymentWithID(p->paymentID())->objectData().value("paymentDate").toLongLong(),
              ReferenceDate::wholeSecondsFromDate(CalendarDay::storedDay(clock.now())))
        << "stored and saved";

    // A time of day with milliseconds is reduced to its stored day.
    const QDateTime paid = QDateTime(QDate(2024, 2, 1), QTime(8, 0, 0, 750), Qt::UTC);
    p->setPaymentDate(paid);
    EXPECT_EQ(p->paymentDate(), CalendarDay::storedDay(paid)) << "the day";

    clock.advanceSeconds(60);
    p->setPaymentDate(QDateTime());
    // Clearing the date makes the next read stamp the current day again; the clock was moved on a
    // minute to tell the stamps apart.
    EXPECT_EQ(p->paymentDate(), CalendarDay::storedDay(clock.now())) << "a cleared date is stamped again";
}

TEST_F(PaymentRecordsTest, CurrencyFollowsTheRetainerWhileItExists)
{
    addCurrency("USD", "0.65");
    addCurrency("NZD", "1.1");
    auto p = payment(db->person, ZVBRPayment::Incoming, "10");
    // currency() falls back to the primary currency without writing it, while currencyCode()
    // writes the default into the data.
    EXPECT_EQ(p->currency()->currencyCode(), "AUD") << "primary when none is stored";
    EXPECT_FALSE(p->objectData().contains("currencyCode")) << "currency() does not store the default";
    EXPECT_EQ(p->currencyCode(), "AUD");
    EXPECT_EQ(p->objectData().value("currencyCode"), "AUD") << "currencyCode() does";

    p->setCurrencyCode(QStringLiteral("NZD"));
    EXPECT_EQ(p->currency()->currencyCode(), "NZD");

    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    ASSERT_TRUE(retainer);
    retainer->setCurrencyCode(QStringLiteral("USD"));
    // Drawing the payment from a retainer stores the retainer's ID on it, and its currency follows
    // the retainer's.
    retainer->addToPayments(p.get());
    EXPECT_EQ(p->retainerPaymentID(), retainer->retainerPaymentID());
    EXPECT_EQ(p->currency()->currencyCode(), "USD") << "a drawn payment takes the retainer's currency";

    // Once the retainer's row is deleted, the payment reads its own currency again and drops and
    // saves the reference.
    context().deleteObject(retainer->cMap(), true);
    save();
    EXPECT_EQ(p->currency()->currencyCode(), "NZD") << "its own once the retainer is gone";
    EXPECT_FALSE(p->retainerPaymentID().isValid());
    EXPECT_FALSE(ZVBRPayment::paymentWithID(p->paymentID())->objectData().contains("retainerPaymentID"))
        << "the stale reference is cleared and saved";
}

TEST_F(PaymentRecordsTest, ChangingThePartyMovesTheLink)
{
    auto p = payment(db->organization, ZVBRPayment::Incoming, "10");
    EXPECT_EQ(p->cMap()->organization(), db->organization);
    // Changing the party relinks the row, so the payment leaves the organisation's list.
    p->setContact(db->person);
    EXPECT_EQ(p->cMap()->contact(), db->person);
    EXPECT_FALSE(p->cMap()->organization()) << "no longer listed under the organisation";
    EXPECT_TRUE(ZVBRPayment::paymentsForContact(db->organization).isEmpty());

    // A null party removes the stored reference.
    p->setContact(nullptr);
    EXPECT_FALSE(p->objectData().contains("contactStringReferenceIdentifier"));
    EXPECT_FALSE(p->contact());
}

TEST_F(PaymentRecordsTest, RepairLinksEveryPaymentAndAllocationToWhatItNames)
{
    auto toPerson = payment(db->person, ZVBRPayment::Incoming, "10");
    auto toOrganization = payment(db->organization, ZVBRPayment::Outgoing, "20");
    auto withoutParty = payment(nullptr, ZVBRPayment::Incoming, "30");
    const auto invoice = newEstimate();
    auto allocation = allocate(*toPerson, invoice, "5");

    // Clearing every row's links makes the party queries find nothing, while the data on the rows
    // still names the party and estimate.
    for (const auto &row : {toPerson->cMap(), toOrganization->cMap(), withoutParty->cMap()}) {
        row->setContact(nullptr);
        row->setOrganization(nullptr);
    }
    allocation->cMap()->setEstimate(nullptr);
    save();
    ASSERT_TRUE(ZVBRPayment::paymentsForContact(db->person).isEmpty());

    // The repair relinks each row from its stored data and leaves the changes unsaved; a payment
    // that names no party stays unlinked.
    ZVBRPayment::updateCMapLinks();
    ZVBRPaymentAllocation::updateCMapLinks();
    EXPECT_TRUE(context().hasChanges()) << "the repair leaves saving to its caller";
    save();

    EXPECT_EQ(amounts(ZVBRPayment::paymentsForContact(db->person)), QStringList({"10"}));
    EXPECT_EQ(amounts(ZVBRPayment::paymentsForContact(db->organization)), QStringList({"20"}));
    EXPECT_FALSE(withoutParty->cMap()->contact());
    EXPECT_EQ(ZVBRPaymentAllocation::paymentAllocationsForEstimate(invoice).size(), 1);
}

TEST_F(PaymentRecordsTest, RetainerDrawnDownBeyondItsAmountGoesNegative)
{
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, db->project);
    ASSERT_TRUE(retainer);
    // The retainer is 100; payments of 60 and 40 use it all, and the extra 10 takes it to -10.
    retainer->setPaymentAmount(dec("100"));
    for (const char *amount : {"60", "40"})
        retainer->addToPayments(payment(db->organization, ZVBRPayment::Incoming, amount).get());
    EXPECT_EQ(retainer->allocatedAmount(), Decimal(100));
    EXPECT_EQ(retainer->unallocatedAmount(), Decimal(0));
    auto extra = payment(db->organization, ZVBRPayment::Incoming, "10");
    retainer->addToPayments(extra.get());
    EXPECT_EQ(retainer->unallocatedAmount(), Decimal(-10));

    // Removing a payment from the retainer frees its share and clears the payment's retainer ID.
    retainer->removeFromPayments(extra.get());
    EXPECT_EQ(retainer->unallocatedAmount(), Decimal(0));
    EXPECT_FALSE(extra->retainerPaymentID().isValid());

    // Unlike payment amounts, a retainer's amount is kept unrounded.
    ZVBRRetainerPayment unrounded({{"paymentAmount", QVariant::fromValue(dec("10.005"))}});
    EXPECT_EQ(unrounded.paymentAmount(), dec("10.005")) << "retainer amounts are not rounded";
}

TEST_F(PaymentRecordsTest, RetainerWithoutPartyTakesTheProjectsBillingParty)
{
    // The billing party comes from the job settings of the project's opportunity; the
    // primary party is a different record, so taking it instead would show.
    setZvbrPrimaryContact(*db->project, db->person);
    // Each case sets the job's billing party, then makes a retainer for the project with or
    // without a party; a given party wins, and otherwise the billing party is taken.
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> billing; // set on the job before the retainer is made
        std::shared_ptr<DLPObject> given; // passed to the creation
        std::shared_ptr<DLPObject> expected;
    } cases[] = {
        {"no billing party, none given", nullptr, nullptr, nullptr},
        {"billing organisation, none given", db->organization, nullptr, db->organization},
        {"billing person, none given", db->userContact, nullptr, db->userContact},
        {"a given party wins over the billing party", db->organization, db->userContact, db->userContact},
    };
    for (const auto &c : cases) {
        setZvbrBillingContact(*db->project, c.billing);
        ASSERT_EQ(zvbrBillingContact(*db->project), c.billing) << c.name;
        auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(c.given, db->project);
        ASSERT_TRUE(retainer) << c.name;
        EXPECT_EQ(retainer->contact(), c.expected) << c.name;
        EXPECT_EQ(retainer->project(), db->project) << c.name;
        // The party must be stored, not only set on the object, so it is read back by ID.
        const auto stored = ZVBRRetainerPayment::retainerPaymentWithID(retainer->retainerPaymentID());
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(stored->contact(), c.expected) << c.name << ": kept in the stored record";
    }
}

TEST_F(PaymentRecordsTest, RetainersOfAProjectIncludeProjectlessOnesOfItsParties)
{
    auto other = context().create<GWProject>(QStringLiteral("Project"));
    other->setName(QStringLiteral("Other works"));
    context().linkObject(db->project, db->organization);
    save();

    // Makes a retainer for a party and project, dated on the given day at 09:00 UTC, with the
    // given amount, so list order can be checked by date.
    const auto make = [&](const std::shared_ptr<DLPObject> &party, const std::shared_ptr<GWProject> &project,
                          int day, const char *amount) {
        auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(party, project);
        retainer->setPaymentDate(QDateTime(QDate(2024, 1, day), QTime(9, 0), Qt::UTC));
        retainer->setPaymentAmount(dec(amount));
        return retainer;
    };
    make(db->person, db->project, 20, "1");      // the project's own
    make(db->organization, nullptr, 5, "2");     // the organisation's, for no project
    make(db->person, nullptr, 10, "3");          // the person's, for no project
    make(db->person, other, 1, "4");             // the person's, for another project
    make(db->organization, db->project, 15, "5"); // the project's own, through the organisation

    const auto list = [](const QList<std::shared_ptr<ZVBRRetainerPayment>> &retainers) {
        QStringList amounts;
        for (const auto &r : retainers)
            amounts << r->paymentAmount().toString();
        return amounts;
    };
    // The project lists its own retainers and the projectless ones of the organisation and person,
    // by date; the person's retainer for the other project is left out.
    EXPECT_EQ(list(ZVBRRetainerPayment::retainerPaymentsForObject(db->project)), QStringList({"2", "3", "5", "1"}));
    // With the flag set only the project's own retainers are listed.
    EXPECT_EQ(list(ZVBRRetainerPayment::retainerPaymentsForObject(db->project, true)), QStringList({"5", "1"}));
    // A party lists its own retainers for any project or none, by date, but not those made for the
    // organisation.
    EXPECT_EQ(list(ZVBRRetainerPayment::retainerPaymentsForObject(db->person)), QStringList({"4", "3", "1"}));
    EXPECT_TRUE(ZVBRRetainerPayment::retainerPaymentsForObject(nullptr).isEmpty());
    EXPECT_FALSE(ZVBRRetainerPayment::retainerPaymentWithID(QVariant()));
}
