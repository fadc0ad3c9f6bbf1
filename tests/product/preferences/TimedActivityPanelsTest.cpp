#include "PartiesFixture.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"

#include "DLPObjectContext.h"
#include "FigureCells.h"
#include "GWCategory.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "NumberFields.h"
#include "RefusingStore.h"
#include "TestSupport.h"
#include "ZVBRContainerView.h"
#include "ZVBRDefaults.h"
#include "ZVBRTimedActivityCategoriesPreferencePanel.h"
#include "ZVBRTimedActivityRatesPreferencePanel.h"
#include "ZVBRTimedActivitySettingsPreferencePanel.h"
#include "ZVBRUserTimedActivityRatesViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

namespace {

const QString AllowTasks = QStringLiteral("ZVBRTimedActivityAllowTasks");
const QString AllowTimeblocks = QStringLiteral("ZVBRTimedActivityAllowTimeblocks");
const QString Rounding = QStringLiteral("ZVBRTimedActivityRoundingMinutes");
const QString Statuses = QStringLiteral("ZVBRTimedActivityCategoryStatuses");
const QString RateData = QStringLiteral("ZVBRTimedActivityRateData");

class TimedActivityPanelsTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        meetings = category("Meetings", false, true);
        support = category("Support", true, false);
        allow(true, true);
    }

    std::shared_ptr<GWCategory> category(const char *name, bool forTask, bool forTimeblock)
    {
        auto made = context().create<GWCategory>(QStringLiteral("Category"));
        made->setName(QString::fromLatin1(name));
        made->setForTask(forTask);
        made->setForTimeblock(forTimeblock);
        made->setActive(true);
        save();
        return made;
    }

    void allow(bool tasks, bool timeblocks)
    {
        ASSERT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTasksAsTimedActivities(tasks));
        ASSERT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTimeblocksAsTimedActivities(timeblocks));
    }

    template<class Panel> std::unique_ptr<Panel> shown(int width, int height)
    {
        auto made = std::make_unique<Panel>();
        made->view()->resize(width, height);
        made->view()->show();
        return made;
    }

    static QStringList names(const QList<std::shared_ptr<GWCategory>> &categories)
    {
        QStringList list;
        for (const auto &category : categories)
            list << category->name();
        return list;
    }

    static QString key(const QVariant &id) { return QString::number(id.toLongLong()); }

    std::shared_ptr<GWCategory> meetings, support;
};

void type(QLineEdit *field, const QString &text)
{
    field->clear();
    QTest::keyClicks(field, text);
    emit field->editingFinished();
}

} // namespace

TEST_F(TimedActivityPanelsTest, ActivitySettingsShowAndWriteAtOnce)
{
    EXPECT_TRUE(defaults().setValue(false, AllowTimeblocks));
    EXPECT_TRUE(defaults().setValue(qint64(0), Rounding));
    auto panel = shown<ZVBRTimedActivitySettingsPreferencePanel>(460, 180);
    EXPECT_TRUE(panel->allowTasksCheckbox()->isChecked());
    EXPECT_FALSE(panel->allowTimeblocksCheckbox()->isChecked());
    EXPECT_EQ(panel->roundingMinutesField()->value(), 1) << "0 minutes reads as 1";

    panel->allowTimeblocksCheckbox()->click();
    panel->allowTasksCheckbox()->click();
    panel->roundingMinutesField()->setValue(15);
    EXPECT_TRUE(defaults().boolForKey(AllowTimeblocks));
    EXPECT_FALSE(defaults().boolForKey(AllowTasks));
    EXPECT_EQ(defaults().intForKey(Rounding), 15);
    TestSupport::saveScreenshot(panel->view(),
                                QStringLiteral("ZVBRTimedActivitySettingsPreferencePanel"));
}

TEST_F(TimedActivityPanelsTest, CategoriesFollowTheAllowedKindsAndStoreTheirStatus)
{
    const struct
    {
        bool tasks, timeblocks;
        bool meetings, support;
    } cases[] = {{true, true, true, true},
                 {true, false, false, true},
                 {false, true, true, false},
                 {false, false, false, false}};
    for (const auto &c : cases) {
        allow(c.tasks, c.timeblocks);
        auto panel = shown<ZVBRTimedActivityCategoriesPreferencePanel>(560, 300);
        const QStringList listed = names(panel->categories());
        const std::string label = std::to_string(c.tasks) + std::to_string(c.timeblocks);
        EXPECT_EQ(listed.contains("Meetings"), c.meetings) << label;
        EXPECT_EQ(listed.contains("Support"), c.support) << label;
        EXPECT_FALSE(listed.contains("Retired")) << label;
    }

    allow(true, true);
    auto panel = shown<ZVBRTimedActivityCategoriesPreferencePanel>(560, 300);
    const int row = int(panel->categories().indexOf(meetings));
    ASSERT_GE(row, 0);
    QComboBox *popUp = panel->statusPopUpForRow(row);
    ASSERT_TRUE(popUp);
    EXPECT_EQ(popUp->currentText(), "Billable") << "a category never set is billable (3)";
    EXPECT_EQ(popUp->count(), 3);
    emit popUp->activated(0);
    EXPECT_EQ(defaults().dictionaryForKey(Statuses).value(key(meetings->categoryID())).toInt(), 0);
    EXPECT_EQ(ZVBRDefaults::sharedDefaults()->timedActivityStatusForCategory(*meetings), 0u);
    emit popUp->activated(1);
    EXPECT_EQ(defaults().dictionaryForKey(Statuses).value(key(meetings->categoryID())).toInt(), 1);
    EXPECT_FALSE(defaults().dictionaryForKey(Statuses).contains(key(support->categoryID())));
    QAbstractItemModel *model = panel->tableView()->model();
    EXPECT_TRUE(model->data(model->index(row, 1)).isValid()
                || model->data(model->index(row, 1), Qt::DecorationRole).isValid())
        << "meetings apply to appointments";
    EXPECT_FALSE(model->data(model->index(row, 2)).isValid()) << "not to tasks";
    TestSupport::saveScreenshot(panel->view(),
                                QStringLiteral("ZVBRTimedActivityCategoriesPreferencePanel"));

    auto again = shown<ZVBRTimedActivityCategoriesPreferencePanel>(560, 300);
    EXPECT_EQ(again->statusPopUpForRow(row)->currentText(), "Shown, not billable");
}

TEST_F(TimedActivityPanelsTest, UserRatesAreWrittenPerUserAndCategory)
{
    auto bob = context().create<GWUser>(QStringLiteral("User"));
    bob->setName(QStringLiteral("Bob Builder"));
    bob->setActive(true);
    save();
    auto panel = shown<ZVBRTimedActivityRatesPreferencePanel>(720, 360);
    ASSERT_GE(panel->tableData().size(), 2);
    const int bobRow = int(panel->tableData().indexOf(bob));
    ASSERT_GE(bobRow, 0);
    auto rates = panel->ratesViewController();
    ASSERT_TRUE(rates) << "the first user is shown at once";
    EXPECT_EQ(rates->user(), panel->tableData().first());

    panel->selectRow(bobRow);
    rates = panel->ratesViewController();
    ASSERT_TRUE(rates);
    ASSERT_EQ(rates->user(), bob);
    EXPECT_TRUE(rates->costTextField()->text().isEmpty());
    type(rates->costTextField(), "55");
    type(rates->chargeTextField(), "120");
    EXPECT_EQ(zvbrHourlyCostRate(*bob), dec("55"));
    EXPECT_EQ(zvbrDefaultHourlyChargeRate(*bob), dec("120"));
    EXPECT_FALSE(rates->categoryRatePlaceholder().isEmpty());

    const int row = int(rates->categories().indexOf(support));
    ASSERT_GE(row, 0);
    QAbstractItemModel *model = rates->tableView()->model();
    EXPECT_EQ(model->data(model->index(row, 3)).toString(), rates->categoryRatePlaceholder())
        << "no own rate: the default shows";
    EXPECT_TRUE(model->setData(model->index(row, 3), QStringLiteral("150"), Qt::EditRole));
    EXPECT_EQ(zvbrHourlyChargeRateForCategory(*bob, support.get()), dec("150"));
    TestSupport::saveScreenshot(panel->view(),
                                QStringLiteral("ZVBRTimedActivityRatesPreferencePanel"));

    {
        ScriptedInteraction script;
        script.acknowledge().acknowledge();
        EXPECT_FALSE(model->setData(model->index(row, 3), QStringLiteral("lots"), Qt::EditRole));
        type(rates->costTextField(), "abc");
        ASSERT_EQ(script.alerts().size(), 2);
        EXPECT_EQ(script.alerts().first().alert.informativeText,
                  ZVBRUserTimedActivityRatesViewController::InvalidAmountMessage);
    }
    EXPECT_EQ(zvbrHourlyChargeRateForCategory(*bob, support.get()), dec("150"));
    EXPECT_EQ(zvbrHourlyCostRate(*bob), dec("55")) << "bad text keeps the stored rate";
    EXPECT_FALSE(rates->costTextField()->text().isEmpty());

    // Clearing the default charge clears the placeholder; the category's own rate stays.
    type(rates->chargeTextField(), "");
    EXPECT_TRUE(rates->categoryRatePlaceholder().isEmpty());
    EXPECT_EQ(zvbrHourlyChargeRateForCategory(*bob, support.get()), dec("150"));
    EXPECT_TRUE(defaults()
                    .dictionaryForKey(RateData)
                    .value(key(bob->userID()))
                    .toMap()
                    .contains("categoryData"));

    // Another user's rates are separate.
    panel->selectRow(0);
    rates = panel->ratesViewController();
    ASSERT_NE(rates->user(), bob);
    EXPECT_TRUE(rates->costTextField()->text().isEmpty());
    type(rates->costTextField(), "40");
    EXPECT_EQ(zvbrHourlyCostRate(*rates->user()), dec("40"));
    EXPECT_EQ(zvbrHourlyCostRate(*bob), dec("55"));

    // A value still being typed is stored when the view goes.
    rates->chargeTextField()->setFocus();
    rates->chargeTextField()->clear();
    QTest::keyClicks(rates->chargeTextField(), "90");
    panel->view()->hide();
    EXPECT_EQ(zvbrDefaultHourlyChargeRate(*rates->user()), dec("90"));
}

TEST_F(TimedActivityPanelsTest, NoAllowedKindListsNoCategoriesInTheRatesView)
{
    allow(false, false);
    auto panel = shown<ZVBRTimedActivityRatesPreferencePanel>(720, 360);
    ASSERT_TRUE(panel->ratesViewController());
    EXPECT_TRUE(panel->ratesViewController()->categories().isEmpty());
    EXPECT_EQ(ZVBRUserTimedActivityRatesViewController::initForUser(nullptr), nullptr);
}

// The rates a user types in the locales whose forms differ most: read whole in the locale's
// own form (the primary currency's sign allowed), or refused with the stored rate kept.
TEST_F(TimedActivityPanelsTest, RatesAreReadInTheUsersOwnNumberForm)
{
    const QLocale before;
    for (const NumberForm &form : numberForms()) {
        QLocale::setDefault(form.locale);
        auto panel = shown<ZVBRTimedActivityRatesPreferencePanel>(720, 360);
        auto rates = panel->ratesViewController();
        ASSERT_TRUE(rates);
        const auto user = rates->user();
        // Each refused form is told once per field and once for the cell.
        ScriptedInteraction script;
        if (!form.valueFor(NumberUnit::Money)) {
            for (int i = 0; i < 3; ++i)
                script.acknowledge();
        }
        const auto typeAsUser = [](QLineEdit *field, const QString &text) {
            field->clear();
            TestSupport::typeText(field, text);
            emit field->editingFinished();
        };
        expectFieldReadsForm(
            rates->costTextField(), NumberUnit::Money, form, typeAsUser,
            [&] { return std::optional<Decimal>(zvbrHourlyCostRate(*user)); },
            form.name("hourly cost"));
        expectFieldReadsForm(
            rates->chargeTextField(), NumberUnit::Money, form, typeAsUser,
            [&] { return std::optional<Decimal>(zvbrDefaultHourlyChargeRate(*user)); },
            form.name("hourly charge"));

        const int row = int(rates->categories().indexOf(support));
        ASSERT_GE(row, 0);
        QAbstractItemModel *model = rates->tableView()->model();
        ASSERT_TRUE(model->setData(model->index(row, 3), QStringLiteral("7"), Qt::EditRole));
        model->setData(model->index(row, 3), QString::fromUtf8(form.typed), Qt::EditRole);
        EXPECT_EQ(zvbrHourlyChargeRateForCategory(*user, support.get()),
                  form.valueFor(NumberUnit::Money).value_or(Decimal(7)))
            << form.name("category rate");
    }
    QLocale::setDefault(before);
}

// With the database refusing writes (its disk full, or a server that turns writes away): "Tasks"
// ticked, 15 minutes typed, a category's status stepped with the keys and an hourly cost of 85
// typed are each told once, the panels show what is stored, another connection reads none of them,
// and the status read here is the stored one, not the refused one.
TEST_F(TimedActivityPanelsTest, WritesTheDatabaseRefusesAreToldAndNeitherShownNorKept)
{
    if (!TestDatabase::usesPostgres()) {
        reopenSampleInAFile(db, *plugin);
        meetings = category("Meetings", false, true);
        support = category("Support", true, false);
    }
    allow(false, true);
    ASSERT_TRUE(ZVBRDefaults::sharedDefaults()->setTimedActivityRoundingMinutes(5));
    const auto storedElsewhere = [&] {
        auto other = db->openAnotherContext();
        QVariantMap stored;
        for (const QString &key : {AllowTasks, Rounding, Statuses, RateData})
            stored.insert(key, other->userDefaults().objectForKey(key));
        return stored;
    };
    const QVariantMap before = storedElsewhere();
    const auto refused = [this](const char *what, const std::function<void()> &act,
                                const char *told) {
        ScriptedInteraction script;
        script.acknowledge();
        {
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            act();
        }
        ASSERT_EQ(script.alerts().size(), 1) << what << ": told once";
        EXPECT_EQ(script.alerts().first().alert.informativeText, QString::fromLatin1(told)) << what;
    };

    auto settings = shown<ZVBRTimedActivitySettingsPreferencePanel>(460, 180);
    refused("Tasks", [&] { settings->allowTasksCheckbox()->click(); },
            "The activity settings could not be saved.");
    EXPECT_FALSE(settings->allowTasksCheckbox()->isChecked()) << "the box shows what is stored";
    refused("15 minutes",
            [&] {
                QSpinBox *minutes = settings->roundingMinutesField();
                minutes->setFocus();
                minutes->selectAll();
                TestSupport::typeText(minutes, QStringLiteral("15"));
                QTest::keyClick(minutes, Qt::Key_Return);
            },
            "The activity settings could not be saved.");
    EXPECT_EQ(settings->roundingMinutesField()->value(), 5) << "the field shows what is stored";

    auto categories = shown<ZVBRTimedActivityCategoriesPreferencePanel>(560, 300);
    const int row = int(categories->categories().indexOf(meetings));
    ASSERT_GE(row, 0);
    QComboBox *status = categories->statusPopUpForRow(row);
    ASSERT_TRUE(status);
    const QString shownBefore = status->currentText();
    refused("status",
            [&] {
                status->setFocus();
                QTest::keyClick(status, Qt::Key_Up);
            },
            "The category status could not be saved.");
    EXPECT_EQ(status->currentText(), shownBefore) << "the pop-up shows what is stored";
    EXPECT_EQ(ZVBRDefaults::sharedDefaults()->timedActivityStatusForCategory(*meetings), 3u)
        << "the refused status is not read from the cache";

    auto ratesPanel = shown<ZVBRTimedActivityRatesPreferencePanel>(720, 360);
    auto rates = ratesPanel->ratesViewController();
    ASSERT_TRUE(rates);
    refused("hourly cost",
            [&] {
                QLineEdit *cost = rates->costTextField();
                cost->setFocus();
                cost->clear();
                TestSupport::typeText(cost, QStringLiteral("85"));
                QTest::keyClick(cost, Qt::Key_Return);
            },
            ZVBRUserTimedActivityRatesViewController::RefusedRateMessage);
    EXPECT_TRUE(rates->costTextField()->text().isEmpty()) << "the field shows what is stored";
    EXPECT_EQ(zvbrHourlyCostRate(*rates->user()), Decimal(0));

    EXPECT_EQ(storedElsewhere(), before) << "nothing of it was stored";
}

// The hourly rates' cells read what is typed in the user's form and tell what they refuse, in
// Germany, Australia and France.
TEST_F(TimedActivityPanelsTest, RateCellsReadTheUsersFormAndTellWhatTheyRefuse)
{
    const QLocale before;
    for (const char *name : {"de_DE", "en_AU", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        ScriptedInteraction script;
        auto panel = shown<ZVBRTimedActivityRatesPreferencePanel>(720, 360);
        ASSERT_TRUE(panel->ratesViewController());
        EXPECT_EQ(FigureCells::figureColumns(panel->view()),
                  QStringList({QStringLiteral("tableView: Hourly Rate")}));
        const QStringList problems = FigureCells::typingProblems(panel->view(), QStringLiteral("hourly rates"), script);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        panel->view()->hide();
    }
    QLocale::setDefault(before);
}
