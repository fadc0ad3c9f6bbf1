/*
 * Tests a settings panel of four whole-number fields, quote valid-to days, invoice due days,
 * unit-price rounding and currency-rate rounding, by showing it over stored preference data,
 * editing and then leaving it. Left empty, the fields show only placeholders and are stored as 14,
 * 14, 2 and 4 on leaving; an edit is written while the other keys in the same preference map are
 * kept. The fields accept only digits, a rounding of 15 is stored as 10, and a panel built but
 * never shown writes nothing.
 */
#include "PreferencePanelFixture.h"

#include "ZVBRDocumentSettingsPreferenceViewController.h"
#include "ZVBRLocalHelper.h"

#include <QLineEdit>
#include <QTest>

namespace {

using Panel = ZVBRDocumentSettingsPreferenceViewController;

class DocumentSettingsPanelTest : public PreferencePanelFixture
{
protected:
    static QStringList texts(Panel &panel)
    {
        // Same order as the keys in storedNumbers, so the two lists line up field by field.
        return {panel.quoteDaysTextField()->text(), panel.invoiceDaysTextField()->text(),
                panel.unitPriceRoundingTextField()->text(),
                panel.currencyRateRoundingTextField()->text()};
    }
    QVariantList storedNumbers() const
    {
        const QVariantMap data = preferenceData();
        QVariantList numbers;
        for (const char *key : {"defaultQuoteValidToDays", "defaultInvoiceDueInDays",
                                "unitPriceRounding", "currencyRateRounding"})
            numbers << data.value(QString::fromLatin1(key));
        return numbers;
    }
};

} // namespace

TEST_F(DocumentSettingsPanelTest, AFreshDatabaseShowsEmptyFieldsAndStoresTheDefaultsOnLeaving)
{
    setPreferenceData({});
    auto panel = showPanel<Panel>();
    EXPECT_EQ(texts(*panel), QStringList({"", "", "", ""}));
    // The default appears only as a placeholder; nothing is written until the panel is left.
    EXPECT_EQ(panel->quoteDaysTextField()->placeholderText(), "14");
    screenshot(panel->view(), QStringLiteral("ZVBRDocumentSettingsPreferenceViewController-empty"));
    leave(panel);
    EXPECT_EQ(storedNumbers(), QVariantList({qint64(14), qint64(14), qint64(2), qint64(4)}));
    EXPECT_EQ(ZVBRLocalHelper::defaultValidToDaysForDocumentType(1), 14);
}

TEST_F(DocumentSettingsPanelTest, ShowsTheStoredNumbersAndWritesAnEditKeepingOtherSettings)
{
    // Keys the panel does not show must come through its write unchanged.
    setPreferenceData({{"defaultQuoteValidToDays", qint64(30)},
                       {"defaultInvoiceDueInDays", qint64(7)},
                       {"unitPriceRounding", qint64(3)},
                       {"currencyRateRounding", qint64(6)},
                       {"salesApprovalEnabled", true},
                       {"approvalTeamID", qint64(4)},
                       {"supplierCategoryID", qint64(9)}});
    auto panel = showPanel<Panel>();
    EXPECT_EQ(texts(*panel), QStringList({"30", "7", "3", "6"}));
    screenshot(panel->view(), QStringLiteral("ZVBRDocumentSettingsPreferenceViewController"));

    panel->invoiceDaysTextField()->setText(QStringLiteral("21"));
    leave(panel);
    const QVariantMap stored = preferenceData();
    EXPECT_EQ(storedNumbers(), QVariantList({qint64(30), qint64(21), qint64(3), qint64(6)}));
    EXPECT_EQ(stored.value("salesApprovalEnabled"), true);
    EXPECT_EQ(stored.value("approvalTeamID"), qint64(4));
    EXPECT_EQ(stored.value("supplierCategoryID"), qint64(9));
    // After the edit, document type 2 reads the invoice due days, 21.
    EXPECT_EQ(ZVBRLocalHelper::defaultValidToDaysForDocumentType(2), 21);
    EXPECT_EQ(ZVBRLocalHelper::unitPriceRounding(), 3);
}

TEST_F(DocumentSettingsPanelTest, FieldsTakeWholeNumbersInRangeAndAnEmptiedFieldSavesItsDefault)
{
    setPreferenceData({{"unitPriceRounding", qint64(3)}, {"currencyRateRounding", qint64(5)}});
    auto panel = showPanel<Panel>();
    QLineEdit *rounding = panel->unitPriceRoundingTextField();
    rounding->clear();
    // From "-1.5x" only the digits 1 and 5 are kept, giving "15".
    QTest::keyClicks(rounding, QStringLiteral("-1.5x"));
    EXPECT_EQ(rounding->text(), "15") << "no sign, point or letters";
    // The emptied currency rounding is stored as its default 4, not the 5 it held.
    panel->currencyRateRoundingTextField()->clear();
    leave(panel);
    EXPECT_EQ(storedNumbers().mid(2), QVariantList({qint64(10), qint64(4)}))
        << "15 places is more than a rounding scale takes; an emptied field is its default";
}

TEST_F(DocumentSettingsPanelTest, APanelNeverShownWritesNothing)
{
    setPreferenceData({{"defaultQuoteValidToDays", qint64(30)}});
    auto panel = std::make_shared<Panel>();
    // The view is loaded but never shown, so closing the pane must leave the stored map exactly as
    // set.
    panel->view();
    panel->paneWillClose();
    EXPECT_EQ(preferenceData(), QVariantMap({{"defaultQuoteValidToDays", qint64(30)}}));
}

TEST_F(DocumentSettingsPanelTest, IsMadeFromItsItemInTheTree)
{
    auto panel
        = panelFromTree<Panel>(QStringLiteral("ZVBRDocumentSettingsPreferenceViewController"));
    ASSERT_NE(panel, nullptr);
    // The view is loaded before the title is read.
    panel->view();
    EXPECT_EQ(panel->title(), "Document Settings");
}
