/*
 * Drives the connector that the plug-in hands at launch to a fake sibling plug-in, and calls it
 * only through its protocol interface, as the sibling would. The fixture registers the fake under
 * the sibling's class name before launch finishes, so the adapter is created and passed in through
 * setRozaverConnector. Every test then reaches the adapter as sibling.connector. The tests cover
 * the fixed protocol answers, marking activities invoiced as connector-map rows and taking that
 * mark away, writes the database refuses, service lookup through stored mappings, the outcome of
 * the invoicing sheet, the preference items and the registration of defaults. Alerts are checked
 * through a ScriptedInteraction, which each test opens before it calls code that may warn.
 */
#include "PartiesFixture.h"

#include "ClassRegistry.h"
#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWConnectorMap.h"
#include "GWNote.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "ZVBRProductService.h"
#include "ZVBRTimeAndBudgetAdapter.h"

#include <QPointer>

namespace {

// The Time & Budget plug-in as far as the connector sees it: a shared object that takes a
// connector and then calls it through its protocol.
class FakeTimeAndBudget : public QObject
{
    Q_OBJECT
public:
    // Receives whatever object the plug-in passes in; dynamic_cast leaves connector null when that
    // object does not implement IOTBRozaverConnectorV2, so a wrong type surfaces as the SetUp
    // assertion failing instead of a bad cast.
    Q_INVOKABLE void setRozaverConnector(QObject *connector)
    {
        this->connector = dynamic_cast<IOTBRozaverConnectorV2 *>(connector);
    }
    // Null until the plug-in hands its adapter over; tests dereference it directly and rely on
    // SetUp having asserted it is set.
    IOTBRozaverConnectorV2 *connector = nullptr;
};

// SetUp must register the fake before dayliteHasFinishedLaunching, because the handover checked
// below happens at launch.
class TimeAndBudgetAdapterTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // The factory returns the fixture's own member, so the registry never owns it; TearDown
        // must undo the registration before the fixture and its sibling are destroyed.
        ClassRegistry::shared().registerClass(
            QString::fromLatin1(ZVDayliteBidrell::TimeAndBudgetClassName),
            [this]() -> QObject * { return &sibling; });
        // Launch creates the adapter and passes it to the registered sibling; the two assertions
        // that follow check both halves.
        plugin->dayliteHasFinishedLaunching();
        ASSERT_TRUE(plugin->timeAndBudgetAdapter());
        ASSERT_EQ(sibling.connector, plugin->timeAndBudgetAdapter()) << "handed over at launch";
    }
    void TearDown() override
    {
        // Unregistering keeps a later test from being handed this fixture's sibling, which is
        // destroyed together with the fixture.
        ClassRegistry::shared().unregisterClass(
            QString::fromLatin1(ZVDayliteBidrell::TimeAndBudgetClassName));
        // Clears any presenter a test installed, because that lambda captures the test's locals by
        // reference and would dangle in the next test.
        ZVBRTimeAndBudgetAdapter::setInvoicingSheetPresenter({});
        PartiesFixture::TearDown();
    }

    // Creates and saves a product record of the service type with the given name, so it can serve
    // as a mapping target.
    std::shared_ptr<GWProductService> service(const char *name)
    {
        auto made = context().create<GWProductService>(QStringLiteral("ProductService"));
        made->setName(QString::fromLatin1(name));
        made->setTypeCode(GWProductService::Service);
        save();
        return made;
    }

    // Adds one entry to the dictionary stored under key: the row id becomes a decimal string key
    // and the product's primary key becomes the value, so a row id of 42 becomes key "42".
    // Existing entries are read first and kept, so successive calls on the same key accumulate.
    void map(const char *key, const QVariant &rowID, const std::shared_ptr<GWProductService> &to)
    {
        QVariantMap mapping = defaults().dictionaryForKey(QString::fromLatin1(key));
        mapping.insert(QString::number(rowID.toLongLong()), to->primaryKeyValue());
        EXPECT_TRUE(defaults().setDictionary(mapping, QString::fromLatin1(key)));
    }

    // Turns a missing product into "(none)", so case tables can compare names even when the lookup
    // finds nothing.
    static QString nameOf(const std::shared_ptr<ZVBRProductService> &product)
    {
        return product ? product->name() : QStringLiteral("(none)");
    }

    // Lives as long as the fixture; the registry factory hands out its address.
    FakeTimeAndBudget sibling;
};

} // namespace

TEST_F(TimeAndBudgetAdapterTest, AnswersTheProtocolQuestions)
{
    IOTBRozaverConnectorV2 &connector = *sibling.connector;
    EXPECT_EQ(connector.invoiceActivitiesButtonTitle(), "Invoice with Vendamo...");
    // The entity check is exact: "Project" is accepted but "project" is refused, and the empty
    // name is refused too.
    const struct
    {
        const char *entity;
        bool supported;
    } cases[] = {{"Project", true},
                 {"Opportunity", true},
                 {"", false},
                 {"Contact", false},
                 {"project", false}};
    for (const auto &c : cases)
        EXPECT_EQ(connector.supportsInvoicingForActivitiesRelatedToObjectWithEntityNamed(
                      QString::fromLatin1(c.entity)),
                  c.supported)
            << c.entity;
    EXPECT_EQ(ZVBRTimeAndBudgetAdapter::errorDomain(), "ZVBRTimeAndBudgetAdapter");
    // A plain task gives null account and item codes.
    EXPECT_TRUE(ZVBRTimeAndBudgetAdapter::accountCodeForActivity(db->task).isNull());
    EXPECT_TRUE(ZVBRTimeAndBudgetAdapter::itemCodeForActivity(db->task).isNull());
}

TEST_F(TimeAndBudgetAdapterTest, MarksActivitiesInvoicedOnceAndTakesTheMarkAway)
{
    // Opened first so every alert raised during the test is recorded; the first removal below must
    // record none.
    ScriptedInteraction script;
    IOTBRozaverConnectorV2 &connector = *sibling.connector;
    EXPECT_FALSE(connector.isActivityInvoiced(db->task));

    std::optional<bool> answered;
    // Marking calls the completion synchronously with true, and the check right after it relies on
    // that.
    connector.invoiceActivitiy(db->task, db->project, [&](bool invoiced) { answered = invoiced; });
    EXPECT_EQ(answered, true);
    // A second mark, with no project and an empty completion, must neither fail nor add a row, as
    // the count below checks.
    connector.invoiceActivitiy(db->task, nullptr, {});
    save();
    EXPECT_TRUE(connector.isActivityInvoiced(db->task));
    const auto marker = ZVBRTimeAndBudgetAdapter::connectorMapForActivity(db->task, false);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->foreignAppName(), "Vendamo");
    EXPECT_EQ(marker->foreignDatabase(), "Vendamo");
    EXPECT_EQ(marker->foreignEntityType(), "IOTBLineItem");
    // Counts only rows of the line-item type, because the task may carry connector maps of other
    // kinds.
    int markers = 0;
    for (const auto &row : db->task->connectorMaps())
        markers += row->foreignEntityType() == QLatin1String("IOTBLineItem");
    EXPECT_EQ(markers, 1) << "marking twice keeps one row";

    answered.reset();
    connector.removeInvoiceFromActivitiy(db->task, nullptr,
                                         [&](bool removed) { answered = removed; });
    EXPECT_EQ(answered, true);
    EXPECT_FALSE(connector.isActivityInvoiced(db->task));
    // The removal saves on its own, so the context is left with no pending changes.
    EXPECT_FALSE(context().hasChanges()) << "the removal is saved";
    connector.removeInvoiceFromActivitiy(db->task, nullptr,
                                         [&](bool removed) { answered = removed; });
    // Removing the mark from an activity that has none answers false and raises no alert.
    EXPECT_EQ(answered, false);
    EXPECT_TRUE(script.alerts().isEmpty()) << "nothing shown for an unmarked activity";

    // A marker another party filled in warns before it goes.
    connector.invoiceActivitiy(db->appointment, nullptr, {});
    // Filling in the foreign id makes the marker look as if the other side recorded a line item,
    // and that is what makes removal warn first.
    ZVBRTimeAndBudgetAdapter::connectorMapForActivity(db->appointment, false)
        ->setForeignID(QStringLiteral("L-7"));
    save();
    // Set before the removal so that the warning it raises gets an answer; the removal still goes
    // through, as the last check shows.
    script.acknowledge();
    connector.removeInvoiceFromActivitiy(db->appointment, nullptr, {});
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts()[0].alert.messageText, "Vendamo");
    EXPECT_TRUE(
        script.alerts()[0].alert.informativeText.startsWith("Activity has been sent to Vendamo."));
    EXPECT_FALSE(connector.isActivityInvoiced(db->appointment));
}

// With the database refusing writes (its disk full, or a server that turns writes away), taking the
// invoiced mark away answers no, tells the user once and leaves the activity invoiced, as another
// connection reads it; no deletion is left behind for a later save. Marking is told and answered no
// the same way.
TEST_F(TimeAndBudgetAdapterTest, AMarkTheDatabaseRefusesToChangeIsToldAndAnsweredNo)
{
    // Runs that do not use Postgres reopen the sample database from a file before any writes are
    // refused; Postgres runs keep the fixture's database.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    IOTBRozaverConnectorV2 &connector = *sibling.connector;
    // Counts line-item markers through a second context, so the count shows what was saved and not
    // what the test's own context holds in memory.
    const auto storedMarkers = [&] {
        auto other = db->openAnotherContext();
        int markers = 0;
        for (const auto &row : other->objects<GWConnectorMap>(QStringLiteral("ConnectorMap"),
                                                              QStringLiteral("taskID = $key"),
                                                              {{QStringLiteral("key"), db->task->primaryKey()}}))
            markers += row->foreignEntityType() == QLatin1String("IOTBLineItem");
        return markers;
    };
    std::optional<bool> answered;
    connector.invoiceActivitiy(db->task, nullptr, [&](bool invoiced) { answered = invoiced; });
    ASSERT_EQ(answered, true);
    save();
    // One stored marker is the starting state, and the refused removal must leave it unchanged.
    ASSERT_EQ(storedMarkers(), 1);

    {
        ScriptedInteraction script;
        script.acknowledge();
        answered.reset();
        {
            // Writes are refused only within this scope; the call is made inside it and the checks
            // run after the scope ends.
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            connector.removeInvoiceFromActivitiy(db->task, nullptr, [&](bool removed) { answered = removed; });
        }
        EXPECT_EQ(answered, false) << "the mark was not taken away";
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.informativeText, "The invoiced mark could not be taken away.");
    }
    // Both the working context and a fresh one still see the mark, and no pending deletion
    // remains.
    EXPECT_TRUE(connector.isActivityInvoiced(db->task));
    EXPECT_EQ(storedMarkers(), 1);
    EXPECT_FALSE(context().hasChanges()) << "nothing of the refused removal goes with a later save";

    // With writes allowed again the same removal succeeds and the stored count drops to zero, a
    // count the refused marking below must keep.
    connector.removeInvoiceFromActivitiy(db->task, nullptr, [&](bool removed) { answered = removed; });
    ASSERT_EQ(answered, true);
    ASSERT_EQ(storedMarkers(), 0);
    {
        ScriptedInteraction script;
        script.acknowledge();
        answered.reset();
        {
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            connector.invoiceActivitiy(db->task, nullptr, [&](bool invoiced) { answered = invoiced; });
        }
        EXPECT_EQ(answered, false);
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.informativeText, "The activity could not be marked as invoiced.");
    }
    EXPECT_FALSE(connector.isActivityInvoiced(db->task));
    EXPECT_EQ(storedMarkers(), 0);
}

TEST_F(TimeAndBudgetAdapterTest, ServiceIsLookedUpByOwnerOrByCategory)
{
    const auto design = service("Design");
    const auto fitting = service("Fitting");
    const auto visits = service("Visits");
    auto owner = context().create<GWUser>(QStringLiteral("User"));
    save();
    // Both activities get the same owner through this custom key, so lookup by user resolves both
    // to the service mapped to that user.
    db->task->setCustomValueForKey(owner->primaryKeyValue(), QStringLiteral("iotbOwnerID"));
    db->appointment->setCustomValueForKey(owner->primaryKeyValue(), QStringLiteral("iotbOwnerID"));
    // The user mapping sends the owner to Design, while the task and timeblock mappings send the
    // same category to different services; that difference is how the cases tell the two category
    // tables apart.
    map(ZVBRTimeAndBudgetAdapter::UserMappingKey, owner->primaryKeyValue(), design);
    map(ZVBRTimeAndBudgetAdapter::TaskMappingKey, db->billableCategory->primaryKeyValue(), fitting);
    map(ZVBRTimeAndBudgetAdapter::TimeblockMappingKey, db->billableCategory->primaryKeyValue(),
        visits);
    // A new task with neither owner nor category, used for the cases that find no match.
    auto uncategorised = context().create<GWTask>(QStringLiteral("Task"));
    save();

    const struct
    {
        const char *name;
        std::optional<int> mode;
        std::shared_ptr<DLPObject> activity;
        const char *service;
    } cases[] = {
        {"by user when unset: task", std::nullopt, db->task, "Design"},
        {"by user: appointment", 0, db->appointment, "Design"},
        {"by user: no owner", 0, uncategorised, "(none)"},
        {"by category: task", 1, db->task, "Fitting"},
        {"by category: appointment of the same category", 1, db->appointment, "Visits"},
        {"by category: no category", 1, uncategorised, "(none)"},
        {"an expense never", 0, db->expenseNote, "(none)"},
        {"an expense never, by category", 1, db->expenseNote, "(none)"},
    };
    // The mode is written only when a case gives one, so it carries over to later cases; the first
    // case runs before any mode is written and expects the by-user result, the same as mode 0
    // gives.
    for (const auto &c : cases) {
        if (c.mode) {
            EXPECT_TRUE(defaults().setInt(*c.mode, QStringLiteral("IOTBProceedsMode")));
        }
        EXPECT_EQ(nameOf(ZVBRTimeAndBudgetAdapter::productServiceForActivity(c.activity)),
                  c.service)
            << c.name;
    }
}

TEST_F(TimeAndBudgetAdapterTest, InvoicingReportsTheInvoicedActivitiesOnlyWhenTheSheetInvoiced)
{
    ScriptedInteraction script;
    qint64 sheetResult = 0;
    // Stands in for the invoicing sheet: it reports sheetResult and, when that is nonzero, only
    // the first activity as invoiced; a zero result reports an empty list.
    ZVBRTimeAndBudgetAdapter::setInvoicingSheetPresenter(
        [&](const IOTBRozaverConnectorV1::ActivityList &activities,
            const std::shared_ptr<DLPObject> &, IOTBRozaverConnectorV2 &,
            std::function<void(qint64, const IOTBRozaverConnectorV1::ActivityList &)> done) {
            done(sheetResult,
                 sheetResult ? activities.mid(0, 1) : IOTBRozaverConnectorV1::ActivityList());
        });
    int calls = 0;
    IOTBRozaverConnectorV1::ActivityList reported;
    const auto completion = [&](const IOTBRozaverConnectorV1::ActivityList &invoiced) {
        ++calls;
        reported = invoiced;
    };
    // With sheetResult at 0 the sheet counts as cancelled, so the completion is never called and
    // no alert appears.
    sibling.connector->invoiceActivities({db->task, db->appointment}, db->project, completion);
    EXPECT_EQ(calls, 0) << "cancelled: no completion";
    EXPECT_TRUE(script.alerts().isEmpty()) << "and no message";

    sheetResult = 1;
    script.acknowledge();
    sibling.connector->invoiceActivities({db->task, db->appointment}, db->project, completion);
    EXPECT_EQ(calls, 1);
    // The completion receives exactly the list the sheet reported, not every activity passed in;
    // here that is only the task.
    EXPECT_EQ(reported, IOTBRozaverConnectorV1::ActivityList({db->task}));
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts()[0].alert.informativeText, "A new invoice has been created.");
}

TEST_F(TimeAndBudgetAdapterTest, PreferenceGroupHoldsTheServiceMappingPanel)
{
    const auto items = ZVBRTimeAndBudgetAdapter::preferenceItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->identifier(), "ZVBR_TimeAndBudgetGroup");
    EXPECT_EQ(items[0]->title(), "Time&Budget Integration Settings");
    EXPECT_TRUE(items[0]->isGroup());
    ASSERT_EQ(items[0]->childItems().size(), 1);
    EXPECT_EQ(items[0]->childItems()[0]->viewControllerClassName(),
              "ZVBRTimeAndBudgetServiceMappingPreferenceViewController");
    EXPECT_EQ(items[0]->childItems()[0]->title(), "Service Mappings");
}

TEST_F(TimeAndBudgetAdapterTest, RegistersItsDefaultsOnlyWithATimeAndBudgetThatTakesIt)
{
    const QString mode = QStringLiteral("IOTBProceedsMode");
    // The mode key is registered as stored in the database, reads 0 before anything is written and
    // has no stored value yet.
    const QVariantMap registration = MCUserDefaults::registrationForKey(mode);
    EXPECT_EQ(registration.value(QStringLiteral("StorageType")), "Database");
    EXPECT_EQ(defaults().intForKey(mode), 0) << "mapping by user until Time & Budget says";
    EXPECT_FALSE(defaults().hasStoredValueForKey(mode));

    // A Time & Budget that takes no connector never calls it: nothing is registered.
    MCUserDefaults::resetRegistrations();
    QObject deaf;
    ClassRegistry &registry = ClassRegistry::shared();
    const QString className = QString::fromLatin1(ZVDayliteBidrell::TimeAndBudgetClassName);
    registry.unregisterClass(className);
    // A bare QObject has no setRozaverConnector, so the adapter can be created but is never handed
    // over, and the mode key stays unregistered.
    registry.registerClass(className, [&deaf]() -> QObject * { return &deaf; });
    EXPECT_TRUE(ZVBRTimeAndBudgetAdapter::create());
    EXPECT_TRUE(MCUserDefaults::registrationForKey(mode).isEmpty());
}

#include "TimeAndBudgetAdapterTest.moc"
