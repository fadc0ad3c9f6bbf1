/*
 * Checks helpers on host records. These cover per-plug-in and per-role name prefixes kept in
 * connector-map rows, writing an appointment's name straight to storage, and finding or making
 * categories and keywords for a record's kind. They also cover default contacts, top-level tasks
 * and mapping objects into a child context. A fixture then edits the contextual-menu configuration
 * kept in an INI settings file, and a last test registers a menu action. Most tests build records
 * in a TestDatabase, call a helper, and check the in-memory record as well as what a save or a
 * second connection shows.
 */
#include "DLPObject+ZVKF.h"
#include "DLPObject+ZVKFPrefix.h"
#include "DLPObjectContext+ZVKF.h"
#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWKeyword.h"
#include "GWOpportunity.h"
#include "GWOrganization+ZVKF.h"
#include "GWOrganization.h"
#include "GWPipelineStage+ZVKF.h"
#include "GWPipelineStage.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "MCMenuManager+ZVKF.h"
#include "MCMenuManager.h"
#include "TestDatabase.h"
#include "ZVBRContextualMenuManager.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Plug-in identifier and role used in every prefix call unless another plug-in is named.
const QString Plugin = QStringLiteral("com.vendamo.test");
const QString Role = QStringLiteral("status");

// Creates an unsaved organization with the given name in the context.
std::shared_ptr<GWOrganization> organizationNamed(DLPObjectContext &context, const QString &name)
{
    auto organization = context.create<GWOrganization>(QStringLiteral("Organization"));
    organization->setName(name);
    return organization;
}

} // namespace

TEST(DLPObjectZVKFPrefix, SettingReplacingAndRemovingAPrefix)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto box = organizationNamed(db.context(), QStringLiteral("Box"));
    ASSERT_TRUE(db.context().saveChanges());

    // With no prefix stored, the result is a null string, not an empty one.
    EXPECT_TRUE(zvbrPrefixForRole(*box, Role, Plugin).isNull());
    ASSERT_TRUE(zvbrSetPrefix(*box, QStringLiteral("A-"), Role, Plugin));
    EXPECT_EQ(box->name(), QStringLiteral("A-Box"));
    EXPECT_EQ(zvbrPrefixForRole(*box, Role, Plugin), QStringLiteral("A-"));

    // Replacing swaps the old prefix instead of stacking it, so this plug-in and role keep one
    // prefix on the name.
    ASSERT_TRUE(zvbrSetPrefix(*box, QStringLiteral("B-"), Role, Plugin));
    EXPECT_EQ(box->name(), QStringLiteral("B-Box"));
    ASSERT_TRUE(db.context().saveChanges());
    // After the save there is one ZVKFPrefix row for this record, plug-in and role, and its
    // foreignID holds the prefix text.
    const auto rows = GWConnectorMap::getConnectorMapsFromArray(box->connectorMaps(), Plugin, Role,
                                                                QStringLiteral("ZVKFPrefix"));
    ASSERT_EQ(rows.size(), 1) << "one row per record, plug-in and role";
    EXPECT_EQ(rows.first()->foreignID(), QStringLiteral("B-"));

    // An empty prefix is refused and the name is left alone; removing a prefix has its own call.
    EXPECT_FALSE(zvbrSetPrefix(*box, QString(), Role, Plugin)) << "an empty prefix is no prefix";
    EXPECT_EQ(box->name(), QStringLiteral("B-Box"));

    // A second plug-in's prefix sits in front of the first.
    ASSERT_TRUE(zvbrSetPrefix(*box, QStringLiteral("[X] "), Role, QStringLiteral("other")));
    EXPECT_EQ(box->name(), QStringLiteral("[X] B-Box"));
    EXPECT_EQ(zvbrAllPrefixes(*box), (QStringList{QStringLiteral("B-"), QStringLiteral("[X] ")}));
    EXPECT_EQ(zvbrNameWithoutPrefixes(*box), QStringLiteral("Box"));

    // Removal takes B- out from the middle and leaves the other plug-in's prefix in place.
    zvbrRemovePrefixWithRole(*box, Role, Plugin);
    EXPECT_EQ(box->name(), QStringLiteral("[X] Box"));
    EXPECT_TRUE(zvbrPrefixForRole(*box, Role, Plugin).isNull());
    ASSERT_TRUE(db.context().saveChanges());
    EXPECT_EQ(zvbrAllPrefixes(*box), QStringList{QStringLiteral("[X] ")});
}

TEST(DLPObjectZVKFPrefix, RemovingAPrefixTheNameLostStillDeletesTheRow)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto box = organizationNamed(db.context(), QStringLiteral("Box"));
    ASSERT_TRUE(zvbrSetPrefix(*box, QStringLiteral("A-"), Role, Plugin));
    // After the rename the name no longer holds the prefix, so nothing is cut from it. The prefix
    // row is still deleted.
    box->setName(QStringLiteral("Crate")); // renamed by a user
    zvbrRemovePrefixWithRole(*box, Role, Plugin);
    EXPECT_EQ(box->name(), QStringLiteral("Crate"));
    EXPECT_EQ(zvbrPrefixConnectorMapForRole(*box, Role, Plugin), nullptr);
    EXPECT_TRUE(zvbrAllPrefixes(*box).isEmpty());
}

TEST(DLPObjectZVKFPrefix, ReplacingTheOldPrefixInAText)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto box = organizationNamed(db.context(), QStringLiteral("Box"));
    // With no prefix stored, the new prefix is simply put in front of the text.
    EXPECT_EQ(zvbrStringByReplacingOldPrefixInString(*box, QStringLiteral("Box"), QStringLiteral("A-"), Role, Plugin),
              QStringLiteral("A-Box"));
    // Records A- as the current prefix. The text passed below, not the record's name, is what gets
    // rewritten.
    zvbrCreateOrUpdatePrefixConnectorMapWithPrefix(*box, QStringLiteral("A-"), Role, Plugin);
    EXPECT_EQ(zvbrStringByReplacingOldPrefixInString(*box, QStringLiteral("A-Box A-"), QStringLiteral("B-"), Role, Plugin),
              QStringLiteral("B-Box A-"))
        << "only the first occurrence is the prefix";
}

TEST(DLPObjectZVKFPrefix, AnAppointmentIsRenamedAtOnceWithoutSplicingText)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    // The sample content gives a saved appointment with no pending changes.
    auto appointment = db.appointment;
    ASSERT_TRUE(appointment->hasPrimaryKey());
    ASSERT_FALSE(db.context().hasChanges());

    // Quotes, a semicolon and a comment marker must all come back unchanged through another
    // connection.
    const QString hostile = QStringLiteral("O'Brien'; DROP TABLE \"Timeblock\"; --");
    zvbrSetNameWithoutNotifying(*appointment, hostile);
    EXPECT_EQ(appointment->name(), hostile);
    // With nothing else pending, the name goes to storage at once and leaves the record without
    // changes.
    EXPECT_FALSE(appointment->hasChanges()) << "written at once";

    auto other = db.openAnotherContext();
    ASSERT_NE(other, nullptr);
    auto stored = std::dynamic_pointer_cast<GWTimeblock>(
        other->objectForEntityNamed(QStringLiteral("Timeblock"), appointment->primaryKeyValue()));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name(), hostile);

    // With a change of its own pending it waits for the caller's save, like other records.
    appointment->setLocation(QStringLiteral("Room 2"));
    zvbrSetNameWithoutNotifying(*appointment, QStringLiteral("Review"));
    EXPECT_EQ(appointment->name(), QStringLiteral("Review"));
    EXPECT_TRUE(appointment->hasChanges());
    auto stillStored = std::dynamic_pointer_cast<GWTimeblock>(
        other->objectForEntityNamed(QStringLiteral("Timeblock"), appointment->primaryKeyValue()));
    EXPECT_EQ(stillStored->name(), hostile);
}

TEST(DLPObjectZVKF, CategoriesAreFoundOrMadeForTheReceiversKind)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    auto peopleOnly = context.create<GWCategory>(QStringLiteral("Category"));
    peopleOnly->setName(QStringLiteral("VIP"));
    peopleOnly->setForContact(true);
    auto opportunity = context.create<GWOpportunity>(QStringLiteral("Opportunity"));
    ASSERT_TRUE(context.saveChanges());

    // Lookup is by name, whatever kinds the category is for. VIP is for contacts only, yet the
    // opportunity gets it back unchanged.
    auto found = zvbrCreateCategoryIfNeccessaryWithName(*opportunity, QStringLiteral("VIP"));
    EXPECT_EQ(found, peopleOnly);
    EXPECT_FALSE(found->forOpportunity()) << "an existing category is left unchanged";

    // A new category is saved at once and marked for the receiver's kind only. It is not assigned
    // to the receiver.
    auto made = zvbrCreateCategoryIfNeccessaryWithName(*opportunity, QStringLiteral("Large deal"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->hasPrimaryKey()) << "saved";
    EXPECT_EQ(made->name(), QStringLiteral("Large deal"));
    EXPECT_TRUE(made->forOpportunity());
    EXPECT_FALSE(made->forContact());
    EXPECT_FALSE(opportunity->category()) << "not assigned to the receiver";
}

TEST(DLPObjectZVKF, KeywordsAreMadeUsableForTheReceiversKind)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    auto keyword = context.create<GWKeyword>(QStringLiteral("Keyword"));
    keyword->setName(QStringLiteral("Imported"));
    keyword->setForContact(true);
    auto opportunity = context.create<GWOpportunity>(QStringLiteral("Opportunity"));
    auto task = context.create<GWTask>(QStringLiteral("Task"));
    ASSERT_TRUE(context.saveChanges());

    // Unlike a category, an existing keyword is widened. It gains opportunity use, keeps contact
    // use, and the change is saved.
    auto found = zvbrCreateKeywordIfNeccessaryWithName(*opportunity, QStringLiteral("Imported"));
    EXPECT_EQ(found, keyword);
    EXPECT_TRUE(keyword->forOpportunity());
    EXPECT_TRUE(keyword->forContact());
    EXPECT_FALSE(context.hasChanges()) << "saved";

    // A new keyword is saved, marked for tasks and active.
    auto made = zvbrCreateKeywordIfNeccessaryWithName(*task, QStringLiteral("Follow-up"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->hasPrimaryKey());
    EXPECT_TRUE(made->forTask());
    EXPECT_TRUE(made->active());
}

TEST(HostRecordCategories, DefaultContactsTopLevelTasksAndContexts)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    auto &context = db.context();
    auto acme = organizationNamed(context, QStringLiteral("Acme"));
    auto other = organizationNamed(context, QStringLiteral("Other"));
    auto employee = context.create<GWContact>(QStringLiteral("Contact"));
    employee->setOrganization(acme);
    auto consultant = context.create<GWContact>(QStringLiteral("Contact"));
    consultant->setOrganization(other);
    // Both contacts are linked to Acme, but only the employee's own organization is Acme, and only
    // the employee is expected as a default contact.
    ASSERT_TRUE(context.linkObject(employee, acme));
    ASSERT_TRUE(context.linkObject(consultant, acme));

    auto stage = context.create<GWPipelineStage>(QStringLiteral("PipelineStage"));
    QList<std::shared_ptr<GWTask>> tasks;
    // Orders are given as 2, 0, 1, so tasks.at(0) has order 2, tasks.at(1) has order 0 and
    // tasks.at(2) has order 1.
    for (int order : {2, 0, 1}) {
        auto task = context.create<GWTask>(QStringLiteral("Task"));
        task->setName(QStringLiteral("task %1").arg(order));
        task->setStageOrder(order);
        task->setPipelineStage(stage);
        tasks << task;
    }
    // The order-1 task becomes a child of the order-0 task. That leaves two top-level tasks,
    // sorted by stage order: order 0, then order 2.
    tasks.at(2)->setParentTask(tasks.at(1));
    ASSERT_TRUE(context.saveChanges());

    const auto defaults = zvbrDefaultContacts(*acme);
    ASSERT_EQ(defaults.size(), 1);
    EXPECT_EQ(defaults.first(), employee);

    const auto topLevel = zvbrTopLevelTasks(*stage);
    ASSERT_EQ(topLevel.size(), 2);
    EXPECT_EQ(topLevel.at(0), tasks.at(1)) << "in stage order";
    EXPECT_EQ(topLevel.at(1), tasks.at(0));

    // A null object maps to null, and the same context gives back the same object.
    EXPECT_EQ(zvbrObjectForObject(context, nullptr), nullptr);
    EXPECT_EQ(zvbrObjectForObject(context, acme), acme);
    // In a child context, a saved organization maps to a different object with the same key. The
    // unsaved one has no counterpart.
    auto child = context.createChildContext();
    ASSERT_NE(child, nullptr);
    auto acmeThere = zvbrObjectForObject(*child, acme);
    ASSERT_NE(acmeThere, nullptr);
    EXPECT_NE(acmeThere, acme);
    EXPECT_EQ(acmeThere->primaryKeyValue(), acme->primaryKeyValue());
    auto unsaved = organizationNamed(context, QStringLiteral("New"));
    EXPECT_EQ(zvbrObjectForObject(*child, unsaved), nullptr);

    // The rename is made in the child and saved with zvbrSave. Reverting the parent's pending
    // changes and reading again still shows the new name, so the save went through.
    acmeThere->setValueForKey(QStringLiteral("Acme Ltd"), QStringLiteral("name"));
    ASSERT_TRUE(zvbrSave(*child));
    context.revertChanges();
    auto reread = context.objectForEntityNamed(QStringLiteral("Organization"), acme->primaryKeyValue());
    EXPECT_EQ(reread->valueForKey(QStringLiteral("name")), QVariant(QStringLiteral("Acme Ltd")));
}

// Each test gets its own temporary INI file. Its menu configuration has an empty entry for GWOther
// and a GWContact entry with one item whose selector is x.
class ContextualMenuTest : public ::testing::Test
{
protected:
    // Looped tests call this again to reset the configuration before each case.
    void SetUp() override
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("host.ini")), QSettings::IniFormat);
        settings->setValue(QLatin1String(ZVBRContextualMenuManager::ConfigurationKey),
                           QVariantList{QVariantMap{{"Classname", "GWOther"}, {"MenuItems", QVariantList{}}},
                                        QVariantMap{{"Classname", "GWContact"}, {"MenuItems", QVariantList{item("x")}}}});
    }
    static QVariantMap item(const QString &selector)
    {
        return {{"DisplayString", selector}, {"ItemDescription", selector}, {"Classname", "GWContact"},
                {"SelectorName", selector}};
    }
    static QVariantMap separator()
    {
        // A separator is marked by MenuItemType and displays a line of 20 hyphens.
        return {{"MenuItemType", "SeparatorItem"},
                {"DisplayString", QString(20, QLatin1Char('-'))}};
    }
    // Flattens GWContact's items into their selector names and writes - for each separator.
    QStringList selectors()
    {
        // Read back through a fresh settings object: what was stored, not what is cached.
        QSettings reread(settings->fileName(), QSettings::IniFormat);
        QStringList names;
        for (const QVariant &entry : reread.value(QLatin1String(ZVBRContextualMenuManager::ConfigurationKey)).toList()) {
            if (entry.toMap().value("Classname") != QStringLiteral("GWContact"))
                continue;
            for (const QVariant &i : entry.toMap().value("MenuItems").toList())
                names << (ZVBRContextualMenuManager::isSeparatorItem(i) ? QStringLiteral("-")
                                                                         : i.toMap().value("SelectorName").toString());
        }
        return names;
    }
    void add(int options)
    {
        ZVBRContextualMenuManager::addMenuItemToContextualMenuForClassNamed(*settings, QStringLiteral("GWContact"),
                                                                            QStringLiteral("New"), QStringLiteral("Adds"),
                                                                            QStringLiteral("new"), options);
    }
    void remove(bool separators)
    {
        ZVBRContextualMenuManager::removeMenuItemFromContextualMenuForClassNamed(*settings, QStringLiteral("GWContact"),
                                                                                 QStringLiteral("new"), separators);
    }

    // Declared before settings, so the settings object is destroyed while its directory still
    // exists.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

TEST_F(ContextualMenuTest, AddingPlacesTheItemAndItsSeparator)
{
    const struct
    {
        int options;
        QStringList expected;
    } cases[] = {
        {0, {"x", "new"}},
        {1, {"new", "x"}},
        {2, {"x", "-", "new"}},
        {3, {"new", "-", "x"}},
    };
    // Per the cases, options 1 and 3 put the new item before x, and options 2 and 3 add a
    // separator between them. Adding the same selector a second time must leave one copy.
    for (const auto &c : cases) {
        SetUp();
        add(c.options);
        EXPECT_EQ(selectors(), c.expected) << "options " << c.options;
        add(c.options);
        EXPECT_EQ(selectors(), c.expected) << "options " << c.options << ": added once";
    }
}

TEST_F(ContextualMenuTest, RemovingTakesTheSeparatorAlong)
{
    const struct
    {
        int addOptions;
        bool separators;
        QStringList expected;
    } cases[] = {
        {2, true, {"x"}},
        {3, true, {"x"}},
        {2, false, {"x", "-"}},
        {0, true, {"x"}},
    };
    // The separator added with the item goes with it only when separators is true. Removing an
    // item added without one (options 0) takes nothing else with it.
    for (const auto &c : cases) {
        SetUp();
        add(c.addOptions);
        remove(c.separators);
        EXPECT_EQ(selectors(), c.expected) << "added with " << c.addOptions << ", separators " << c.separators;
    }
}

TEST_F(ContextualMenuTest, RemovingKeepsASeparatorThatBecomesTheLastItem)
{
    const struct
    {
        QVariantList items;
        QStringList expected;
    } cases[] = {
        {{item("new"), separator()}, {"-"}},
        {{item("x"), item("new"), separator()}, {"x", "-"}},
        {{item("new"), separator(), item("x"), separator()}, {"x", "-"}},
    };
    // The item list is set directly here. A separator after the removed item goes with it unless
    // that separator is the last item, in which case it stays.
    for (const auto &c : cases) {
        settings->setValue(
            QLatin1String(ZVBRContextualMenuManager::ConfigurationKey),
            QVariantList {QVariantMap {{"Classname", "GWContact"}, {"MenuItems", c.items}}});
        remove(true);
        EXPECT_EQ(selectors(), c.expected) << c.expected.join(',').toStdString();
    }
}

TEST_F(ContextualMenuTest, ClassesWithoutAnEntryAreLeftAlone)
{
    // GWTask has no entry, and adding to it creates none. Removing an absent selector from
    // GWContact changes nothing, and both class entries remain.
    ZVBRContextualMenuManager::addMenuItemToContextualMenuForClassNamed(*settings, QStringLiteral("GWTask"),
                                                                        QStringLiteral("New"), QString(),
                                                                        QStringLiteral("new"), 3);
    ZVBRContextualMenuManager::removeMenuItemFromContextualMenuForClassNamed(*settings, QStringLiteral("GWContact"),
                                                                             QStringLiteral("absent"), true);
    EXPECT_EQ(selectors(), QStringList{"x"});
    QSettings reread(settings->fileName(), QSettings::IniFormat);
    EXPECT_EQ(reread.value(QLatin1String(ZVBRContextualMenuManager::ConfigurationKey)).toList().size(), 2);
}

TEST(MCMenuManagerZVKF, RegistersOneNormalActionRecord)
{
    MCMenuManager manager;
    QObject target;
    // Registers one action for two class names, allowing multiple object types per action, with
    // AlwaysValidates off.
    zvbrRegisterMenuItemActionWithDisplayString(manager, QStringLiteral("Create invoice"),
                                                QStringLiteral("Invoices the chosen jobs"), &target,
                                                QStringLiteral("createInvoice:"),
                                                {QStringLiteral("GWOpportunity"), QStringLiteral("GWProject")}, true, false);
    const QVariantList actions = manager.menuItemActions();
    ASSERT_EQ(actions.size(), 1);
    const QVariantMap expected{
        {QStringLiteral("DisplayString"), QStringLiteral("Create invoice")},
        {QStringLiteral("ItemDescription"), QStringLiteral("Invoices the chosen jobs")},
        {QStringLiteral("Target"), QVariant::fromValue(&target)},
        {QStringLiteral("SelectorName"), QStringLiteral("createInvoice:")},
        {QStringLiteral("ApplicableObjectTypeClassnames"), QStringList{QStringLiteral("GWOpportunity"), QStringLiteral("GWProject")}},
        {QStringLiteral("MultipleObjectTypesPerAction"), true},
        {QStringLiteral("AlwaysValidates"), false},
        {QStringLiteral("MenuItemType"), QStringLiteral("Normal")},
    };
    const QVariantMap written = actions.first().toMap();
    // The written record must have exactly the expected eight keys, MenuItemType Normal among
    // them.
    EXPECT_EQ(written.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Target holds a QObject pointer, so it is compared by address rather than as a QVariant.
        if (it.key() == QLatin1String("Target"))
            EXPECT_EQ(written.value(it.key()).value<QObject *>(), &target);
        else
            EXPECT_EQ(written.value(it.key()), it.value()) << it.key().toStdString();
    }
    // Asking for both registered class names together finds the one action.
    EXPECT_EQ(manager.menuItemActionsForObjectClassNames({QStringLiteral("GWOpportunity"), QStringLiteral("GWProject")}).size(), 1);
}
