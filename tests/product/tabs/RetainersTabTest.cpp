#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "ClassRegistry.h"
#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "ZVBRBidrellStackView.h"
#include "ZVBRContact.h"
#include "ZVBRDialogController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRPayment.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRetainerPaymentSummaryViewController.h"
#include "ZVBRRetainerPaymentTableViewController.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

namespace {

class RetainersTabTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        addCurrency("USD", "0.5");
    }
    void TearDown() override
    {
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
    }
    std::shared_ptr<ZVBRRetainerPayment> retainer(const std::shared_ptr<DLPObject> &contact,
                                                  const char *amount, const char *currency)
    {
        auto made = ZVBRRetainerPayment::createRetainerPaymentForContact(contact, nullptr);
        made->setCurrencyCode(QString::fromLatin1(currency));
        made->setPaymentAmount(dec(amount));
        EXPECT_TRUE(made->saveChanges());
        return made;
    }
    std::shared_ptr<ZVBRRetainerPaymentSummaryViewController>
    tab(const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
    {
        auto made = ZVBRRetainerPaymentSummaryViewController::initWithBridgingObject(object);
        made->view()->resize(900, 420);
        made->view()->show();
        return made;
    }
    static QString money(const char *amount, const char *currency)
    {
        return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(QString::fromLatin1(currency))
            .stringFromNumber(dec(amount));
    }
    static bool exists(const std::shared_ptr<ZVBRRetainerPayment> &retainer)
    {
        return ZVBRRetainerPayment::retainerPaymentWithID(retainer->retainerPaymentID()) != nullptr;
    }
};

TEST_F(RetainersTabTest, BalanceIsWhatIsLeftPerCurrencyPrimaryFirst)
{
    auto shown = tab(ZVBRContact::contactForObject(db->person));
    auto table = shown->retainerTable();
    EXPECT_EQ(table->balanceLabel()->text(), money("0", "AUD")) << "no retainers";

    // Met first, the second currency still follows the primary one.
    auto dollars = retainer(db->person, "50", "USD");
    retainer(db->person, "100", "AUD");
    table->refreshData();
    EXPECT_EQ(table->tableData().size(), 2);
    EXPECT_EQ(table->balanceLabel()->text(), money("100", "AUD") + " & " + money("50", "USD"));

    // Drawn down to nothing, a retainer still names its currency.
    ASSERT_TRUE(ZVBRPayment::createPaymentForDocument(nullptr, dollars));
    table->refreshData();
    EXPECT_EQ(table->balanceLabel()->text(), money("100", "AUD") + " & " + money("0", "USD"));

    QCoreApplication::processEvents();
    TestSupport::saveScreenshot(shown->view(),
                                QStringLiteral("ZVBRRetainerPaymentSummaryViewController"));
}

TEST_F(RetainersTabTest, RemovingARetainerAsksAndTakesItsPaymentsAlong)
{
    auto held = retainer(db->person, "300", "AUD");
    auto drawn = ZVBRPayment::createPaymentForDocument(nullptr, held);
    ASSERT_TRUE(drawn);
    auto shown = tab(ZVBRContact::contactForObject(db->person));
    auto table = shown->retainerTable();
    table->selectRetainerPayment(held);
    ASSERT_TRUE(table->selectedRetainerPayment());
    EXPECT_EQ(shown->selectedObject()->retainerPaymentID(), held->retainerPaymentID())
        << "the tab follows";

    // Asked first: a deletion cannot be undone, and a slip of the button would lose the data.
    ScriptedInteraction script;
    script.pressButton(QStringLiteral("Cancel"));
    table->removeButton()->click();
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_TRUE(script.alerts().at(0).alert.informativeText.contains(
        QStringLiteral("payment drawn from it")));
    EXPECT_TRUE(exists(held));
    EXPECT_TRUE(ZVBRPayment::paymentWithID(drawn->paymentID()));

    script.pressButton(QStringLiteral("Delete"));
    table->removeButton()->click();
    EXPECT_FALSE(exists(held));
    EXPECT_FALSE(ZVBRPayment::paymentWithID(drawn->paymentID()));
    EXPECT_TRUE(table->tableData().isEmpty());
}

TEST_F(RetainersTabTest, AddingOnAJobOffersItsPartiesAndOnAPartyOpensTheEditor)
{
    auto projectTab = tab(ZVBRObjective::initForProject(db->project));
    QMenu *menu = projectTab->retainerTable()->addMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), "New retainer payment for");
    QStringList entries;
    for (QAction *action : menu->actions().at(0)->menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QStringList expected;
    for (const auto &organization : db->project->organizations())
        expected << organization->name();
    expected << QStringLiteral("-");
    for (const auto &person : db->project->contacts())
        expected << person->name();
    EXPECT_EQ(entries, expected);

    auto partyTab = tab(ZVBRContact::contactForObject(db->person));
    auto table = partyTab->retainerTable();
    EXPECT_FALSE(table->addMenu());
    const auto before = ZVBRRetainerPayment::retainerPaymentsForObject(db->person).size();
    table->addButton()->click();
    auto dialog = table->openDialog();
    ASSERT_TRUE(dialog) << "the editor opens at once";
    EXPECT_EQ(ZVBRRetainerPayment::retainerPaymentsForObject(db->person).size(), before + 1);
    // Closed without an amount: the new retainer is not kept.
    dialog->closeWithResult(1);
    ScreenTest::runPostedEvents();
    EXPECT_EQ(ZVBRRetainerPayment::retainerPaymentsForObject(db->person).size(), before);
    EXPECT_EQ(table->tableData().size(), before);
}

// A menu takes an ampersand for the mark of a shortcut; the parties' names are shown as written
// all the same. What a menu item shows is its text with those marks taken out (iconText).
TEST_F(RetainersTabTest, TheAddMenuShowsThePartiesNamesAsWritten)
{
    const struct
    {
        const char *organization;
        const char *person;
    } names[] = {
        {"Smith & Sons", "Ann & Bob Lee"},
        {"A&B Joinery", "&Co"},
        {"Ωμέγα & Σία", "李 && 王"},
    };
    for (const auto &name : names) {
        auto organization = context().create<GWOrganization>(QStringLiteral("Organization"));
        organization->setName(QString::fromUtf8(name.organization));
        auto person = context().create<GWContact>(QStringLiteral("Contact"));
        person->setName(QString::fromUtf8(name.person));
        save();
        ASSERT_TRUE(context().linkObject(organization, db->project));
        ASSERT_TRUE(context().linkObject(person, db->project));
        save();
    }
    auto projectTab = tab(ZVBRObjective::initForProject(db->project));
    QMenu *menu = projectTab->retainerTable()->addMenu();
    ASSERT_TRUE(menu);
    QStringList shown;
    for (QAction *action : menu->actions().at(0)->menu()->actions())
        shown << action->iconText();
    for (const auto &name : names) {
        for (const char *written : {name.organization, name.person})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(written)))
                << written << " among " << shown.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(RetainersTabTest, TheRecordTabMakesTheMoneyTabsOfPartiesAndProjects)
{
    std::unique_ptr<ZVBRBidrellStackView> stack(
        ClassRegistry::shared().create<ZVBRBidrellStackView>(
            QStringLiteral("ZVBRBidrellStackView")));
    stack->awakeFromNibIfNeeded();
    for (const std::shared_ptr<DLPObject> &record :
         {std::shared_ptr<DLPObject>(db->person), std::shared_ptr<DLPObject>(db->project)}) {
        stack->setModel(record);
        bool finance = false;
        bool retainers = false;
        for (const auto &item : stack->navItems()) {
            finance = finance
                || std::dynamic_pointer_cast<ZVBRIncomingPaymentSummaryViewController>(item);
            retainers = retainers
                || std::dynamic_pointer_cast<ZVBRRetainerPaymentSummaryViewController>(item);
        }
        EXPECT_TRUE(finance) << record->entityName().toStdString();
        EXPECT_TRUE(retainers) << record->entityName().toStdString();
    }
}

} // namespace
