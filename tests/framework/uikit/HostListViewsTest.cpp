#include "ClassRegistry.h"
#include "DLDetailEditView.h"
#include "DLDocument.h"
#include "DLMultiColumnListDetailView.h"
#include "DLPObjectContext.h"
#include "DLSingleColumnListDetailView.h"
#include "FrameworkTestPlugin.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "MCDetailEditView.h"
#include "OrderedVariantMap.h"
#include "Screenshots.h"
#include "TestDatabase.h"
#include "UikitTestSupport.h"
#include "ZVBRContainerView.h"
#include "ZVBRDetailViewTestDialog.h"
#include "ZVBRDualListProductServiceContentView.h"
#include "ZVBRMultiColumnProductServiceListDetailView.h"
#include "ZVBRSingleColumnProductServiceListDetailView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

class HostListViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrameworkTestPlugin::useSourceResources();
        plugin = std::make_unique<FrameworkTestPlugin>(&db.context());
        ClassRegistry &registry = ClassRegistry::shared();
        registry.registerClass(QStringLiteral("DLSingleColumnListDetailView"),
                               [] { return new DLSingleColumnListDetailView; });
        registry.registerClass(QStringLiteral("DLMultiColumnListDetailView"),
                               [] { return new DLMultiColumnListDetailView; });
        document = std::make_unique<DLDocument>(
            std::shared_ptr<DLPObjectContext>(&db.context(), [](DLPObjectContext *) {}),
            QStringLiteral("test"));
    }
    void TearDown() override
    {
        document.reset();
        MCDetailEditView::resetDetailEditConfiguration();
        zvbrSetPluginBundle(nullptr);
    }

    TestDatabase db;
    std::unique_ptr<FrameworkTestPlugin> plugin;
    std::unique_ptr<DLDocument> document;
};

TEST_F(HostListViewsTest, DualListSwitchesBetweenTheTwoLayoutsOfOrganisations)
{
    ZVBRDualListProductServiceContentView content;
    content.resize(900, 500);
    content.setupWithDocument(document.get(), {});
    EXPECT_EQ(content.entityNameForIdentifier(), QStringLiteral("Organization"));
    EXPECT_EQ(content.initialAttributeNames(),
              QStringList({"name", "organizationID", "categoryID"}));
    EXPECT_FALSE(content.supportsSummaryView());
    QTabBar *modes = content.viewModeControl();
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->count(), 2);
    modes->setCurrentIndex(1);
    EXPECT_TRUE(content.isShowingMultiColumnList());
    modes->setCurrentIndex(0);
    EXPECT_FALSE(content.isShowingMultiColumnList());
    ASSERT_NE(content.currentListDetailView(), nullptr);
    EXPECT_EQ(content.currentListDetailView()->entityName(), QStringLiteral("Organization"));
    EXPECT_FALSE(TestSupport::saveScreenshot(
                     &content, QStringLiteral("ZVBRDualListProductServiceContentView"))
                     .isEmpty());
}

TEST_F(HostListViewsTest, ProductListViewsReportNoSelection)
{
    ZVBRSingleColumnProductServiceListDetailView single;
    ZVBRMultiColumnProductServiceListDetailView multi;
    for (DLListDetailView *view : std::initializer_list<DLListDetailView *> {&single, &multi}) {
        view->setupWithDocument(document.get(), QStringLiteral("Organization"));
        ASSERT_TRUE(view->selectObject(db.organization));
        EXPECT_TRUE(view->listView()->selectionModel()->hasSelection());
        EXPECT_TRUE(view->selectedObjects().isEmpty()) << view->metaObject()->className();
    }
    single.resize(800, 480);
    EXPECT_FALSE(TestSupport::saveScreenshot(
                     &single, QStringLiteral("ZVBRSingleColumnProductServiceListDetailView"))
                     .isEmpty());
}

TEST_F(HostListViewsTest, TestDialogShowsEachConfigurationOverASampleRecord)
{
    OrderedVariantMap &configuration = MCDetailEditView::detailEditConfiguration();
    const QVariantMap organization = configuration.value(QStringLiteral("Organization")).toMap();
    QVariantMap form = organization;
    form.insert(QStringLiteral("Identifier"), QStringLiteral("Form"));
    configuration.insert(QStringLiteral("Form"), form);
    QVariantMap unknown = organization;
    unknown.insert(QStringLiteral("Identifier"), QStringLiteral("Custom thing"));
    configuration.insert(QStringLiteral("Custom thing"), unknown);

    auto dialog = ZVBRDetailViewTestDialog::showDetailEditTestDialog();
    QComboBox *popUp = dialog->popUpButton();
    ASSERT_NE(popUp, nullptr);
    QStringList titles;
    for (int i = 0; i < popUp->count(); ++i)
        titles << popUp->itemText(i);
    EXPECT_EQ(titles, configuration.keys()) << "every identifier, in the configuration's order";

    const struct
    {
        const char *identifier;
        std::shared_ptr<DLPObject> sample;
    } cases[] = {
        {"Organization", db.organization},
        {"Contact", db.userContact},
        {"Form", nullptr}, // no custom record set in the database
        {"Custom thing", nullptr}, // outside the table: shown without a record
    };
    for (const auto &c : cases) {
        popUp->setCurrentText(QString::fromLatin1(c.identifier));
        dialog->popUpButtonAction();
        ASSERT_NE(dialog->shownItem(), nullptr) << c.identifier;
        EXPECT_EQ(dialog->containerView()->contentView(), dialog->shownItem()) << c.identifier;
        EXPECT_EQ(dialog->shownItem()->model(), c.sample) << c.identifier;
    }
    popUp->setCurrentText(QStringLiteral("Organization"));
    dialog->popUpButtonAction();
    EXPECT_FALSE(
        TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVBRDetailViewTestDialog"))
            .isEmpty());
    dialog->close();
    UikitTest::runPostedEvents();
}

} // namespace
