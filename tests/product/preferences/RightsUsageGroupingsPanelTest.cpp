#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "SqlStore.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRRightsUsageProductGroupingPreferenceViewController.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

const QString ArrayKey = QStringLiteral("ZVBRRightsUsageProductGroupingData");
using Panel = ZVBRRightsUsageProductGroupingPreferenceViewController;

class RightsUsageGroupingsPanelTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // A store in a file, so that it can refuse writes and another connection reads it.
        if (inAFile() && !TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
        EXPECT_TRUE(defaults().setDictionary({},
                                 QString::fromLatin1(ZVBRProductGrouping::ProductGroupingDataKey)));
        for (const char *name : {"Film", "Music", "Retired", "Stills"}) {
            ZVBRProductGrouping grouping;
            grouping.setName(QString::fromLatin1(name));
            grouping.setDisplayOrder(qint64(ids.size()));
            grouping.setActive(qstrcmp(name, "Retired") != 0);
            ASSERT_TRUE(grouping.saveChanges());
            ids << *grouping.groupingID();
        }
    }

    std::shared_ptr<Panel> shown()
    {
        auto panel = std::make_shared<Panel>();
        panel->view()->resize(520, 360);
        panel->view()->show();
        return panel;
    }

    static QStringList rows(Panel &panel)
    {
        QStringList shownRows;
        QAbstractItemModel *model = panel.tableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const bool ticked
                = model->data(model->index(row, Panel::ActiveColumn), Qt::CheckStateRole).toInt()
                == Qt::Checked;
            shownRows << (ticked ? "[x] " : "[ ] ")
                    + model->data(model->index(row, Panel::NameColumn)).toString();
        }
        return shownRows;
    }

    static void tick(Panel &panel, int row, bool on)
    {
        QAbstractItemModel *model = panel.tableView()->model();
        EXPECT_TRUE(model->setData(model->index(row, Panel::ActiveColumn),
                                   on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }

    QList<qint64> storedIDs() const
    {
        QList<qint64> result;
        for (const QVariant &id : defaults().arrayForKey(ArrayKey))
            result << id.toLongLong();
        return result;
    }

    virtual bool inAFile() const { return false; }

    QList<qint64> ids; // Film, Music, Retired (inactive), Stills
};

class RightsUsageGroupingsRefusedTest : public RightsUsageGroupingsPanelTest
{
protected:
    bool inAFile() const override { return true; }

    // As another connection reads them.
    QList<qint64> storedByAnother() const
    {
        QList<qint64> result;
        auto other = db->openAnotherContext();
        if (!other)
            return {-1};
        for (const QVariant &id : other->userDefaults().arrayForKey(ArrayKey))
            result << id.toLongLong();
        return result;
    }

    // Space on the row's box, as a user ticks it.
    static void press(Panel &panel, int row)
    {
        QTableView *table = panel.tableView();
        table->setFocus();
        table->setCurrentIndex(table->model()->index(row, Panel::ActiveColumn));
        QTest::keyClick(table, Qt::Key_Space);
    }
};

TEST_F(RightsUsageGroupingsPanelTest, TicksFollowTheStoredArrayAndAreWrittenWhenThePanelGoes)
{
    // Stored as text by an older version, and the inactive grouping chosen before.
    EXPECT_TRUE(defaults().setArray({QString::number(ids[1]), ids[2]}, ArrayKey));
    auto panel = shown();
    EXPECT_EQ(rows(*panel), QStringList({"[ ] Film", "[x] Music", "[ ] Stills"}));
    TestSupport::saveScreenshot(
        panel->view(), QStringLiteral("ZVBRRightsUsageProductGroupingPreferenceViewController"));

    tick(*panel, 0, true);
    tick(*panel, 0, true); // twice: stored once
    tick(*panel, 1, false);
    EXPECT_EQ(rows(*panel), QStringList({"[x] Film", "[ ] Music", "[ ] Stills"}));
    EXPECT_EQ(defaults().arrayForKey(ArrayKey).size(), 2) << "nothing written while shown";

    panel->view()->hide();
    // The inactive grouping's ID stays; it is neither shown nor removed.
    EXPECT_EQ(storedIDs(), QList<qint64>({ids[2], ids[0]}));

    // Shown again, the panel reads what it wrote.
    panel->view()->show();
    EXPECT_EQ(rows(*panel), QStringList({"[x] Film", "[ ] Music", "[ ] Stills"}));
}

TEST_F(RightsUsageGroupingsPanelTest, NothingStoredMeansNothingTickedAndAnUnshownPanelWritesNothing)
{
    auto unshown = std::make_shared<Panel>();
    unshown->savePreferences();
    EXPECT_TRUE(defaults().arrayForKey(ArrayKey).isEmpty());

    EXPECT_TRUE(defaults().setArray({ids[3]}, ArrayKey));
    auto never = std::make_shared<Panel>();
    never->loadViewIfNeeded();
    never->paneWillClose();
    EXPECT_EQ(storedIDs(), QList<qint64>({ids[3]}))
        << "a panel that never appeared keeps the store";

    EXPECT_TRUE(defaults().setArray({}, ArrayKey));
    auto panel = shown();
    EXPECT_EQ(rows(*panel), QStringList({"[ ] Film", "[ ] Music", "[ ] Stills"}));
    tick(*panel, 2, true);
    panel->paneWillClose();
    EXPECT_EQ(storedIDs(), QList<qint64>({ids[3]}));
}

// Two users have the panel open on one database. What one ticks or unticks is written over
// the array as stored when the panel goes, so the other's choices stay; a panel whose user
// changed nothing writes nothing.
TEST_F(RightsUsageGroupingsPanelTest, LeavingThePanelKeepsWhatAnotherUserChoseMeanwhile)
{
    const struct
    {
        const char *action;
        std::function<void(Panel &)> act;
        QList<int> expected; // indexes into ids, in stored order
    } cases[] = {
        {"looked only", [](Panel &) {}, {1, 3}},
        {"ticked Film", [](Panel &panel) { tick(panel, 0, true); }, {1, 3, 0}},
        {"unticked Music", [](Panel &panel) { tick(panel, 1, false); }, {3}},
        {"ticked and unticked Film",
         [](Panel &panel) {
             tick(panel, 0, true);
             tick(panel, 0, false);
         },
         {1, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_TRUE(defaults().setArray({ids[1]}, ArrayKey));
        auto panel = shown();
        ASSERT_EQ(rows(*panel), QStringList({"[ ] Film", "[x] Music", "[ ] Stills"}));

        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        QVariantList theirs = other->userDefaults().arrayForKey(ArrayKey);
        theirs << ids[3];
        ASSERT_TRUE(other->userDefaults().setArray(theirs, ArrayKey));

        c.act(*panel);
        panel->view()->hide();
        QList<qint64> expected;
        for (int index : c.expected)
            expected << ids[index];
        EXPECT_EQ(storedIDs(), expected);
    }
}

} // namespace

// A stored list that cannot be read is kept as it is for repair: the ticks written over it are
// refused, and the user is told once, however many times the panel saves on the way out.
TEST_F(RightsUsageGroupingsPanelTest, TicksTheStoreRefusesAreToldOnceAndTheStoredTextStays)
{
    const QByteArray unreadable = "<?xml version=\"1.0\"?><plist><array><integer>4</";
    SqlStore &store = db->context().store();
    QString error;
    ASSERT_TRUE(store.setUserDefault(ArrayKey, unreadable, &error)) << error.toStdString();
    auto panel = shown();
    tick(*panel, 0, true);
    {
        ScriptedInteraction script;
        script.acknowledge();
        panel->savePreferences();
        panel->view()->hide();
        ASSERT_EQ(script.alerts().size(), 1) << "told not once";
        EXPECT_EQ(script.alerts().first().alert.informativeText,
                  QStringLiteral("The rights-usage product groupings could not be saved."));
    }
    EXPECT_EQ(store.userDefault(ArrayKey, &error).value_or(QByteArray()), unreadable);
}

// Ticks the database refuses when the panel goes: told once, nothing stored; shown again, the
// panel shows what is stored, and a tick made then is stored when it goes.
TEST_F(RightsUsageGroupingsRefusedTest,
       TicksTheDatabaseRefusesAreToldOnceAndTheShownPanelReadsWhatIsStored)
{
    ASSERT_TRUE(defaults().setArray({ids[1]}, ArrayKey));
    auto panel = shown();
    press(*panel, 0);
    ASSERT_EQ(rows(*panel), QStringList({"[x] Film", "[x] Music", "[ ] Stills"}));
    {
        ScriptedInteraction script;
        script.acknowledge();
        {
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            panel->view()->hide();
        }
        ASSERT_EQ(script.alerts().size(), 1) << "told once";
        EXPECT_EQ(script.alerts().first().alert.informativeText,
                  QStringLiteral("The rights-usage product groupings could not be saved."));
    }
    EXPECT_EQ(storedByAnother(), QList<qint64>({ids[1]}));

    panel->view()->show();
    EXPECT_EQ(rows(*panel), QStringList({"[ ] Film", "[x] Music", "[ ] Stills"}))
        << "what is stored";
    ScriptedInteraction script;
    press(*panel, 0);
    panel->view()->hide();
    EXPECT_TRUE(script.alerts().isEmpty());
    EXPECT_EQ(storedByAnother(), QList<qint64>({ids[1], ids[0]}));
}
