#include "DLPObject.h"
#include "DLQuickSearchView.h"
#include "FrameworkTestPlugin.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "Screenshots.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "UikitTestSupport.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContactSearchPopoverViewController.h"
#include "ZVBRDialogController.h"
#include "ZVBRPopover.h"
#include "ZVBRQuickSearchField.h"
#include "ZVBRQuickSearchFieldController.h"
#include "TestDeadline.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class Listener : public ZVBRQuickSearchFieldControllerDelegate
{
public:
    void
    quickSearchFieldControllerDidSelectObject(ZVBRQuickSearchFieldController *,
                                              const std::shared_ptr<DLPObject> &object) override
    {
        chosen << object->textValue(QStringLiteral("name"));
    }
    void quickSearchFieldControllerDidCancelSearch(ZVBRQuickSearchFieldController *) override
    {
        ++cancels;
    }
    QStringList chosen;
    int cancels = 0;
};

class QuickSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrameworkTestPlugin::useSourceResources();
        plugin = std::make_unique<FrameworkTestPlugin>(&db.context());
        window.resize(420, 120);
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit;
        field = new ZVBRQuickSearchField;
        layout->addWidget(before);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestDeadline::EventMs));
        controller.awakeFromNib(field, &db.context());
        controller.setDelegate(&listener);
        controller.setQueryItems(
            {DLQuickSearchQueryItem::contactQueryItemWithObjectContext(&db.context()),
             DLQuickSearchQueryItem::organizationQueryItemWithObjectContext(&db.context())});
        field->setFocus();
    }
    void TearDown() override { zvbrSetPluginBundle(nullptr); }

    bool popoverShown() const { return controller.popover()->isShown(); }
    QString selectedName() const
    {
        const auto selected = controller.quickSearchView()->selectedObject();
        return selected ? selected->textValue(QStringLiteral("name")) : QString();
    }

    TestDatabase db;
    std::unique_ptr<FrameworkTestPlugin> plugin;
    QWidget window;
    QLineEdit *before = nullptr;
    ZVBRQuickSearchField *field = nullptr;
    ZVBRQuickSearchFieldController controller;
    Listener listener;
};

TEST_F(QuickSearchTest, KeyboardDrivesTheHitList)
{
    QTest::keyClicks(field, QStringLiteral("hopp"));
    ASSERT_TRUE(popoverShown()) << "typing opens the hits";
    EXPECT_EQ(controller.quickSearchView()->results().size(), 2);
    EXPECT_EQ(selectedName(), QStringLiteral("Grace Hopper")) << "people come first";
    EXPECT_FALSE(TestSupport::saveScreenshot(controller.popover(),
                                             QStringLiteral("ZVBRQuickSearchFieldController"))
                     .isEmpty());
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(selectedName(), QStringLiteral("Hopper Widgets Ltd"));
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(selectedName(), QStringLiteral("Hopper Widgets Ltd"))
        << "the last hit stays selected";
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(selectedName(), QStringLiteral("Grace Hopper"));
    EXPECT_TRUE(field->hasFocus()) << "the field keeps the keyboard while the hits show";
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(listener.chosen, QStringList({"Hopper Widgets Ltd"}));
    EXPECT_EQ(listener.cancels, 0);
    EXPECT_FALSE(popoverShown());
}

TEST_F(QuickSearchTest, ReturnWithoutAHitAndEscapeCancel)
{
    const struct
    {
        const char *name;
        QString typed;
        Qt::Key key;
    } cases[] = {
        {"Return, no hit", QStringLiteral("nobody"), Qt::Key_Return},
        {"Escape with hits", QStringLiteral("grace"), Qt::Key_Escape},
        // Typed text is a bound value of the query: quotes and wildcards match only themselves.
        {"a quote is no qualifier", QStringLiteral("x' OR name != '"), Qt::Key_Return},
        {"a wildcard is literal", QStringLiteral("%"), Qt::Key_Return},
    };
    for (const auto &c : cases) {
        listener = Listener();
        field->clear();
        QTest::keyClicks(field, c.typed);
        ASSERT_TRUE(popoverShown()) << c.name;
        if (c.key == Qt::Key_Return) {
            EXPECT_TRUE(controller.quickSearchView()->results().isEmpty()) << c.name;
        }
        QTest::keyClick(field, c.key);
        EXPECT_FALSE(popoverShown()) << c.name;
        EXPECT_EQ(field->text(), QString()) << c.name;
        EXPECT_EQ(listener.cancels, 1) << c.name;
        EXPECT_TRUE(listener.chosen.isEmpty()) << c.name;
    }
}

TEST_F(QuickSearchTest, FocusingAFieldWithTextOpensTheHitsAtOnce)
{
    before->setFocus();
    field->setFocus();
    EXPECT_FALSE(popoverShown()) << "an empty field opens nothing";
    QTest::keyClicks(field, QStringLiteral("ada"));
    controller.popover()->closePopover();
    before->setFocus();
    field->setFocus();
    EXPECT_TRUE(popoverShown());
    EXPECT_EQ(selectedName(), QStringLiteral("Ada Admin"));
    QTest::mouseClick(before, Qt::LeftButton);
    EXPECT_FALSE(popoverShown()) << "a click elsewhere closes the hits";
    field->setFocus();
    ASSERT_TRUE(popoverShown());
    window.hide();
    EXPECT_FALSE(popoverShown()) << "the hits go with the field's window";
}

TEST_F(QuickSearchTest, PickerAsDialogClosesWithOneOnAChoice)
{
    auto picker = ZVBRContactSearchPopoverViewController::initForPopover(nullptr);
    QList<qint64> results;
    auto dialog
        = zvbrShowAsDialogWithCompletion(picker, [&results](qint64 result) { results << result; });
    EXPECT_EQ(dialog->window()->windowTitle(), QStringLiteral("Choose a Person or Company"));
    ZVBRQuickSearchField *search = picker->searchField();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(picker->quickSearchFieldController()->queryItems().size(), 2);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("widgets"));
    EXPECT_FALSE(TestSupport::saveScreenshot(
                     dialog->window(), QStringLiteral("ZVBRContactSearchPopoverViewController"))
                     .isEmpty());
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(results, QList<qint64>({1}));
    ASSERT_NE(picker->selectedObject(), nullptr);
    EXPECT_EQ(picker->selectedObject(), db.organization);
    UikitTest::runPostedEvents();

    // In a popover: a choice closes it; a cancel forgets an earlier choice.
    ZVBRPopover popover;
    auto inPopover = ZVBRContactSearchPopoverViewController::initForPopover(&popover);
    popover.setContentViewController(inPopover);
    popover.showRelativeToView(before, ZVBRPopover::BelowEdge);
    QTest::keyClicks(inPopover->searchField(), QStringLiteral("grace"));
    QTest::keyClick(inPopover->searchField(), Qt::Key_Return);
    EXPECT_EQ(inPopover->selectedObject(), db.person);
    EXPECT_FALSE(popover.isShown());
    QTest::keyClicks(inPopover->searchField(), QStringLiteral("grace"));
    QTest::keyClick(inPopover->searchField(), Qt::Key_Escape);
    EXPECT_EQ(inPopover->selectedObject(), nullptr);
    EXPECT_EQ(inPopover->searchField()->text(), QString());
}

} // namespace

// Names in other scripts are found as users type them: in their own case, with or without
// their accents.
TEST_F(QuickSearchTest, NamesInEveryScriptAreFoundAsTyped)
{
    const QStringList people = {QStringLiteral("Zoë Ångström"), QStringLiteral("Σωκράτης Παππάς"),
                                QStringLiteral("山田 太郎"), QStringLiteral("Łukasz Żółw"),
                                QStringLiteral("Émile Ñúñez")};
    for (const QString &name : people) {
        auto organization = db.context().create<GWOrganization>(QStringLiteral("Organization"));
        organization->setName(name);
    }
    ASSERT_TRUE(db.context().saveChanges());
    const struct
    {
        QString typed;
        QString expected;
    } cases[] = {
        {QStringLiteral("ångs"), QStringLiteral("Zoë Ångström")},
        {QStringLiteral("ANGSTROM"), QStringLiteral("Zoë Ångström")},
        {QStringLiteral("zoe"), QStringLiteral("Zoë Ångström")},
        {QStringLiteral("ΣΩΚΡ"), QStringLiteral("Σωκράτης Παππάς")},
        {QStringLiteral("σωκρατης"), QStringLiteral("Σωκράτης Παππάς")},
        {QStringLiteral("山田"), QStringLiteral("山田 太郎")},
        {QStringLiteral("łukasz"), QStringLiteral("Łukasz Żółw")},
        {QStringLiteral("ŻÓŁW"), QStringLiteral("Łukasz Żółw")},
        {QStringLiteral("emile"), QStringLiteral("Émile Ñúñez")},
        {QStringLiteral("nunez"), QStringLiteral("Émile Ñúñez")},
    };
    for (const auto &c : cases) {
        field->clear();
        TestSupport::typeText(field, c.typed);
        QStringList hits;
        for (const auto &record : controller.quickSearchView()->results())
            hits << record->textValue(QStringLiteral("name"));
        EXPECT_TRUE(hits.contains(c.expected)) << c.typed.toStdString() << " found " << hits.join(", ").toStdString();
        controller.rejectSearch();
    }
}
