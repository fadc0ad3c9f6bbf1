#include "ZVBRHelper.h"
#include "FSInterpreter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(ZVBRHelper, TheObjectBrowserOpensOnTheObjectsGiven)
{
    QPointer<QWidget> window = ZVBRHelper::showFScriptBrowserForObjects(
        {QVariantMap {{"key", "value"}}, QStringLiteral("text")});
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Object Browser"));
    QTreeWidget *tree = FSInterpreter::treeOfWindow(window);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(1), QStringLiteral("text"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
