/*
 * Tests the document numbering panel, which shows each document type's stored prefix, next number
 * and suffix, padded to a shared minimum number of digits. Edits reach the database only when the
 * panel's view is hidden through leave, and field values that were never edited are not written
 * back. Types are named by strings such as "1", "2" and "4". stored() builds a fresh
 * ZVBRNumberingManager, so each call shows what the database holds at that moment. Each test saves
 * a setup manager inside its own block before the panel is shown, so the panel reads the saved
 * values.
 */
#include "PreferencePanelFixture.h"

#include "ZVBRNumberingManager.h"
#include "ZVBRNumberingPreferencePanel.h"

#include <QLineEdit>
#include <QTest>

namespace {

using Panel = ZVBRNumberingPreferencePanel;

class NumberingPanelTest : public PreferencePanelFixture
{
protected:
    // What a fresh manager reads from the database.
    static ZVBRNumberingManager stored() { return ZVBRNumberingManager(); }

    static void type(QLineEdit *field, const QString &text)
    {
        // Focus comes first so the keys go to this field and it becomes the field being edited.
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, text);
        emit field->editingFinished();
    }
};

} // namespace

TEST_F(NumberingPanelTest, ShowsTheStoredNumberingOfTheFiveTypes)
{
    {
        ZVBRNumberingManager setUp;
        setUp.setPrefix(QStringLiteral("Q-"), QStringLiteral("1"));
        setUp.setNextNumberValue(12, QStringLiteral("1"));
        setUp.setSuffix(QStringLiteral("/%yyyy%"), QStringLiteral("2"));
        setUp.setNextNumberValue(305, QStringLiteral("6"));
        // A minimum of 4 digits pads 12 to "0012", and the unset type 2 shows 1 as "0001".
        setUp.setMinimumNumberOfDigits(4);
        ASSERT_TRUE(setUp.save());
    }
    auto panel = showPanel<Panel>();
    EXPECT_EQ(panel->prefixTextField(1)->text(), "Q-");
    EXPECT_EQ(panel->nextNumberTextField(1)->text(), "0012");
    EXPECT_EQ(panel->suffixTextField(2)->text(), "/%yyyy%");
    EXPECT_EQ(panel->nextNumberTextField(2)->text(), "0001") << "unset: 1";
    EXPECT_EQ(panel->nextNumberTextField(6)->text(), "0305");
    EXPECT_EQ(panel->minimumDigitsTextField()->text(), "4");
    // Type 3 has no fields at all, so its accessor returns null.
    EXPECT_EQ(panel->prefixTextField(3), nullptr) << "no fields for proforma invoices";
    screenshot(panel->view(), QStringLiteral("ZVBRNumberingPreferencePanel"));
}

TEST_F(NumberingPanelTest, EditsAreStoredWhenThePanelIsLeftAndOtherTypesKeepTheirs)
{
    {
        ZVBRNumberingManager setUp;
        setUp.setPrefix(QStringLiteral("PF-"), QStringLiteral("3"));
        setUp.setNextNumberValue(40, QStringLiteral("7"));
        ASSERT_TRUE(setUp.save());
    }
    auto panel = showPanel<Panel>();
    type(panel->prefixTextField(4), QStringLiteral("SO-"));
    type(panel->nextNumberTextField(4), QStringLiteral("77"));
    type(panel->suffixTextField(5), QStringLiteral("-P"));
    // Finished edits are held by the panel; the database still has no prefix for type 4.
    EXPECT_EQ(stored().prefixForTypeString(QStringLiteral("4")), "") << "nothing stored yet";

    // A field still in editing when the panel goes is kept too.
    panel->prefixTextField(6)->setText(QStringLiteral("PS"));
    leave(panel);
    const ZVBRNumberingManager after = stored();
    EXPECT_EQ(after.prefixForTypeString(QStringLiteral("4")), "SO-");
    EXPECT_EQ(after.nextNumberValueForTypeString(QStringLiteral("4")), 77);
    EXPECT_EQ(after.suffixForTypeString(QStringLiteral("5")), "-P");
    EXPECT_EQ(after.prefixForTypeString(QStringLiteral("6")), "PS");
    // Types 3 and 7 have no edited fields in the panel, so they keep what setUp stored.
    EXPECT_EQ(after.prefixForTypeString(QStringLiteral("3")), "PF-");
    EXPECT_EQ(after.nextNumberValueForTypeString(QStringLiteral("7")), 40);
}

TEST_F(NumberingPanelTest, MinimumDigitsRepadsEveryNextNumberAtOnce)
{
    {
        ZVBRNumberingManager setUp;
        setUp.setNextNumberValue(12, QStringLiteral("1"));
        ASSERT_TRUE(setUp.save());
    }
    auto panel = showPanel<Panel>();
    // With no minimum set, 12 shows unpadded.
    EXPECT_EQ(panel->nextNumberTextField(1)->text(), "12");
    // Each typed minimum re-pads every next-number field at once: "5" turns the quote's 12 into
    // "00012" and type 5's 1 into "00001", while "" and "0" both show as 1 and mean no padding.
    const struct
    {
        const char *typed;
        const char *shown;
        const char *quoteNumber;
        const char *supplierOrderNumber;
    } cases[] = {{"5", "5", "00012", "00001"},
                 {"", "1", "12", "1"},
                 {"4", "4", "0012", "0001"},
                 {"0", "1", "12", "1"},
                 {"3", "3", "012", "001"}};
    for (const auto &c : cases) {
        type(panel->minimumDigitsTextField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(panel->minimumDigitsTextField()->text(), c.shown) << c.typed;
        EXPECT_EQ(panel->nextNumberTextField(1)->text(), c.quoteNumber) << c.typed;
        EXPECT_EQ(panel->nextNumberTextField(5)->text(), c.supplierOrderNumber) << c.typed;
    }
    leave(panel);
    // The last case, 3, is what gets stored, so type 1's next number reads "012".
    EXPECT_EQ(stored().minimumNumberOfDigits(), 3);
    EXPECT_EQ(stored().nextNumberForTypeString(QStringLiteral("1")), "012");
}

TEST_F(NumberingPanelTest, NextNumbersTakeDigitsOnlyAndAnEmptiedOneStartsAtOne)
{
    auto panel = showPanel<Panel>();
    QLineEdit *invoice = panel->nextNumberTextField(2);
    // Non-digits, the minus sign included, are dropped: "-4a2" becomes 42.
    type(invoice, QStringLiteral("-4a2"));
    EXPECT_EQ(invoice->text(), "42");
    // An emptied next number becomes 1 and is stored as 1.
    type(invoice, QString());
    EXPECT_EQ(invoice->text(), "1");
    type(panel->nextNumberTextField(1), QStringLiteral("9"));
    leave(panel);
    EXPECT_EQ(stored().nextNumberValueForTypeString(QStringLiteral("2")), 1);
    EXPECT_EQ(stored().nextNumberValueForTypeString(QStringLiteral("1")), 9);
}

TEST_F(NumberingPanelTest, LeavingWithoutEditsKeepsANumberTakenMeanwhile)
{
    {
        ZVBRNumberingManager setUp;
        setUp.setNextNumberValue(8, QStringLiteral("2"));
        ASSERT_TRUE(setUp.save());
    }
    auto panel = showPanel<Panel>();
    // Another window numbers an invoice while the panel is open.
    EXPECT_EQ(ZVBRNumberingManager().assignNextNumberForTypeString(QStringLiteral("2")), "8");
    leave(panel);
    EXPECT_EQ(stored().nextNumberValueForTypeString(QStringLiteral("2")), 9);

    // Shown again, the panel starts from the stored values.
    panel->view()->show();
    EXPECT_EQ(panel->nextNumberTextField(2)->text(), "9");
}

TEST_F(NumberingPanelTest, IsMadeFromItsItemInTheTree)
{
    // The panel is built by its tree item whose identifier equals the class name, the way the
    // hosts build it.
    auto panel = panelFromTree<Panel>(QStringLiteral("ZVBRNumberingPreferencePanel"));
    ASSERT_NE(panel, nullptr);
    // view() is called so the panel is loaded before its title is read.
    panel->view();
    EXPECT_EQ(panel->title(), "Document Numbering");
}
