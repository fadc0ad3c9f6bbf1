#include "PreferencePanelFixture.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "ZVBRContainerView.h"
#include "ZVBRFeature.h"
#include "ZVBRUserRestrictionsDetailsViewController.h"
#include "ZVBRUserRestrictionsPreferencePanel.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QTableView>
#include <QTest>
#include <functional>
#include <set>

namespace {

using Panel = ZVBRUserRestrictionsPreferencePanel;
using Details = ZVBRUserRestrictionsDetailsViewController;

class UserRestrictionsPanelTest : public PreferencePanelFixture
{
protected:
    void SetUp() override
    {
        PreferencePanelFixture::SetUp();
        // A store in a file, so that it can refuse writes and another connection reads it.
        if (inAFile() && !TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
        ZVBRContainerView::setAnimationDuration(0);
        zed = user("Zed Worker", true);
        user("Old Hand", false);
        nameless = user("", true);
    }
    void TearDown() override
    {
        ZVBRContainerView::setAnimationDuration(200);
        PreferencePanelFixture::TearDown();
    }

    std::shared_ptr<GWUser> user(const char *name, bool active)
    {
        auto made = context().create<GWUser>(QStringLiteral("User"));
        made->setName(QString::fromLatin1(name));
        made->setActive(active);
        auto person = context().create<GWContact>(QStringLiteral("Contact"));
        person->setName(QString::fromLatin1(name));
        made->setContact(person);
        save();
        return made;
    }

    static QStringList rows(Panel &panel)
    {
        QStringList names;
        QAbstractItemModel *model = panel.tableView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }

    static Details *select(Panel &panel, int row)
    {
        panel.tableView()->selectRow(row);
        return dynamic_cast<Details *>(panel.containerView()->contentViewController().get());
    }

    static QList<bool> boxes(Details &details)
    {
        return {details.canViewReportsCheckBox()->isChecked(),
                details.canViewCostsCheckBox()->isChecked(),
                details.canEditProductsCheckBox()->isChecked(),
                details.canEditProductsCheckBox()->isEnabled()};
    }

    virtual bool inAFile() const { return false; }

    std::shared_ptr<GWUser> zed;
    std::shared_ptr<GWUser> nameless;
};

class UserRestrictionsRefusedTest : public UserRestrictionsPanelTest
{
protected:
    bool inAFile() const override { return true; }

    // The rights rows, as another connection reads them.
    std::set<qint64> storedRights() const
    {
        std::set<qint64> keys;
        auto other = db->openAnotherContext();
        if (!other)
            return {-1};
        for (const auto &row : other->objectsForEntityNamed(QStringLiteral("ConnectorMap")))
            keys.insert(row->primaryKey());
        return keys;
    }
};

} // namespace

TEST_F(UserRestrictionsPanelTest, ListsActiveUsersByNameAndShowsTheSelectedOnesRights)
{
    ASSERT_TRUE(setZvbrIsAllowedToViewReports(zed, false));
    auto panel = showPanel<Panel>();
    EXPECT_EQ(rows(*panel), QStringList({"", "Ada Admin", "Zed Worker"}))
        << "no inactive user; a nameless contact first";
    EXPECT_EQ(panel->containerView()->contentView(), nullptr);

    Details *details = select(*panel, 2);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->user(), zed);
    EXPECT_EQ(boxes(*details), QList<bool>({false, true, true, true}));
    screenshot(panel->view(), QStringLiteral("ZVBRUserRestrictionsPreferencePanel"));
    screenshot(details->view(), QStringLiteral("ZVBRUserRestrictionsDetailsViewController"));

    Details *other = select(*panel, 1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, details) << "a new details view per selection";
    EXPECT_EQ(boxes(*other), QList<bool>({true, true, true, true}));

    panel->tableView()->clearSelection();
    EXPECT_EQ(panel->containerView()->contentViewController(), nullptr);
    EXPECT_EQ(panel->containerView()->contentView(), nullptr);
}

TEST_F(UserRestrictionsPanelTest, EachBoxIsStoredAtOnceForThatUserOnly)
{
    auto panel = showPanel<Panel>();
    Details *details = select(*panel, 2);
    ASSERT_NE(details, nullptr);
    details->canViewReportsCheckBox()->click();
    EXPECT_FALSE(zvbrIsAllowedToViewReports(zed));
    EXPECT_TRUE(zvbrIsAllowedToViewReports(db->user)) << "per user";
    details->canEditProductsCheckBox()->click();
    EXPECT_FALSE(zvbrIsAllowedToEditProducts(zed));
    details->canViewReportsCheckBox()->click();
    EXPECT_TRUE(zvbrIsAllowedToViewReports(zed));
}

TEST_F(UserRestrictionsPanelTest, WithoutCostsEditingProductsIsOffAndComesBackAsStored)
{
    const struct
    {
        bool editStored;
    } cases[] = {{true}, {false}};
    for (const auto &c : cases) {
        ASSERT_TRUE(setZvbrIsAllowedToEditProducts(zed, c.editStored));
        auto details = Details::initWithUser(zed);
        details->view();
        details->canViewCostsCheckBox()->click();
        EXPECT_FALSE(zvbrIsAllowedToViewCosts(zed));
        EXPECT_EQ(boxes(*details), QList<bool>({true, false, false, false})) << c.editStored;
        if (c.editStored)
            TestSupport::saveScreenshot(
                details->view(),
                QStringLiteral("ZVBRUserRestrictionsDetailsViewController-noCosts"));
        details->canViewCostsCheckBox()->click();
        EXPECT_EQ(boxes(*details), QList<bool>({true, true, c.editStored, true})) << c.editStored;
    }
    EXPECT_EQ(Details::initWithUser(nullptr), nullptr);
}

TEST_F(UserRestrictionsPanelTest, ARightWithheldForAllUsersIsShownAsItStaysAndSaid)
{
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Reports"))
                    ->setActiveForAllUsers(true));
    auto details = Details::initWithUser(zed);
    EXPECT_FALSE(details->canViewReportsCheckBox()->isChecked());
    ScriptedInteraction script;
    script.acknowledge();
    details->canViewReportsCheckBox()->click();
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().first().alert.messageText, "User Restrictions");
    EXPECT_FALSE(details->canViewReportsCheckBox()->isChecked());
    EXPECT_FALSE(zvbrIsAllowedToViewReports(zed));
}

TEST_F(UserRestrictionsPanelTest, IsMadeFromItsItemInTheTree)
{
    auto panel = panelFromTree<Panel>(QStringLiteral("ZVBRUserRestrictionsPreferencePanel"));
    ASSERT_NE(panel, nullptr);
    panel->view();
    EXPECT_EQ(panel->title(), "User Restrictions");
}

// A right ticked while the database refuses writes: told once, nothing stored, the box shows
// the stored right again, and the other boxes keep theirs. Ticked again later, it is stored.
TEST_F(UserRestrictionsRefusedTest, ARightTheDatabaseRefusesIsToldOnceAndTheBoxShowsWhatIsStored)
{
    const struct
    {
        const char *box;
        std::function<QCheckBox *(Details &)> checkBox;
        std::function<bool()> allowed;
    } cases[] = {
        {"reports", [](Details &d) { return d.canViewReportsCheckBox(); },
         [this] { return zvbrIsAllowedToViewReports(zed); }},
        {"costs", [](Details &d) { return d.canViewCostsCheckBox(); },
         [this] { return zvbrIsAllowedToViewCosts(zed); }},
        {"editing products", [](Details &d) { return d.canEditProductsCheckBox(); },
         [this] { return zvbrIsAllowedToEditProducts(zed); }},
    };
    auto panel = showPanel<Panel>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        Details *details = select(*panel, 2);
        ASSERT_NE(details, nullptr);
        ASSERT_EQ(details->user(), zed);
        const QList<bool> shown = boxes(*details);
        const auto stored = storedRights();
        const bool allowed = c.allowed();
        QCheckBox *box = c.checkBox(*details);
        ASSERT_TRUE(box->isEnabled());
        {
            ScriptedInteraction script;
            script.acknowledge();
            {
                RefusingStore refusing(context());
                ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(4, box->height() / 2));
            }
            ASSERT_EQ(script.alerts().size(), 1) << "told once";
            EXPECT_EQ(script.alerts().at(0).alert.informativeText,
                      QStringLiteral("The change could not be saved."));
        }
        EXPECT_EQ(storedRights(), stored) << "nothing stored";
        EXPECT_FALSE(context().hasChanges()) << "nothing left to go with a later save";
        EXPECT_EQ(c.allowed(), allowed);
        EXPECT_EQ(boxes(*details), shown) << "every box shows what is stored";

        // With the database writable again, the same click is stored.
        ScriptedInteraction script;
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
        EXPECT_TRUE(script.alerts().isEmpty());
        EXPECT_NE(storedRights(), stored);
        EXPECT_EQ(c.allowed(), !allowed);
        EXPECT_EQ(box->isChecked(), !allowed);
        // Back as it was, for the next box.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
        EXPECT_EQ(c.allowed(), allowed);
    }
}
