#include "ClassRegistry.h"
#include "DLDetailEditView.h"
#include "DLDocument.h"
#include "DLListDetailView.h"
#include "DLMWDualListContentView.h"
#include "DLMWMainView.h"
#include "DLMainWindowController.h"
#include "DLObjectTabItemContentView.h"
#include "DLObjectTabView.h"
#include "DLPObjectContext.h"
#include "DLRecordListModel.h"
#include "DLTabViewSlideoverContainer.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWGeoAddress.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWUser.h"
#include "HostAppTestSupport.h"
#include "HostFixture.h"
#include "KeyValueCoding.h"
#include "MCMenuManager.h"
#include "RefusingStore.h"
#include "ScriptedInteraction.h"
#include "WindowPlacement.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

namespace {

class RecordTab : public QWidget, public DLObjectTabItemContentView
{
public:
    void setModel(const std::shared_ptr<DLPObject> &model) override { models << model; }
    QList<std::shared_ptr<DLPObject>> models;
};

// A plug-in's object that takes menu actions for the records chosen in a list.
class ActionTarget : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void markAsWon(const QVariantList &objects)
    {
        for (const QVariant &object : objects)
            names << KVC::valueForKey(object, QStringLiteral("name")).toString();
    }
    QStringList names;
};

class MainWindowTest : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        signIn();
        main = host->mainWindowController();
        ASSERT_NE(main, nullptr);
        context = host->document()->objectContext();
    }

    // The list-detail view of a host section in the selected main view.
    DLListDetailView *section(const char *entity)
    {
        DLMWMainView *view = main->selectedMainView();
        EXPECT_TRUE(view->selectSidebarItemWithIdentifier(
            DLMWMainView::sectionIdentifierForEntityName(QLatin1String(entity))));
        auto *content = qobject_cast<DLMWDualListContentView *>(view->currentContentView());
        return content ? content->currentListDetailView() : nullptr;
    }

    DLMainWindowController *main = nullptr;
    DLPObjectContext *context = nullptr;
};

} // namespace

TEST_F(MainWindowTest, EachSectionListsItsRecords)
{
    const struct
    {
        const char *entity;
        const char *someName;
    } cases[] = {{"Contact", "Mia Chen"},
                 {"Organization", "Northwind Timber Supplies"},
                 {"Opportunity", "Studio shelving"},
                 {"Project", "Bakery shop fit-out"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entity);
        DLListDetailView *list = section(c.entity);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->entityName(), QLatin1String(c.entity));
        EXPECT_EQ(list->listModel()->rowCount(), context->resultCountForEntityNamed(QLatin1String(c.entity)));
        QStringList names;
        for (int row = 0; row < list->listModel()->rowCount(); ++row)
            names << list->listModel()->data(list->listModel()->index(row, 0)).toString();
        EXPECT_TRUE(names.contains(QLatin1String(c.someName))) << names.join(", ").toStdString();
        // The first record is shown in the detail form.
        ASSERT_NE(list->displayedObject(), nullptr);
        EXPECT_EQ(list->detailEditView()->model(), list->displayedObject());
    }
}

TEST_F(MainWindowTest, NewRecordIsSavedEditedAndDeleted)
{
    DLListDetailView *list = section("Opportunity");
    ASSERT_NE(list, nullptr);
    const qint64 before = context->resultCountForEntityNamed(QStringLiteral("Opportunity"));
    const auto record = list->createNewObject();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->hasPrimaryKey()) << "a new record is saved at once";
    EXPECT_EQ(list->displayedObject(), record);
    EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("Opportunity")), before + 1);

    // Typing in the form writes the record and saves it.
    DLDetailEditView *form = list->detailEditView();
    qobject_cast<QLineEdit *>(form->editorForKey(QStringLiteral("name")))->setText(QStringLiteral("Kiosk counter"));
    EXPECT_TRUE(form->commitField(QStringLiteral("name")));
    auto *state = qobject_cast<QComboBox *>(form->editorForKey(QStringLiteral("opportunityStateType")));
    state->setCurrentIndex(state->findText(QStringLiteral("Won")));
    EXPECT_TRUE(form->commitField(QStringLiteral("opportunityStateType")));
    qobject_cast<QLineEdit *>(form->editorForKey(QStringLiteral("probability")))->setText(QStringLiteral("75 %"));
    EXPECT_TRUE(form->commitField(QStringLiteral("probability")));
    EXPECT_FALSE(context->hasChanges());
    {
        QString error;
        auto other = DLPObjectContext::open(databaseLocation(), &error);
        ASSERT_NE(other, nullptr) << error.toStdString();
        auto stored = other->objectForEntityNamed(QStringLiteral("Opportunity"), record->primaryKeyValue());
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Kiosk counter"));
        EXPECT_EQ(stored->valueForKey(QStringLiteral("opportunityStateType")).toLongLong(), 1);
        EXPECT_EQ(stored->valueForKey(QStringLiteral("probability")).value<Decimal>().toString(), QStringLiteral("75"));
    }
    const int row = list->listModel()->rowOfRecord(record);
    EXPECT_EQ(list->listModel()->data(list->listModel()->index(row, 1)).toString(), QStringLiteral("Won"));
    EXPECT_EQ(list->listModel()->data(list->listModel()->index(row, 2)).toString(), QStringLiteral("75 %"));

    // Deleting asks first: "Cancel" keeps the record, "Delete" removes it.
    ScriptedInteraction script;
    script.pressButton(QStringLiteral("Cancel")).pressButton(QStringLiteral("Delete"));
    EXPECT_FALSE(list->deleteSelectedObjects());
    EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("Opportunity")), before + 1);
    EXPECT_TRUE(list->deleteSelectedObjects());
    EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("Opportunity")), before);
    EXPECT_EQ(list->listModel()->rowOfRecord(record), -1);
    ASSERT_EQ(script.alerts().size(), 2);
    EXPECT_EQ(script.alerts().at(0).alert.messageText, QStringLiteral("Delete “Kiosk counter”?"));
}

// A host list's New, a form's edit and Delete, while the database refuses every write (its disk
// full): each is told once, stores nothing, leaves nothing for a later save, and the list and
// the form show what another connection reads.
TEST_F(MainWindowTest, ListActionsTheDatabaseRefusesAreToldOnceAndShowWhatIsStored)
{
    DLListDetailView *list = section("Opportunity");
    ASSERT_NE(list, nullptr);
    const auto stored = [this](const QString &name) {
        QString error;
        auto other = DLPObjectContext::open(databaseLocation(), &error);
        EXPECT_NE(other, nullptr) << error.toStdString();
        QStringList names;
        if (other)
            for (const auto &record : other->objectsForEntityNamed(QStringLiteral("Opportunity")))
                names << record->valueForKey(QStringLiteral("name")).toString();
        return std::make_pair(names.size(), names.count(name));
    };
    const auto before = stored(QString());
    const int rows = list->listModel()->rowCount();
    const auto shown = list->displayedObject();
    ASSERT_NE(shown, nullptr);
    const QString name = shown->valueForKey(QStringLiteral("name")).toString();

    {
        SCOPED_TRACE("New");
        ScriptedInteraction script;
        script.acknowledge();
        {
            RefusingStore refusing(*context);
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            EXPECT_EQ(list->createNewObject(), nullptr);
        }
        EXPECT_EQ(script.alerts().size(), 1) << "told once";
        EXPECT_EQ(list->listModel()->rowCount(), rows);
        EXPECT_EQ(stored(QString()), before);
        EXPECT_FALSE(context->hasChanges());
    }
    {
        SCOPED_TRACE("the form's name");
        DLDetailEditView *form = list->detailEditView();
        auto *field = qobject_cast<QLineEdit *>(form->editorForKey(QStringLiteral("name")));
        ASSERT_NE(field, nullptr);
        ScriptedInteraction script;
        script.acknowledge();
        {
            RefusingStore refusing(*context);
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            field->setText(QStringLiteral("Kiosk counter"));
            form->commitField(QStringLiteral("name"));
        }
        EXPECT_EQ(script.alerts().size(), 1) << "told once";
        EXPECT_EQ(stored(QStringLiteral("Kiosk counter")).second, 0);
        EXPECT_FALSE(context->hasChanges());
        EXPECT_EQ(shown->valueForKey(QStringLiteral("name")).toString(), name);
        EXPECT_EQ(field->text(), name) << "the form shows what is stored";
    }
    {
        SCOPED_TRACE("Delete");
        ScriptedInteraction script;
        script.pressButton(QStringLiteral("Delete")).acknowledge();
        {
            RefusingStore refusing(*context);
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            EXPECT_FALSE(list->deleteSelectedObjects());
        }
        EXPECT_EQ(script.alerts().size(), 2) << "asked, then told once";
        EXPECT_EQ(list->listModel()->rowCount(), rows);
        EXPECT_GE(list->listModel()->rowOfRecord(shown), 0);
        EXPECT_EQ(stored(QString()), before);
        EXPECT_FALSE(context->hasChanges());
    }
}

// The Organizations list's Delete of an organisation two people work for, refused while another
// record holds an unsaved change: told once, the organisation stays, both people keep their link
// in memory, and the other record's later save stores them still working there.
TEST_F(MainWindowTest, ARefusedDeleteKeepsTheLinksOtherRecordsHoldToIt)
{
    const auto timber = context->objects<GWOrganization>(QStringLiteral("Organization"),
                                                         QStringLiteral("name == 'Northwind Timber Supplies'"));
    ASSERT_EQ(timber.size(), 1);
    const auto organization = timber.constFirst();
    const auto people = context->objects<GWContact>(QStringLiteral("Contact"));
    ASSERT_GE(people.size(), 3);
    const auto first = people.at(0);
    const auto second = people.at(1);
    const auto bystander = people.at(2);
    first->setOrganization(organization);
    second->setOrganization(organization);
    ASSERT_TRUE(context->saveChanges());

    DLListDetailView *list = section("Organization");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->selectObject(organization));
    bystander->setCustomValueForKey(QStringLiteral("typed elsewhere"), QStringLiteral("emailAddress"));
    {
        ScriptedInteraction script;
        script.pressButton(QStringLiteral("Delete")).acknowledge();
        {
            RefusingStore refusing(*context);
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            EXPECT_FALSE(list->deleteSelectedObjects());
        }
        EXPECT_EQ(script.alerts().size(), 2) << "asked, then told once";
    }
    EXPECT_FALSE(organization->isDeleted());
    EXPECT_EQ(first->organization(), organization) << "the link is kept in memory";
    EXPECT_EQ(second->organization(), organization);
    EXPECT_TRUE(context->hasChanges()) << "the other record's change stays pending";

    ASSERT_TRUE(context->saveChanges());
    QString error;
    auto other = DLPObjectContext::open(databaseLocation(), &error);
    ASSERT_NE(other, nullptr) << error.toStdString();
    for (const auto &person : {first, second}) {
        const auto stored = std::dynamic_pointer_cast<GWContact>(
            other->objectForEntityNamed(QStringLiteral("Contact"), person->primaryKeyValue()));
        ASSERT_TRUE(stored);
        ASSERT_TRUE(stored->organization());
        EXPECT_EQ(stored->organization()->name(), QStringLiteral("Northwind Timber Supplies"));
    }
    const auto storedBystander
        = other->objectForEntityNamed(QStringLiteral("Contact"), bystander->primaryKeyValue());
    ASSERT_TRUE(storedBystander);
    EXPECT_EQ(storedBystander->customValueForKey(QStringLiteral("emailAddress")).toString(), "typed elsewhere");
}

// A user's person deleted from the Contacts list as its Delete does is refused, told why, and
// stays the user's: another program, and the next sign-in, find that same person (under which
// the user's rights are kept), not a new one.
TEST_F(MainWindowTest, AUsersPersonDeletedFromTheContactsListStaysTheirs)
{
    std::shared_ptr<GWUser> user;
    for (const auto &candidate : context->objects<GWUser>(QStringLiteral("User"))) {
        if (candidate->contact()) {
            user = candidate;
            break;
        }
    }
    ASSERT_TRUE(user) << "no user with a person";
    const auto person = user->contact();
    const QVariant personKey = person->primaryKeyValue();
    const QVariant userKey = user->primaryKeyValue();

    DLListDetailView *list = section("Contact");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->selectObject(person));
    {
        ScriptedInteraction script;
        script.pressButton(QStringLiteral("Delete")).acknowledge();
        EXPECT_FALSE(list->deleteSelectedObjects());
        ASSERT_EQ(script.alerts().size(), 2) << "asked, then told once";
        const auto &told = script.alerts().at(1).alert;
        EXPECT_TRUE((told.messageText + told.informativeText).contains(QStringLiteral("person record of the user")))
            << (told.messageText + " / " + told.informativeText).toStdString();
    }
    EXPECT_FALSE(person->isDeleted());
    EXPECT_EQ(user->contact(), person);
    EXPECT_FALSE(context->hasChanges()) << "nothing left pending";

    // The next sign-in lists the users (and gives a person to a user without one).
    {
        HostApplication::Options options;
        options.defaultDatabasePath = folder.filePath(QStringLiteral("unused.sqlite"));
        HostApplication next(options);
        QString error;
        ASSERT_TRUE(next.usersForDatabase(databaseLocation(), false, &error)) << error.toStdString();
    }
    QString error;
    auto other = DLPObjectContext::open(databaseLocation(), &error);
    ASSERT_NE(other, nullptr) << error.toStdString();
    const auto stored = std::dynamic_pointer_cast<GWUser>(other->objectForEntityNamed(QStringLiteral("User"), userKey));
    ASSERT_TRUE(stored && stored->contact());
    EXPECT_EQ(stored->contact()->primaryKeyValue(), personKey) << "the same person, not a new one";
}

TEST_F(MainWindowTest, FormFieldsOfEveryKind)
{
    DLListDetailView *list = section("Contact");
    ASSERT_NE(list, nullptr);
    const auto noah = context->objects<GWContact>(QStringLiteral("Contact"), QStringLiteral("lastName == 'Williams'"));
    ASSERT_EQ(noah.size(), 1);
    ASSERT_TRUE(list->selectObject(noah.constFirst()));
    DLDetailEditView *form = list->detailEditView();
    ASSERT_EQ(form->model(), noah.constFirst());
    auto text = [&](const char *key) { return qobject_cast<QLineEdit *>(form->editorForKey(QLatin1String(key))); };

    // A custom value, an address field of the default address, a to-one choice.
    EXPECT_EQ(text("emailAddress")->text(), QStringLiteral("noah.williams@mail.example"));
    EXPECT_EQ(text("city")->text(), QStringLiteral("Kingston"));
    text("emailAddress")->setText(QStringLiteral("noah@new.example"));
    EXPECT_TRUE(form->commitField(QStringLiteral("emailAddress")));
    text("city")->setText(QStringLiteral("Huonville"));
    EXPECT_TRUE(form->commitField(QStringLiteral("city")));
    auto *organization = qobject_cast<QComboBox *>(form->editorForKey(QStringLiteral("organization")));
    EXPECT_EQ(organization->currentText(), QStringLiteral("None"));
    organization->setCurrentIndex(organization->findText(QStringLiteral("Bluegum Architects")));
    EXPECT_TRUE(form->commitField(QStringLiteral("organization")));
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(noah.constFirst()->customValueForKey(QStringLiteral("emailAddress")).toString(),
              QStringLiteral("noah@new.example"));
    ASSERT_NE(noah.constFirst()->organization(), nullptr);
    EXPECT_EQ(noah.constFirst()->organization()->name(), QStringLiteral("Bluegum Architects"));
    ASSERT_EQ(noah.constFirst()->geoAddresses().size(), 1);
    EXPECT_EQ(noah.constFirst()->geoAddresses().constFirst()->city(), QStringLiteral("Huonville"));

    // A party without an address gets one when an address field is first filled in, and
    // none when nothing is typed.
    DLListDetailView *organizations = section("Organization");
    const auto created = organizations->createNewObject();
    ASSERT_NE(created, nullptr);
    DLDetailEditView *orgForm = organizations->detailEditView();
    EXPECT_TRUE(orgForm->commitField(QStringLiteral("street")));
    EXPECT_TRUE(created->toManyObjects(QStringLiteral("geoAddresses")).isEmpty());
    qobject_cast<QLineEdit *>(orgForm->editorForKey(QStringLiteral("street")))->setText(QStringLiteral("1 New Road"));
    EXPECT_TRUE(orgForm->commitField(QStringLiteral("street")));
    ASSERT_EQ(created->toManyObjects(QStringLiteral("geoAddresses")).size(), 1);
    EXPECT_TRUE(created->toManyObjects(QStringLiteral("geoAddresses")).constFirst()->hasPrimaryKey());

    // A number the field cannot take is refused and the stored value shows again.
    DLListDetailView *opportunities = section("Opportunity");
    DLDetailEditView *oppForm = opportunities->detailEditView();
    auto *probability = qobject_cast<QLineEdit *>(oppForm->editorForKey(QStringLiteral("probability")));
    const QString shown = probability->text();
    probability->setText(QStringLiteral("lots"));
    EXPECT_FALSE(oppForm->commitField(QStringLiteral("probability")));
    EXPECT_EQ(probability->text(), shown);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(MainWindowTest, ShowObjectSelectsTheRecordInItsSection)
{
    const auto opportunity = context->objects<GWOpportunity>(QStringLiteral("Opportunity")).constLast();
    ASSERT_TRUE(main->showObject(opportunity, false));
    EXPECT_EQ(main->mainViews().size(), 1);
    EXPECT_EQ(main->selectedMainView()->selectedSidebarItemIdentifier(),
              DLMWMainView::sectionIdentifierForEntityName(QStringLiteral("Opportunity")));
    auto *content = qobject_cast<DLMWDualListContentView *>(main->selectedMainView()->currentContentView());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->currentListDetailView()->displayedObject(), opportunity);

    const auto project = context->objects<GWProject>(QStringLiteral("Project")).constFirst();
    ASSERT_TRUE(main->showObject(project, true));
    EXPECT_EQ(main->mainViews().size(), 2);
    EXPECT_EQ(main->tabView()->tabText(1), QStringLiteral("Projects"));

    const auto task = context->objectsForEntityNamed(QStringLiteral("Task")).constFirst();
    EXPECT_FALSE(main->showObject(task, false)) << "no section lists tasks";
    EXPECT_FALSE(main->showObject(nullptr, false));
}

TEST_F(MainWindowTest, ViewModesShowTheSameRecord)
{
    DLListDetailView *single = section("Organization");
    auto *content = qobject_cast<DLMWDualListContentView *>(main->selectedMainView()->currentContentView());
    const auto timber = context->objects<GWOrganization>(QStringLiteral("Organization"),
                                                         QStringLiteral("name == 'Northwind Timber Supplies'"));
    ASSERT_EQ(timber.size(), 1);
    single->selectObject(timber.constFirst());
    content->viewModeControl()->setCurrentIndex(1);
    ASSERT_TRUE(content->isShowingMultiColumnList());
    EXPECT_NE(content->currentListDetailView(), single);
    EXPECT_EQ(content->currentListDetailView()->displayedObject(), timber.constFirst());
    EXPECT_EQ(content->currentListDetailView()->listModel()->columnCount(), 4);
    content->switchToSingleColumnList();
    EXPECT_EQ(content->viewModeControl()->currentIndex(), 0);
    EXPECT_EQ(content->currentListDetailView(), single);

    content->searchField()->setText(QStringLiteral("bakery"));
    EXPECT_EQ(single->listView()->model()->rowCount(), 1);
}

TEST_F(MainWindowTest, RegisteredTabGetsTheShownRecordAndSlideOverShowsIt)
{
    ClassRegistry::shared().registerClass(QStringLiteral("RecordTab"), []() -> QObject * { return new RecordTab(); });
    DLObjectTabView::registerTabForTabViewIdentifier(QStringLiteral("Contact"), QStringLiteral("RecordTab"),
                                                     QStringLiteral("Extra"), QStringLiteral("RecordTab"));
    // A new main view tab builds its lists with the registration in place.
    main->addMainViewTab();
    DLListDetailView *list = section("Contact");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->tabView()->selectTabItemWithIdentifier(QStringLiteral("RecordTab")));
    auto *tab = dynamic_cast<RecordTab *>(list->tabView()->viewForTabIdentifier(QStringLiteral("RecordTab")));
    ASSERT_NE(tab, nullptr);
    ASSERT_FALSE(tab->models.isEmpty());
    EXPECT_EQ(tab->models.constLast(), list->displayedObject());
    const auto other = context->objects<GWContact>(QStringLiteral("Contact")).constLast();
    list->selectObject(other);
    EXPECT_EQ(tab->models.constLast(), other);

    // The slide-over over the section shows the record with the same tabs.
    auto *content = qobject_cast<DLMWDualListContentView *>(main->selectedMainView()->currentContentView());
    const auto organization = context->objects<GWOrganization>(QStringLiteral("Organization")).constFirst();
    DLTabViewSlideoverContainer *slideover =
        DLTabViewSlideoverContainer::pushTabViewSlideoverForHostView(content, other, false);
    ASSERT_NE(slideover, nullptr);
    EXPECT_EQ(content->slideoverContainer(), slideover);
    EXPECT_EQ(slideover->tabView()->tabItemIdentifiers(),
              (QStringList{QStringLiteral("DLDetailsTab"), QStringLiteral("RecordTab")}));
    EXPECT_FALSE(slideover->detailEditView()->isEditable());
    EXPECT_TRUE(slideover->tabView()->narrowMode());

    // Pushing another record replaces the panel; "Done" takes it away.
    DLTabViewSlideoverContainer *second =
        DLTabViewSlideoverContainer::pushTabViewSlideoverForHostView(content, organization, true);
    EXPECT_EQ(content->slideoverContainer(), second);
    EXPECT_EQ(DLTabViewSlideoverContainer::slideoverForHostView(content), second);
    EXPECT_TRUE(second->detailEditView()->isEditable());
    EXPECT_EQ(second->tabView()->tabItemIdentifiers(), QStringList{QStringLiteral("DLDetailsTab")});
    second->closeSlideover();
    EXPECT_EQ(content->slideoverContainer(), nullptr);
    EXPECT_EQ(DLTabViewSlideoverContainer::pushTabViewSlideoverForHostView(nullptr, other, false), nullptr);
    EXPECT_EQ(DLTabViewSlideoverContainer::pushTabViewSlideoverForHostView(content, nullptr, false), nullptr);
    processEvents();

    DLObjectTabView::unregisterAllTabs();
    ClassRegistry::shared().unregisterClass(QStringLiteral("RecordTab"));
}

TEST_F(MainWindowTest, ScreenshotWithDemoData)
{
    QWidget *window = main->window();
    window->resize(1280, 800);
    const auto opportunity = context->objects<GWOpportunity>(QStringLiteral("Opportunity"),
                                                             QStringLiteral("name == 'Studio shelving'"));
    ASSERT_EQ(opportunity.size(), 1);
    ASSERT_TRUE(main->showObject(opportunity.constFirst(), false));
    auto *content = qobject_cast<DLMWDualListContentView *>(main->selectedMainView()->currentContentView());
    content->switchToMultiColumnList();
    processEvents();
    const QString folder = qEnvironmentVariableIsSet("VENDAMO_BUILD_DIR") ? qEnvironmentVariable("VENDAMO_BUILD_DIR")
                                                                          : QDir::currentPath();
    const QString path = QDir(folder).filePath(QStringLiteral("hostapp-main-window.png"));
    ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 10000);
}

TEST_F(MainWindowTest, ARecordListOffersTheMenuManagersActionsForItsRecords)
{
    ActionTarget target;
    MCMenuManager::sharedMenuManager().registerMenuItemActions(
        {QVariantMap{{QStringLiteral("DisplayString"), QStringLiteral("Mark as won")},
                     {QStringLiteral("ItemDescription"), QStringLiteral("Marks the chosen opportunities won")},
                     {QStringLiteral("Target"), QVariant::fromValue<QObject *>(&target)},
                     {QStringLiteral("SelectorName"), QStringLiteral("markAsWon:")},
                     {QStringLiteral("ApplicableObjectTypeClassnames"), QStringList{QStringLiteral("GWOpportunity")}},
                     {QStringLiteral("MultipleObjectTypesPerAction"), false},
                     {QStringLiteral("AlwaysValidates"), true},
                     {QStringLiteral("MenuItemType"), QStringLiteral("Normal")}}});

    DLListDetailView *opportunities = section("Opportunity");
    ASSERT_NE(opportunities, nullptr);
    ASSERT_EQ(opportunities->selectedObjects().size(), 1);
    const QString chosen = opportunities->selectedObjects().first()->valueForKey(QStringLiteral("name")).toString();
    QMenu *menu = opportunities->menuItemActionsMenu(nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Mark as won"));
    EXPECT_TRUE(menu->actions().first()->isEnabled());
    menu->actions().first()->trigger();
    EXPECT_EQ(target.names, QStringList{chosen});
    delete menu;

    DLListDetailView *contacts = section("Contact");
    ASSERT_NE(contacts, nullptr);
    QMenu *none = contacts->menuItemActionsMenu(nullptr);
    EXPECT_TRUE(none->isEmpty()) << "registered for opportunities only";
    delete none;
    MCMenuManager::sharedMenuManager().removeAllMenuItemActions();
}

#include "MainWindowTest.moc"

// The main window opens whole on a laptop's screen, its status bar included, with room for
// the title bar the desktop adds once it shows.
TEST_F(MainWindowTest, OpensInsideTheAvailableAreaWithRoomForItsFrame)
{
    QWidget *window = main->window();
    const QRect area = window->screen()->availableGeometry();
    const QMargins frame = assumedWindowFrame();
    EXPECT_LE(window->height() + frame.top() + frame.bottom(), area.height());
    EXPECT_LE(window->width() + frame.left() + frame.right(), area.width());
    EXPECT_TRUE(area.contains(window->frameGeometry()));
}
