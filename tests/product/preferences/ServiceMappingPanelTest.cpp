#include "PartiesFixture.h"
#include "TestSupport.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWProductService.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "ZVBRTimeAndBudgetServiceMappingPreferenceViewController.h"
#include "ZVBRTimeAndBudgetServiceMappingTabViewController.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QTabWidget>
#include <QTableView>
#include <map>

namespace {

const QString UserKey = QStringLiteral("ZVBRTimeAndBudgetUserServiceMappingData");

class ServiceMappingPanelTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        for (const char *name : {"Design", "Fitting", "Visits"})
            services << product(name, GWProductService::Service);
        product("Tiles", GWProductService::Product);
    }

    std::shared_ptr<GWProductService> product(const char *name, qint64 type)
    {
        auto made = context().create<GWProductService>(QStringLiteral("ProductService"));
        made->setName(QString::fromLatin1(name));
        made->setTypeCode(type);
        save();
        return made;
    }

    std::unique_ptr<ZVBRTimeAndBudgetServiceMappingPreferenceViewController> panel(int mode)
    {
        defaults().setInt(mode, QStringLiteral("IOTBProceedsMode"));
        auto made = std::make_unique<ZVBRTimeAndBudgetServiceMappingPreferenceViewController>();
        made->view()->resize(520, 360);
        made->view()->show();
        return made;
    }

    static QStringList tabLabels(ZVBRTimeAndBudgetServiceMappingPreferenceViewController &panel)
    {
        QStringList labels;
        for (int i = 0; i < panel.tabView()->count(); ++i)
            labels << panel.tabView()->tabText(i);
        return labels;
    }

    QList<std::shared_ptr<GWProductService>> services;
};

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString build = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    if (build.isEmpty())
        return;
    QDir(build).mkpath(QStringLiteral("screenshots"));
    widget->grab().save(QDir(build).filePath(QStringLiteral("screenshots/%1.png").arg(name)));
}

} // namespace

TEST_F(ServiceMappingPanelTest, TabsFollowHowTimeAndBudgetBills)
{
    const struct
    {
        int mode;
        QStringList tabs;
    } cases[] = {{1, {"Appointments", "Tasks"}}, {0, {"Users"}}, {2, {"Users"}}};
    for (const auto &c : cases) {
        auto shown = panel(c.mode);
        EXPECT_EQ(tabLabels(*shown), c.tabs) << c.mode;
        if (c.mode == 1)
            saveScreenshot(
                shown->view(),
                QStringLiteral(
                    "ZVBRTimeAndBudgetServiceMappingPreferenceViewController-categories"));
    }
}

TEST_F(ServiceMappingPanelTest, UserRowsMapToServicesAndAreStoredWhenTheTabGoes)
{
    auto shown = panel(0);
    auto &tab = *shown->tabs().first();
    // The sample's own service is listed too; the product "Tiles" is not.
    EXPECT_EQ(tab.popUpTitles(),
              QStringList({"None", "", "Design", "Fitting", "Installation", "Visits"}));
    ASSERT_FALSE(tab.rows().isEmpty());
    const int row = 0;
    EXPECT_FALSE(tab.serviceIndexForRow(row)) << "no entry: no value";

    QAbstractItemModel *model = tab.tableView()->model();
    ASSERT_TRUE(model->setData(model->index(row, 1), 5, Qt::EditRole));
    EXPECT_EQ(model->data(model->index(row, 1)).toString(), "Visits");
    const QString rowKey = QString::number(tab.rows()[row].rowID.toLongLong());
    EXPECT_EQ(tab.preferenceData().value(rowKey), services[2]->primaryKeyValue())
        << "the ID, not the position";
    EXPECT_TRUE(defaults().dictionaryForKey(UserKey).isEmpty()) << "nothing written while shown";
    saveScreenshot(shown->view(),
                   QStringLiteral("ZVBRTimeAndBudgetServiceMappingPreferenceViewController"));

    shown->view()->hide();
    EXPECT_EQ(defaults().dictionaryForKey(UserKey).value(rowKey), services[2]->primaryKeyValue());

    shown->view()->show();
    model->setData(model->index(row, 1), 0, Qt::EditRole);
    shown->view()->hide();
    EXPECT_FALSE(defaults().dictionaryForKey(UserKey).contains(rowKey)) << "None removes the entry";
}

TEST_F(ServiceMappingPanelTest, AServiceNoLongerListedShowsAsNone)
{
    auto category = db->billableCategory;
    defaults().setDictionary(
        {{QString::number(category->categoryID().toLongLong()), qint64(999999)}},
        QStringLiteral("ZVBRTimeAndBudgetTaskServiceMappingData"));
    auto shown = panel(1);
    auto &tasks = *shown->tabs().at(1);
    int row = -1;
    for (int i = 0; i < tasks.rows().size(); ++i) {
        if (tasks.rows()[i].rowID == category->categoryID())
            row = i;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(tasks.serviceIndexForRow(row), 0);
}

// Only a choice the user makes changes a mapping: a row whose service is no longer listed (it
// is a product now) shows "None", and leaving its pop-up without a choice keeps the service.
TEST_F(ServiceMappingPanelTest, LeavingThePopUpWithoutAChoiceKeepsTheMapping)
{
    const QString key = QStringLiteral("ZVBRTimeAndBudgetTaskServiceMappingData");
    const QString rowKey = QString::number(db->billableCategory->categoryID().toLongLong());
    const QVariant unlisted = services[2]->primaryKeyValue();
    services[2]->setTypeCode(GWProductService::Product);
    save();

    using L = TestSupport::PopUpLeaving;
    const std::map<L, QVariant> expected{
        {L::Tab, unlisted},
        {L::Escape, unlisted},
        {L::ClickElsewhere, unlisted},
        {L::ChooseNext, services[0]->primaryKeyValue()},
        {L::ChooseFirst, QVariant()},
    };
    for (const L how : TestSupport::AllPopUpLeavings) {
        SCOPED_TRACE(TestSupport::describe(how));
        defaults().setDictionary({{rowKey, unlisted}}, key);
        auto shown = panel(1);
        auto &tasks = *shown->tabs().at(1);
        int row = -1;
        for (int i = 0; i < tasks.rows().size(); ++i) {
            if (tasks.rows()[i].rowID == db->billableCategory->categoryID())
                row = i;
        }
        ASSERT_GE(row, 0);
        ASSERT_EQ(tasks.serviceIndexForRow(row), 0) << "shown as None";
        shown->tabView()->setCurrentIndex(1);
        TestSupport::leavePopUpCell(tasks.tableView(), row, 1, how);
        shown->view()->hide();
        const QVariant stored = defaults().dictionaryForKey(key).value(rowKey);
        EXPECT_EQ(stored.isValid() && !stored.isNull(), expected.at(how).isValid());
        EXPECT_EQ(stored.toLongLong(), expected.at(how).toLongLong());
    }
}
