#include "FrameworkTestPlugin.h"
#include "Screenshots.h"
#include "ZVBRUserDefaultsTableViewController.h"

#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("ZVBRUnitNames");

class UserDefaultsTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrameworkTestPlugin::useSourceResources();
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("program.ini")), QSettings::IniFormat);
    }
    std::shared_ptr<ZVBRUserDefaultsTableViewController> makeEditor(const QVariantList &stored, int sorting = 0,
                                                                     int type = 0)
    {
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
        QSettings reread(settings->fileName(), QSettings::IniFormat);
        return reread.value(Key).toList();
    }
    static QLineEdit *openEditor(ZVBRUserDefaultsTableViewController &editor)
    {
        return editor.tableView()->viewport()->findChild<QLineEdit *>();
    }
    static void select(ZVBRUserDefaultsTableViewController &editor, int row)
    {
        QTableView *table = editor.tableView();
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
    editor->remove();
    EXPECT_EQ(editor->data(), QVariantList{QStringLiteral("each")});

    editor->setAllowRemoveAll(true);
    EXPECT_TRUE(editor->canRemove());
    editor->remove();
    EXPECT_TRUE(editor->data().isEmpty());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(UserDefaultsTableTest, NumbersAreKeptAsNumbers)
{
    auto editor = makeEditor({qint64(10), 2.5}, 1, ZVBRUserDefaultsTableViewController::TypeNumber);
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
            editor->setValueAtRow(int(editor->data().indexOf(c.value)), qint64(10)); // back for the next case
        } else {
            EXPECT_EQ(editor->data(), before) << c.typed.toStdString();
        }
    }
    const QVariantList numbers = stored();
    EXPECT_EQ(numbers, editor->data());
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
    editor->add();
    EXPECT_EQ(editor->data(), (QVariantList{qint64(5), qint64(6)}));
    EXPECT_TRUE(editor->isEditingCell()) << "the edit stays open";

    line->setText(QStringLiteral("50"));
    editor->add();
    EXPECT_EQ(editor->data(), (QVariantList{qint64(50), qint64(6), qint64(0)}));
}

TEST_F(UserDefaultsTableTest, TheDefaultInsertValue)
{
    auto editor = makeEditor({QStringLiteral("a")}, 1);
    editor->setDefaultInsertValue(QStringLiteral("new unit"));
    editor->add();
    EXPECT_EQ(editor->data(), (QVariantList{QStringLiteral("a"), QStringLiteral("new unit")}));
    EXPECT_EQ(editor->tableView()->currentIndex().row(), 1);
}
