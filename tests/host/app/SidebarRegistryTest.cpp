#include "DLMWContentView.h"
#include "DLMWMainView.h"
#include "DLSidebarRegistry.h"
#include "ClassRegistry.h"
#include "HostAppTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

DLSidebarItemDefinition item(const QString &identifier, const QString &viewClassName = QString())
{
    DLSidebarItemDefinition definition;
    definition.identifier = identifier;
    definition.title = identifier.section(QLatin1Char('.'), -1);
    definition.viewClassName = viewClassName;
    return definition;
}

// A side-bar view that records how the host set it up.
class RecordingSidebarView : public QWidget, public DLMWContentView
{
public:
    void setupWithDocument(DLDocument *document, const QVariantMap &configuration) override
    {
        ++setups;
        lastDocument = document;
        lastConfiguration = configuration;
    }
    int setups = 0;
    DLDocument *lastDocument = nullptr;
    QVariantMap lastConfiguration;
};

class SidebarRegistryTest : public ::testing::Test
{
protected:
    void TearDown() override { DLSidebarRegistry::sharedRegistry().removeAllItems(); }
    DLSidebarRegistry &registry = DLSidebarRegistry::sharedRegistry();
};

} // namespace

TEST_F(SidebarRegistryTest, KeepsRegistrationOrderAndParents)
{
    // One top item, then its children in the order a plug-in adds them.
    const QString top = QStringLiteral("com.example.vendamo.sidebaritem");
    const QStringList children{".documents", ".stock.documents", ".products", ".stock.valuation",
                               ".stock.quantity", ".stock.reorder", ".activities.summary",
                               ".activities.unbilled"};
    ASSERT_TRUE(registry.addItemWithDefinition(item(top)));
    for (const QString &suffix : children)
        ASSERT_TRUE(registry.addItemWithDefinition(item(QStringLiteral("com.example.vendamo") + suffix), top));

    const auto &entries = registry.entries();
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries.at(0).definition.identifier, top);
    EXPECT_TRUE(entries.at(0).parentItemIdentifier.isEmpty());
    for (int i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(children.at(i).toStdString());
        EXPECT_EQ(entries.at(i + 1).definition.identifier, QStringLiteral("com.example.vendamo") + children.at(i));
        EXPECT_EQ(entries.at(i + 1).parentItemIdentifier, top);
    }
    EXPECT_EQ(registry.topLevelIdentifiers(), QStringList{top});
    EXPECT_EQ(registry.childIdentifiers(top).size(), 8);
}

TEST_F(SidebarRegistryTest, RefusesBadRegistrationsWithALogLine)
{
    ASSERT_TRUE(registry.addItemWithDefinition(item(QStringLiteral("a"))));
    struct Case
    {
        const char *name;
        DLSidebarItemDefinition definition;
        QString parent;
        const char *logged;
    };
    const Case cases[] = {
        {"no identifier", item(QString()), QString(), "has no identifier"},
        {"taken identifier", item(QStringLiteral("a")), QString(), "already registered"},
        {"unknown parent", item(QStringLiteral("b")), QStringLiteral("nowhere"), "no parent item"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(registry.addItemWithDefinition(c.definition, c.parent));
        EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.lines().join('\n').toStdString();
    }
    EXPECT_EQ(registry.entries().size(), 1);
}

TEST_F(SidebarRegistryTest, RemovingAnItemRemovesItsChildren)
{
    registry.addItemWithDefinition(item(QStringLiteral("top")));
    registry.addItemWithDefinition(item(QStringLiteral("child")), QStringLiteral("top"));
    registry.addItemWithDefinition(item(QStringLiteral("grandchild")), QStringLiteral("child"));
    registry.addItemWithDefinition(item(QStringLiteral("other")));
    EXPECT_TRUE(registry.removeItemWithIdentifier(QStringLiteral("top")));
    EXPECT_EQ(registry.topLevelIdentifiers(), QStringList{QStringLiteral("other")});
    EXPECT_EQ(registry.entries().size(), 1);
    EXPECT_FALSE(registry.removeItemWithIdentifier(QStringLiteral("top")));
}

TEST_F(SidebarRegistryTest, MainViewListsPluginItemsUnderTheirParentAndMakesTheirViewsAfreshWhenChosenAgain)
{
    ClassRegistry::shared().registerClass(QStringLiteral("RecordingSidebarView"),
                                          []() -> QObject * { return new RecordingSidebarView(); });
    DLSidebarItemDefinition top = item(QStringLiteral("p.top"), QStringLiteral("RecordingSidebarView"));
    top.viewConfiguration.insert(QStringLiteral("Mode"), 3);
    registry.addItemWithDefinition(top);
    registry.addItemWithDefinition(item(QStringLiteral("p.first"), QStringLiteral("NoSuchViewClass")),
                                   QStringLiteral("p.top"));

    DLMWMainView view(nullptr);
    QStringList expected;
    for (const auto &section : DLMWMainView::hostSectionDefinitions())
        expected << section.identifier;
    EXPECT_EQ(expected.size(), 4);
    expected << QStringLiteral("p.top") << QStringLiteral("p.first");
    EXPECT_EQ(view.sidebarItemIdentifiers(), expected);

    // Items added later appear too, after the ones before them.
    registry.addItemWithDefinition(item(QStringLiteral("p.second")), QStringLiteral("p.top"));
    expected << QStringLiteral("p.second");
    EXPECT_EQ(view.sidebarItemIdentifiers(), expected);

    // The item's view is made by class name and set up once with its configuration.
    ASSERT_TRUE(view.selectSidebarItemWithIdentifier(QStringLiteral("p.top")));
    QPointer<QWidget> shown = view.currentContentView();
    auto *sidebarView = dynamic_cast<RecordingSidebarView *>(shown.data());
    ASSERT_NE(sidebarView, nullptr);
    EXPECT_EQ(sidebarView->setups, 1);
    EXPECT_EQ(sidebarView->lastConfiguration.value(QStringLiteral("Mode")).toInt(), 3);
    // Rebuilding the side bar keeps the item chosen and its view.
    registry.addItemWithDefinition(item(QStringLiteral("p.third")), QStringLiteral("p.top"));
    EXPECT_EQ(view.currentContentView(), shown.data());
    EXPECT_EQ(sidebarView->setups, 1);

    // Chosen again after another item, a plug-in item's view is made and set up afresh, so it
    // reads again what it shows; the old one goes.
    view.selectSidebarItemWithIdentifier(QStringLiteral("p.first"));
    view.selectSidebarItemWithIdentifier(QStringLiteral("p.top"));
    auto *again = dynamic_cast<RecordingSidebarView *>(view.currentContentView());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, sidebarView);
    EXPECT_EQ(again->setups, 1);
    EXPECT_EQ(again->lastConfiguration.value(QStringLiteral("Mode")).toInt(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the old view is deleted";

    // The host's own sections keep their lists.
    const QString contacts = DLMWMainView::hostSectionDefinitions().first().identifier;
    ASSERT_TRUE(view.selectSidebarItemWithIdentifier(contacts));
    QWidget *section = view.currentContentView();
    view.selectSidebarItemWithIdentifier(QStringLiteral("p.top"));
    view.selectSidebarItemWithIdentifier(contacts);
    EXPECT_EQ(view.currentContentView(), section);

    // An unknown class shows a placeholder and says so in the log.
    LogCapture log;
    registry.addItemWithDefinition(item(QStringLiteral("p.broken"), QStringLiteral("NoSuchViewClass")),
                                   QStringLiteral("p.top"));
    ASSERT_TRUE(view.selectSidebarItemWithIdentifier(QStringLiteral("p.broken")));
    EXPECT_NE(qobject_cast<QLabel *>(view.currentContentView()), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("NoSuchViewClass")));
    EXPECT_FALSE(view.selectSidebarItemWithIdentifier(QStringLiteral("nothing")));
    ClassRegistry::shared().unregisterClass(QStringLiteral("RecordingSidebarView"));
}
