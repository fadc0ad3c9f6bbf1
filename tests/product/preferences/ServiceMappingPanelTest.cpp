/*
 * Drives the Time & Budget service mapping panel against the parties fixture's database. Each test
 * sets the proceeds mode in the defaults, builds and shows the panel, then works through its tabs,
 * table models and pop-up cells. A choice made in a tab lives in the tab's preference data while
 * the view is shown and reaches the stored dictionary only when the view is hidden, so every test
 * edits first and hides second before it reads the defaults. Refused writes come from
 * RefusingStore and alerts are caught by ScriptedInteraction; both must exist before the hide that
 * saves.
 */
#include "PartiesFixture.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWProductService.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "SqlStore.h"
#include "ZVBRContainerView.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPreferenceDialogController.h"
#include "ZVBRTimeAndBudgetServiceMappingPreferenceViewController.h"
#include "ZVBRTimeAndBudgetServiceMappingTabViewController.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QTabWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <map>
#include <optional>

namespace {

// Defaults key of the Users tab's row-to-service dictionary; tests read it back to see what hiding
// the panel wrote.
const QString UserKey = QStringLiteral("ZVBRTimeAndBudgetUserServiceMappingData");

// Adds three services and one product to the fixture's database, keeping the services in creation
// order so tests can reach them by index.
class ServiceMappingPanelTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // The order here fixes the indexes: services[0] is Design, [1] Fitting, [2] Visits. The
        // Tiles product goes into no list, and is made only so the pop-up can be shown to leave
        // products out.
        for (const char *name : {"Design", "Fitting", "Visits"})
            services << product(name, GWProductService::Service);
        product("Tiles", GWProductService::Product);
    }

    // Saves the context at once, so the record has a primary key before any panel reads it; each
    // call saves separately.
    std::shared_ptr<GWProductService> product(const char *name, qint64 type)
    {
        auto made = context().create<GWProductService>(QStringLiteral("ProductService"));
        made->setName(QString::fromLatin1(name));
        made->setTypeCode(type);
        save();
        return made;
    }

    std::unique_ptr<ZVBRTimeAndBudgetServiceMappingPreferenceViewController> panel(int mode)
    {
        // The mode must be stored before the controller is built, because the tabs follow it. The
        // view is sized and shown because saving is tied to the view hiding.
        EXPECT_TRUE(defaults().setInt(mode, QStringLiteral("IOTBProceedsMode")));
        auto made = std::make_unique<ZVBRTimeAndBudgetServiceMappingPreferenceViewController>();
        made->view()->resize(520, 360);
        made->view()->show();
        return made;
    }

    // Reads the tab titles in index order so they can be compared with an ordered list.
    static QStringList tabLabels(ZVBRTimeAndBudgetServiceMappingPreferenceViewController &panel)
    {
        QStringList labels;
        for (int i = 0; i < panel.tabView()->count(); ++i)
            labels << panel.tabView()->tabText(i);
        return labels;
    }

    // Services made in SetUp, in creation order; tests that clear it build it again.
    QList<std::shared_ptr<GWProductService>> services;
};

// Saves a picture of the widget under a screenshots folder of the build directory named in the
// environment, creating the folder if needed. Does nothing when the variable is unset or empty.
void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString build = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    if (build.isEmpty())
        return;
    QDir(build).mkpath(QStringLiteral("screenshots"));
    widget->grab().save(QDir(build).filePath(QStringLiteral("screenshots/%1.png").arg(name)));
}

} // namespace

TEST_F(ServiceMappingPanelTest, TabsFollowHowTimeAndBudgetBills)
{
    // Each case pairs a proceeds mode with the tab titles it must give: mode 1 gives Appointments
    // and Tasks, while 0 and 2 give only Users.
    const struct
    {
        int mode;
        QStringList tabs;
    } cases[] = {{1, {"Appointments", "Tasks"}}, {0, {"Users"}}, {2, {"Users"}}};
    for (const auto &c : cases) {
        auto shown = panel(c.mode);
        // The mode is streamed into the failure message so a mismatch names its case.
        EXPECT_EQ(tabLabels(*shown), c.tabs) << c.mode;
        if (c.mode == 1)
            saveScreenshot(
                shown->view(),
                QStringLiteral(
                    "ZVBRTimeAndBudgetServiceMappingPreferenceViewController-categories"));
    }
}

TEST_F(ServiceMappingPanelTest, UserRowsMapToServicesAndAreStoredWhenTheTabGoes)
{
    // Mode 0 gives the single Users tab, so the first tab is the one under test.
    auto shown = panel(0);
    auto &tab = *shown->tabs().first();
    // The sample's own service is listed too; the product "Tiles" is not.
    EXPECT_EQ(tab.popUpTitles(),
              QStringList({"None", "", "Design", "Fitting", "Installation", "Visits"}));
    ASSERT_FALSE(tab.rows().isEmpty());
    const int row = 0;
    // A row with no stored entry gives no index at all, unlike a stored service that is no longer
    // listed, which gives 0 (None).
    EXPECT_FALSE(tab.serviceIndexForRow(row)) << "no entry: no value";

    QAbstractItemModel *model = tab.tableView()->model();
    // Column 1 is the service column, and the edit value is an index into the pop-up titles:
    // None=0, blank=1, Design=2, Fitting=3, Installation=4, Visits=5, so 5 picks Visits.
    ASSERT_TRUE(model->setData(model->index(row, 1), 5, Qt::EditRole));
    EXPECT_EQ(model->data(model->index(row, 1)).toString(), "Visits");
    // Row keys are the row ID in decimal text, and the stored value is the service's primary key,
    // not the pop-up index 5.
    const QString rowKey = QString::number(tab.rows()[row].rowID.toLongLong());
    EXPECT_EQ(tab.preferenceData().value(rowKey), services[2]->primaryKeyValue())
        << "the ID, not the position";
    EXPECT_TRUE(defaults().dictionaryForKey(UserKey).isEmpty()) << "nothing written while shown";
    saveScreenshot(shown->view(),
                   QStringLiteral("ZVBRTimeAndBudgetServiceMappingPreferenceViewController"));

    // Hiding the view is what writes the tab's data to the defaults.
    shown->view()->hide();
    EXPECT_EQ(defaults().dictionaryForKey(UserKey).value(rowKey), services[2]->primaryKeyValue());

    shown->view()->show();
    // Index 0 is None; choosing it and hiding again deletes the row's key instead of storing an
    // empty value.
    model->setData(model->index(row, 1), 0, Qt::EditRole);
    shown->view()->hide();
    EXPECT_FALSE(defaults().dictionaryForKey(UserKey).contains(rowKey)) << "None removes the entry";
}

TEST_F(ServiceMappingPanelTest, AServiceNoLongerListedShowsAsNone)
{
    // The stored mapping names a key that no listed service has, so the row must show index 0
    // (None) rather than no value.
    auto category = db->billableCategory;
    EXPECT_TRUE(defaults().setDictionary(
        {{QString::number(category->categoryID().toLongLong()), qint64(999999)}},
        QStringLiteral("ZVBRTimeAndBudgetTaskServiceMappingData")));
    auto shown = panel(1);
    // Mode 1 gives Appointments then Tasks, so index 1 is the Tasks tab, whose rows are
    // categories.
    auto &tasks = *shown->tabs().at(1);
    int row = -1;
    // Rows are found by ID because a category's position depends on the others in the table; the
    // last match wins.
    for (int i = 0; i < tasks.rows().size(); ++i) {
        if (tasks.rows()[i].rowID == category->categoryID())
            row = i;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(tasks.serviceIndexForRow(row), 0);
}

// Only a choice the user makes changes a mapping: a row whose service is no longer listed (it
// is a product now) shows "None", and leaving its pop-up without a choice keeps the service.
TEST_F(ServiceMappingPanelTest, LeavingThePopUpWithoutAChoiceKeepsTheMapping)
{
    const QString key = QStringLiteral("ZVBRTimeAndBudgetTaskServiceMappingData");
    const QString rowKey = QString::number(db->billableCategory->categoryID().toLongLong());
    // Visits' key is captured before it is turned into a product, leaving a stored mapping to a
    // service the pop-up no longer lists.
    const QVariant unlisted = services[2]->primaryKeyValue();
    services[2]->setTypeCode(GWProductService::Product);
    save();

    using L = TestSupport::PopUpLeaving;
    // What each way of leaving the pop-up must leave stored. Leaving without a choice keeps the
    // unlisted key, choosing the next title stores Design's key, and choosing the first (None)
    // stores nothing.
    const std::map<L, QVariant> expected{
        {L::Tab, unlisted},
        {L::Escape, unlisted},
        {L::ClickElsewhere, unlisted},
        {L::ChooseNext, services[0]->primaryKeyValue()},
        {L::ChooseFirst, QVariant()},
    };
    for (const L how : TestSupport::AllPopUpLeavings) {
        SCOPED_TRACE(TestSupport::describe(how));
        // Each pass stores the entry again and builds a new panel, so one leaving's outcome cannot
        // carry into the next.
        EXPECT_TRUE(defaults().setDictionary({{rowKey, unlisted}}, key));
        auto shown = panel(1);
        auto &tasks = *shown->tabs().at(1);
        int row = -1;
        for (int i = 0; i < tasks.rows().size(); ++i) {
            if (tasks.rows()[i].rowID == db->billableCategory->categoryID())
                row = i;
        }
        ASSERT_GE(row, 0);
        ASSERT_EQ(tasks.serviceIndexForRow(row), 0) << "shown as None";
        // The Tasks tab is made current so its table can take the clicks and keys.
        shown->tabView()->setCurrentIndex(1);
        TestSupport::leavePopUpCell(tasks.tableView(), row, 1, how);
        shown->view()->hide();
        const QVariant stored = defaults().dictionaryForKey(key).value(rowKey);
        // The first check compares presence: a stored, non-null value against a valid expectation.
        // The second compares keys, where both missing read as 0.
        EXPECT_EQ(stored.isValid() && !stored.isNull(), expected.at(how).isValid());
        EXPECT_EQ(stored.toLongLong(), expected.at(how).toLongLong());
    }
}

// A mapping chosen with the keys whose save fails when the tab goes (the database refuses
// writes: its disk full, or a server that turns writes away; or the stored table cannot be read
// and is kept as it is for repair): the user is told once, the
// stored text stays as it was, and the choice is still shown; where the failure passes, the
// next time the tab goes it is written.
TEST_F(ServiceMappingPanelTest, AMappingThatCannotBeSavedIsToldAndNothingStoredIsLost)
{
    // Text that the defaults cannot parse, stored as it is to check that an unreadable table is
    // left untouched.
    const QByteArray unreadable = "<?xml version=\"1.0\"?><plist><dict><key>7</key><string></></dict>";
    // With refusing, nothing is stored and writes are refused while hiding. Without it, the stored
    // text cannot be read, so the save fails whatever the database does.
    const struct
    {
        const char *failure;
        QByteArray storedBefore; // empty: nothing stored
        bool refusing; // else the failure stays: nothing is written over the stored text
    } cases[] = {
        {"the database refuses writes", QByteArray(), true},
        {"the stored table cannot be read", unreadable, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure);
        // Each case starts from a clean store: on Postgres by removing the key, otherwise by
        // reopening the file-backed sample.
        if (TestDatabase::usesPostgres())
            EXPECT_TRUE(defaults().removeObjectForKey(UserKey));
        else
            reopenSampleInAFile(db, *plugin);
        // Reopening drops the records SetUp made, so two services are made again.
        services.clear();
        for (const char *name : {"Design", "Fitting"})
            services << product(name, GWProductService::Service);
        SqlStore &store = db->context().store();
        QString error;
        // Only the unreadable case writes raw bytes straight through the SQL store, past the
        // defaults layer.
        if (!c.storedBefore.isEmpty()) {
            ASSERT_TRUE(store.setUserDefault(UserKey, c.storedBefore, &error)) << error.toStdString();
        }
        // Reads the raw stored bytes, taking a missing value as empty so it compares equal to an
        // empty storedBefore.
        auto storedText = [&] {
            QString readError;
            return store.userDefault(UserKey, &readError).value_or(QByteArray());
        };

        auto shown = panel(0);
        auto &tab = *shown->tabs().first();
        ASSERT_FALSE(tab.rows().isEmpty());
        const QString rowKey = QString::number(tab.rows()[0].rowID.toLongLong());
        // Two steps to the next title with the keys pick a service; the assert below stops the
        // case if no choice was recorded.
        TestSupport::leavePopUpCell(tab.tableView(), 0, 1, TestSupport::PopUpLeaving::ChooseNext);
        TestSupport::leavePopUpCell(tab.tableView(), 0, 1, TestSupport::PopUpLeaving::ChooseNext);
        const QVariant chosen = tab.preferenceData().value(rowKey);
        ASSERT_TRUE(chosen.isValid()) << "no service was chosen with the keys";

        {
            // The script answers the one expected alert. RefusingStore exists only in the refusing
            // case and only until the block ends, so only the hide inside the block is refused.
            ScriptedInteraction script;
            script.acknowledge();
            std::optional<RefusingStore> refusing;
            if (c.refusing) {
                refusing.emplace(db->context());
                ASSERT_TRUE(refusing->isActive()) << refusing->reason().toStdString();
            }
            shown->view()->hide();
            ASSERT_EQ(script.alerts().size(), 1) << "the user is not told";
            EXPECT_EQ(script.alerts().first().alert.informativeText,
                      QStringLiteral("The service mappings could not be saved."));
        }
        // Nothing is written over the stored text: empty stays empty, and the unreadable bytes
        // stay the same.
        EXPECT_EQ(storedText(), c.storedBefore);
        EXPECT_EQ(tab.preferenceData().value(rowKey), chosen) << "the choice is kept";
        // The service column must show the title at the row's index, falling back to None's index
        // 0 when the row has none.
        EXPECT_EQ(TestSupport::columnTexts(tab.tableView(), 1).value(0),
                  tab.popUpTitles().value(tab.serviceIndexForRow(0).value_or(0)))
            << "and shown";

        // In the refusing case the store accepts writes again, so the next show and hide must
        // store the kept choice with no alert. In the other case the failure stays, so one more
        // alert is acknowledged and the text is still not written over.
        ScriptedInteraction later;
        if (!c.refusing)
            later.acknowledge();
        shown->view()->show();
        shown->view()->hide();
        if (c.refusing) {
            EXPECT_EQ(defaults().dictionaryForKey(UserKey).value(rowKey).toLongLong(), chosen.toLongLong());
        } else {
            EXPECT_EQ(storedText(), c.storedBefore) << "written over what could not be read";
            EXPECT_EQ(later.alerts().size(), 1);
        }
    }
}

// Names in every script are shown as stored, in the name column and in the open pop-up; and what
// another user changed in the stored table while this panel was open (on a connection of their
// own) stays when this user's choice is written: their new row, and their removal of another.
TEST_F(ServiceMappingPanelTest, NamesInEveryScriptAndAnotherUsersChangesMeanwhile)
{
    // Same reset as above: outside Postgres the sample is reopened from its file.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    const QString key = QStringLiteral("ZVBRTimeAndBudgetTaskServiceMappingData");
    const QStringList names{QStringLiteral("\u03A3\u03C7\u03AD\u03B4\u03B9\u03BF"),     // Greek
                            QStringLiteral("\u062A\u0631\u0643\u064A\u0628"),           // Arabic
                            QStringLiteral("\u8A2D\u8A08"),                             // CJK
                            QStringLiteral("e\u0301tude"),                              // combining
                            QStringLiteral("\U0001F6E0 Repair"),                        // emoji
                            QString(200, QLatin1Char('W'))};                            // long
    // Each name becomes both a service and an active task category, so category i goes with
    // service i.
    services.clear();
    QList<std::shared_ptr<GWCategory>> categories;
    for (const QString &name : names) {
        auto service = context().create<GWProductService>(QStringLiteral("ProductService"));
        service->setName(name);
        service->setTypeCode(GWProductService::Service);
        services << service;
        auto category = context().create<GWCategory>(QStringLiteral("Category"));
        category->setName(name);
        category->setActive(true);
        category->setForTask(true);
        categories << category;
    }
    // One save gives every record its primary key before the keys go into the dictionary.
    save();
    // Dictionary keys are the primary key in decimal text, as the panel's row keys are.
    auto idOf = [](const std::shared_ptr<DLPObject> &record) { return QString::number(record->primaryKey()); };
    // Before the panel opens, category 1 maps to service 1 and category 2 to service 2; category 0
    // has no entry.
    EXPECT_TRUE(defaults().setDictionary({{idOf(categories[1]), services[1]->primaryKeyValue()},
                              {idOf(categories[2]), services[2]->primaryKeyValue()}},
                             key));

    auto shown = panel(1);
    shown->tabView()->setCurrentIndex(1);
    auto &tasks = *shown->tabs().at(1);
    // Column 0 holds the row names, which are checked to be shown unchanged.
    const QStringList rowNames = TestSupport::columnTexts(tasks.tableView(), 0);
    for (const QString &name : names)
        EXPECT_TRUE(rowNames.contains(name)) << name.toStdString();
    int row = -1;
    for (int i = 0; i < tasks.rows().size(); ++i) {
        if (tasks.rows()[i].rowID.toLongLong() == categories[0]->primaryKey())
            row = i;
    }
    ASSERT_GE(row, 0);

    // Another user, meanwhile: maps the fourth category and takes the third's mapping away.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    MCUserDefaults &otherDefaults = other->userDefaults();
    // The other connection starts from the dictionary as stored now, so its write keeps category
    // 1's entry while it adds category 3 and drops category 2.
    QVariantMap theirs = otherDefaults.dictionaryForKey(key);
    theirs.insert(idOf(categories[3]), services[3]->primaryKeyValue());
    theirs.remove(idOf(categories[2]));
    ASSERT_TRUE(otherDefaults.setDictionary(theirs, key));

    // This user opens the first category's pop-up and chooses the Greek service with the keys.
    const QModelIndex cell = tasks.tableView()->model()->index(row, 1);
    tasks.tableView()->setCurrentIndex(cell); // opens the cell's pop-up, as moving onto it does
    // The pop-up is the index widget placed on the cell; without it the test stops.
    auto *popUp = qobject_cast<QComboBox *>(tasks.tableView()->indexWidget(cell));
    ASSERT_TRUE(popUp);
    const QStringList titles = TestSupport::itemTitles(popUp);
    for (const QString &name : names)
        EXPECT_TRUE(titles.contains(name)) << name.toStdString();
    // The index is looked up by title rather than counted.
    const int greek = titles.indexOf(names[0]);
    // Selecting, emitting activated and pressing Return together stand in for a choice made with
    // the keys.
    popUp->setCurrentIndex(greek);
    emit popUp->activated(greek);
    QTest::keyClick(popUp, Qt::Key_Return);
    QCoreApplication::processEvents(); // the cell takes the choice on the next turn of the loop
    EXPECT_EQ(TestSupport::columnTexts(tasks.tableView(), 1).value(row), names[0]);
    shown->view()->hide();

    // The stored dictionary must be the other user's version plus this user's category 0 entry,
    // and nothing else changed.
    const QVariantMap stored = defaults().dictionaryForKey(key);
    EXPECT_EQ(stored.value(idOf(categories[0])).toLongLong(), services[0]->primaryKey()) << "this user's choice";
    EXPECT_EQ(stored.value(idOf(categories[1])).toLongLong(), services[1]->primaryKey()) << "left alone";
    EXPECT_FALSE(stored.contains(idOf(categories[2]))) << "the other user's removal came back";
    EXPECT_EQ(stored.value(idOf(categories[3])).toLongLong(), services[3]->primaryKey()) << "the other user's row was lost";
}

// The panel as the user reaches it, in the preference dialog under the Time & Budget heading: a
// service chosen with the keys is stored however the dialog closes.
TEST_F(ServiceMappingPanelTest, AChoiceInThePreferenceDialogIsStoredHoweverItCloses)
{
    // Time & Budget must be present and mode 0 stored before the items are built, so the dialog
    // lists Service Mappings with a Users tab first.
    setTimeAndBudgetPresent(true);
    EXPECT_TRUE(defaults().setInt(0, QStringLiteral("IOTBProceedsMode")));
    plugin->setPreferenceItems(ZVBRLocalHelper::preferenceItems());
    const struct
    {
        const char *how;
        // Each way of closing gets the dialog and the table; the Escape way sends its key to the
        // table.
        std::function<void(ZVBRPreferenceDialogController &, QTableView *)> close;
    } ways[] = {
        {"Close", [](ZVBRPreferenceDialogController &dialog, QTableView *) {
             QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
         }},
        {"Escape", [](ZVBRPreferenceDialogController &, QTableView *table) { QTest::keyClick(table, Qt::Key_Escape); }},
        {"the window's close", [](ZVBRPreferenceDialogController &dialog, QTableView *) { dialog.window()->close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        // Each way starts with no stored user mapping.
        EXPECT_TRUE(defaults().removeObjectForKey(UserKey));
        auto dialog = ZVBRPreferenceDialogController::initForPreferenceItems(plugin->preferenceItems());
        // Runs the dialog with no parent window and a completion that does nothing.
        dialog->runSheetInWindow(nullptr, [](qint64) {});
        QTreeWidget *outline = dialog->outlineView();
        QTreeWidgetItem *item = nullptr;
        // Finds the Service Mappings row by title anywhere in the outline; selecting it puts the
        // panel into the details view.
        for (QTreeWidgetItemIterator it(outline); *it; ++it) {
            if ((*it)->text(0) == QStringLiteral("Service Mappings"))
                item = *it;
        }
        ASSERT_TRUE(item);
        outline->setCurrentItem(item);
        auto shown = std::dynamic_pointer_cast<ZVBRTimeAndBudgetServiceMappingPreferenceViewController>(
            dialog->detailsView()->contentViewController());
        ASSERT_TRUE(shown);
        auto &tab = *shown->tabs().first();
        ASSERT_FALSE(tab.rows().isEmpty());
        const QString rowKey = QString::number(tab.rows()[0].rowID.toLongLong());
        TestSupport::leavePopUpCell(tab.tableView(), 0, 1, TestSupport::PopUpLeaving::ChooseNext);
        TestSupport::leavePopUpCell(tab.tableView(), 0, 1, TestSupport::PopUpLeaving::ChooseNext);
        const QVariant chosen = tab.preferenceData().value(rowKey);
        ASSERT_TRUE(chosen.isValid());
        // The test drops its own shared reference before closing, leaving the panel's lifetime to
        // the dialog.
        shown.reset();
        way.close(*dialog, tab.tableView());
        // Three rounds of event processing and deferred deletes let delayed saves and widget
        // destruction run before the defaults are read.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(defaults().dictionaryForKey(UserKey).value(rowKey).toLongLong(), chosen.toLongLong());
    }
}
