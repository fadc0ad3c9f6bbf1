#include "FSInterpreter.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "KeyValueCoding.h"
#include "Screenshots.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QStringList keysOf(QTreeWidgetItem *item)
{
    QStringList keys;
    for (int i = 0; i < item->childCount(); ++i)
        keys << item->child(i)->text(0);
    return keys;
}

QTreeWidgetItem *childWithKey(QTreeWidgetItem *item, const QString &key)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == key)
            return item->child(i);
    }
    return nullptr;
}

TEST(ObjectBrowserTest, ObjectsOpenOutIntoWhatTheyHoldOnDemand)
{
    TestDatabase db;
    const QVariant person = KVC::wrap(db.person);
    const QVariantMap settings {
        {"rounding", 2},
        {"rate", QVariant::fromValue(*Decimal::fromString(QStringLiteral("1.2345")))},
        {"codes", QVariant(QStringList {"AUD", "NZD"})}};
    QPointer<QWidget> window = FSInterpreter::interpreter().browse({person, settings, QVariant()});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Object Browser"));
    QTreeWidget *tree = FSInterpreter::treeOfWindow(window);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 3);

    QTreeWidgetItem *record = tree->topLevelItem(0);
    EXPECT_EQ(
        record->text(1),
        QStringLiteral("Contact %1: Grace Hopper").arg(db.person->primaryKeyValue().toString()));
    EXPECT_EQ(record->text(2), QStringLiteral("GWContact"));
    EXPECT_EQ(record->childCount(), 0) << "nothing is read before it is opened";
    EXPECT_EQ(record->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    record->setExpanded(true);
    const QStringList keys = keysOf(record);
    for (const char *key : {"firstName", "lastName", "organization", "opportunities"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
    EXPECT_EQ(childWithKey(record, "firstName")->text(1), QStringLiteral("Grace"));

    // Records that refer to each other are followed one level at a time.
    QTreeWidgetItem *organization = childWithKey(record, "organization");
    ASSERT_TRUE(organization);
    EXPECT_EQ(organization->text(2), QStringLiteral("GWOrganization"));
    organization->setExpanded(true);
    QTreeWidgetItem *name = childWithKey(organization, "name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(1), QStringLiteral("Hopper Widgets Ltd"));
    EXPECT_EQ(childWithKey(organization, "contacts")->text(1), QStringLiteral("1 element"));
    record->setExpanded(false);
    record->setExpanded(true);
    EXPECT_EQ(keysOf(record), keys) << "opened once, not filled twice";

    QTreeWidgetItem *map = tree->topLevelItem(1);
    EXPECT_EQ(map->text(1), QStringLiteral("3 entries"));
    map->setExpanded(true);
    EXPECT_EQ(keysOf(map), QStringList({"codes", "rate", "rounding"}));
    EXPECT_EQ(childWithKey(map, "rate")->text(1), QStringLiteral("1.2345"));
    QTreeWidgetItem *codes = childWithKey(map, "codes");
    EXPECT_EQ(codes->text(1), QStringLiteral("2 elements"));
    codes->setExpanded(true);
    EXPECT_EQ(keysOf(codes), QStringList({"[0]", "[1]"}));
    EXPECT_EQ(codes->child(1)->text(1), QStringLiteral("NZD"));

    QTreeWidgetItem *nothing = tree->topLevelItem(2);
    EXPECT_EQ(nothing->text(1), QStringLiteral("nil"));
    EXPECT_NE(nothing->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    tree->setCurrentItem(organization);
    TestSupport::saveScreenshot(window, QStringLiteral("FSInterpreter"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "a closed browser goes";
}

} // namespace
