/*
 * Tests for the window-quoting job screens: the Job Statistics view and the Budget view, both
 * opened over an opportunity's objective and backed by its job statistics record. The fixture
 * builds installation systems and priced products, opens a view of a given size, and drives its
 * fields either by real key presses or by setting text and emitting editingFinished. The tests
 * then reload the job through job() to check what the screens stored. They cover saving on each
 * edit, two screens editing one job, a refused save, parsing and formatting in several locales,
 * currency conversion, tax labels, the product chooser and the navigation tab. TearDown flushes
 * pending deletions before the base fixture's own teardown runs.
 */
#include "TestSupport.h"
#include "ProductFixture.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"

#include "ClassRegistry.h"
#include "FigureCells.h"
#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWOpportunity.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "NumberReader.h"
#include "Screenshots.h"
#include "ZVBRBidrellStackView.h"
#include "ZVBRContact.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItem.h"
#include "ZVBRDocument.h"
#include "ZVBRCurrency.h"
#include "ZVBRLumafenContractExclusion.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRLumafenInstallationSystem.h"
#include "ZVBRLumafenObjectiveBudgetViewController.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRLumafenObjectiveStatisticsViewController.h"
#include "ZVBRNavigationViewController.h"
#include "ZVBRObjective.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRTax.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace {

using H = ZVBRLumafenHelper;
using Budget = ZVBRLumafenObjectiveBudgetViewController;

// Fixture shared by every test here: helpers that create data, open views and type into fields,
// plus teardown that flushes pending deletions.
class LumafenJobScreensTest : public ProductFixture
{
protected:
    // The order matters: pending events and deferred deletes must run before
    // ProductFixture::TearDown, or objects released with deleteLater would be deleted after the
    // database and application state they use are gone.
    void TearDown() override
    {
        // A closed chooser lets itself go on the next turn of the event loop: give it that
        // turn while the application is still whole.
        QCoreApplication::processEvents();
        // DeferredDelete events are delivered explicitly, because processEvents called outside a
        // running event loop does not run pending deleteLater deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProductFixture::TearDown();
    }

    // Builds the objective for the fixture's opportunity; show() hands this to each view as its
    // bridging object.
    std::shared_ptr<ZVBRObjective> objective() const
    {
        return ZVBRObjective::initForOpportunity(db->opportunity);
    }
    // The job statistics record for the fixture's opportunity. Tests call this again after edits
    // to check what the screens stored.
    std::shared_ptr<ZVBRLumafenObjectiveStatistics> job() const
    {
        return ZVBRLumafenObjectiveStatistics::initForModel(db->opportunity);
    }

    // Creates and saves an installation system of the given kind; inactive ones are used to check
    // that retired systems are left out of the pop-ups.
    std::shared_ptr<ZVBRLumafenInstallationSystem> system(const char *name, const char *typeCode,
                                                          bool active = true)
    {
        auto made = std::make_shared<ZVBRLumafenInstallationSystem>();
        made->setName(QString::fromLatin1(name));
        made->setTypeCode(QString::fromLatin1(typeCode));
        made->setActive(active);
        EXPECT_TRUE(made->saveChanges());
        return made;
    }

    // A sold product or service that costs `cost` a unit, in the grouping when one is given.
    std::shared_ptr<ZVBRProductService> priced(const char *name, const char *cost,
                                               qint64 typeCode = 2,
                                               std::optional<qint64> groupingID = std::nullopt)
    {
        // Type code 2 is the default here; the labour, fitting and delivery services in the Budget
        // tests pass 3.
        auto product = makeProduct(QString::fromLatin1(name), typeCode);
        product->setBuyPrice(D(cost));
        product->setIsSold(true);
        if (groupingID)
            product->setProductGroupingID(*groupingID);
        // The product is saved to the connector map first and then through the fixture's save(); a
        // failure in either is reported but does not stop the test.
        EXPECT_TRUE(product->saveToConnectorMap());
        EXPECT_TRUE(save());
        return product;
    }

    // Opens View over the objective at a fixed size and shows it, so layout-dependent checks and
    // screenshots see a real window.
    template<class View> std::shared_ptr<View> show(int width, int height)
    {
        auto view = View::initWithBridgingObject(objective());
        EXPECT_TRUE(view);
        view->view()->resize(width, height);
        view->view()->show();
        return view;
    }

    // Keys typed into the field over what it shows, then Return.
    static void typeInto(QLineEdit *field, const char *text)
    {
        field->setFocus();
        field->selectAll();
        TestSupport::typeText(field, QString::fromLatin1(text));
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Unlike typeInto, this sends no focus or key events and no Return: the text is set, marked
    // modified as a typed edit would be, and editingFinished is emitted directly, so only the
    // view's reaction to a finished edit is exercised.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        // The field is flagged as modified so the edit counts as the user's own, as it would after
        // real typing.
        field->setModified(true);
        emit field->editingFinished();
    }

    static QStringList titles(const QComboBox *popUp) { return TestSupport::itemTitles(popUp); }
    // Column 0 is the name column in the Budget item tables, so most checks read it by default.
    static QStringList column(QTableView *table, int column = 0)
    {
        return TestSupport::columnTexts(table, column);
    }

    // Reads a Budget label by its object name, so the totals can be checked in the form in which
    // they are displayed.
    static QString text(Budget &budget, const char *label)
    {
        return budget.labelNamed(QString::fromLatin1(label))->text();
    }

    // The product chosen by name in the list's chooser, which is then closed with `result`.
    static void chooseInto(Budget &budget, Budget::ItemList list, const char *name, qint64 result)
    {
        // Pressing Add on the list opens the product chooser that the budget then exposes through
        // productChooser().
        budget.tableControlAction(list, Budget::AddSegment);
        auto chooser = budget.productChooser();
        ASSERT_TRUE(chooser);
        int row = -1;
        // The loop keeps the last row whose name matches, so with duplicate names the lowest one
        // in the list is chosen.
        for (int i = 0; i < chooser->tableData().size(); ++i) {
            if (chooser->tableData().at(i)->name() == QLatin1String(name))
                row = i;
        }
        // A fatal assertion in a helper returns only from the helper; the calling test goes on,
        // with the failure recorded.
        ASSERT_GE(row, 0) << name << " is offered";
        chooser->selectRows({row});
        chooser->closeWithResult(result);
    }
};

// ---- Job statistics

TEST_F(LumafenJobScreensTest, StatisticsShowTheJobAndSaveEveryEditAtOnce)
{
    // Two active framing systems and one retired one, plus one system of each other kind, so each
    // pop-up can be checked for which systems it offers.
    system("Aluminium sliding", "framing");
    const auto timber = system("Timber casement", "framing");
    // Created inactive, so it must be missing from the framing pop-up listed below.
    system("Retired frame", "framing", false);
    const auto glazing = system("Double glazed argon", "glazing");
    system("6 star", "energy");
    system("BAL-29", "bushfire");
    {
        auto stored = job();
        ASSERT_TRUE(stored);
        stored->setNumberOfWindows(D("8"));
        stored->setFrameArea(D("12.5"));
        stored->setGlassArea(D("10"));
        stored->setSingleGlazedArea(D("5"));
        stored->setAluminiumCostValue(D("1500"));
        stored->setFramingSystem(timber);
        EXPECT_TRUE(stored->saveChanges());
    }

    // The job is saved before the view opens, so every field is filled from the stored record.
    auto view = show<ZVBRLumafenObjectiveStatisticsViewController>(720, 420);
    EXPECT_EQ(view->title(), QStringLiteral("Job Statistics"));
    EXPECT_TRUE(view->image().isNull());
    const auto field
        = [&](const char *key) { return view->textFieldForKey(QString::fromLatin1(key)); };
    EXPECT_EQ(field("numberOfWindows")->text(), QStringLiteral("8"));
    EXPECT_EQ(field("frameArea")->text(), QStringLiteral("12.5"));
    EXPECT_EQ(field("glassArea")->text(), QStringLiteral("10"));
    EXPECT_EQ(field("singleGlazedArea")->text(), QStringLiteral("5"));
    EXPECT_EQ(field("doubleGlazedArea")->text(), QStringLiteral("5"));
    // A stored value of 5 single-glazed from 10 glass gives the 5 double-glazed above; a value
    // never set shows as 0 rather than empty.
    EXPECT_EQ(field("numberOfGlassPanels")->text(), QStringLiteral("0")) << "missing values show 0";
    EXPECT_EQ(field("aluminiumCost")->text(), QStringLiteral("$1,500.00"));
    EXPECT_EQ(field("hardwareCost")->text(), QStringLiteral("$0.00"));
    // Expected order: the placeholder, an empty separator entry, then the active framing systems
    // sorted by name; the retired frame and systems of other kinds are absent.
    auto *framing = view->popUpForTypeCode(QStringLiteral("framing"));
    EXPECT_EQ(titles(framing),
              QStringList({"No system selected...", "", "Aluminium sliding", "Timber casement"}))
        << "active systems of the kind, by name";
    EXPECT_EQ(framing->currentText(), QStringLiteral("Timber casement"));
    EXPECT_EQ(view->popUpForTypeCode(QStringLiteral("glazing"))->currentText(),
              QStringLiteral("No system selected..."));
    EXPECT_EQ(view->popUpForTypeCode(QStringLiteral("energy"))->currentText(),
              QStringLiteral("No rating selected..."));
    EXPECT_EQ(view->popUpForTypeCode(QStringLiteral("bushfire"))->currentText(),
              QStringLiteral("No level selected..."));

    // The glass areas keep each other whole, on screen at once.
    type(field("glassArea"), QStringLiteral("12"));
    // Glass 12 with single-glazed still 5 gives double-glazed 12 − 5 = 7.
    EXPECT_EQ(field("doubleGlazedArea")->text(), QStringLiteral("7"));
    type(field("doubleGlazedArea"), QStringLiteral("9"));
    // Double-glazed 9 out of glass 12 leaves single-glazed 12 − 9 = 3, and that value is already
    // stored when job() reloads.
    EXPECT_EQ(field("singleGlazedArea")->text(), QStringLiteral("3"));
    EXPECT_EQ(job()->singleGlazedArea(), D("3")) << "saved at once";
    type(field("factoryLabourHours"), QStringLiteral("14.5"));
    type(field("hardwareCost"), QStringLiteral("$2,300.50"));
    // An empty number field removes the value, and it reads back as 0 below.
    type(field("numberOfWindows"), QString());

    auto *glazingPopUp = view->popUpForTypeCode(QStringLiteral("glazing"));
    glazingPopUp->setCurrentIndex(glazingPopUp->findText(QStringLiteral("Double glazed argon")));
    // The view is told of each programmatic selection change explicitly, because setCurrentIndex
    // alone is not treated as the user's choice here.
    view->popUpDidChange(glazingPopUp);
    framing->setCurrentIndex(0);
    view->popUpDidChange(framing);
    TestSupport::saveScreenshot(view->view(),
                                QStringLiteral("ZVBRLumafenObjectiveStatisticsViewController"));

    // A fresh load shows that every edit above, text and pop-up alike, has already been written
    // without an explicit save.
    auto stored = job();
    EXPECT_EQ(stored->glassArea(), D("12"));
    EXPECT_EQ(stored->doubleGlazedArea(), D("9"));
    EXPECT_EQ(stored->factoryLabourHours(), D("14.5"));
    EXPECT_EQ(stored->hardwareCostValue(), D("2300.5"));
    // The empty field was stored as no value, and no value reads as 0.
    EXPECT_EQ(stored->numberOfWindows(), D("0")) << "an empty field removes the value";
    ASSERT_TRUE(stored->glazingSystem());
    EXPECT_EQ(stored->glazingSystem()->installationSystemID(), glazing->installationSystemID());
    // Choosing index 0, the placeholder, stores no framing system at all.
    EXPECT_FALSE(stored->framingSystem()) << "the placeholder clears the choice";

    // Clearing the glass area clears all three.
    type(field("glassArea"), QString());
    // With glass area empty, single- and double-glazed are both derived as 0 and shown at once.
    EXPECT_EQ(field("doubleGlazedArea")->text(), QStringLiteral("0"));
    EXPECT_EQ(field("singleGlazedArea")->text(), QStringLiteral("0"));
    EXPECT_EQ(job()->doubleGlazedArea(), D("0"));
}

TEST_F(LumafenJobScreensTest, StatisticsKeepTheValueOfTextThatIsNoNumberAndARetiredChoice)
{
    auto retired = system("Old frame", "framing");
    {
        auto stored = job();
        stored->setFrameArea(D("6"));
        stored->setFramingSystem(retired);
        EXPECT_TRUE(stored->saveChanges());
    }
    // The system is retired only after the job has chosen it, so the job keeps a choice that the
    // pop-up no longer offers.
    retired->setActive(false);
    ASSERT_TRUE(retired->saveChanges());

    auto view = show<ZVBRLumafenObjectiveStatisticsViewController>(720, 420);
    // A retired system is not listed, so the pop-up falls back to the placeholder at index 0 even
    // though the job still refers to it.
    EXPECT_EQ(view->popUpForTypeCode(QStringLiteral("framing"))->currentIndex(), 0);
    type(view->textFieldForKey(QStringLiteral("frameArea")), QStringLiteral("six"));
    // "six" does not parse as a number, so the field goes back to the stored 6 and nothing is
    // saved.
    EXPECT_EQ(view->textFieldForKey(QStringLiteral("frameArea"))->text(), QStringLiteral("6"));
    view->view()->hide();
    auto stored = job();
    EXPECT_EQ(stored->frameArea(), D("6"));
    ASSERT_TRUE(stored->framingSystem()) << "the stored choice stays until the user picks another";
    EXPECT_EQ(stored->framingSystem()->name(), QStringLiteral("Old frame"));
}

// Two glazing systems named "Clear" (two users adding one each): the view shows the job's own,
// and choosing it again keeps it.
TEST_F(LumafenJobScreensTest, StatisticsShowTheJobsOwnSystemAmongSystemsOfOneName)
{
    system("Clear", "glazing");
    // Same name and kind as the system above; only the ID tells them apart, and the job stores
    // this second one.
    const auto own = system("Clear", "glazing");
    {
        auto stored = job();
        stored->setGlazingSystem(own);
        EXPECT_TRUE(stored->saveChanges());
    }
    auto view = show<ZVBRLumafenObjectiveStatisticsViewController>(720, 420);
    QComboBox *popUp = view->popUpForTypeCode(QStringLiteral("glazing"));
    // The pop-up entry carries the system ID as its data, so the selection lands on the job's own
    // system and not on the first one named "Clear".
    EXPECT_EQ(popUp->currentData(), QVariant(*own->installationSystemID()));
    view->popUpDidChange(popUp);
    view->view()->hide();
    ASSERT_TRUE(job()->glazingSystem());
    EXPECT_EQ(job()->glazingSystem()->installationSystemID(), own->installationSystemID());
}

// The job open in two screens at once (one user's two windows, or two users): each save
// writes what its own screen changed over the job as stored then, so neither screen's edits
// are lost when the other saves.
TEST_F(LumafenJobScreensTest, AJobOpenInTwoScreensKeepsTheEditsOfBoth)
{
    {
        auto stored = job();
        stored->setFrameArea(D("4"));
        stored->setAluminiumCostValue(D("100"));
        EXPECT_TRUE(stored->saveChanges());
    }
    // Both orders are run: which screen is edited first and which is hidden first. Each screen
    // changes a different field, so each save must merge into the stored job instead of
    // overwriting the other's edit.
    const struct
    {
        const char *first; // edited first and left first
        const char *second;
    } cases[] = {{"Job Statistics", "Budget"}, {"Budget", "Job Statistics"}};
    for (const auto &c : cases) {
        // Each pass types different values (6 and 20, then 7 and 30), so the second pass cannot
        // pass on values left from the first.
        const bool statisticsFirst = c.first == QLatin1String("Job Statistics");
        auto statistics = show<ZVBRLumafenObjectiveStatisticsViewController>(720, 420);
        auto budget = show<Budget>(900, 700);
        auto editStatistics = [&] {
            typeInto(statistics->textFieldForKey(QStringLiteral("frameArea")), statisticsFirst ? "6" : "7");
        };
        auto editBudget = [&] { typeInto(budget->marginPercentageTextField(), statisticsFirst ? "20" : "30"); };
        if (statisticsFirst) {
            editStatistics();
            editBudget();
            statistics->view()->hide();
            budget->view()->hide();
        } else {
            editBudget();
            editStatistics();
            budget->view()->hide();
            statistics->view()->hide();
        }
        // Frame area comes from the statistics screen and margin from the budget screen; both must
        // survive whichever screen saved last.
        auto stored = job();
        EXPECT_EQ(stored->frameArea().toString(), statisticsFirst ? "6" : "7") << c.first;
        EXPECT_EQ(stored->marginPercentage().toString(), statisticsFirst ? "20" : "30") << c.first;
        // Aluminium cost was set before either screen opened and neither touched it, so it must
        // stay 100 after both saves.
        EXPECT_EQ(stored->aluminiumCostValue().toString(), "100") << c.first;
    }
}

// Both job screens save every edit at once. One the database refuses (its disk full) is told,
// and the figure typed is kept: it goes with the next save that goes through.
TEST_F(LumafenJobScreensTest, AnEditTheDatabaseRefusesIsToldAndKeptForTheNextSave)
{
    // Outside Postgres the sample database is reopened from a file before the refusing store is
    // set up.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    const struct
    {
        const char *screen;
        // Each case opens its screen and returns two of its fields through the pointers: the field
        // whose save will be refused and a second field to edit afterwards.
        std::function<std::shared_ptr<ViewController>(QLineEdit **refused, QLineEdit **next)> open;
        std::function<QString()> stored;
    } cases[] = {
        {"Job Statistics",
         [this](QLineEdit **refused, QLineEdit **next) {
             auto view = show<ZVBRLumafenObjectiveStatisticsViewController>(720, 420);
             *refused = view->textFieldForKey(QStringLiteral("frameArea"));
             *next = view->textFieldForKey(QStringLiteral("numberOfWindows"));
             return view;
         },
         [this] { return job()->frameArea().toString(); }},
        {"Budget",
         [this](QLineEdit **refused, QLineEdit **next) {
             auto view = show<Budget>(900, 700);
             *refused = view->marginPercentageTextField();
             *next = view->discountPercentageTextField();
             return view;
         },
         [this] { return job()->marginPercentage().toString(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen);
        ScriptedInteraction script;
        QLineEdit *refused = nullptr;
        QLineEdit *next = nullptr;
        auto view = c.open(&refused, &next);
        ASSERT_TRUE(refused && next);
        // The scripted answer is queued before the edit so the alert raised by the failed save is
        // answered and does not block the test.
        script.acknowledge();
        {
            // The refusing store is active only inside this scope; the save triggered by typing 17
            // fails, and later saves go through again.
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            typeInto(refused, "17");
        }
        // Exactly one alert: the refused save is reported once and not repeated by the later
        // successful save.
        ASSERT_EQ(script.alerts().size(), 1) << "the user is told";
        EXPECT_EQ(script.alerts().first().alert.informativeText, QStringLiteral("The job could not be saved."));
        // Not stored yet, although the field still shows 17.
        EXPECT_NE(c.stored(), QStringLiteral("17"));
        EXPECT_EQ(refused->text(), QStringLiteral("17")) << "what was typed stays";
        // A second edit after the store accepts writes again; its save carries the earlier 17 with
        // it.
        typeInto(next, "3");
        EXPECT_EQ(c.stored(), QStringLiteral("17")) << "stored with the next save, once there is room";
        EXPECT_EQ(script.alerts().size(), 1);
        view->view()->hide();
    }
}

TEST_F(LumafenJobScreensTest, JobViewsAreMadeOnlyForObjectives)
{
    // A contact is not an objective, so neither view can be made for one and both initializers
    // return null.
    EXPECT_FALSE(ZVBRLumafenObjectiveStatisticsViewController::initWithBridgingObject(
        ZVBRContact::contactForObject(db->person)));
    EXPECT_FALSE(Budget::initWithBridgingObject(ZVBRContact::contactForObject(db->person)));
    auto onProject = ZVBRLumafenObjectiveStatisticsViewController::initWithBridgingObject(
        ZVBRObjective::initForProject(db->project));
    ASSERT_TRUE(onProject);
    // An objective made from a project resolves to that project's opportunity.
    EXPECT_EQ(onProject->opportunity(), db->project->opportunity());
    auto budget = Budget::initWithBridgingObject(objective());
    ASSERT_TRUE(budget);
    EXPECT_EQ(budget->title(), QStringLiteral("Budget"));
    EXPECT_EQ(budget->opportunity(), db->opportunity);
}

// ---- Budget

TEST_F(LumafenJobScreensTest, BudgetShowsTheCostsAndTotalsOfTheJob)
{
    // Type code 3 marks the three rate services; the seal uses the default type 2.
    const auto labour = priced("Factory labour", "60", 3);
    const auto fitting = priced("Frame fitting", "50", 3);
    const auto delivery = priced("Truck delivery", "80", 3);
    const auto seal = priced("Perimeter seal", "12.5");
    // The preferences wire the job to its rate services, a 200 minimum for installation, a 0.25
    // quote markup and the seal as a default item.
    ASSERT_TRUE(H::setLumafenPreferenceData(
        {{H::FactoryLabourRateServiceKey, labour->productServiceID()},
         {H::FrameInstallationRateServiceKey, fitting->productServiceID()},
         {H::DeliveryServiceKey, delivery->productServiceID()},
         {H::MinimumFrameInstallationValueKey, 200},
         {H::QuoteMarkupPercentageKey, toVariant(D("0.25"))},
         {H::DefaultProductIDsKey, QVariantList {seal->productServiceID()}}}));
    {
        auto stored = job();
        stored->setAluminiumCostValue(D("1000"));
        stored->setFactoryLabourHours(D("10"));
        stored->setFrameArea(D("3"));
        // A new job's additional items come seeded from the default product list, here a single
        // row for the seal; its units are then set to 2.
        QVariantList rows = stored->additionalLineItemData();
        ASSERT_EQ(rows.size(), 1) << "seeded from the default items";
        QVariantMap row = rows.first().toMap();
        row.insert(QStringLiteral("units"), 2);
        rows[0] = row;
        stored->setAdditionalLineItemData(rows);
        EXPECT_TRUE(stored->saveChanges());
    }

    auto budget = show<Budget>(1180, 640);
    EXPECT_EQ(text(*budget, "aluminiumCostLabel"), QStringLiteral("$1,000.00"));
    // Factory labour is the labour service's 60 an hour times 10 hours, 600.
    EXPECT_EQ(text(*budget, "factoryLabourCostLabel"), QStringLiteral("$600.00"));
    EXPECT_EQ(text(*budget, "deliveryCostLabel"), QStringLiteral("$80.00"));
    EXPECT_EQ(text(*budget, "commissioningCostLabel"), QStringLiteral("$0.00"));
    // Standard items are aluminium 1,000 + labour 600 + delivery 80 + commissioning 0 = 1,680.
    EXPECT_EQ(text(*budget, "standardItemsSubtotalLabel"), QStringLiteral("$1,680.00"));
    // Fitting at 50 per unit of frame area times 3 gives 150, below the 200 minimum, so 200 is
    // charged.
    EXPECT_EQ(text(*budget, "installationCostLabel"), QStringLiteral("$200.00"))
        << "the minimum applies";
    // The installation rate is the charged 200 spread over 3 units of frame area, 66.666… shown to
    // the cent.
    EXPECT_EQ(text(*budget, "installationRateLabel"), QStringLiteral("$66.67"));
    EXPECT_EQ(column(budget->itemsTableView(Budget::AdditionalItems)),
              QStringList({"Perimeter seal"}))
        << "a seeded row shows its product's name";
    // The seal at 12.50 times 2 units.
    EXPECT_EQ(text(*budget, "additionalItemsSubtotalLabel"), QStringLiteral("$25.00"));
    // 1,680 of standard items + 25 of additional items.
    EXPECT_EQ(text(*budget, "supplyWithoutFlyscreensCostTotalLabel"), QStringLiteral("$1,705.00"));
    // Supply without flyscreens, 1,705, plus installation, 200.
    EXPECT_EQ(text(*budget, "supplyAndInstallCostTotalLabel"), QStringLiteral("$1,905.00"));
    EXPECT_EQ(budget->marginPercentageTextField()->text(), QStringLiteral("25"))
        << "the default markup";

    // Margin 20 and discount 10: a cost of 1,705 sells for 1,841.40.
    type(budget->marginPercentageTextField(), QStringLiteral("20"));
    type(budget->discountPercentageTextField(), QStringLiteral("10"));
    // 1,705 × 1.20 = 2,046, then 10 % off gives 1,841.40: the margin is added on top of cost and
    // the discount is taken from the result.
    EXPECT_EQ(text(*budget, "supplyWithoutFlyscreensSaleTotalLabel"), QStringLiteral("$1,841.40"));
    EXPECT_EQ(job()->marginPercentage(), D("20"));
    EXPECT_EQ(job()->discountPercentage(), D("10"));

    // A renamed row keeps its own name; units and cost edits move every total.
    QAbstractItemModel *items = budget->itemsTableView(Budget::AdditionalItems)->model();
    // Column 0 is the row's name; once renamed, the row shows its own name instead of its
    // product's.
    ASSERT_TRUE(items->setData(items->index(0, 0), QStringLiteral("Seal, grey"), Qt::EditRole));
    // Column 2 is the unit cost: 20 × 2 units gives 40 in the total column, column 3.
    ASSERT_TRUE(items->setData(items->index(0, 2), QStringLiteral("20"), Qt::EditRole));
    EXPECT_EQ(column(budget->itemsTableView(Budget::AdditionalItems)), QStringList({"Seal, grey"}));
    EXPECT_EQ(column(budget->itemsTableView(Budget::AdditionalItems), 3), QStringList({"$40.00"}));
    EXPECT_EQ(text(*budget, "additionalItemsSubtotalLabel"), QStringLiteral("$40.00"));
    // Standard 1,680 plus the new additional subtotal of 40.
    EXPECT_EQ(text(*budget, "supplyWithoutFlyscreensCostTotalLabel"), QStringLiteral("$1,720.00"));
    // Column 1 is units; "two" does not parse, so the stored value stays 2.
    ASSERT_TRUE(items->setData(items->index(0, 1), QStringLiteral("two"), Qt::EditRole));
    EXPECT_EQ(budget->itemValue(Budget::AdditionalItems, 0, QStringLiteral("units")),
              toVariant(D("2")))
        << "text that is no number changes nothing";
    TestSupport::saveScreenshot(budget->view(),
                                QStringLiteral("ZVBRLumafenObjectiveBudgetViewController"));

    // A cleared margin is stored as 0, not reset to the default.
    type(budget->marginPercentageTextField(), QString());
    // An empty margin field stores and shows 0, not the 25 default markup.
    EXPECT_EQ(budget->marginPercentageTextField()->text(), QStringLiteral("0"));
    EXPECT_EQ(job()->marginPercentage(), D("0"));
}

// Budget items read as the editor shows them: unit costs by the unit-price rounding (four
// places here), totals by the currency's with grouping, percentages to two decimals; an edited
// cell starts from the bare number.
TEST_F(LumafenJobScreensTest, BudgetFiguresAreFormattedAsTheEditorShowsThem)
{
    // Unit costs are set to round to four places, so 2.34567 shows as 2.3457 and not at the
    // currency's two places.
    setPreference(QStringLiteral("unitPriceRounding"), 4);
    {
        auto stored = job();
        stored->setAdditionalLineItemData(QVariantList {QVariantMap {
            {QStringLiteral("name"), QStringLiteral("Seal")},
            {QStringLiteral("units"), toVariant(D("1234.5"))},
            {QStringLiteral("unitCost"), toVariant(D("2.34567"))}}});
        stored->setMarginPercentage(D("33.333333"));
        EXPECT_TRUE(stored->saveChanges());
    }
    auto budget = show<Budget>(1180, 640);
    const QAbstractItemModel *items = budget->itemsTableView(Budget::AdditionalItems)->model();
    using namespace FigureCells;
    // Each cell lists its table, row, column title, the text shown and, where given, the bare
    // number an opened editor starts from.
    const QList<Cell> cells {
        {"additional items", items, 0, "Units", quantityText("1234.5"), "1234.5"},
        {"additional items", items, 0, "Unit cost", unitPriceText("2.3457"), "2.34567"},
        {"additional items", items, 0, "Total cost", amountText("2895.73")},
    };
    // The total is 1,234.5 × 2.34567 = 2,895.729615, shown as 2,895.73 with the currency's
    // rounding and grouping.
    const QStringList problems = mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // 33.333333 is shown to two decimals, 33.33.
    EXPECT_EQ(budget->marginPercentageTextField()->text(), QStringLiteral("33.33"));
}

// In Germany a Units cell shows "1,125": opened with F2 and accepted unchanged it keeps 1.125
// units, and a unit cost typed "2.5" (no number there) is told and changes nothing. Every
// figure cell of the Budget reads what is typed in the user's form, in Germany, Australia and
// France.
TEST_F(LumafenJobScreensTest, BudgetFigureCellsReadWhatIsTypedInTheUsersForm)
{
    const QLocale before;
    // The default locale is changed for each pass and restored after the loop, since it is global
    // and later tests depend on it.
    for (const char *name : {"de_DE", "en_AU", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        {
            auto stored = job();
            stored->setAdditionalLineItemData(QVariantList {QVariantMap {
                {QStringLiteral("name"), QStringLiteral("Seal")},
                {QStringLiteral("units"), toVariant(D("1.125"))},
                {QStringLiteral("unitCost"), toVariant(D("12.5"))}}});
            ASSERT_TRUE(stored->saveChanges());
        }
        ScriptedInteraction script;
        auto budget = show<Budget>(1180, 640);
        QTableView *table = budget->itemsTableView(Budget::AdditionalItems);
        const auto units = [&] {
            return decimalFromVariant(budget->itemValue(Budget::AdditionalItems, 0, QStringLiteral("units")));
        };
        const auto unitCost = [&] {
            return decimalFromVariant(budget->itemValue(Budget::AdditionalItems, 0, QStringLiteral("unitCost")));
        };
        const QModelIndex unitsCell = table->model()->index(0, 1);
        table->setFocus();
        table->setCurrentIndex(unitsCell);
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(unitsCell));
        ASSERT_TRUE(editor) << "F2 opens no field in the Units cell";
        // The editor opens with the plain number text for the current locale, and accepting it
        // unchanged must not reread a group separator as a decimal mark.
        EXPECT_EQ(editor->text(), NumberReader::plainText(D("1.125")));
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the closed editor commit its value before the model is read.
        FigureCells::settle();
        EXPECT_EQ(units(), D("1.125")) << "accepted unchanged";

        // "2.5" is no number in Germany: told, nothing stored. Elsewhere it is 2.5.
        const bool germany = QLocale().decimalPoint() == QLatin1String(",");
        // The flag is true for any locale whose decimal mark is a comma, so fr_FR takes this
        // branch as well as de_DE; in both, "2.5" is not a number and an alert is expected.
        if (germany)
            script.acknowledge();
        // Column 2 is the unit cost; in comma locales the cost stays 12.5, elsewhere it becomes
        // 2.5.
        TestSupport::typeIntoCell(table, 0, 2, QStringLiteral("2.5"));
        QTest::keyClick(table->indexWidget(table->model()->index(0, 2)), Qt::Key_Return);
        FigureCells::settle();
        EXPECT_EQ(unitCost(), germany ? D("12.5") : D("2.5"));
        EXPECT_EQ(script.alerts().size(), germany ? 1 : 0);
        if (germany && !script.alerts().isEmpty()) {
            EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("\u201C2.5\u201D")))
                << script.alerts().first().alert.informativeText.toStdString();
        }

        // Lists the figure columns that were tried, so a change in the set of editable figure
        // cells shows up here.
        const QStringList tried = FigureCells::figureColumns(budget->view());
        EXPECT_EQ(tried, QStringList({QStringLiteral("additionalItemsTableView: Units"),
                                      QStringLiteral("additionalItemsTableView: Unit cost")}));
        const QStringList problems = FigureCells::typingProblems(budget->view(), QStringLiteral("Budget"), script);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        budget->view()->hide();
    }
    // Restores the default locale saved before the loop.
    QLocale::setDefault(before);
}

TEST_F(LumafenJobScreensTest, BudgetTaxShowsBesideEachSaleTotal)
{
    auto gst = std::make_shared<ZVBRTax>();
    gst->setName(QStringLiteral("GST"));
    gst->setRate(D("0.1"));
    gst->setIsCollected(true);
    gst->setActive(true);
    ASSERT_TRUE(gst->saveChanges());
    auto zero = std::make_shared<ZVBRTax>();
    zero->setName(QStringLiteral("Zero rated"));
    zero->setRate(D("0"));
    zero->setIsCollected(true);
    zero->setActive(true);
    ASSERT_TRUE(zero->saveChanges());

    auto budget = show<Budget>(1180, 640);
    QComboBox *taxes = budget->taxPopUp();
    // Both taxes are collected and active, so both appear in the pop-up.
    ASSERT_GE(taxes->findText(QStringLiteral("GST")), 0);
    taxes->setCurrentIndex(taxes->findText(QStringLiteral("GST")));
    budget->taxPopUpDidChange();
    // GST has a non-zero rate, so " + GST" follows each sale total.
    EXPECT_EQ(text(*budget, "supplySaleTotalTaxLabel"), QStringLiteral(" + GST"));
    EXPECT_EQ(text(*budget, "supplyAndInstallSaleTotalTaxLabel"), QStringLiteral(" + GST"));
    EXPECT_EQ(job()->tax()->taxID(), gst->taxID());
    taxes->setCurrentIndex(taxes->findText(QStringLiteral("Zero rated")));
    budget->taxPopUpDidChange();
    // A zero rate adds no text, but it is still the tax stored on the job.
    EXPECT_EQ(text(*budget, "supplySaleTotalTaxLabel"), QString())
        << "a tax of rate 0 adds no text";
    EXPECT_EQ(job()->tax()->taxID(), zero->taxID());
}

TEST_F(LumafenJobScreensTest, BudgetItemsComeFromTheChooserAndMoveTheExclusions)
{
    auto screens = std::make_shared<ZVBRProductGrouping>();
    screens->setName(QStringLiteral("Flyscreens"));
    screens->setActive(true);
    ASSERT_TRUE(screens->saveChanges());
    // The flyscreen grouping is registered in the preferences, so the Flyscreens list offers that
    // grouping's products and the exclusion tied to the grouping reacts to them.
    ASSERT_TRUE(
        H::setLumafenPreferenceData({{H::FlyscreenProductGroupingIDKey, *screens->groupingID()}}));
    auto exclusion = std::make_shared<ZVBRLumafenContractExclusion>();
    exclusion->setName(QStringLiteral("Flyscreen supply"));
    exclusion->setActive(true);
    exclusion->setProductGroupingID(*screens->groupingID());
    ASSERT_TRUE(exclusion->saveChanges());
    auto cleaning = std::make_shared<ZVBRLumafenContractExclusion>();
    cleaning->setName(QStringLiteral("Builder's clean"));
    cleaning->setActive(true);
    ASSERT_TRUE(cleaning->saveChanges());
    priced("Mesh flyscreen", "45", 2, *screens->groupingID());
    priced("Window film", "30");

    auto budget = show<Budget>(1180, 640);
    QTableView *exclusions = budget->contractExclusionsTableView();
    // Column 1 holds the exclusion names, sorted alphabetically; column 0 is the check box showing
    // whether each exclusion applies.
    EXPECT_EQ(column(exclusions, 1), QStringList({"Builder's clean", "Flyscreen supply"}));
    EXPECT_TRUE(budget->exclusionApplies(0));
    EXPECT_TRUE(budget->exclusionApplies(1));

    const auto choose = [&](Budget::ItemList list, const char *name, qint64 result) {
        chooseInto(*budget, list, name, result);
    };

    budget->tableControlAction(Budget::Flyscreens, Budget::AddSegment);
    ASSERT_TRUE(budget->productChooser());
    // The Flyscreens chooser offers only sold products in the flyscreen grouping.
    EXPECT_EQ(
        budget->productChooser()->predicateString(),
        QStringLiteral("isSold == YES AND productGroupingID == %1").arg(*screens->groupingID()));
    budget->productChooser()->close();

    // Result 0 closes the chooser as cancelled.
    choose(Budget::Flyscreens, "Mesh flyscreen", 0);
    EXPECT_TRUE(budget->rowsOfList(Budget::Flyscreens).isEmpty())
        << "a cancelled chooser adds nothing";
    choose(Budget::Flyscreens, "Mesh flyscreen", 1);
    EXPECT_EQ(column(budget->itemsTableView(Budget::Flyscreens)), QStringList({"Mesh flyscreen"}));
    EXPECT_EQ(text(*budget, "flyscreenItemsSubtotalLabel"), QStringLiteral("$45.00"));
    EXPECT_EQ(text(*budget, "supplyCostTotalLabel"), QStringLiteral("$45.00"));
    EXPECT_EQ(text(*budget, "supplyWithoutFlyscreensCostTotalLabel"), QStringLiteral("$0.00"));
    // Row 1 is the flyscreen exclusion; it stops applying once a product of its grouping is
    // quoted, and its check box shows unchecked.
    EXPECT_FALSE(budget->exclusionApplies(1)) << "quoting a flyscreen lifts the exclusion";
    EXPECT_EQ(
        exclusions->model()->data(exclusions->model()->index(1, 0), Qt::CheckStateRole).toInt(),
        int(Qt::Unchecked));

    choose(Budget::OptionalItems, "Window film", 1);
    EXPECT_EQ(column(budget->itemsTableView(Budget::OptionalItems)), QStringList({"Window film"}));
    // Supply cost is still just the 45 flyscreen.
    EXPECT_EQ(text(*budget, "supplyCostTotalLabel"), QStringLiteral("$45.00"))
        << "optional items are in no total";

    // Of several products chosen, the one at the selected row is added.
    budget->tableControlAction(Budget::OptionalItems, Budget::AddSegment);
    {
        auto chooser = budget->productChooser();
        ASSERT_TRUE(chooser);
        ASSERT_GE(chooser->tableData().size(), 2);
        // Two rows are selected, the first and the last.
        chooser->selectRows({0, int(chooser->tableData().size()) - 1});
        // The current index is moved to row 0 with NoUpdate so the selection is kept; the chooser
        // then adds only the product at that row.
        chooser->tableView()->selectionModel()->setCurrentIndex(chooser->tableView()->model()->index(0, 0),
                                                                QItemSelectionModel::NoUpdate);
        const QString atSelectedRow = chooser->tableData().at(0)->name();
        chooser->closeWithResult(1);
        EXPECT_EQ(column(budget->itemsTableView(Budget::OptionalItems)), QStringList({"Window film", atSelectedRow}));
    }

    // Remove needs a selected row.
    budget->tableControlAction(Budget::Flyscreens, Budget::RemoveSegment);
    // Without a selected row, Remove leaves the list unchanged.
    EXPECT_EQ(budget->rowsOfList(Budget::Flyscreens).size(), 1);
    budget->itemsTableView(Budget::Flyscreens)->selectRow(0);
    budget->tableControlAction(Budget::Flyscreens, Budget::RemoveSegment);
    EXPECT_TRUE(budget->rowsOfList(Budget::Flyscreens).isEmpty());
    // With no flyscreen quoted, the grouping's exclusion is re-applied right away, and the emptied
    // list is already stored.
    EXPECT_TRUE(budget->exclusionApplies(1)) << "the exclusion applies again at once";
    EXPECT_TRUE(job()->flyscreenLineItemData().isEmpty()) << "saved";
    EXPECT_EQ(job()->optionalLineItemData().size(), 2);
}

} // namespace

namespace {

// USD at 0.5: a labour service and a product each bought at 100 USD cost 200 AUD apiece. The
// Budget, with the film chosen into it, and the quote made from the job count the same 400,
// which is what the film and an hour of labour cost on an ordinary quote; a product whose
// currency has no rate is not added, and the user is told why.
TEST_F(LumafenJobScreensTest, AJobIsCostedInThePrimaryCurrencyWhateverItsProductsAreBoughtIn)
{
    // USD is given a rate of 0.5, so a cost of 100 USD converts to 100 ÷ 0.5 = 200 in the primary
    // currency.
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    usd->setActive(true);
    ASSERT_TRUE(usd->setRate(D("0.5")));
    ASSERT_TRUE(usd->saveChanges());
    const auto inUSD = [&](std::shared_ptr<ZVBRProductService> product) {
        product->setCurrencyCode(QStringLiteral("USD"));
        EXPECT_TRUE(product->saveToConnectorMap());
        EXPECT_TRUE(save());
        return product;
    };
    const auto labour = inUSD(priced("Factory labour", "100", 3));
    const auto film = inUSD(priced("Window film", "100"));
    auto eur = ZVBRCurrency::currencyWithCode(QStringLiteral("EUR"));
    eur->setActive(true);
    // EUR is active but has no rate, so a product bought in euros cannot be converted.
    ASSERT_TRUE(eur->setRate(std::nullopt));
    ASSERT_TRUE(eur->saveChanges());
    const auto tint = priced("Tint in euros", "100");
    tint->setCurrencyCode(QStringLiteral("EUR"));
    ASSERT_TRUE(tint->saveToConnectorMap());
    ASSERT_TRUE(save());
    // Markup 0 and margin 0 keep the sale figures equal to cost, leaving conversion as the only
    // thing that changes the numbers.
    ASSERT_TRUE(H::setLumafenPreferenceData(
        {{H::FactoryLabourRateServiceKey, labour->productServiceID()},
         {H::QuoteMarkupPercentageKey, 0}}));
    {
        auto stored = job();
        stored->setFactoryLabourHours(D("1"));
        stored->setMarginPercentage(D("0"));
        EXPECT_TRUE(stored->saveChanges());
    }

    auto budget = show<Budget>(1180, 640);
    const auto choose = [&](const char *name) {
        chooseInto(*budget, Budget::AdditionalItems, name, 1);
    };
    choose("Window film");
    // One hour of labour bought at 100 USD costs 200 after conversion.
    EXPECT_EQ(text(*budget, "factoryLabourCostLabel"), QStringLiteral("$200.00"));
    EXPECT_EQ(column(budget->itemsTableView(Budget::AdditionalItems), 2),
              QStringList({"$200.00"}));
    EXPECT_EQ(text(*budget, "additionalItemsSubtotalLabel"), QStringLiteral("$200.00"));
    EXPECT_EQ(text(*budget, "supplyWithoutFlyscreensCostTotalLabel"), QStringLiteral("$400.00"));

    {
        ScriptedInteraction script;
        script.acknowledge();
        // Choosing the euro product raises one alert that names the currency, and the row is not
        // added.
        choose("Tint in euros");
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("EUR")))
            << script.alerts().first().alert.informativeText.toStdString();
        // The list still holds only the film, so its cost is never read as if it were in another
        // currency.
        EXPECT_EQ(column(budget->itemsTableView(Budget::AdditionalItems)),
                  QStringList({"Window film"}))
            << "not added at a cost read as another currency's";
    }

    auto quote = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, db->opportunity, nullptr);
    ASSERT_TRUE(quote);
    // Builds the quote's lines from the job with the supply-only scope.
    job()->createAndAddLineItemsForDocument(
        quote, QString::fromLatin1(ZVBRLumafenObjectiveStatistics::SupplyOnlyScope));
    auto stored = ZVBRDocument::initWithEstimateID(quote->estimateID());
    ASSERT_TRUE(stored);
    // The quote reloaded by its ID costs film 200 + labour 200 = 400 in the primary currency, as
    // in the Budget.
    EXPECT_EQ(stored->costOfGoodsTotalInPrimaryCurrency(), D("400"))
        << stored->costOfGoodsTotalInPrimaryCurrency().toString().toStdString();
    for (const auto &line : stored->lineItems()) {
        if (line->name() == QLatin1String("Window film")
            || line->name() == QLatin1String("Factory labour")) {
            EXPECT_EQ(line->costOfGoodsTotalInPrimaryCurrency(), D("200"))
                << line->name().toStdString();
        }
    }

    // The same film and an hour of the same labour on an ordinary quote.
    auto ordinary = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, db->opportunity, nullptr);
    ASSERT_TRUE(ordinary);
    // The same two products on an ordinary quote, one unit each, for comparison.
    for (const auto &product : {film, labour}) {
        auto line = ZVBRLineItem::createLineItemForDocument(ordinary, product);
        ASSERT_TRUE(line);
        line->setUnits(D("1"));
    }
    // The ordinary quote also totals 400, so the job and an ordinary quote convert the same way.
    EXPECT_EQ(ordinary->costOfGoodsTotalInPrimaryCurrency(), D("400"));
}

TEST_F(LumafenJobScreensTest, TheObjectTabShowsTheJobScreensForUsersWithTheFeature)
{
    // The job screens are offered only to a user with this feature active.
    ASSERT_TRUE(
        ZVBRFeature::featureForID(QStringLiteral("ZVBR_Lumafen"))->setActive(true, db->user));
    std::unique_ptr<ZVBRBidrellStackView> tab(ClassRegistry::shared().create<ZVBRBidrellStackView>(
        QStringLiteral("ZVBRBidrellStackView")));
    ASSERT_TRUE(tab);
    // The view is loaded from its nib before the model is set and the tab is shown.
    tab->awakeFromNibIfNeeded();
    tab->setModel(db->opportunity);
    tab->resize(1200, 680);
    tab->show();
    auto navigation = tab->navigationViewController();
    ASSERT_TRUE(navigation);
    // Segment 1 shows the statistics screen and segment 2 the budget screen.
    navigation->segmentedControl()->setCurrentIndex(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVBRLumafenObjectiveStatisticsViewController>(
        navigation->shownViewController()));
    navigation->segmentedControl()->setCurrentIndex(2);
    auto budget = std::dynamic_pointer_cast<Budget>(navigation->shownViewController());
    ASSERT_TRUE(budget);
    // The budget's statistics are loaded as soon as the tab shows the budget.
    ASSERT_TRUE(budget->statistics()) << "the job is opened when the tab shows";
    TestSupport::saveScreenshot(tab.get(),
                                QStringLiteral("ZVBRLumafenObjectiveBudgetViewController-tab"));
}

} // namespace

TEST_F(LumafenJobScreensTest, FiguresTypedInTheUsersNumberFormAreTheJobsFigures)
{
    // Key by key, as each locale writes numbers: its groups, decimal mark and digits.
    const QLocale saved;
    // Locales are chosen for different group separators, decimal marks and digit forms, some of
    // them non-Latin digits.
    for (const char *name : {"de_DE", "fr_CH", "de_CH", "en_IN", "ar_EG"}) {
        SCOPED_TRACE(name);
        const QLocale locale{QString::fromLatin1(name)};
        QLocale::setDefault(locale);
        auto view = show<ZVBRLumafenObjectiveStatisticsViewController>(720, 420);
        const auto field = [&](const char *key) { return view->textFieldForKey(QString::fromLatin1(key)); };
        const auto typeKeys = [](QLineEdit *into, const QString &text) {
            into->setFocus();
            into->selectAll();
            TestSupport::typeText(into, text);
            QTest::keyClick(into, Qt::Key_Return);
        };
        // Each value is formatted by the locale itself, with grouping where it applies, and then
        // typed key by key into the field.
        typeKeys(field("frameArea"), locale.toString(1234.5, 'f', 1));
        typeKeys(field("factoryLabourHours"), locale.toString(14.25, 'f', 2));
        typeKeys(field("hardwareCost"), locale.toString(2300.5, 'f', 2));
        typeKeys(field("numberOfWindows"), locale.toString(12));
        view->view()->hide();
        auto budget = show<Budget>(900, 700);
        typeKeys(budget->marginPercentageTextField(), locale.toString(17.5, 'f', 1));
        budget->view()->hide();
        auto stored = job();
        EXPECT_EQ(stored->marginPercentage(), D("17.5")) << locale.toString(17.5, 'f', 1).toStdString();
        EXPECT_EQ(stored->frameArea(), D("1234.5")) << locale.toString(1234.5, 'f', 1).toStdString();
        EXPECT_EQ(stored->factoryLabourHours(), D("14.25"));
        EXPECT_EQ(stored->hardwareCostValue(), D("2300.5")) << locale.toString(2300.5, 'f', 2).toStdString();
        EXPECT_EQ(stored->numberOfWindows(), D("12"));
    }
    // The saved default locale is restored so later tests are unaffected.
    QLocale::setDefault(saved);
}

// A tax named with markup shows its name as written beside each sale total.
TEST_F(LumafenJobScreensTest, BudgetTaxNameShowsAsWritten)
{
    auto tax = std::make_shared<ZVBRTax>();
    tax->setName(QStringLiteral("<b>GST</b> & <i>levy</i>"));
    tax->setRate(D("0.1"));
    tax->setIsCollected(true);
    tax->setActive(true);
    ASSERT_TRUE(tax->saveChanges());
    auto budget = show<Budget>(1180, 640);
    QComboBox *taxes = budget->taxPopUp();
    ASSERT_GE(taxes->findText(tax->name()), 0);
    taxes->setCurrentIndex(taxes->findText(tax->name()));
    budget->taxPopUpDidChange();
    for (const char *name : {"supplyWithoutFlyscreensSaleTotalTaxLabel", "supplySaleTotalTaxLabel",
                             "supplyAndInstallWithoutFlyscreensSaleTotalTaxLabel",
                             "supplyAndInstallSaleTotalTaxLabel"}) {
        // Each of the four sale-total tax labels must exist; hidden ones are skipped below.
        const QLabel *label = budget->labelNamed(QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        // Only visible labels are checked, since some totals may be hidden in this layout.
        if (!label->isVisible())
            continue;
        // Plain text format makes the tags and ampersand display literally instead of being
        // rendered as markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_EQ(label->text(), QStringLiteral(" + <b>GST</b> & <i>levy</i>")) << name;
    }
}
