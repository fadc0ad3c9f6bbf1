/*
 * Exercises the incoming and outgoing payment summary tabs of a job (ZVBRObjective) or a party
 * (ZVBRContact), each wrapping a ZVBRFinancialTableViewController. The tests check rows, balances
 * in two currencies, filters, overdue colouring and selection that keeps its position. They also
 * cover removals that ask first, refuse on delivered stock or refuse when the store rejects
 * writes, adding and opening through editors, sending to accounting, the add menus, and payments
 * drawn from retainers keeping their dates. The fixture adds USD at 0.5 and replaces the payment
 * and document editor presenters with recorders. Rows are found by identity strings with a
 * "document:", "payment:" or "allocation:" prefix and the record's ID.
 */
#include "FinanceTestSupport.h"
#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ReferenceDate.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "VolumeData.h"
#include "VolumeStock.h"
#include "ZVBRContact.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocument.h"
#include "ZVBRFinancialTableViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPaymentSummaryViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRRetainerPayment.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimeZone>
#include <QToolButton>

namespace {

using Table = ZVBRFinancialTableViewController;

// Fixture that records which payments and documents the tabs open, and what a payment had
// allocated at the moment it was opened.
class FinanceTabsTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // USD at 0.5: 100 USD counts as 200 AUD in the balances checked below.
        addCurrency("USD", "0.5");
        // The allocated amount is recorded before acceptOfferedAmount runs, so a test can see what
        // a new payment held before the user's confirmation. The completion is called at once, so
        // the tab re-reads its rows before the click returns.
        ZVBRPayment::setEditorPresenter([this](const std::shared_ptr<ZVBRPayment> &payment,
                                               std::function<void(qint64)> completion) {
            openedPayments.append(payment);
            allocatedWhenOpened.append(payment->allocatedAmount());
            // Closed without a change: the amount a new payment offered is taken.
            payment->acceptOfferedAmount();
            if (completion)
                completion(1);
        });
        ZVBRDocument::setEditorPresenter([this](const std::shared_ptr<ZVBRDocument> &document,
                                                std::function<void(qint64)> completion) {
            openedDocuments.append(document);
            if (completion)
                completion(1);
        });
    }
    // Both presenters capture this, so both are cleared before the base fixture goes.
    void TearDown() override
    {
        ZVBRPayment::setEditorPresenter({});
        ZVBRDocument::setEditorPresenter({});
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
    }

    // A document of the job, addressed to the sample person, with one untaxed line.
    std::shared_ptr<ZVBRDocument> document(unsigned type, const char *amount, const char *currency,
                                           const QDate &created, const QString &name)
    {
        // Created at 9:00 UTC on the given date, for the fixture's person and opportunity.
        return FinanceTest::documentWithOneLine(context(), type, name,
                                                QDateTime(created, QTime(9, 0), QTimeZone::utc()),
                                                db->person, db->opportunity, currency, amount);
    }
    std::shared_ptr<ZVBRPayment> payment(unsigned type, const char *amount, const char *currency,
                                         const QDate &paid)
    {
        // A payment of the given type for db->person, paid at 10:00 UTC. Tests allocate it or save
        // it themselves.
        auto made = ZVBRPayment::createPaymentForContact(db->person, type);
        made->setCurrencyCode(QString::fromLatin1(currency));
        made->setPaymentDate(QDateTime(paid, QTime(10, 0), QTimeZone::utc()));
        made->setPaymentAmount(dec(amount));
        return made;
    }
    static std::shared_ptr<ZVBRPaymentAllocation>
    allocate(const std::shared_ptr<ZVBRPayment> &payment,
             const std::shared_ptr<ZVBRDocument> &document, const char *amount)
    {
        // The allocation is created from the payment's raw pointer and given the amount.
        auto allocation
            = ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), document);
        allocation->setAllocatedAmount(dec(amount));
        return allocation;
    }

    // The "Kitchen" invoice of 100 with 60 of a payment allocated to it.
    struct PartlyPaid
    {
        std::shared_ptr<ZVBRDocument> invoice;
        std::shared_ptr<ZVBRPayment> received;
    };
    // Leaves 40 of the invoice due and 60 of the payment allocated.
    PartlyPaid partlyPaidInvoice()
    {
        auto invoice = document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("Kitchen"));
        auto received = payment(ZVBRPayment::Incoming, "60", "AUD", {2030, 1, 6});
        allocate(received, invoice, "60");
        return {invoice, received};
    }

    std::shared_ptr<ZVBRPaymentSummaryViewController>
    tab(const std::shared_ptr<ZVBRDayliteBridgingObject> &object, bool purchases = false)
    {
        std::shared_ptr<ZVBRPaymentSummaryViewController> made;
        // Purchases take the outgoing tab and sales the incoming one.
        if (purchases)
            made = ZVBROutgoingPaymentSummaryViewController::initWithBridgingObject(object);
        else
            made = ZVBRIncomingPaymentSummaryViewController::initWithBridgingObject(object);
        made->view()->resize(1000, 520);
        // The tab fills on showing, so a test can read rows as soon as this returns.
        made->view()->show(); // appearing fills the table and the balances
        return made;
    }
    std::shared_ptr<ZVBRObjective> job() { return ZVBRObjective::initForProject(db->project); }
    std::shared_ptr<ZVBRContact> party() { return ZVBRContact::contactForObject(db->person); }

    static QStringList titles(const Table &table)
    {
        QStringList list;
        for (const auto &row : table.tableData())
            list << row.cell.title;
        return list;
    }
    // Returns -1 when the identity is not listed, which the tests read as "not shown".
    static int rowOf(const Table &table, const QString &identity)
    {
        for (int i = 0; i < table.tableData().size(); ++i) {
            if (table.tableData()[i].identity == identity)
                return i;
        }
        return -1;
    }
    static void select(Table &table, const QString &identity)
    {
        table.tableView()->selectRow(rowOf(table, identity));
    }
    // Identities are built the same way the table builds them, so they compare equal with a row's
    // identity.
    static QString identity(const std::shared_ptr<ZVBRDocument> &document)
    {
        return QStringLiteral("document:%1").arg(document->estimateID().toString());
    }
    static QString identity(const std::shared_ptr<ZVBRPayment> &payment)
    {
        return QStringLiteral("payment:%1").arg(payment->paymentID().toString());
    }
    // The document is looked up again by ID, so a deleted one gives null even though the test
    // still holds its object.
    static bool exists(const std::shared_ptr<ZVBRDocument> &document)
    {
        return ZVBRDocument::initWithEstimateID(document->estimateID()) != nullptr;
    }
    static bool exists(const std::shared_ptr<ZVBRPayment> &payment)
    {
        return ZVBRPayment::paymentWithID(payment->paymentID()) != nullptr;
    }

    QList<std::shared_ptr<ZVBRPayment>> openedPayments;
    QList<Decimal> allocatedWhenOpened;
    QList<std::shared_ptr<ZVBRDocument>> openedDocuments;
};

TEST_F(FinanceTabsTest, RowsAndBalancesFollowTheModelOnBothSidesInTwoCurrencies)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    // A quote never shows in these tabs, so it is absent from every expected list.
    document(ZVBRDocument::Quote, "999", "AUD", {2030, 1, 2}, QStringLiteral("Quote"));
    auto audInvoice
        = document(ZVBRDocument::Invoice, "300", "AUD", {2030, 1, 3}, QStringLiteral("Kitchen"));
    auto usdInvoice = document(ZVBRDocument::Invoice, "100", "USD", {2030, 1, 5},
                               QStringLiteral("Imported taps"));
    auto order = document(ZVBRDocument::SupplierOrder, "80", "AUD", {2030, 1, 4},
                          QStringLiteral("Cabinets"));
    auto received = payment(ZVBRPayment::Incoming, "250", "AUD", {2030, 1, 6});
    allocate(received, audInvoice, "200");
    auto paidOut = payment(ZVBRPayment::Outgoing, "30", "AUD", {2030, 1, 7});
    allocate(paidOut, order, "30");
    // The retainer on the project is saved with the rest but is not among the expected rows.
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, db->project);
    retainer->setPaymentAmount(dec("500"));
    save();

    struct Case
    {
        const char *name;
        std::shared_ptr<ZVBRDayliteBridgingObject> object;
        bool purchases;
        QStringList rows; // in date order
    };
    const Case cases[] = {
        {"job, sales",
         job(),
         false,
         {"Invoice - Kitchen", "Invoice - Imported taps", "Payment Allocation"}},
        {"job, purchases", job(), true, {"Supplier Order - Cabinets", "Payment Allocation"}},
        {"party, sales",
         party(),
         false,
         {"Invoice - Kitchen", "Invoice - Imported taps", "Payment"}},
        {"party, purchases", party(), true, {"Supplier Order - Cabinets", "Payment"}},
    };
    for (const Case &c : cases) {
        auto shown = tab(c.object, c.purchases);
        const Table &table = *shown->financialTable();
        QStringList rows = titles(table);
        // The sample database's own documents of the job are not ours to count.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const QString &t) { return !c.rows.contains(t); }),
                   rows.end());
        EXPECT_EQ(rows, c.rows) << c.name;

        const auto objective = std::dynamic_pointer_cast<ZVBRObjective>(c.object);
        const auto contact = std::dynamic_pointer_cast<ZVBRContact>(c.object);
        // A job's balances are formatted in the job's currency and a party's in AUD.
        const auto formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(
            objective ? objective->currencyCode() : QStringLiteral("AUD"));
        const Decimal documents = c.purchases ? c.object->outstandingPurchaseBalance().value()
                                              : c.object->outstandingSaleBalance().value();
        // A job has no payment balance, so it must show the formatted default Decimal, and its
        // total equals its document balance.
        const Decimal payments = !contact ? Decimal()
            : c.purchases                 ? contact->outstandingOutgoingPaymentBalance().value()
                                          : contact->outstandingIncomingPaymentBalance().value();
        const Decimal total = !contact ? documents
            : c.purchases              ? contact->outstandingPurchaseTotal().value()
                                       : contact->outstandingSaleTotal().value();
        EXPECT_EQ(table.documentBalanceTextField()->text(), formatter.stringFromNumber(documents))
            << c.name;
        EXPECT_EQ(table.paymentBalanceTextField()->text(), formatter.stringFromNumber(payments))
            << c.name;
        EXPECT_EQ(table.totalBalanceTextField()->text(), formatter.stringFromNumber(total))
            << c.name;
    }
    // The USD invoice counts at its rate: 100 USD at 0.5 is 200 AUD, beside the 100 still due
    // in AUD, less the 50 received but not allocated.
    EXPECT_EQ(party()->outstandingSaleBalance(), dec("300"));
    EXPECT_EQ(party()->outstandingSaleTotal(), dec("250"));

    auto shown = tab(job());
    // Selecting a row fills the preview pane for the screenshot.
    shown->financialTable()->tableView()->selectRow(0); // the preview beside the list
    QCoreApplication::processEvents();
    TestSupport::saveScreenshot(shown->view(),
                                QStringLiteral("ZVBRIncomingPaymentSummaryViewController"));
    auto supplier = tab(party(), true);
    QCoreApplication::processEvents();
    TestSupport::saveScreenshot(supplier->view(),
                                QStringLiteral("ZVBROutgoingPaymentSummaryViewController"));
}

TEST_F(FinanceTabsTest, FiltersHideRowsButNotBalances)
{
    // On 1 March, the 5 January invoice is more than 30 days old and the 20 February one is not.
    clock.set(QDateTime(QDate(2030, 3, 1), QTime(12, 0), QTimeZone::utc()));
    auto old = document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("Old"));
    auto recent
        = document(ZVBRDocument::Invoice, "40", "AUD", {2030, 2, 20}, QStringLiteral("Recent"));
    auto paid = payment(ZVBRPayment::Incoming, "40", "AUD", {2030, 2, 21});
    allocate(paid, recent, "40");

    auto shown = tab(party());
    Table &table = *shown->financialTable();
    // The balance is captured before any filter is applied.
    const QString balance = table.documentBalanceTextField()->text();
    ASSERT_GE(rowOf(table, identity(old)), 0);

    // Checking a box filters the rows at once, with no refresh call.
    table.showLastThirtyDaysCheckBox()->setChecked(true);
    EXPECT_LT(rowOf(table, identity(old)), 0) << "older than 30 days";
    EXPECT_GE(rowOf(table, identity(recent)), 0);
    table.showLastThirtyDaysCheckBox()->setChecked(false);

    table.showOutstandingCheckBox()->setChecked(true);
    // Outstanding hides the fully paid invoice and the wholly allocated payment but keeps the
    // unpaid one.
    EXPECT_LT(rowOf(table, identity(recent)), 0) << "paid";
    EXPECT_LT(rowOf(table, identity(paid)), 0) << "wholly allocated";
    EXPECT_GE(rowOf(table, identity(old)), 0);
    // The balance still counts rows that the filter hides.
    EXPECT_EQ(table.documentBalanceTextField()->text(), balance);
}

TEST_F(FinanceTabsTest, OverdueBalancesAreRedFromTheDayAfterTheDueDate)
{
    clock.set(QDateTime(QDate(2030, 3, 10), QTime(12, 0))); // noon here: today is the 10th in every zone
    struct Case
    {
        QDate due;
        bool red;
    };
    // Each case makes its own invoice and configures a cell for it directly, with no table
    // involved.
    for (const Case &c : {Case {{2030, 3, 10}, false}, Case {{2030, 3, 9}, true}}) {
        auto invoice
            = document(ZVBRDocument::Invoice, "10", "AUD", {2030, 3, 1}, QStringLiteral("Due"));
        invoice->setDueDate(c.due.startOfDay());
        save();
        ZVBRFinancialTableCellView cell;
        cell.configureForDocument(*invoice);
        // A due date of today is not red, but a due date of yesterday is.
        EXPECT_EQ(cell.balanceColor == QColor(Qt::red), c.red) << c.due.toString().toStdString();
    }
}

TEST_F(FinanceTabsTest, SelectionStaysAtItsRowPositionWhenRowsMove)
{
    // The payment of 10 January lists right after the invoice of 5 January, since rows are in date
    // order.
    auto later = payment(ZVBRPayment::Incoming, "20", "AUD", {2030, 1, 10});
    auto first
        = document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("First"));
    auto shown = tab(party());
    Table &table = *shown->financialTable();
    select(table, identity(later));
    const int before = rowOf(table, identity(later));
    ASSERT_EQ(before, rowOf(table, identity(first)) + 1);

    // An earlier invoice arrives: the payment's row moves down one, and the row now at the
    // selected position (the first invoice) is the one selected.
    document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 1}, QStringLiteral("Earlier"));
    table.refreshData();
    ASSERT_EQ(rowOf(table, identity(later)), before + 1);
    // The selection follows the row position, not the record that was at it.
    ASSERT_TRUE(table.selectedRow());
    EXPECT_EQ(table.selectedRow()->identity, identity(first));

    // A position past the last row selects nothing.
    select(table, identity(later));
    // Once the payment is deleted and the list is read again, the old position is past the last
    // row.
    later->deletePayment();
    table.refreshData();
    EXPECT_FALSE(table.selectedRow());
}

TEST_F(FinanceTabsTest, RemovingADocumentAsksAndTakesItsAllocationsWithIt)
{
    // The invoice is selected on the party tab, where the invoice itself is the row.
    auto [invoice, received] = partlyPaidInvoice();
    auto shown = tab(party());
    Table &table = *shown->financialTable();
    select(table, identity(invoice));

    {
        // Asked first: a deletion cannot be undone, and a slip of the button would lose the data.
        ScriptedInteraction script;
        script.pressButton(QStringLiteral("Cancel"));
        table.removeButton()->click();
        ASSERT_EQ(script.alerts().size(), 1);
        // The question names the document by its display name.
        EXPECT_EQ(script.alerts().at(0).alert.messageText,
                  "Delete \"" + invoice->displayName() + "\"?");
    }
    EXPECT_TRUE(exists(invoice)) << "cancelled";
    EXPECT_EQ(ZVBRPaymentAllocation::paymentAllocationsForDocument(*invoice).size(), 1);

    {
        ScriptedInteraction script;
        // The payment is left with nothing allocated: the user keeps it.
        script.pressButton(QStringLiteral("Delete")).pressButton(QStringLiteral("Save"));
        table.removeButton()->click();
        ASSERT_EQ(script.alerts().size(), 2);
        EXPECT_EQ(script.alerts().at(1).alert.messageText, "No payment allocations for payment");
    }
    EXPECT_FALSE(exists(invoice));
    ASSERT_TRUE(exists(received));
    EXPECT_TRUE(ZVBRPayment::paymentWithID(received->paymentID())->paymentAllocations().isEmpty());
    // The removed invoice is gone from the rows and the kept payment is listed, with no refresh
    // call.
    EXPECT_LT(rowOf(table, identity(invoice)), 0);
    EXPECT_GE(rowOf(table, identity(received)), 0);
}

TEST_F(FinanceTabsTest, ADocumentThatMovedStockIsRefusedBeforeAnythingIsRemoved)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    auto invoice
        = document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("Delivered"));
    // Five units of the product, three of them fulfilled, so stock has moved for this invoice.
    auto line = ZVBRLineItem::createLineItemForDocument(
        invoice, ZVBRProductService::initWithProductService(db->product));
    line->setUnits(dec("5"));
    save();
    ASSERT_TRUE(line->setFulfilledQuantity(dec("3")));
    save();
    auto received = payment(ZVBRPayment::Incoming, "60", "AUD", {2030, 1, 6});
    allocate(received, invoice, "60");

    auto shown = tab(party());
    Table &table = *shown->financialTable();
    select(table, identity(invoice));
    {
        ScriptedInteraction script;
        script.acknowledge();
        table.removeButton()->click();
        // The refusal comes before any confirmation, so the only alert is the acknowledged one.
        ASSERT_EQ(script.alerts().size(), 1) << "refused at once, nothing asked";
        EXPECT_EQ(script.alerts().at(0).alert.informativeText,
                  "Unable to delete document with fulfilled stock.");
    }
    EXPECT_TRUE(exists(invoice));
    EXPECT_EQ(ZVBRPaymentAllocation::paymentAllocationsForDocument(*invoice).size(), 1)
        << "the allocation survives";
    ASSERT_TRUE(exists(received));
    EXPECT_EQ(ZVBRPayment::paymentWithID(received->paymentID())->allocatedAmount(), dec("60"));
    // The selection is left on the invoice.
    EXPECT_EQ(table.selectedRow()->identity, identity(invoice));
}

// Another user delivers on the invoice while its deletion is being confirmed: the deletion is
// refused then, and the allocation stays with the invoice.
TEST_F(FinanceTabsTest, ADeliveryWhileTheDeletionIsConfirmedKeepsTheAllocations)
{
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    auto invoice = document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("To deliver"));
    auto line = ZVBRLineItem::createLineItemForDocument(invoice, ZVBRProductService::initWithProductService(db->product));
    line->setUnits(dec("5"));
    save();
    auto received = payment(ZVBRPayment::Incoming, "60", "AUD", {2030, 1, 6});
    allocate(received, invoice, "60");

    auto shown = tab(party());
    Table &table = *shown->financialTable();
    select(table, identity(invoice));
    // The first alert, the confirmation, runs the delivery before it is answered. std::exchange
    // empties meanwhile, so the delivery runs only once.
    struct DeliveringMeanwhile : ScriptedInteraction
    {
        std::function<void()> meanwhile;
        AlertAnswer runAlert(const Alert &alert) override
        {
            if (const auto deliver = std::exchange(meanwhile, nullptr))
                deliver();
            return ScriptedInteraction::runAlert(alert);
        }
    } script;
    // The line is looked up again by ID inside the callback. An ASSERT failure there leaves only
    // the lambda, not the test.
    const QVariant lineID = line->lineItemID();
    script.meanwhile = [lineID] { ASSERT_TRUE(ZVBRLineItem::initWithLineItemID(lineID)->setFulfilledQuantity(dec("3"))); };
    script.pressButton(QStringLiteral("Delete")).acknowledge();
    table.removeButton()->click();
    // Two alerts: the confirmation, answered Delete, and the refusal that follows it.
    ASSERT_EQ(script.alerts().size(), 2);
    EXPECT_EQ(script.alerts().at(1).alert.informativeText, "Unable to delete document with fulfilled stock.");

    EXPECT_TRUE(exists(invoice));
    EXPECT_EQ(ZVBRPaymentAllocation::paymentAllocationsForDocument(*invoice).size(), 1) << "the allocation stays";
    EXPECT_EQ(ZVBRPayment::paymentWithID(received->paymentID())->allocatedAmount(), dec("60"));
}

TEST_F(FinanceTabsTest, RemovingPaymentsAndAllocationsAsksFirst)
{
    auto [invoice, received] = partlyPaidInvoice();

    // On the job the allocation is the row; removing it leaves the payment to its check.
    {
        auto shown = tab(job());
        Table &table = *shown->financialTable();
        // On the job, the row is the allocation, identified by the allocation's own ID.
        const auto allocationID
            = ZVBRPaymentAllocation::paymentAllocationsForDocument(*invoice).at(0)->allocationID();
        select(table, QStringLiteral("allocation:%1").arg(allocationID.toString()));
        // Asked first: a deletion cannot be undone, and a slip of the button would lose the data.
        ScriptedInteraction script;
        script.pressButton(QStringLiteral("Cancel"));
        table.removeButton()->click();
        EXPECT_EQ(ZVBRPaymentAllocation::paymentAllocationsForDocument(*invoice).size(), 1)
            << "cancelled";
        // The first Delete removes the allocation. The second answers the question about the now
        // empty payment by deleting it too.
        script.pressButton(QStringLiteral("Delete")).pressButton(QStringLiteral("Delete"));
        table.removeButton()->click();
        EXPECT_TRUE(ZVBRPaymentAllocation::paymentAllocationsForDocument(*invoice).isEmpty());
        EXPECT_FALSE(exists(received)) << "the user chose to delete the emptied payment";
    }
    // On the party the payment is the row.
    auto other = payment(ZVBRPayment::Incoming, "25", "AUD", {2030, 1, 7});
    auto shown = tab(party());
    Table &table = *shown->financialTable();
    select(table, identity(other));
    ScriptedInteraction script;
    script.pressButton(QStringLiteral("Cancel"));
    table.removeButton()->click();
    EXPECT_TRUE(exists(other));
    script.pressButton(QStringLiteral("Delete"));
    table.removeButton()->click();
    EXPECT_FALSE(exists(other));
    // The script keeps its alerts across both clicks, so the count is the two confirmations.
    EXPECT_EQ(script.alerts().size(), 2);
}

// What the finance tabs remove, while the database refuses every write: each removal is
// asked, then told once; the invoice, its allocation and the payment stay, as another
// connection reads them, and the rows stay listed.
TEST_F(FinanceTabsTest, RemovalsTheDatabaseRefusesAreToldOnceAndRemoveNothing)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    auto [invoice, received] = partlyPaidInvoice();
    // The allocation ID is read before the loop, while the allocation still exists.
    const QVariant allocationID
        = ZVBRPaymentAllocation::paymentAllocationsForDocument(*invoice).at(0)->allocationID();
    const struct
    {
        const char *what;
        bool onTheJob;
        QString row;
    } cases[] = {
        {"the invoice, on the party", false, identity(invoice)},
        {"the allocation, on the job", true, QStringLiteral("allocation:%1").arg(allocationID.toString())},
        {"the payment, on the party", false, identity(received)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new tab, so rows and selection start from what is stored.
        auto shown = c.onTheJob ? tab(job()) : tab(party());
        Table &table = *shown->financialTable();
        select(table, c.row);
        // A pending change here would be written by a later save and mask whether the refusal left
        // anything behind.
        ASSERT_FALSE(context().hasChanges()) << "showing the rows writes nothing";
        {
            // The question is answered "Delete" when it comes: on PostgreSQL the check before
            // it already takes a lock, a write, and the refusal is told without asking.
            struct Script : ScriptedInteraction
            {
                // Questions that begin "Delete " are answered here without reaching
                // ScriptedInteraction::runAlert, by choosing the button labelled Delete. Every
                // other alert goes to the base, which acknowledges it.
                AlertAnswer runAlert(const Alert &alert) override
                {
                    if (alert.messageText.startsWith(QStringLiteral("Delete "))) {
                        AlertAnswer answer;
                        answer.button = FirstButton + int(alert.buttons.indexOf(QStringLiteral("Delete")));
                        return answer;
                    }
                    return ScriptedInteraction::runAlert(alert);
                }
            } script;
            script.acknowledge();
            // The store refuses writes only while this block lasts, so the checks below read
            // normally.
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            table.removeButton()->click();
            ASSERT_EQ(script.alerts().size(), 1) << "told once";
        }
        EXPECT_FALSE(context().hasChanges()) << "nothing is left for a later save";
        // A second connection reads the estimate by primary key, which shows it is still in the
        // store, not merely cached in this context.
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->objectForEntityNamed(QStringLiteral("Estimate"), invoice->estimate()->primaryKeyValue()));
        EXPECT_TRUE(exists(invoice));
        EXPECT_TRUE(exists(received));
        EXPECT_EQ(ZVBRPayment::paymentWithID(received->paymentID())->allocatedAmount(), dec("60"));
        EXPECT_GE(rowOf(table, c.row), 0) << "still listed";
    }
}

TEST_F(FinanceTabsTest, AddingAndOpeningGoThroughTheEditors)
{
    auto invoice
        = document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("Kitchen"));
    auto shown = tab(party());
    Table &table = *shown->financialTable();
    // With no retainer, the party has no add menu. The add button opens a new payment directly.
    EXPECT_FALSE(table.addMenu()) << "a party without retainers records a payment at once";

    select(table, identity(invoice));
    table.addButton()->click();
    ASSERT_EQ(openedPayments.size(), 1);
    // A new payment is opened before it holds anything against the invoice.
    EXPECT_EQ(allocatedWhenOpened.at(0), Decimal(0))
        << "nothing is held against the invoice before the user confirms the amount";
    // acceptOfferedAmount in the presenter takes the amount offered for the selected invoice,
    // which is its full 100.
    EXPECT_EQ(openedPayments.at(0)->allocatedAmount(), dec("100")) << "for the selected invoice";

    // The new payment's row came before the invoice's, and the selection kept its position.
    select(table, identity(invoice));
    // Double-clicking an invoice row opens the document editor.
    table.doubleClick();
    ASSERT_EQ(openedDocuments.size(), 1);
    EXPECT_EQ(openedDocuments.at(0)->estimateID(), invoice->estimateID());

    const auto paymentRow = rowOf(table, identity(openedPayments.at(0)));
    ASSERT_GE(paymentRow, 0) << "the list was read again after the editor closed";
    table.tableView()->selectRow(paymentRow);
    // Double-clicking a payment row opens the same payment again, not a new one.
    table.doubleClick();
    ASSERT_EQ(openedPayments.size(), 2);
    EXPECT_EQ(openedPayments.at(1)->paymentID(), openedPayments.at(0)->paymentID());

    // With a retainer on offer, the party's add button offers it.
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("40"));
    save();
    // The menus are rebuilt only on this call, after the retainer is saved.
    table.refreshTableControlMenus();
    ASSERT_TRUE(table.addMenu());
    const auto entries = table.addMenu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0)->text(), "New payment");
    ASSERT_TRUE(entries.at(1)->menu());
    ASSERT_EQ(entries.at(1)->menu()->actions().size(), 1);
    // The selection is cleared so no invoice is offered. The new payment then takes the whole
    // retainer.
    table.tableView()->clearSelection();
    entries.at(1)->menu()->actions().at(0)->trigger();
    ASSERT_EQ(openedPayments.size(), 3);
    EXPECT_EQ(openedPayments.at(2)->paymentAmount(), dec("40")) << "the whole retainer";

    // The purchase side never shows a menu.
    auto supplier = tab(party(), true);
    EXPECT_FALSE(supplier->financialTable()->addMenu());
}

TEST_F(FinanceTabsTest, SendingAndThePreviewFollowTheSelectedRow)
{
    auto connector = std::make_shared<FinanceTest::Connector>();
    ZVBRDocument::setAccountingConnector(connector);
    auto [invoice, received] = partlyPaidInvoice();

    auto partyTab = tab(party());
    Table &table = *partyTab->financialTable();
    // The preview pane stays empty until a row is selected.
    EXPECT_FALSE(partyTab->rightView()->contentViewController())
        << "nothing selected, nothing shown";
    select(table, identity(invoice));
    EXPECT_TRUE(partyTab->rightView()->contentViewController()) << "the document's PDF pane";
    table.sendToAccountingButtonAction();
    EXPECT_EQ(connector->documents, QVariantList({invoice->estimateID()}));
    // When the connector takes no documents, sending falls back to the estimate, and its estimates
    // count goes up.
    connector->takesDocuments = false;
    table.sendToAccountingButtonAction();
    EXPECT_EQ(connector->estimates, 1) << "a connector that takes no documents gets the estimate";

    select(table, identity(received));
    table.sendToAccountingButtonAction();
    ASSERT_EQ(connector->payments.size(), 1);
    EXPECT_EQ(connector->payments.at(0)->paymentID(), received->paymentID());

    // On the job, an allocation sends its payment.
    auto jobTab = tab(job());
    Table &jobTable = *jobTab->financialTable();
    const auto allocationID
        = ZVBRPaymentAllocation::paymentAllocationsForDocument(*invoice).at(0)->allocationID();
    // On the job, sending an allocation sends the payment it belongs to.
    select(jobTable, QStringLiteral("allocation:%1").arg(allocationID.toString()));
    jobTable.sendToAccountingButtonAction();
    ASSERT_EQ(connector->payments.size(), 2);
    EXPECT_EQ(connector->payments.at(1)->paymentID(), received->paymentID());
    ZVBRDocument::setAccountingConnector(nullptr);
}

TEST_F(FinanceTabsTest, AJobOffersItsOutstandingInvoicesAndRetainers)
{
    auto due
        = document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("Kitchen"));
    auto settled
        = document(ZVBRDocument::Invoice, "50", "AUD", {2030, 1, 6}, QStringLiteral("Settled"));
    // The settled invoice is paid in full, so it must not be offered.
    allocate(payment(ZVBRPayment::Incoming, "50", "AUD", {2030, 1, 7}), settled, "50");
    auto shown = tab(job());
    Table &table = *shown->financialTable();
    ASSERT_TRUE(table.addMenu()) << "a job always has its menu";
    auto entries = table.addMenu()->actions();
    ASSERT_EQ(entries.size(), 1) << "no retainer on offer yet";
    EXPECT_EQ(entries.at(0)->text(), "New payment for invoice");
    QStringList invoices;
    for (QAction *action : entries.at(0)->menu()->actions())
        invoices << action->text();
    EXPECT_TRUE(invoices.contains(QStringLiteral("Kitchen")));
    EXPECT_FALSE(invoices.contains(QStringLiteral("Settled"))) << "paid in full";

    // Triggering the Kitchen entry opens a payment for what is still due on it.
    for (QAction *action : entries.at(0)->menu()->actions()) {
        if (action->text() == QLatin1String("Kitchen"))
            action->trigger();
    }
    ASSERT_EQ(openedPayments.size(), 1);
    EXPECT_EQ(openedPayments.at(0)->paymentAmount(), dec("100")) << "what is still due";

    // Once a retainer on the project is saved and the menus are rebuilt, a second entry lists it
    // by its description.
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, db->project);
    retainer->setPaymentAmount(dec("20"));
    save();
    table.refreshTableControlMenus();
    entries = table.addMenu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(1)->text(), "New payment from retainer");
    ASSERT_EQ(entries.at(1)->menu()->actions().size(), 1);
    EXPECT_EQ(entries.at(1)->menu()->actions().at(0)->text(), retainer->descriptionTextString());
}

// Invoices and retainers are offered under their own names, ampersands and all (a menu would
// take one for the mark of a shortcut). What a menu item shows is its iconText.
TEST_F(FinanceTabsTest, AJobsMenuShowsInvoicesAndRetainersAsNamed)
{
    document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("Smith & Sons fit-out"));
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, db->project);
    retainer->setPaymentAmount(dec("20"));
    retainer->setDescriptionTextString(QStringLiteral("Deposit R&D"));
    save();
    auto shown = tab(job());
    QMenu *menu = shown->financialTable()->addMenu();
    ASSERT_TRUE(menu);
    const auto entries = menu->actions();
    ASSERT_EQ(entries.size(), 2);
    const struct
    {
        int submenu;
        const char *name;
    } cases[] = {{0, "Smith & Sons fit-out"}, {1, "Deposit R&D"}};
    for (const auto &c : cases) {
        QStringList items;
        for (QAction *action : entries.at(c.submenu)->menu()->actions())
            items << action->iconText();
        EXPECT_TRUE(items.contains(QString::fromUtf8(c.name)))
            << c.name << " among " << items.join(QStringLiteral(" | ")).toStdString();
    }
}

// The date stored in a payment's row, read without the getter (which stamps one when none).
qint64 storedPaymentDate(const QVariant &paymentID)
{
    const auto stored = ZVBRPayment::paymentWithID(paymentID);
    // Returns -1 when no payment with that ID exists.
    return stored ? stored->objectData().value(QStringLiteral("paymentDate")).toLongLong() : -1;
}

// A payment's date as stored: its day.
qint64 seconds(const QDateTime &date)
{
    // The date is reduced to its stored day and converted to whole seconds, the same unit
    // storedPaymentDate reads.
    return ReferenceDate::wholeSecondsFromDate(CalendarDay::storedDay(date));
}

// Drawn from the job's retainer as the document editor draws (and the volume generator
// after it), then dated: a second draw and the job's finance tab leave the date alone.
TEST_F(FinanceTabsTest, PaymentsDrawnFromARetainerKeepTheirDates)
{
    auto kitchen = document(ZVBRDocument::Invoice, "100", "AUD", {2030, 1, 5}, QStringLiteral("Kitchen"));
    auto bathroom = document(ZVBRDocument::Invoice, "80", "AUD", {2030, 1, 8}, QStringLiteral("Bathroom"));
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, db->project);
    retainer->setPaymentAmount(dec("500"));
    // The retainer is dated and saved before any payment is drawn from it.
    retainer->setPaymentDate(QDateTime({2030, 1, 1}, QTime(9, 0), QTimeZone::utc()));
    ASSERT_TRUE(retainer->saveChanges());

    const QDateTime first({2030, 1, 6}, QTime(9, 0), QTimeZone::utc());
    const QDateTime second({2030, 1, 9}, QTime(9, 0), QTimeZone::utc());
    auto drawn = ZVBRPayment::createPaymentForDocument(kitchen, retainer);
    ASSERT_TRUE(drawn);
    drawn->setPaymentDate(first);
    auto later = ZVBRPayment::createPaymentForDocument(bathroom, retainer);
    ASSERT_TRUE(later);
    later->setPaymentDate(second);
    ASSERT_EQ(retainer->payments().size(), 2);
    // The first payment's date must survive the second draw from the same retainer.
    EXPECT_EQ(storedPaymentDate(drawn->paymentID()), seconds(first)) << "after the second draw";
    EXPECT_EQ(storedPaymentDate(later->paymentID()), seconds(second));

    // The clock jumps to June 2031, so a date stamped when the tab opens would differ from the
    // dates set above.
    clock.set(QDateTime({2031, 6, 1}, QTime(9, 0), QTimeZone::utc()));
    auto shown = tab(job());
    EXPECT_NE(rowOf(*shown->financialTable(), identity(kitchen)), -1);
    EXPECT_EQ(storedPaymentDate(drawn->paymentID()), seconds(first)) << "after the finance tab";
    EXPECT_EQ(storedPaymentDate(later->paymentID()), seconds(second)) << "after the finance tab";
}

// The volume data set's large job is paid from a retainer by its unpaid invoices: each of
// those payments is dated after its invoice, not on the day the job's tab is first opened.
TEST_F(FinanceTabsTest, TheVolumeGeneratorDatesThePaymentsDrawnFromTheLargeJobsRetainer)
{
    const QDateTime created({2030, 1, 5}, QTime(9, 0), QTimeZone::utc());
    // The opportunity starts 30 days before the invoice, so the invoice falls within the job.
    db->opportunity->setCreateDate(created.addDays(-30));
    auto invoice = document(ZVBRDocument::Invoice, "100", "AUD", created.date(), QStringLiteral("Kitchen"));
    VolumeData::World world;
    world.organizations << db->organization;
    world.jobs << db->opportunity;
    world.largeJob = db->opportunity;
    QString error;
    // fillStock works on the given world, where db->opportunity is the large job. It returns false
    // and fills error on failure.
    ASSERT_TRUE(VolumeData::fillStock(context(), VolumeData::Volume(), world, &error)) << error.toStdString();

    const auto retainers = ZVBRRetainerPayment::retainerPaymentsForObject(db->organization);
    ASSERT_EQ(retainers.size(), 1);
    const auto drawn = retainers.at(0)->payments();
    ASSERT_EQ(drawn.size(), 1) << "the unpaid invoice drew on the retainer";
    const QVariant paymentID = drawn.at(0)->paymentID();
    // The drawn payment is expected on the stored day after the invoice was created, 6 January
    // 2030.
    const qint64 dated = seconds(invoice->createDate().addDays(1));
    EXPECT_EQ(storedPaymentDate(paymentID), dated) << "as generated";

    clock.set(QDateTime({2031, 6, 1}, QTime(9, 0), QTimeZone::utc()));
    // The tab is opened on a much later clock, and the stored date must not move.
    auto shown = tab(ZVBRObjective::objectiveForObject(db->opportunity));
    EXPECT_FALSE(shown->financialTable()->tableData().isEmpty());
    EXPECT_EQ(storedPaymentDate(paymentID), dated) << "after the job's finance tab";
}

} // namespace
