/*
 * Drives the objective details tab and its panes through their public actions and key presses,
 * then checks what each one wrote to the project or opportunity record and what it shows back. The
 * fixtures build on each other. ObjectiveDetailsTest shows controllers, picks pop-up items by
 * title and seeds a location with its own currency and saved opportunities. ObjectiveContactsTest
 * adds contact panes, a per-row role check and saved people, and LinkedContactsTest adds the
 * linked-contacts view and its name column. Two stored-data fixtures reopen the sample when not on
 * Postgres, so refused writes made under RefusingStore can be compared with what a second
 * connection reads.
 */
#include "PartiesFixture.h"

#include "CalendarDay.h"
#include "ClassRegistry.h"
#include "DLPObjectContext.h"
#include "DateTyping.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWUser.h"
#include "LayoutCheck.h"
#include "PopUpButton+ZVBR.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRBidrellStackView.h"
#include "ZVBRContactSearchPopoverViewController.h"
#include "ZVBRContainerView.h"
#include "ZVBRCurrency.h"
#include "ZVBRDatePicker.h"
#include "ZVBRLocation.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveDetailsContactDetailsViewController.h"
#include "ZVBRObjectiveDetailsGeneralDetailsViewController.h"
#include "ZVBRObjectiveDetailsGlobalViewController.h"
#include "ZVBRObjectiveDetailsLinkedContactsViewController.h"
#include "ZVBRObjectiveDetailsOpportunityDetailsViewController.h"
#include "ZVBRObjectiveDetailsProjectDetailsViewController.h"

#include <array>
#include <functional>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

// Base fixture. The helpers rely on the PartiesFixture sample: db->project with an opportunity,
// db->opportunity, db->organization and db->person, all used directly by the tests below.
class ObjectiveDetailsTest : public PartiesFixture
{
protected:
    // Returns the controller unchanged so a factory call can be wrapped in place. A null
    // controller only records a failed expectation and comes back null, so callers still ASSERT on
    // the result before using it. Sizing to the size hint before showing gives the view its
    // laid-out geometry before screenshots, focus and visibility checks run.
    template<class T>
    static std::shared_ptr<T> shown(std::shared_ptr<T> controller)
    {
        EXPECT_TRUE(controller);
        if (controller) {
            controller->view()->resize(controller->view()->sizeHint());
            controller->view()->show();
        }
        return controller;
    }
    // Yields null both when the container holds no content controller and when it holds one of
    // another class, so an EXPECT_TRUE on the result also checks the pane's type.
    template<class T>
    static std::shared_ptr<T> paneIn(ZVBRContainerView *container)
    {
        return std::dynamic_pointer_cast<T>(container->contentViewController());
    }
    // Only selects the item: setCurrentIndex does not emit QComboBox::activated, so each test
    // calls the pane's matching action itself afterwards. The ASSERT returns from this helper
    // only; the calling test goes on with the old selection and fails at its next check.
    static void choose(QComboBox *popUp, const QString &title)
    {
        const int index = popUp->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        popUp->setCurrentIndex(index);
    }
    // "Berlin", a location whose currency is EUR; its ID (none when it could not be saved).
    std::optional<qint64> addBerlin()
    {
        // The EUR currency is added first so that currencyWithCode below finds it and the location
        // gets it as default currency.
        addCurrency("EUR", "0.6");
        ZVBRLocation berlin;
        // A fresh ID is taken before saving so the location does not collide with those already in
        // the sample.
        berlin.setLocationID(ZVBRLocation::nextLocationID());
        berlin.setName(QStringLiteral("Berlin"));
        berlin.setActive(true);
        berlin.setDefaultCurrency(ZVBRCurrency::currencyWithCode(QStringLiteral("EUR")).get());
        // A failed save yields an empty optional, which every caller ASSERTs on before using the
        // ID.
        return berlin.saveChanges() ? berlin.locationID() : std::nullopt;
    }
    // An opportunity of its own, saved, without documents.
    std::shared_ptr<GWOpportunity> newOpportunity(const QString &name)
    {
        // Created in the fixture's own context, so the panes under test see the same object the
        // test reads back.
        auto opportunity = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
        opportunity->setName(name);
        // Saving matters: the general pane refuses an opportunity that was never saved, as the
        // first test checks.
        save();
        return opportunity;
    }
};

// Checks which of the tab's four containers get a pane for a project, for an opportunity and for
// inputs that must produce no tab or pane.
TEST_F(ObjectiveDetailsTest, ProjectAndOpportunityTabsShowTheirPanes)
{
    // A project: its own pane, its opportunity's settings and the contacts.
    auto projectTab = shown(ZVBRObjectiveDetailsGlobalViewController::initWithBridgingObject(
        ZVBRObjective::initForProject(db->project)));
    // ASSERT rather than EXPECT because every following line dereferences the tab.
    ASSERT_TRUE(projectTab);
    EXPECT_EQ(projectTab->title(), QStringLiteral("Details"));
    EXPECT_TRUE(paneIn<ZVBRObjectiveDetailsProjectDetailsViewController>(projectTab->projectDetailsContainerView()));
    // A project's tab leaves the opportunity container empty; its sales settings come from the
    // project's opportunity instead.
    EXPECT_FALSE(projectTab->opportunityDetailsContainerView()->contentViewController());
    auto general = paneIn<ZVBRObjectiveDetailsGeneralDetailsViewController>(projectTab->generalDetailsContainerView());
    ASSERT_TRUE(general);
    // The general pane is bound to the opportunity the project holds, not to a new one.
    EXPECT_EQ(general->opportunity(), db->project->opportunity());
    EXPECT_TRUE(paneIn<ZVBRObjectiveDetailsContactDetailsViewController>(projectTab->contactDetailsContainerView()));
    TestSupport::saveScreenshot(projectTab->view(), QStringLiteral("ZVBRObjectiveDetailsGlobalViewController-project"));

    auto opportunityTab = shown(ZVBRObjectiveDetailsGlobalViewController::initWithBridgingObject(
        ZVBRObjective::initForOpportunity(newOpportunity(QStringLiteral("Harbour fit-out")))));
    ASSERT_TRUE(opportunityTab);
    // Mirror of the project case: the project container is empty and the opportunity pane is
    // filled.
    EXPECT_FALSE(opportunityTab->projectDetailsContainerView()->contentViewController());
    EXPECT_TRUE(paneIn<ZVBRObjectiveDetailsOpportunityDetailsViewController>(opportunityTab->opportunityDetailsContainerView()));
    EXPECT_TRUE(paneIn<ZVBRObjectiveDetailsGeneralDetailsViewController>(opportunityTab->generalDetailsContainerView()));
    TestSupport::saveScreenshot(opportunityTab->view(), QStringLiteral("ZVBRObjectiveDetailsGlobalViewController-opportunity"));

    // Anything else gets no tab; a project without an opportunity no settings or contacts.
    EXPECT_FALSE(ZVBRObjectiveDetailsGlobalViewController::initWithBridgingObject(nullptr));
    // Created without ever being given an opportunity, so both factories below get a project or
    // opportunity with nothing behind it.
    auto bare = context().create<GWProject>(QStringLiteral("Project"));
    EXPECT_FALSE(ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(bare->opportunity()));
    EXPECT_FALSE(ZVBRObjectiveDetailsContactDetailsViewController::initForModel(bare));
    // An opportunity that was created but not saved is refused as well.
    auto unsaved = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    EXPECT_FALSE(ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(unsaved));

    // The tab host now shows the real tab.
    const auto items = [&] {
        ZVBRBidrellStackView host;
        // The host is woken from its nib before the model is set, the order the host is used in
        // here.
        host.awakeFromNibIfNeeded();
        host.setModel(db->project);
        return host.navItems();
    }();
    ASSERT_FALSE(items.isEmpty());
    // The first item the host offers for a project is the objective details tab.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVBRObjectiveDetailsGlobalViewController>(items.first()));
}

TEST_F(ObjectiveDetailsTest, PopUpsAndFieldsWriteToTheRecord)
{
    auto project = shown(ZVBRObjectiveDetailsProjectDetailsViewController::initForProject(db->project));
    // Each status title and the code the project is expected to store after choosing it.
    // Consecutive rows store different codes, so a choice that wrote nothing would fail at the
    // next row.
    const struct
    {
        const char *title;
        qint64 code;
    } projectCases[] = {{"Done", 7}, {"New", 4}, {"In Progress", 0}, {"Deferred", 1}};
    for (const auto &c : projectCases) {
        choose(project->statusPopUp(), QString::fromLatin1(c.title));
        // The action is called by hand because choose only moves the selection.
        project->statusPopUpAction();
        EXPECT_EQ(db->project->statusCode(), c.code) << c.title;
    }
    // A category is set first so that choosing None has something to remove.
    auto category = context().create<GWCategory>(QStringLiteral("Category"));
    db->project->setCategory(category);
    choose(project->categoryPopUp(), QStringLiteral("None"));
    project->categoryPopUpAction();
    EXPECT_FALSE(db->project->category()) << "None removes the category";

    const auto opportunityRecord = newOpportunity(QStringLiteral("Warehouse racking"));
    auto opportunity = shown(ZVBRObjectiveDetailsOpportunityDetailsViewController::initForOpportunity(opportunityRecord));
    // A new opportunity starts out showing Open; after choosing Lost the stored state type is
    // expected to be 4.
    EXPECT_EQ(opportunity->statusPopUp()->currentText(), QStringLiteral("Open"));
    choose(opportunity->statusPopUp(), QStringLiteral("Lost"));
    opportunity->statusPopUpAction();
    EXPECT_EQ(opportunityRecord->opportunityStateType(), 4);

    // The text is set directly and the change handler called, without a key press.
    opportunity->probabilityTextField()->setText(QStringLiteral("75"));
    opportunity->probabilityDidChange();
    EXPECT_EQ(opportunityRecord->probability(), dec("75"));
    // Text that is no number leaves the stored 75 in place and puts 75 back in the field.
    opportunity->probabilityTextField()->setText(QStringLiteral("most likely"));
    opportunity->probabilityDidChange();
    EXPECT_EQ(opportunityRecord->probability(), dec("75")) << "text that is no number is refused";
    EXPECT_EQ(opportunity->probabilityTextField()->text(), QStringLiteral("75"));
    // Emptied by keys, the field takes the probability away: the opportunity has none.
    QLineEdit *probability = opportunity->probabilityTextField();
    probability->setFocus();
    // Select all, then Backspace, empties the field through real key events, and Return ends the
    // editing.
    probability->selectAll();
    QTest::keyClick(probability, Qt::Key_Backspace);
    QTest::keyClick(probability, Qt::Key_Return);
    const QVariant cleared = opportunityRecord->valueForKey(QStringLiteral("probability"));
    // Either an invalid or a null QVariant counts as no probability; the message prints whatever
    // was stored.
    EXPECT_TRUE(!cleared.isValid() || cleared.isNull()) << cleared.toString().toStdString();
    EXPECT_EQ(probability->text(), QString());

    // Return in the details starts a new line instead of ending the editing.
    QPlainTextEdit *details = opportunity->detailsTextField();
    details->setFocus();
    // Setting the text and moving the cursor to the end puts the Return after the existing words
    // rather than before them.
    details->setPlainText(QStringLiteral("Two levels"));
    details->moveCursor(QTextCursor::End);
    QTest::keyClick(details, Qt::Key_Return);
    QTest::keyClicks(details, QStringLiteral("steel"));
    // The record holds the newline and the later keys with no focus change in between, so the
    // details are written as the user types.
    EXPECT_EQ(opportunityRecord->details(), QStringLiteral("Two levels\nsteel"));
    TestSupport::saveScreenshot(opportunity->view(), QStringLiteral("ZVBRObjectiveDetailsOpportunityDetailsViewController"));
    TestSupport::saveScreenshot(project->view(), QStringLiteral("ZVBRObjectiveDetailsProjectDetailsViewController"));
}

// By keyboard: Tab steps through the tab's fields in reading order, and a probability typed
// in the user's own way of writing numbers is stored as meant and shown back so.
// The start and due dates of a project's and an opportunity's tab store the date typed, ended
// by Return, Tab, Shift+Tab or a click elsewhere, with a year of two digits or four.
TEST_F(ObjectiveDetailsTest, StartAndDueDatesStoreTheDateTypedHoweverTheTypingEnds)
{
    // One saved opportunity serves both of its date keys; the project comes from the sample.
    const auto opportunityRecord = newOpportunity(QStringLiteral("Dates"));
    // Four runs in all: project and opportunity, each with its start date and then its due date.
    for (const bool project : {true, false}) {
        for (const bool due : {false, true}) {
            // Both records are handled as DLPObject so the same valueForKey and setValueForKey
            // path serves either.
            const std::shared_ptr<DLPObject> record = project
                ? std::shared_ptr<DLPObject>(db->project)
                : std::shared_ptr<DLPObject>(opportunityRecord);
            // The key names both the stored attribute and the run in failure messages.
            const QString key = due ? QStringLiteral("dueDate") : QStringLiteral("startDate");
            const std::string name
                = std::string(project ? "project " : "opportunity ") + key.toStdString();
            // Declared outside the factory so the pane outlives each call while DateTyping types
            // into its picker.
            std::shared_ptr<ZVBRObjectiveDetailsRecordViewController> pane;
            DateTyping::expectTypedDatesStored(name.c_str(), true, [&](bool fromNone) {
                // Drops the previous pane before a new one is made for the next typing run.
                pane.reset();
                // Each run starts either with no date stored or with DateTyping's start date, as
                // fromNone asks.
                record->setValueForKey(
                    fromNone ? QVariant()
                             : QVariant(CalendarDay::storedDate(DateTyping::startDate())),
                    key);
                if (project)
                    pane = shown(ZVBRObjectiveDetailsProjectDetailsViewController::initForProject(
                        db->project));
                else
                    pane = shown(
                        ZVBRObjectiveDetailsOpportunityDetailsViewController::initForOpportunity(
                            opportunityRecord));
                // The factory hands back the picker to type into and a way to read the stored
                // value.
                DateTyping::OpenField opened;
                opened.field = due ? pane->dueDatePicker() : pane->startDatePicker();
                // Captures the record and key by value, so the reader stays valid after the
                // factory returns. It turns the stored date-time into an optional day for
                // comparison.
                opened.stored = [record, key] {
                    return CalendarDay::optionalDayOf(record->valueForKey(key).toDateTime());
                };
                return opened;
            });
        }
    }
}

// Checks the tab order of both kinds of tab, then reads probabilities typed in several locales
// through the opportunity pane.
TEST_F(ObjectiveDetailsTest, TabFollowsTheFieldsAndAProbabilityIsReadAsTyped)
{
    auto projectTab = shown(ZVBRObjectiveDetailsGlobalViewController::initWithBridgingObject(
        ZVBRObjective::initForProject(db->project)));
    ASSERT_TRUE(projectTab);
    // An empty list means tabOrderProblems reported nothing for this view.
    EXPECT_EQ(TestSupport::tabOrderProblems(projectTab->view()), QStringList()) << "the project's tab";
    const auto record = newOpportunity(QStringLiteral("Harbour fit-out"));
    auto opportunityTab = shown(
        ZVBRObjectiveDetailsGlobalViewController::initWithBridgingObject(ZVBRObjective::initForOpportunity(record)));
    ASSERT_TRUE(opportunityTab);
    EXPECT_EQ(TestSupport::tabOrderProblems(opportunityTab->view()), QStringList()) << "the opportunity's tab";

    auto pane = paneIn<ZVBRObjectiveDetailsOpportunityDetailsViewController>(
        opportunityTab->opportunityDetailsContainerView());
    ASSERT_TRUE(pane);
    // The default locale is kept here and restored after the loop. The loop holds only EXPECTs, so
    // the restore always runs.
    const QLocale saved;
    // Typed text and the decimal it must store. Comma decimals are read as points, and a trailing
    // percent sign with a space is dropped, for example 80 % stores 80.
    const struct
    {
        QLocale locale;
        const char *typed;
        const char *stored;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "12,5", "12.5"},
        {QLocale(QLocale::French, QLocale::Switzerland), "37,5", "37.5"},
        {QLocale(QLocale::English, QLocale::India), "62.5", "62.5"},
        {QLocale(QLocale::German, QLocale::Germany), "80 %", "80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        // Sets the default locale, which QLocale objects made from here on pick up, before the
        // pane reads the typing.
        QLocale::setDefault(c.locale);
        QLineEdit *field = pane->probabilityTextField();
        field->setFocus();
        field->selectAll();
        // selectAll first, so the typed text replaces the previous case's value instead of
        // appending to it.
        TestSupport::typeText(field, QString::fromUtf8(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(record->probability(), dec(c.stored));
        // A fresh pane formats the stored value. For German, 12.5 as a double formats as 12,5, and
        // that is the text expected in the field.
        auto again = shown(ZVBRObjectiveDetailsOpportunityDetailsViewController::initForOpportunity(record));
        EXPECT_EQ(again->probabilityTextField()->text(), c.locale.toString(dec(c.stored).toDouble()))
            << "shown back in the user's form";
    }
    QLocale::setDefault(saved);
}

// An owner who has left, a category or a type made inactive: not offered, but the project and
// the opportunity still hold them. Each pop-up shows the record's own, never "None" or
// nothing, and choosing it again keeps it.
TEST_F(ObjectiveDetailsTest, ValuesNoLongerActiveAreShownAsTheRecordsOwn)
{
    // Makes a record of the given entity with a name and active set to false, plus an optional
    // flag such as forProject set to true. It is stored by the save further down.
    const auto inactive = [&](const QString &entity, const QString &name, const char *flag) {
        auto record = context().createObjectForEntityNamed(entity);
        record->setValueForKey(name, QStringLiteral("name"));
        record->setValueForKey(false, QStringLiteral("active"));
        if (flag)
            record->setValueForKey(true, QString::fromLatin1(flag));
        return record;
    };
    // An active user, to check at the end that the owner can still be changed away from the
    // inactive one.
    auto adam = context().create<GWUser>(QStringLiteral("User"));
    adam->setName(QStringLiteral("Adam"));
    adam->setActive(true);
    const auto gone = std::dynamic_pointer_cast<GWUser>(
        inactive(QStringLiteral("User"), QStringLiteral("小林 さくら"), nullptr));
    const auto projectCategory = std::dynamic_pointer_cast<GWCategory>(
        inactive(QStringLiteral("Category"), QStringLiteral("Ἀρχεῖα"), "forProject"));
    const auto opportunityCategory = std::dynamic_pointer_cast<GWCategory>(
        inactive(QStringLiteral("Category"), QStringLiteral("تجزئة"), "forOpportunity"));
    const auto type = inactive(QStringLiteral("OpportunityType"), QStringLiteral("Rénovation"), nullptr);
    // The casts are checked before use. The opportunity type stays a plain DLPObjectPtr, so it
    // needs no cast.
    ASSERT_TRUE(gone && projectCategory && opportunityCategory);
    const auto opportunityRecord = newOpportunity(QStringLiteral("Shopfront"));
    // Every inactive value is assigned to the records before saving, so the panes open on records
    // that already hold them.
    db->project->setAssignedTo(gone);
    db->project->setCategory(projectCategory);
    opportunityRecord->setAssignedTo(gone);
    opportunityRecord->setCategory(opportunityCategory);
    opportunityRecord->setOpportunityType(type);
    save();

    auto project = shown(ZVBRObjectiveDetailsProjectDetailsViewController::initForProject(db->project));
    auto opportunity = shown(ZVBRObjectiveDetailsOpportunityDetailsViewController::initForOpportunity(opportunityRecord));
    // For each pop-up: the text it must show, the action to fire, how to read the stored value and
    // the record that value must stay.
    const struct
    {
        const char *name;
        QComboBox *popUp;
        QString shown;
        std::function<void()> choose;
        std::function<DLPObjectPtr()> stored;
        DLPObjectPtr own;
    } cases[] = {
        {"project owner", project->ownerPopUp(), QStringLiteral("小林 さくら (inactive)"),
         [&] { project->ownerPopUpAction(); }, [&]() -> DLPObjectPtr { return db->project->assignedTo(); }, gone},
        {"sales rep", opportunity->ownerPopUp(), QStringLiteral("小林 さくら (inactive)"),
         [&] { opportunity->ownerPopUpAction(); }, [&]() -> DLPObjectPtr { return opportunityRecord->assignedTo(); },
         gone},
        {"project category", project->categoryPopUp(), QStringLiteral("Ἀρχεῖα (inactive)"),
         [&] { project->categoryPopUpAction(); }, [&]() -> DLPObjectPtr { return db->project->category(); },
         projectCategory},
        {"opportunity category", opportunity->categoryPopUp(), QStringLiteral("تجزئة (inactive)"),
         [&] { opportunity->categoryPopUpAction(); }, [&]() -> DLPObjectPtr { return opportunityRecord->category(); },
         opportunityCategory},
        {"opportunity type", opportunity->typePopUp(), QStringLiteral("Rénovation (inactive)"),
         [&] { opportunity->typePopUpAction(); },
         [&]() -> DLPObjectPtr { return opportunityRecord->opportunityType(); }, type},
    };
    for (const auto &c : cases) {
        // The record's own inactive value is shown with an (inactive) suffix instead of None or an
        // empty item.
        EXPECT_EQ(c.popUp->currentText(), c.shown) << c.name;
        // Firing the action without changing the selection must write back the same record.
        c.choose();
        EXPECT_EQ(c.stored(), c.own) << c.name;
    }

    // Afterwards an active user can still be chosen, and None still clears the category.
    choose(project->ownerPopUp(), QStringLiteral("Adam"));
    project->ownerPopUpAction();
    EXPECT_EQ(db->project->assignedTo(), adam);
    choose(project->categoryPopUp(), QStringLiteral("None"));
    project->categoryPopUpAction();
    EXPECT_FALSE(db->project->category());
}

TEST_F(ObjectiveDetailsTest, RenamingAProjectRenamesTheOpportunityMadeForIt)
{
    // The project starts as Old roof and is renamed New roof. An opportunity named Opportunity for
    // Old roof follows it, one with a name of the user's own keeps that name, and one with an
    // empty name gets the derived name.
    const struct
    {
        const char *name;
        const char *opportunityName; // nullptr: the project has no opportunity
        const char *expected;
    } cases[] = {
        {"made for the old name", "Opportunity for Old roof", "Opportunity for New roof"},
        {"named by the user", "Roof tender", "Roof tender"},
        {"without a name", "", "Opportunity for New roof"},
        {"no opportunity", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // A new project for each case, so no case inherits another's opportunity.
        auto record = context().create<GWProject>(QStringLiteral("Project"));
        record->setName(QStringLiteral("Old roof"));
        std::shared_ptr<GWOpportunity> opportunity;
        if (c.opportunityName) {
            // The case's name for the opportunity, which may be empty; it is linked to the project
            // before saving.
            opportunity = newOpportunity(QString::fromUtf8(c.opportunityName));
            record->setOpportunity(opportunity);
        }
        save();
        auto pane = shown(ZVBRObjectiveDetailsProjectDetailsViewController::initForProject(record));
        pane->nameField()->setText(QStringLiteral("New roof"));
        // editingFinished is emitted by hand because QLineEdit::setText does not emit it.
        emit pane->nameField()->editingFinished();
        EXPECT_EQ(record->name(), QStringLiteral("New roof")) << c.name;
        // In the case without an opportunity only the project's name is checked.
        if (opportunity) {
            EXPECT_EQ(opportunity->name(), QString::fromUtf8(c.expected)) << c.name;
        }
    }
}

TEST_F(ObjectiveDetailsTest, SalesSettingsFollowTheLocationAndStockControl)
{
    const std::optional<qint64> berlin = addBerlin();
    ASSERT_TRUE(berlin);

    const auto record = newOpportunity(QStringLiteral("Berlin office"));
    // A new opportunity with no documents, so the currency can still be changed.
    auto pane = shown(ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(record));
    EXPECT_TRUE(pane->currencyPopUp()->isEnabled()) << "no documents yet";
    // Before any location is chosen the currency pop-up shows AUD.
    EXPECT_EQ(pane->currencyPopUp()->currentText(), QStringLiteral("AUD"));
    // isVisibleTo is relative to the pane's view, so the check holds however the pane is hosted.
    EXPECT_FALSE(pane->warehousePopUp()->isVisibleTo(pane->view())) << "stock control is off";
    EXPECT_FALSE(pane->warehouseLabel()->isVisibleTo(pane->view()));

    choose(pane->locationPopUp(), QStringLiteral("Berlin"));
    // Choosing the location stores its ID and also takes its default currency, EUR, for the record
    // and the pop-up.
    pane->locationPopUpAction();
    EXPECT_EQ(zvbrLocationID(*record), berlin);
    EXPECT_EQ(zvbrSalesCurrencyCode(*record), QStringLiteral("EUR"));
    EXPECT_EQ(pane->currencyPopUp()->currentText(), QStringLiteral("EUR"));

    pane->externalReferenceTextField()->setText(QStringLiteral("PO-4471"));
    // editingFinished is emitted directly, and the reference is stored as the record's client
    // order number.
    emit pane->externalReferenceTextField()->editingFinished();
    EXPECT_EQ(zvbrClientOrderNumber(*record), QStringLiteral("PO-4471"));
    TestSupport::saveScreenshot(pane->view(), QStringLiteral("ZVBRObjectiveDetailsGeneralDetailsViewController"));

    // The sample opportunity has a quote: its currency and location stay as they are.
    auto withDocuments = shown(ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(db->opportunity));
    // With documents present both the currency and the location pop-ups are disabled.
    EXPECT_FALSE(withDocuments->currencyPopUp()->isEnabled());
    EXPECT_FALSE(withDocuments->locationPopUp()->isEnabled());
}

// Two users adding "Main" at once leave two locations of one name: the pop-up shows the
// opportunity's own, and choosing it again keeps it and its currency.
TEST_F(ObjectiveDetailsTest, TheLocationShownIsTheOpportunitysOwnAmongLocationsOfOneName)
{
    // Two currencies so that the two like-named locations can be told apart by the currency they
    // give.
    addCurrency("EUR", "0.6");
    addCurrency("NZD", "1.1");
    QList<qint64> ids;
    // Two active locations named Main, the first with EUR and the second with NZD.
    for (const char *code : {"EUR", "NZD"}) {
        ZVBRLocation location;
        location.setLocationID(ZVBRLocation::nextLocationID());
        location.setName(QStringLiteral("Main"));
        location.setActive(true);
        location.setDefaultCurrency(ZVBRCurrency::currencyWithCode(QString::fromLatin1(code)).get());
        ASSERT_TRUE(location.saveChanges());
        // A location that came back without an ID is recorded as 0.
        ids.append(location.locationID().value_or(0));
    }
    const auto record = newOpportunity(QStringLiteral("Second Main"));
    // The record points at the second Main with its NZD currency; both setters are checked.
    ASSERT_TRUE(setZvbrLocationID(*record, ids.last()));
    ASSERT_TRUE(setZvbrSalesCurrencyCode(*record, QStringLiteral("NZD")));
    save();

    auto pane = shown(ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(record));
    // Reads the location object behind the selected item rather than its text, since both items
    // read Main.
    const auto shownLocation
        = zvbrSelectedRepresentedObject(pane->locationPopUp()).value<std::shared_ptr<ZVBRLocation>>();
    ASSERT_TRUE(shownLocation);
    EXPECT_EQ(shownLocation->locationID(), ids.last());
    // Firing the action on the shown item must keep the second Main. Had the pane selected the
    // first, the currency would have turned to EUR.
    pane->locationPopUpAction();
    EXPECT_EQ(zvbrLocationID(*record), ids.last());
    EXPECT_EQ(zvbrSalesCurrencyCode(*record), QStringLiteral("NZD"));
}

// Categories and types of one name (two users adding "Retail" at once): each pane shows the
// record's own, so choosing it again keeps it.
TEST_F(ObjectiveDetailsTest, TheCategoryAndTypeShownAreTheRecordsOwnAmongThoseOfOneName)
{
    // Makes two active records of one entity, both named Retail and with the optional flag set,
    // and saves them.
    const auto twoNamed = [&](const QString &entity, const char *flag) {
        QList<DLPObjectPtr> records;
        for (int i = 0; i < 2; ++i) {
            auto record = context().createObjectForEntityNamed(entity);
            record->setValueForKey(QStringLiteral("Retail"), QStringLiteral("name"));
            record->setValueForKey(true, QStringLiteral("active"));
            if (flag)
                record->setValueForKey(true, QString::fromLatin1(flag));
            records.append(record);
        }
        save();
        return records;
    };
    const auto projectCategories = twoNamed(QStringLiteral("Category"), "forProject");
    const auto opportunityCategories = twoNamed(QStringLiteral("Category"), "forOpportunity");
    const auto types = twoNamed(QStringLiteral("OpportunityType"), nullptr);

    // Each record is given the last of its pair, so picking the first item of that name would show
    // up as a mismatch.
    db->project->setCategory(std::dynamic_pointer_cast<GWCategory>(projectCategories.last()));
    const auto opportunityRecord = newOpportunity(QStringLiteral("Shopfront"));
    opportunityRecord->setCategory(std::dynamic_pointer_cast<GWCategory>(opportunityCategories.last()));
    opportunityRecord->setOpportunityType(types.last());
    save();

    auto project = shown(ZVBRObjectiveDetailsProjectDetailsViewController::initForProject(db->project));
    auto opportunity = shown(ZVBRObjectiveDetailsOpportunityDetailsViewController::initForOpportunity(opportunityRecord));
    const struct
    {
        const char *name;
        QComboBox *popUp;
        DLPObjectPtr own;
        std::function<void()> choose;
        std::function<DLPObjectPtr()> stored;
    } cases[] = {
        {"project category", project->categoryPopUp(), projectCategories.last(), [&] { project->categoryPopUpAction(); },
         [&]() -> DLPObjectPtr { return db->project->category(); }},
        {"opportunity category", opportunity->categoryPopUp(), opportunityCategories.last(),
         [&] { opportunity->categoryPopUpAction(); }, [&]() -> DLPObjectPtr { return opportunityRecord->category(); }},
        {"opportunity type", opportunity->typePopUp(), types.last(), [&] { opportunity->typePopUpAction(); },
         [&]() -> DLPObjectPtr { return opportunityRecord->opportunityType(); }},
    };
    for (const auto &c : cases) {
        // Compares the object stored as the item's data, since both items show the same text.
        EXPECT_EQ(c.popUp->currentData().value<DLPObjectPtr>(), c.own) << c.name;
        c.choose();
        EXPECT_EQ(c.stored(), c.own) << c.name;
    }
}

// Adds helpers for the contact panes: making a shown pane, reading a role flag from a table row
// and saving a new person.
class ObjectiveContactsTest : public ObjectiveDetailsTest
{
protected:
    // Takes either a project or an opportunity; the contact pane is made for whichever it gets.
    std::shared_ptr<ZVBRObjectiveDetailsContactDetailsViewController> paneFor(const std::shared_ptr<DLPObject> &model)
    {
        return shown(ZVBRObjectiveDetailsContactDetailsViewController::initForModel(model));
    }
    // A record's row is its position in linkedContacts, and the role flag is read from
    // Qt::UserRole of that row's item in the given column. A record that is not linked gives
    // false.
    static bool rowShowsRole(const ZVBRObjectiveDetailsContactDetailsViewController &pane,
                             const std::shared_ptr<DLPObject> &record, int column)
    {
        const qsizetype row = pane.linkedContacts().indexOf(record);
        return row >= 0 && pane.tableModel()->item(int(row), column)->data(Qt::UserRole).toBool();
    }
    // Saved at once, so the person can be linked and read back straight away.
    std::shared_ptr<GWContact> newPerson(const QString &name)
    {
        auto person = context().create<GWContact>(QStringLiteral("Contact"));
        person->setFirstName(name);
        save();
        return person;
    }
};

TEST_F(ObjectiveContactsTest, ProjectLinksAreCarriedToItsOpportunityAndRemovedFromBoth)
{
    // The sample project already has an opportunity; the test relies on it.
    const auto opportunity = db->project->opportunity();
    ASSERT_TRUE(opportunity);
    const auto newcomer = newPerson(QStringLiteral("Ingrid"));
    // Linked to the project only, and saved, so the opportunity does not hold the link yet.
    ASSERT_TRUE(context().linkObject(newcomer, db->project));
    save();
    ASSERT_FALSE(opportunity->contacts().contains(newcomer));

    // Making the pane is what carries the project's links over to the opportunity.
    auto pane = paneFor(db->project);
    EXPECT_TRUE(opportunity->contacts().contains(newcomer)) << "linked to the opportunity on showing";
    EXPECT_TRUE(pane->linkedContacts().contains(newcomer));
    TestSupport::saveScreenshot(pane->view(), QStringLiteral("ZVBRObjectiveDetailsContactDetailsViewController"));

    pane->selectContact(newcomer);
    // Removing the selected contact takes it off both the project and its opportunity. The rebuild
    // that follows does not carry it back.
    pane->tableControlAction(ZVBRObjectiveDetailsContactDetailsViewController::RemoveSegment);
    EXPECT_FALSE(db->project->contacts().contains(newcomer));
    EXPECT_FALSE(opportunity->contacts().contains(newcomer));
    EXPECT_FALSE(pane->linkedContacts().contains(newcomer)) << "not linked back by the rebuild";

    // Without a selection nothing is removed or marked.
    const auto before = pane->linkedContacts();
    // Nothing is selected after the removal, so both actions here must leave the list as it was.
    pane->tableControlAction(ZVBRObjectiveDetailsContactDetailsViewController::RemoveSegment);
    pane->contactTypeControlAction(ZVBRObjectiveDetailsContactDetailsViewController::PrimaryContact);
    EXPECT_EQ(pane->linkedContacts(), before);

    // A pick from the search popover is linked to the project, and so to the opportunity;
    // a popover closed without a pick changes nothing.
    const auto picked = newPerson(QStringLiteral("Oskar"));
    // The closed popover runs first, so the later pick is the only thing that could link the
    // person.
    for (const bool pick : {false, true}) {
        // The Add segment opens the contact search popover, which the pane exposes as popover().
        pane->tableControlAction(ZVBRObjectiveDetailsContactDetailsViewController::AddSegment);
        ASSERT_TRUE(pane->popover());
        auto search = std::dynamic_pointer_cast<ZVBRContactSearchPopoverViewController>(
            pane->popover()->contentViewController());
        ASSERT_TRUE(search);
        if (pick)
            search->quickSearchFieldControllerDidSelectObject(nullptr, picked);
        else
            pane->popover()->closePopover();
        EXPECT_EQ(db->project->contacts().contains(picked), pick);
        EXPECT_EQ(pane->linkedContacts().contains(picked), pick);
        EXPECT_EQ(opportunity->contacts().contains(picked), pick);
    }
}

TEST_F(ObjectiveContactsTest, RolesMoveBetweenRowsAndLeaveWithAnUnlinkedContact)
{
    using Pane = ZVBRObjectiveDetailsContactDetailsViewController;
    // A fresh opportunity with exactly the sample organisation and person linked.
    const auto opportunity = newOpportunity(QStringLiteral("Showroom"));
    ASSERT_TRUE(context().linkObject(db->organization, opportunity));
    ASSERT_TRUE(context().linkObject(db->person, opportunity));
    save();
    auto pane = paneFor(opportunity);
    ASSERT_EQ(pane->linkedContacts().size(), 2);

    pane->selectContact(db->organization);
    // Clicking the role buttons with the organisation selected makes it both primary and billing
    // contact.
    pane->contactTypeButton(Pane::PrimaryContact)->click();
    pane->contactTypeButton(Pane::BillingContact)->click();
    EXPECT_TRUE(rowShowsRole(*pane, db->organization, Pane::PrimaryColumn));
    EXPECT_TRUE(rowShowsRole(*pane, db->organization, Pane::BillingColumn));
    pane->selectContact(db->person);
    // Giving billing to the person takes it off the organisation, so each role has one holder.
    pane->contactTypeControlAction(Pane::BillingContact);
    EXPECT_FALSE(rowShowsRole(*pane, db->organization, Pane::BillingColumn)) << "one holder per role";
    EXPECT_TRUE(rowShowsRole(*pane, db->person, Pane::BillingColumn));
    // The role is stored on the opportunity, not only shown in the table.
    EXPECT_EQ(zvbrBillingContact(*opportunity), db->person);
    TestSupport::saveScreenshot(pane->view(), QStringLiteral("ZVBRObjectiveDetailsContactDetailsViewController-roles"));

    // Unlinking a holder of a role leaves every role as it was: a role is the opportunity's
    // own, and new documents still take its holder.
    const struct
    {
        const char *name;
        Pane::ContactType role;
        std::shared_ptr<DLPObject> (*holder)(const GWOpportunity &);
    } cases[] = {
        {"primary", Pane::PrimaryContact, zvbrPrimaryContact},
        {"billing", Pane::BillingContact, zvbrBillingContact},
        {"shipping", Pane::ShippingContact, zvbrShippingContact},
    };
    // For each role a new linked person takes it. The organisation is made primary first, so a
    // case for another role can check that primary is untouched.
    for (const auto &c : cases) {
        const auto leaving = newPerson(QStringLiteral("Leaving"));
        // linkContact adds the person to the pane directly, without the search popover.
        pane->linkContact(leaving);
        pane->selectContact(db->organization);
        pane->contactTypeControlAction(Pane::PrimaryContact);
        pane->selectContact(leaving);
        // In the primary case this takes primary away from the organisation again.
        pane->contactTypeControlAction(c.role);
        ASSERT_EQ(c.holder(*opportunity), leaving) << c.name;
        // removeSelectedContact unlinks the person while the role it holds stays with the
        // opportunity.
        pane->removeSelectedContact();
        EXPECT_FALSE(pane->linkedContacts().contains(leaving)) << c.name;
        EXPECT_EQ(c.holder(*opportunity), leaving) << c.name << ": the role stays";
        // Checked only for the other roles, because in the primary case the leaving person holds
        // primary itself.
        if (c.role != Pane::PrimaryContact) {
            EXPECT_EQ(zvbrPrimaryContact(*opportunity), db->organization) << c.name << ": other roles stay";
        }
    }
}

class LinkedContactsTest : public ObjectiveContactsTest
{
protected:
    using View = ZVBRObjectiveDetailsLinkedContactsViewController;
    // Makes and shows the linked-contacts view for a project or an opportunity.
    std::shared_ptr<View> viewFor(const std::shared_ptr<DLPObject> &record)
    {
        return shown(View::initForObjective(record));
    }
    // The name column read row by row in the view's own order, so sorting is checked as shown.
    static QStringList names(const View &view)
    {
        QStringList result;
        for (int row = 0; row < view.linkedContacts().size(); ++row)
            result << view.objectValueForColumn(QStringLiteral("name"), row).toString();
        return result;
    }
};

TEST_F(LinkedContactsTest, MadeForARecordOrByName)
{
    // No view is made for a null record.
    EXPECT_FALSE(View::initForObjective(nullptr));
    // Built through the class registry by name, as a host would build it. The unique_ptr owns the
    // view.
    std::unique_ptr<ViewController> made(ClassRegistry::shared().create<ViewController>(
        QStringLiteral("ZVBRObjectiveDetailsLinkedContactsViewController")));
    auto *view = dynamic_cast<View *>(made.get());
    ASSERT_TRUE(view) << "hosts make it by class name";
    view->view()->show();
    // Until a record is set the list is empty and every role label shows its placeholder.
    EXPECT_TRUE(view->linkedContacts().isEmpty()) << "no record yet";
    EXPECT_EQ(view->contactLabel(View::PrimaryContact)->text(),
              QStringLiteral("No contact selected..."));
    // Setting the record later fills the list; the sample opportunity has two linked contacts.
    view->setObjective(db->opportunity);
    EXPECT_EQ(view->linkedContacts().size(), 2);
}

TEST_F(LinkedContactsTest, AnOpportunitysContactsSortedByNameWithItsRoles)
{
    const auto opportunity = newOpportunity(QStringLiteral("Showroom"));
    const auto zoe = newPerson(QStringLiteral("Zoe"));
    // A contact with no name, stored by the save after the loop.
    const auto nameless = context().create<GWContact>(QStringLiteral("Contact"));
    for (const std::shared_ptr<DLPObject> &record :
         std::initializer_list<std::shared_ptr<DLPObject>> {zoe, db->organization, db->person,
                                                            nameless})
        ASSERT_TRUE(context().linkObject(record, opportunity));
    save();

    auto view = viewFor(opportunity);
    // People and organisations are mixed and sorted by name, and the nameless contact comes first
    // with empty text.
    EXPECT_EQ(names(*view), QStringList({"", "Grace Hopper", "Hopper Widgets Ltd", "Zoe"}))
        << "people and organisations together by name; no name, empty text";
    EXPECT_EQ(view->columnIdentifiers(), QStringList({"image", "name"}));
    // The organisation sorts third, so the row after it holds the new person and shows the person
    // image.
    const int companyRow = int(view->linkedContacts().indexOf(db->organization));
    EXPECT_EQ(view->objectValueForColumn(QStringLiteral("image"), companyRow).toString(),
              "DLSmallCompany");
    EXPECT_EQ(view->objectValueForColumn(QStringLiteral("image"), companyRow + 1).toString(),
              "DLSmallPerson");
    // A column that is neither image nor name returns the record's own value for that key.
    EXPECT_EQ(view->objectValueForColumn(QStringLiteral("details"), companyRow),
              db->organization->valueForKey(QStringLiteral("details")))
        << "any other column: the record's value for its identifier";
    // With no roles set, each label shows the placeholder with the person image, and its button is
    // off until something is selected.
    for (const auto type : {View::PrimaryContact, View::BillingContact, View::ShippingContact}) {
        EXPECT_EQ(view->contactLabel(type)->text(), QStringLiteral("No contact selected..."));
        EXPECT_EQ(view->contactImageName(type), QStringLiteral("DLSmallPerson"));
        EXPECT_FALSE(view->setAsButton(type)->isEnabled()) << "nothing selected";
    }

    // Without a selection the action sets no role.
    view->setAsPrimaryAction();
    EXPECT_FALSE(zvbrPrimaryContact(*opportunity)) << "no selection, no role";

    view->selectContact(db->organization);
    ASSERT_TRUE(view->setAsButton(View::PrimaryContact)->isEnabled());
    // The primary button is used here, and the billing and shipping actions are called directly.
    view->setAsButton(View::PrimaryContact)->click();
    view->setAsBillingAction();
    view->selectContact(db->person);
    view->setAsShippingAction();
    EXPECT_EQ(zvbrPrimaryContact(*opportunity), db->organization);
    EXPECT_EQ(zvbrBillingContact(*opportunity), db->organization);
    EXPECT_EQ(zvbrShippingContact(*opportunity), db->person);
    // The labels take the holders' names and the images follow their kind, company or person.
    EXPECT_EQ(view->contactLabel(View::PrimaryContact)->text(),
              QStringLiteral("Hopper Widgets Ltd"));
    EXPECT_EQ(view->contactImageName(View::BillingContact), QStringLiteral("DLSmallCompany"));
    EXPECT_EQ(view->contactLabel(View::ShippingContact)->text(), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(view->contactImageName(View::ShippingContact), QStringLiteral("DLSmallPerson"));
    // A fixed size, so the screenshot does not depend on the size hint.
    view->view()->resize(480, 360);
    TestSupport::saveScreenshot(view->view(),
                                QStringLiteral("ZVBRObjectiveDetailsLinkedContactsViewController"));

    // Unlinking the shipping contact takes it off the opportunity; its role stays.
    view->tableControlAction(View::RemoveSegment);
    EXPECT_FALSE(opportunity->contacts().contains(db->person));
    EXPECT_FALSE(view->linkedContacts().contains(db->person));
    EXPECT_EQ(zvbrShippingContact(*opportunity), db->person);
    EXPECT_EQ(view->contactLabel(View::ShippingContact)->text(), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(zvbrPrimaryContact(*opportunity), db->organization) << "the other roles stay";
}

TEST_F(LinkedContactsTest, AProjectsLinksChangeOnTheProjectOnly)
{
    const auto opportunity = db->project->opportunity();
    ASSERT_TRUE(opportunity);
    const auto bruno = newPerson(QStringLiteral("Bruno"));
    // The organisation and a new person are linked to the project only and saved.
    ASSERT_TRUE(context().linkObject(db->organization, db->project));
    ASSERT_TRUE(context().linkObject(bruno, db->project));
    save();
    auto view = viewFor(db->project);
    // People come before organisations here, in the order the host gives, not sorted by name.
    EXPECT_EQ(view->linkedContacts(),
              (QList<std::shared_ptr<DLPObject>> {db->person, bruno, db->organization}))
        << "people first, then organisations, as the host gives them";
    EXPECT_FALSE(opportunity->contacts().contains(bruno))
        << "the opportunity's links are not touched";

    // A role is the opportunity's, also when set from the project.
    view->selectContact(db->person);
    view->setAsPrimaryAction();
    EXPECT_EQ(zvbrPrimaryContact(*opportunity), db->person);
    // Removing the selected person unlinks them from the project alone. The opportunity keeps both
    // the link and the role.
    view->tableControlAction(View::RemoveSegment);
    EXPECT_FALSE(db->project->contacts().contains(db->person));
    EXPECT_TRUE(opportunity->contacts().contains(db->person));
    EXPECT_EQ(zvbrPrimaryContact(*opportunity), db->person) << "still linked to the opportunity";

    const auto picked = newPerson(QStringLiteral("Oskar"));
    // A pick here is linked to the project only, unlike in the contacts pane, which carries it to
    // the opportunity.
    view->tableControlAction(View::AddSegment);
    ASSERT_TRUE(view->popover());
    auto search = std::dynamic_pointer_cast<ZVBRContactSearchPopoverViewController>(
        view->popover()->contentViewController());
    ASSERT_TRUE(search);
    search->quickSearchFieldControllerDidSelectObject(nullptr, picked);
    EXPECT_TRUE(db->project->contacts().contains(picked));
    EXPECT_TRUE(view->linkedContacts().contains(picked));
    EXPECT_FALSE(opportunity->contacts().contains(picked));
}


// The contacts pane writes what the user does at once, as another user reading the database
// sees it; a write the database refuses (its disk full) is told, and the pane then shows what
// is stored, with nothing left over for a later save to carry in.
class StoredObjectiveContactsTest : public ObjectiveContactsTest
{
protected:
    using Pane = ZVBRObjectiveDetailsContactDetailsViewController;
    // Unless the tests run on Postgres, the sample is reopened from a file before each test, so
    // the second connections opened below read what has been stored.
    void SetUp() override
    {
        ObjectiveContactsTest::SetUp();
        if (!TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
    }
    // The opportunity's people and organisations as stored, read through a second connection.
    QStringList storedLinks(const std::shared_ptr<GWOpportunity> &opportunity) const
    {
        auto other = db->openAnotherContext();
        if (!other)
            return {QStringLiteral("<no second connection>")};
        const auto stored = std::dynamic_pointer_cast<GWOpportunity>(
            other->objectForEntityNamed(QStringLiteral("Opportunity"), opportunity->primaryKeyValue()));
        if (!stored)
            return {QStringLiteral("<gone>")};
        QStringList names;
        for (const auto &person : stored->contacts())
            names << person->valueForKey(QStringLiteral("name")).toString();
        for (const auto &organization : stored->organizations())
            names << organization->valueForKey(QStringLiteral("name")).toString();
        names.sort();
        return names;
    }
    // The pane's names sorted the same way, for comparison with storedLinks.
    static QStringList shownNames(const Pane &pane)
    {
        QStringList names;
        for (const auto &record : pane.linkedContacts())
            names << record->valueForKey(QStringLiteral("name")).toString();
        names.sort();
        return names;
    }
    // Adds a record as a user would: the Add segment opens the search popover and its controller
    // gets the selection. A failed ASSERT here returns from this helper only.
    static void pick(Pane &pane, const std::shared_ptr<DLPObject> &record)
    {
        pane.tableControlAction(Pane::AddSegment);
        ASSERT_TRUE(pane.popover());
        auto search = std::dynamic_pointer_cast<ZVBRContactSearchPopoverViewController>(
            pane.popover()->contentViewController());
        ASSERT_TRUE(search);
        search->quickSearchFieldControllerDidSelectObject(nullptr, record);
    }
    // Counts the alerts raised. Each test calls acknowledge before an action that is expected to
    // alert.
    ScriptedInteraction script;
};

TEST_F(StoredObjectiveContactsTest, LinksAreStoredAtOnceAndARefusedOneIsTold)
{
    const auto opportunity = newOpportunity(QStringLiteral("Showroom"));
    const auto ada = newPerson(QStringLiteral("Ada"));
    auto pane = paneFor(opportunity);
    ASSERT_TRUE(pane);
    // Nothing is linked yet, so the second connection reads an empty list.
    EXPECT_TRUE(storedLinks(opportunity).isEmpty());

    pick(*pane, ada);
    EXPECT_EQ(storedLinks(opportunity), QStringList {QStringLiteral("Ada")}) << "a pick is stored at once";
    pane->selectContact(ada);
    // The remove button is found by its object name and clicked with the mouse, not through the
    // action.
    QTest::mouseClick(pane->view()->findChild<QAbstractButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
    EXPECT_TRUE(storedLinks(opportunity).isEmpty()) << "a removal is stored at once";

    // Refused: told, and neither shown nor kept for the next save.
    const auto grace = newPerson(QStringLiteral("Grace"));
    // acknowledge is called before the pick that is expected to raise an alert.
    script.acknowledge();
    {
        // Writes are refused only while this object lives, so every check after the block runs
        // with writing possible again.
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        pick(*pane, grace);
    }
    EXPECT_EQ(script.alerts().size(), 1) << "the refused link is told";
    // The refused pick is not shown either; the message lists any names that remain.
    EXPECT_TRUE(shownNames(*pane).isEmpty()) << shownNames(*pane).join(u',').toStdString();
    EXPECT_TRUE(storedLinks(opportunity).isEmpty());
    // Saving another person makes a later save that could carry a leftover link into the database.
    newPerson(QStringLiteral("Later")); // another save, with room again
    EXPECT_TRUE(storedLinks(opportunity).isEmpty()) << "the refused link does not come in later";

    // A project's links carried to its opportunity are stored too.
    const auto carried = newPerson(QStringLiteral("Carried"));
    // Linked to the project and saved, then carried over when the project's pane is made.
    ASSERT_TRUE(context().linkObject(carried, db->project));
    save();
    auto projectPane = paneFor(db->project);
    ASSERT_TRUE(projectPane);
    EXPECT_TRUE(storedLinks(db->project->opportunity()).contains(QStringLiteral("Carried")));
}

TEST_F(StoredObjectiveContactsTest, ARoleTheDatabaseRefusesIsToldAndNotShown)
{
    const auto opportunity = newOpportunity(QStringLiteral("Showroom"));
    ASSERT_TRUE(context().linkObject(db->organization, opportunity));
    ASSERT_TRUE(context().linkObject(db->person, opportunity));
    save();
    auto pane = paneFor(opportunity);
    ASSERT_TRUE(pane);
    // The person is made primary before any refusal, so the primary case has a previous holder to
    // keep.
    pane->selectContact(db->person);
    pane->contactTypeButton(Pane::PrimaryContact)->click();
    ASSERT_EQ(zvbrPrimaryContact(*opportunity), db->person);

    // Each role the organisation is refused, with the column showing it and the holder it must
    // keep, none for billing.
    const struct
    {
        const char *name;
        Pane::ContactType role;
        int column;
        std::shared_ptr<DLPObject> before;
    } cases[] = {
        {"primary", Pane::PrimaryContact, Pane::PrimaryColumn, db->person},
        {"billing", Pane::BillingContact, Pane::BillingColumn, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The organisation is selected again in each case, as the one asking for the role.
        pane->selectContact(db->organization);
        // The count before this case, so each case checks exactly one new alert.
        const qsizetype toldBefore = script.alerts().size();
        script.acknowledge();
        {
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            pane->contactTypeButton(c.role)->click();
        }
        ASSERT_EQ(script.alerts().size(), toldBefore + 1) << "the refused role is told";
        EXPECT_FALSE(rowShowsRole(*pane, db->organization, c.column));
        // When there was a previous holder it still shows the role. Without one, both sides are
        // false.
        EXPECT_EQ(c.before != nullptr, c.before && rowShowsRole(*pane, c.before, c.column));
        // Picks the stored holder for this case's role and compares it with the holder before.
        const auto holders = std::array {zvbrPrimaryContact(*opportunity), zvbrBillingContact(*opportunity)};
        EXPECT_EQ(holders[c.role == Pane::PrimaryContact ? 0 : 1], c.before);
    }
}

// The Details pane's sales settings are stored at once, for every user. Chosen while the
// database refuses (its disk full), each choice is told once, by the time control is back in
// the event loop, and the pane then shows what another connection reads, so the next quote is
// made in the currency the pane shows.
class StoredSalesSettingsTest : public ObjectiveDetailsTest
{
protected:
    // Reopened from a file as in the contacts fixture, so that the second connection at the end
    // reads the stored opportunity.
    void SetUp() override
    {
        ObjectiveDetailsTest::SetUp();
        if (!TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
    }
};

TEST_F(StoredSalesSettingsTest, ChoicesTheDatabaseRefusesAreToldAndThePaneShowsWhatIsStored)
{
    const std::optional<qint64> berlin = addBerlin();
    ASSERT_TRUE(berlin);
    const auto record = newOpportunity(QStringLiteral("Berlin office"));
    // The job's location is another than Berlin, whichever location the list shows first.
    ZVBRLocation office;
    office.setLocationID(ZVBRLocation::nextLocationID());
    office.setName(QStringLiteral("Head office"));
    office.setActive(true);
    ASSERT_TRUE(office.saveChanges());
    ASSERT_TRUE(setZvbrLocationID(*record, office.locationID()));
    auto pane = shown(ZVBRObjectiveDetailsGeneralDetailsViewController::initForOpportunity(record));
    // AUD is shown before the refused choice and must still be shown after it.
    ASSERT_EQ(pane->currencyPopUp()->currentText(), QStringLiteral("AUD"));
    const QString locationBefore = pane->locationPopUp()->currentText();
    ASSERT_NE(locationBefore, QStringLiteral("Berlin"));

    // Local to this test, since this fixture holds no script of its own.
    ScriptedInteraction script;
    {
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        // Berlin chosen in the pop-up, as a user's click on the item does.
        QComboBox *location = pane->locationPopUp();
        const int index = location->findText(QStringLiteral("Berlin"));
        ASSERT_GE(index, 0);
        script.acknowledge();
        // setCurrentIndex plus an emitted activated is what a click on the item does.
        // setCurrentIndex alone would not emit activated.
        location->setCurrentIndex(index);
        emit location->activated(index);
        // Lets queued events run before counting, so an alert raised later in the event loop is
        // counted too.
        QCoreApplication::processEvents();
        EXPECT_EQ(script.alerts().size(), 1) << "the refused location is told once";
        // After the refusal the pop-up goes back to the stored location, and the currency stays
        // AUD.
        EXPECT_EQ(location->currentText(), locationBefore);
        EXPECT_EQ(pane->currencyPopUp()->currentText(), QStringLiteral("AUD"));

        QLineEdit *number = pane->externalReferenceTextField();
        number->setFocus();
        script.acknowledge();
        QTest::keyClicks(number, QStringLiteral("PO-4471"));
        // Typing and then Return ends the editing; the second alert is counted on top of the
        // first.
        QTest::keyClick(number, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.alerts().size(), 2) << "the refused client order number is told once";
        // The refused number is cleared from the field, matching the empty value stored.
        EXPECT_EQ(number->text(), QString());
    }
    // Read after the refusal has ended, through another connection, to see what was really stored.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto stored = std::dynamic_pointer_cast<GWOpportunity>(
        other->objectForEntityNamed(QStringLiteral("Opportunity"), record->primaryKeyValue()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(zvbrSalesCurrencyCode(*stored), QStringLiteral("AUD"));
    EXPECT_EQ(zvbrClientOrderNumber(*stored), QString());
    const auto storedLocation = zvbrLocation(*stored);
    // The stored location keeps the name shown before the refused choice; a missing location
    // compares as an empty name.
    EXPECT_EQ(storedLocation ? storedLocation->name() : QString(), locationBefore);
}

} // namespace
