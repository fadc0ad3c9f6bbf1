/*
 * Tests the terms and conditions preference panel and its edit sheet. Records live in one
 * user-defaults dictionary keyed by their ID as a decimal string, each entry a map holding fields
 * such as "name", "active" and the HTML text. Set-up clears that dictionary and shows a parent
 * widget that hosts each panel's view. The tests cover several paths through the records: add,
 * edit and cancel, save, failed save, empty values, formatting, removal and drag reordering. Each
 * is checked against both the panel's list and the stored dictionary.
 */
#include "PartiesFixture.h"

#include "MCUserDefaults.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRTermsAndConditionsEditDialogController.h"
#include "ZVBRTermsAndConditionsPreferencePanel.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

namespace {

// The dictionary holding every record; entries are keyed "0", "1", … by ID.
const QString StoreKey = QStringLiteral("ZVBRTermsAndConditionsData");
// The entry key for a record's text, stored as HTML.
const QString HTMLKey = QStringLiteral("termsAndConditionsHTMLString");

class TermsAndConditionsPanelTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // The tree registers the panels' titles.
        ZVBRLocalHelper::preferenceItems();
        EXPECT_TRUE(defaults().setDictionary({}, StoreKey));
        // Each panel view is parented to this shown widget.
        parent.resize(640, 480);
        parent.show();
    }

    // Stores a record whose text is built from the given HTML and returns its assigned ID, or -1
    // if none was assigned.
    static qint64 saved(const QString &name, const QString &html, qint64 order, bool active = true)
    {
        ZVBRTermsAndConditions record;
        record.setName(name);
        record.setDisplayOrder(order);
        record.setActive(active);
        record.setTermsAndConditionsString(QTextDocumentFragment::fromHtml(html));
        EXPECT_TRUE(record.saveChanges());
        return record.termsAndConditionsID().value_or(-1);
    }

    std::shared_ptr<ZVBRTermsAndConditionsPreferencePanel> shown()
    {
        auto panel = std::make_shared<ZVBRTermsAndConditionsPreferencePanel>();
        panel->view()->setParent(&parent);
        panel->view()->resize(620, 440);
        panel->view()->show();
        return panel;
    }

    static QStringList rows(ZVBRTermsAndConditionsPreferencePanel &panel)
    {
        QStringList names;
        for (const auto &item : panel.tableData())
            names << item->name();
        return names;
    }

    // Selects every listed row and makes the first one current without altering the selection; the
    // list must not be empty, since first() is called on it.
    static void select(ZVBRTermsAndConditionsPreferencePanel &panel, const QList<int> &rowsToSelect)
    {
        QTableView *table = panel.tableView();
        table->clearSelection();
        for (const int row : rowsToSelect)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select
                                                | QItemSelectionModel::Rows);
        table->selectionModel()->setCurrentIndex(table->model()->index(rowsToSelect.first(), 0),
                                                 QItemSelectionModel::NoUpdate);
    }

    // Casts the panel's edit dialog to the terms and conditions dialog and records a failure if it
    // is missing, not running or not a sheet; callers still assert on the result since it may be
    // null.
    std::shared_ptr<ZVBRTermsAndConditionsEditDialogController>
    openedDialog(ZVBRTermsAndConditionsPreferencePanel &panel) const
    {
        auto dialog = std::dynamic_pointer_cast<ZVBRTermsAndConditionsEditDialogController>(
            panel.editDialog());
        EXPECT_TRUE(dialog);
        if (dialog) {
            EXPECT_TRUE(dialog->isRunning());
            EXPECT_EQ(dialog->mode(), ZVBRDialogController::ModeSheet);
        }
        return dialog;
    }

    // Reads the whole stored dictionary, so tests can compare it before and after.
    QVariantMap stored() const { return defaults().dictionaryForKey(StoreKey); }

    QWidget parent;
};

TEST_F(TermsAndConditionsPanelTest, AddOpensTheDialogAndSaveStoresANewActiveRecord)
{
    saved(QStringLiteral("Standard"), QStringLiteral("<p>Payment within 30 days.</p>"), 0);
    // IDs 0 and 1 are taken; Retired is inactive, so only Standard is listed.
    saved(QStringLiteral("Retired"), QStringLiteral("<p>Old.</p>"), 1, false);
    auto panel = shown();
    EXPECT_EQ(rows(*panel), QStringList({"Standard"}));
    EXPECT_EQ(panel->title(), "Terms and Conditions");
    TestSupport::saveScreenshot(panel->view(),
                                QStringLiteral("ZVBRTermsAndConditionsPreferencePanel"));

    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::AddSegment);
    auto dialog = openedDialog(*panel);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->nameTextField()->text().isEmpty());
    dialog->nameTextField()->setText(QStringLiteral("Export"));
    QTextEdit *text = dialog->termsAndConditionsTextView();
    text->setHtml(QStringLiteral("<p>Goods remain <b>our property</b> until paid.</p>"
                                 "<ul><li>Prices exclude freight.</li></ul>"));
    dialog->window()->resize(560, 440);
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRTermsAndConditionsEditDialogController"));
    dialog->saveButtonAction();

    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(rows(*panel), QStringList({"Standard", "Export"})) << "the list reloads after Save";
    // Two records were stored before, the inactive one included.
    const QVariantMap entry = stored().value(QStringLiteral("2")).toMap();
    EXPECT_EQ(entry.value(QStringLiteral("name")), "Export");
    const auto record = ZVBRTermsAndConditions::termsAndConditionsWithID(2);
    EXPECT_TRUE(record->active());
    ASSERT_TRUE(record->termsAndConditionsString());
    QTextDocument reread;
    reread.setHtml(record->termsAndConditionsHTMLString());
    EXPECT_EQ(reread.toPlainText(), text->document()->toPlainText());
    // Bold and the list survive the round trip through HTML.
    QTextCursor bold(&reread);
    // A cursor's char format is that of the character before it, so +2 lands inside the bold
    // words.
    bold.setPosition(reread.toPlainText().indexOf(QStringLiteral("our property")) + 2);
    EXPECT_GE(bold.charFormat().fontWeight(), QFont::Bold);
    // The bullet item is the last block, so it must still belong to a list.
    EXPECT_TRUE(reread.lastBlock().textList());
}

TEST_F(TermsAndConditionsPanelTest, EditShowsTheRecordAndCancelLeavesTheStoreUnchanged)
{
    saved(QStringLiteral("Standard"), QStringLiteral("<p>Payment within <i>30 days</i>.</p>"), 0);
    saved(QStringLiteral("Export"), QStringLiteral("<p>Freight extra.</p>"), 1);
    const QVariantMap before = stored();
    auto panel = shown();
    select(*panel, {1});
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::EditSegment);
    auto dialog = openedDialog(*panel);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->nameTextField()->text(), "Export");
    EXPECT_EQ(dialog->termsAndConditionsTextView()->toPlainText(), "Freight extra.");

    dialog->nameTextField()->setText(QStringLiteral("Changed"));
    // Ending editing of the name field copies the text into the record immediately, before any
    // save.
    dialog->controlTextDidEndEditing(dialog->nameTextField());
    EXPECT_EQ(dialog->termsAndConditions()->name(), "Changed") << "the name is taken at once";
    dialog->cancelButtonAction();

    EXPECT_EQ(dialog->result(), 0);
    // Cancel leaves the stored dictionary exactly as it was, although the record object holds
    // "Changed".
    EXPECT_EQ(stored(), before);
    // The list shows what is stored, so a later renumbering cannot save the cancelled name.
    EXPECT_EQ(rows(*panel), QStringList({"Standard", "Export"}));
    // The renumbering saves the records the panel lists.
    panel->refreshDisplayOrder();
    EXPECT_EQ(stored().value(QStringLiteral("1")).toMap().value(QStringLiteral("name")), "Export");
}

TEST_F(TermsAndConditionsPanelTest, SavingUnchangedRewritesTheTextWithTheSameContent)
{
    saved(QStringLiteral("Standard"), QStringLiteral("<p>Payment within <i>30 days</i>.</p>"), 0);
    auto panel = shown();
    select(*panel, {0});
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::EditSegment);
    auto dialog = openedDialog(*panel);
    ASSERT_TRUE(dialog);
    dialog->saveButtonAction();
    const auto record = ZVBRTermsAndConditions::termsAndConditionsWithID(0);
    EXPECT_EQ(record->name(), "Standard");
    ASSERT_TRUE(record->termsAndConditionsString());
    EXPECT_EQ(record->termsAndConditionsString()->toPlainText(), "Payment within 30 days.");
}

TEST_F(TermsAndConditionsPanelTest, TheFormatButtonsFormatTheSelectionAndListTheParagraph)
{
    saved(QStringLiteral("Standard"), QStringLiteral("<p>Payment within 30 days.</p>"), 0);
    auto panel = shown();
    select(*panel, {0});
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::EditSegment);
    auto dialog = openedDialog(*panel);
    ASSERT_TRUE(dialog);
    QTextEdit *text = dialog->termsAndConditionsTextView();
    QTextCursor cursor(text->document());
    cursor.setPosition(15);
    // "Payment within " is 15 characters, so positions 15 to 22 cover the 7 characters of "30
    // days".
    cursor.setPosition(22, QTextCursor::KeepAnchor); // "30 days"
    text->setTextCursor(cursor);
    // Each button is clicked once on the same selection, so the four formats stack.
    for (const char *name : {"boldButton", "italicButton", "underlineButton", "bulletListButton"})
        dialog->outlet<QToolButton>(QString::fromLatin1(name))->click();
    EXPECT_TRUE(text->textCursor().currentList());
    dialog->saveButtonAction();

    // Read back as the record gives it.
    QTextDocument reread;
    // This reads the text as the stored fragment rather than through HTML.
    QTextCursor(&reread).insertFragment(
        *ZVBRTermsAndConditions::termsAndConditionsWithID(0)->termsAndConditionsString());
    QTextCursor inside(&reread);
    inside.setPosition(reread.toPlainText().indexOf(QStringLiteral("30 days")) + 2);
    EXPECT_GE(inside.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(inside.charFormat().fontItalic());
    EXPECT_TRUE(inside.charFormat().fontUnderline());
    EXPECT_TRUE(inside.block().textList());
    QTextCursor before(&reread);
    // Position 3 lies inside "Payment", outside the formatted words.
    before.setPosition(3);
    EXPECT_LT(before.charFormat().fontWeight(), QFont::Bold) << "only the selection";
}

TEST_F(TermsAndConditionsPanelTest, ANewRecordThatIsCancelledTakesNoID)
{
    auto panel = shown();
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::AddSegment);
    auto dialog = openedDialog(*panel);
    ASSERT_TRUE(dialog);
    dialog->nameTextField()->setText(QStringLiteral("Draft"));
    dialog->cancelButtonAction();
    EXPECT_TRUE(stored().isEmpty());
    // A cancelled new record gets no ID, and the store stays empty.
    EXPECT_FALSE(dialog->termsAndConditions()->termsAndConditionsID());
    EXPECT_TRUE(panel->tableData().isEmpty());
}

TEST_F(TermsAndConditionsPanelTest, ASaveThatFailsIsToldAndKeepsTheDialogOpen)
{
    auto panel = shown();
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::AddSegment);
    auto dialog = openedDialog(*panel);
    ASSERT_TRUE(dialog);
    dialog->nameTextField()->setText(QStringLiteral("Export"));

    ScriptedInteraction script;
    script.acknowledge();
    // With the plugin's object context removed, the save fails; the context is restored right
    // after, so the second attempt can succeed.
    plugin->setObjectContext(nullptr);
    dialog->saveButtonAction();
    plugin->setObjectContext(&db->context());
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().at(0).alert.informativeText,
              "The terms and conditions could not be saved.");
    EXPECT_TRUE(dialog->isRunning()) << "the text typed is not lost";
    EXPECT_TRUE(stored().isEmpty());

    dialog->saveButtonAction();
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(stored().value(QStringLiteral("0")).toMap().value(QStringLiteral("name")), "Export");
}

TEST_F(TermsAndConditionsPanelTest, EmptyNameAndTextAreStoredAsTheyAre)
{
    auto panel = shown();
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::AddSegment);
    auto dialog = openedDialog(*panel);
    ASSERT_TRUE(dialog);
    dialog->saveButtonAction();
    EXPECT_EQ(dialog->result(), 1);
    const QVariantMap entry = stored().value(QStringLiteral("0")).toMap();
    ASSERT_FALSE(entry.isEmpty());
    // An empty name writes no "name" key at all.
    EXPECT_FALSE(entry.contains(QStringLiteral("name")));
    EXPECT_TRUE(entry.contains(HTMLKey)) << "an empty text is still an export, not nothing";
    EXPECT_EQ(panel->tableData().size(), 1);
}

TEST_F(TermsAndConditionsPanelTest, RemoveDeactivatesEverySelectedRowWithoutRenumbering)
{
    for (int i = 0; i < 4; ++i)
        saved(QStringLiteral("T%1").arg(i), QStringLiteral("<p>x</p>"), i);
    auto panel = shown();

    // With no selection, remove and edit do nothing and open no dialog.
    panel->tableView()->clearSelection();
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::RemoveSegment);
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::EditSegment);
    EXPECT_EQ(rows(*panel).size(), 4) << "nothing without a selection";
    EXPECT_FALSE(panel->editDialog());

    // Rows 0 and 2 are T0 and T2.
    select(*panel, {0, 2});
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::RemoveSegment);
    EXPECT_EQ(rows(*panel), QStringList({"T1", "T3"}));
    const QVariantMap dictionary = stored();
    // Removal only flips "active" to false, so all 4 entries remain.
    EXPECT_EQ(dictionary.size(), 4) << "records are never deleted";
    EXPECT_FALSE(
        dictionary.value(QStringLiteral("0")).toMap().value(QStringLiteral("active")).toBool());
    EXPECT_FALSE(
        dictionary.value(QStringLiteral("2")).toMap().value(QStringLiteral("active")).toBool());
    // The rest keep their orders, gaps and all.
    EXPECT_EQ(panel->tableData().at(0)->displayOrder(), 1);
    EXPECT_EQ(panel->tableData().at(1)->displayOrder(), 3);

    // Dragging reorders with the panel's own type and closes the gaps.
    QAbstractItemModel *model = panel->tableView()->model();
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(1, 0)}));
    ASSERT_TRUE(data->hasFormat(QStringLiteral("ZVBRTermsAndConditions")));
    // Row 1 (T3) dropped at row 0 reorders the list, and the orders become 0 and 1.
    ASSERT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, 0, 0, {}));
    EXPECT_EQ(rows(*panel), QStringList({"T3", "T1"}));
    EXPECT_EQ(ZVBRTermsAndConditions::termsAndConditionsWithID(3)->displayOrder(), 0);
    EXPECT_EQ(ZVBRTermsAndConditions::termsAndConditionsWithID(1)->displayOrder(), 1);
}

} // namespace
