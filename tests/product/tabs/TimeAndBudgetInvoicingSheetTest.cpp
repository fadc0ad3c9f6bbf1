/*
 * Tests the time-and-budget invoicing sheet. The fixture stores a timed site visit and a
 * phone-call task; each test opens the sheet over some activities and a related project or
 * opportunity, works it through its table model or buttons, and checks the invoices, line items
 * and invoiced markers it stores. The sheet's completion code lands in `result`, so an empty
 * `result` means the sheet is still open. A ScriptedInteraction answers each alert the sheet
 * raises as scripted and records the alerts for the checks.
 */
#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimeAndBudgetInvoicingDialogController.h"
#include "ZVBRTimeAndBudgetLineItem.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <map>

namespace {

class InvoicingSheetTest : public PartiesFixture
{
protected:
    void TearDown() override
    {
        // A closed dialog lets itself go on the next turn of the event loop; that turn must
        // come before the application ends.
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
    }

    void SetUp() override
    {
        PartiesFixture::SetUp();
        setTimeAndBudgetPresent(true);
        visit = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
        visit->setName(QStringLiteral("Site visit"));
        visit->setStartDate(QDateTime(QDate(2024, 4, 2), QTime(9, 0), Qt::UTC));
        // 5400 seconds is 1.5 hours, which the table shows as "1:30 hr" and the invoice line
        // stores as 1.5 units. The charge of 150 and cost of 90 become a price of 100 and a cost
        // of 60 per unit (150 / 1.5 and 90 / 1.5).
        visit->setCustomValueForKey(5400, QStringLiteral("iotbManHourSeconds"));
        visit->setCustomValueForKey(150, QStringLiteral("iotbCharge"));
        visit->setCustomValueForKey(90, QStringLiteral("iotbCost"));
        call = context().create<GWTask>(QStringLiteral("Task"));
        call->setName(QStringLiteral("Phone call"));
        // With no man-hours set, the call's line has 0 units but keeps the charge of 40 as its
        // price, and its cost is 0.
        call->setCustomValueForKey(40, QStringLiteral("iotbCharge"));
        save();
    }

    // Runs the sheet for the activities; `act` works it, then the result is returned.
    std::shared_ptr<ZVBRTimeAndBudgetInvoicingDialogController>
    sheetFor(const QList<std::shared_ptr<DLPObject>> &activities,
             const std::shared_ptr<DLPObject> &related)
    {
        // The sheet is given the fixture's adapter, and the tests ask that same adapter afterwards
        // whether an activity was invoiced.
        auto sheet = std::make_shared<ZVBRTimeAndBudgetInvoicingDialogController>(activities,
                                                                                  related, adapter);
        // No parent window is given. The handler records the code the sheet finishes with: 1 after
        // a successful invoice, 0 after Cancel.
        sheet->runSheetInWindow(nullptr, [this](qint64 code) { result = code; });
        return sheet;
    }

    // Returns the first invoice of the opportunity whose name matches exactly, or nullptr when
    // there is none.
    static std::shared_ptr<ZVBRDocument>
    invoiceOn(const std::shared_ptr<GWOpportunity> &opportunity, const QString &name)
    {
        for (const auto &document : ZVBRDocument::documentsForOpportunity(opportunity)) {
            if (document->isInvoice() && document->name() == name)
                return document;
        }
        return nullptr;
    }

    ZVBRTimeAndBudgetAdapter adapter;
    std::shared_ptr<GWTimeblock> visit;
    std::shared_ptr<GWTask> call;
    // Empty until a sheet finishes. Tests that open several sheets reset it before each one so
    // that an earlier code is not read.
    std::optional<qint64> result;
};

} // namespace

TEST_F(InvoicingSheetTest, TickedActivitiesBecomePricedLinesOfANewInvoice)
{
    ScriptedInteraction script;
    auto project = context().create<GWProject>(QStringLiteral("Project"));
    project->setName(QStringLiteral("Bathroom"));
    save();
    // The project starts without an opportunity, so invoicing must create one before the invoice
    // can hang from it.
    ASSERT_FALSE(project->opportunity());
    auto plainNote = context().create<GWNote>(QStringLiteral("Note"));

    auto sheet = sheetFor({visit, call, db->expenseNote, plainNote}, project);
    ASSERT_EQ(sheet->lineItems().size(), 3) << "a note without expense gets no row";
    // Column 0 holds the tick, column 1 the name and column 3 the quantity. All rows start ticked.
    QAbstractItemModel *rows = sheet->tableView()->model();
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->data(rows->index(0, 1)).toString(), "Site visit");
    EXPECT_EQ(rows->data(rows->index(0, 0), Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(rows->data(rows->index(0, 3)).toString(), "1:30 hr") << "hours, as the lines show them";
    EXPECT_EQ(rows->data(rows->index(2, 3)).toString(), "1") << "an expense is one of itself";
    ScreenTest::saveScreenshot(sheet->window(),
                               QStringLiteral("ZVBRTimeAndBudgetInvoicingDialogController"));

    QTest::mouseClick(sheet->invoiceButton(), Qt::LeftButton);
    ASSERT_EQ(result, 1);
    // The invoiced list keeps the order the activities were given in and leaves out the note that
    // got no row.
    EXPECT_EQ(sheet->invoicedActivities(),
              (QList<std::shared_ptr<DLPObject>> {visit, call, db->expenseNote}));
    ASSERT_TRUE(project->opportunity()) << "an opportunity is made for the project first";
    const auto invoice = invoiceOn(project->opportunity(), QStringLiteral("Invoice for Bathroom"));
    ASSERT_TRUE(invoice);
    const auto lines = invoice->lineItems();
    ASSERT_EQ(lines.size(), 3);

    const struct
    {
        const char *name;
        const char *units;
        const char *price;
        const char *cost;
        bool timeBased;
    } expected[] = {
        {"Site visit", "1.5", "100", "60", true},
        {"Phone call", "0", "40", "0", true},
        {"Tiles", "1", "120.5", "120.5", false},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &line = lines[i];
        EXPECT_EQ(line->name(), expected[i].name);
        EXPECT_EQ(line->units(), dec(expected[i].units)) << expected[i].name;
        EXPECT_EQ(line->salePrice(), dec(expected[i].price)) << expected[i].name;
        EXPECT_EQ(line->costOfGoods(), dec(expected[i].cost)) << expected[i].name;
        EXPECT_EQ(line->isTimeBased(), expected[i].timeBased) << expected[i].name;
        EXPECT_FALSE(line->productService()) << "no mapping, no product";
    }
    // The line keeps the string reference of the activity it came from.
    EXPECT_EQ(lines[0]->derivedActivityID(), visit->stringReferenceIdentifier());

    // Every activity is marked, the last one too, and the markers are saved.
    EXPECT_FALSE(context().hasChanges());
    for (const auto &activity : sheet->invoicedActivities()) {
        // Passing false only looks up an existing connector map. A marker with a primary key has
        // been stored.
        const auto marker = ZVBRTimeAndBudgetAdapter::connectorMapForActivity(activity, false);
        ASSERT_TRUE(marker);
        EXPECT_TRUE(marker->hasPrimaryKey());
    }
    EXPECT_TRUE(script.alerts().isEmpty()) << "no draft invoice, no question";
}

TEST_F(InvoicingSheetTest, NothingTickedLeavesTheSheetOpen)
{
    ScriptedInteraction script;
    auto sheet = sheetFor({visit, call}, db->opportunity);
    QAbstractItemModel *rows = sheet->tableView()->model();
    for (int row = 0; row < 2; ++row)
        rows->setData(rows->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(sheet->lineItems()[1]->selected());
    const int documents = ZVBRDocument::documentsForOpportunity(db->opportunity).size();

    // Dismisses the single alert the empty selection raises, so the call below returns without a
    // real dialog.
    script.acknowledge();
    sheet->invoiceButtonAction();
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts()[0].alert.informativeText,
              "No line items were selected to be sent to Vendamo...");
    EXPECT_FALSE(result) << "still open";
    EXPECT_TRUE(sheet->isRunning());
    // Refusing the empty selection creates no document on the opportunity.
    EXPECT_EQ(ZVBRDocument::documentsForOpportunity(db->opportunity).size(), documents);

    QTest::mouseClick(sheet->window()->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                      Qt::LeftButton);
    EXPECT_EQ(result, 0);
    // Cancel closes the sheet without marking anything as invoiced.
    EXPECT_FALSE(adapter.isActivityInvoiced(visit));
}

TEST_F(InvoicingSheetTest, DraftInvoicesAreOfferedBeforeANewOneIsMade)
{
    auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setOpportunity(db->opportunity);
    save();
    // A draft invoice on the opportunity makes the sheet ask which invoice to use before it makes
    // a new one.
    auto draft = ZVBRDocument::initWithEstimate(estimate);
    draft->setDocumentTypeCode(ZVBRDocument::Invoice);
    draft->setName(QStringLiteral("Deposit invoice"));
    save();

    {
        ScriptedInteraction script;
        // Button 1 is "Cancel" in the OK/Cancel pair, so the sheet stays open and the draft stays
        // empty.
        script.pressButton(1);
        auto sheet = sheetFor({visit}, db->opportunity);
        sheet->invoiceButtonAction();
        ASSERT_EQ(script.alerts().size(), 1);
        const auto question = script.alerts()[0].alert;
        EXPECT_EQ(question.messageText, "Draft invoices detected.");
        EXPECT_EQ(question.buttons, QStringList({"OK", "Cancel"}));
        EXPECT_EQ(question.accessory.popUpTitles,
                  QStringList({"Deposit invoice", "Create new invoice..."}));
        EXPECT_FALSE(result) << "cancelled: still open";
        EXPECT_TRUE(ZVBRDocument::initWithEstimate(estimate)->lineItems().isEmpty());
        sheet->cancelButtonAction();
    }
    {
        ScriptedInteraction script;
        // Pop-up entry 0 is the existing draft, so the visit's line is added to it and no new
        // invoice is made.
        script.choosePopUp(0);
        result.reset();
        sheetFor({visit}, db->opportunity)->invoiceButtonAction();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(ZVBRDocument::initWithEstimate(estimate)->lineItems().size(), 1)
            << "added to the draft";
    }
    {
        ScriptedInteraction script;
        // Entry 1 is the last one, "Create new invoice...", which makes a new invoice named after
        // the opportunity.
        script.choosePopUp(1);
        result.reset();
        sheetFor({call}, db->opportunity)->invoiceButtonAction();
        EXPECT_EQ(result, 1);
        const auto made = invoiceOn(db->opportunity, QStringLiteral("Invoice for Kitchen refit"));
        ASSERT_TRUE(made) << "a new invoice named after the opportunity";
        EXPECT_EQ(made->lineItems().size(), 1);
    }
    // These sheets close inside their blocks, so their posted releases are run before the test
    // ends.
    ScreenTest::runPostedEvents();
}

// Invoicing while the database refuses writes (its disk full, or a server that turns writes
// away): told once; no invoice, line or invoiced mark is stored or left to go with a later save;
// the sheet stays open with what was ticked, and Invoice goes through once there is room.
TEST_F(InvoicingSheetTest, InvoicingTheDatabaseRefusesIsToldOnceAndStoresNothing)
{
    // The fixture's activities go with its database.
    visit.reset();
    call.reset();
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin); // a second connection reads what is stored
    // The new visit has man-hours and a charge but no cost.
    auto visitHere = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
    visitHere->setName(QStringLiteral("Site visit"));
    visitHere->setStartDate(QDateTime(QDate(2024, 4, 2), QTime(9, 0), Qt::UTC));
    visitHere->setCustomValueForKey(5400, QStringLiteral("iotbManHourSeconds"));
    visitHere->setCustomValueForKey(150, QStringLiteral("iotbCharge"));
    save();
    // Counts stored estimates, line items and connector maps as another context reads them, so
    // only rows written to the database are counted. Returns an empty map if no other context
    // opens.
    const auto storedElsewhere = [this] {
        std::map<QString, int> counts;
        auto other = db->openAnotherContext();
        if (!other)
            return counts;
        for (const char *entity : {"Estimate", "LineItem", "ConnectorMap"})
            counts[QString::fromLatin1(entity)]
                = int(other->objectsForEntityNamed(QString::fromLatin1(entity)).size());
        return counts;
    };
    const auto before = storedElsewhere();

    ScriptedInteraction script;
    auto sheet = sheetFor({visitHere, db->expenseNote}, db->opportunity);
    script.acknowledge();
    {
        // Writes are refused only while this object lives, so the click inside the block meets the
        // refusal and the click after it does not.
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        QTest::mouseClick(sheet->invoiceButton(), Qt::LeftButton);
    }
    // The failed save raises exactly one alert, which the scripted acknowledge dismisses.
    ASSERT_EQ(script.alerts().size(), 1) << "told once";
    EXPECT_TRUE(script.alerts().first().alert.informativeText.startsWith(
        QStringLiteral("The activities could not be invoiced")))
        << script.alerts().first().alert.informativeText.toStdString();
    EXPECT_FALSE(result) << "the sheet stays open";
    EXPECT_TRUE(sheet->isRunning());
    QAbstractItemModel *rows = sheet->tableView()->model();
    // Every row still carries its tick, so the user can press Invoice again without redoing the
    // selection.
    for (int row = 0; row < rows->rowCount(); ++row)
        EXPECT_EQ(rows->data(rows->index(row, 0), Qt::CheckStateRole), Qt::Checked) << row;
    EXPECT_EQ(storedElsewhere(), before) << "nothing stored";
    // Whatever the failed attempt created must have been rolled back, or the next save would store
    // it.
    EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
    EXPECT_FALSE(adapter.isActivityInvoiced(visitHere));
    EXPECT_FALSE(invoiceOn(db->opportunity, QStringLiteral("Invoice for Kitchen refit")));

    // Once writes are allowed again, the same sheet invoices without raising any further alert.
    QTest::mouseClick(sheet->invoiceButton(), Qt::LeftButton);
    EXPECT_EQ(script.alerts().size(), 1) << "nothing more to tell";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(adapter.isActivityInvoiced(visitHere));
    const auto made = invoiceOn(db->opportunity, QStringLiteral("Invoice for Kitchen refit"));
    ASSERT_TRUE(made);
    // The two lines come from the visit and the expense note.
    EXPECT_EQ(made->lineItems().size(), 2);
    EXPECT_NE(storedElsewhere(), before);
}
