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
#include "ZVBRDocument.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItem.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveDocumentsViewController.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>
#include <set>

namespace {

class RefusingStoreTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        if (!TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
        ZVBRDocument::setEditorPresenter([this](const std::shared_ptr<ZVBRDocument> &document,
                                                std::function<void(qint64)> completion) {
            opened.append(document);
            completion(1);
        });
        ZVBRContactObjectiveListViewController::setObjectOpener(
            [this](const std::shared_ptr<DLPObject> &record) { shownRecords << record; });
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ZVBRDocument::setEditorPresenter({});
        ZVBRContactObjectiveListViewController::setObjectOpener({});
        PartiesFixture::TearDown();
    }

    // The keys of the entity's records, as another connection reads them.
    std::set<qint64> storedKeys(const char *entity)
    {
        std::set<qint64> keys;
        auto other = db->openAnotherContext();
        if (!other)
            return keys;
        for (const auto &record : other->objectsForEntityNamed(QString::fromLatin1(entity)))
            keys.insert(record->primaryKey());
        return keys;
    }
    static std::set<qint64> listedKeys(const ZVBRObjectiveDocumentsViewController &tab)
    {
        std::set<qint64> keys;
        for (const auto &document : tab.tableData())
            keys.insert(document->estimate()->primaryKey());
        return keys;
    }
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
        auto tab = ZVBRObjectiveDocumentsViewController::initWithBridgingObject(
            ZVBRObjective::initForOpportunity(db->opportunity));
        tab->loadViewIfNeeded();
        for (const auto &document : tab->tableData()) {
            if (document->estimate() == db->estimate)
                tab->selectDocument(document);
        }
        return tab;
    }

    QList<std::shared_ptr<ZVBRDocument>> opened;
    QList<std::shared_ptr<DLPObject>> shownRecords;
};

} // namespace

TEST_F(RefusingStoreTest, ObjectTabActionsTellARefusedWriteOnceAndStoreNothing)
{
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        documents = documentsTab();
        ASSERT_TRUE(documents->selectedDocument());
        objectives = ZVBRContactObjectiveListViewController::initWithBridgingObject(
            ZVBRContact::initForModel(db->person));
        objectives->view()->resize(720, 440);
        objectives->view()->show();
        const auto estimates = storedKeys("Estimate");
        const auto opportunities = storedKeys("Opportunity");
        const auto projects = storedKeys("Project");
        const auto listed = listedKeys(*documents);
        const int objectiveRows = int(objectives->tableData().size());
        opened.clear();
        {
            ScriptedInteraction script;
            if (c.confirmed)
                script.pressButton(QStringLiteral("Delete"));
            script.acknowledge();
            {
                RefusingStore refusing(context());
                ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                c.act();
            }
            ASSERT_EQ(script.alerts().size(), c.confirmed ? 2 : 1) << "told once";
            EXPECT_EQ(script.alerts().last().alert.informativeText, QString::fromLatin1(c.told));
        }
        EXPECT_TRUE(opened.isEmpty()) << "nothing opened";
        EXPECT_FALSE(objectives->wizardDialog()) << "no wizard opened";
        EXPECT_EQ(storedKeys("Estimate"), estimates);
        EXPECT_EQ(storedKeys("Opportunity"), opportunities);
        EXPECT_EQ(storedKeys("Project"), projects);
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
        EXPECT_EQ(listedKeys(*documents), listed) << "the list shows what is stored";
        documents->refreshTableData();
        EXPECT_EQ(listedKeys(*documents), listed) << "read again, too";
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
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Lumafen"))->setActive(true, db->user));
    const QString title = QStringLiteral("New quote from job statistics...");

    // The database starts refusing as the scope question is answered.
    class RefusingAfterScope : public ScriptedInteraction
    {
    public:
        explicit RefusingAfterScope(DLPObjectContext &context) : m_context(context) { }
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

    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "refused from the start" : "refused once the scope is chosen");
        auto documents = documentsTab();
        const auto estimates = storedKeys("Estimate");
        const auto lines = storedKeys("LineItem");
        opened.clear();
        {
            RefusingAfterScope script(context());
            std::optional<RefusingStore> refusing;
            if (fromTheStart) {
                refusing.emplace(context());
                ASSERT_TRUE(refusing->isActive()) << refusing->reason().toStdString();
                script.acknowledge();
            } else {
                script.choosePopUp(2).acknowledge(); // supply and install; then the refusal
                script.armed = true;
            }
            entry(documents->newDocumentMenu(), title)->trigger();
            ASSERT_EQ(script.alerts().size(), fromTheStart ? 1 : 2) << "told once";
            if (!fromTheStart) {
                ASSERT_TRUE(script.refusing && script.refusing->isActive());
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
            ASSERT_EQ(opened.size(), 1) << "the quote stored before the refusal opens";
            // No line is left pending either, for a later save to store.
            EXPECT_TRUE(opened.first()->estimate()->lineItems().isEmpty()) << "it shows what is stored";
            EXPECT_TRUE(opened.first()->lineItems().isEmpty());
        }
    }
}
