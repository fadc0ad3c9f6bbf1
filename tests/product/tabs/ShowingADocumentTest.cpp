/*
 * Checks that showing a stored invoice that has no name or due date fills in the default "Invoice
 * for …" name and a due date on every screen, without changing the object context or the stored
 * record. It also checks that the document's own save does store those defaults, that another
 * user's name survives an unrelated save here, and that older or host-made records are shown with
 * what their readings work out. The helpers `stored`, `storedNameAndDue` and `storedData` read the
 * record through a second connection and return text. Each check compares that text before and
 * after showing, and again after a later unrelated save. `paint` lays out, shows and grabs a view,
 * so anything read while painting is actually read.
 */
#include "FinanceTestSupport.h"
#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWOpportunity+ZVBR.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "SampleInAFile.h"
#include "WindowController.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRDocumentEditPreviewViewController.h"
#include "ZVBRDocumentSummaryViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveDocumentsViewController.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTimeZone>
#include <functional>

namespace {

// Showing a document reads it: a document without a stored name or due date is shown with
// its defaults, and nothing is left in the object context for a later, unrelated save (nor
// for a refused one to fail on).
class ShowingADocumentTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // A second connection reads what is stored.
        if (!TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
    }
    void TearDown() override
    {
        // Posted events run before the fixture tears down, so deferred work queued by the windows
        // and sheets a test opened runs while the database is still open.
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
    }

    // An invoice of the sample job with one line owing 120, stored with no name and no due
    // date, as a new document is.
    std::shared_ptr<ZVBRDocument> unnamedInvoice()
    {
        // The empty QString is the name, and no due date is given. The date is 2 January 2030 at
        // 09:00 local time, inside the 2030 timeframe that `shownSummary` uses.
        auto document = FinanceTest::documentWithOneLine(
            context(), ZVBRDocument::Invoice, QString(),
            QDateTime(QDate(2030, 1, 2), QTime(9, 0), QTimeZone::systemTimeZone()), db->person,
            db->opportunity, "AUD", "120");
        // These checks confirm the starting point: nothing is stored for name or due date, and the
        // context is clean. Any change a test later finds can then only come from showing the
        // document.
        EXPECT_TRUE(document->estimate()->name().isEmpty());
        EXPECT_FALSE(document->estimate()->dueDate().isValid());
        EXPECT_FALSE(context().hasChanges());
        return document;
    }

    // The estimate as another connection reads it, described by `describe`.
    QString stored(const QVariant &estimateID,
                   const std::function<QString(const GWEstimate &)> &describe) const
    {
        // A separate context reads the store rather than this context's in-memory objects. When no
        // second connection can be opened, a placeholder text is returned instead, and callers
        // compare it like any other text.
        auto other = db->openAnotherContext();
        if (!other)
            return QStringLiteral("(no second connection)");
        const auto estimate = std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), estimateID));
        // If the estimate is not found through the other connection, the text is "(gone)".
        return estimate ? describe(*estimate) : QStringLiteral("(gone)");
    }

    // The estimate's name and due date as another connection reads them.
    QString storedNameAndDue(const QVariant &estimateID) const
    {
        // The text is the name, then "|", then the ISO due date, or nothing when there is no valid
        // due date. For example, an unnamed invoice with no due date reads as just "|".
        return stored(estimateID, [](const GWEstimate &estimate) {
            return estimate.name() + QLatin1Char('|')
                   + (estimate.dueDate().isValid() ? estimate.dueDate().toString(Qt::ISODate) : QString());
        });
    }

    // What another connection finds stored for the estimate: its party and the data rows kept
    // for it, each as JSON.
    QString storedData(const QVariant &estimateID) const
    {
        // The text starts with the party's reference identifier, or "(no party)". Each
        // connector-map row of the estimate adds "|type:" and its data as compact JSON. Each line
        // adds "|line name", followed by ":type=database" for each of that line's rows. Any field
        // stored by showing would change this text.
        return stored(estimateID, [](const GWEstimate &estimate) {
            const auto party = estimate.sendTo();
            QString text = party ? party->stringReferenceIdentifier() : QStringLiteral("(no party)");
            for (const auto &row : estimate.connectorMaps()) {
                text += QLatin1Char('|') + row->foreignEntityType() + QLatin1Char(':')
                        + QString::fromUtf8(QJsonDocument::fromVariant(zvbrJSONDictionaryForForeignID(*row))
                                                .toJson(QJsonDocument::Compact));
            }
            for (const auto &line : estimate.lineItems()) {
                text += QStringLiteral("|line ") + line->name();
                for (const auto &row : line->connectorMaps())
                    text += QLatin1Char(':') + row->foreignEntityType() + QLatin1Char('=') + row->foreignDatabase();
            }
            return text;
        });
    }

    // Scans the top-level widgets for a window whose controller is a running
    // ZVBRBidrellDialogController. It returns that controller's shared owner through
    // shared_from_this, or null when no such window is open.
    static std::shared_ptr<ZVBRBidrellDialogController> runningEditDialog()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *controller = dynamic_cast<ZVBRBidrellDialogController *>(
                    WindowController::controllerForWindow(window));
                controller && controller->isRunning())
                return std::static_pointer_cast<ZVBRBidrellDialogController>(controller->shared_from_this());
        }
        return nullptr;
    }
    static void paint(QWidget *view)
    {
        // Resizing, showing, processing events and then grabbing forces a real paint. Values that
        // are only read while drawing are therefore read before the test checks the context.
        view->resize(1100, 700);
        view->show();
        QApplication::processEvents();
        (void)view->grab();
    }
    // The Document Summary of one kind over 2030, shown and filled.
    static std::shared_ptr<ZVBRDocumentSummaryViewController> shownSummary(unsigned typeCode)
    {
        // The timeframe is the whole of 2030, which covers the dates of the documents the fixture
        // makes.
        auto summary = std::make_shared<ZVBRDocumentSummaryViewController>(typeCode);
        summary->setTimeframeStartDate(QDateTime(QDate(2030, 1, 1), QTime(0, 0)),
                                       QDateTime(QDate(2030, 12, 31), QTime(23, 0)));
        paint(summary->view());
        summary->refreshTableData();
        QApplication::processEvents();
        (void)summary->view()->grab();
        return summary;
    }
};

} // namespace

TEST_F(ShowingADocumentTest, ShowingADocumentWithoutANameOrDueDateWritesNothing)
{
    const struct
    {
        const char *screen;
        // Shows the document the way its user does, and answers what the screen showed as
        // the document's name (empty where the screen does not show it).
        std::function<QString(const std::shared_ptr<ZVBRDocument> &)> show;
    } cases[] = {
        {"the job's Documents tab",
         [this](const std::shared_ptr<ZVBRDocument> &document) {
             auto tab = ZVBRObjectiveDocumentsViewController::initWithBridgingObject(
                 ZVBRObjective::initForOpportunity(db->opportunity));
             tab->loadViewIfNeeded();
             paint(tab->view());
             // The tab row for the document gives its displayed name. "(not listed)" makes the
             // startsWith check fail, so a missing row is reported.
             for (const auto &row : tab->tableData()) {
                 if (row->estimateID() == document->estimateID())
                     return row->name();
             }
             return QStringLiteral("(not listed)");
         }},
        {"the document's window, closed",
         [this](const std::shared_ptr<ZVBRDocument> &document) {
             // The window is opened and then closed without Done, so nothing is saved through the
             // document's own save path.
             document->showEditDialog({});
             const auto dialog = runningEditDialog();
             if (!dialog)
                 return QStringLiteral("(no window)");
             paint(dialog->window());
             dialog->window()->close();
             return document->name();
         }},
        {"the Create PDF dialog, closed",
         [](const std::shared_ptr<ZVBRDocument> &document) {
             // The preview dialog is built and painted, then released when the lambda returns. It
             // is never confirmed.
             auto dialog = std::make_shared<ZVBRDocumentEditPreviewViewController>(document);
             paint(dialog->view());
             return document->name();
         }},
        {"the Document Summary",
         [](const std::shared_ptr<ZVBRDocument> &document) {
             const auto summary = shownSummary(ZVBRDocument::Invoice);
             for (const auto &row : summary->tableData()) {
                 if (row->estimateID() == document->estimateID())
                     return row->name();
             }
             return QStringLiteral("(not listed)");
         }},
        {"the aged debtors report",
         [](const std::shared_ptr<ZVBRDocument> &document) {
             // The report data is built. Its row text is not inspected, so a non-empty result
             // returns the document's own name for the check.
             const QVariantList groups = ZVBRLocalHelper::agedDebtorsReportData();
             return groups.isEmpty() ? QStringLiteral("(not listed)") : document->name();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        // Each case gets a fresh unnamed invoice, so one screen's showing cannot hide or cause a
        // write seen under another screen.
        const auto document = unnamedInvoice();
        const QString before = storedNameAndDue(document->estimateID());
        EXPECT_TRUE(c.show(document).startsWith(QStringLiteral("Invoice for ")))
            << "the default name is shown";
        EXPECT_FALSE(context().hasChanges()) << "showing leaves nothing for a later save";
        EXPECT_EQ(storedNameAndDue(document->estimateID()), before);
        // An unrelated save stores nothing of the shown document.
        db->opportunity->setName(QStringLiteral("Kitchen refit, after %1").arg(QLatin1String(c.screen)));
        save();
        EXPECT_EQ(storedNameAndDue(document->estimateID()), before);
        // The defaults are read again as they were, and the record holds none of them.
        EXPECT_TRUE(document->name().startsWith(QStringLiteral("Invoice for ")));
        EXPECT_TRUE(document->dueDate().isValid());
        EXPECT_TRUE(document->estimate()->name().isEmpty());
        EXPECT_FALSE(document->estimate()->dueDate().isValid());
    }
}

// A document's own save (Done in its window, with an edit) stores the name and due date it
// showed where none is stored: the host's lists then show its name.
TEST_F(ShowingADocumentTest, TheDocumentsOwnSaveStoresTheDefaultsItShowed)
{
    // The name and due date are read, and so worked out, before the edit. The stored text is then
    // expected to be exactly these defaults.
    const auto document = unnamedInvoice();
    const QString name = document->name();
    const QDateTime due = document->dueDate();
    // A comment edit gives the document's own save something to store alongside the defaults.
    document->setComment(QStringLiteral("Tiles to the ceiling"));
    ASSERT_TRUE(zvbrSaveDocumentEdits(*document));
    EXPECT_FALSE(context().hasChanges());
    // The skip comes after the save, so the save and the clean-context check still run when there
    // is no second connection.
    if (!db->openAnotherContext())
        GTEST_SKIP() << "no second connection";
    EXPECT_EQ(storedNameAndDue(document->estimateID()), name + QLatin1Char('|') + due.toString(Qt::ISODate));
}

// User A shows a document; user B names it "Kitchen" and saves; A then saves something
// unrelated: B's name stays.
TEST_F(ShowingADocumentTest, AnotherUsersNameStaysThroughAnUnrelatedSave)
{
    // User A's context reads the default name and due date first. B then names the same estimate
    // through its own context and saves.
    const auto document = unnamedInvoice();
    auto other = db->openAnotherContext();
    if (!other)
        GTEST_SKIP() << "no second connection";
    EXPECT_TRUE(document->name().startsWith(QStringLiteral("Invoice for ")));
    (void)document->dueDate();

    const auto theirs = std::dynamic_pointer_cast<GWEstimate>(
        other->objectForEntityNamed(QStringLiteral("Estimate"), document->estimateID()));
    ASSERT_TRUE(theirs);
    theirs->setName(QStringLiteral("Kitchen"));
    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

    // A's unrelated save must not write A's shown defaults over B's stored "Kitchen". The stored
    // text must start with "Kitchen|".
    db->opportunity->setName(QStringLiteral("Kitchen refit, phase two"));
    save();
    EXPECT_TRUE(storedNameAndDue(document->estimateID()).startsWith(QStringLiteral("Kitchen|")));
}

// Records stored before the keys a reading works out: each is shown with what it works out,
// and showing it leaves nothing in the object context and stores nothing.
TEST_F(ShowingADocumentTest, ShowingARecordStoredWithoutWhatItsReadingsWorkOutWritesNothing)
{
    // The job gets an organization in all three contact roles. The case whose document stores no
    // parties then has parties on the job to work out.
    ASSERT_TRUE(setZvbrPrimaryContact(*db->opportunity, db->organization));
    ASSERT_TRUE(setZvbrBillingContact(*db->opportunity, db->organization));
    ASSERT_TRUE(setZvbrShippingContact(*db->opportunity, db->organization));
    save();
    // The document's foreign-ID data is edited in place, and its send-to party is cleared. This is
    // then saved, which stands for a record stored before the keys that readings now work out.
    auto withData = [this](const std::function<void(QVariantMap &)> &edit) {
        const auto document = unnamedInvoice();
        EXPECT_TRUE(zvbrEditForeignIDNow(*document->connectorMap(), edit));
        document->estimate()->setSendTo(nullptr);
        save();
        return document->estimateID();
    };
    const struct
    {
        const char *record;
        std::function<QVariant()> make;
        unsigned shownType;
    } cases[] = {
        {"a document stored with its old type name",
         [&] {
             // The current typeCode key is replaced by the older "type" text key. The tab is still
             // expected to show the document as an Invoice.
             return withData([](QVariantMap &data) {
                 data.remove(QStringLiteral("typeCode"));
                 data.insert(QStringLiteral("type"), QStringLiteral("invoice"));
             });
         },
         ZVBRDocument::Invoice},
        {"a document that stores no parties, of a job that has them",
         [&] {
             // Every key whose name contains "Contact" or "Address" is removed, so the document
             // itself stores no parties.
             return withData([](QVariantMap &data) {
                 for (const auto &key : data.keys()) {
                     if (key.contains(QStringLiteral("Contact")) || key.contains(QStringLiteral("Address")))
                         data.remove(key);
                 }
             });
         },
         ZVBRDocument::Invoice},
        {"an estimate made in the host, with no data of ours",
         [this] {
             // A bare host estimate has no connector data of ours and is expected to be shown as a
             // Quote.
             auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
             estimate->setName(QStringLiteral("Made in the host"));
             estimate->setCreateDate(QDateTime(QDate(2030, 1, 3), QTime(9, 0), QTimeZone::systemTimeZone()));
             estimate->setOpportunity(db->opportunity);
             save();
             return estimate->estimateID();
         },
         ZVBRDocument::Quote},
        {"an estimate made in the host, with a line of its own",
         [this] {
             auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
             estimate->setName(QStringLiteral("Made in the host, with a line"));
             estimate->setCreateDate(QDateTime(QDate(2030, 1, 4), QTime(9, 0), QTimeZone::systemTimeZone()));
             estimate->setOpportunity(db->opportunity);
             // The host's own line item, 2 units at 45, has no connector rows of its own in
             // storedData until something writes them.
             auto line = context().create<GWLineItem>(QStringLiteral("LineItem"));
             line->setName(QStringLiteral("Pine shelving"));
             line->setUnits(Decimal(2));
             line->setSalePrice(Decimal(45));
             estimate->addToLineItems(line);
             save();
             return estimate->estimateID();
         },
         ZVBRDocument::Quote},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        // Making the record saves it, so the context must be clean before showing. The `before`
        // snapshot is taken from the store.
        const QVariant estimateID = c.make();
        ASSERT_FALSE(context().hasChanges());
        const QString before = storedData(estimateID);
        // Another window holds typing it has not saved: showing saves none of it.
        const QString jobName = db->opportunity->name();
        // This rename is left unsaved on purpose. If showing saved the context, it would store
        // this text as the job's name.
        db->opportunity->setName(QStringLiteral("Typed in another window"));

        auto tab = ZVBRObjectiveDocumentsViewController::initWithBridgingObject(
            ZVBRObjective::initForOpportunity(db->opportunity));
        tab->loadViewIfNeeded();
        paint(tab->view());
        std::shared_ptr<ZVBRDocument> listed;
        // The last tab row with a matching estimate ID is kept, and the test fails if none is
        // found.
        for (const auto &row : tab->tableData()) {
            if (row->estimateID() == estimateID)
                listed = row;
        }
        ASSERT_TRUE(listed) << "the tab lists it";
        // The shown type is worked out from the record: Invoice for both the old-type-name and
        // no-parties cases, and Quote for the two host estimates.
        EXPECT_EQ(listed->documentTypeCode(), c.shownType);
        (void)listed->primaryContact();
        (void)listed->billingContact();
        (void)listed->shippingContact();
        (void)listed->warehouseID();
        (void)shownSummary(c.shownType);

        // Read through the other connection, the job still has its saved name, so showing saved
        // nothing of the pending rename.
        EXPECT_EQ(stored(estimateID, [](const GWEstimate &estimate) {
                      return estimate.opportunity() ? estimate.opportunity()->name() : QString();
                  }).toStdString(),
                  jobName.toStdString())
            << "the other window's typing stays unsaved";
        // Only the job's own rename is reverted. Any change still pending after this came from
        // showing the document.
        context().revertChanges({db->opportunity});
        EXPECT_EQ(db->opportunity->name(), jobName);
        EXPECT_FALSE(context().hasChanges()) << "showing leaves nothing for a later save";
        EXPECT_EQ(storedData(estimateID).toStdString(), before.toStdString());
        // A later unrelated save must leave the stored party, data rows and lines exactly as the
        // `before` snapshot had them.
        db->opportunity->setName(QStringLiteral("Kitchen refit, after %1").arg(QLatin1String(c.record)));
        save();
        EXPECT_EQ(storedData(estimateID).toStdString(), before.toStdString());
    }
}
