#include "PreferencePanelFixture.h"

#include "DLPObjectContext.h"
#include "GWTeam.h"
#include "GWUser.h"
#include "ZVBRCurrency.h"
#include "ZVBRCurrencyTextField.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRSalesApprovalPreferencePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include "TestSupport.h"

namespace {

using Panel = ZVBRSalesApprovalPreferencePanel;

class SalesApprovalPanelTest : public PreferencePanelFixture
{
protected:
    void SetUp() override
    {
        PreferencePanelFixture::SetUp();
        approvers = team("Approvers", false);
        team("Ada Admin", true);
        unnamed = team("", false);
        save();
    }

    std::shared_ptr<GWTeam> team(const char *name, bool isPrivate)
    {
        auto made = context().create<GWTeam>(QStringLiteral("Team"));
        made->setName(QString::fromLatin1(name));
        made->setIsUserPrivateTeam(isPrivate);
        return made;
    }

    static QStringList popUpTitles(Panel &panel)
    {
        QStringList titles;
        for (int i = 0; i < panel.approvalTeamPopUp()->count(); ++i)
            titles << panel.approvalTeamPopUp()->itemText(i);
        return titles;
    }

    static bool fieldsEnabled(Panel &panel)
    {
        return panel.approvalTeamPopUp()->isEnabled() && panel.marginTextField()->isEnabled()
            && panel.valueTextField()->isEnabled();
    }

    std::shared_ptr<GWTeam> approvers;
    std::shared_ptr<GWTeam> unnamed;
};

} // namespace

TEST_F(SalesApprovalPanelTest, OffersSharedTeamsByNameAndShowsApprovalOff)
{
    setPreferenceData({{"defaultQuoteValidToDays", qint64(30)}});
    auto panel = showPanel<Panel>();
    EXPECT_EQ(popUpTitles(*panel), QStringList({"", "Approvers", "Sales"}))
        << "no private team; a team without a name first";
    EXPECT_EQ(panel->approvalTeamPopUp()->itemData(1), approvers->teamID());
    EXPECT_FALSE(panel->enabledCheckbox()->isChecked());
    EXPECT_FALSE(panel->approvalTeamPopUp()->isEnabled());
    EXPECT_FALSE(panel->marginTextField()->isEnabled());
    EXPECT_EQ(panel->approvalTeamPopUp()->currentIndex(), -1);
    EXPECT_TRUE(panel->marginTextField()->text().isEmpty());
    screenshot(panel->view(), QStringLiteral("ZVBRSalesApprovalPreferencePanel-off"));
    leave(panel);
    EXPECT_EQ(
        preferenceData(),
        QVariantMap({{"defaultQuoteValidToDays", qint64(30)}, {"salesApprovalEnabled", false}}));
}

TEST_F(SalesApprovalPanelTest, SwitchingOnIsStoredAtOnceAndTeamAndThresholdsOnLeaving)
{
    setPreferenceData({{"supplierCategoryID", qint64(9)}});
    auto panel = showPanel<Panel>();
    panel->enabledCheckbox()->click();
    EXPECT_TRUE(ZVBRLocalHelper::salesApprovalEnabled()) << "stored at once";
    EXPECT_TRUE(fieldsEnabled(*panel));
    EXPECT_EQ(panel->approvalTeamPopUp()->currentIndex(), -1) << "no team stored yet";
    EXPECT_EQ(panel->marginTextField()->text(), "0");
    EXPECT_EQ(panel->valueTextField()->decimalValue(), dec("0"));

    panel->approvalTeamPopUp()->setCurrentIndex(1);
    panel->marginTextField()->setText(QStringLiteral("20"));
    panel->valueTextField()->setDecimalValue(dec("5000"));
    screenshot(panel->view(), QStringLiteral("ZVBRSalesApprovalPreferencePanel"));
    leave(panel);

    const QVariantMap stored = preferenceData();
    EXPECT_EQ(stored.value("supplierCategoryID"), qint64(9));
    EXPECT_EQ(stored.value("approvalTeamID").toLongLong(), approvers->teamID().toLongLong());
    EXPECT_EQ(decimalFromVariant(stored.value("approvalMarginThreshold")), dec("20"));
    EXPECT_EQ(ZVBRLocalHelper::approvalMarginThreshold(), dec("0.2"));
    EXPECT_EQ(ZVBRLocalHelper::approvalValueThreshold(), dec("5000"));
    EXPECT_FALSE(ZVBRLocalHelper::currentUserCanApproveSales()) << "Ada is not an approver";

    // Shown again: the stored choices.
    auto again = showPanel<Panel>();
    EXPECT_TRUE(again->enabledCheckbox()->isChecked());
    EXPECT_EQ(again->approvalTeamPopUp()->currentText(), "Approvers");
    EXPECT_EQ(again->marginTextField()->text(), "20");
    EXPECT_EQ(again->valueTextField()->decimalValue(), dec("5000"));
}

TEST_F(SalesApprovalPanelTest, SwitchingOffRemovesTeamAndThresholds)
{
    setPreferenceData({{"salesApprovalEnabled", true},
                       {"approvalTeamID", db->team->teamID().toLongLong()},
                       {"approvalMarginThreshold", qint64(15)},
                       {"approvalValueThreshold", qint64(1000)},
                       {"unitPriceRounding", qint64(3)}});
    EXPECT_TRUE(ZVBRLocalHelper::currentUserCanApproveSales());
    auto panel = showPanel<Panel>();
    EXPECT_EQ(panel->approvalTeamPopUp()->currentText(), "Sales");
    panel->enabledCheckbox()->click();
    EXPECT_FALSE(fieldsEnabled(*panel));
    EXPECT_EQ(panel->approvalTeamPopUp()->currentIndex(), -1);
    EXPECT_TRUE(panel->marginTextField()->text().isEmpty());
    leave(panel);
    EXPECT_EQ(preferenceData(),
              QVariantMap({{"salesApprovalEnabled", false}, {"unitPriceRounding", qint64(3)}}));

    auto again = showPanel<Panel>();
    again->enabledCheckbox()->click();
    EXPECT_EQ(again->approvalTeamPopUp()->currentIndex(), -1);
    EXPECT_EQ(again->marginTextField()->text(), "0");
    EXPECT_EQ(again->valueTextField()->decimalValue(), dec("0"));
}

TEST_F(SalesApprovalPanelTest, EmptyFieldsSaveZeroNoTeamSavesMinusOneAndBadTextKeepsTheStoredValue)
{
    setPreferenceData({{"salesApprovalEnabled", true},
                       {"approvalTeamID", qint64(0)},
                       {"approvalMarginThreshold", qint64(12)},
                       {"approvalValueThreshold", qint64(800)}});
    auto panel = showPanel<Panel>();
    EXPECT_EQ(panel->approvalTeamPopUp()->currentIndex(), -1) << "team 0: none";
    panel->marginTextField()->setText(QStringLiteral("lots"));
    emit panel->marginTextField()->editingFinished();
    EXPECT_EQ(panel->marginTextField()->text(), "12") << "unreadable: back to the stored margin";
    panel->marginTextField()->setText(QStringLiteral("-3"));
    panel->valueTextField()->clear();
    leave(panel);
    const QVariantMap stored = preferenceData();
    EXPECT_EQ(stored.value("approvalTeamID"), qint64(-1));
    EXPECT_EQ(decimalFromVariant(stored.value("approvalMarginThreshold")), dec("12"))
        << "a negative margin is not saved";
    EXPECT_EQ(decimalFromVariant(stored.value("approvalValueThreshold")), dec("0"));
}

TEST_F(SalesApprovalPanelTest, AThresholdIsTakenOnlyFromTextReadWhole)
{
    // Letters, an exponent or a sign inside or after the digits make no amount: the field
    // goes back to the stored threshold and the save keeps it. A leading point is read.
    const struct
    {
        const char *typed;
        std::optional<Decimal> stored;
    } cases[] = {
        {"10k", dec("800")}, {"1o0", dec("800")}, {"1e5", dec("800")},
        {"12-3", dec("800")}, {"5-", dec("800")}, {".75", dec("0.75")},
    };
    for (const auto &c : cases) {
        setPreferenceData({{"salesApprovalEnabled", true},
                           {"approvalTeamID", qint64(0)},
                           {"approvalValueThreshold", qint64(800)}});
        auto panel = showPanel<Panel>();
        ZVBRCurrencyTextField *field = panel->valueTextField();
        field->setText(QString::fromLatin1(c.typed));
        emit field->editingFinished();
        ZVBRCurrencyTextField shown;
        shown.setLocale(field->locale());
        shown.setCurrencyCode(QStringLiteral("AUD"));
        shown.setDecimalValue(c.stored);
        EXPECT_EQ(field->text(), shown.text()) << c.typed;
        field->setText(QString::fromLatin1(c.typed));
        leave(panel);
        EXPECT_EQ(decimalFromVariant(preferenceData().value("approvalValueThreshold")), c.stored)
            << c.typed;
    }
}

TEST_F(SalesApprovalPanelTest, IsMadeFromItsItemInTheTree)
{
    auto panel = panelFromTree<Panel>(QStringLiteral("ZVBRSalesApprovalPreferencePanel"));
    ASSERT_NE(panel, nullptr);
    panel->view();
    EXPECT_EQ(panel->title(), "Sales Approval");
}

TEST_F(SalesApprovalPanelTest, ThresholdsTypedInTheUsersNumberFormAreStored)
{
    // Typed key by key as the user's locale writes numbers, with its groups and decimal mark.
    for (const char *name : {"de_DE", "fr_CH", "de_CH", "en_IN", "en_US", "ar_EG"}) {
        SCOPED_TRACE(name);
        const QLocale locale{QString::fromLatin1(name)};
        QLocale::setDefault(locale);
        setPreferenceData({{"salesApprovalEnabled", true}, {"approvalTeamID", qint64(0)}});
        auto panel = showPanel<Panel>();
        panel->view()->activateWindow();
        QLineEdit *margin = panel->marginTextField();
        margin->setFocus(Qt::TabFocusReason);
        margin->selectAll();
        TestSupport::typeText(margin, locale.toString(12.5, 'f', 1));
        QTest::keyClick(margin, Qt::Key_Tab);
        QLineEdit *value = panel->valueTextField();
        value->setFocus(Qt::TabFocusReason);
        value->selectAll();
        const QString typedValue = locale.toString(1234567.5, 'f', 2);
        TestSupport::typeText(value, typedValue);
        QTest::keyClick(value, Qt::Key_Tab);
        leave(panel);
        EXPECT_EQ(decimalFromVariant(preferenceData().value("approvalMarginThreshold")), dec("12.5"))
            << locale.toString(12.5, 'f', 1).toStdString();
        EXPECT_EQ(decimalFromVariant(preferenceData().value("approvalValueThreshold")), dec("1234567.5"))
            << typedValue.toStdString();
    }
}

// The value threshold is in the primary currency (AUD here): shown and read in it in every
// locale, in the locale's number form, never as the locale's own currency.
TEST_F(SalesApprovalPanelTest, TheValueThresholdShowsAndReadsThePrimaryCurrencyInEveryLocale)
{
    ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD");
    const struct
    {
        const char *locale;
        const char16_t *shown; // 5000
        const char16_t *typed;
        const char *stored; // the threshold after leaving the panel
        const char16_t *shownAgain;
    } cases[] = {
        {"en_GB", u"A$5,000.00", u"7,500.5", "7500.5", u"A$7,500.50"},
        {"en_GB", u"A$5,000.00", u"A$7,500", "7500", u"A$7,500.00"},
        {"en_GB", u"A$5,000.00", u"\u00a37,500", "5000", u"A$5,000.00"},
        {"de_CH", u"5\u2019000.00\u00a0AU$", u"7\u2019500.50", "7500.5", u"7\u2019500.50\u00a0AU$"},
        {"de_CH", u"5\u2019000.00\u00a0AU$", u"7\u2019500 CHF", "5000", u"5\u2019000.00\u00a0AU$"},
        {"ja_JP", u"A$5,000.00", u"7,500", "7500", u"A$7,500.00"},
        {"ja_JP", u"A$5,000.00", u"\uffe57,500", "5000", u"A$5,000.00"},
        {"en_AU", u"$5,000.00", u"$7,500", "7500", u"$7,500.00"},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(std::string(c.locale) + " " + typed.toStdString());
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        setPreferenceData({{"salesApprovalEnabled", true},
                           {"approvalTeamID", qint64(0)},
                           {"approvalValueThreshold", qint64(5000)}});
        auto panel = showPanel<Panel>();
        panel->view()->activateWindow();
        ZVBRCurrencyTextField *field = panel->valueTextField();
        EXPECT_EQ(field->text(), QString::fromUtf16(c.shown));
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        TestSupport::typeText(field, typed);
        QTest::keyClick(field, Qt::Key_Tab);
        leave(panel);
        EXPECT_EQ(decimalFromVariant(preferenceData().value("approvalValueThreshold")),
                  dec(c.stored));
        auto again = showPanel<Panel>();
        EXPECT_EQ(again->valueTextField()->text(), QString::fromUtf16(c.shownAgain));
        leave(again);
    }
}
