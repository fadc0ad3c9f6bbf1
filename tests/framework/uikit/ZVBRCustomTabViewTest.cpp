#include "ZVBRCustomTabView.h"
#include "DLObjectTabView.h"
#include "TestDatabase.h"
#include "UikitTestSupport.h"

#include "GWOrganization.h"

#include <gtest/gtest.h>

namespace {

class SampleTabView : public ZVBRCustomTabView
{
    Q_OBJECT
};

TEST(ZVBRCustomTabView, RegistersTheClassAsATabOfEachEntity)
{
    DLObjectTabView::unregisterAllTabs();
    ZVBRCustomTabView::registerTabViewForEntities<SampleTabView>(
        {QStringLiteral("Contact"), QStringLiteral("Project")},
        QStringLiteral("VendamoTabViewIcon"));
    for (const char *entity : {"Contact", "Project"}) {
        const auto tabs
            = DLObjectTabView::registeredTabsForTabViewIdentifier(QString::fromLatin1(entity));
        ASSERT_EQ(tabs.size(), 1) << entity;
        EXPECT_EQ(tabs.first().tabIdentifer, QStringLiteral("SampleTabView"));
        EXPECT_EQ(tabs.first().viewClassName, QStringLiteral("SampleTabView"));
        EXPECT_EQ(tabs.first().title, QStringLiteral("Vendamo"));
        EXPECT_EQ(tabs.first().imageName, QStringLiteral("VendamoTabViewIcon"));
    }
    EXPECT_TRUE(DLObjectTabView::registeredTabsForTabViewIdentifier(QStringLiteral("Opportunity"))
                    .isEmpty());
    DLObjectTabView::unregisterAllTabs();

    TestDatabase db;
    SampleTabView view;
    view.setModel(db.organization);
    EXPECT_EQ(view.model(), db.organization);
    EXPECT_EQ(view.objectContext(), &db.context());
    EXPECT_EQ(view.tabSecondaryTitle(), QStringLiteral(" "))
        << "never empty, so the tab keeps its height";
    view.setTabSecondaryTitle(QStringLiteral("2 invoices"));
    EXPECT_EQ(view.tabSecondaryTitle(), QStringLiteral("2 invoices"));
}

} // namespace

#include "ZVBRCustomTabViewTest.moc"
