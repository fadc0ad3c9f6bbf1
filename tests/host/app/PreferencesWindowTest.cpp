#include "ClassRegistry.h"
#include "DLDocument.h"
#include "DLPreferencePane.h"
#include "DLPreferences.h"
#include "HostAppTestSupport.h"
#include "HostFixture.h"
#include "MCPreferencePaneRegistry.h"
#include "TestDeadline.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

QStringList &paneLog()
{
    static QStringList log;
    return log;
}

class MakerPane : public DLPreferencePane
{
public:
    QString group() const override { return QStringLiteral("Zenvika"); }
    QString label() const override { return QStringLiteral("Vendamo"); }
    void paneDidAnimateIn() override { paneLog() << QStringLiteral("in"); }
    void showSubIdentifier(const QString &sub) override { paneLog() << QStringLiteral("sub ") + sub; }
    void paneWillAnimateOut() override { paneLog() << QStringLiteral("out"); }
};

class LostPane : public DLPreferencePane
{
public:
    QString group() const override { return QStringLiteral("NoSuchGroup"); }
    QString label() const override { return QStringLiteral("Lost"); }
};

class PreferencesWindowTest : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        paneLog().clear();
        auto &registry = MCPreferencePaneRegistry::sharedRegistry();
        groupsBefore = registry.groupNames();
        panesBefore = registry.paneClassNames();
        ClassRegistry::shared().registerClass(QStringLiteral("MakerPane"), []() -> QObject * { return new MakerPane(); });
        ClassRegistry::shared().registerClass(QStringLiteral("LostPane"), []() -> QObject * { return new LostPane(); });
        registry.registerGroup({{QStringLiteral("GroupName"), QStringLiteral("Zenvika")},
                                {QStringLiteral("GroupIdent"), QStringLiteral("Zenvika")},
                                {QStringLiteral("LocalizedGroupName"), QStringLiteral("Zenvika")}});
        registry.registerPaneClassName(QStringLiteral("MakerPane"));
        registry.registerPaneClassName(QStringLiteral("LostPane"));
    }
    void TearDown() override
    {
        auto &registry = MCPreferencePaneRegistry::sharedRegistry();
        registry.removeAll();
        for (const QVariant &group : groupsBefore)
            registry.registerGroup(group.toMap());
        for (const QString &pane : panesBefore)
            registry.registerPaneClassName(pane);
        HostFixture::TearDown();
    }
    QVariantList groupsBefore;
    QStringList panesBefore;
};

} // namespace

TEST_F(PreferencesWindowTest, RegisteredPaneShowsUnderItsGroup)
{
    signIn();
    DLPreferences *preferences = DLPreferences::preferencesForDocument(host->document());
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(DLPreferences::preferencesForDocument(host->document()), preferences) << "one window per document";
    EXPECT_EQ(preferences->paneIdentifiers(),
              (QStringList{QStringLiteral("DLGeneralPreferencePane"), QStringLiteral("MakerPane"), QStringLiteral("LostPane")}));
    EXPECT_EQ(preferences->groupTitles(), (QStringList{QStringLiteral("General"), QStringLiteral("Zenvika"), QStringLiteral("Other")}));

    auto *list = preferences->window()->findChild<QTreeWidget *>();
    ASSERT_NE(list, nullptr);
    const QList<QTreeWidgetItem *> found = list->findItems(QStringLiteral("Vendamo"), Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.constFirst()->parent()->text(0), QStringLiteral("Zenvika"));

    // Showing the pane: the window opens on it, the pane hears it came in and what to show.
    EXPECT_TRUE(preferences->showPaneWithIdentifier(QStringLiteral("MakerPane"), QStringLiteral("taxes")));
    EXPECT_TRUE(preferences->isWindowVisible());
    EXPECT_EQ(preferences->selectedPane(), preferences->paneWithIdentifier(QStringLiteral("MakerPane")));
    EXPECT_EQ(paneLog(), (QStringList{QStringLiteral("in"), QStringLiteral("sub taxes")}));
    // Leaving it lets it write its values first.
    EXPECT_TRUE(preferences->showPaneWithIdentifier(QStringLiteral("DLGeneralPreferencePane")));
    EXPECT_EQ(paneLog().constLast(), QStringLiteral("out"));
    EXPECT_FALSE(preferences->showPaneWithIdentifier(QStringLiteral("NoSuchPane")));
    EXPECT_EQ(preferences->selectedPane(), preferences->paneWithIdentifier(QStringLiteral("DLGeneralPreferencePane")));

    // The window goes with the database.
    QPointer<DLPreferences> guard(preferences);
    host->closeDocument();
    EXPECT_FALSE(preferences->isWindowVisible());
    processEvents();
    EXPECT_TRUE(guard.isNull());
}

// The window closes as the desktop's windows do: its Close button, Escape and the Close
// shortcut. The pane in view hears it goes each time.
TEST_F(PreferencesWindowTest, ClosesFromItsButtonAndTheKeyboard)
{
    signIn();
    DLPreferences *preferences = DLPreferences::preferencesForDocument(host->document());
    ASSERT_NE(preferences, nullptr);
    const struct
    {
        const char *name;
        std::function<void(QWidget *)> close;
    } cases[] = {
        {"Close button",
         [](QWidget *window) {
             auto *buttons
                 = window->findChild<QDialogButtonBox *>(QStringLiteral("preferencesButtons"));
             ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Close));
             QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
         }},
        {"Escape", [](QWidget *window) { QTest::keyClick(window, Qt::Key_Escape); }},
        {"Ctrl+W",
         [](QWidget *window) {
             QTest::keySequence(window, QKeySequence(QStringLiteral("Ctrl+W")));
         }},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(preferences->showPaneWithIdentifier(QStringLiteral("MakerPane"))) << c.name;
        QWidget *window = preferences->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, TestDeadline::EventMs)) << c.name;
        paneLog().clear();
        c.close(window);
        processEvents();
        EXPECT_FALSE(preferences->isWindowVisible()) << c.name;
        EXPECT_EQ(paneLog(), QStringList {QStringLiteral("out")}) << c.name;
    }
}
