// A record deleted in the program leaves every list and detail area that shows it as soon as
// the deletion is saved: every host section, in both of its view modes, in every main-view
// tab, with the tabs plug-ins register, the slide-over and the quick search. A deletion taken
// back (its action rolled back) leaves everything as it was.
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
#include "DLQuickSearchQueryItem.h"
#include "DLQuickSearchView.h"
#include "DLRecordListModel.h"
#include "DLTabViewSlideoverContainer.h"
#include "HostAppTestSupport.h"
#include "HostFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace {

// A plug-in's tab: what it was last given.
class LastRecordTab : public QWidget, public DLObjectTabItemContentView
{
public:
    void setModel(const std::shared_ptr<DLPObject> &model) override
    {
        given = true;
        last = model;
    }
    bool given = false;
    std::shared_ptr<DLPObject> last;
};

const QString TabClass = QStringLiteral("DeletedRecordListsTab");

class DeletedRecordListsTest : public HostFixture
{
protected:
    void SetUp() override
    {
        ClassRegistry::shared().registerClass(TabClass,
                                              []() -> QObject * { return new LastRecordTab(); });
        for (const DLSidebarItemDefinition &section : DLMWMainView::hostSectionDefinitions())
            DLObjectTabView::registerTabForTabViewIdentifier(entityOf(section), TabClass,
                                                             QStringLiteral("Extra"), TabClass);
        HostFixture::SetUp();
        signIn();
        main = host->mainWindowController();
        ASSERT_NE(main, nullptr);
        context = host->document()->objectContext();
    }
    void TearDown() override
    {
        HostFixture::TearDown();
        DLObjectTabView::unregisterAllTabs();
        ClassRegistry::shared().unregisterClass(TabClass);
    }

    static QString entityOf(const DLSidebarItemDefinition &section)
    {
        return section.viewConfiguration.value(QStringLiteral("Entity")).toString();
    }

    // The section's content view in the main view, shown.
    static DLMWDualListContentView *showSection(DLMWMainView *view,
                                                const DLSidebarItemDefinition &section)
    {
        EXPECT_TRUE(view->selectSidebarItemWithIdentifier(section.identifier))
            << section.identifier.toStdString();
        return qobject_cast<DLMWDualListContentView *>(view->currentContentView());
    }

    // Every list-detail view of every section of every main-view tab, both view modes made.
    QList<DLListDetailView *> everyList()
    {
        QList<DLListDetailView *> lists;
        for (DLMWMainView *view : main->mainViews()) {
            for (const DLSidebarItemDefinition &section : DLMWMainView::hostSectionDefinitions()) {
                DLMWDualListContentView *content = showSection(view, section);
                if (!content)
                    continue;
                content->switchToMultiColumnList();
                content->switchToSingleColumnList();
                lists << content->findChildren<DLListDetailView *>();
            }
        }
        return lists;
    }

    std::shared_ptr<DLPObject> newRecord(const QString &entity)
    {
        auto record = context->createObjectForEntityNamed(entity, true, true);
        EXPECT_TRUE(record) << entity.toStdString();
        if (!record)
            return nullptr;
        if (!record->setValueForKey(QStringLiteral("Zebulon %1").arg(entity),
                                    QStringLiteral("name")))
            record->setValueForKey(QStringLiteral("Zebulon"), QStringLiteral("lastName"));
        EXPECT_TRUE(context->saveChanges());
        return record;
    }

    DLMainWindowController *main = nullptr;
    DLPObjectContext *context = nullptr;
};

} // namespace

TEST_F(DeletedRecordListsTest, EveryHostListDropsARecordOnceItsDeletionIsSaved)
{
    enum class Deletion { Saved, SavedInAnAction, TakenBack };
    const struct
    {
        const char *name;
        Deletion deletion;
    } cases[] = {
        {"deletion saved", Deletion::Saved},
        {"deletion saved in an action", Deletion::SavedInAnAction},
        {"deletion saved in an action rolled back", Deletion::TakenBack},
    };
    main->addMainViewTab(); // a second tab lists every section too
    const auto sections = DLMWMainView::hostSectionDefinitions();
    ASSERT_FALSE(sections.isEmpty());
    for (const auto &c : cases) {
        for (const DLSidebarItemDefinition &section : sections) {
            const QString entity = entityOf(section);
            SCOPED_TRACE(std::string(c.name) + ", " + entity.toStdString());
            const auto record = newRecord(entity);
            ASSERT_TRUE(record);

            // Every list of the entity shows it, with the plug-in's tab chosen.
            QList<QPointer<DLListDetailView>> lists;
            QList<LastRecordTab *> tabs;
            for (DLListDetailView *list : everyList()) {
                if (list->entityName() != entity)
                    continue;
                ASSERT_TRUE(list->selectObject(record));
                ASSERT_TRUE(list->tabView()->selectTabItemWithIdentifier(TabClass));
                auto *tab = dynamic_cast<LastRecordTab *>(
                    list->tabView()->viewForTabIdentifier(TabClass));
                ASSERT_TRUE(tab);
                ASSERT_EQ(tab->last, record);
                lists << list;
                tabs << tab;
            }
            // Two tabs of the main window, each with the single- and the multi-column list.
            ASSERT_EQ(lists.size(), 2 * 2);

            DLMWDualListContentView *content = showSection(main->selectedMainView(), section);
            ASSERT_TRUE(content);
            QPointer<DLTabViewSlideoverContainer> slideover
                = DLTabViewSlideoverContainer::pushTabViewSlideoverForHostView(content, record,
                                                                               true);
            ASSERT_TRUE(slideover);
            DLQuickSearchView search;
            search.setObjectContext(context);
            search.setQueryItems({DLQuickSearchQueryItem(entity, entity, context)});
            search.setSearchString(QStringLiteral("Zebulon"));
            ASSERT_TRUE(search.results().contains(record));

            const bool gone = c.deletion != Deletion::TakenBack;
            if (c.deletion == Deletion::Saved) {
                context->deleteObject(record);
                ASSERT_TRUE(context->saveChanges());
            } else {
                const bool committed = context->performAsOneTransaction([&](QString *error) {
                    context->deleteObject(record);
                    if (!context->saveChanges(error))
                        return false;
                    // Not yet told: the action may still be taken back.
                    for (const auto &list : std::as_const(lists))
                        EXPECT_GE(list->listModel()->rowOfRecord(record), 0)
                            << "told before the commit";
                    return gone;
                });
                ASSERT_EQ(committed, gone);
            }
            QCoreApplication::processEvents();

            for (qsizetype i = 0; i < lists.size(); ++i) {
                DLListDetailView *list = lists.at(i);
                ASSERT_TRUE(list);
                const std::string kind = list->metaObject()->className();
                EXPECT_EQ(list->listModel()->rowOfRecord(record) >= 0, !gone) << kind << ": listed";
                EXPECT_EQ(list->displayedObject() == record, !gone) << kind << ": shown";
                EXPECT_EQ(list->detailEditView()->model() == record, !gone)
                    << kind << ": in the form";
                EXPECT_EQ(list->tabView()->model() == record, !gone) << kind << ": in the tabs";
                EXPECT_EQ(tabs.at(i)->last == record, !gone) << kind << ": in the plug-in's tab";
                if (gone) {
                    EXPECT_FALSE(list->selectedObjects().contains(record)) << kind << ": selected";
                }
            }
            EXPECT_EQ(slideover.isNull() || slideover->isHidden(), gone) << "the slide-over";
            EXPECT_EQ(search.results().contains(record), !gone) << "the quick search";
            if (slideover)
                slideover->closeSlideover();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A record already deleted is never handed to the tabs, whoever asks.
TEST_F(DeletedRecordListsTest, TabsAreNeverGivenADeletedRecord)
{
    const QString entity = entityOf(DLMWMainView::hostSectionDefinitions().constFirst());
    const auto record = newRecord(entity);
    ASSERT_TRUE(record);
    context->deleteObject(record);
    DLObjectTabView tabs(entity);
    ASSERT_TRUE(tabs.selectTabItemWithIdentifier(TabClass));
    auto *tab = dynamic_cast<LastRecordTab *>(tabs.viewForTabIdentifier(TabClass));
    ASSERT_TRUE(tab);
    tabs.setModel(record);
    EXPECT_FALSE(tabs.model());
    EXPECT_TRUE(tab->given);
    EXPECT_FALSE(tab->last);
    context->revertChanges();
}
