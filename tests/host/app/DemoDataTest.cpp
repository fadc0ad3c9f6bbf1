#include "DLPObjectContext.h"
#include "DemoData.h"
#include "GWOrganization.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWUser.h"
#include "HostApplication.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DemoDataTest, FreshDatabaseGetsUsersPartiesDealsAndActivities)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("data/demo.sqlite"));
    QString error;
    ASSERT_TRUE(HostApplication::ensureDemoDatabase(path, &error)) << error.toStdString();
    auto context = DLPObjectContext::open(path, &error);
    ASSERT_NE(context, nullptr) << error.toStdString();

    const struct
    {
        const char *entity;
        qint64 count;
    } counts[] = {{"User", 3},        {"Organization", 5}, {"Contact", 9}, {"Opportunity", 3},
                  {"Project", 2},     {"Task", 4},         {"Timeblock", 3},
                  {"ProductService", 3}};
    for (const auto &c : counts) {
        SCOPED_TRACE(c.entity);
        EXPECT_EQ(context->resultCountForEntityNamed(QLatin1String(c.entity)), c.count);
    }
    int suppliers = 0;
    for (const auto &organization : context->objects<GWOrganization>(QStringLiteral("Organization"))) {
        if (organization->category() && organization->category()->name() == DemoData::supplierCategoryName())
            ++suppliers;
    }
    EXPECT_EQ(suppliers, 1);
    // The users work for the business, which is what their documents are headed with; the
    // database says it was made as a demo, for the plug-ins to give it settings of their own.
    for (const auto &user : context->objects<GWUser>(QStringLiteral("User"))) {
        SCOPED_TRACE(user->name().toStdString());
        ASSERT_TRUE(user->contact() && user->contact()->organization());
        EXPECT_EQ(user->contact()->organization()->name(), DemoData::businessName());
        EXPECT_TRUE(user->contact()->organization()->defaultGeoAddress());
    }
    EXPECT_TRUE(DemoData::isDemoDatabase(*context));
    EXPECT_TRUE(DemoData::isShowcaseDatabase(*context)) << "the program's own demo";
    EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("Project"), QStringLiteral("opportunity != nil")), 2);

    // A second start finds the database and adds nothing.
    context.reset();
    ASSERT_TRUE(HostApplication::ensureDemoDatabase(path, &error));
    context = DLPObjectContext::open(path, &error);
    EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("User")), 3);
}

TEST(DemoDataTest, AnOrdinaryDatabaseIsNoDemo)
{
    QTemporaryDir folder;
    QString error;
    auto context = DLPObjectContext::open(folder.filePath(QStringLiteral("own.sqlite")), &error);
    ASSERT_NE(context, nullptr) << error.toStdString();
    EXPECT_FALSE(DemoData::isDemoDatabase(*context));
    EXPECT_FALSE(DemoData::isShowcaseDatabase(*context));
}

// The same data made for a test is a demo, but not the program's own.
TEST(DemoDataTest, ADataSetIsNoShowcase)
{
    QTemporaryDir folder;
    QString error;
    auto context = DLPObjectContext::open(folder.filePath(QStringLiteral("set.sqlite")), &error);
    ASSERT_NE(context, nullptr) << error.toStdString();
    ASSERT_TRUE(DemoData::populate(*context, &error)) << error.toStdString();
    EXPECT_TRUE(DemoData::isDemoDatabase(*context));
    EXPECT_FALSE(DemoData::isShowcaseDatabase(*context));
}
