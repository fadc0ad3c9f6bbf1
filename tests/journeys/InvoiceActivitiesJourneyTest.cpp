#include "Journey.h"

#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser.h"
#include "KeyValueCoding.h"
#include "MCUserDefaults.h"
#include "PdfText.h"
#include "ScriptedInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Journey;

namespace {

Decimal dec(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// A repainting job for a customer of the demo data, billed by the hour: Alex charges 90 and
// costs 55 an hour, and has worked two tasks (2 h and 1.5 h) and one appointment (1 h) on
// the project, all done before today and none billed yet.
struct PaintingJob
{
    std::shared_ptr<GWOpportunity> opportunity;
    std::shared_ptr<GWProject> project;
    std::shared_ptr<GWUser> alex;
};

PaintingJob makePaintingJob(const JourneyProgram &program)
{
    DLPObjectContext &context = program.context();
    PaintingJob job;
    job.alex = std::dynamic_pointer_cast<GWUser>(
        program.recordNamed(QStringLiteral("User"), QStringLiteral("Alex Morgan")));
    EXPECT_TRUE(job.alex);
    if (!job.alex)
        return job;

    // The settings an administrator makes once in the preferences.
    MCUserDefaults &defaults = context.userDefaults();
    EXPECT_TRUE(defaults.setObject(true, QStringLiteral("ZVBRTimedActivityAllowTasks")));
    EXPECT_TRUE(defaults.setObject(true, QStringLiteral("ZVBRTimedActivityAllowTimeblocks")));
    const QVariantMap alexRates {
        {QStringLiteral("hourlyChargeRate"), QVariant::fromValue(dec("90"))},
        {QStringLiteral("hourlyCostRate"), QVariant::fromValue(dec("55"))}};
    EXPECT_TRUE(defaults.setObject(
        QVariantMap {{QString::number(job.alex->primaryKeyValue().toLongLong()), alexRates}},
        QStringLiteral("ZVBRTimedActivityRateData")));

    auto customer = program.recordNamed(QStringLiteral("Organization"),
                                        QStringLiteral("Seaview Body Corporate"));
    EXPECT_TRUE(customer);
    job.opportunity = context.create<GWOpportunity>(QStringLiteral("Opportunity"));
    job.opportunity->setName(QStringLiteral("Stairwell repainting"));
    job.project = context.create<GWProject>(QStringLiteral("Project"));
    job.project->setName(QStringLiteral("Stairwell repainting"));
    job.project->setToOneObject(QStringLiteral("opportunity"), job.opportunity);
    EXPECT_TRUE(context.saveChanges());
    context.linkObject(job.opportunity, customer);
    context.linkObject(job.project, customer);

    const QDateTime now = context.now();
    auto task = [&](const char *name, qint64 seconds, int daysAgo) {
        auto made = context.create<GWTask>(QStringLiteral("Task"));
        made->setName(QLatin1String(name));
        made->setDurationSeconds(seconds);
        made->setAssignedTo(job.alex);
        made->setCompleteDate(now.addDays(-daysAgo));
        EXPECT_TRUE(context.saveChanges());
        context.linkObject(made, job.project);
    };
    task("Prepare stairwell walls", 7200, 3);
    task("Second coat", 5400, 1);
    auto visit = context.create<GWTimeblock>(QStringLiteral("Timeblock"));
    visit->setName(QStringLiteral("Colour consultation"));
    visit->setStartDate(now.addDays(-5));
    visit->setEndDate(now.addDays(-5).addSecs(3600));
    visit->setToOneObject(QStringLiteral("owner"), job.alex);
    auto attendee
        = context.createObjectForEntityNamed(QStringLiteral("TimeblockAttendee"), true, true);
    attendee->setValueForKey(qint64(1), QStringLiteral("status"));
    attendee->setToOneObject(QStringLiteral("user"), job.alex);
    visit->addObjectToRelationship(QStringLiteral("attendees"), attendee);
    EXPECT_TRUE(context.saveChanges());
    context.linkObject(visit, job.project);
    EXPECT_TRUE(context.saveChanges());
    return job;
}

class InvoiceActivitiesJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (JourneyProgram::builtPluginsFolder().isEmpty())
            GTEST_SKIP() << "no built bundle";
        // The accounting system the invoice goes to: a stand-in connector, installed as a
        // sibling plug-in beside the program's own.
        ASSERT_TRUE(program.installBundle(QStringLiteral("ZVXeroConnector"),
                                          QStringLiteral(FAKE_SIBLINGS_LIBRARY)))
            << program.error().toStdString();
        ASSERT_TRUE(program.start()) << program.error().toStdString();
        ASSERT_TRUE(program.signIn(QStringLiteral("Alex Morgan"))) << program.error().toStdString();
    }

    JourneyProgram program {QStringLiteral("invoice-activities")};
};

// A project's unbilled hours become an invoice, the invoice gets its PDF and goes to the
// accounting system: the whole way through the program's windows.
TEST_F(InvoiceActivitiesJourney, InvoiceUnbilledActivitiesAndSendTheInvoice)
{
    const PaintingJob job = makePaintingJob(program);
    ASSERT_TRUE(job.project);

    // The customer on the job is who the invoice goes to: primary and billing contact.
    ASSERT_TRUE(program.choosePrimaryAndBillingContact(job.project, QStringLiteral("Seaview Body Corporate")));
    program.screenshot(QStringLiteral("0-details"));

    // The project's activities: three rows, 180 + 135 + 90 unbilled.
    QWidget *activities
        = program.showPluginSegment(job.project, QStringLiteral("Activities"),
                                    QStringLiteral("ZVBRObjectiveActivitiesViewController"));
    ASSERT_TRUE(activities);
    auto *table = find<QTableView>(activities, QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    EXPECT_EQ(
        columnTexts(table, QStringLiteral("Name")),
        (QStringList {QStringLiteral("Colour consultation"),
                      QStringLiteral("Prepare stairwell walls"), QStringLiteral("Second coat")}));
    EXPECT_EQ(columnTexts(table, QStringLiteral("Status")),
              QStringList(3, QStringLiteral("Unbilled")));
    auto *unbilled = find<QPushButton>(activities, QStringLiteral("unbilledTotalButton"));
    ASSERT_TRUE(unbilled);
    EXPECT_TRUE(unbilled->text().contains(QStringLiteral("405.00")))
        << unbilled->text().toStdString();
    program.screenshot(QStringLiteral("1-activities"));

    // The two tasks first: the user picks their rows and invoices the selection. There is
    // no draft invoice yet, so a new one is made without a question.
    const int nameColumn = columnNamed(table, QStringLiteral("Name"));
    ASSERT_TRUE(clickRow(table, QStringLiteral("Prepare stairwell walls"), nameColumn));
    ASSERT_TRUE(clickRow(table, QStringLiteral("Second coat"), nameColumn, Qt::ControlModifier));
    {
        ScriptedInteraction script;
        script.acknowledge();
        ASSERT_TRUE(clickButton(activities, QStringLiteral("Invoice Selected...")));
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().at(0).alert.informativeText,
                  QStringLiteral("Invoicing completed."));
    }
    // A new invoice opens its project in a new tab of the main window: the user goes back
    // to the project's activities there.
    EXPECT_EQ(program.mainWindowController()->tabView()->count(), 2);
    activities = program.showPluginSegment(job.project, QStringLiteral("Activities"),
                                           QStringLiteral("ZVBRObjectiveActivitiesViewController"));
    ASSERT_TRUE(activities);
    table = find<QTableView>(activities, QStringLiteral("tableView"));
    unbilled = find<QPushButton>(activities, QStringLiteral("unbilledTotalButton"));
    ASSERT_TRUE(table && unbilled);
    EXPECT_EQ(columnTexts(table, QStringLiteral("Status")),
              (QStringList {QStringLiteral("Unbilled"), QStringLiteral("Billed"),
                            QStringLiteral("Billed")}));
    EXPECT_TRUE(unbilled->text().contains(QStringLiteral("$90.00")))
        << unbilled->text().toStdString();
    const auto estimates = job.opportunity->estimates();
    ASSERT_EQ(estimates.size(), 1);
    const auto invoice = estimates.first();
    EXPECT_EQ(invoice->lineItems().size(), 2);
    program.screenshot(QStringLiteral("2-two-invoiced"));

    // Then the rest: the program offers the draft invoice, and the consultation joins it.
    {
        ScriptedInteraction script;
        script.choosePopUp(0).acknowledge();
        ASSERT_TRUE(click(unbilled));
        ASSERT_EQ(script.alerts().size(), 2);
        const Interaction::Alert question = script.alerts().at(0).alert;
        EXPECT_EQ(question.messageText, QStringLiteral("Draft invoices detected."));
        EXPECT_EQ(question.buttons, (QStringList {QStringLiteral("OK"), QStringLiteral("Cancel")}));
        ASSERT_FALSE(question.accessory.popUpTitles.isEmpty());
        // The draft by the name it shows: a new invoice stores none of its own until it is
        // edited or goes out.
        EXPECT_EQ(question.accessory.popUpTitles.first(),
                  QStringLiteral("Invoice for %1").arg(job.opportunity->name()));
        EXPECT_EQ(question.accessory.popUpTitles.last(), QStringLiteral("Create new invoice..."));
        EXPECT_EQ(script.alerts().at(1).alert.informativeText,
                  QStringLiteral("Invoicing completed."));
    }
    EXPECT_EQ(columnTexts(table, QStringLiteral("Status")),
              QStringList(3, QStringLiteral("Billed")));
    EXPECT_FALSE(unbilled->isVisible()) << "nothing is left to bill";
    program.screenshot(QStringLiteral("3-all-invoiced"), activities);

    // The invoice: one time-based line per activity, priced at Alex's rate.
    ASSERT_EQ(job.opportunity->estimates().size(), 1) << "the draft took the consultation";
    struct Line
    {
        QString name;
        const char *hours;
        const char *total;
    };
    const Line expected[] = {{QStringLiteral("Prepare stairwell walls"), "2", "180"},
                             {QStringLiteral("Second coat"), "1.5", "135"},
                             {QStringLiteral("Colour consultation"), "1", "90"}};
    auto lines = invoice->lineItems();
    std::sort(lines.begin(), lines.end(),
              [](const auto &a, const auto &b) { return a->orderIndex() < b->orderIndex(); });
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(lines.at(i)->name(), expected[i].name);
        EXPECT_EQ(lines.at(i)->units(), dec(expected[i].hours));
        EXPECT_EQ(lines.at(i)->salePrice(), dec("90"));
        EXPECT_EQ(lines.at(i)->costOfGoods(), dec("55"));
        EXPECT_EQ(lines.at(i)->total(), dec(expected[i].total));
        EXPECT_FALSE(lines.at(i)->productService()) << "hours are billed without a product";
    }

    // The documents of the project list the new draft invoice with its total.
    QWidget *documents
        = program.showPluginSegment(job.project, QStringLiteral("Documents"),
                                    QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    EXPECT_EQ(columnTexts(list, QStringLiteral("Type")), QStringList {QStringLiteral("Invoice")});
    EXPECT_EQ(columnTexts(list, QStringLiteral("Status")), QStringList {QStringLiteral("Draft")});
    const QStringList amounts = columnTexts(list, QStringLiteral("Amount"));
    ASSERT_EQ(amounts.size(), 1);
    EXPECT_TRUE(amounts.first().contains(QStringLiteral("445.50")))
        << "405.00 and the business's 10 % GST: " << amounts.first().toStdString();
    ASSERT_TRUE(
        clickRow(list, QStringLiteral("Invoice"), columnNamed(list, QStringLiteral("Type"))));
    program.screenshot(QStringLiteral("4-documents"));

    // Sending an invoice without its PDF asks for the PDF first: the create-PDF dialog.
    QObject *xero = program.plugin(QStringLiteral("ZVXeroConnector"));
    ASSERT_TRUE(xero);
    auto *send = find<QPushButton>(documents, QStringLiteral("sendToAccountingButton"));
    ASSERT_TRUE(send) << "the send button shows with a connector";
    EXPECT_EQ(send->text(), QStringLiteral("Send to Xero..."));
    ASSERT_TRUE(click(send));
    QWidget *dialog = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditPreviewViewController"));
    ASSERT_TRUE(dialog) << "no create-PDF dialog";
    QPointer<QWidget> createPDF = findWidget(dialog, QStringLiteral("createPDFButton"));
    ASSERT_TRUE(createPDF);
    EXPECT_TRUE(xero->property("calls").toStringList().filter(QStringLiteral("send")).isEmpty())
        << "an unlocked invoice is not sent";
    // Banking details are on: the user picks the business's account.
    auto *banking = qobject_cast<QCheckBox *>(
        findButton(createPDF->window(), QStringLiteral("Banking details")));
    ASSERT_TRUE(banking);
    EXPECT_TRUE(banking->isChecked());
    ASSERT_TRUE(chooseItem(find<QComboBox>(dialog, QStringLiteral("bankAccountPopUp")),
                           QStringLiteral("Business account")));
    // The business's invoices are headed "Tax Invoice".
    auto *changeHeader
        = qobject_cast<QCheckBox *>(findButton(dialog, QStringLiteral("Change header text")));
    ASSERT_TRUE(changeHeader);
    if (!changeHeader->isChecked()) {
        ASSERT_TRUE(click(changeHeader));
    }
    ASSERT_TRUE(enterText(findWidget(dialog, QStringLiteral("headerTextField")),
                          QStringLiteral("Tax Invoice")));
    // An invoice goes to the accounting system once its PDF is made, unless the user says no.
    auto *sendAfterwards = find<QCheckBox>(dialog, QStringLiteral("sendToAccountingCheckBox"));
    ASSERT_TRUE(sendAfterwards);
    EXPECT_EQ(sendAfterwards->text(), QStringLiteral("Send to Xero"));
    EXPECT_TRUE(sendAfterwards->isChecked());
    program.screenshot(QStringLiteral("5-create-pdf"), createPDF);
    ASSERT_TRUE(click(createPDF));
    EXPECT_TRUE(invoice->estimatePDF()) << "no PDF stored";
    ASSERT_TRUE(waitUntil([&] { return !createPDF || !createPDF->isVisible(); }))
        << "the create-PDF dialog stays open";

    // The PDF is stored with the invoice and shows what the customer is charged.
    ASSERT_TRUE(invoice->estimatePDF()) << "no PDF stored";
    const QStringList pages = TestSupport::pdfPageTexts(invoice->estimatePDF()->rawData());
    ASSERT_FALSE(pages.isEmpty()) << "the stored PDF cannot be read";
    ASSERT_EQ(pages.size(), 1) << "three lines fit one page, the account to pay into after their totals";
    EXPECT_TRUE(TestSupport::pdfTextContains(pages.at(0), QStringLiteral("067-000")))
        << "the account to pay into: " << pages.at(0).toStdString();
    EXPECT_LT(pages.at(0).indexOf(QStringLiteral("405.00")), pages.at(0).indexOf(QStringLiteral("067-000")))
        << "the totals come first";
    const QString text = pages.join(QLatin1Char('\n'));
    for (const Line &line : expected)
        EXPECT_TRUE(TestSupport::pdfTextContains(text, line.name)) << line.name.toStdString();
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("405.00"))) << text.toStdString();
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("Tax Invoice")))
        << text.toStdString();
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("Seaview Body Corporate")))
        << "billed to";
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("1 Esplanade")))
        << "at its address";

    // Made and sent: the connector has the invoice, once.
    EXPECT_EQ(xero->property("calls").toStringList().filter(QStringLiteral("send")),
              QStringList {QStringLiteral("sendDocument")});
    const auto sent = KVC::unwrap<KeyValueCoding>(xero->property("lastRecord"));
    ASSERT_TRUE(sent) << "the connector got no document";
    EXPECT_FALSE(invoice->estimateNumber().isEmpty()) << "a made PDF numbers the invoice";
    EXPECT_EQ(sent->valueForKey(QStringLiteral("estimateNumber")).toString(),
              invoice->estimateNumber());
    // Sending leaves the list as it was; when the documents show again they are read again:
    // the invoice is out of draft, and choosing it shows its PDF beside the list.
    EXPECT_EQ(columnTexts(list, QStringLiteral("Status")), QStringList {QStringLiteral("Draft")})
        << "the list is not read again after sending";
    ASSERT_TRUE(program.showPluginSegment(
        job.project, QStringLiteral("Details"),
        QStringLiteral("ZVBRObjectiveDetailsContactDetailsViewController")));
    documents = program.showPluginSegment(job.project, QStringLiteral("Documents"),
                                          QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    list = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    EXPECT_EQ(columnTexts(list, QStringLiteral("Status")), QStringList {QStringLiteral("Active")})
        << "a document with its PDF is out of draft";
    ASSERT_TRUE(
        clickRow(list, QStringLiteral("Invoice"), columnNamed(list, QStringLiteral("Type"))));
    EXPECT_TRUE(findButton(documents, QStringLiteral("Clear PDF"))) << "the pane shows the new PDF";
    program.screenshot(QStringLiteral("6-sent"));

    // Sending it again (the user's own choice) goes straight to the connector: it is locked.
    ASSERT_TRUE(click(send));
    EXPECT_EQ(xero->property("calls").toStringList().filter(QStringLiteral("send")).size(), 2);
    EXPECT_FALSE(findWidget(nullptr, QStringLiteral("ZVBRDocumentEditPreviewViewController")))
        << "no create-PDF dialog for a locked invoice";
}

} // namespace
