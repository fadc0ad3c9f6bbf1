// Several users paying the same invoices at once, each in a process of their own on one
// database, and a user killed in the middle of making a payment.
#include "SharedPaymentsFixture.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWTask.h"
#include "ScriptedInteraction.h"
#include "ZVBRCurrency.h"
#include "ZVBRConnectorMapRecord.h"
#include "ZVBRDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimedActivity.h"

namespace {

// Runs concurrency tests of payments, allocations and billing status. Each test body runs in two
// roles: as the coordinating process, which seeds the shared database, starts user processes
// through UserProcesses::run with keys passed as text arguments and then checks what was stored,
// and as each user process, where the isUser branch opens a UserSession, does its part and
// returns. Users sets how many user processes most tests start. Users line up their conflicting
// steps with UserProcesses::meet on a per-round name. The helpers below and the fixture's
// settlement run only in the coordinating process, on its own context.
constexpr int Users = 4;

// Adds helpers that create work items before the users run and count a task's stored ConnectorMap
// rows afterwards.
class SharedPayments : public SharedPaymentsFixture
{
protected:
    // Saved billable tasks of the sample deal, unbilled, their keys as text.
    QStringList tasks(int count)
    {
        // Tasks must be allowed as timed activities for them to count as activities. EXPECT is
        // used rather than ASSERT because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTasksAsTimedActivities(true));
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            // Each task is one hour of billable work on the sample deal, assigned to the fixture's
            // user with the sample task's completion date.
            auto task = context().create<GWTask>(QStringLiteral("Task"));
            task->setName(QStringLiteral("Work %1").arg(i + 1));
            task->setCategory(db->billableCategory);
            task->setAssignedTo(db->user);
            task->setDurationSeconds(3600);
            task->setCompleteDate(db->task->completeDate());
            context().linkObject(task, db->opportunity);
            // Saved one task at a time, and the key read after the save is passed to users as
            // text, which they turn back into a number with toLongLong.
            save();
            ids << task->primaryKeyValue().toString();
        }
        return ids;
    }

    // The invoiced markers of a task, as stored.
    int markerRows(const QString &taskKey)
    {
        // Filters on the task key, the marker entity type and the marker app name, so billing rows
        // of another type are not counted. A result of 1 after concurrent marking means no
        // duplicate marker was stored.
        return int(context()
                       .objects<GWConnectorMap>(
                           QStringLiteral("ConnectorMap"),
                           QStringLiteral("taskID = $key AND foreignEntityType = $type AND foreignAppName = $app"),
                           {{QStringLiteral("key"), taskKey.toLongLong()},
                            {QStringLiteral("type"), QString::fromLatin1(ZVBRTimeAndBudgetAdapter::MarkerEntityType)},
                            {QStringLiteral("app"), QString::fromLatin1(ZVBRTimeAndBudgetAdapter::MarkerAppName)}})
                       .size());
    }

    // The "TimedActivity" rows of a task, as stored.
    int billingRows(const QString &taskKey)
    {
        // Unlike markerRows, this filters on entity type only, with no app name, and counts every
        // TimedActivity row stored for the task.
        return int(context()
                       .objects<GWConnectorMap>(QStringLiteral("ConnectorMap"),
                                                QStringLiteral("taskID = $key AND foreignEntityType = $type"),
                                                {{QStringLiteral("key"), taskKey.toLongLong()},
                                                 {QStringLiteral("type"), QString::fromLatin1(ZVBRTimedActivity::EntityType)}})
                       .size());
    }
};

} // namespace

// Every user receives the same invoice keys in the same order, so all Users processes try to pay
// each invoice.
TEST_F(SharedPayments, UsersPayingOneInvoiceAtOnceAllocateItsTotalOnce)
{
    // Number of invoices, and so of rounds each user works through, with 50 given as the argument.
    const int Rounds = UserProcesses::rounds(50);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        for (const QString &id : UserProcesses::arguments()) {
            const auto invoice = ZVBRDocument::initWithEstimateID(id.toLongLong());
            ASSERT_TRUE(invoice);
            // The alert count is taken before the attempt, so a refused payment can be shown to
            // add exactly one alert.
            const int told = me.alertsContaining(QString());
            // Null as the second argument means no retainer is drawn on, unlike the retainer case
            // further down.
            const auto payment = ZVBRPayment::createPaymentForDocument(invoice, nullptr);
            // A null payment is accepted here: only one payment per invoice may carry an amount,
            // and the others must only be told.
            if (!payment) {
                EXPECT_EQ(me.alertsContaining(QString()), told + 1) << "a user whose payment was not made is told so";
            }
        }
        return;
    }
    // One invoice of 100 per round, which is what the totals below assume.
    const QStringList ids = invoices(Rounds, "100");
    const auto outcome = UserProcesses::run(Users, db->storeUrl(), ids);
    ASSERT_EQ(outcome.failed, 0);

    // With Rounds = 50, received and allocated must both be 100 × 50 = 5000, even though four
    // users tried every invoice.
    const Settlement after = settlement(ids);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(after.allocatedPerInvoice.value(i), Decimal(100)) << "invoice " << i + 1;
    // Only one payment per invoice may have an amount. The later users' payments, if made at all,
    // carry none.
    EXPECT_EQ(after.paymentsWithAnAmount, Rounds) << "the users who came later were offered nothing";
    EXPECT_EQ(after.listedAllocations, after.allocations) << "every allocation is listed on its invoice";
    EXPECT_EQ(after.received, Decimal(100 * Rounds));
    EXPECT_EQ(after.allocated, Decimal(100 * Rounds));
}

// Users create payments for a contact and allocate them to invoices themselves, with a fixed
// amount each that together exceeds the invoice total.
TEST_F(SharedPayments, TypedAmountsAreAppliedUpToWhatTheInvoiceCanTake)
{
    const int Rounds = UserProcesses::rounds(50);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        auto party = me.context().objectForStringReferenceIdentifier(UserProcesses::arguments().constFirst());
        for (const QString &id : UserProcesses::arguments().mid(1)) {
            const auto invoice = ZVBRDocument::initWithEstimateID(id.toLongLong());
            ASSERT_TRUE(invoice);
            auto payment = ZVBRPayment::createPaymentForContact(party, ZVBRPayment::Incoming);
            ASSERT_TRUE(payment);
            // The allocation is made before the amount is set, so the amount applied has to follow
            // the later setPaymentAmount.
            ASSERT_TRUE(ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), invoice));
            // Four users × 37.50 = 150 per invoice, more than its 100, so the invoice can be
            // filled and at least some money must stay unapplied.
            payment->setPaymentAmount(dec("37.50"));
        }
        return;
    }
    const QStringList ids = invoices(Rounds, "100");
    const auto outcome
        = UserProcesses::run(Users, db->storeUrl(), QStringList{db->person->stringReferenceIdentifier()} + ids);
    ASSERT_EQ(outcome.failed, 0);

    const Settlement after = settlement(ids);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(after.allocatedPerInvoice.value(i), Decimal(100))
            << "invoice " << i + 1 << ": neither over-allocated nor left short";
    // Every payment keeps its full amount as received: with Rounds = 50 that is 37.50 × 4 × 50 =
    // 7500, while only 100 × 50 = 5000 is allocated.
    EXPECT_EQ(after.received, dec("37.50") * Decimal(Users * Rounds));
    EXPECT_EQ(after.allocated, Decimal(100 * Rounds));
    // Also checks the other side: an invoice capped at 100 must not push any single payment over
    // its own amount.
    for (const auto &payment : ZVBRPayment::allPayments())
        EXPECT_LE(payment->allocatedAmount(), payment->paymentAmount()) << "no payment applied past its amount";
    EXPECT_EQ(after.listedAllocations, after.allocations) << "every allocation is listed on its invoice";
}

// A user killed at each point of making a payment for an invoice leaves all of it or none:
// never a payment without its allocation, nor an allocation listed nowhere.
TEST_F(SharedPayments, AUserKilledWhileMakingAPaymentLeavesNoneOfIt)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        // The result is ignored because the process is expected to be killed at the point named in
        // its environment before it finishes.
        ZVBRPayment::createPaymentForDocument(
            ZVBRDocument::initWithEstimateID(UserProcesses::arguments().constFirst().toLongLong()), nullptr);
        return;
    }
    // One invoice of 80, reused by both crash points and by the final run.
    const QStringList ids = invoices(1, "80");
    // The crash point is passed to the single user through the environment. Each point is checked
    // from an empty state, which the payment and allocation counts of the previous pass confirm.
    for (const char *point : {"payment.beforeAllocation", "payment.beforeCommit"}) {
        QProcessEnvironment crash;
        crash.insert(QStringLiteral("VENDAMO_CRASH_AT"), QString::fromLatin1(point));
        const auto outcome = UserProcesses::run(1, db->storeUrl(), ids, crash);
        EXPECT_EQ(outcome.killed, 1) << point;
        const Settlement after = settlement(ids);
        // Zero payments and zero allocations together rule out a payment stored without its
        // allocation, as well as the reverse.
        EXPECT_EQ(after.payments, 0) << point;
        EXPECT_EQ(after.allocations, 0) << point;
        EXPECT_EQ(after.allocatedPerInvoice.value(0), Decimal(0)) << point;
    }
    // Not killed, the same user makes all of it.
    ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), ids).failed, 0);
    const Settlement after = settlement(ids);
    EXPECT_EQ(after.payments, 1);
    EXPECT_EQ(after.allocations, 1);
    EXPECT_EQ(after.allocatedPerInvoice.value(0), Decimal(80));
    const auto invoice = ZVBRDocument::initWithEstimateID(ids.constFirst().toLongLong());
    // Read through the invoice's own list, so the allocation is shown to be both stored and
    // listed.
    EXPECT_EQ(invoice->paymentAllocationIDs().size(), 1) << "the allocation is listed on its invoice";
}

// Two users' copies of one timed activity's data, each read before the other saved: a key the
// other user wrote meanwhile stays when one sets the billing status.
TEST_F(SharedPayments, ATimedActivitySavedFromAStaleCopyKeepsWhatAnotherUserSaved)
{
    // Runs in the coordinating process only. A second context opened on the same database plays
    // the other user.
    ASSERT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTasksAsTimedActivities(true));
    const auto mine = ZVBRTimedActivity::initWithModel(db->task);
    ASSERT_TRUE(mine);
    mine->setBillingStatus(ZVBRTimedActivity::Unbilled);
    ASSERT_TRUE(save());
    // The ConnectorMap row that holds the activity's data. Both copies below refer to it by its
    // primary key.
    const auto row = mine->connectorMap();
    ASSERT_TRUE(row);

    // Another user's program keeps a key of its own in the same data and saves it first.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    // The other context loads its own copy of the same row, read after the first save and before
    // either copy changes.
    auto theirRow = std::dynamic_pointer_cast<GWConnectorMap>(
        other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row->primaryKeyValue()));
    ASSERT_TRUE(theirRow);
    QVariantMap theirData = zvbrJSONDictionaryForForeignID(*theirRow);
    theirData.insert(QStringLiteral("iotbExpense"), true);
    // Old and new dictionaries are passed, so only iotbExpense counts as changed and is merged
    // into the row's stored data.
    ASSERT_TRUE(zvbrMergeChangedKeysIntoForeignID(*theirRow, zvbrJSONDictionaryForForeignID(*theirRow), theirData));
    QString error;
    // The other user saves first, so the first copy of the row is now older than what is stored.
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

    // Saved from the stale copy. The test requires the stored iotbExpense key to survive alongside
    // the new billingStatus.
    mine->setBillingStatus(ZVBRTimedActivity::Billed);
    ASSERT_TRUE(save());
    other->revertChanges();
    const QVariantMap stored = zvbrJSONDictionaryForForeignID(*std::dynamic_pointer_cast<GWConnectorMap>(
        other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row->primaryKeyValue())));
    // Both keys are read back from the other context, after its pending changes are reverted.
    EXPECT_EQ(stored.value(QStringLiteral("billingStatus")).toInt(), int(ZVBRTimedActivity::Billed));
    EXPECT_EQ(stored.value(QStringLiteral("iotbExpense")), QVariant(true));
}

// Users allocating one payment to invoices of their own at once: every allocation stays listed
// on the payment.
TEST_F(SharedPayments, UsersAllocatingOnePaymentAtOnceKeepEveryAllocationListedOnIt)
{
    const int Rounds = UserProcesses::rounds(20);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        const int user = UserProcesses::userIndex();
        for (int round = 0; round < Rounds; ++round) {
            // Arguments hold Rounds payment keys first, then a block of Rounds invoice keys for
            // each user. For example, with Rounds = 20, user 2 in round 3 reads index 20 + 2 × 20
            // + 3 = 63.
            const auto payment = ZVBRPayment::paymentWithID(arguments.at(round).toLongLong());
            const auto invoice = ZVBRDocument::initWithEstimateID(arguments.at(Rounds + user * Rounds + round).toLongLong());
            ASSERT_TRUE(payment && invoice);
            // All users wait here, so every round allocates to the same payment at once.
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("allocate-%1").arg(round)));
            EXPECT_TRUE(ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), invoice));
        }
        return;
    }
    QStringList payments;
    for (int round = 0; round < Rounds; ++round) {
        // The payments are made and saved up front by the coordinator, one per round, with no
        // amount set.
        auto payment = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
        ASSERT_TRUE(payment);
        payment->setCurrencyCode(QStringLiteral("AUD"));
        ASSERT_TRUE(payment->saveChanges());
        payments << payment->paymentID().toString();
    }
    // One invoice per user per round, matching the argument layout the users read.
    const QStringList ids = invoices(Users * Rounds, "100");
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), payments + ids).failed, 0);

    for (int round = 0; round < Rounds; ++round) {
        const auto payment = ZVBRPayment::paymentWithID(payments.at(round).toLongLong());
        ASSERT_TRUE(payment);
        // Each payment gets one allocation from every user. Both its ID list and its allocation
        // objects must hold all of them.
        EXPECT_EQ(payment->paymentAllocationIDs().size(), Users) << "payment " << round + 1;
        EXPECT_EQ(payment->paymentAllocations().size(), Users) << "payment " << round + 1;
    }
    EXPECT_EQ(settlement(ids).allocations, Users * Rounds);
}

// Users invoicing the same activity at once (each onto a draft invoice of their own): it is
// invoiced once, keeps one billing row, and the users who came later are told.
TEST_F(SharedPayments, UsersInvoicingOneActivityAtOnceBillItOnce)
{
    const int Rounds = UserProcesses::rounds(20);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        // The first Users arguments are the drafts, one per user by index. The task keys follow
        // from index Users onwards.
        const auto invoice = ZVBRDocument::initWithEstimateID(arguments.at(UserProcesses::userIndex()).toLongLong());
        ASSERT_TRUE(invoice);
        for (int round = 0; round < Rounds; ++round) {
            const auto activity = ZVBRTimedActivity::initWithModel(
                me.context().objectForEntityNamed(QStringLiteral("Task"), arguments.at(Users + round).toLongLong()));
            ASSERT_TRUE(activity);
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("bill-%1").arg(round)));
            // The callback supplies this user's own draft as the invoice to put the activity on.
            const auto invoicing = ZVBRTimedActivity::invoiceActivities({activity}, [&] { return invoice; });
            EXPECT_TRUE(invoicing.error.isEmpty()) << invoicing.error.toStdString();
            // Exactly one outcome per user per round: the activity is invoiced here, or it is
            // reported as billed meanwhile.
            EXPECT_EQ(invoicing.invoiced + invoicing.billedMeanwhile.size(), 1)
                << "invoiced, or told it was billed meanwhile";
        }
        return;
    }
    // One draft of 10 per user, then the tasks. This order matches the argument layout above.
    const QStringList drafts = invoices(Users, "10");
    const QStringList work = tasks(Rounds);
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), drafts + work).failed, 0);

    // Counts invoice lines across all drafts, grouped by the activity they were derived from.
    // Lines not derived from an activity are skipped.
    QMap<QString, int> linesPerActivity;
    for (const QString &id : drafts) {
        for (const auto &line : ZVBRDocument::initWithEstimateID(id.toLongLong())->lineItems()) {
            if (!line->derivedActivityID().isEmpty())
                ++linesPerActivity[line->derivedActivityID()];
        }
    }
    for (const QString &key : work) {
        const auto task = context().objectForEntityNamed(QStringLiteral("Task"), key.toLongLong());
        // Line keys are compared with the task's reference identifier, not its primary key,
        // because derivedActivityID holds the former.
        EXPECT_EQ(linesPerActivity.value(task->stringReferenceIdentifier()), 1) << "task " << key.toStdString();
        EXPECT_EQ(billingRows(key), 1) << "task " << key.toStdString();
        EXPECT_EQ(ZVBRTimedActivity::initWithModel(task)->billingStatus(), unsigned(ZVBRTimedActivity::Billed));
    }
}

// Users setting one activity's billing status at once leave it one billing row.
TEST_F(SharedPayments, UsersSettingOneActivitysStatusAtOnceLeaveItOneBillingRow)
{
    const int Rounds = UserProcesses::rounds(20);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round) {
            const auto activity = ZVBRTimedActivity::initWithModel(
                me.context().objectForEntityNamed(QStringLiteral("Task"), arguments.at(round).toLongLong()));
            ASSERT_TRUE(activity);
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("status-%1").arg(round)));
            // Every user sets the same status on the same task in the same round. Only the number
            // of stored rows is checked afterwards.
            EXPECT_TRUE(ZVBRTimedActivity::setBillingStatusOfActivities({activity}, ZVBRTimedActivity::NonBillable));
        }
        return;
    }
    const QStringList work = tasks(Rounds);
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), work).failed, 0);
    for (const QString &key : work)
        EXPECT_EQ(billingRows(key), 1) << "task " << key.toStdString();
}

// Users marking one activity invoiced at once (the Time & Budget plug-in asks each, then saves)
// leave it one marker row, so that taking the mark away leaves it not invoiced.
TEST_F(SharedPayments, MarkingAnActivityTwiceKeepsOneMarkerRow)
{
    const int Rounds = UserProcesses::rounds(20);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        // Each user process has its own adapter, and saves its context after each mark.
        ZVBRTimeAndBudgetAdapter connector;
        const QStringList arguments = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round) {
            const auto task = me.context().objectForEntityNamed(QStringLiteral("Task"), arguments.at(round).toLongLong());
            ASSERT_TRUE(task);
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("mark-%1").arg(round)));
            std::optional<bool> marked;
            // marked stays empty if the callback never runs, so the check below fails in that case
            // too.
            connector.invoiceActivitiy(task, nullptr, [&](bool invoiced) { marked = invoiced; });
            EXPECT_EQ(marked, true);
            QString error;
            EXPECT_TRUE(me.context().saveChanges(&error)) << error.toStdString();
        }
        // No user may be alerted in any round, even when another user marked the same task first.
        EXPECT_EQ(me.alertsContaining(QString()), 0);
        return;
    }
    const QStringList work = tasks(Rounds);
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), work).failed, 0);
    // The coordinator removes each mark. Since only one marker row may exist, removing it must
    // leave the task not invoiced.
    ZVBRTimeAndBudgetAdapter connector;
    for (const QString &key : work) {
        EXPECT_EQ(markerRows(key), 1) << "task " << key.toStdString();
        const auto task = context().objectForEntityNamed(QStringLiteral("Task"), key.toLongLong());
        std::optional<bool> removed;
        connector.removeInvoiceFromActivitiy(task, nullptr, [&](bool answer) { removed = answer; });
        EXPECT_EQ(removed, true) << "task " << key.toStdString();
        EXPECT_FALSE(connector.isActivityInvoiced(task)) << "task " << key.toStdString();
        EXPECT_EQ(markerRows(key), 0) << "task " << key.toStdString();
    }
}

// One user picks another currency for an invoice in its editor (saved with the editor's next
// save) while another user pays the invoice: whichever comes first, the invoice and its
// payments end in one currency, and the user who came second is told why not.
TEST_F(SharedPayments, AnInvoicesCurrencyAndItsPaymentsStayOneWhenUsersChangeAndPayItAtOnce)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const auto invoice = ZVBRDocument::initWithEstimateID(UserProcesses::arguments().constFirst().toLongLong());
        ASSERT_TRUE(invoice);
        EXPECT_TRUE(ZVBRPayment::createPaymentForDocument(invoice, nullptr));
        return;
    }
    // The target currency must be active and have a rate before an invoice can be switched to it.
    auto dollars = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    ASSERT_TRUE(dollars);
    dollars->setActive(true);
    ASSERT_TRUE(dollars->setRate(dec("0.65")));
    ASSERT_TRUE(dollars->saveChanges());

    for (const bool changedFirst : {true, false}) {
        SCOPED_TRACE(changedFirst ? "currency changed, then paid" : "paid, then currency changed");
        // A fresh invoice each pass, so the first pass's payment does not affect the second.
        const QString id = invoices(1, "100").constFirst();
        // The editor's wrapper, opened before either user acts.
        const auto edited = ZVBRDocument::initWithEstimateID(id.toLongLong());
        ASSERT_TRUE(edited);
        ScriptedInteraction answers;
        if (changedFirst) {
            // The change is accepted but only stored by the save below, after the user has paid.
            EXPECT_TRUE(edited->setCurrencyCode(QStringLiteral("USD")));
            ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {id}).failed, 0);
        } else {
            ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {id}).failed, 0);
            // Scripted answer to the alert raised when the change is refused because the invoice
            // already has a payment.
            answers.acknowledge();
            EXPECT_FALSE(edited->setCurrencyCode(QStringLiteral("USD")));
        }
        ASSERT_TRUE(save()) << "the editor's later save";

        // A separate context reads what was stored, not what the editor's context holds.
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        const auto stored = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), id.toLongLong())));
        ASSERT_TRUE(stored);
        const QString currency = stored->currencyCode();
        EXPECT_EQ(currency, changedFirst ? QStringLiteral("USD") : QStringLiteral("AUD"));
        const auto allocations = ZVBRPaymentAllocation::paymentAllocationsForDocument(*stored);
        ASSERT_EQ(allocations.size(), 1);
        const auto payment = ZVBRPayment::paymentWithID(allocations.constFirst()->paymentID());
        ASSERT_TRUE(payment);
        payment->refreshObjectData();
        EXPECT_EQ(payment->currencyCode(), currency);
        // Line items must carry the same currency as the invoice and its payment.
        for (const auto &line : stored->lineItems())
            EXPECT_EQ(line->salesCurrencyCode(), currency);
    }
}

// One user deletes a payment (or a retainer) from the copy its editor read, while another user
// allocates that payment to an invoice (or draws a payment on the retainer for it): what the
// other user hung on it goes with it, and the invoice is not left paid by money that is gone.
TEST_F(SharedPayments, DeletingAPaymentOrRetainerTakesWhatAnotherUserHungOnItMeanwhile)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        // Arguments are the kind, the invoice key, then the payment or retainer key.
        const auto invoice = ZVBRDocument::initWithEstimateID(arguments.at(1).toLongLong());
        ASSERT_TRUE(invoice);
        if (arguments.at(0) == QLatin1String("payment")) {
            const auto payment = ZVBRPayment::paymentWithID(arguments.at(2).toLongLong());
            ASSERT_TRUE(payment);
            EXPECT_TRUE(payment->allocateToDocument(invoice));
        } else {
            const auto retainer = ZVBRRetainerPayment::retainerPaymentWithID(arguments.at(2).toLongLong());
            ASSERT_TRUE(retainer);
            EXPECT_TRUE(ZVBRPayment::createPaymentForDocument(invoice, retainer));
        }
        return;
    }
    for (const QString &kind : {QStringLiteral("payment"), QStringLiteral("retainer")}) {
        SCOPED_TRACE(kind.toStdString());
        // Taken before each pass, since the payment made in the first pass stays for the second.
        const int paymentsBefore = settlement({}).payments;
        const QString invoice = invoices(1, "100").constFirst();
        QString id;
        std::shared_ptr<ZVBRPayment> payment;
        std::shared_ptr<ZVBRRetainerPayment> retainer;
        if (kind == QLatin1String("payment")) {
            payment = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
            ASSERT_TRUE(payment);
            payment->setCurrencyCode(QStringLiteral("AUD"));
            payment->setPaymentAmount(dec("100"));
            ASSERT_TRUE(payment->saveChanges());
            id = payment->paymentID().toString();
        } else {
            retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
            ASSERT_TRUE(retainer);
            retainer->setCurrencyCode(QStringLiteral("AUD"));
            retainer->setPaymentAmount(dec("100"));
            ASSERT_TRUE(retainer->saveChanges());
            id = retainer->retainerPaymentID().toString();
        }
        // The deleting user's copy is read before the other user acts.
        ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {kind, invoice, id}).failed, 0);
        if (payment)
            payment->deletePayment();
        else
            retainer->deleteRetainerPayment();

        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        const auto stored = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), invoice.toLongLong())));
        ASSERT_TRUE(stored);
        // Neither a paid total, an allocation nor a payment may remain from the deleted money.
        EXPECT_EQ(stored->paymentTotal(), Decimal(0));
        EXPECT_TRUE(ZVBRPaymentAllocation::paymentAllocationsForDocument(*stored).isEmpty());
        EXPECT_EQ(settlement({invoice}).payments, paymentsBefore) << "no payment is left of it";
    }
}
