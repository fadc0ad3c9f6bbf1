/*
 * Tests a table editor that keeps a list of strings or numbers under one QSettings key. It checks
 * loading, sorting, adding, editing, removing, number parsing per locale, and saving on a full
 * disk. The fixture gives each test a new ini file in a temporary directory. makeEditor seeds the
 * key and builds an editor with its type and sorting set before its key. stored() rereads the file
 * to show what was actually written. Other helpers find the open cell editor, the displayed text
 * and the selected row through the table view.
 */
#include "Decimal.h"
#include "FrameworkTestPlugin.h"
#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "ScriptedInteraction.h"
#include "SettingsFile.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "ZVBRUserDefaultsTableViewController.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("ZVBRUnitNames");

// The fixture members are shared by one test at a time. The temporary directory, and the settings
// file in it, go away with the fixture.
class UserDefaultsTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrameworkTestPlugin::useSourceResources();
        // A new file per test, so no list written by one test is seen by another.
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("program.ini")), QSettings::IniFormat);
    }
    std::shared_ptr<ZVBRUserDefaultsTableViewController> makeEditor(const QVariantList &stored, int sorting = 0,
                                                                     int type = 0)
    {
        // An empty list leaves the key unset, so the editor starts with nothing stored.
        if (!stored.isEmpty())
            settings->setValue(Key, stored);
        auto editor = std::make_shared<ZVBRUserDefaultsTableViewController>(settings.get());
        editor->setType(type);
        editor->setSorting(sorting);
        editor->setUserDefaultsKey(Key);
        editor->view()->show();
        return editor;
    }
    // What the settings file holds, read afresh.
    QVariantList stored() const
    {
        // A second QSettings object on the same file and format, so the check sees the file's
        // contents rather than the editor's in-memory values.
        QSettings reread(settings->fileName(), QSettings::IniFormat);
        return reread.value(Key).toList();
    }
    static QLineEdit *openEditor(ZVBRUserDefaultsTableViewController &editor)
    {
        // An open cell editor is a QLineEdit child of the table's viewport; the result is null
        // when no cell is being edited.
        return editor.tableView()->viewport()->findChild<QLineEdit *>();
    }
    // The text the table shows in the row's cell.
    static QString shown(ZVBRUserDefaultsTableViewController &editor, int row)
    {
        QTableView *table = editor.tableView();
        auto *delegate = qobject_cast<QStyledItemDelegate *>(table->itemDelegate());
        const QVariant value = table->model()->index(row, 0).data();
        // The delegate formats with the default QLocale, so the text follows QLocale::setDefault.
        // Without a styled delegate, the raw value's toString is used instead.
        return delegate ? delegate->displayText(value, QLocale()) : value.toString();
    }
    static void select(ZVBRUserDefaultsTableViewController &editor, int row)
    {
        QTableView *table = editor.tableView();
        // ClearAndSelect together with Rows replaces any earlier selection with the whole row.
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

} // namespace

TEST_F(UserDefaultsTableTest, LoadsTheListAndSortsAsAsked)
{
    const QVariantList words{QStringLiteral("pear"), QStringLiteral("Apple"), QStringLiteral("banana")};
    const struct
    {
        int sorting;
        QVariantList expected;
    } cases[] = {
        {0, words},
        {1, {QStringLiteral("Apple"), QStringLiteral("banana"), QStringLiteral("pear")}},
        {2, {QStringLiteral("pear"), QStringLiteral("banana"), QStringLiteral("Apple")}},
    };
    for (const auto &c : cases) {
        auto editor = makeEditor(words, c.sorting);
        EXPECT_EQ(editor->data(), c.expected) << "sorting " << c.sorting;
        EXPECT_EQ(stored(), c.expected) << "sorting " << c.sorting << ": written back";
        QTableView *table = editor->tableView();
        ASSERT_EQ(table->model()->rowCount(), 3);
        EXPECT_EQ(table->model()->index(0, 0).data(), c.expected.first());
        if (c.sorting == 1) {
            EXPECT_FALSE(
                TestSupport::saveScreenshot(editor->view(), QStringLiteral("ZVBRUserDefaultsTableViewController")).isEmpty());
        }
    }
    settings->remove(Key);
    auto empty = makeEditor({});
    EXPECT_TRUE(empty->data().isEmpty());
}

TEST_F(UserDefaultsTableTest, AddingToADescendingListOpensTheNewValueAtItsPlace)
{
    // In descending order the list reads zeta, alpha, -x. The new "..." lands between alpha and
    // -x, where it sorts, and not after the selected row 0.
    auto editor = makeEditor({QStringLiteral("alpha"), QStringLiteral("zeta"), QStringLiteral("-x")}, 2);
    select(*editor, 0);
    editor->add();
    EXPECT_EQ(editor->data(), (QVariantList{QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("..."),
                                            QStringLiteral("-x")}));
    EXPECT_EQ(stored(), editor->data());
    QTableView *table = editor->tableView();
    EXPECT_TRUE(editor->isEditingCell());
    EXPECT_EQ(table->currentIndex().row(), 2);
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty()) << "selection cleared";

    QLineEdit *line = openEditor(*editor);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("..."));
    EXPECT_EQ(line->selectedText(), QStringLiteral("...")) << "ready to be typed over";
    line->setText(QStringLiteral("mango"));
    // Returns true once the edit is committed. "mango" then moves to its descending place, row 1.
    EXPECT_TRUE(editor->endEditingCells());
    EXPECT_EQ(stored(), (QVariantList{QStringLiteral("zeta"), QStringLiteral("mango"), QStringLiteral("alpha"),
                                      QStringLiteral("-x")}));
}

TEST_F(UserDefaultsTableTest, EditingAValueWritesTheWholeListAtOnce)
{
    auto editor = makeEditor({QStringLiteral("box"), QStringLiteral("each")});
    QAbstractItemModel *model = editor->tableView()->model();
    ASSERT_TRUE(model->setData(model->index(1, 0), QStringLiteral("pallet")));
    EXPECT_EQ(stored(), (QVariantList{QStringLiteral("box"), QStringLiteral("pallet")}));
}

TEST_F(UserDefaultsTableTest, TheLastRowCannotBeRemoved)
{
    auto editor = makeEditor({QStringLiteral("box"), QStringLiteral("each")});
    // The spy shows that canRemove changes are announced as the selection changes.
    QSignalSpy announced(editor.get(), &ZVBRUserDefaultsTableViewController::canRemoveChanged);
    auto *removeButton = editor->view()->findChild<QToolButton *>(QStringLiteral("removeButton"));
    ASSERT_NE(removeButton, nullptr);
    EXPECT_FALSE(editor->canRemove()) << "nothing selected";
    EXPECT_FALSE(removeButton->isEnabled());

    select(*editor, 0);
    EXPECT_TRUE(editor->canRemove());
    EXPECT_FALSE(announced.isEmpty()) << "a selection change is announced";
    EXPECT_TRUE(removeButton->isEnabled());
    removeButton->click();
    EXPECT_EQ(stored(), QVariantList{QStringLiteral("each")});

    select(*editor, 0);
    EXPECT_FALSE(editor->canRemove()) << "one row left";
    EXPECT_FALSE(removeButton->isEnabled());
    // Nothing is removed while only one row is left and removing everything is not allowed.
    editor->remove();
    EXPECT_EQ(editor->data(), QVariantList{QStringLiteral("each")});

    // Allowing removal of all rows lifts the last-row rule, so the list, and the stored list, can
    // become empty.
    editor->setAllowRemoveAll(true);
    EXPECT_TRUE(editor->canRemove());
    editor->remove();
    EXPECT_TRUE(editor->data().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(UserDefaultsTableTest, NumbersAreKeptAsNumbers)
{
    auto editor = makeEditor({qint64(10), 2.5}, 1, ZVBRUserDefaultsTableViewController::TypeNumber);
    // The values are sorted ascending by number: 2.5 before 10. A new row takes qint64(0) and
    // sorts first.
    EXPECT_EQ(editor->data(), (QVariantList{2.5, qint64(10)}));
    editor->add();
    EXPECT_EQ(editor->data(), (QVariantList{qint64(0), 2.5, qint64(10)}));
    ASSERT_TRUE(editor->endEditingCells());

    const struct
    {
        QString typed;
        bool accepted;
        QVariant value;
    } cases[] = {
        {QStringLiteral("12"), true, qint64(12)},
        {QStringLiteral(" 7.25 "), true, 7.25},
        {QStringLiteral("-3"), true, qint64(-3)},
        {QStringLiteral("twelve"), false, QVariant()},
        {QString(), false, QVariant()},
    };
    for (const auto &c : cases) {
        const QVariantList before = editor->data();
        const int row = int(before.indexOf(qint64(10)));
        ASSERT_GE(row, 0);
        EXPECT_EQ(editor->setValueAtRow(row, c.typed), c.accepted) << c.typed.toStdString();
        if (c.accepted) {
            EXPECT_TRUE(editor->data().contains(c.value)) << c.typed.toStdString();
            // Puts 10 back, so that each case starts from the same list.
            editor->setValueAtRow(int(editor->data().indexOf(c.value)), qint64(10)); // back for the next case
        } else {
            EXPECT_EQ(editor->data(), before) << c.typed.toStdString();
        }
    }
    const QVariantList numbers = stored();
    EXPECT_EQ(numbers, editor->data());
    // The first value, qint64(0), comes back from the file as LongLong, so whole numbers survive
    // the round trip as integers.
    EXPECT_EQ(numbers.first().metaType().id(), QMetaType::LongLong);
}

TEST_F(UserDefaultsTableTest, AnEditThatIsRefusedKeepsAddFromRunning)
{
    auto editor = makeEditor({qint64(5), qint64(6)}, 0, ZVBRUserDefaultsTableViewController::TypeNumber);
    QTableView *table = editor->tableView();
    table->edit(table->model()->index(0, 0));
    QLineEdit *line = openEditor(*editor);
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("many"));
    // "many" is not a number, so the commit is refused. add then does nothing, and the cell stays
    // open.
    editor->add();
    EXPECT_EQ(editor->data(), (QVariantList{qint64(5), qint64(6)}));
    EXPECT_TRUE(editor->isEditingCell()) << "the edit stays open";

    line->setText(QStringLiteral("50"));
    editor->add();
    // This time the commit succeeds, so add runs. With sorting 0 the new 0 is appended at the end.
    EXPECT_EQ(editor->data(), (QVariantList{qint64(50), qint64(6), qint64(0)}));
}

TEST_F(UserDefaultsTableTest, TheDefaultInsertValue)
{
    auto editor = makeEditor({QStringLiteral("a")}, 1);
    // This replaces the placeholder that add inserts. With ascending sorting, "new unit" follows
    // "a" at row 1.
    editor->setDefaultInsertValue(QStringLiteral("new unit"));
    editor->add();
    EXPECT_EQ(editor->data(), (QVariantList{QStringLiteral("a"), QStringLiteral("new unit")}));
    EXPECT_EQ(editor->tableView()->currentIndex().row(), 1);
}

// A number list edited as its user edits it: the cell opened with its edit key, the value
// typed over in the locale's own form, Return pressed; what the cell shows before and after.
TEST_F(UserDefaultsTableTest, NumbersTypedIntoTheCellAreStoredAndShownWhole)
{
    const QLocale savedLocale;
    const struct
    {
        QLocale locale;
        QVariant stored;   // the row's value before
        QString shownFirst; // what its cell shows
        QString typed;      // "" for opening and closing the cell untouched
        QVariant expected;
        QString shownAfter;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 7.125, "7.125", "", 7.125, "7.125"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 2.5, "2.5", "1234567.125", 1234567.125, "1234567.125"},
        {QLocale(QLocale::German, QLocale::Germany), 2.5, "2,5", "1.234,375", 1234.375, "1234,375"},
        {QLocale(QLocale::German, QLocale::Germany), qint64(4), "4", "0,0625", 0.0625, "0,0625"},
        {QLocale(QLocale::French, QLocale::France), 1500000.5, "1500000,5", "", 1500000.5, "1500000,5"},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(c.locale);
        const std::string name = (c.locale.name() + QLatin1Char(' ') + c.stored.toString() + QStringLiteral(" -> ")
                                  + c.typed)
                                     .toStdString();
        auto editor = makeEditor({c.stored}, 0, ZVBRUserDefaultsTableViewController::TypeNumber);
        QTableView *table = editor->tableView();
        const QModelIndex cell = table->model()->index(0, 0);
        EXPECT_EQ(shown(*editor, 0), c.shownFirst) << name;

        table->setCurrentIndex(cell);
        // F2 opens the current cell for editing, as a user's edit key would.
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit *line = openEditor(*editor);
        ASSERT_NE(line, nullptr) << name << ": the cell opens for typing";
        EXPECT_EQ(line->text(), c.shownFirst) << name << ": the value to type over";
        if (!c.typed.isEmpty()) {
            line->selectAll();
            TestSupport::typeText(line, c.typed);
        }
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents(); // the table commits a Return on its next turn
        EXPECT_FALSE(editor->isEditingCell()) << name;
        ASSERT_EQ(stored().size(), 1) << name;
        // Compared through Decimal, so that the stored double matches the expected value.
        EXPECT_EQ(Decimal::fromDouble(stored().first().toDouble()), Decimal::fromDouble(c.expected.toDouble()))
            << name << ": stored";
        EXPECT_EQ(shown(*editor, 0), c.shownAfter) << name;
    }
    // Restores the default locale so that later tests do not run under the last case's locale.
    QLocale::setDefault(savedLocale);
}

// The list in the program's own settings file, on a disk that fills up (a write runs out of room
// part way), with values in other scripts: a value typed into the cell while there is no room
// leaves the file as it was and the user is told; the table keeps the value and its sorted
// place, and the next change once there is room writes the whole list.
TEST_F(UserDefaultsTableTest, OnAFullDiskTheFileKeepsItsListAndTheUserIsTold)
{
    // A small volume that can be filled on demand; the test is skipped where it cannot be mounted.
    FullDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString box = QStringLiteral("\u0635\u0646\u062F\u0648\u0642");   // Arabic
    const QString chest = QStringLiteral("\u7BB1\u5B50");                   // Chinese
    const QString crate = QStringLiteral("\u03BA\u03B9\u03B2\u03CE\u03C4\u03B9\u03BF"); // Greek
    const QString etui = QStringLiteral("e\u0301tui");                      // a combining accent
    const QString parcel = QStringLiteral("\U0001F4E6 parcel");
    QSettings onDisk(disk.filePath(QStringLiteral("program.settings")), SettingsFile::format());
    onDisk.setValue(Key, QVariantList{crate, box, etui});
    ASSERT_TRUE(SettingsFile::save(onDisk));

    auto editor = std::make_shared<ZVBRUserDefaultsTableViewController>(&onDisk);
    editor->setSorting(1);
    editor->setUserDefaultsKey(Key);
    editor->view()->show();
    // Ascending by code unit: Latin e with a combining accent, then Greek, then Arabic. The
    // Chinese value added later sorts last.
    const QVariantList sorted{etui, crate, box};
    ASSERT_EQ(editor->data(), sorted);
    // The file's bytes before the disk fills, kept to show that the failed save leaves them
    // untouched.
    const QByteArray before = TestSupport::fileBytes(onDisk.fileName());

    ASSERT_TRUE(disk.fill());
    ScriptedInteraction script;
    // The scripted interaction records the alerts shown, which are counted and read below.
    script.acknowledge();
    QTest::mouseClick(editor->view()->findChild<QToolButton *>(QStringLiteral("addButton")), Qt::LeftButton);
    QLineEdit *line = openEditor(*editor);
    ASSERT_NE(line, nullptr);
    line->selectAll();
    TestSupport::typeText(line, chest);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    const QVariantList withChest{etui, crate, box, chest};
    EXPECT_EQ(editor->data(), withChest) << "the table keeps what was typed, in its place";
    EXPECT_EQ(shown(*editor, 3), withChest.at(3).toString());
    EXPECT_TRUE(TestSupport::fileBytes(onDisk.fileName()) == before) << "the file was changed on a full disk";
    ASSERT_EQ(script.alerts().size(), 1) << "the user is told once";
    EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Your settings could not be saved."));

    disk.release();
    // Runs the deferred deletions so the closed cell editor is gone and openEditor finds the new
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed cell editor
    QTest::mouseClick(editor->view()->findChild<QToolButton *>(QStringLiteral("addButton")), Qt::LeftButton);
    line = openEditor(*editor);
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // The emoji comes as one key, both halves of its character together, as a keyboard sends it.
    QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, parcel.left(2), Qt::NoModifier);
    TestSupport::typeText(line, parcel.mid(2));
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    const QVariantList all{etui, crate, box, chest, parcel};
    // Compared as text joined by '|', on top of the sorted place checked before. The parcel value
    // sorts last.
    EXPECT_EQ(QVariant(editor->data()).toStringList().join(u'|').toStdString(),
              QVariant(all).toStringList().join(u'|').toStdString());
    QSettings reread(onDisk.fileName(), SettingsFile::format());
    // Once there is room again, the next change writes the whole list, including the value that
    // failed to save earlier.
    EXPECT_EQ(reread.value(Key).toStringList().join(u'|').toStdString(), QVariant(all).toStringList().join(u'|').toStdString());
    // The successful save raises no second alert.
    EXPECT_EQ(script.alerts().size(), 1);
}
