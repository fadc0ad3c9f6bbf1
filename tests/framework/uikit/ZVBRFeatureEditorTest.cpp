/*
 * Tests the feature editor: a table of every registered feature and a user table whose row 0 is an
 * all-users switch and whose later rows are users, with check boxes in column 1. Both fixtures
 * register features from a config file and switch the test plugin to source resources before
 * building a database that holds the signed-in user. The second fixture keeps the database in a
 * file, so writes can be refused and another connection can count the stored rows. Each test picks
 * a feature by scanning the feature table's first column for its identifier, then switches users
 * by setData or by Space on a box.
 */
#include "FrameworkTestPlugin.h"

#include "GWContact.h"
#include "GWUser.h"
#include "RefusingStore.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "TestDatabase.h"
#include "ZVBRFeature.h"
#include "ZVBRFeatureEditor.h"
#include "ZVBRFeatureUserTableModel.h"

#include <QCoreApplication>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A signed-in user and the plug-in's features, as the editor finds them.
class ZVBRFeatureEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZVBRFeature::registerFeaturesWithConfigFile(TestSupport::sourcePath(QStringLiteral("resources/ZVBRFeatures.json")));
    }
    // The comma operator runs useSourceResources as this member initialises. Members initialise in
    // declaration order, so this happens before db and plugin; the bool itself is never read.
    bool resources = (FrameworkTestPlugin::useSourceResources(), true);
    // db is declared before plugin, so its context exists when plugin is given it.
    TestDatabase db{TestDatabase::Contents::UserOnly};
    FrameworkTestPlugin plugin{&db.context()};
};

// The same over a database in a file, which can refuse writes and be read by another connection.
class ZVBRFeatureEditorRefusedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZVBRFeature::registerFeaturesWithConfigFile(
            TestSupport::sourcePath(QStringLiteral("resources/ZVBRFeatures.json")));
    }
    // The feature rows, as another connection reads them.
    qsizetype storedRows()
    {
        // A second connection sees only what reached the file, so the count shows stored rows, not
        // pending changes; -1 means it could not be opened.
        auto other = db.openAnotherContext();
        return other ? other->objectsForEntityNamed(QStringLiteral("ConnectorMap")).size() : -1;
    }
    bool resources = (FrameworkTestPlugin::useSourceResources(), true);
    TestDatabase db {TestDatabase::Contents::UserOnly, TestDatabase::Storage::File};
    FrameworkTestPlugin plugin {&db.context()};
};

} // namespace

// A switch ticked in the editor while the database refuses writes used to be refused without a
// word: it is told once, nothing is stored, and the box shows the switch as stored.
TEST_F(ZVBRFeatureEditorRefusedTest, ASwitchTheDatabaseRefusesIsToldOnceAndTheBoxShowsWhatIsStored)
{
    auto editor = ZVBRFeatureEditor::featureEditor();
    QTableView *features = editor->featureTable();
    // Making the matching row current is what chooses the editor's current feature.
    for (int r = 0; r < features->model()->rowCount(); ++r) {
        if (features->model()->index(r, 0).data() == QStringLiteral("ZVBR_OrderAcknowledgement"))
            features->setCurrentIndex(features->model()->index(r, 0));
    }
    ASSERT_NE(editor->currentFeature(), nullptr);
    ZVBRFeatureUserTableModel *users = editor->userModel();
    QTableView *table = editor->userTable();
    // The stored count before the refused press is the baseline for both later checks.
    const auto stored = storedRows();
    // Space on the all-users box, as a user ticks it.
    const auto press = [&] {
        table->setFocus();
        table->setCurrentIndex(users->index(0, 1));
        QTest::keyClick(table, Qt::Key_Space);
    };
    {
        ScriptedInteraction script;
        // Scripts an acknowledgement for the alert the refused save is expected to raise.
        script.acknowledge();
        {
            // Writes are refused only inside this scope, so only the first press is refused.
            RefusingStore refusing(db.context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            press();
        }
        ASSERT_EQ(script.alerts().size(), 1) << "told once";
        EXPECT_EQ(script.alerts().at(0).alert.informativeText,
                  QStringLiteral("The feature switch could not be saved."));
    }
    // After the refusal nothing more is stored, the context holds no pending change, and the box
    // reads unchecked as stored.
    EXPECT_EQ(storedRows(), stored);
    EXPECT_FALSE(db.context().hasChanges());
    EXPECT_EQ(users->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "as stored";
    EXPECT_FALSE(editor->currentFeature()->isActiveForUser(db.user));

    // A second press with writes allowed raises no alert, stores exactly one more row, and checks
    // the box.
    ScriptedInteraction script;
    press();
    EXPECT_TRUE(script.alerts().isEmpty());
    EXPECT_EQ(storedRows(), stored + 1);
    EXPECT_EQ(users->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    editor->close();
}

TEST_F(ZVBRFeatureEditorTest, SwitchesAFeatureForAllUsersAndForOne)
{
    auto editor = ZVBRFeatureEditor::featureEditor();
    QTableView *features = editor->featureTable();
    // One row in the feature table for each registered feature.
    ASSERT_EQ(features->model()->rowCount(), ZVBRFeature::allFeatures().size());
    ZVBRFeatureUserTableModel *users = editor->userModel();
    EXPECT_EQ(users->rowCount(), 0) << "no rows until a feature is chosen";

    int row = -1;
    for (int r = 0; r < features->model()->rowCount(); ++r) {
        if (features->model()->index(r, 0).data() == QStringLiteral("ZVBR_OrderAcknowledgement"))
            row = r;
    }
    ASSERT_GE(row, 0);
    features->setCurrentIndex(features->model()->index(row, 0));
    ASSERT_NE(editor->currentFeature(), nullptr);
    EXPECT_EQ(editor->currentFeature()->identifier(), QStringLiteral("ZVBR_OrderAcknowledgement"));
    ASSERT_GE(users->rowCount(), 2) << "the all-users row and the signed-in user";
    EXPECT_FALSE(TestSupport::saveScreenshot(editor->window(), QStringLiteral("ZVBRFeatureEditor")).isEmpty());
    EXPECT_EQ(users->index(0, 0).data(), QStringLiteral("All"));
    // Row 0 is the all-users row, so it has no user behind it.
    EXPECT_EQ(users->userAtRow(0), nullptr);

    int userRow = -1;
    // User rows start at 1; the signed-in user's row is found by identity, not by position.
    for (int r = 1; r < users->rowCount(); ++r) {
        if (users->userAtRow(r) == db.user)
            userRow = r;
    }
    ASSERT_GE(userRow, 1);
    EXPECT_TRUE(users->setData(users->index(userRow, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(editor->currentFeature()->isActiveForUser(db.user));
    EXPECT_EQ(users->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // After the all-users box is checked, unchecking the user's own row still reads checked,
    // because the all-users switch covers that user.
    EXPECT_TRUE(users->setData(users->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(users->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(users->setData(users->index(userRow, 1), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(users->index(userRow, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked)
        << "still active through the all-users row";
    editor->close();
}

TEST_F(ZVBRFeatureEditorTest, ShowsEveryFeatureIdentifierWhole)
{
    auto editor = ZVBRFeatureEditor::featureEditor();
    QTableView *features = editor->featureTable();
    // Showing the window and processing events lets layout size the columns before they are
    // measured.
    editor->window()->show();
    QCoreApplication::processEvents();
    ASSERT_GT(features->model()->rowCount(), 0);
    const int column = features->columnWidth(0);
    // The identifiers differ at their ends ("ZVBR_Restriction.Costs" / "...Reports"), so a
    // cut one is no use.
    for (int row = 0; row < features->model()->rowCount(); ++row) {
        const QString identifier = features->model()->index(row, 0).data().toString();
        EXPECT_GE(column, features->fontMetrics().horizontalAdvance(identifier)) << identifier.toStdString();
    }
    // The cast reaches sizeHintForColumn through QAbstractItemView, where it is public; the
    // virtual call still runs the table's own version.
    EXPECT_GE(column, static_cast<QAbstractItemView *>(features)->sizeHintForColumn(0));
    EXPECT_LE(features->columnViewportPosition(0) + column, features->viewport()->width())
        << "the whole column is in view at the size the editor opens";
    EXPECT_FALSE(TestSupport::saveScreenshot(editor->window(), QStringLiteral("ZVBRFeatureEditor-identifiers")).isEmpty());
    editor->close();
}

// Users named in other scripts, each switched by the keyboard on their own row of the real
// table: the row shows the user's name as written, and the switch reaches that user only.
TEST_F(ZVBRFeatureEditorTest, UsersNamedInOtherScriptsAreSwitchedOnTheirOwnRows)
{
    const QStringList names{QStringLiteral("\u0645\u062D\u0645\u062F \u0639\u0644\u064A"), // Arabic
                            QStringLiteral("\u738B\u5C0F\u660E"),                            // Chinese
                            QStringLiteral("\u0393\u03B9\u03CE\u03C1\u03B3\u03BF\u03C2"),    // Greek
                            QStringLiteral("Zo\u0308e"),                                     // a combining mark
                            QStringLiteral("\U0001F642 Sam")};
    QList<std::shared_ptr<GWUser>> made;
    for (const QString &name : names) {
        // Each user gets a contact with the same name and is active; the editor lists them only
        // after they are saved to the store.
        auto person = db.context().create<GWContact>(QStringLiteral("Contact"));
        person->setName(name);
        auto user = db.context().create<GWUser>(QStringLiteral("User"));
        user->setName(name);
        user->setActive(true);
        user->setContact(person);
        made << user;
    }
    ASSERT_TRUE(db.context().saveChanges());

    auto editor = ZVBRFeatureEditor::featureEditor();
    editor->window()->show();
    QTableView *features = editor->featureTable();
    for (int r = 0; r < features->model()->rowCount(); ++r) {
        if (features->model()->index(r, 0).data() == QStringLiteral("ZVBR_Restriction.Costs"))
            features->setCurrentIndex(features->model()->index(r, 0));
    }
    ZVBRFeature *feature = editor->currentFeature();
    ASSERT_TRUE(feature);
    QTableView *table = editor->userTable();
    ZVBRFeatureUserTableModel *users = editor->userModel();
    // For each user, finds their row from 1 up, checks that both columns show the name, presses
    // Space on the box, and checks that only that user is switched on. The second Space switches
    // them off again, so each iteration starts with none switched on.
    for (int i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        int row = -1;
        for (int r = 1; r < users->rowCount(); ++r) {
            if (users->userAtRow(r) == made.at(i))
                row = r;
        }
        ASSERT_GE(row, 1) << "listed";
        EXPECT_EQ(table->model()->index(row, 0).data().toString(), names.at(i));
        EXPECT_EQ(table->model()->index(row, 1).data().toString(), names.at(i)) << "the box's title";
        table->setFocus();
        table->setCurrentIndex(table->model()->index(row, 1));
        QTest::keyClick(table, Qt::Key_Space);
        // Checks every made user, so a switch that reached a neighbouring row would fail here.
        for (int j = 0; j < made.size(); ++j)
            EXPECT_EQ(feature->isActiveForUser(made.at(j)), j == i) << names.at(j).toStdString();
        EXPECT_EQ(table->model()->index(row, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        QTest::keyClick(table, Qt::Key_Space);
        EXPECT_FALSE(feature->isActiveForUser(made.at(i))) << "switched off again";
    }
    editor->close();
}
