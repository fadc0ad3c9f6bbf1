// A document that has gone out (its PDF stored, sent or paid) keeps the figures it went out
// with, whatever is later done to a tax it uses or to the rounding settings: its total, tax and
// balance on screen, in the Sales Summary and in the PDF the customer holds stay the same.
// Drafts follow the taxes and the settings.
#include "DocumentModelFixture.h"

#include "FakeClock.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "KeyValueCoding.h"
#include "MCReportLocator.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "PdfText.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRDocumentSettingsPreferenceViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRTax.h"
#include "ZVBRTaxEditDialogController.h"
#include "ZVBRTaxPreferencesDialogController.h"
#include "ZVBRTaxPreferencesTaxViewController.h"
#include "ZVBRTaxesPreferencePanel.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// What is done to the taxes once the invoice has gone out, as the user does it in the Tax
// Rates panel.
enum class TaxChange { GSTEditedTo15, PSTComponentMadeInactive };
// How the invoice went out.
enum class WentOut { PDFAndPaid, PaidWithoutPDF, PDFNotPaid };

// Fixture over a file-backed sample database holding three taxes: GST at 0.1, PST at 0.05 and a
// consolidated "GST + PST" made of the two. Its helpers build an invoice of 100 with one tax, send
// it out in one of three ways, make a tax change through the real panels while collecting the
// alerts shown, and read the invoice back over a fresh connection.
class TaxKeptTest : public DocumentModelFixture
{
protected:
    // The object context is detached before the fixture's own database is dropped, and attached to
    // the file database before any tax is saved, so every tax and document below is stored in that
    // file.
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        // A database in a file, so that what is stored is read back over a new connection.
        plugin->setObjectContext(nullptr);
        // Done only after the plug-in has let go of the context, so the plug-in is never left
        // pointing into the database being destroyed.
        db.reset();
        db = std::make_unique<TestDatabase>(TestDatabase::Contents::Sample,
                                            TestDatabase::Storage::File);
        plugin->setObjectContext(&db->context());
        // The invoices below fall due on 5 June, ten days before this date, so one left unpaid
        // reads "Overdue".
        clock.set(at(2026, 6, 15));
        // Report lookups use a fresh temporary folder, removed with the fixture, for user
        // templates.
        MCReportLocator::sharedReportLocator().setUserTemplatesFolder(userTemplates.path());
        // Needed before any template merge, such as the Sales Summary row, can call the data
        // providers by name.
        zvbrRegisterReportDataProviders();
        // With GST at 0.1 and PST at 0.05, a line of 100 under the consolidated tax carries 15.00
        // of tax and totals 115.00, the figures the component cases expect.
        gst = addTax("GST", "0.1");
        pst = addTax("PST", "0.05");
        auto consolidated = std::make_shared<ZVBRTax>();
        consolidated->setName(QStringLiteral("GST + PST"));
        consolidated->setIsConsolidated(true);
        consolidated->setIsCollected(true);
        consolidated->setActive(true);
        consolidated->setCurrencyCode(QStringLiteral("AUD"));
        // ASSERT in SetUp returns from SetUp at the first failure, so a later component is not
        // added once an earlier one fails.
        ASSERT_TRUE(consolidated->addToConsolidatedTaxComponents(gst.get()));
        ASSERT_TRUE(consolidated->addToConsolidatedTaxComponents(pst.get()));
        // Saved only after both components are in, so the consolidated tax is stored with its full
        // rate.
        ASSERT_TRUE(consolidated->saveChanges());
        gstAndPst = consolidated;
    }

    // Display order is the count of taxes already stored, so each new tax sorts after the existing
    // ones. EXPECT is used rather than ASSERT because gtest's ASSERT can only return from a void
    // function.
    std::shared_ptr<ZVBRTax> addTax(const char *name, const char *rate)
    {
        auto tax = std::make_shared<ZVBRTax>();
        tax->setName(QString::fromLatin1(name));
        tax->setRate(D(rate));
        tax->setCurrencyCode(QStringLiteral("AUD"));
        tax->setActive(true);
        tax->setIsCollected(true);
        tax->setDisplayOrder(ZVBRTax::allTaxes().size());
        EXPECT_TRUE(tax->saveChanges());
        return tax;
    }

    // An invoice of 100 with the tax, due ten days ago.
    std::shared_ptr<ZVBRDocument> invoiceWithTax(const ZVBRTax &tax, const char *number)
    {
        // The number is what salesSummaryRow matches on. The due date is ten days before the fake
        // clock.
        auto invoice = documentOfType(ZVBRDocument::Invoice, true);
        invoice->setEstimateNumber(QString::fromLatin1(number));
        invoice->setPrimaryContact(db->organization);
        invoice->setBillingContact(db->organization);
        invoice->setDueDate(at(2026, 6, 5));
        auto line = customLine(invoice, "100");
        // The tax is attached by its ID. With GST alone a line of 100 gives a total of 110.00.
        line->setTaxID(QVariant::fromValue(*tax.taxID()));
        EXPECT_TRUE(save());
        // A new document over the saved estimate is returned, so its figures are computed from
        // what was stored rather than from the object that was edited.
        return ZVBRDocument::initWithEstimate(invoice->estimate());
    }

    // An incoming payment from the invoice's own contact, dated 10 June, before the fake clock,
    // allocated in full to the invoice. Callers pass the invoice total, so the balance reads 0.00
    // and the status "Paid".
    void pay(const std::shared_ptr<ZVBRDocument> &invoice, const Decimal &amount)
    {
        auto payment
            = ZVBRPayment::createPaymentForContact(db->organization, ZVBRPayment::Incoming);
        ASSERT_TRUE(payment);
        payment->setPaymentDate(at(2026, 6, 10));
        payment->setPaymentAmount(amount);
        ASSERT_TRUE(payment->allocateToDocument(invoice));
    }

    // PDFAndPaid does both steps, PaidWithoutPDF only the payment, PDFNotPaid only the PDF.
    // Whether a PDF was made is what later decides the expected lock state.
    void sendOut(const std::shared_ptr<ZVBRDocument> &invoice, WentOut how, const Decimal &total)
    {
        if (how != WentOut::PaidWithoutPDF) {
            ASSERT_TRUE(invoice->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
        }
        if (how != WentOut::PDFNotPaid)
            pay(invoice, total);
    }

    // Exact, case-sensitive name match over the panel's tax list; -1 when no tax has the name.
    static int rowOf(ZVBRTaxesPreferencePanel &panel, const QString &name)
    {
        for (int row = 0; row < panel.taxes().size(); ++row) {
            if (panel.taxes().at(row)->name() == name)
                return row;
        }
        return -1;
    }

    // The old selection is cleared first, so the panel's Edit or Remove acts on this one row only.
    static void selectRow(QTableView *table, int row)
    {
        table->clearSelection();
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The change made in the Tax Rates panel; what the panel said about it.
    QStringList changeInPanel(TaxChange change, bool expectTold)
    {
        // One acknowledgement is scripted only when the panel is expected to ask. Every alert
        // shown is recorded and returned at the end.
        ScriptedInteraction script;
        if (expectTold)
            script.acknowledge();
        ZVBRTaxesPreferencePanel panel;
        // The panel is sized and shown before acting on it, as when the user opens it.
        panel.view()->resize(600, 340);
        panel.view()->show();
        switch (change) {
        case TaxChange::GSTEditedTo15: {
            // The rate field takes percent: typing 15 over the selected text stores 0.15, which is
            // checked once the dialog is saved.
            selectRow(panel.tableView(), rowOf(panel, QStringLiteral("GST")));
            panel.tableControlAction(ZVBRTaxesPreferencePanel::EditSegment);
            auto dialog = panel.taxDialog();
            EXPECT_TRUE(dialog);
            // EXPECT has already recorded the failure; returning an empty list then also fails the
            // caller's count of alerts.
            if (!dialog)
                return {};
            QLineEdit *rate = dialog->rateTextField();
            rate->selectAll();
            TestSupport::typeText(rate, QStringLiteral("15"));
            auto *saveButton
                = dialog->window()->findChild<QPushButton *>(QStringLiteral("saveButton"));
            EXPECT_TRUE(saveButton);
            if (saveButton)
                saveButton->click();
            // Read back by ID, so the check sees the stored rate and not the fixture's own copy.
            EXPECT_EQ(ZVBRTax::taxWithTaxID(*gst->taxID())->rate(), D("0.15"));
            break;
        }
        case TaxChange::PSTComponentMadeInactive:
            // PST is used through the consolidated tax, so Remove is expected to leave it in place
            // but inactive, as the read-back by ID confirms.
            selectRow(panel.tableView(), rowOf(panel, QStringLiteral("PST")));
            panel.tableControlAction(ZVBRTaxesPreferencePanel::RemoveSegment);
            EXPECT_FALSE(ZVBRTax::taxWithTaxID(*pst->taxID())->active());
            break;
        }
        // Each alert becomes its message and informative text joined by a space, so a caller can
        // search both parts in one string.
        QStringList told;
        for (const auto &question : script.alerts())
            told << question.alert.messageText + QLatin1Char(' ') + question.alert.informativeText;
        return told;
    }

    // The plug-in signed in again over a new connection to the database.
    std::shared_ptr<ZVBRDocument>
    readBackOverANewConnection(const std::shared_ptr<ZVBRDocument> &document)
    {
        // The ID is taken before the context is dropped, because the document is found again only
        // by ID.
        const QVariant id = document->estimateID();
        // Detach, close, reopen and reattach, so the document that comes back is read from what
        // was stored in the file over the new connection.
        plugin->setObjectContext(nullptr);
        db->close();
        db->reopen();
        plugin->setObjectContext(&db->context());
        return ZVBRDocument::initWithEstimateID(id);
    }

    // The invoice's row of the Sales Summary page: its total and balance.
    QString salesSummaryRow(ZVBRDocument &invoice)
    {
        // Each listed invoice becomes "number|total|balance;" in the merged text.
        MiscMergeTemplate page;
        page.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
        EXPECT_TRUE(page.parseString(QStringLiteral(
            "{{#each salesSummaryDataWithSourceListID(0, start, end) as "
            "invoice}}{{invoice.documentNumber}}|"
            "{{invoice.totalString}}|{{invoice.outstandingBalanceString}};{{/each}}")));
        // The range covers all of 2026, so an invoice due on 5 June is listed.
        MiscMergeEngine engine(&page);
        const QString merged = engine.executeWithObject(QVariantMap {
            {QStringLiteral("start"), at(2026, 1, 1)}, {QStringLiteral("end"), at(2026, 12, 31)}});
        EXPECT_TRUE(engine.errorString().isEmpty()) << engine.errorString().toStdString();
        // The number must be followed by '|', so "INV-7" does not match a row for "INV-70". For
        // "INV-7|$110.00|$0.00" the section from the second field to the end returns
        // "$110.00|$0.00".
        for (const QString &row : merged.split(QLatin1Char(';'))) {
            if (row.startsWith(invoice.estimateNumber() + QLatin1Char('|')))
                return row.section(QLatin1Char('|'), 1);
        }
        // Returned when no row matches, so the comparison fails with a readable value.
        return QStringLiteral("(not listed)");
    }

    // money("110.00") gives "$110.00", the form the AUD figures are expected to show in.
    static QString money(const char *amount)
    {
        return QStringLiteral("$%1").arg(QLatin1String(amount));
    }

    // Fixed at 15 June 2026 by SetUp; what makes unpaid invoices overdue.
    FakeClock clock;
    // Created empty for each test and removed with the fixture.
    QTemporaryDir userTemplates;
    // Held for the whole test so their IDs can be read and edited copies looked up by ID.
    std::shared_ptr<ZVBRTax> gst;
    std::shared_ptr<ZVBRTax> pst;
    // The consolidated tax of GST and PST, saved in SetUp.
    std::shared_ptr<ZVBRTax> gstAndPst;
};

// One row per change and way of going out, with the figures the invoice must still show
// afterwards.
struct KeptCase
{
    const char *name;
    TaxChange change;
    WentOut how;
    const char *total; // as it went out, and as it reads after the change
    // Also divided by 100, the invoice's base, to get the applied rate expected: 10.00 gives 0.1,
    // 15.00 gives 0.15.
    const char *taxTotal;
    const char *outstanding; // after the change
    // Compared with the document's payment status text after the change.
    const char *paymentStatus;
};

// gtest calls this to print a parameter, so failures name the case.
void PrintTo(const KeptCase &c, std::ostream *os)
{
    *os << c.name;
}

// A figure as a failure message shows it.
std::string shown(const Decimal &value)
{
    // Used after << so a failing check shows the figure actually read.
    return value.toString().toStdString();
}

// Runs the fixture once for each KeptCase.
class TaxKeptTable : public TaxKeptTest, public ::testing::WithParamInterface<KeptCase>
{
};

} // namespace

// The two cases, and the other ways of going out: each figure of the invoice, read
// back over a new connection, in the Sales Summary and in its PDF, is the one it went out with.
TEST_P(TaxKeptTable, ADocumentThatWentOutKeepsItsFiguresWhenATaxChanges)
{
    const KeptCase c = GetParam();
    // The component cases use the consolidated tax, so making PST inactive affects the invoice
    // only through it.
    const auto &tax = c.change == TaxChange::GSTEditedTo15 ? gst : gstAndPst;
    auto invoice = invoiceWithTax(*tax, "INV-7");
    // Checked before sending out, so a later mismatch can only come from the change.
    ASSERT_EQ(invoice->total(), D(c.total));
    sendOut(invoice, c.how, D(c.total));
    // A second invoice, never sent out and made before the change, against which the change must
    // show.
    const auto draft = invoiceWithTax(*tax, "INV-8");

    // Only INV-7 went out with the tax; the draft is not counted, so the message must say one
    // document.
    const QStringList told = changeInPanel(c.change, true);
    EXPECT_EQ(told.size(), 1) << "the panel says that the invoice keeps its rate";
    const QString message = told.value(0);
    EXPECT_TRUE(message.contains(QStringLiteral("1 document that has gone out")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("keeps the tax rate it went out with")))
        << message.toStdString();

    // From here on, every figure is read over the new connection.
    auto stored = readBackOverANewConnection(invoice);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->total(), D(c.total)) << shown(stored->total());
    EXPECT_EQ(stored->taxTotal(), D(c.taxTotal)) << shown(stored->taxTotal());
    EXPECT_EQ(stored->totalString().toStdString(), money(c.total).toStdString());
    EXPECT_EQ(stored->outstandingBalance(), D(c.outstanding))
        << shown(stored->outstandingBalance());
    EXPECT_EQ(stored->balance().outstandingBalance, D(c.outstanding))
        << shown(stored->balance().outstandingBalance);
    EXPECT_EQ(stored->paymentStatusString().toStdString(), c.paymentStatus);
    // What report templates and the spreadsheet export read by key.
    for (const auto &[key, expected] :
         {std::pair {"total", c.total}, std::pair {"taxTotal", c.taxTotal},
          std::pair {"outstandingBalance", c.outstanding}}) {
        // Compared as optionals, so a key that yields no decimal fails the check rather than being
        // dereferenced.
        const auto value = decimalFromVariant(stored->valueForKey(QString::fromLatin1(key)));
        EXPECT_EQ(value, std::optional<Decimal>(D(expected))) << key;
    }
    EXPECT_EQ(
        stored->valueForKey(QStringLiteral("outstandingBalanceString")).toString().toStdString(),
        money(c.outstanding).toStdString());
    // A document is expected to be locked only when its PDF was made; one that was only paid is
    // not.
    EXPECT_EQ(stored->isLocked(), c.how != WentOut::PaidWithoutPDF);
    const auto applied = stored->appliedTaxes();
    ASSERT_EQ(applied.size(), 1);
    // On a base of 100 the kept rate is the tax total over 100: 0.1 for GST, not the edited 0.15,
    // and 0.15 for GST + PST even with PST now inactive.
    EXPECT_EQ(applied.first()->rate(), D(c.taxTotal) / D("100")) << shown(applied.first()->rate());
    // The path a template follows: the first map in the appliedTaxes list, then its rate.
    const QVariant templateRate = stored->valueForKey(QStringLiteral("appliedTaxes"))
                                      .toList()
                                      .value(0)
                                      .toMap()
                                      .value(QStringLiteral("rate"));
    EXPECT_EQ(decimalFromVariant(templateRate), std::optional<Decimal>(applied.first()->rate()))
        << "the rate a template reads";
    const auto line = stored->lineItems().first();
    EXPECT_EQ(line->taxTotal(), D(c.taxTotal)) << shown(line->taxTotal());
    // A line built alone from the stored line item, without its document, must still read the kept
    // tax total.
    const auto alone = ZVBRLineItem::initWithLineItem(line->lineItem());
    EXPECT_EQ(alone->taxTotal(), D(c.taxTotal))
        << "a line read on its own: " << shown(alone->taxTotal());

    EXPECT_EQ(salesSummaryRow(*stored).toStdString(),
              (money(c.total) + QLatin1Char('|') + money(c.outstanding)).toStdString())
        << "the Sales Summary's total and balance";

    // Skipped for PaidWithoutPDF, which stores no PDF.
    if (const auto pdf = stored->pdfDocument()) {
        QString error;
        // The stored PDF's text must still show the total the customer received.
        const QString text = TestSupport::pdftotextOf(pdf->data, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(text.contains(money(c.total))) << text.toStdString();
    }

    // A draft with the same tax follows the change.
    const auto draftNow = ZVBRDocument::initWithEstimateID(draft->estimateID());
    ASSERT_TRUE(draftNow);
    // Only inequality is required: the draft is shown to follow the change without the test fixing
    // its new figure.
    EXPECT_NE(draftNow->total(), D(c.total)) << shown(draftNow->total());
}

// Six cases, each of the two changes with each of the three ways out. The case name becomes the
// test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaxKeptTable,
    ::testing::Values(
        KeptCase {"GSTEditedAfterPDFAndPayment", TaxChange::GSTEditedTo15, WentOut::PDFAndPaid,
                  "110.00", "10.00", "0.00", "Paid"},
        KeptCase {"ComponentInactiveAfterPDFAndPayment", TaxChange::PSTComponentMadeInactive,
                  WentOut::PDFAndPaid, "115.00", "15.00", "0.00", "Paid"},
        KeptCase {"GSTEditedAfterPaymentWithoutPDF", TaxChange::GSTEditedTo15,
                  WentOut::PaidWithoutPDF, "110.00", "10.00", "0.00", "Paid"},
        KeptCase {"ComponentInactiveAfterPaymentWithoutPDF", TaxChange::PSTComponentMadeInactive,
                  WentOut::PaidWithoutPDF, "115.00", "15.00", "0.00", "Paid"},
        KeptCase {"GSTEditedAfterPDFNotPaid", TaxChange::GSTEditedTo15, WentOut::PDFNotPaid,
                  "110.00", "10.00", "110.00", "Overdue"},
        KeptCase {"ComponentInactiveAfterPDFNotPaid", TaxChange::PSTComponentMadeInactive,
                  WentOut::PDFNotPaid, "115.00", "15.00", "115.00", "Overdue"}),
    [](const ::testing::TestParamInfo<KeptCase> &info) { return std::string(info.param.name); });

// Cleared of its PDF with nothing paid, an invoice is a draft again and follows the taxes; sent
// again, it goes out at the rate of then. A tax no document keeps is changed without a word.
TEST_F(TaxKeptTest, ADraftAgainFollowsTheTaxesAndGoesOutAgainAtTheRateOfThen)
{
    // GST alone: 110.00 at the time it is made.
    auto invoice = invoiceWithTax(*gst, "INV-7");
    ASSERT_TRUE(invoice->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    // With its PDF cleared and nothing paid, the invoice reads as a draft again.
    ASSERT_TRUE(invoice->clearPDFDocument());
    EXPECT_EQ(invoice->statusString(), QStringLiteral("draft"));

    // No acknowledgement is scripted here, and no alert may appear.
    EXPECT_TRUE(changeInPanel(TaxChange::GSTEditedTo15, false).isEmpty())
        << "no document keeps GST";
    auto draft = ZVBRDocument::initWithEstimateID(invoice->estimateID());
    // As a draft it follows the 15% rate: 100 plus 15.00.
    EXPECT_EQ(draft->total(), D("115.00")) << shown(draft->total());

    // Sent out again at 15%; the rate is then raised to 0.2 in the model, outside the panel, and
    // both the stored total and the PDF must still read 115.00.
    ASSERT_TRUE(draft->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    auto gstNow = ZVBRTax::taxWithTaxID(*gst->taxID());
    gstNow->setRate(D("0.2"));
    ASSERT_TRUE(gstNow->saveChanges());
    auto stored = readBackOverANewConnection(draft);
    EXPECT_EQ(stored->total(), D("115.00")) << shown(stored->total());
    QString error;
    const QString text = TestSupport::pdftotextOf(stored->pdfDocument()->data, &error);
    EXPECT_TRUE(text.contains(QStringLiteral("$115.00"))) << text.toStdString();
}

// A line without a tax of its own reads the default tax: once the invoice has gone out, the
// default of then at its rate of then, whatever becomes the default later.
TEST_F(TaxKeptTest, ALineWithoutItsOwnTaxKeepsTheDefaultOfThen)
{
    // GST is the default when the invoice is made, so the line without a tax reads 10% and the
    // invoice totals 110.00.
    ASSERT_TRUE(gst->setAsDefaultTax());
    auto invoice = documentOfType(ZVBRDocument::Invoice, true);
    auto line = customLine(invoice, "100");
    // An empty QVariant leaves the line without a tax of its own.
    line->setTaxID(QVariant());
    ASSERT_TRUE(save());
    ASSERT_EQ(ZVBRDocument::initWithEstimate(invoice->estimate())->total(), D("110.00"));
    // Paid in full, so it has gone out.
    pay(ZVBRDocument::initWithEstimate(invoice->estimate()), D("110"));

    // Under the new default the line would read 15% and the invoice 115.00; the stored invoice
    // must still read 110.00 with nothing owed.
    ASSERT_TRUE(gstAndPst->setAsDefaultTax());
    auto stored = readBackOverANewConnection(invoice);
    EXPECT_EQ(stored->total(), D("110.00")) << shown(stored->total());
    EXPECT_EQ(stored->outstandingBalance(), D("0.00")) << shown(stored->outstandingBalance());
}

// The copy of a tax a document reads is never written back over the tax as edited.
TEST_F(TaxKeptTest, ATaxAsADocumentKeepsItIsNeverSaved)
{
    // A kept copy at the old rate, taken before the tax is edited and saved at 0.15.
    auto kept = gst->withKeptRate(D("0.1"));
    auto edited = ZVBRTax::taxWithTaxID(*gst->taxID());
    edited->setRate(D("0.15"));
    ASSERT_TRUE(edited->saveChanges());
    // Saving the kept copy must fail and leave the stored rate at 0.15.
    EXPECT_FALSE(kept->saveChanges());
    EXPECT_EQ(ZVBRTax::taxWithTaxID(*gst->taxID())->rate(), D("0.15"));
}

namespace {

// Every way the user changes a tax's rate or takes it out of use.
enum class TaxEdit {
    // A new rate typed into the tax's dialog in the Tax Rates panel.
    RateInTaxRates,
    // The tax removed from the Tax Rates panel.
    RemovedInTaxRates,
    // The tax removed from the tax settings window's table.
    RemovedInTaxSettings,
    // A component taken out of the consolidated tax in its dialog.
    ComponentTakenOutOfConsolidated
};

// One place a used tax is changed, with the count of sent documents the message must name.
struct TellingCase
{
    const char *name;
    TaxEdit edit;
    const char *taxName;
    // GST is used by both invoices, PST and the consolidated tax only by INV-7.
    int documents; // that went out using it
};

void PrintTo(const TellingCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs the fixture once for each TellingCase.
class TaxKeptTelling : public TaxKeptTest, public ::testing::WithParamInterface<TellingCase>
{
protected:
    // What the user was told while making the change.
    QStringList edited(const TellingCase &c)
    {
        ScriptedInteraction script;
        // One acknowledgement, for the single alert each place is expected to show.
        script.acknowledge();
        const QString name = QString::fromLatin1(c.taxName);
        if (c.edit == TaxEdit::RemovedInTaxSettings) {
            auto window = std::make_shared<ZVBRTaxPreferencesDialogController>();
            window->runWindow({});
            auto taxes = window->taxViewController();
            EXPECT_TRUE(taxes);
            // The loop checks for the controller on each pass, so a missing one ends it at once.
            for (int row = 0; taxes && row < taxes->tableData().size(); ++row) {
                if (taxes->tableData().at(row)->name() == name)
                    taxes->tableView()->selectRow(row);
            }
            // The table control action is applied to whichever rows matched the name.
            if (taxes)
                taxes->tableControlAction(1);
            window->close();
        } else {
            ZVBRTaxesPreferencePanel panel;
            panel.view()->resize(600, 340);
            panel.view()->show();
            selectRow(panel.tableView(), rowOf(panel, name));
            if (c.edit == TaxEdit::RemovedInTaxRates) {
                panel.tableControlAction(ZVBRTaxesPreferencePanel::RemoveSegment);
            } else {
                panel.tableControlAction(ZVBRTaxesPreferencePanel::EditSegment);
                auto dialog = panel.taxDialog();
                EXPECT_TRUE(dialog);
                if (!dialog)
                    return {};
                // 12.5 is typed over the selected rate text.
                if (c.edit == TaxEdit::RateInTaxRates) {
                    dialog->rateTextField()->selectAll();
                    TestSupport::typeText(dialog->rateTextField(), QStringLiteral("12.5"));
                } else {
                    // The dialog's table control action is applied to the row selected in the
                    // consolidated tax's dialog.
                    dialog->tableView()->selectRow(1);
                    dialog->tableControlAction(1);
                }
                // Saving is what brings up the alert.
                dialog->window()->findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
            }
        }
        QStringList told;
        for (const auto &question : script.alerts())
            told << question.alert.messageText + QLatin1Char(' ') + question.alert.informativeText;
        return told;
    }
};

} // namespace

// Each place that changes a tax says, once, that the documents that went out with it keep
// their rate; a change of name alone, which no figure depends on, says nothing.
TEST_P(TaxKeptTelling, EveryPlaceThatChangesAUsedTaxSaysTheDocumentsKeepTheirRate)
{
    const TellingCase c = GetParam();
    // INV-7 carries a GST line of 100 and a "GST + PST" line of 200: 110.00 plus 230.00 gives the
    // 340.00 checked afterwards.
    auto invoice = invoiceWithTax(*gst, "INV-7");
    auto line = customLine(invoice, "200");
    line->setTaxID(QVariant::fromValue(*gstAndPst->taxID()));
    ASSERT_TRUE(save());
    // INV-7 goes out by its PDF, unpaid.
    ASSERT_TRUE(invoice->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    // INV-8 goes out by payment, with GST only, so GST is used by two sent documents.
    auto other = invoiceWithTax(*gst, "INV-8");
    pay(other, D("110"));

    const QStringList told = edited(c);
    // Exactly one alert, whatever the place.
    ASSERT_EQ(told.size(), 1);
    // The expected wording comes from the dialog controller's own message builder, so every place
    // is held to the same text.
    const QString message = ZVBRTaxEditDialogController::documentsKeepingRatesMessage(
        {QString::fromLatin1(c.taxName)}, c.documents);
    EXPECT_TRUE(told.first().contains(message)) << told.first().toStdString();
    // After the change both invoices keep their figures: 340.00, and nothing owed on the paid one.
    EXPECT_EQ(ZVBRDocument::initWithEstimateID(invoice->estimateID())->total(), D("340.00"));
    EXPECT_EQ(ZVBRDocument::initWithEstimateID(other->estimateID())->outstandingBalance(),
              D("0.00"));
}

// Five cases over four ways of changing a tax; the case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Places, TaxKeptTelling,
    ::testing::Values(TellingCase {"RateEditedInTaxRates", TaxEdit::RateInTaxRates, "GST", 2},
                      TellingCase {"RemovedInTaxRates", TaxEdit::RemovedInTaxRates, "GST", 2},
                      TellingCase {"ComponentRemovedInTaxRates", TaxEdit::RemovedInTaxRates, "PST",
                                   1},
                      TellingCase {"RemovedInTaxSettings", TaxEdit::RemovedInTaxSettings, "GST", 2},
                      TellingCase {"ComponentTakenOutOfConsolidated",
                                   TaxEdit::ComponentTakenOutOfConsolidated, "GST + PST", 1}),
    [](const ::testing::TestParamInfo<TellingCase> &info) { return std::string(info.param.name); });

// The paid invoice uses GST, yet a change of name alone must show no alert; none is scripted.
TEST_F(TaxKeptTest, RenamingAUsedTaxSaysNothing)
{
    auto invoice = invoiceWithTax(*gst, "INV-7");
    pay(invoice, D("110"));
    ScriptedInteraction script;
    ZVBRTaxesPreferencePanel panel;
    panel.view()->resize(600, 340);
    panel.view()->show();
    selectRow(panel.tableView(), rowOf(panel, QStringLiteral("GST")));
    panel.tableControlAction(ZVBRTaxesPreferencePanel::EditSegment);
    auto dialog = panel.taxDialog();
    ASSERT_TRUE(dialog);
    dialog->nameTextField()->selectAll();
    TestSupport::typeText(dialog->nameTextField(), QStringLiteral("Goods and services tax"));
    // Saved through the dialog's action rather than its button.
    dialog->saveAction();
    EXPECT_TRUE(script.alerts().isEmpty());
    // The new name is stored.
    EXPECT_EQ(ZVBRTax::taxWithTaxID(*gst->taxID())->name(), "Goods and services tax");
}

namespace {

// A rounding setting changed in Document Settings after the invoice went out.
struct RoundingCase
{
    // Used as the test name.
    const char *name;
    const char *setting; // "unitPriceRounding" or "currencyRateRounding"
    // The invoice's currency; anything other than AUD is given a rate before the invoice is made.
    const char *currency;
    // Quantity of the single line.
    const char *units;
    // Unit price, with more places than the setting will later keep.
    const char *price;
    // Whether the invoice is paid after its PDF is made.
    bool paid;
    const char *total; // as it went out, and as it reads after the change
    // The total in AUD.
    const char *totalInPrimary;
    // The line's sale price as the stored invoice shows it.
    const char *salePriceShown;
    const char *draftTotal; // a draft of the same line, after the change
};

void PrintTo(const RoundingCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs the fixture once for each RoundingCase.
class RoundingKeptTable : public TaxKeptTest, public ::testing::WithParamInterface<RoundingCase>
{
protected:
    // The setting typed into its field of the Document Settings panel, which is then left.
    static void typeSetting(const char *key, const char *places)
    {
        auto panel = std::make_shared<ZVBRDocumentSettingsPreferenceViewController>();
        panel->view()->resize(520, 360);
        panel->view()->show();
        // Any key other than "unitPriceRounding" gets the currency rate field.
        QLineEdit *field = QString::fromLatin1(key) == QLatin1String("unitPriceRounding")
                               ? panel->unitPriceRoundingTextField()
                               : panel->currencyRateRoundingTextField();
        field->selectAll();
        TestSupport::typeText(field, QString::fromLatin1(places));
        // The view is hidden once the value is typed; the caller then reads the setting back to
        // confirm it took effect.
        panel->view()->hide();
    }

    // A single-line invoice of price times units, in the case's currency.
    std::shared_ptr<ZVBRDocument> invoiceOf(const RoundingCase &c, const char *number)
    {
        auto invoice = documentOfType(ZVBRDocument::Invoice, true);
        invoice->setEstimateNumber(QString::fromLatin1(number));
        invoice->setPrimaryContact(db->organization);
        invoice->setBillingContact(db->organization);
        invoice->setDueDate(at(2026, 6, 5));
        EXPECT_TRUE(invoice->setCurrencyCode(QString::fromLatin1(c.currency)));
        auto line = customLine(invoice, c.price, c.units);
        // With an exempt tax, the total is price times units with no tax: 1.235 times 100 is
        // 123.50. With none, the line keeps whatever tax customLine gave it.
        if (auto exempt = ZVBRTax::exemptTax(); exempt && exempt->taxID())
            line->setTaxID(QVariant::fromValue(*exempt->taxID()));
        EXPECT_TRUE(save());
        return ZVBRDocument::initWithEstimate(invoice->estimate());
    }
};

} // namespace

// Went out at 4 places, read after the setting is 2: the invoice, its line on its own, its
// balance and the Sales Summary read what it went out with; a draft follows the setting.
TEST_P(RoundingKeptTable, ADocumentThatWentOutKeepsItsRoundingWhenTheSettingChanges)
{
    const RoundingCase c = GetParam();
    // Both settings start at 4 places, so the invoice goes out with 4-place figures.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("unitPriceRounding"), 4));
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("currencyRateRounding"), 4));
    if (QLatin1String(c.currency) != QLatin1String("AUD")) {
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(c.currency));
        ASSERT_TRUE(currency);
        currency->setActive(true);
        // At 4 places this rate reads 0.7568, and 1000 divided by it gives 1321.35. At 2 places it
        // reads 0.76, giving the draft's 1315.79.
        ASSERT_TRUE(currency->setRate(D("0.756789")));
        ASSERT_TRUE(currency->saveChanges());
    }
    auto invoice = invoiceOf(c, "INV-7");
    // Checked before sending out, so a later mismatch can only come from the setting.
    ASSERT_EQ(invoice->total(), D(c.total)) << shown(invoice->total());
    ASSERT_EQ(invoice->totalInPrimaryCurrency(), D(c.totalInPrimary))
        << shown(invoice->totalInPrimaryCurrency());
    ASSERT_TRUE(invoice->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    if (c.paid)
        pay(invoice, D(c.total));
    // A draft of the same line, made before the setting changes.
    const auto draft = invoiceOf(c, "INV-8");

    // At 2 places, 1.235 becomes 1.24 and the draft totals 124.00, while 1.2345 becomes 1.23 and
    // 123.00.
    typeSetting(c.setting, "2");
    ASSERT_EQ(QString::fromLatin1(c.setting) == QLatin1String("unitPriceRounding")
                  ? ZVBRLocalHelper::unitPriceRounding()
                  : ZVBRLocalHelper::currencyRateRounding(),
              2);

    auto stored = readBackOverANewConnection(invoice);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->total(), D(c.total)) << shown(stored->total());
    EXPECT_EQ(stored->totalInPrimaryCurrency(), D(c.totalInPrimary))
        << shown(stored->totalInPrimaryCurrency());
    // A paid invoice owes nothing, an unpaid one its full total.
    const Decimal owed = c.paid ? Decimal(0) : D(c.total);
    EXPECT_EQ(stored->outstandingBalance(), owed) << shown(stored->outstandingBalance());
    EXPECT_EQ(stored->paymentStatusString(), c.paid ? QStringLiteral("Paid") : QStringLiteral("Overdue"));
    const auto line = stored->lineItems().first();
    // The stored invoice still shows the price at 4 places.
    EXPECT_EQ(line->salePriceString().toStdString(), c.salePriceShown);
    const auto alone = ZVBRLineItem::initWithLineItem(line->lineItem());
    EXPECT_EQ(alone->total(), D(c.total)) << "a line read on its own: " << shown(alone->total());
    // Compared only for AUD invoices, since money() writes the "$" form.
    if (QLatin1String(c.currency) == QLatin1String("AUD")) {
        EXPECT_EQ(salesSummaryRow(*stored).toStdString(),
                  (money(c.total) + QLatin1Char('|') + money(c.paid ? "0.00" : c.total)).toStdString())
            << "the Sales Summary's total and balance";
    }

    const auto draftNow = ZVBRDocument::initWithEstimateID(draft->estimateID());
    ASSERT_TRUE(draftNow);
    // The draft's primary total follows the new setting.
    EXPECT_EQ(draftNow->totalInPrimaryCurrency(), D(c.draftTotal))
        << "a draft follows the setting: " << shown(draftNow->totalInPrimaryCurrency());
}

// Three cases: a price at the half, one below it, and a USD rate. The case name becomes the test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundingKeptTable,
    ::testing::Values(
        RoundingCase {"UnitPricesPaid", "unitPriceRounding", "AUD", "100", "1.235", true,
                      "123.50", "123.50", "$1.2350", "124.00"},
        RoundingCase {"UnitPricesBelowTheHalf", "unitPriceRounding", "AUD", "100", "1.2345", true,
                      "123.45", "123.45", "$1.2345", "123.00"},
        RoundingCase {"CurrencyRates", "currencyRateRounding", "USD", "1", "1000", false,
                      "1000.00", "1321.35", "US$\u00a01,000.0000", "1315.79"}),
    [](const ::testing::TestParamInfo<RoundingCase> &info) { return std::string(info.param.name); });
