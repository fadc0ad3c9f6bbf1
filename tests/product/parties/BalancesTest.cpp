/*
 * Checks the outstanding balances and totals of a job (objective, opportunity, project) and of the
 * parties (person, organisation), in the primary currency and in others. The figures are read by
 * direct calls, through the host-record functions and by key. SetUp adds USD at 2 and NZD at 1.5,
 * makes the five invoices and two supplier orders in the table below, pays some through allocated
 * payments, and leaves 30 incoming and 15 outgoing unallocated. Two rounding paths show up: the
 * objective rounds each converted amount before summing, while the opportunity sums unrounded and
 * rounds once, so their results can differ by a cent.
 */
#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "GWContact+ZVBR.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization+ZVBR.h"
#include "GWOrganization.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "ZVBRContact.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjective.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRoundingHandler.h"

#include <ostream>

// Failures show amounts and texts, not bytes.
inline void PrintTo(const Decimal &value, std::ostream *out)
{
    *out << value.toString().toStdString();
}
// gtest finds PrintTo overloads by name when it prints values for a failure. The quotes make empty
// text and leading or trailing spaces visible.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// A list prints joined in brackets, so a missing or extra name is easy to spot.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

// A job and two parties with documents in the primary currency (AUD) and in US dollars
// (2 to the AUD), some part paid, one overpaid, one paid in full:
//
//   invoice          currency  total   paid  outstanding  in AUD
//   audPartPaid      AUD       100      40     60          60
//   usdOdd           USD        50.01    -     50.01       25.005
//   usdCent          USD         0.01    -      0.01        0.005
//   audOverpaid      AUD        50      70    -20         -20
//   audPaid          AUD        30      30      0           0
//
//   supplier order
//   audOrder         AUD       200      50    150         150
//   usdOrder         USD        20       -     20          10
//
// The invoices belong to the sample opportunity and are sent to the sample person; the
// supplier orders are made for the opportunity and placed with the sample organisation.
class BalancesTest : public PartiesFixture
{
protected:
    // The currencies must exist before any document uses them, since the document helper expects
    // setCurrencyCode to succeed.
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // USD amounts are halved in AUD, so 50.01 becomes 25.005 and 20 becomes 10. NZD matters
        // only to the tests on foreign and inactive currencies.
        addCurrency("USD", "2");
        addCurrency("NZD", "1.5");
        audPartPaid = document(ZVBRDocument::Invoice, "AUD", "100", "40");
        usdOdd = document(ZVBRDocument::Invoice, "USD", "50.01");
        usdCent = document(ZVBRDocument::Invoice, "USD", "0.01");
        audOverpaid = document(ZVBRDocument::Invoice, "AUD", "50", "70");
        audPaid = document(ZVBRDocument::Invoice, "AUD", "30", "30");
        audOrder = document(ZVBRDocument::SupplierOrder, "AUD", "200", "50");
        usdOrder = document(ZVBRDocument::SupplierOrder, "USD", "20");
        // Unallocated money of the two parties.
        payment(db->person, ZVBRPayment::Incoming, "30");
        payment(db->organization, ZVBRPayment::Outgoing, "15");
    }

    // Makes an estimate on the sample opportunity and turns it into a document of the given type
    // and currency with one custom line of the total. If paid is given, a payment of that amount
    // is made by or to the matching party and allocated in full to the document.
    std::shared_ptr<ZVBRDocument> document(unsigned type, const char *currency, const char *total,
                                           const char *paid = nullptr)
    {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        // The name joins the type, currency and total, so names() can tell the documents apart in
        // comparisons.
        estimate->setName(QStringLiteral("%1 %2 %3")
                              .arg(type)
                              .arg(QString::fromLatin1(currency), QString::fromLatin1(total)));
        estimate->setOpportunity(db->opportunity);
        if (type == ZVBRDocument::Invoice)
            estimate->setSendTo(db->person);
        // The estimate is saved before initWithEstimate wraps it.
        save();
        auto made = ZVBRDocument::initWithEstimate(estimate);
        EXPECT_TRUE(made);
        made->setDocumentTypeCode(type);
        EXPECT_TRUE(made->setCurrencyCode(QString::fromLatin1(currency)));
        if (type == ZVBRDocument::SupplierOrder)
            made->setPrimaryContact(db->organization);
        auto line = ZVBRLineItem::createCustomLineItemForDocument(made);
        EXPECT_TRUE(line);
        EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(QString::fromLatin1(currency)));
        line->setCostOfGoods(dec(total)); // supplier orders are priced at cost
        // Setting both the cost and the sale price to the total makes invoices and supplier orders
        // alike carry that amount.
        line->setSalePrice(dec(total));
        save();
        if (paid) {
            const bool incoming = type == ZVBRDocument::Invoice;
            // Converting to std::shared_ptr<DLPObject> gives both arms of the conditional one
            // common type.
            auto money
                = payment(incoming ? std::shared_ptr<DLPObject>(db->person) : db->organization,
                          incoming ? ZVBRPayment::Incoming : ZVBRPayment::Outgoing, paid);
            // The same allocation is added to the payment and to the document, so each side sees
            // it. The payment's unallocated amount then drops to 0, which the check below
            // confirms.
            auto allocation = std::make_shared<ZVBRPaymentAllocation>();
            allocation->setPayment(money.get());
            allocation->setEstimate(estimate);
            allocation->setAllocatedAmount(dec(paid));
            money->addToPaymentAllocations(*allocation);
            made->addToPaymentAllocations(*allocation);
            EXPECT_EQ(money->unallocatedAmount(), Decimal(0));
        }
        return made;
    }

    // Every payment is in AUD, the primary currency, whatever the document it is allocated to.
    std::shared_ptr<ZVBRPayment> payment(const std::shared_ptr<DLPObject> &party, unsigned type,
                                         const char *amount)
    {
        auto made = ZVBRPayment::createPaymentForContact(party, type);
        EXPECT_TRUE(made);
        made->setPaymentAmount(dec(amount));
        made->setCurrencyCode(QStringLiteral("AUD"));
        save();
        return made;
    }

    // Sorted names make the comparison independent of the order in which the documents come back.
    static QStringList names(const QList<std::shared_ptr<ZVBRDocument>> &documents)
    {
        QStringList list;
        for (const auto &d : documents)
            list << d->nativeEstimate()->name();
        std::sort(list.begin(), list.end());
        return list;
    }

    std::shared_ptr<ZVBRDocument> audPartPaid, usdOdd, usdCent, audOverpaid, audPaid, audOrder,
        usdOrder;
};

} // namespace

TEST_F(BalancesTest, DocumentsAreWhatTheTableSays)
{
    const struct
    {
        const char *name;
        std::shared_ptr<ZVBRDocument> document;
        const char *outstanding;
    } cases[] = {{"audPartPaid", audPartPaid, "60"}, {"usdOdd", usdOdd, "50.01"},
                 {"usdCent", usdCent, "0.01"},       {"audOverpaid", audOverpaid, "-20"},
                 {"audPaid", audPaid, "0"},          {"audOrder", audOrder, "150"},
                 {"usdOrder", usdOrder, "20"}};
    // A document's balance stays in its own currency: usdOdd owes 50.01 dollars, not 25.005. An
    // overpayment makes the balance negative, as in 50 - 70 = -20.
    for (const auto &c : cases)
        EXPECT_EQ(c.document->outstandingBalance(), dec(c.outstanding)) << c.name;
}

TEST_F(BalancesTest, OutstandingInvoicesAreThoseWithMoneyStillDue)
{
    // An invoice is due only while its balance is positive, so the overpaid (-20) and paid (0)
    // invoices drop out. Supplier orders are not invoices.
    const QStringList due = names({audPartPaid, usdOdd, usdCent});
    auto objective = ZVBRObjective::initForProject(db->project);
    EXPECT_EQ(names(objective->outstandingInvoices()), due);
    EXPECT_EQ(names(zvbrOutstandingInvoices(*db->opportunity)), due);
    EXPECT_EQ(names(zvbrOutstandingInvoices(*db->project)), due);
    EXPECT_EQ(names(ZVBRContact::contactForObject(db->person)->outstandingInvoices()), due);
    EXPECT_EQ(names(zvbrOutstandingInvoices(*db->person)), due);
    // No invoice is sent to the organisation, so its list is empty.
    EXPECT_TRUE(zvbrOutstandingInvoices(*db->organization).isEmpty());
}

TEST_F(BalancesTest, JobBalancesInThePrimaryCurrency)
{
    // The objective rounds each invoice's primary-currency amount first (25.005 -> 25.01,
    // 0.005 -> 0.01); the opportunity sums unrounded and rounds once. Neither counts the
    // overpaid invoice, both count every supplier order.
    auto objective = ZVBRObjective::initForProject(db->project);
    // The same figures are checked through a ZVBRDayliteBridgingObject reference as well as on the
    // objective itself.
    ZVBRDayliteBridgingObject &seenByTheTables = *objective;
    // 60 + 25.01 + 0.01 = 85.02, with the overpaid invoice left out.
    EXPECT_EQ(seenByTheTables.outstandingSaleBalance(), dec("85.02"));
    // 150 + 20 / 2 = 160, counting both supplier orders.
    EXPECT_EQ(seenByTheTables.outstandingPurchaseBalance(), dec("160"));
    EXPECT_EQ(objective->outstandingSaleBalanceString(), "$85.02");

    // 60 + 25.005 + 0.005 sums to exactly 85.01, so the single rounding changes nothing here.
    EXPECT_EQ(zvbrOutstandingSaleBalance(*db->opportunity), dec("85.01"));
    EXPECT_EQ(zvbrOutstandingPurchaseBalance(*db->opportunity), dec("160"));
    EXPECT_EQ(zvbrOutstandingSaleBalanceString(*db->opportunity), "$85.01");
    EXPECT_EQ(zvbrOutstandingSaleBalance(*db->project), dec("85.01"));
    EXPECT_EQ(zvbrOutstandingPurchaseBalance(*db->project), dec("160"));

    EXPECT_EQ(decimalFromVariant(objective->valueForKey("outstandingSaleBalance")), dec("85.02"));
    EXPECT_EQ(decimalFromVariant(objective->valueForKey("outstandingPurchaseBalance")), dec("160"));
    EXPECT_EQ(objective->valueForKey("outstandingSaleBalanceString"), "$85.02");
    // @count over outstandingInvoices gives 3 as a qint64.
    EXPECT_EQ(KVC::valueForKeyPath(KVC::wrap(objective), "outstandingInvoices.@count"),
              QVariant(qint64(3)));
}

TEST_F(BalancesTest, JobBalancesInAForeignSalesCurrency)
{
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    ASSERT_TRUE(objective->setCurrencyCode(QStringLiteral("NZD")));
    // A foreign currency is written with its own symbol and a no-break space.
    // 85.02 x 1.5 and 85.01 x 1.5 = 127.515, rounded once.
    EXPECT_EQ(objective->outstandingSaleBalance(), dec("127.53"));
    // The purchase balance converts the same way: 160 x 1.5 = 240.
    EXPECT_EQ(objective->outstandingPurchaseBalance(), dec("240"));
    EXPECT_EQ(zvbrOutstandingSaleBalance(*db->opportunity), dec("127.52"));
    EXPECT_EQ(zvbrOutstandingPurchaseBalance(*db->opportunity), dec("240"));
    EXPECT_EQ(objective->outstandingSaleBalanceString(), QStringLiteral("NZ$\u00A0127.53"));
    EXPECT_EQ(zvbrOutstandingSaleBalanceString(*db->opportunity),
              QStringLiteral("NZ$\u00A0127.52"));
}

TEST_F(BalancesTest, ExcludingFormsCountEveryOtherInvoiceOverpaidOnesIncluded)
{
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    // Each case leaves one document out of the sale balance. The by-document and by-estimateID
    // forms must give the same string.
    const struct
    {
        const char *name;
        std::shared_ptr<ZVBRDocument> left;
        const char *objective; // each invoice rounded first
        const char *opportunity; // rounded once
    } cases[] = {
        // 25.01 + 0.01 - 20 + 0, and 25.005 + 0.005 - 20 + 0
        {"the part-paid invoice", audPartPaid, "$5.02", "$5.01"},
        // 60 + 0.01 - 20 + 0, and 60 + 0.005 - 20 + 0 = 40.005
        {"a dollar invoice", usdOdd, "$40.01", "$40.01"},
        // the overpaid invoice no longer lowers the rest: 60 + 25.01 + 0.01 + 0
        {"the overpaid invoice", audOverpaid, "$85.02", "$85.01"},
        // a supplier order is no invoice: everything counts, -20 included
        {"a supplier order", audOrder, "$65.02", "$65.01"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(objective->outstandingSaleBalanceStringExcludingDocument(*c.left), c.objective)
            << c.name;
        EXPECT_EQ(objective->outstandingSaleBalanceStringExcludingDocumentID(c.left->estimateID()),
                  c.objective)
            << c.name;
        EXPECT_EQ(zvbrOutstandingSaleBalanceStringExcludingInvoice(*db->opportunity, *c.left),
                  c.opportunity)
            << c.name;
        EXPECT_EQ(zvbrOutstandingSaleBalanceStringExcludingEstimateID(*db->opportunity,
                                                                      c.left->estimateID()),
                  c.opportunity)
            << c.name;
    }

    // In NZD the objective's 5.02 x 1.5 is 7.53, while the opportunity's 5.01 x 1.5 = 7.515 rounds
    // to 7.52.
    ASSERT_TRUE(objective->setCurrencyCode(QStringLiteral("NZD")));
    EXPECT_EQ(objective->outstandingSaleBalanceStringExcludingDocument(*audPartPaid),
              QStringLiteral("NZ$\u00A07.53"));
    EXPECT_EQ(zvbrOutstandingSaleBalanceStringExcludingInvoice(*db->opportunity, *audPartPaid),
              QStringLiteral("NZ$\u00A07.52"));
}

TEST_F(BalancesTest, PartyBalancesCountEveryInvoiceAndRoundOnce)
{
    // 60 + 25.005 + 0.005 - 20 + 0 = 65.01; 30 unallocated on incoming payments.
    const auto person = ZVBRContact::contactForObject(db->person);
    // The person is also checked through its ZVBRDayliteBridgingObject reference, which must
    // answer the same figures.
    ZVBRDayliteBridgingObject &seenByTheTables = *person;
    EXPECT_EQ(seenByTheTables.outstandingSaleBalance(), dec("65.01"));
    EXPECT_EQ(person->outstandingIncomingPaymentBalance(), dec("30"));
    // The total subtracts the unallocated incoming 30: 65.01 - 30 = 35.01.
    EXPECT_EQ(person->outstandingSaleTotal(), dec("35.01"));
    EXPECT_EQ(seenByTheTables.outstandingPurchaseBalance(), Decimal(0))
        << "the person supplies nothing";

    // 150 + 10 on supplier orders; 15 unallocated on outgoing payments.
    const auto organization = ZVBRContact::contactForObject(db->organization);
    EXPECT_EQ(organization->outstandingPurchaseBalance(), dec("160"));
    // 160 less the 15 unallocated on outgoing payments gives 145.
    EXPECT_EQ(organization->outstandingPurchaseTotal(), dec("145"));
    EXPECT_EQ(organization->outstandingSaleBalance(), Decimal(0)) << "no invoices are sent to it";

    EXPECT_EQ(decimalFromVariant(person->valueForKey("outstandingSaleBalance")), dec("65.01"));
    EXPECT_EQ(decimalFromVariant(person->valueForKey("outstandingSaleTotal")), dec("35.01"));
    EXPECT_EQ(decimalFromVariant(organization->valueForKey("outstandingPurchaseBalance")),
              dec("160"));
    EXPECT_EQ(decimalFromVariant(organization->valueForKey("outstandingPurchaseTotal")),
              dec("145"));
    EXPECT_EQ(KVC::valueForKeyPath(KVC::wrap(person), "outstandingInvoices.@count"),
              QVariant(qint64(3)));
}

// The host-record functions on the person and the organisation give the same figures as their
// contacts, with 0 on the side where a party has nothing.
TEST_F(BalancesTest, HostRecordsAnswerAsTheirContact)
{
    EXPECT_EQ(zvbrOutstandingSaleBalance(*db->person), dec("65.01"));
    EXPECT_EQ(zvbrOutstandingSaleTotal(*db->person), dec("35.01"));
    EXPECT_EQ(zvbrOutstandingPurchaseBalance(*db->person), Decimal(0));
    EXPECT_EQ(zvbrOutstandingPurchaseTotal(*db->person), Decimal(0));
    EXPECT_EQ(zvbrOutstandingSaleBalance(*db->organization), Decimal(0));
    EXPECT_EQ(zvbrOutstandingPurchaseBalance(*db->organization), dec("160"));
    EXPECT_EQ(zvbrOutstandingPurchaseTotal(*db->organization), dec("145"));
    EXPECT_EQ(zvbrOutstandingSaleTotal(*db->organization), Decimal(0));
}

TEST_F(BalancesTest, AmountsWhoseCurrencyIsNoLongerInUseKeepItsLastRate)
{
    // A currency that is no longer active keeps its last rate for the amounts kept in it:
    // its invoice is still owed, never left out nor counted as dollars of the primary.
    const Decimal objectiveBefore
        = ZVBRObjective::initForOpportunity(db->opportunity)->outstandingSaleBalance().value();
    const Decimal jobBefore = zvbrOutstandingSaleBalance(*db->opportunity).value();
    // The new NZD invoice of 1000 must raise the balance while NZD is active; the ASSERT_GT below
    // proves it is counted before the currency is switched off.
    auto inactive = document(ZVBRDocument::Invoice, "NZD", "1000");
    const Decimal objectiveWith
        = ZVBRObjective::initForOpportunity(db->opportunity)->outstandingSaleBalance().value();
    const Decimal jobWith = zvbrOutstandingSaleBalance(*db->opportunity).value();
    const Decimal personWith = zvbrOutstandingSaleBalance(*db->person).value();
    ASSERT_GT(objectiveWith, objectiveBefore);
    auto nzd = ZVBRCurrency::currencyWithCode(QStringLiteral("NZD"));
    // The currency is deactivated and saved, and isOfferedForNewAmounts being false confirms it is
    // out of use.
    nzd->setActive(false);
    ASSERT_TRUE(nzd->saveChanges());
    ASSERT_FALSE(ZVBRCurrency::currencyWithCode(QStringLiteral("NZD"))->isOfferedForNewAmounts());

    // Figures unchanged after the deactivation show that the invoice is still counted at NZD's
    // last rate.
    EXPECT_EQ(ZVBRObjective::initForOpportunity(db->opportunity)->outstandingSaleBalance(),
              objectiveWith);
    EXPECT_EQ(zvbrOutstandingSaleBalance(*db->opportunity), jobWith);
    EXPECT_EQ(zvbrOutstandingSaleBalance(*db->person), personWith);
    EXPECT_GT(jobWith, jobBefore);

    // A job whose own currency is out of use shows its figures in that currency, at its
    // last rate.
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    ASSERT_TRUE(objective->setCurrencyCode(QStringLiteral("NZD")));
    const Decimal inNZD
        = ZVBRLocalHelper::defaultRoundingHandler().round(objectiveWith * dec("1.5"));
    EXPECT_EQ(objective->outstandingSaleBalance(), inNZD);
    EXPECT_TRUE(objective->outstandingSaleBalanceString().contains(QStringLiteral("NZ")))
        << objective->outstandingSaleBalanceString().toStdString();
}

// A project with no opportunity reports no invoices and zero balances, and asking for them must
// not create an opportunity, which the last check confirms.
TEST_F(BalancesTest, ProjectWithoutOpportunityHasNothingOutstandingAndMakesNoOpportunity)
{
    auto project = context().create<GWProject>(QStringLiteral("Project"));
    save();
    EXPECT_TRUE(zvbrOutstandingInvoices(*project).isEmpty());
    EXPECT_EQ(zvbrOutstandingSaleBalance(*project), Decimal(0));
    EXPECT_EQ(zvbrOutstandingPurchaseBalance(*project), Decimal(0));
    EXPECT_FALSE(project->opportunity());
}

// Each zvbr key on a host record gives the same figure as the direct call, for example 85.01 from
// the opportunity and from the project.
TEST_F(BalancesTest, ReportTemplatesReadTheFiguresOnTheHostRecordsByKey)
{
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> record;
        const char *key;
        const char *amount;
    } cases[] = {
        {"opportunity sale", db->opportunity, "zvbrOutstandingSaleBalance", "85.01"},
        {"opportunity purchase", db->opportunity, "zvbrOutstandingPurchaseBalance", "160"},
        {"project sale", db->project, "zvbrOutstandingSaleBalance", "85.01"},
        {"project purchase", db->project, "zvbrOutstandingPurchaseBalance", "160"},
        {"person sale", db->person, "zvbrOutstandingSaleBalance", "65.01"},
        {"person sale total", db->person, "zvbrOutstandingSaleTotal", "35.01"},
        {"person incoming", db->person, "zvbrOutstandingIncomingPaymentBalance", "30"},
        {"organisation purchase", db->organization, "zvbrOutstandingPurchaseBalance", "160"},
        {"organisation purchase total", db->organization, "zvbrOutstandingPurchaseTotal", "145"},
        {"organisation sale", db->organization, "zvbrOutstandingSaleBalance", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decimalFromVariant(c.record->valueForKey(QString::fromLatin1(c.key))),
                  dec(c.amount))
            << c.name;

    EXPECT_EQ(db->opportunity->valueForKey("zvbrOutstandingSaleBalanceString"), "$85.01");
    EXPECT_EQ(KVC::valueForKeyPath(KVC::wrap(db->opportunity), "zvbrOutstandingInvoices.@count"),
              QVariant(qint64(3)));
    // zvbrSupplierOrders counts both supplier orders on the project, in AUD and in USD.
    EXPECT_EQ(KVC::valueForKeyPath(KVC::wrap(db->project), "zvbrSupplierOrders.@count"),
              QVariant(qint64(2)));
    EXPECT_EQ(KVC::valueForKeyPath(KVC::wrap(db->person), "zvbrOutstandingInvoices.@count"),
              QVariant(qint64(3)));
    // zvbrPrimaryContact read by key on the project unwraps to the opportunity's primary contact.
    EXPECT_EQ(KVC::unwrap<DLPObject>(db->project->valueForKey("zvbrPrimaryContact")),
              zvbrPrimaryContact(*db->opportunity));
    // An unknown key gives an invalid QVariant rather than a zero amount.
    EXPECT_FALSE(db->person->valueForKey("zvbrNoSuchFigure").isValid());
}
