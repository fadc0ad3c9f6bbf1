/*
 * Tests how payments, retainers and allocations settle documents. Each test builds saved documents
 * with the fixture's helpers, then checks amounts, statuses, stored rows and the alerts shown. A
 * ScriptedInteraction queues answers (acknowledge, pressButton) before the call that raises an
 * alert and records each alert, so answers must be queued first and in the order the alerts come.
 * Most checks reread state through paymentWithID, retainerPaymentWithID or fresh(), so they test
 * what was stored rather than the wrapper the test holds. rowCount counts stored rows by entity
 * type, which lets a test prove that a refusal stored nothing.
 */
#include "PartiesFixture.h"

#include "CurrencyFormats.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "KeyValueCoding.h"
#include "MCReportGenerator.h"
#include "MCReportLocator.h"
#include "PdfText.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRRetainerPayment.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// Helpers shared by every test below; db, context() and save() come from PartiesFixture.
class PaymentSettlementTest : public PartiesFixture
{
protected:
    // A saved document of the type, total `amount` (one untaxed line), for the party, in the
    // currency.
    std::shared_ptr<ZVBRDocument> document(const char *amount,
                                           unsigned type = ZVBRDocument::Invoice,
                                           std::shared_ptr<DLPObject> party = nullptr,
                                           const QString &currency = QStringLiteral("AUD"))
    {
        // The estimate is saved before initWithEstimate wraps it, and fresh() later builds a new
        // wrapper from the same estimate.
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Document"));
        save();
        auto made = ZVBRDocument::initWithEstimate(estimate);
        made->setDocumentTypeCode(type);
        // A null party falls back to the fixture's person, so most tests bill the same contact.
        if (!party)
            party = db->person;
        // Supplier orders take the party as primary contact and every other type takes it as
        // billing contact; the payment tests later expect that contact on the payment.
        if (type == ZVBRDocument::SupplierOrder)
            made->setPrimaryContact(party);
        else
            made->setBillingContact(party);
        made->setCurrencyCode(currency);
        auto line = ZVBRLineItem::createCustomLineItemForDocument(made);
        // An empty tax ID leaves the line untaxed, so the total checked below equals `amount`
        // exactly.
        line->setTaxID(QVariant());
        // EXPECT rather than ASSERT: a refused currency is reported, but the document is still
        // built and returned.
        EXPECT_TRUE(line->setSalesCurrencyCode(currency));
        EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(currency));
        line->setSalePrice(dec(amount));
        line->setCostOfGoods(dec(amount));
        save();
        // Streaming `amount` names the failing figure when several documents are made in one test.
        EXPECT_EQ(made->total(), dec(amount)) << amount;
        return made;
    }

    // A new wrapper over the document's estimate, so balances, statuses and allocation IDs are
    // read as stored rather than as cached in the caller's wrapper.
    static std::shared_ptr<ZVBRDocument> fresh(const std::shared_ptr<ZVBRDocument> &document)
    {
        return ZVBRDocument::initWithEstimate(document->estimate());
    }

    // An incoming payment from the fixture's person with only its amount set; it holds no
    // allocation until allocate() adds one.
    std::shared_ptr<ZVBRPayment> paymentOf(const char *amount)
    {
        auto made = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
        made->setPaymentAmount(dec(amount));
        return made;
    }

    // Creates the allocation before setting its amount; a refused allocation (for example,
    // currencies that differ) is recorded as a failure and returned as null, and no amount is set.
    std::shared_ptr<ZVBRPaymentAllocation>
    allocate(ZVBRPayment &payment, const std::shared_ptr<ZVBRDocument> &to, const char *amount)
    {
        auto allocation = ZVBRPaymentAllocation::createAllocationForPayment(&payment, to);
        EXPECT_TRUE(allocation);
        if (allocation)
            allocation->setAllocatedAmount(dec(amount));
        return allocation;
    }

    // The project is optional; retainerOf("250", db->project) ties the retainer to the project
    // that its description names.
    std::shared_ptr<ZVBRRetainerPayment>
    retainerOf(const char *amount, const std::shared_ptr<GWProject> &project = nullptr)
    {
        auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, project);
        retainer->setPaymentAmount(dec(amount));
        return retainer;
    }

    // Counts every stored connector-map row of the entity type; tests take a count before a
    // refused call and compare it afterwards.
    int rowCount(const char *entityType) const
    {
        return ZVBRConnectorMapRecord::allRowsOfEntityType(QString::fromLatin1(entityType)).size();
    }

    // Amounts as strings in the payment's allocation order, so a comparison checks order as well
    // as values; Decimal prints 30 as "30".
    static QStringList allocatedAmounts(const ZVBRPayment &payment)
    {
        QStringList list;
        for (const auto &allocation : payment.paymentAllocations())
            list << allocation->allocatedAmount().toString();
        return list;
    }
};

} // namespace

// Raising, lowering or zeroing a payment's amount redistributes it over its allocations in their
// order, and each allocation is capped at what its document owes.
TEST_F(PaymentSettlementTest, ChangedAmountIsSpreadOverTheAllocationsInOrder)
{
    // Two invoices of 30 and 20, first allocated 30 and 20, then the payment's amount changes.
    const struct
    {
        // Each case gives the allocations left after the change and what each invoice still owes.
        const char *name;
        const char *amount;
        QStringList allocations;
        const char *firstOutstanding;
        const char *secondOutstanding;
    } cases[] = {
        {"lowered: the later allocation shrinks", "40", {"30", "10"}, "0", "10"},
        {"used up by the first: the second goes", "30", {"30"}, "0", "20"},
        {"partly the first", "25", {"25"}, "5", "20"},
        {"zero: every allocation goes", "0", {}, "30", "20"},
        {"negative: every allocation goes", "-5", {}, "30", "20"},
        {"over-payment: each takes what its document can", "60", {"30", "20"}, "0", "0"},
    };
    // Trace for "lowered": 40 covers the first allocation's 30 and leaves 10 for the second, so
    // the invoices owe 0 and 20-10=10. For "over-payment", 60 is more than the 50 owed, so the
    // allocations stay at 30 and 20.
    for (const auto &c : cases) {
        // Each case builds its own invoices and payment, so no case sees another's allocations.
        const auto first = document("30");
        const auto second = document("20");
        auto payment = paymentOf("50");
        allocate(*payment, first, "30");
        allocate(*payment, second, "20");
        // ASSERT stops the test if the starting point is wrong, since every later figure depends
        // on it.
        ASSERT_EQ(allocatedAmounts(*payment), QStringList({"30", "20"})) << c.name;

        // Only the amount changes here; the checks that follow show the redistribution is stored
        // without a separate save call.
        payment->setPaymentAmount(dec(c.amount));
        EXPECT_EQ(allocatedAmounts(*payment), c.allocations) << c.name;
        const auto stored = ZVBRPayment::paymentWithID(payment->paymentID());
        EXPECT_EQ(allocatedAmounts(*stored), c.allocations) << c.name << ": as stored";
        // The stored ID list must shrink with the allocations; a dropped allocation must not leave
        // its ID behind.
        EXPECT_EQ(stored->paymentAllocationIDs().size(), c.allocations.size())
            << c.name << ": no stale IDs";
        EXPECT_EQ(fresh(first)->outstandingBalance(), dec(c.firstOutstanding)) << c.name;
        EXPECT_EQ(fresh(second)->outstandingBalance(), dec(c.secondOutstanding)) << c.name;
        // The second invoice keeps its allocation only in the cases where two allocations survive.
        EXPECT_EQ(fresh(second)->paymentAllocationIDs().size(), c.allocations.size() > 1 ? 1 : 0)
            << c.name;
    }
    // Rows add up across cases because nothing is deleted between them: 2+1+1+0+0+2 = 6.
    EXPECT_EQ(rowCount("ZVBRPaymentAllocation"), 6) << "only the allocations the cases kept";
}

// A new payment offered for a document's balance holds nothing against it until its user
// confirms an amount (typed, or the one offered taken); the amount is then applied as far as the
// document owes at that moment, and a shortfall is told with what was applied.
TEST_F(PaymentSettlementTest, AnOfferedPaymentHoldsNothingUntilItsAmountIsConfirmed)
{
    // The expected outcome of one confirmation: the stored amount, what could be allocated, and
    // the alert figure if there is a shortfall.
    const struct
    {
        const char *name;
        const char *paidMeanwhile; // by another payment, after the offer
        const char *confirmed; // typed; nullptr takes the amount offered
        const char *amount;
        const char *allocated;
        const char *told; // the figure of the shortfall alert; nullptr for none
    } cases[] = {
        {"offer taken", nullptr, nullptr, "100", "100", nullptr},
        {"offer taken after a part was paid", "37.50", nullptr, "100", "62.50", "$62.50"},
        {"less typed", nullptr, "37.50", "37.50", "37.50", nullptr},
        {"typed after all was paid", "100", "37.50", "37.50", "0", "$0.00"},
        {"more typed than owed", nullptr, "150", "150", "100", nullptr},
    };
    // Trace for "offer taken after a part was paid": the offer is 100, another payment then takes
    // 37.50, and accepting stores 100 but allocates only 100-37.50=62.50, which the alert shows as
    // $62.50.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedInteraction script;
        const auto invoice = document("100");
        // The offer holds a zero amount and one zero allocation and carries the balance only as
        // offeredAmount, so the invoice's balance is untouched.
        auto offered = ZVBRPayment::offerPaymentForDocument(invoice);
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->offeredAmount(), std::optional<Decimal>(Decimal(100)));
        EXPECT_EQ(offered->paymentAmount(), Decimal(0));
        ASSERT_EQ(offered->paymentAllocations().size(), 1);
        EXPECT_EQ(offered->allocatedAmount(), Decimal(0));
        EXPECT_EQ(fresh(invoice)->outstandingBalance(), Decimal(100)) << "nothing held";
        if (c.paidMeanwhile)
            allocate(*paymentOf(c.paidMeanwhile), invoice, c.paidMeanwhile);
        // The acknowledgement is queued only when a shortfall alert is expected; without one, the
        // alert list checked below must stay empty.
        if (c.told)
            script.acknowledge();
        if (c.confirmed)
            offered->recordPaymentAmount(dec(c.confirmed));
        else
            offered->acceptOfferedAmount();
        // Confirming in either way clears the offer, which is what makes a later acceptance do
        // nothing.
        EXPECT_FALSE(offered->offeredAmount());
        const auto stored = ZVBRPayment::paymentWithID(offered->paymentID());
        EXPECT_EQ(stored->paymentAmount(), dec(c.amount));
        ASSERT_EQ(stored->paymentAllocations().size(), 1);
        EXPECT_EQ(stored->allocatedAmount(), dec(c.allocated));
        QStringList told;
        for (const auto &question : script.alerts())
            told << question.alert.informativeText;
        // The alert names only the figure that was applied; the rest of the payment is left
        // unallocated, not refused.
        EXPECT_EQ(told, c.told ? QStringList {QStringLiteral(
                            "Only %1 of this payment could be applied: meanwhile another "
                            "payment was applied to its documents. The rest stays unallocated.")
                                                  .arg(QString::fromLatin1(c.told))}
                               : QStringList());
        // Taken once: a later acceptance changes nothing.
        stored->acceptOfferedAmount();
        // The stored wrapper and the original are both accepted again, so both paths are covered.
        offered->acceptOfferedAmount();
        EXPECT_EQ(ZVBRPayment::paymentWithID(offered->paymentID())->paymentAmount(),
                  dec(c.amount));
    }

    // Two refusals follow, each with one acknowledgement; acknowledge() returns the script, so the
    // calls chain in the order the alerts come.
    ScriptedInteraction script;
    script.acknowledge().acknowledge();
    // Counted after the earlier cases, so only rows added by the refusals would show.
    const int payments = rowCount("ZVBRPayment");
    EXPECT_FALSE(ZVBRPayment::offerPaymentForDocument(document("10", ZVBRDocument::Quote)));
    auto orphan = document("10");
    // Clearing the billing contact after creation and saving gives an invoice that has no contact
    // to pay or bill.
    orphan->setBillingContact(nullptr);
    save();
    EXPECT_FALSE(ZVBRPayment::offerPaymentForDocument(orphan));
    ASSERT_EQ(script.alerts().size(), 2);
    // The unsupported type is checked before the missing contact, matching the order of the two
    // calls.
    EXPECT_EQ(script.alerts()[0].alert.informativeText, "Unsupported document type.");
    EXPECT_EQ(script.alerts()[1].alert.informativeText, "Contact not found.");
    EXPECT_EQ(rowCount("ZVBRPayment"), payments) << "nothing stored by the refusals";
}

// A new payment offered from a retainer holds nothing either, on the retainer or on the
// invoice, until its user confirms an amount; it is then drawn as far as the retainer holds and
// applied as far as the invoice owes at that moment, each shortfall told with its cause.
TEST_F(PaymentSettlementTest, AnOfferedDrawnPaymentHoldsNothingUntilItsAmountIsConfirmed)
{
    // Each case gives what the invoice owes, the expected offer, an optional draw made meanwhile
    // on the same retainer, and the expected amount, allocation and alerts.
    const struct
    {
        const char *name;
        const char *owed;
        unsigned type;
        const char *offered;
        const char *drawnMeanwhile; // by another payment on the retainer, after the offer
        const char *confirmed; // typed; nullptr takes the amount offered
        const char *amount;
        const char *allocated;
        QStringList told;
    } cases[] = {
        {"offer taken", "60", ZVBRDocument::Invoice, "60", nullptr, nullptr, "60", "60", {}},
        {"less typed", "60", ZVBRDocument::Invoice, "60", nullptr, "40", "40", "40", {}},
        {"offer taken after another draw",
         "150",
         ZVBRDocument::Invoice,
         "100",
         "70",
         nullptr,
         "30",
         "30",
         {QStringLiteral("This payment could only be made $30.00: meanwhile another payment was "
                         "drawn on its retainer, which holds no more.")}},
        {"not an invoice: the whole rest, allocated nowhere",
         "60",
         ZVBRDocument::Quote,
         "100",
         nullptr,
         nullptr,
         "100",
         "0",
         {}},
    };
    // Trace for "offer taken after another draw": the retainer holds 100 and the invoice owes 150,
    // so the offer is 100; another draw of 70 leaves 30, so accepting makes the payment 30,
    // allocates 30 and tells $30.00.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedInteraction script;
        auto retainer = retainerOf("100");
        const auto target = document(c.owed, c.type);
        // An offer drawn on a retainer is tied to it at once (retainerPaymentID below), but it
        // holds nothing on it yet.
        auto offered = ZVBRPayment::offerPaymentForDocument(target, retainer);
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->offeredAmount(), std::optional<Decimal>(dec(c.offered)));
        EXPECT_EQ(offered->paymentAmount(), Decimal(0));
        EXPECT_EQ(offered->retainerPaymentID(), retainer->retainerPaymentID());
        // Only an invoice gets an allocation; for a quote the offer is the retainer's whole rest,
        // allocated nowhere.
        EXPECT_EQ(offered->paymentAllocations().size(), c.type == ZVBRDocument::Invoice ? 1 : 0);
        EXPECT_EQ(ZVBRRetainerPayment::retainerPaymentWithID(retainer->retainerPaymentID())
                      ->unallocatedAmount(),
                  Decimal(100))
            << "nothing held on the retainer";
        EXPECT_EQ(fresh(target)->outstandingBalance(), dec(c.owed)) << "nothing held";
        if (c.drawnMeanwhile) {
            // With no document, the draw is made on the retainer alone, and recordPaymentAmount
            // fixes how much it takes.
            auto other = ZVBRPayment::createPaymentForDocument(nullptr, retainer);
            ASSERT_TRUE(other);
            other->recordPaymentAmount(dec(c.drawnMeanwhile));
        }
        // One acknowledgement is queued for each alert the case expects.
        for (qsizetype i = 0; i < c.told.size(); ++i)
            script.acknowledge();
        if (c.confirmed)
            offered->recordPaymentAmount(dec(c.confirmed));
        else
            offered->acceptOfferedAmount();
        const auto stored = ZVBRPayment::paymentWithID(offered->paymentID());
        EXPECT_EQ(stored->paymentAmount(), dec(c.amount));
        EXPECT_EQ(stored->allocatedAmount(), dec(c.allocated));
        QStringList told;
        for (const auto &question : script.alerts())
            told << question.alert.informativeText;
        EXPECT_EQ(told, c.told);
    }

    // A retainer that holds nothing as the user asks is refused, nothing stored.
    ScriptedInteraction script;
    // One acknowledgement for the refusal below; the draw just before it raises no alert.
    script.acknowledge();
    auto empty = retainerOf("50");
    // Drawing with no document takes the retainer's whole 50, leaving nothing for the offer.
    ASSERT_TRUE(ZVBRPayment::createPaymentForDocument(nullptr, empty));
    // Counted after the draw, so that draw's own row is not mistaken for one stored by the
    // refusal.
    const int payments = rowCount("ZVBRPayment");
    EXPECT_FALSE(ZVBRPayment::offerPaymentForDocument(document("20"), empty));
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts()[0].alert.informativeText, "Nothing is left to draw on this retainer.");
    EXPECT_EQ(rowCount("ZVBRPayment"), payments);
}

// A payment made for a document takes its contact, a direction from its type, the balance as its
// amount, and one allocation for all of it.
TEST_F(PaymentSettlementTest, PaymentForADocumentTakesItsPartyCurrencyAndBalance)
{
    ScriptedInteraction script;
    const auto invoice = document("80", ZVBRDocument::Invoice, db->organization);
    auto incoming = ZVBRPayment::createPaymentForDocument(invoice, nullptr);
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->typeCode(), ZVBRPayment::Incoming);
    EXPECT_EQ(incoming->contact(), db->organization);
    EXPECT_EQ(incoming->paymentAmount(), Decimal(80));
    EXPECT_EQ(allocatedAmounts(*incoming), QStringList({"80"}));
    // A full allocation marks the invoice Paid, read through a new wrapper.
    EXPECT_EQ(fresh(invoice)->paymentStatus(), ZVBRDocument::Paid);

    // A supplier order gives an outgoing payment to its primary contact.
    const auto order = document("45", ZVBRDocument::SupplierOrder, db->organization);
    auto outgoing = ZVBRPayment::createPaymentForDocument(order, nullptr);
    ASSERT_TRUE(outgoing);
    EXPECT_EQ(outgoing->typeCode(), ZVBRPayment::Outgoing);
    EXPECT_EQ(outgoing->contact(), db->organization);
    EXPECT_EQ(outgoing->paymentAmount(), Decimal(45));

    const int payments = rowCount("ZVBRPayment");
    // Queued after the count so that both refusals are checked against it.
    script.acknowledge().acknowledge();
    EXPECT_FALSE(
        ZVBRPayment::createPaymentForDocument(document("10", ZVBRDocument::Quote), nullptr));
    auto orphan = document("10");
    orphan->setBillingContact(nullptr);
    save();
    EXPECT_FALSE(ZVBRPayment::createPaymentForDocument(orphan, nullptr));
    ASSERT_EQ(script.alerts().size(), 2);
    // Every refusal shares this title; the informative text gives the cause.
    EXPECT_EQ(script.alerts()[0].alert.messageText, "Error creating payment!");
    EXPECT_EQ(script.alerts()[0].alert.informativeText, "Unsupported document type.");
    EXPECT_EQ(script.alerts()[1].alert.informativeText, "Contact not found.");

    // With neither a document nor a retainer, the call is refused with a log line and no alert;
    // CapturedLog gathers the lines logged while it is alive.
    TestSupport::CapturedLog log;
    EXPECT_FALSE(ZVBRPayment::createPaymentForDocument(nullptr, nullptr));
    EXPECT_TRUE(log.lines.join('\n').contains("need at least one argument"));
    EXPECT_EQ(rowCount("ZVBRPayment"), payments) << "nothing stored by the refusals";
}

// A drawn payment takes the smaller of what the document owes and what the retainer holds; a
// document that is not an invoice takes the whole rest. For example, 150 owed against 100 held
// draws 100.
TEST_F(PaymentSettlementTest, PaymentDrawnFromARetainerTakesTheSmallerOfBalanceAndRest)
{
    const struct
    {
        const char *name;
        const char *outstanding;
        unsigned type;
        const char *paid;
        bool allocated;
    } cases[] = {
        {"invoice below the rest", "60", ZVBRDocument::Invoice, "60", true},
        {"invoice above the rest", "150", ZVBRDocument::Invoice, "100", true},
        {"not an invoice: the whole rest", "60", ZVBRDocument::Quote, "100", false},
    };
    for (const auto &c : cases) {
        auto retainer = retainerOf("100");
        const auto target = document(c.outstanding, c.type);
        auto payment = ZVBRPayment::createPaymentForDocument(target, retainer);
        ASSERT_TRUE(payment) << c.name;
        EXPECT_EQ(payment->paymentAmount(), dec(c.paid)) << c.name;
        EXPECT_EQ(payment->retainerPaymentID(), retainer->retainerPaymentID()) << c.name;
        EXPECT_EQ(payment->paymentAllocations().size(), c.allocated ? 1 : 0) << c.name;
        // The retainer is reread, and it must hold 100 minus what was drawn, so each draw is
        // stored on it.
        EXPECT_EQ(ZVBRRetainerPayment::retainerPaymentWithID(retainer->retainerPaymentID())
                      ->unallocatedAmount(),
                  Decimal(100) - dec(c.paid))
            << c.name;
    }
}

// A retainer emptied by a draw refuses the next one, with an alert, and stores nothing.
TEST_F(PaymentSettlementTest, RetainerWithNothingLeftIsRefused)
{
    ScriptedInteraction script;
    auto retainer = retainerOf("50");
    // A draw with no document takes the whole 50, which brings the retainer's unallocated amount
    // to zero.
    ASSERT_TRUE(ZVBRPayment::createPaymentForDocument(nullptr, retainer));
    EXPECT_EQ(retainer->unallocatedAmount(), Decimal(0));

    const int payments = rowCount("ZVBRPayment");
    script.acknowledge();
    EXPECT_FALSE(ZVBRPayment::createPaymentForDocument(document("20"), retainer));
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts()[0].alert.messageText, "Error creating payment!");
    EXPECT_EQ(rowCount("ZVBRPayment"), payments);
    // The refusal leaves the retainer at zero rather than taking the 20 owed.
    EXPECT_EQ(retainer->unallocatedAmount(), Decimal(0)) << "not driven below zero";
}

// An allocation between a payment and a document in different currencies is refused before any row
// exists, with one alert.
TEST_F(PaymentSettlementTest, AllocationAcrossCurrenciesIsRefusedOnceBeforeAnythingIsStored)
{
    // addCurrency comes from the fixture and makes USD usable for the invoice below.
    addCurrency("USD", "0.65");
    ScriptedInteraction script;
    script.acknowledge();
    auto payment = paymentOf("100");
    const auto dollars = document("40", ZVBRDocument::Invoice, db->person, QStringLiteral("USD"));
    // The payment is in the default AUD and the invoice is in USD.
    EXPECT_FALSE(ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), dollars));
    // Saving is not retried after the refusal, so there is only one alert.
    ASSERT_EQ(script.alerts().size(), 1) << "one alert, not one per save attempt";
    EXPECT_EQ(script.alerts()[0].alert.informativeText,
              "Cannot save allocation unless currencies match on both payment and document.");
    EXPECT_EQ(rowCount("ZVBRPaymentAllocation"), 0);
    EXPECT_TRUE(payment->paymentAllocationIDs().isEmpty());
    EXPECT_TRUE(fresh(dollars)->paymentAllocationIDs().isEmpty());

    // An allocation built by hand is refused the same way, and keeps no row.
    script.acknowledge();
    // A hand-built allocation given its payment and document directly; a null cMap means no row
    // was made for it.
    ZVBRPaymentAllocation byHand;
    byHand.setPayment(payment.get());
    byHand.setDocument(dollars.get());
    EXPECT_FALSE(byHand.cMap());
    // An invalid ID confirms there is no row, and reading the ID must not trigger another save.
    EXPECT_FALSE(byHand.allocationID().isValid());
    EXPECT_EQ(script.alerts().size(), 2) << "asking for its ID does not save and alert again";
    // A null payment is refused as well.
    EXPECT_FALSE(ZVBRPaymentAllocation::createAllocationForPayment(nullptr, dollars));
}

// An allocation whose payment has been deleted refuses to save, deletes its own row and leaves the
// invoice unsettled.
TEST_F(PaymentSettlementTest, AllocationWhosePaymentIsGoneIsDeletedOnSave)
{
    ScriptedInteraction script;
    const auto invoice = document("40");
    auto payment = paymentOf("40");
    auto allocation = allocate(*payment, invoice, "40");
    // The payment's row is deleted through the object context and saved, while the allocation
    // wrapper is still held.
    context().deleteObject(payment->cMap(), true);
    save();

    script.acknowledge();
    EXPECT_FALSE(allocation->saveChanges());
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts()[0].alert.informativeText,
              "Cannot save allocation without both a valid payment and document.");
    // No allocation row remains after the refused save.
    EXPECT_EQ(rowCount("ZVBRPaymentAllocation"), 0);
    EXPECT_TRUE(fresh(invoice)->paymentAllocationIDs().isEmpty());
    EXPECT_EQ(fresh(invoice)->outstandingBalance(), Decimal(40));
}

// Trace: the retainer pays the first invoice's 30; the second is allocated 0; raising the payment
// to 70 fills 30 and then 40 of the second invoice's 50, which leaves it PartPaid.
TEST_F(PaymentSettlementTest, DeletingAPaymentClearsBothListsAndItsRetainer)
{
    auto retainer = retainerOf("100");
    const auto first = document("30");
    const auto second = document("50");
    auto payment = ZVBRPayment::createPaymentForDocument(first, retainer);
    ASSERT_TRUE(payment);
    allocate(*payment, second, "0");
    payment->setPaymentAmount(dec("70"));
    EXPECT_EQ(allocatedAmounts(*payment), QStringList({"30", "40"}));
    EXPECT_EQ(fresh(second)->paymentStatus(), ZVBRDocument::PartPaid);

    // deletePayment must remove the payment and its allocations, clear both invoices' ID lists and
    // release the draw on the retainer.
    payment->deletePayment();
    EXPECT_FALSE(ZVBRPayment::paymentWithID(payment->cMap()->primaryKeyValue()));
    EXPECT_EQ(rowCount("ZVBRPaymentAllocation"), 0);
    for (const auto &invoice : {first, second}) {
        EXPECT_TRUE(fresh(invoice)->paymentAllocationIDs().isEmpty());
        EXPECT_EQ(fresh(invoice)->paymentStatus(), ZVBRDocument::Unpaid);
    }
    const auto rest = ZVBRRetainerPayment::retainerPaymentWithID(retainer->retainerPaymentID());
    EXPECT_TRUE(rest->paymentIDs().isEmpty());
    EXPECT_EQ(rest->unallocatedAmount(), Decimal(100));
}

// A wrapper read before an allocation was deleted must not restore that allocation when it saves.
TEST_F(PaymentSettlementTest, AStaleWrapperCannotBringADeletedAllocationBack)
{
    const auto first = document("30");
    const auto second = document("20");
    auto payment = paymentOf("50");
    allocate(*payment, first, "30");
    auto doomed = allocate(*payment, second, "20");
    // A second wrapper for the same payment, read while both allocation IDs are still listed.
    auto stale = ZVBRPayment::paymentWithID(payment->paymentID());
    ASSERT_EQ(stale->paymentAllocationIDs().size(), 2);

    // The deletion is given the caller's wrapper, which is updated directly, while the stale
    // wrapper keeps both IDs.
    ASSERT_TRUE(doomed->deleteAllocation(payment.get()));
    EXPECT_EQ(payment->paymentAllocationIDs().size(), 1) << "the caller's own wrapper is edited";

    // The stale wrapper writes its whole dictionary back.
    stale->setPaymentDate(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC));
    // Although the stale wrapper wrote its old dictionary, the stored payment lists one ID and
    // allocates the first invoice's 30.
    const auto stored = ZVBRPayment::paymentWithID(payment->paymentID());
    EXPECT_EQ(stored->paymentAllocationIDs().size(), 1);
    EXPECT_EQ(stored->allocatedAmount(), Decimal(30));

    // A listed ID whose row now holds another payment's allocation is not this payment's.
    auto other = paymentOf("20");
    // A real allocation of another payment; its ID is then forged into this payment's list.
    auto foreign = allocate(*other, second, "20");
    QVariantMap data = stored->objectData();
    data.insert("paymentAllocationIDs",
                QVariantList {stored->paymentAllocationIDs().first(), foreign->allocationID()});
    // A payment built from a dictionary and never saved owns no allocation, even with listed IDs.
    ZVBRPayment forged(data);
    EXPECT_EQ(forged.paymentAllocations().size(), 0) << "an unsaved payment owns no allocation";
    // The forged list is written straight into the stored record, without going through the
    // payment's setters.
    stored->refreshObjectData();
    auto listed = stored->objectData();
    listed.insert("paymentAllocationIDs", data.value("paymentAllocationIDs"));
    setZvbrJSONDictionaryForForeignID(*stored->cMap(), listed);
    save();
    const auto reread = ZVBRPayment::paymentWithID(payment->paymentID());
    // The reread payment keeps only its own allocation: 50-30 leaves 20 unallocated.
    EXPECT_EQ(allocatedAmounts(*reread), QStringList({"30"}));
    EXPECT_EQ(reread->unallocatedAmount(), Decimal(20));
}

// A check on closing deletes a zero payment, asks about an unallocated one, and saves an allocated
// one without asking.
TEST_F(PaymentSettlementTest, CloseCheckDeletesAsksOrSaves)
{
    ScriptedInteraction script;
    auto empty = paymentOf("0");
    const QVariant emptyID = empty->paymentID();
    // A zero amount is deleted without an alert; none is queued, and the final alert count is two.
    empty->checkPaymentForSave();
    EXPECT_FALSE(ZVBRPayment::paymentWithID(emptyID)) << "deleted without asking";

    const struct
    {
        const char *button;
        bool kept;
    } answers[] = {{"Save", true}, {"Delete", false}};
    // Each answer is queued before its check; Save keeps the payment and Delete removes it.
    for (const auto &answer : answers) {
        auto unallocated = paymentOf("10");
        const QVariant id = unallocated->paymentID();
        script.pressButton(QString::fromLatin1(answer.button));
        unallocated->checkPaymentForSave();
        EXPECT_EQ(bool(ZVBRPayment::paymentWithID(id)), answer.kept) << answer.button;
    }
    // Only two alerts: one per unallocated payment and none for the zero payment.
    ASSERT_EQ(script.alerts().size(), 2);
    EXPECT_EQ(script.alerts()[0].alert.messageText, "No payment allocations for payment");
    EXPECT_EQ(script.alerts()[0].alert.informativeText,
              "Do you want to save or delete this payment?");
    EXPECT_EQ(script.alerts()[0].alert.buttons, QStringList({"Save", "Delete"}));

    auto allocated = paymentOf("10");
    allocate(*allocated, document("10"), "10");
    // An allocated payment is saved without an alert.
    allocated->checkPaymentForSave();
    EXPECT_TRUE(ZVBRPayment::paymentWithID(allocated->paymentID()));
    EXPECT_EQ(script.alerts().size(), 2) << "saved without asking";
}

// The documents offered to a payment are its allocated ones first, then the unpaid invoices of the
// same contact in the same currency.
TEST_F(PaymentSettlementTest,
       AvailableDocumentsAreAllocatedOnesThenOutstandingInvoicesInItsCurrency)
{
    addCurrency("USD", "0.65");
    const auto allocated = document("30");
    const auto open = document("40");
    // Left out: the USD invoice, the organization's invoice, the quote, and the invoice settled by
    // another payment.
    document("25", ZVBRDocument::Invoice, db->person, QStringLiteral("USD"));
    document("15", ZVBRDocument::Invoice, db->organization);
    document("60", ZVBRDocument::Quote);
    const auto settled = document("10");
    auto elsewhere = paymentOf("10");
    allocate(*elsewhere, settled, "10");

    auto payment = paymentOf("50");
    allocate(*payment, allocated, "30");
    const auto available = payment->availableDocuments();
    // Two documents only, in allocation-then-outstanding order.
    ASSERT_EQ(available.size(), 2);
    EXPECT_EQ(available[0]->estimateID(), allocated->estimateID());
    EXPECT_EQ(available[1]->estimateID(), open->estimateID());
}

// Payment-method defaults, formatted amount texts, and when payments and allocations count as sent
// to accounting.
TEST_F(PaymentSettlementTest, MethodTextsAndAccountingState)
{
    ZVBRPaymentMethod cash;
    cash.setName(QStringLiteral("Cash"));
    ASSERT_TRUE(cash.saveChanges());
    ZVBRPaymentMethod card;
    card.setName(QStringLiteral("Card"));
    ASSERT_TRUE(card.saveChanges());

    auto payment = paymentOf("1234.5");
    // A new payment takes the first active method, here Cash, saved first, and stores its ID.
    EXPECT_EQ(payment->paymentMethod()->name(), "Cash") << "the first active method";
    EXPECT_EQ(
        ZVBRPayment::paymentWithID(payment->paymentID())->objectData().value("paymentMethodID"),
        QVariant(*cash.paymentMethodID()))
        << "and stored";
    // The default AUD is shown with a dollar sign, grouping and two decimals.
    EXPECT_EQ(payment->paymentAmountString(), "$1,234.50");
    EXPECT_EQ(payment->unallocatedAmountString(), "$1,234.50");

    auto retainer = retainerOf("500");
    retainer->setPaymentMethod(&card);
    // Once the payment is added to a retainer, it reports the retainer's method instead of its
    // own.
    retainer->addToPayments(payment.get());
    EXPECT_EQ(payment->paymentMethod()->name(), "Card") << "a drawn payment reports the retainer's";

    // With no allocations, a payment counts as sent.
    EXPECT_TRUE(payment->sentToAccounting()) << "no allocations";
    auto allocation = allocate(*payment, document("100"), "100");
    EXPECT_FALSE(payment->sentToAccounting());
    EXPECT_FALSE(allocation->sentToAccounting());
    // Sending is read from stored allocations, so the accounting ID counts only after the save.
    allocation->setAccountingSystemPaymentID(QStringLiteral("X-1"));
    EXPECT_TRUE(allocation->saveChanges());
    EXPECT_TRUE(payment->sentToAccounting()) << "every allocation sent";

    // The payment's own accounting ID marks it as sent, but it does not mark a new allocation as
    // sent; only the saved override does.
    payment->setAccountingSystemPaymentID(QStringLiteral("P-9"));
    auto second = allocate(*payment, document("50"), "50");
    EXPECT_TRUE(payment->sentToAccounting()) << "booked";
    EXPECT_FALSE(second->sentToAccounting()) << "not by the payment's accounting ID";
    payment->setSentToAccountingOverride(true);
    EXPECT_TRUE(payment->saveChanges());
    EXPECT_TRUE(second->sentToAccounting()) << "by the payment's override";
    EXPECT_EQ(allocation->allocatedAmountString(), "$100.00");
}

// A retainer's description is generated from its project and what it holds until a text is stored;
// an empty text brings the generated one back.
TEST_F(PaymentSettlementTest, RetainerDescriptionFollowsWhatIsLeftUntilATextIsStored)
{
    addCurrency("USD", "0.65");
    db->project->setName(QStringLiteral("Site works"));
    save();
    auto held = retainerOf("250", db->project);
    held->setCurrencyCode(QStringLiteral("USD"));
    // The expected USD figure comes from the same helper's formatter rather than a fixed string,
    // so it follows the locale.
    const QString formatted
        = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode("USD").stringFromNumber(250);
    EXPECT_EQ(held->descriptionTextString(), "Retainer Payment for Site works - " + formatted);
    auto plain = retainerOf("100");
    EXPECT_EQ(plain->descriptionTextString(), "Retainer Payment - $100.00");
    plain->setDescriptionTextString(QStringLiteral("Deposit"));
    EXPECT_EQ(plain->descriptionTextString(), "Deposit");
    // An empty string counts as no stored text, so the generated description returns.
    plain->setDescriptionTextString(QString());
    EXPECT_EQ(plain->descriptionTextString(), "Retainer Payment - $100.00");
    // Both retainers made here are listed.
    EXPECT_EQ(ZVBRRetainerPayment::allRetainerPayments().size(), 2);
}

// Deleting a retainer deletes every payment drawn on it, their allocations and the retainer, and
// the invoice's balance returns.
TEST_F(PaymentSettlementTest, DeletingARetainerDeletesItsDrawnPaymentsAndAllocations)
{
    auto retainer = retainerOf("100");
    const auto invoice = document("70");
    ASSERT_TRUE(ZVBRPayment::createPaymentForDocument(invoice, retainer));
    // The second draw takes the rest of 30, so there are two payments.
    ASSERT_TRUE(ZVBRPayment::createPaymentForDocument(nullptr, retainer));
    EXPECT_EQ(rowCount("ZVBRPayment"), 2);

    retainer->deleteRetainerPayment();
    EXPECT_EQ(rowCount("ZVBRPayment"), 0);
    EXPECT_EQ(rowCount("ZVBRPaymentAllocation"), 0);
    EXPECT_EQ(rowCount("ZVBRRetainerPayment"), 0);
    EXPECT_EQ(fresh(invoice)->outstandingBalance(), Decimal(70));
}

// Trace: invoice 100 and retainer 60; the draw of 60 leaves 40 owed; cash pays 40; lowering the
// draw to 35 leaves 25 owed and 25 held; cash raised to 65 pays it off; deleting the draw leaves
// 35 owed and 60 held.
TEST_F(PaymentSettlementTest, InvoicePaidInTwoPaymentsOneDrawnFromARetainer)
{
    const auto invoice = document("100");
    auto retainer = retainerOf("60");
    // Rereads both the invoice and the retainer at each step, so every check sees stored figures.
    const auto check
        = [&](const char *step, const char *outstanding, unsigned status, const char *rest) {
              const auto now = fresh(invoice);
              EXPECT_EQ(now->outstandingBalance(), dec(outstanding)) << step;
              EXPECT_EQ(now->paymentStatus(), status) << step;
              EXPECT_EQ(ZVBRRetainerPayment::retainerPaymentWithID(retainer->retainerPaymentID())
                            ->unallocatedAmount(),
                        dec(rest))
                  << step;
          };
    check("nothing paid", "100", ZVBRDocument::Unpaid, "60");

    auto drawn = ZVBRPayment::createPaymentForDocument(invoice, retainer);
    ASSERT_TRUE(drawn);
    check("drawn from the retainer", "40", ZVBRDocument::PartPaid, "0");

    // fresh() gives the balance as stored after the draw, so the cash payment takes 40.
    auto cash = ZVBRPayment::createPaymentForDocument(fresh(invoice), nullptr);
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->paymentAmount(), Decimal(40));
    check("paid in full", "0", ZVBRDocument::Paid, "0");

    drawn->setPaymentAmount(dec("35"));
    check("drawn payment lowered", "25", ZVBRDocument::PartPaid, "25");

    cash->setPaymentAmount(dec("65"));
    // Raising cash to 65 lets its single allocation grow to the 65 the invoice now owes.
    EXPECT_EQ(cash->paymentAllocations().first()->allocatedAmount(), Decimal(65));
    check("cash raised to the rest", "0", ZVBRDocument::Paid, "25");

    drawn->deletePayment();
    check("drawn payment deleted", "35", ZVBRDocument::PartPaid, "60");
    // Deleting the draw leaves the cash allocation at 65.
    EXPECT_EQ(ZVBRPayment::paymentWithID(cash->paymentID())->allocatedAmount(), Decimal(65));
}

// An allocation renders its payment's receipt and shares its payment's email recipients.
TEST_F(PaymentSettlementTest, PaymentPDFIsTheReceiptTemplateAndAllocationsShowTheirPayments)
{
    auto payment = paymentOf("1234.5");
    auto allocation = allocate(*payment, document("1000"), "1000");
    const auto pdf = allocation->pdfDocument();
    ASSERT_TRUE(pdf) << "rendered from the bundle's receipt template";
    EXPECT_EQ(pdf->title, "Payment");
    EXPECT_TRUE(pdf->data.startsWith("%PDF"));
    // The rendered file is also written as Payment.pdf in the system temporary directory.
    EXPECT_TRUE(QFile::exists(QDir::temp().filePath(QStringLiteral("Payment.pdf")))) << "delivered to the temporary file";
    EXPECT_EQ(allocation->emailRecipientString(), payment->emailRecipientString());
}

// A seven-digit total used to wrap inside its cell, the currency sign on one line and the digits
// on the next; no figure of the receipt is broken, however long.
TEST_F(PaymentSettlementTest, TheReceiptsFiguresEachKeepToOneLine)
{
    // Two long amounts in GBP, each checked for figures wrapped across lines.
    for (const char *amount : {"1234567.5", "1234567890.25"}) {
        SCOPED_TRACE(amount);
        auto payment = paymentOf(amount);
        payment->setCurrencyCode(QStringLiteral("GBP"));
        ASSERT_TRUE(payment->pdfDocument()) << "the receipt template is found";
        // The Payment report is looked up and merged directly to get its HTML, which the PDF does
        // not expose.
        const auto wrappers
            = MCReportLocator::sharedReportLocator().reportWrappersMatchingBehaviors(
                {QStringLiteral("MCReportOnePrintBehavior")}, QStringLiteral("Payment"));
        ASSERT_FALSE(wrappers.isEmpty());
        auto generator = MCReportGenerator::reportGeneratorForReportWrapper(
            wrappers.first(), &context(), {KVC::wrap(payment)}, {});
        QString error;
        ASSERT_TRUE(generator->generateReport(&error)) << error.toStdString();
        const QString html = generator->mergedHtml();
        for (const QString &figure :
             {payment->paymentAmountString(), payment->unallocatedAmountString()}) {
            // The grouping separators confirm the amounts are formatted figures, not raw numbers.
            ASSERT_TRUE(figure.contains(QStringLiteral(",234,"))) << figure.toStdString();
            // Each figure must take one line of the merged report.
            EXPECT_EQ(TestSupport::reportLinesTaken(html, figure), 1) << figure.toStdString();
        }
    }
}

// Read back as a reader copies it, the receipt shows each figure and heading whole for the
// largest amounts a business prints, in every currency format.
TEST_F(PaymentSettlementTest, TheReceiptsFiguresAndHeadingsAreWholeInEveryCurrencyFormat)
{
    // Each currency format sets the default locale, primary currency and payment currency, then
    // reads the receipt's text as pdftotext extracts it.
    for (const CurrencyFormats::Format &format : CurrencyFormats::All) {
        SCOPED_TRACE(format.name);
        // The default locale is global and stays set after the loop.
        QLocale::setDefault(QLocale(format.language, format.territory));
        // A new primary without a rate against the old one is given one, as the panel asks.
        const QString primary = QString::fromLatin1(format.primary);
        // A rebase rate of 1.5 is given only when the new primary has none.
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(
            primary, ZVBRCurrency::hasRateForRebaseTo(primary) ? std::nullopt : std::optional(dec("1.5")), nullptr));
        const QString currency = QString::fromLatin1(format.currency);
        // A payment currency other than the primary must be active and have a rate before it is
        // used.
        if (currency != QString::fromLatin1(format.primary)) {
            // A currency without a rate is not taken for new amounts: this one has its rate.
            auto other = ZVBRCurrency::currencyWithCode(currency);
            ASSERT_TRUE(other);
            other->setActive(true);
            ASSERT_TRUE(other->setRate(dec("1.5")));
            ASSERT_TRUE(other->saveChanges());
        }
        // The largest amounts checked: a payment of 9999999999.99 with an allocation of
        // 1049999999.9.
        auto payment = paymentOf("9999999999.99");
        payment->setCurrencyCode(currency);
        allocate(*payment, document("1049999999.9", ZVBRDocument::Invoice, nullptr, currency), "1049999999.9");
        const auto pdf = payment->pdfDocument();
        ASSERT_TRUE(pdf);
        QString error;
        const QString text = TestSupport::pdftotextOf(pdf->data, &error);
        ASSERT_FALSE(text.isNull()) << error.toStdString();
        const QStringList whole{QStringLiteral("Description"), QStringLiteral("Amount ") + currency,
                                QStringLiteral("received"), payment->paymentAmountString(),
                                payment->amountString(dec("1049999999.9")), payment->unallocatedAmountString()};
        // phrasesCutShort lists each phrase not found whole; joined, an empty string means none
        // was cut, and the full text is printed on failure.
        EXPECT_EQ(TestSupport::phrasesCutShort(text, whole).join(QStringLiteral(" | ")).toStdString(), "") << text.toStdString();
    }
}

// The receipt prints amounts formatted in the payment's currency, and a payment date that is
// stamped when it is first read.
TEST_F(PaymentSettlementTest, TheReceiptShowsAmountsInThePaymentsCurrencyAndTheDateReceived)
{
    auto payment = paymentOf("1234.5");
    allocate(*payment, document("1000"), "1000");
    // No date is stored before the receipt is rendered.
    ASSERT_EQ(payment->objectData().value(QStringLiteral("paymentDate")).toLongLong(), 0) << "date never read";

    const auto pdf = payment->pdfDocument();
    ASSERT_TRUE(pdf);
    const QString text = TestSupport::pdfPageTexts(pdf->data).join(QLatin1Char('\n'));
    for (const QString &amount : {payment->paymentAmountString(), payment->amountString(dec("1000")),
                                  payment->unallocatedAmountString()}) {
        EXPECT_TRUE(TestSupport::pdfTextContains(text, amount)) << amount.toStdString() << " in\n" << text.toStdString();
    }
    // The unformatted amount must not appear anywhere.
    EXPECT_FALSE(TestSupport::pdfTextContains(text, QStringLiteral("1234.5"))) << "no raw amount";

    // Stamped as the getter does, and printed.
    const auto stored = ZVBRPayment::paymentWithID(payment->paymentID());
    // Rendering read the date, which stamped it on the stored record.
    ASSERT_NE(stored->objectData().value(QStringLiteral("paymentDate")).toLongLong(), 0);
    // The expected date is the stored date in local time, in the locale's short format.
    const QString date = QLocale().toString(stored->paymentDate().toLocalTime().date(), QLocale::ShortFormat);
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("Date received ") + date)) << text.toStdString();
}
