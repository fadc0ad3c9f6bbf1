// Windows that report back to whatever opened them: the opener may go first (its tab closed,
// the plug-in unloaded) and the window closing afterwards reaches nothing of it. Under the
// sanitizers (scripts/sanitize) a window that still does fails here as a use after free.
#include "ProductScreensFixture.h"

#include "ProductTestSupport.h"
#include "ZVBRPagedProductListViewController.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRProductSummaryViewController.h"
#include "ZVDayliteBidrell.h"
#include "TestDeadline.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

namespace {

class OpenersGoFirstTest : public ProductScreensFixture
{
protected:
    void TearDown() override
    {
        for (auto *editor : openEditors())
            editor->close();
        ProductScreensFixture::TearDown();
    }
};

TEST_F(OpenersGoFirstTest, TheProductListsTabClosesBeforeTheEditorItOpened)
{
    auto list = std::make_shared<ZVBRProductSummaryViewController>();
    QSignalSpy loaded(list.get(), &ZVBRPagedProductListViewController::loadFinished);
    QTabWidget tabs;
    tabs.addTab(list->view(), QStringLiteral("Products"));
    ASSERT_TRUE(loaded.wait(TestDeadline::EventMs));
    ASSERT_FALSE(list->tableData().isEmpty());
    QTableView *table = list->tableView();
    table->selectionModel()->setCurrentIndex(table->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    list->doubleClick();
    ASSERT_EQ(openEditors().size(), 1);
    ZVBRProductEditDialogController *editor = openEditors().first();

    // Closing the tab deletes its page and lets go of the list.
    QPointer<ZVBRProductSummaryViewController> gone(list.get());
    delete tabs.widget(0);
    list.reset();
    runPostedEvents();
    ASSERT_TRUE(gone.isNull()) << "nothing else holds the list";

    editor->close();
    runPostedEvents();
    EXPECT_TRUE(openEditors().isEmpty());
}

TEST_F(OpenersGoFirstTest, ThePluginGoesBeforeItsProductChooserAndTheEditorOpenedFromIt)
{
    plugin->editProducts();
    auto chooser = std::dynamic_pointer_cast<ZVBRProductServiceSelectionDialogController>(
        plugin->activeProductSelector());
    ASSERT_TRUE(chooser);
    chooser->selectRows({0});
    chooser->selectButtonAction();
    ASSERT_EQ(openEditors().size(), 1);
    ZVBRProductEditDialogController *editor = openEditors().first();

    plugin->setObjectContext(nullptr);
    plugin.reset();
    EXPECT_FALSE(chooser->isRunning()) << "the chooser hands its choices to the plug-in: it closes with it";
    chooser->selectButtonAction(); // what a click still queued would do
    EXPECT_EQ(openEditors().size(), 1);

    editor->close();
    runPostedEvents();
    EXPECT_TRUE(openEditors().isEmpty());

    plugin = makePlugin();
    plugin->setObjectContext(&db->context());
}

} // namespace
