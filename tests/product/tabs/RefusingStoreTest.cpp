// What the user does on the object tabs while the database refuses writes (its disk full, or a
// server that turns writes away): each
// action is told once, opens nothing, stores nothing, leaves nothing pending for a later save,
// and the lists show what another connection reads.
#include "PartiesFixture.h"
#include "SampleInAFile.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "RefusingStore.h"
#include "ScriptedInteraction.h"
#include "ZVBRContact.h"
#include "ZVBRContactObjectiveListViewController.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocument.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "GWTeam.h"
#include "GWUser.h"
#include "Decimal.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveDocumentsViewController.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <QToolButton>
#include <functional>
#include <optional>
#include <set>

namespace {

// Fixture for the refusing-store tests: SetUp swaps the editor presenter and the objective list's
// opener for hooks that only record what would be shown, so a test can check that nothing opened.
// TearDown clears those hooks again.
class RefusingStoreTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // Only when the tests do not run against Postgres is the sample reopened through
        // reopenSampleInAFile, before any hook is installed.
        if (!TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
        // Each document that would open in an editor is appended to opened instead, and its
        // completion runs at once with 1, so the calling code goes on as if an editor had been
        // shown and closed.
        ZVBRDocument::setEditorPresenter([this](const std::shared_ptr<ZVBRDocument> &document,
                                                std::function<void(qint64)> completion) {
            opened.append(document);
            completion(1);
        });
        // Records the objective list would open are collected in shownRecords instead of being
        // shown.
        ZVBRContactObjectiveListViewController::setObjectOpener(
            [this](const std::shared_ptr<DLPObject> &record) { shownRecords << record; });
    }
    void TearDown() override
    {
        // Three rounds of event processing and deferred-delete delivery, so widgets released with
        // deleteLater, and anything their deletion posts in turn, are gone before the hooks are
        // cleared and the fixture is torn down.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Both hooks capture this, so they are reset to empty functions before the fixture goes
        // away.
        ZVBRDocument::setEditorPresenter({});
        ZVBRContactObjectiveListViewController::setObjectOpener({});
        PartiesFixture::TearDown();
    }

    // The keys of the entity's records, as another connection reads them.
    std::set<qint64> storedKeys(const char *entity)
    {
        // When no second context can be opened, the empty set comes back.
        std::set<qint64> keys;
        // A separate context does not see changes still pending in context(), so these keys are
        // only what the store holds.
        auto other = db->openAnotherContext();
        if (!other)
            return keys;
        for (const auto &record : other->objectsForEntityNamed(QString::fromLatin1(entity)))
            keys.insert(record->primaryKey());
        return keys;
    }
    static std::set<qint64> listedKeys(const ZVBRObjectiveDocumentsViewController &tab)
    {
        // A set of the estimates' keys behind the tab's rows, so row order does not matter to the
        // comparisons.
        std::set<qint64> keys;
        for (const auto &document : tab.tableData())
            keys.insert(document->estimate()->primaryKey());
        return keys;
    }
    // Exact match on the action's text; returns nullptr when no entry has that title.
    static QAction *entry(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }
    std::shared_ptr<ZVBRObjectiveDocumentsViewController> documentsTab()
    {
        // The tab is built for the sample opportunity's objective and its view is loaded, so
        // tableData is filled before the quote is selected.
        auto tab = ZVBRObjectiveDocumentsViewController::initWithBridgingObject(
            ZVBRObjective::initForOpportunity(db->opportunity));
        tab->loadViewIfNeeded();
        selectTheQuote(*tab);
        return tab;
    }
    // The sample's quote selected in the list, as a click selects it.
    void selectTheQuote(ZVBRObjectiveDocumentsViewController &tab)
    {
        // Rows are matched by pointer identity of their estimate with db->estimate, not by key.
        for (const auto &document : tab.tableData()) {
            if (document->estimate() == db->estimate)
                tab.selectDocument(document);
        }
    }

    // Filled by the presenter hook from SetUp; cleared before each action so only that action's
    // documents are counted.
    QList<std::shared_ptr<ZVBRDocument>> opened;
    // Filled by the opener hook from SetUp.
    QList<std::shared_ptr<DLPObject>> shownRecords;
};

} // namespace

TEST_F(RefusingStoreTest, ObjectTabActionsTellARefusedWriteOnceAndStoreNothing)
{
    // Declared outside the loop so the lambdas in cases, which capture by reference, reach the
    // tabs built on each pass.
    std::shared_ptr<ZVBRObjectiveDocumentsViewController> documents;
    std::shared_ptr<ZVBRContactObjectiveListViewController> objectives;
    const struct
    {
        const char *action;
        bool confirmed; // asked first, and answered "Delete"
        std::function<void()> act;
        const char *told;
    } cases[] = {
        {"Documents: New quote...", false,
         [&] { entry(documents->newDocumentMenu(), QStringLiteral("New quote..."))->trigger(); },
         "The new document could not be saved."},
        {"Documents: New invoice from selected...", false,
         [&] {
             entry(documents->newDocumentMenu(), QStringLiteral("New invoice from selected..."))
                 ->trigger();
         },
         "The new document could not be saved."},
        {"Documents: Delete", true, [&] { documents->removeButton()->click(); },
         "The document could not be deleted."},
        {"Objectives: New Quote...", false, [&] { objectives->quoteButton()->click(); },
         "The new opportunity could not be saved."},
        {"Objectives: New Invoice...", false, [&] { objectives->invoiceButton()->click(); },
         "The new project could not be saved."},
    };
    // Each case gets fresh tabs and its own baselines, so one case's outcome cannot leak into the
    // next case's comparisons.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        documents = documentsTab();
        ASSERT_TRUE(documents->selectedDocument());
        // The objectives tab is built for the sample person and shown at a fixed size before its
        // buttons are clicked.
        objectives = ZVBRContactObjectiveListViewController::initWithBridgingObject(
            ZVBRContact::initForModel(db->person));
        objectives->view()->resize(720, 440);
        objectives->view()->show();
        // Baselines are read through another connection before the store starts refusing.
        const auto estimates = storedKeys("Estimate");
        const auto opportunities = storedKeys("Opportunity");
        const auto projects = storedKeys("Project");
        const auto listed = listedKeys(*documents);
        const int objectiveRows = int(objectives->tableData().size());
        opened.clear();
        {
            // The script answers alerts in order. For a delete, the confirmation gets "Delete" and
            // the refusal alert is then acknowledged; every other case only acknowledges the
            // refusal.
            ScriptedInteraction script;
            if (c.confirmed)
                script.pressButton(QStringLiteral("Delete"));
            script.acknowledge();
            {
                // The refusal lasts only for this inner block, so writes are refused just while
                // act() runs. isActive is false when the refusal could not be set up, and reason
                // says why.
                RefusingStore refusing(context());
                ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                c.act();
            }
            // A delete shows two alerts, the confirmation and then the refusal, while the other
            // cases show only the refusal. Either way the last alert is the refusal, which is why
            // its text is checked.
            ASSERT_EQ(script.alerts().size(), c.confirmed ? 2 : 1) << "told once";
            EXPECT_EQ(script.alerts().last().alert.informativeText, QString::fromLatin1(c.told));
        }
        EXPECT_TRUE(opened.isEmpty()) << "nothing opened";
        EXPECT_FALSE(objectives->wizardDialog()) << "no wizard opened";
        EXPECT_EQ(storedKeys("Estimate"), estimates);
        EXPECT_EQ(storedKeys("Opportunity"), opportunities);
        EXPECT_EQ(storedKeys("Project"), projects);
        // hasChanges covers objects inserted or edited in context() but not saved, which a later
        // save would otherwise write.
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
        EXPECT_EQ(listedKeys(*documents), listed) << "the list shows what is stored";
        // Refreshing reads the list again, so it must still match the keys from before the action.
        documents->refreshTableData();
        EXPECT_EQ(listedKeys(*documents), listed) << "read again, too";
        // The objectives list is rebuilt and must keep its earlier row count.
        objectives->refreshViews();
        EXPECT_EQ(objectives->tableData().size(), objectiveRows);
    }
}

// A quote from a window-manufacturing job's statistics: the quote is stored, the scope of supply
// asked, then the lines stored. Refused at the start, nothing is made; refused once the scope is
// answered, the user is told once and the quote shows what is stored (no lines), with nothing
// left pending for a later save to store.
TEST_F(RefusingStoreTest, AQuoteFromJobStatisticsTheDatabaseRefusesIsToldOnce)
{
    // Turns the feature on for the sample user before the tab is built; the job-statistics entry
    // is then found by its title.
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Lumafen"))->setActive(true, db->user));
    const QString title = QStringLiteral("New quote from job statistics...");

    // The database starts refusing as the scope question is answered.
    class RefusingAfterScope : public ScriptedInteraction
    {
    public:
        explicit RefusingAfterScope(DLPObjectContext &context) : m_context(context) { }
        // The base script answers first. If armed, the refusal starts right after that answer, so
        // a store that happens once the scope is chosen is refused. The !refusing check keeps it
        // to a single RefusingStore, which lasts until the script object is destroyed.
        AlertAnswer runAlert(const Alert &alert) override
        {
            const AlertAnswer answer = ScriptedInteraction::runAlert(alert);
            if (armed && !refusing)
                refusing.emplace(m_context);
            return answer;
        }
        bool armed = false;
        std::optional<RefusingStore> refusing;

    private:
        DLPObjectContext &m_context;
    };

    // Two runs: one refused before the entry is triggered, one refused only after the scope
    // question is answered.
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "refused from the start" : "refused once the scope is chosen");
        auto documents = documentsTab();
        const auto estimates = storedKeys("Estimate");
        const auto lines = storedKeys("LineItem");
        opened.clear();
        {
            RefusingAfterScope script(context());
            // This refusal is only used in the first run; like the script's own, it ends when the
            // block closes.
            std::optional<RefusingStore> refusing;
            if (fromTheStart) {
                refusing.emplace(context());
                ASSERT_TRUE(refusing->isActive()) << refusing->reason().toStdString();
                script.acknowledge();
            } else {
                // Pop-up choice 2 answers the scope question, and acknowledge answers the refusal
                // that follows. armed is set only after scripting, so the refusal begins when the
                // scope alert returns.
                script.choosePopUp(2).acknowledge(); // supply and install; then the refusal
                script.armed = true;
            }
            entry(documents->newDocumentMenu(), title)->trigger();
            // Refused from the start, only the refusal is shown. Otherwise the scope question
            // comes first and then the refusal, so two alerts.
            ASSERT_EQ(script.alerts().size(), fromTheStart ? 1 : 2) << "told once";
            if (!fromTheStart) {
                ASSERT_TRUE(script.refusing && script.refusing->isActive());
                // In the later case it is the message text, not the informative text, that is
                // checked.
                EXPECT_EQ(script.alerts().last().alert.messageText,
                          QStringLiteral("Your changes could not be saved."));
            }
        }
        EXPECT_EQ(storedKeys("LineItem"), lines) << "no line stored";
        if (fromTheStart) {
            EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
            EXPECT_EQ(storedKeys("Estimate"), estimates);
            EXPECT_TRUE(opened.isEmpty());
        } else {
            // Here the quote was stored before the refusal, so it is handed to the presenter. Both
            // its estimate and the document must show no lines.
            ASSERT_EQ(opened.size(), 1) << "the quote stored before the refusal opens";
            // No line is left pending either, for a later save to store.
            EXPECT_TRUE(opened.first()->estimate()->lineItems().isEmpty()) << "it shows what is stored";
            EXPECT_TRUE(opened.first()->lineItems().isEmpty());
        }
    }
}

// Every "New ... from selected..." entry that converts the selected document (its lines copied
// by the pair's rule: a sales order's uninvoiced units, an invoice's packing slip...), from each
// kind of document: refused, it is told once, opens nothing and stores nothing; once the
// database takes writes again, the same entry makes its document.
TEST_F(RefusingStoreTest, EveryConversionOfTheSelectedDocumentIsToldOnceAndStoresNothing)
{
    // Both plugin options are switched on for the whole test, before any tab or menu is built.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    // Each pass retypes the sample estimate's document and saves it, so the same estimate serves
    // in turn as a parent of each of these six kinds.
    const unsigned parents[] = {ZVBRDocument::Quote,       ZVBRDocument::Proforma,
                                ZVBRDocument::SalesOrder,  ZVBRDocument::Invoice,
                                ZVBRDocument::PackingSlip, ZVBRDocument::OrderAcknowledgement};
    // Counts the parent and target pairs that converted once writes were taken again.
    int converted = 0;
    for (const unsigned parentType : parents) {
        {
            // The parent wrapper is released after the save, so the tab built next reads the
            // stored type.
            auto parent = ZVBRDocument::initWithEstimate(db->estimate);
            parent->setDocumentTypeCode(parentType);
            ASSERT_TRUE(context().saveChanges());
        }
        auto documents = documentsTab();
        ASSERT_TRUE(documents->selectedDocument());
        // The entries are taken from the menu itself, so a "from selected" entry that is missing
        // from the types table fails the ASSERT_TRUE(type) below.
        for (QAction *entry : documents->newDocumentMenu()->actions()) {
            const QString title = entry->text();
            if (!title.endsWith(QStringLiteral(" from selected...")) || title.contains("supplier"))
                continue; // supplier orders are made by a dialog of their own
            const struct
            {
                const char *title;
                unsigned type;
            } types[] = {{"New quote from selected...", ZVBRDocument::Quote},
                         {"New sales order from selected...", ZVBRDocument::SalesOrder},
                         {"New proforma invoice from selected...", ZVBRDocument::Proforma},
                         {"New invoice from selected...", ZVBRDocument::Invoice},
                         {"New packing slip from selected...", ZVBRDocument::PackingSlip}};
            std::optional<unsigned> type;
            for (const auto &t : types) {
                if (title == QLatin1String(t.title))
                    type = t.type;
            }
            ASSERT_TRUE(type) << title.toStdString();
            // Pairs for which conversionBehaviour gives nothing do not convert, so they are
            // skipped and not counted.
            if (!ZVBRDocument::conversionBehaviour(parentType, *type))
                continue; // refused before anything is made
            SCOPED_TRACE(QStringLiteral("%1 from a document of type %2").arg(title).arg(parentType).toStdString());
            // Reselected on every entry, so each conversion acts on the sample quote even after an
            // earlier conversion has opened a new document.
            selectTheQuote(*documents);
            ASSERT_FALSE(context().hasChanges()) << "showing the documents writes nothing";
            const auto estimates = storedKeys("Estimate");
            const auto lines = storedKeys("LineItem");
            const auto listed = listedKeys(*documents);
            opened.clear();
            {
                ScriptedInteraction script;
                script.acknowledge();
                {
                    RefusingStore refusing(context());
                    ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                    // Triggered while writes are refused; the refusal ends at the close of the
                    // block.
                    entry->trigger();
                }
                ASSERT_EQ(script.alerts().size(), 1) << "told once";
                EXPECT_EQ(script.alerts().last().alert.informativeText,
                          "The new document could not be saved.");
            }
            EXPECT_TRUE(opened.isEmpty()) << "nothing opened";
            EXPECT_EQ(storedKeys("Estimate"), estimates);
            EXPECT_EQ(storedKeys("LineItem"), lines);
            EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
            EXPECT_EQ(listedKeys(*documents), listed) << "the list shows what is stored";

            // The database takes writes again: the same entry converts.
            ScriptedInteraction script;
            entry->trigger();
            EXPECT_TRUE(script.alerts().isEmpty());
            ASSERT_EQ(opened.size(), 1);
            // Exactly one new estimate is stored by the successful conversion.
            EXPECT_EQ(storedKeys("Estimate").size(), estimates.size() + 1);
            EXPECT_EQ(opened.first()->documentTypeCode(), *type);
            ++converted;
        }
    }
    // With six parents and five targets there are at most 30 pairs; at least 20 must have
    // converted.
    EXPECT_GE(converted, 20) << "every pair that converts";
}

// The documents tab's PDF pane: approving the PDF shown, and clearing it. Refused, each is told
// once with what was not stored, and the document stays as stored (pending approval, its PDF
// kept); once the database takes writes again, the same button works.
TEST_F(RefusingStoreTest, ApprovingOrClearingAPDFIsToldOnceAndChangesNothing)
{
    // A zero duration lets the pane show its content without waiting on an animation.
    ZVBRContainerView::setAnimationDuration(0);
    // Sales approval is enabled with a threshold of Decimal(100) and the sample team; with these
    // set, the quote is asserted below to require approval.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("salesApprovalEnabled"), true));
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalMarginThreshold"),
                                                    toVariant(Decimal(100))));
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalTeamID"),
                                                    db->team->teamID()));
    const struct
    {
        const char *button;
        const char *told;
    } cases[] = {
        {"approvalButton", "The approval could not be saved."},
        {"clearPDFButton", "The PDF could not be cleared."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // A fresh wrapper for each case. A PDF is made, with every layout option turned on, only
        // when the quote is not yet locked.
        auto quote = ZVBRDocument::initWithEstimate(db->estimate);
        if (!quote->isLocked()) {
            QVariantMap options;
            for (const QString &key : ZVBRDocument::layoutOptionKeys())
                options.insert(key, true);
            ASSERT_TRUE(quote->createPDFForReportWrapper(nullptr, options, false));
        }
        const bool approving = QLatin1String(c.button) == QLatin1String("approvalButton");
        ASSERT_TRUE(quote->requiresApproval());
        // Case order matters. The approval case starts unapproved, and its final click with writes
        // taken again stores an approval, which is why the clear case starts with approvedByID
        // valid.
        ASSERT_EQ(quote->approvedByID().isValid(), !approving);
        auto documents = documentsTab();
        documents->view()->resize(1100, 700);
        documents->view()->show();
        selectTheQuote(*documents);
        // Lets the pane build its buttons for the selection before they are looked up by object
        // name.
        QCoreApplication::processEvents();
        auto *button = documents->containerView()->findChild<QPushButton *>(
            QString::fromLatin1(c.button));
        ASSERT_TRUE(button);
        const auto estimates = storedKeys("Estimate");
        const auto files = storedKeys("FileStorage");
        {
            ScriptedInteraction script;
            script.acknowledge();
            {
                RefusingStore refusing(context());
                ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                button->click();
            }
            ASSERT_EQ(script.alerts().size(), 1) << "told once";
            const auto &told = script.alerts().first().alert;
            // Either the message text or the informative text may carry what was not stored, so
            // both are accepted and printed on failure.
            EXPECT_TRUE(told.messageText == QLatin1String(c.told)
                        || told.informativeText == QLatin1String(c.told))
                << told.messageText.toStdString() << " / " << told.informativeText.toStdString();
        }
        EXPECT_EQ(storedKeys("FileStorage"), files) << "the PDF is kept";
        EXPECT_EQ(storedKeys("Estimate"), estimates);
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
        const auto shown = documents->selectedDocument();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isLocked()) << "shows its stored PDF";
        EXPECT_EQ(shown->approvedByID().isValid(), !approving) << "its approval as stored";
        // After a refused approval, the approval button must still be visible in the pane.
        if (approving) {
            auto *pending = documents->containerView()->findChild<QPushButton *>(
                QStringLiteral("approvalButton"));
            ASSERT_TRUE(pending);
            EXPECT_TRUE(pending->isVisibleTo(documents->view())) << "the pane shows it pending";
        }
        {
            // The estimate must still be readable by key through another connection after the
            // refusal.
            auto other = db->openAnotherContext();
            ASSERT_TRUE(other);
            auto stored = other->objectForEntityNamed(QStringLiteral("Estimate"),
                                                      db->estimate->primaryKeyValue());
            ASSERT_TRUE(stored);
        }

        // The database takes writes again: the same button works.
        ScriptedInteraction script;
        // The button is found again by name instead of reusing the pointer from before the
        // refusal.
        button = documents->containerView()->findChild<QPushButton *>(QString::fromLatin1(c.button));
        ASSERT_TRUE(button);
        button->click();
        EXPECT_TRUE(script.alerts().isEmpty());
        // A new wrapper reads the stored state after the click.
        auto again = ZVBRDocument::initWithEstimate(db->estimate);
        if (approving) {
            EXPECT_EQ(again->approvedByID(), db->user->userID());
        } else {
            // Clearing unlocks the document and changes the stored FileStorage keys.
            EXPECT_FALSE(again->isLocked());
            EXPECT_NE(storedKeys("FileStorage"), files);
        }
        // Hidden so the next case shows its own tab at its own size.
        documents->view()->hide();
    }
}
