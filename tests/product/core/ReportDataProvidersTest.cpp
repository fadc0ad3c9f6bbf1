/*
 * Builds report data in a sample database and checks the maps that ZVBRLocalHelper's report
 * functions return: aged debtors and creditors, supplier order and won quote lines, sales
 * summaries and project status rows. The fixture's helpers make and save the data each test needs,
 * against a fake clock held at `now`: organizations, documents built over a new estimate with one
 * untaxed line, payments allocated to a document, payment plan instalments and currency rates.
 * Each test makes its data first, then calls one report function and compares the returned group
 * or row keys. The anonymous helpers parse decimal literals, read a decimal key from a group, and
 * find a group by contact name.
 */
#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "DocumentsFixture.h"
#include "FakeClock.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWSourceList.h"
#include "KeyValueCoding.h"
#include "Logging.h"
#include "ReferenceDate.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocalHelper+Reports.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRetainerPayment.h"

#include <QTimeZone>

namespace {

// Dereferences the parsed optional directly, so it is only used with literal texts that parse as
// decimals.
Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

Decimal amountOf(const QVariantMap &group, const char *key)
{
    // A missing or non-decimal key gives -999999, which no test expects, so an absent bucket fails
    // the comparison instead of passing as zero.
    return decimalFromVariant(group.value(QString::fromLatin1(key))).value_or(D("-999999"));
}

QVariantMap groupNamed(const QVariantList &groups, const QString &name)
{
    // The first group whose contact name matches wins. With none, the map is empty: tests check
    // that with isEmpty, and amountOf then returns its sentinel.
    for (const QVariant &group : groups) {
        if (group.toMap().value(QStringLiteral("contactName")).toString() == name)
            return group.toMap();
    }
    return {};
}

} // namespace

// The sample database, signed in, on a fixed day: 15 June 2026.
class ReportDataProviders : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        // The clock is set after the base setup so that the report code counts days from the same
        // instant the helpers offset their dates from.
        DocumentsFixture::SetUp();
        clock.set(now);
    }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
    // functions returning void.
    std::shared_ptr<GWOrganization> party(const QString &name)
    {
        auto organization = db->context().create<GWOrganization>(QStringLiteral("Organization"));
        organization->setName(name);
        EXPECT_TRUE(save());
        return organization;
    }

    // A saved document of the type for the party (accounting contact), one untaxed line
    // worth `amount` (its cost on a supplier order), due `dueDaysAgo` days before today.
    std::shared_ptr<ZVBRDocument> document(unsigned type, const std::shared_ptr<DLPObject> &contact, const char *amount,
                                           qint64 dueDaysAgo, const char *currency = nullptr,
                                           const std::shared_ptr<GWOpportunity> &opportunity = nullptr)
    {
        // Every document's estimate is created 20 days before today. That lies inside a 30-day
        // period ending today but outside a 10-day one, which the won-quote checks rely on.
        auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setCreateDate(now.addDays(-20));
        // The opportunity is linked on the estimate before the document is made from it, so the
        // document inherits it.
        if (opportunity)
            estimate->setOpportunity(opportunity);
        EXPECT_TRUE(save());
        auto made = ZVBRDocument::initWithEstimate(estimate);
        made->setDocumentTypeCode(type);
        // A null contact leaves the document without a party; such documents make up the
        // "Unlinked" group of the aged reports.
        if (contact) {
            made->setPrimaryContact(contact);
            made->setBillingContact(contact);
        }
        // A negative `dueDaysAgo` puts the due date in the future: -10 is ten days from now.
        made->setDueDate(now.addDays(-dueDaysAgo));
        auto line = ZVBRLineItem::createCustomLineItemForDocument(made);
        // With no tax, the document's balance equals `amount`, so tests can compare balances with
        // the literal they passed.
        line->setTaxID(QVariant());
        // As stored: a document may be in a currency that has since lost its rate (or never had
        // one, from an earlier version), which a new document is no longer let take. Its line
        // follows where the currency converts.
        if (currency)
            made->setCurrencyCode(QString::fromLatin1(currency), ZVBRDocument::CurrencyChoice::KeptFromParent);
        // Only supplier orders get a cost of goods. That is where the 300 in the creditors report
        // comes from.
        if (type == ZVBRDocument::SupplierOrder)
            line->setCostOfGoods(D(amount));
        line->setSalePrice(D(amount));
        EXPECT_TRUE(save());
        return made;
    }

    void pay(ZVBRDocument &document, const char *amount)
    {
        // The payment is always made for the sample organization, whatever the document's party.
        // Only the allocation ties it to the document.
        auto payment = ZVBRPayment::createPaymentForContact(db->organization, 1);
        ASSERT_TRUE(payment);
        // Dated yesterday, so the payment lies within any period that ends today.
        payment->setPaymentDate(now.addDays(-1));
        auto allocation = std::make_shared<ZVBRPaymentAllocation>();
        allocation->setPayment(payment.get());
        allocation->setEstimate(document.estimate());
        allocation->setAllocatedAmount(D(amount));
        // The allocation is added to both the payment and the document before the single save, so
        // each side sees it.
        payment->addToPaymentAllocations(*allocation);
        document.addToPaymentAllocations(*allocation);
        ASSERT_TRUE(save());
    }

    // One payment plan entry: its date in whole seconds from the reference date, its amount as a
    // variant decimal, and an empty comment.
    QVariantMap instalment(qint64 dueDaysAgo, const char *amount) const
    {
        return {{QStringLiteral("date"), ReferenceDate::wholeSecondsFromDate(now.addDays(-dueDaysAgo))},
                {QStringLiteral("amount"), toVariant(D(amount))},
                {QStringLiteral("comments"), QString()}};
    }

    void useRate(const char *code, const char *rate)
    {
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        ASSERT_TRUE(currency);
        // The currency is activated as well as given a rate, and each step is asserted, so a
        // missing currency stops the test instead of ageing unconverted amounts.
        currency->setActive(true);
        ASSERT_TRUE(currency->setRate(D(rate)));
        ASSERT_TRUE(currency->saveChanges());
    }

    // A fixed UTC instant, so day counts do not shift with the local time zone.
    const QDateTime now = QDateTime(QDate(2026, 6, 15), QTime(9, 0), QTimeZone::utc());
    FakeClock clock;
};

// The cases mark the bucket edges: -1 is not yet due, 0 to 31 days fall in 0-30, 32 to 61 in
// 31-60, 62 to 91 in 61-90, and 92 or more in over90.
TEST_F(ReportDataProviders, AgeKeysFollowTheDaysSinceTheDueDate)
{
    const struct
    {
        qint64 dueDaysAgo;
        const char *key;
    } cases[] = {
        {-1, "notYetDue"}, {0, "0-30"}, {1, "0-30"}, {31, "0-30"}, {32, "31-60"},
        {61, "31-60"}, {62, "61-90"}, {91, "61-90"}, {92, "over90"}, {400, "over90"},
    };
    // Each case gets its own party, so each group holds exactly the one invoice of 100.
    for (const auto &c : cases)
        document(ZVBRDocument::Invoice, party(QStringLiteral("Due %1").arg(c.dueDaysAgo)), "100", c.dueDaysAgo);

    const QVariantList groups = ZVBRLocalHelper::agedDebtorsReportData();
    for (const auto &c : cases) {
        const QVariantMap group = groupNamed(groups, QStringLiteral("Due %1").arg(c.dueDaysAgo));
        SCOPED_TRACE(testing::Message() << "due " << c.dueDaysAgo << " days ago");
        ASSERT_FALSE(group.isEmpty());
        // Every bucket but the expected one must read as a default Decimal, so an amount counted
        // twice or in a neighbouring bucket fails.
        for (const char *key : {"notYetDue", "0-30", "31-60", "61-90", "over90"})
            EXPECT_EQ(amountOf(group, key), QLatin1String(key) == QLatin1String(c.key) ? D("100") : Decimal()) << key;
        EXPECT_EQ(amountOf(group, "balance"), D("100"));
        EXPECT_EQ(group.value(QStringLiteral("invoices")).toList().size(), 1);
    }
    // The extreme day counts still map to the end buckets instead of failing.
    EXPECT_EQ(ZVBRLocalHelper::ageKeyForDays(std::numeric_limits<qint64>::min()), QStringLiteral("notYetDue"));
    EXPECT_EQ(ZVBRLocalHelper::ageKeyForDays(std::numeric_limits<qint64>::max()), QStringLiteral("over90"));
}

TEST_F(ReportDataProviders, InstalmentsAgeByTheirOwnDatesAndPaymentsSettleTheEarliest)
{
    const auto owing = party(QStringLiteral("Instalments"));
    // 40 due 45 days ago and 60 due in 10 days, 50 paid: the first is settled, 10 of the
    // second too, and the other 50 are not due yet.
    auto planned = document(ZVBRDocument::Invoice, owing, "100", 5);
    planned->setPaymentPlanData({instalment(45, "40"), instalment(-10, "60")});
    ASSERT_TRUE(save());
    pay(*planned, "50");

    // The plan covers 60 of 100: the uncovered 40 ages by the document's due date.
    const auto uncovered = party(QStringLiteral("Uncovered"));
    auto partial = document(ZVBRDocument::Invoice, uncovered, "100", 70);
    partial->setPaymentPlanData({instalment(40, "30"), instalment(-5, "30")});
    ASSERT_TRUE(save());

    // Paid beyond the instalments: the 10 over them reduces the uncovered rest, so what is
    // aged is the outstanding 30, not 40.
    const auto overpaid = party(QStringLiteral("Beyond the plan"));
    auto beyond = document(ZVBRDocument::Invoice, overpaid, "100", 70);
    beyond->setPaymentPlanData({instalment(10, "30"), instalment(8, "30")});
    ASSERT_TRUE(save());
    pay(*beyond, "70");

    const QVariantList groups = ZVBRLocalHelper::agedDebtorsReportData();
    // The plan covers the whole 100, so no amount is left to age by the document's own due date 5
    // days ago.
    const QVariantMap a = groupNamed(groups, QStringLiteral("Instalments"));
    EXPECT_EQ(amountOf(a, "notYetDue"), D("50"));
    EXPECT_EQ(amountOf(a, "31-60"), Decimal());
    EXPECT_EQ(amountOf(a, "0-30"), Decimal()) << "nothing is left for the due date";
    EXPECT_EQ(amountOf(a, "balance"), D("50"));

    const QVariantMap b = groupNamed(groups, QStringLiteral("Uncovered"));
    // The 30 due 40 days ago lands in 31-60 and the 30 due in 5 days is not yet due. The uncovered
    // 40 is due 70 days ago, so it lands in 61-90.
    EXPECT_EQ(amountOf(b, "31-60"), D("30"));
    EXPECT_EQ(amountOf(b, "notYetDue"), D("30"));
    EXPECT_EQ(amountOf(b, "61-90"), D("40"));
    EXPECT_EQ(amountOf(b, "balance"), D("100"));

    const QVariantMap c = groupNamed(groups, QStringLiteral("Beyond the plan"));
    // Instalments due 10 and 8 days ago total 60. The 70 paid settles both and takes 10 off the
    // uncovered 40, leaving 30 in 61-90.
    EXPECT_EQ(amountOf(c, "0-30"), Decimal());
    EXPECT_EQ(amountOf(c, "61-90"), D("30"));
    EXPECT_EQ(amountOf(c, "balance"), beyond->outstandingBalance());
}

TEST_F(ReportDataProviders, GroupsByAccountingContactSortedByName)
{
    // Made out of name order, so the sorted result cannot come from creation order.
    const auto zulu = party(QStringLiteral("Zulu Traders"));
    const auto alpha = party(QStringLiteral("Alpha Supplies"));
    document(ZVBRDocument::Invoice, zulu, "10", 0);
    document(ZVBRDocument::Invoice, zulu, "20", 40);
    document(ZVBRDocument::Invoice, alpha, "5", 0);
    // Two invoices with no party, 7 and 8, form a single "Unlinked" group with a balance of 15.
    document(ZVBRDocument::Invoice, nullptr, "7", 0);
    document(ZVBRDocument::Invoice, nullptr, "8", 0);
    auto settled = document(ZVBRDocument::Invoice, party(QStringLiteral("Settled")), "100", 0);
    pay(*settled, "100");
    // A supplier order is no debt of a customer.
    document(ZVBRDocument::SupplierOrder, alpha, "300", 0);

    const QVariantList groups = ZVBRLocalHelper::agedDebtorsReportData();
    QStringList names;
    for (const QVariant &group : groups)
        names << group.toMap().value(QStringLiteral("contactName")).toString();
    // "Unlinked" sorts among the party names like any other name, between Alpha and Zulu.
    EXPECT_EQ(names, (QStringList {"Alpha Supplies", "Unlinked", "Zulu Traders"})) << "fully paid is in no group";

    const QVariantMap unlinked = groupNamed(groups, QStringLiteral("Unlinked"));
    // The no-party group is keyed by its name and carries no contact, while a party's group is
    // keyed by its reference identifier.
    EXPECT_EQ(unlinked.value(QStringLiteral("key")).toString(), QStringLiteral("Unlinked"));
    EXPECT_FALSE(unlinked.contains(QStringLiteral("contact")));
    EXPECT_EQ(unlinked.value(QStringLiteral("invoices")).toList().size(), 2);
    EXPECT_EQ(amountOf(unlinked, "balance"), D("15"));

    const QVariantMap z = groupNamed(groups, QStringLiteral("Zulu Traders"));
    EXPECT_EQ(z.value(QStringLiteral("key")).toString(), zulu->stringReferenceIdentifier());
    EXPECT_EQ(KVC::unwrap<DLPObject>(z.value(QStringLiteral("contact"))), zulu);
    // Zulu's 10 due today is in 0-30 and its 20 due 40 days ago is in 31-60.
    EXPECT_EQ(amountOf(z, "0-30"), D("10"));
    EXPECT_EQ(amountOf(z, "31-60"), D("20"));
    EXPECT_EQ(amountOf(z, "balance"), D("30"));

    // The creditors report takes only the supplier order: one group holding its 300 cost.
    const QVariantList creditors = ZVBRLocalHelper::agedCreditorsReportData();
    ASSERT_EQ(creditors.size(), 1);
    EXPECT_EQ(amountOf(creditors.first().toMap(), "balance"), D("300"));
}

// A page lists the groups as they are made: making one weighs the documents of its party and
// of no party after it, so that a long page's first rows are written before its last documents
// are read.
TEST_F(ReportDataProviders, AgedGroupsAreMadeOneAtATimeInTheOrderListed)
{
    const auto zulu = party(QStringLiteral("Zulu Traders"));
    const auto alpha = party(QStringLiteral("Alpha Supplies"));
    const auto mike = party(QStringLiteral("Mike & Co"));
    document(ZVBRDocument::Invoice, zulu, "10", 0);
    document(ZVBRDocument::Invoice, alpha, "5", 0);
    document(ZVBRDocument::Invoice, mike, "7", 0);
    document(ZVBRDocument::Invoice, alpha, "6", 40);
    auto settled = document(ZVBRDocument::Invoice, party(QStringLiteral("Beta Settled")), "100", 0);
    pay(*settled, "100");

    // `figures` collects what has been weighed so far, so its size shows how many documents each
    // call to next has read.
    ZVBRAgedFigures figures;
    ZVBRAgedGroups groups(ZVBRDocument::Invoice, &figures);
    const auto first = groups.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(QStringLiteral("contactName")).toString(), QStringLiteral("Alpha Supplies"));
    EXPECT_EQ(first->value(QStringLiteral("invoices")).toList().size(), 2);
    EXPECT_EQ(amountOf(*first, "balance"), D("11"));
    // Alpha sorts first and has two invoices, 5 and 6, so making its group reads those two and no
    // others.
    EXPECT_EQ(figures.size(), 2) << "only the first party's documents were weighed";

    QStringList names {first->value(QStringLiteral("contactName")).toString()};
    while (const auto group = groups.next())
        names << group->value(QStringLiteral("contactName")).toString();
    EXPECT_EQ(names, (QStringList {"Alpha Supplies", "Mike & Co", "Zulu Traders"}));
    // The count ends at four, one fewer than the five invoices made, and the settled party yields
    // no group.
    EXPECT_EQ(figures.size(), 4);
    // Once every group has been made, next returns nothing.
    EXPECT_FALSE(groups.next());
}

TEST_F(ReportDataProviders, ForeignAmountsAreDividedByTheirRateAndRounded)
{
    useRate("EUR", "0.6");
    // The document is in EUR, so its 100 is converted to the primary currency at the 0.6 rate.
    document(ZVBRDocument::Invoice, party(QStringLiteral("Euro customer")), "100", 0, "EUR");
    auto planned = document(ZVBRDocument::Invoice, party(QStringLiteral("Euro plan")), "100", 0, "EUR");
    planned->setPaymentPlanData({instalment(0, "50"), instalment(-3, "50")});
    ASSERT_TRUE(save());

    const QVariantList groups = ZVBRLocalHelper::agedDebtorsReportData();
    // 100 / 0.6 = 166.666…
    EXPECT_EQ(amountOf(groupNamed(groups, QStringLiteral("Euro customer")), "0-30"), D("166.67"));
    // Each instalment converts on its own: 83.33 twice; the rest (166.67 - 166.66) ages too.
    const QVariantMap plan = groupNamed(groups, QStringLiteral("Euro plan"));
    EXPECT_EQ(amountOf(plan, "notYetDue"), D("83.33"));
    // The instalment due today ages in 0-30 together with the 0.01 remainder, since the document
    // is also due today: 83.33 + 0.01 = 83.34. The instalment due in three days gives the 83.33
    // not yet due.
    EXPECT_EQ(amountOf(plan, "0-30"), D("83.34"));
}

// A document kept in a currency the database cannot convert (stored by an earlier version)
// is still owed: it is aged at the rate its lines were priced at, never left out.
TEST_F(ReportDataProviders, ADocumentInACurrencyWithoutARateIsAgedAtItsLinesRate)
{
    const QString code = QStringLiteral("ZZZ");
    // A precondition: the code must really have no rate, or the test would prove nothing.
    ASSERT_FALSE(ZVBRCurrency::rateForCurrencyCode(code));
    auto rateless = document(ZVBRDocument::Invoice, party(QStringLiteral("Rateless")), "100", 0, "ZZZ");
    ASSERT_EQ(rateless->currencyCode(), code);
    document(ZVBRDocument::Invoice, party(QStringLiteral("Local")), "100", 0);
    const QVariantList groups = ZVBRLocalHelper::agedDebtorsReportData();
    EXPECT_EQ(amountOf(groupNamed(groups, QStringLiteral("Rateless")), "balance"), D("100"));
    // The rateless document shows the same 100 balance as one made in the local currency.
    EXPECT_EQ(amountOf(groupNamed(groups, QStringLiteral("Local")), "balance"), D("100"));
}

TEST_F(ReportDataProviders, SupplierOrderAndWonQuoteLinesOfThePeriod)
{
    const auto supplier = party(QStringLiteral("Timber Co"));
    // This order gets the line made by document() plus a second one, BEAM-2, so it yields two rows
    // within the 7-day period.
    auto due = document(ZVBRDocument::SupplierOrder, supplier, "40", 3, nullptr, db->opportunity);
    ZVBRLineItem::createCustomLineItemForDocument(due)->setIdCode(QStringLiteral("BEAM-2"));
    ASSERT_TRUE(save());
    // Due 30 days ago, this order falls before a period starting 7 days ago.
    document(ZVBRDocument::SupplierOrder, supplier, "40", 30); // before the period
    document(ZVBRDocument::Invoice, supplier, "40", 3);         // not a supplier order

    const QVariantList lines = ZVBRLocalHelper::supplierOrderLineItemsDataWithStartDate(now.addDays(-7), now);
    ASSERT_EQ(lines.size(), 2);
    const QVariantMap first = lines.first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("supplierName")).toString(), QStringLiteral("Timber Co"));
    // The primary objective of an opportunity's document is its project.
    EXPECT_EQ(first.value(QStringLiteral("objectiveName")).toString(), db->project->name());
    EXPECT_EQ(first.value(QStringLiteral("dueDate")).toDateTime().date(), now.addDays(-3).date());
    EXPECT_TRUE(decimalFromVariant(first.value(QStringLiteral("pendingQuantity"))).has_value());
    // Rows follow the order's line order, so the line added later comes last.
    EXPECT_EQ(lines.last().toMap().value(QStringLiteral("idCode")).toString(), QStringLiteral("BEAM-2"));

    // An order whose due date is only its default (none stored: its user has not edited it
    // since it was made) is due when it reads as due.
    auto unsaid = document(ZVBRDocument::SupplierOrder, supplier, "40", 0);
    // Clearing the stored due date leaves the order on its default due date, 14 days after
    // creation, as the next assertion confirms.
    ASSERT_TRUE(unsaid->estimate()->setStoredValue(QStringLiteral("dueDate"), QVariant()));
    ZVBRLineItem::createCustomLineItemForDocument(unsaid)->setIdCode(QStringLiteral("POST-9"));
    ASSERT_TRUE(save());
    const QDate dueDay = CalendarDay::dayOf(unsaid->createDate()).addDays(14);
    ASSERT_EQ(CalendarDay::dayOf(unsaid->dueDate()), dueDay);
    // Converts calendar days to stored dates and lists the line codes that the report returns for
    // that span.
    const auto codesDue = [](const QDate &from, const QDate &to) {
        QStringList codes;
        for (const QVariant &line : ZVBRLocalHelper::supplierOrderLineItemsDataWithStartDate(
                 CalendarDay::storedDate(from), CalendarDay::storedDate(to)))
            codes << line.toMap().value(QStringLiteral("idCode")).toString();
        return codes;
    };
    EXPECT_TRUE(codesDue(dueDay.addDays(-1), dueDay.addDays(1)).contains(QStringLiteral("POST-9")));
    // The estimate still has no stored due date after the report is read.
    EXPECT_FALSE(unsaid->estimate()->dueDate().isValid()) << "reading the report stores nothing";
    EXPECT_FALSE(codesDue(dueDay.addDays(1), dueDay.addDays(5)).contains(QStringLiteral("POST-9")))
        << "due before the period";

    // A won quote with an opportunity and a number. The open quote made next keeps its default
    // status and must not appear.
    auto won = document(ZVBRDocument::Quote, db->organization, "100", 0, nullptr, db->opportunity);
    won->setStatusString(QStringLiteral("won"));
    won->setEstimateNumber(QStringLiteral("Q-7"));
    auto open = document(ZVBRDocument::Quote, db->organization, "100", 0);
    ASSERT_TRUE(save());
    // The period starts 30 days ago, which covers both quotes' creation 20 days ago, yet only the
    // won quote's one line is returned.
    const QVariantList quoted = ZVBRLocalHelper::wonQuoteLineItemsDataWithStartDate(now.addDays(-30), now);
    ASSERT_EQ(quoted.size(), 1);
    const QVariantMap row = quoted.first().toMap();
    EXPECT_EQ(row.value(QStringLiteral("documentNumber")).toString(), QStringLiteral("Q-7"));
    EXPECT_EQ(row.value(QStringLiteral("customerName")).toString(), db->organization->name());
    EXPECT_EQ(KVC::unwrap<DLPObject>(row.value(QStringLiteral("objective"))), won->primaryObjective());
    // A 10-day period starts after the quote's creation, so nothing is returned.
    EXPECT_TRUE(ZVBRLocalHelper::wonQuoteLineItemsDataWithStartDate(now.addDays(-10), now).isEmpty())
        << "created before the period";
}

TEST_F(ReportDataProviders, SalesSummaryTakesTheObjectivesOfASourceList)
{
    // Two invoices are created within the 30-day period and one 90 days back. The quote made last
    // is not an invoice and must not appear.
    auto older = document(ZVBRDocument::Invoice, db->organization, "10", 0, nullptr, db->opportunity);
    older->estimate()->setCreateDate(now.addDays(-25));
    auto newer = document(ZVBRDocument::Invoice, db->organization, "20", 0, nullptr, db->opportunity);
    newer->estimate()->setCreateDate(now.addDays(-2));
    auto outside = document(ZVBRDocument::Invoice, db->organization, "30", 0, nullptr, db->opportunity);
    outside->estimate()->setCreateDate(now.addDays(-90));
    document(ZVBRDocument::Quote, db->organization, "40", 0, nullptr, db->opportunity);

    auto sameOpportunity = db->context().create<GWSourceList>(QStringLiteral("SourceList"));
    sameOpportunity->setName(QStringLiteral("Ours"));
    sameOpportunity->setForEntityName(QStringLiteral("Opportunity"));
    // Substitutes the quoted opportunity name for `$n`, giving a qualifier that matches only the
    // sample opportunity.
    sameOpportunity->setQualifier(QStringLiteral("name == $n").replace(QStringLiteral("$n"),
                                                                        QStringLiteral("\"%1\"").arg(db->opportunity->name())));
    auto none = db->context().create<GWSourceList>(QStringLiteral("SourceList"));
    none->setName(QStringLiteral("Nobody"));
    none->setForEntityName(QStringLiteral("Opportunity"));
    none->setQualifier(QStringLiteral("name == \"no such opportunity\""));
    ASSERT_TRUE(save());

    // A project of its own, without an opportunity: it has no invoices, and reading the
    // summary must not give it an opportunity.
    auto standalone = db->context().create<GWProject>(QStringLiteral("Project"));
    standalone->setName(QStringLiteral("Standalone job"));
    ASSERT_TRUE(save());
    // The opportunity count is taken before any summary is read and compared afterwards, to show
    // that reading creates none.
    const qint64 opportunities = db->context().objectsForEntityNamed(QStringLiteral("Opportunity")).size();

    const QDateTime start = now.addDays(-30);
    auto estimateIDs = [](const QList<std::shared_ptr<ZVBRDocument>> &invoices) {
        QList<qint64> ids;
        for (const auto &invoice : invoices)
            ids << invoice->estimate()->primaryKey();
        return ids;
    };
    const QList<qint64> expected {older->estimate()->primaryKey(), newer->estimate()->primaryKey()};
    // A source list ID of 0 takes every objective. The results come back oldest first and leave
    // out the invoice from 90 days ago.
    EXPECT_EQ(estimateIDs(ZVBRLocalHelper::salesSummaryDataWithSourceListID(0, start, now)), expected);
    EXPECT_EQ(estimateIDs(ZVBRLocalHelper::salesSummaryDataWithSourceListID(sameOpportunity->primaryKey(), start, now)),
              expected);
    EXPECT_TRUE(ZVBRLocalHelper::salesSummaryDataWithSourceListID(none->primaryKey(), start, now).isEmpty());
    // An ID of no existing list yields nothing rather than every objective.
    EXPECT_TRUE(ZVBRLocalHelper::salesSummaryDataWithSourceListID(987654, start, now).isEmpty()) << "unknown list";
    EXPECT_EQ(db->context().objectsForEntityNamed(QStringLiteral("Opportunity")).size(), opportunities);
    EXPECT_FALSE(standalone->opportunity());
}

TEST_F(ReportDataProviders, ProjectStatusRowsSumInTheProjectsCurrency)
{
    // The won quote totals 200; the invoice of 150 with 50 paid leaves 100 outstanding.
    auto quote = document(ZVBRDocument::Quote, db->organization, "200", 0, nullptr, db->opportunity);
    quote->setStatusString(QStringLiteral("won"));
    auto invoice = document(ZVBRDocument::Invoice, db->organization, "150", 0, nullptr, db->opportunity);
    pay(*invoice, "50");
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, db->project);
    ASSERT_TRUE(retainer);
    // A retainer of 80 for the project, none of it allocated, so its balance stays 80.
    retainer->setPaymentAmount(D("80"));
    ASSERT_TRUE(retainer->saveChanges());
    ASSERT_TRUE(save());

    // A source list of contacts, with no qualifier set.
    auto people = db->context().create<GWSourceList>(QStringLiteral("SourceList"));
    people->setName(QStringLiteral("People"));
    people->setForEntityName(QStringLiteral("Contact"));
    ASSERT_TRUE(save());

    const QVariantList rows = ZVBRLocalHelper::projectStatusDataWithSourceListID(0);
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap row = rows.first().toMap();
    EXPECT_EQ(KVC::unwrap<DLPObject>(row.value(QStringLiteral("project"))), db->project);
    // Expected texts are formatted the same way, in the primary currency with two decimals, so the
    // comparisons do not depend on the locale.
    const auto money = ZVBRLocalHelper::numberFormatterForCurrencyCode(ZVBRCurrency::primaryCurrencyCode(), 2);
    EXPECT_EQ(row.value(QStringLiteral("totalWonQuotesString")).toString(), money.stringFromNumber(D("200")));
    EXPECT_EQ(row.value(QStringLiteral("totalInvoicedString")).toString(), money.stringFromNumber(D("150")));
    EXPECT_EQ(row.value(QStringLiteral("totalOutstandingString")).toString(), money.stringFromNumber(D("100")));
    EXPECT_EQ(row.value(QStringLiteral("totalRetainerAmountString")).toString(), money.stringFromNumber(D("80")));
    EXPECT_EQ(row.value(QStringLiteral("totalRetainerBalanceString")).toString(), money.stringFromNumber(D("80")));
    // The overall balance is outstanding minus retainer balance: 100 - 80 = 20.
    EXPECT_EQ(row.value(QStringLiteral("overallBalanceString")).toString(), money.stringFromNumber(D("20")));
    // The same balance as an unformatted decimal.
    EXPECT_EQ(decimalFromVariant(row.value(QStringLiteral("nativeOverallBalance"))), D("20"));

    EXPECT_TRUE(ZVBRLocalHelper::projectStatusDataWithSourceListID(people->primaryKey()).isEmpty())
        << "a list of people holds no project";
    EXPECT_TRUE(ZVBRLocalHelper::projectStatusDataWithSourceListID(987654).isEmpty());
}
