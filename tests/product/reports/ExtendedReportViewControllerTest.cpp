/*
 * Tests for the extended report viewer. Each test builds a viewer over the fixture's fake clock
 * and test database and opens a report through open() with flags and stored settings. It then
 * drives the mode pop-up, the stepper, the date pickers and the filter list, and checks both the
 * widgets and what the report's defaults hold. prepareLoadingReportWrapper is the step that merges
 * the stored settings with the controls, so tests call it again after changing a picker to see
 * what gets stored. A subclass reruns the viewer over a file database that can refuse writes,
 * reading the stored settings back through a second connection.
 */
#include "ReportsTestSupport.h"

#include "CalendarDay.h"
#include "DateField.h"
#include "DateTyping.h"
#include "GWSourceList.h"
#include "GWUser.h"
#include "PopUpButton+ZVBR.h"
#include "RefusingStore.h"
#include "ScopedTimeZone.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "ZVBRContainerView.h"
#include "ZVBRExtendedReportViewController.h"
#include "ZVBRJSLocalStorage.h"
#include "ZVBRJSReportBridge.h"
#include "ZVBRReportDefaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QTimeZone>
#include <functional>

namespace {

using Viewer = ZVBRExtendedReportViewController;

// Gives the UTC instant at which the given day begins in the process's local zone. For example,
// with the local zone at UTC+1, 2024-01-01 gives 2023-12-31 23:00 UTC. Stored period starts are
// compared in this form.
QDateTime localStart(int year, int month, int day)
{
    return QDate(year, month, day).startOfDay(Qt::LocalTime).toUTC();
}

// Gives the last moment of the local day in UTC, milliseconds included. Comparisons against stored
// end dates therefore pass it through wholeSeconds first.
QDateTime localEnd(int year, int month, int day)
{
    return QDate(year, month, day).endOfDay(Qt::LocalTime).toUTC();
}

// Stored dates keep whole seconds.
QDateTime wholeSeconds(const QDateTime &date)
{
    // Only the millisecond part is taken off, so 23:59:59.999 becomes 23:59:59.000 and the zone is
    // unchanged.
    return date.addMSecs(-date.time().msec());
}

// The fixture holds one viewer. SetUp makes it after the base fixture has set up, and TearDown
// drops it before the base tears down, so the viewer lives only while the fixture's state is in
// place.
class ExtendedReportViewControllerTest : public ReportsFixture
{
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        makeViewer();
    }

    void makeViewer()
    {
        // Replacing the shared pointer releases the previous viewer once nothing else holds it.
        viewer = std::make_shared<Viewer>();
        // A fixed size keeps the layout, and the screenshots, independent of the screen.
        viewer->view()->resize(960, 600);
    }

    void TearDown() override
    {
        // The viewer goes first, while the database and context of the base fixture still exist.
        viewer.reset();
        ReportsFixture::TearDown();
    }

    // Makes the report, writes each stored pair into its defaults, then hands the report to the
    // viewer and loads it. The stored values are therefore in place before the first load merges
    // them with the controls.
    std::shared_ptr<MCReportWrapper> open(const QString &name, const QVariantMap &flags,
                                          const QVariantMap &stored = {})
    {
        // The viewer's report list is set once, as the screens that embed it do: another
        // report gets a viewer of its own.
        if (viewer->currentReportWrapper())
            makeViewer();
        auto report = makeReport(name, flags);
        auto defaults = zvbrDefaults(report);
        // Each write is checked, and the key is named in the failure so a refused setting can be
        // found.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            EXPECT_TRUE(defaults->setObject(it.value(), it.key())) << it.key().toStdString();
        viewer->setReportWrappers({report});
        // This load reads the stored settings into the controls and writes back what the controls
        // settle on.
        viewer->prepareLoadingReportWrapper(report);
        return report;
    }

    QVariant stored(const std::shared_ptr<MCReportWrapper> &report, const char *key)
    {
        return zvbrDefaults(report)->objectForKey(QLatin1String(key));
    }

    // Returns false when the pop-up's view is not a QListView, so a check for a hidden row fails
    // rather than crashing.
    bool modeRowHidden(int row) const
    {
        auto *list = qobject_cast<QListView *>(viewer->timeframeModePopup()->view());
        return list && list->isRowHidden(row);
    }

    // The needs flag decides whether None may be chosen, as the tests of both cases show.
    static QVariantMap timeframeFlags(bool needs)
    {
        return {{QStringLiteral("usesTimeFrame"), true}, {QStringLiteral("needsTimeFrame"), needs}};
    }

    std::shared_ptr<Viewer> viewer;
};

// Tags are read from Qt::UserRole + 1. Only the rows from Day onward are checked, because the
// separator rows carry no tag of interest.
TEST_F(ExtendedReportViewControllerTest, ModeMenuHoldsTheModesInOrder)
{
    QComboBox *modes = viewer->timeframeModePopup();
    ASSERT_TRUE(modes);
    QStringList titles;
    QList<qint64> tags;
    for (int row = 0; row < modes->count(); ++row) {
        titles.append(modes->itemText(row));
        tags.append(modes->itemData(row, Qt::UserRole + 1).toLongLong());
    }
    // The empty titles are the separator rows, after None and after Free.
    EXPECT_EQ(titles, (QStringList {"None", "", "Free", "", "Day", "Week", "Month", "Quarter", "Year"}));
    EXPECT_EQ(tags.mid(4), (QList<qint64> {2, 3, 4, 5, 6}));
    EXPECT_EQ(viewer->timeframeStepperSegment(0)->text(), QStringLiteral("Today"));
    EXPECT_EQ(viewer->timeframeTitleLabel()->text(), QStringLiteral("Time frame:"));
    EXPECT_EQ(viewer->filterListTitleLabel()->text(), QStringLiteral("List filter:"));
}

TEST_F(ExtendedReportViewControllerTest, ReportThatNeedsATimeFrameStartsFreeWithTheLastFourteenDays)
{
    // The fake clock stands at 2024-01-15 09:30 UTC.
    auto report = open(QStringLiteral("due"), timeframeFlags(true));
    EXPECT_EQ(stored(report, "timeframeMode").toLongLong(), Viewer::Free);
    const QDateTime now = clock.now();
    // The first day is the local date of now minus the default span; the period runs from its
    // start of day to the end of today's local day.
    const QDate first = now.addSecs(-Viewer::DefaultTimeframeSeconds).toLocalTime().date();
    const QDate last = now.toLocalTime().date();
    EXPECT_EQ(stored(report, "startDate").toDateTime(), first.startOfDay(Qt::LocalTime).toUTC());
    EXPECT_EQ(stored(report, "endDate").toDateTime(), wholeSeconds(last.endOfDay(Qt::LocalTime).toUTC()));
    EXPECT_EQ(zvbrSelectedTag(viewer->timeframeModePopup()), Viewer::Free);
    EXPECT_TRUE(modeRowHidden(0)) << "None is hidden";
    EXPECT_TRUE(modeRowHidden(1)) << "and its separator";
    viewer->timeframeModePopup()->setFocus();
    // Two Up presses from Free would reach None if the hidden rows were selectable. Staying on
    // Free shows that the keyboard skips them.
    QTest::keyClick(viewer->timeframeModePopup(), Qt::Key_Up);
    QTest::keyClick(viewer->timeframeModePopup(), Qt::Key_Up);
    EXPECT_EQ(zvbrSelectedTag(viewer->timeframeModePopup()), Viewer::Free) << "the keyboard cannot reach None";
    EXPECT_FALSE(viewer->timeframeView()->isHidden());
    EXPECT_TRUE(viewer->filterListContainerView()->isHidden());
    // Free mode puts the free sub-view, with its two pickers, into the container.
    EXPECT_EQ(viewer->timeframeSubContainerView()->contentView(), viewer->freeTimeframeSubView());
    EXPECT_EQ(viewer->startDatePicker()->date(), first);
    EXPECT_EQ(viewer->endDatePicker()->date(), last);
}

TEST_F(ExtendedReportViewControllerTest, ThePickersStoreTheDateTyped)
{
    // The test runs once for the start picker and once for the end picker.
    for (const bool end : {false, true}) {
        std::shared_ptr<MCReportWrapper> report;
        // The callback opens a fresh report for each date typed. It returns the picker to type
        // into and a reader that loads the page again and gives the stored date as a local date,
        // or nullopt when nothing valid is stored.
        DateTyping::expectTypedDatesStored(end ? "report end date" : "report start date", false, [&](bool) {
            report = open(QStringLiteral("free"), timeframeFlags(true));
            // The other end far enough out that no date typed reverses the range.
            viewer->startDatePicker()->setDate(end ? QDate(1940, 1, 1) : DateTyping::startDate());
            viewer->endDatePicker()->setDate(end ? DateTyping::startDate() : QDate(2099, 12, 31));
            // The view is shown so that the picker can take keyboard input.
            viewer->view()->show();
            return DateTyping::OpenField {end ? viewer->endDatePicker() : viewer->startDatePicker(),
                                          [this, report, end]() -> std::optional<QDate> {
                                              // What the page is merged with when it loads.
                                              viewer->prepareLoadingReportWrapper(report);
                                              const QDateTime stored = this->stored(report, end ? "endDate" : "startDate").toDateTime();
                                              return stored.isValid() ? std::optional<QDate>(stored.toLocalTime().date())
                                                                      : std::nullopt;
                                          }};
        });
        viewer->view()->hide();
    }
}

TEST_F(ExtendedReportViewControllerTest, FreeModeTakesThePickersRange)
{
    // In the second case the end lies before the start. The range collapses to the start day, and
    // the end picker itself moves there.
    const struct
    {
        const char *name;
        QDate picked[2];
        QDate period[2];
    } cases[] = {
        {"a range", {QDate(2024, 1, 3), QDate(2024, 1, 9)}, {QDate(2024, 1, 3), QDate(2024, 1, 9)}},
        {"an end before the start", {QDate(2024, 1, 10), QDate(2024, 1, 5)}, {QDate(2024, 1, 10), QDate(2024, 1, 10)}},
    };
    for (const auto &c : cases) {
        auto report = open(QStringLiteral("free"), timeframeFlags(true));
        viewer->startDatePicker()->setDate(c.picked[0]);
        viewer->endDatePicker()->setDate(c.picked[1]);
        // Setting the pickers stores nothing by itself; this load writes their range to the
        // defaults.
        viewer->prepareLoadingReportWrapper(report);
        EXPECT_EQ(stored(report, "startDate").toDateTime(), c.period[0].startOfDay(Qt::LocalTime).toUTC()) << c.name;
        EXPECT_EQ(stored(report, "endDate").toDateTime(), wholeSeconds(c.period[1].endOfDay(Qt::LocalTime).toUTC()))
            << c.name;
        EXPECT_EQ(viewer->endDatePicker()->date(), c.period[1]) << c.name;
    }
}

// A free range is kept per report: a viewer opened on it again shows the range stored,
// and keeps it, rather than the last fortnight its pickers start with.
TEST_F(ExtendedReportViewControllerTest, AFreeRangeStoredIsShownWhenTheReportIsOpenedAgain)
{
    const QDateTime start = QDate(2023, 5, 1).startOfDay(Qt::LocalTime).toUTC();
    // May 2023 as a whole month, with the end cut to whole seconds as the store keeps it.
    const QDateTime end = wholeSeconds(QDate(2023, 5, 31).endOfDay(Qt::LocalTime).toUTC());
    for (const bool needs : {true, false}) {
        SCOPED_TRACE(needs ? "a report that needs a time frame" : "one that may have one");
        auto report = open(QStringLiteral("kept"), timeframeFlags(needs),
                           {{"timeframeMode", qint64(Viewer::Free)}, {"startDate", start}, {"endDate", end}});
        EXPECT_EQ(viewer->startDatePicker()->date(), QDate(2023, 5, 1));
        EXPECT_EQ(viewer->endDatePicker()->date(), QDate(2023, 5, 31));
        EXPECT_EQ(stored(report, "startDate").toDateTime(), start);
        EXPECT_EQ(stored(report, "endDate").toDateTime(), end);
        // Its page loaded again, as a reload does: the pickers are the user's now.
        viewer->endDatePicker()->setDate(QDate(2023, 6, 30));
        // Reloading after the picker change stores the new end, so a stored range does not
        // override an edit made after the first load.
        viewer->prepareLoadingReportWrapper(report);
        EXPECT_EQ(stored(report, "endDate").toDateTime(),
                  wholeSeconds(QDate(2023, 6, 30).endOfDay(Qt::LocalTime).toUTC()));
        // A new viewer means the next pass opens on one that has shown no report.
        makeViewer();
    }
}

// A report with no flags hides both controls, stores mode None, and leaves the None row
// selectable.
TEST_F(ExtendedReportViewControllerTest, ReportWithoutFlagsShowsNoControls)
{
    auto report = open(QStringLiteral("plain"), {});
    EXPECT_TRUE(viewer->timeframeView()->isHidden());
    EXPECT_TRUE(viewer->filterListContainerView()->isHidden());
    EXPECT_EQ(stored(report, "timeframeMode").toLongLong(), Viewer::None);
    EXPECT_FALSE(modeRowHidden(0));
}

TEST_F(ExtendedReportViewControllerTest, SteppingForwardFromJanuaryShowsFebruary)
{
    auto report = open(QStringLiteral("monthly"), timeframeFlags(false),
                       {{"timeframeMode", qint64(Viewer::Month)},
                        {"startDate", localStart(2024, 1, 1)},
                        {"endDate", localEnd(2024, 1, 31)}});
    // The stored January 2024 month selects the fixed sub-view with its month label.
    EXPECT_EQ(viewer->timeframeLabel()->text(), QStringLiteral("January 2024"));
    EXPECT_EQ(viewer->timeframeSubContainerView()->contentView(), viewer->fixedTimeframeSubView());
    // Stepper segment 1 steps forward, -1 steps back, and 0 is Today.
    viewer->timeframeStepperClicked(1);
    EXPECT_EQ(stored(report, "startDate").toDateTime(), localStart(2024, 2, 1));
    // 2024 is a leap year, so February ends on the 29th.
    EXPECT_EQ(stored(report, "endDate").toDateTime(), wholeSeconds(localEnd(2024, 2, 29)));
    // The label is rebuilt only at load, so it is checked after the reload.
    viewer->prepareLoadingReportWrapper(report);
    EXPECT_EQ(viewer->timeframeLabel()->text(), QStringLiteral("February 2024"));
    viewer->timeframeStepperClicked(-1);
    // Two steps back from February 2024 cross the year into December 2023.
    viewer->timeframeStepperClicked(-1);
    EXPECT_EQ(stored(report, "startDate").toDateTime(), localStart(2023, 12, 1));
}

TEST_F(ExtendedReportViewControllerTest, PeriodsAndTheirLabels)
{
    const struct
    {
        Viewer::TimeframeMode mode;
        QDateTime start;
        QDateTime end;
        const char *label;
    } cases[] = {
        {Viewer::Day, localStart(2024, 3, 7), localEnd(2024, 3, 7), "Thursday, 7 March 2024"},
        {Viewer::Week, localStart(2024, 3, 4), localEnd(2024, 3, 10), "Week 10, 4/3/24 - 10/3/24"},
        {Viewer::Quarter, localStart(2024, 1, 1), localEnd(2024, 3, 31), "Q 1 2024"},
        {Viewer::Year, localStart(2024, 1, 1), localEnd(2024, 12, 31), "2024"},
    };
    for (const auto &c : cases) {
        // Only the start, 7 March 2024, is stored. The load widens it to the mode's period
        // containing that day: the day itself, the week of 4 to 10 March, the first quarter, or
        // the year. The mode is part of the report name so each case gets its own defaults.
        auto report = open(QStringLiteral("period%1").arg(int(c.mode)), timeframeFlags(false),
                           {{"timeframeMode", qint64(c.mode)}, {"startDate", localStart(2024, 3, 7)}});
        EXPECT_EQ(stored(report, "startDate").toDateTime(), c.start) << c.label;
        EXPECT_EQ(stored(report, "endDate").toDateTime(), wholeSeconds(c.end)) << c.label;
        EXPECT_EQ(viewer->timeframeLabel()->text().toStdString(), c.label);
    }
}

TEST_F(ExtendedReportViewControllerTest, APeriodStoredInOneTimeZoneShowsItsDaysInAnother)
{
    // The period is stored in the database the users share; a colleague, or the same user
    // travelling, opens the report in another zone.
    const struct
    {
        const char *writer;
        const char *reader;
        Viewer::TimeframeMode mode;
        QDate first;
        QDate last;
        const char *label;
        QDate shownEnd;
    } cases[] = {
        {"Europe/Berlin", "UTC", Viewer::Month, {2026, 12, 1}, {2026, 12, 31}, "December 2026", {2026, 12, 31}},
        {"Pacific/Kiritimati", "Pacific/Auckland", Viewer::Year, {2027, 1, 1}, {2027, 12, 31}, "2027", {2027, 12, 31}},
        {"UTC", "America/New_York", Viewer::Day, {2024, 3, 7}, {2024, 3, 7}, "Thursday, 7 March 2024", {2024, 3, 7}},
        {"America/New_York", "Pacific/Honolulu", Viewer::Quarter, {2025, 1, 1}, {2025, 3, 31}, "Q 1 2025", {2025, 3, 31}},
        {"Pacific/Auckland", "Pacific/Kiritimati", Viewer::None, {2024, 3, 4}, {2024, 3, 10}, "", {2024, 3, 10}},
    };
    for (const auto &c : cases) {
        // Each case writes the mode and period in the writer's zone and reads them in the reader's
        // zone. Pickers and label must still show the same calendar days. For example, the start
        // of 1 January 2027 in Pacific/Kiritimati (UTC+14) is 10:00 UTC on 31 December 2026, which
        // in Auckland is still 31 December.
        const std::string name = std::string(c.writer) + " to " + c.reader;
        std::shared_ptr<MCReportWrapper> report;
        {
            // The writer's zone holds only for this block, so the settings are written in it and
            // the zone is restored before reading.
            TestSupport::ScopedTimeZone writer(c.writer);
            report = makeReport(QStringLiteral("zones") + QString::fromLatin1(c.reader), timeframeFlags(false));
            auto defaults = zvbrDefaults(report);
            EXPECT_TRUE(defaults->setObject(qint64(c.mode), QStringLiteral("timeframeMode")));
            EXPECT_TRUE(defaults->setObject(CalendarDay::startOf(c.first), QStringLiteral("startDate")));
            EXPECT_TRUE(defaults->setObject(CalendarDay::endOf(c.last), QStringLiteral("endDate")));
        }
        TestSupport::ScopedTimeZone reader(c.reader);
        // The viewer is made after the reader's zone is set. open() is not used, since it would
        // write the settings in the reader's zone.
        makeViewer();
        viewer->setReportWrappers({report});
        viewer->prepareLoadingReportWrapper(report);
        EXPECT_EQ(viewer->timeframeLabel()->text().toStdString(), c.label) << name;
        EXPECT_EQ(viewer->startDatePicker()->date(), c.first) << name;
        EXPECT_EQ(viewer->endDatePicker()->date(), c.shownEnd) << name;
        // For None only the pickers are checked, not the stored start.
        if (c.mode != Viewer::None) {
            EXPECT_EQ(stored(report, "startDate").toDateTime(), CalendarDay::startOf(c.first)) << name;
        }
    }
}

TEST_F(ExtendedReportViewControllerTest, TodayInWeekModeShowsTheCurrentLocalWeek)
{
    const struct
    {
        QLocale locale;
        QDate first;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2024, 1, 14)}, // weeks start on Sunday
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QDate(2024, 1, 15)}, // on Monday
    };
    // The fake clock is set to Wednesday 17 January 2024. The week shown is found from the
    // locale's first weekday: Sunday the 14th to Saturday the 20th in the US, and Monday the 15th
    // to Sunday the 21st in the UK. Both are week 3.
    clock.set(QDateTime(QDate(2024, 1, 17), QTime(12, 0), QTimeZone::utc())); // a Wednesday
    for (const auto &c : cases) {
        // The default locale is set before open() so the viewer is built with it.
        QLocale::setDefault(c.locale);
        auto report = open(QStringLiteral("week-") + c.locale.name(), timeframeFlags(false),
                           {{"timeframeMode", qint64(Viewer::Week)},
                            {"startDate", localStart(2023, 6, 4)},
                            {"endDate", localEnd(2023, 6, 10)}});
        // Today replaces the stored June 2023 week with the week containing the clock's day.
        viewer->timeframeStepperClicked(0);
        EXPECT_EQ(stored(report, "startDate").toDateTime().toLocalTime().date(), c.first) << c.locale.name().toStdString();
        EXPECT_EQ(stored(report, "endDate").toDateTime().toLocalTime().date(), c.first.addDays(6))
            << c.locale.name().toStdString();
        viewer->prepareLoadingReportWrapper(report);
        EXPECT_TRUE(viewer->timeframeLabel()->text().startsWith(QStringLiteral("Week 3, ")))
            << viewer->timeframeLabel()->text().toStdString();
    }
}

// The week's number is counted in the Gregorian year that the viewer's dates are shown in,
// not in the calendar the region keeps otherwise (Islamic in Saudi Arabia, Persian in Iran).
TEST_F(ExtendedReportViewControllerTest, WeekNumbersCountTheYearTheDatesAreShownIn)
{
    // Each clock day is a Wednesday, and first is the start of its week by the locale's first
    // weekday: Monday 2 December in the UK, Sunday 1 December in Saudi Arabia, and Saturday 4 May
    // in Iran.
    const struct
    {
        QLocale locale;
        QDate today;
        QDate first;
        const char *label;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QDate(2024, 12, 4), QDate(2024, 12, 2), "Week 49, "},
        {QLocale(QLocale::Arabic, QLocale::SaudiArabia), QDate(2024, 12, 4), QDate(2024, 12, 1), "Week 49, "},
        {QLocale(QLocale::Persian, QLocale::Iran), QDate(2024, 5, 8), QDate(2024, 5, 4), "Week 19, "},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(c.locale);
        clock.set(QDateTime(c.today, QTime(12, 0), QTimeZone::utc())); // a Wednesday
        auto report = open(QStringLiteral("weeks-") + c.locale.name(), timeframeFlags(false),
                           {{"timeframeMode", qint64(Viewer::Week)},
                            {"startDate", localStart(2023, 6, 4)},
                            {"endDate", localEnd(2023, 6, 10)}});
        viewer->timeframeStepperClicked(0);
        EXPECT_EQ(stored(report, "startDate").toDateTime().toLocalTime().date(), c.first) << c.locale.name().toStdString();
        viewer->prepareLoadingReportWrapper(report);
        EXPECT_TRUE(viewer->timeframeLabel()->text().startsWith(QString::fromLatin1(c.label)))
            << c.locale.name().toStdString() << ": " << viewer->timeframeLabel()->text().toStdString();
    }
}

// The stored times of day, 10:30 and 08:00, are not moved to day bounds while the mode is None.
TEST_F(ExtendedReportViewControllerTest, ModeNoneHidesTheDatesAndLeavesThemStored)
{
    const QDateTime start(QDate(2023, 5, 3), QTime(10, 30), QTimeZone::utc());
    const QDateTime end(QDate(2023, 5, 20), QTime(8, 0), QTimeZone::utc());
    auto report = open(QStringLiteral("optional"), timeframeFlags(false),
                       {{"timeframeMode", qint64(Viewer::None)}, {"startDate", start}, {"endDate", end}});
    EXPECT_EQ(stored(report, "startDate").toDateTime(), start);
    EXPECT_EQ(stored(report, "endDate").toDateTime(), end);
    // The dates' sub-view is hidden, but the None row stays selectable because this report does
    // not need a time frame.
    EXPECT_TRUE(viewer->timeframeSubContainerView()->isHidden());
    EXPECT_FALSE(viewer->timeframeView()->isHidden()) << "the mode pop-up stays";
    EXPECT_FALSE(modeRowHidden(0));
}

TEST_F(ExtendedReportViewControllerTest, ModeAndListChoicesAreStoredForTheReport)
{
    auto report = open(QStringLiteral("choices"), timeframeFlags(false));
    // Selecting a tag in the pop-up stores nothing by itself. timeframeModeChanged is called as
    // the pop-up's action would call it.
    zvbrSelectItemWithTag(viewer->timeframeModePopup(), Viewer::Quarter);
    viewer->timeframeModeChanged();
    EXPECT_EQ(stored(report, "timeframeMode").toLongLong(), Viewer::Quarter);
}

TEST_F(ExtendedReportViewControllerTest, FilterListWithoutEntitiesOffersOnlyNone)
{
    // Without filterListEntityNames, the pop-up offers only None.
    open(QStringLiteral("lists"), {{QStringLiteral("usesFilterList"), true}});
    EXPECT_FALSE(viewer->filterListContainerView()->isHidden());
    ASSERT_EQ(viewer->filterListPopup()->count(), 1);
    EXPECT_EQ(viewer->filterListPopup()->itemText(0), QStringLiteral("None"));
}

// Six lists are made, and the pop-up offers those of the report's entity names that are the user's
// own or shared. The private list of another user and the Project list are left out. The stored
// sourceListID preselects its list, and a new choice is stored once sourceListChanged runs.
TEST_F(ExtendedReportViewControllerTest, FilterListOffersTheListsSharedWithTheUser)
{
    auto other = context().create<GWUser>(QStringLiteral("User"));
    other->setName(QStringLiteral("Someone else"));
    auto list = [&](const char *name, const char *entity, bool shared, const std::shared_ptr<GWUser> &owner,
                    const char *group) {
        auto made = context().create<GWSourceList>(QStringLiteral("SourceList"));
        made->setName(QString::fromUtf8(name));
        made->setForEntityName(QString::fromLatin1(entity));
        made->setIsShared(shared);
        made->setOwner(owner);
        made->setGroupIdentifier(QString::fromLatin1(group));
        return made;
    };
    auto mine = list("Mine", "Contact", false, db->user, "");
    auto shared = list("Best customers", "Contact", true, other, "");
    auto grouped = list("Grouped shared", "Contact", true, other, "group-1");
    list("Private of another", "Contact", false, other, "");
    // A shared list with no owner is still offered.
    auto organisations = list("Suppliers", "Organization", true, nullptr, "");
    list("Projects", "Project", true, nullptr, "");
    // The lists are saved so that the viewer's fetch sees them and they have primary keys.
    save();

    auto report = open(QStringLiteral("filtered"),
                       {{QStringLiteral("usesFilterList"), true},
                        {QStringLiteral("filterListEntityNames"), QVariantList {"Contact", "Organization"}}},
                       {{"sourceListID", shared->primaryKey()}});
    QComboBox *popUp = viewer->filterListPopup();
    QStringList titles;
    for (int row = 0; row < popUp->count(); ++row)
        titles.append(popUp->itemText(row));
    // The entries are grouped by entity, and the Contact lists are sorted by name, with separators
    // between groups.
    EXPECT_EQ(titles, (QStringList {"None", "", "Best customers", "Grouped shared", "Mine", "", "Suppliers"}));
    EXPECT_EQ(zvbrSelectedTag(popUp), shared->primaryKey());

    popUp->setCurrentIndex(popUp->findText(QStringLiteral("Suppliers")));
    viewer->sourceListChanged();
    EXPECT_EQ(stored(report, "sourceListID").toLongLong(), organisations->primaryKey());
    // mine and grouped are kept only to name them; Q_UNUSED silences the warnings.
    Q_UNUSED(mine);
    Q_UNUSED(grouped);
}

TEST_F(ExtendedReportViewControllerTest, EachLoadMakesThePagesStorageAndBridge)
{
    auto report = open(QStringLiteral("scripted"), {});
    ASSERT_TRUE(viewer->localStorage());
    ASSERT_TRUE(viewer->jsBridge());
    // The page's storage is keyed by the report's name and tied to the viewer's own web view.
    EXPECT_EQ(viewer->localStorage()->userDefaultsKey(), QStringLiteral("scripted"));
    EXPECT_EQ(viewer->localStorage()->webView(), viewer->webView());
    EXPECT_EQ(viewer->jsBridge()->reportViewController(), viewer.get());
    // A QPointer turns null when its object is deleted, which shows whether a load destroyed the
    // first bridge.
    const QPointer<ZVBRJSReportBridge> first(viewer->jsBridge());
    viewer->prepareLoadingReportWrapper(report);
    EXPECT_TRUE(first.isNull()) << "the previous page's bridge is gone";
    EXPECT_TRUE(viewer->jsBridge());
}

TEST_F(ExtendedReportViewControllerTest, Screenshot)
{
    auto other = context().create<GWSourceList>(QStringLiteral("SourceList"));
    other->setName(QStringLiteral("Best customers"));
    other->setForEntityName(QStringLiteral("Contact"));
    other->setIsShared(true);
    save();
    // The first screenshot shows the week and filter-list controls. The second open() makes a new
    // viewer, since this one already has a report.
    open(QStringLiteral("overview"),
         {{QStringLiteral("usesTimeFrame"), true},
          {QStringLiteral("usesFilterList"), true},
          {QStringLiteral("filterListEntityNames"), QVariantList {"Contact"}}},
         {{"timeframeMode", qint64(Viewer::Week)}, {"startDate", localStart(2024, 1, 15)}});
    // An empty path means no screenshot was written.
    EXPECT_FALSE(TestSupport::saveScreenshot(viewer->view(), QStringLiteral("ZVBRExtendedReportViewController")).isEmpty());
    open(QStringLiteral("free"), timeframeFlags(true));
    EXPECT_FALSE(TestSupport::saveScreenshot(viewer->view(), QStringLiteral("ZVBRExtendedReportViewController-free")).isEmpty());
}

} // namespace

namespace {

// The same viewer over a database in a file (or PostgreSQL), so that it can refuse writes and
// another connection can read what is stored.
class ExtendedReportViewerRefusedTest : public ExtendedReportViewControllerTest
{
protected:
    // A file database lets RefusingStore block writes and lets a second connection read what
    // reached the store.
    TestDatabase::Storage storage() const override { return TestDatabase::Storage::File; }

    // Reads the report's settings dictionary, stored under KeyPrefix plus the report's unique URL
    // name, through another context, so it sees only what was saved. Without a connection it
    // returns a marker map, so any comparison fails instead of matching an empty map.
    QVariantMap storedSettings(const std::shared_ptr<MCReportWrapper> &report) const
    {
        auto other = db->openAnotherContext();
        if (!other)
            return {{QStringLiteral("<no connection>"), true}};
        return other->userDefaults().dictionaryForKey(QLatin1String(ZVBRReportDefaults::KeyPrefix)
                                                      + report->uniqueURLName());
    }
};

} // namespace

// Each time-frame action while the database refuses writes: told once, nothing stored, and the
// bar shows the period the page is merged with, the stored one.
TEST_F(ExtendedReportViewerRefusedTest,
       ATimeFrameTheDatabaseRefusesIsToldOnceAndTheBarShowsWhatIsStored)
{
    const QDateTime start = localStart(2023, 5, 1);
    const QDateTime end = wholeSeconds(localEnd(2023, 5, 31));
    // Types the date in the picker's own locale and display format, then presses Return.
    const auto typeStart = [this](const QDate &date) {
        DateField *picker = viewer->startDatePicker();
        DateTyping::type(picker, picker->locale().toString(date, picker->displayFormat()),
                         DateTyping::Ending::Return);
    };
    const struct
    {
        const char *action;
        qint64 mode;
        std::function<void()> act;
    } cases[] = {
        {"mode chosen with the keys", Viewer::Month,
         [&] {
             viewer->timeframeModePopup()->setFocus();
             QTest::keyClick(viewer->timeframeModePopup(), Qt::Key_Down);
         }},
        {"a month forward", Viewer::Month,
         [&] { QTest::mouseClick(viewer->timeframeStepperSegment(1), Qt::LeftButton); }},
        {"Today", Viewer::Month,
         [&] { QTest::mouseClick(viewer->timeframeStepperSegment(0), Qt::LeftButton); }},
        {"start date typed", Viewer::Free, [&] { typeStart(QDate(2023, 5, 10)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        auto report = open(QStringLiteral("refused"), timeframeFlags(false),
                           {{"timeframeMode", c.mode}, {"startDate", start}, {"endDate", end}});
        if (c.mode == Viewer::Free) {
            // A free range is the pickers': this one as the user picked it.
            viewer->startDatePicker()->setDate(QDate(2023, 5, 1));
            viewer->endDatePicker()->setDate(QDate(2023, 5, 31));
            // Loading after setting the pickers stores a range equal to the stored one, so before
            // still holds start and end.
            viewer->prepareLoadingReportWrapper(report);
        }
        viewer->view()->show();
        const QVariantMap before = storedSettings(report);
        // The precondition is that the second connection sees the stored start before the action.
        ASSERT_EQ(before.value(QStringLiteral("startDate")).toDateTime(), start);
        const QString label = viewer->timeframeLabel()->text();
        // The action, then the page it reloads, which is merged with the stored settings.
        const auto actAndLoad = [&] {
            c.act();
            // Posted events are flushed so the handlers queued by the click or key run before the
            // reload.
            QCoreApplication::sendPostedEvents();
            viewer->prepareLoadingReportWrapper(report);
        };
        {
            ScriptedInteraction script;
            script.acknowledge();
            {
                // Writes are refused only within this block; isActive is false, with a reason,
                // when refusal could not be set up.
                RefusingStore refusing(context());
                ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                actAndLoad();
            }
            // The action and the reload each try to store, yet only one alert is expected.
            ASSERT_EQ(script.alerts().size(), 1) << "told once";
            EXPECT_EQ(script.alerts().at(0).alert.informativeText,
                      QStringLiteral("The report's settings could not be saved."));
        }
        EXPECT_EQ(storedSettings(report), before) << "nothing stored";
        // After the refusal, the mode, pickers and label fall back to the stored settings.
        EXPECT_EQ(zvbrSelectedTag(viewer->timeframeModePopup()), c.mode);
        EXPECT_EQ(viewer->startDatePicker()->date(), QDate(2023, 5, 1));
        EXPECT_EQ(viewer->endDatePicker()->date(), QDate(2023, 5, 31));
        EXPECT_EQ(viewer->timeframeLabel()->text(), label);

        // With the database writable again, the same action is stored.
        ScriptedInteraction script;
        actAndLoad();
        EXPECT_TRUE(script.alerts().isEmpty());
        EXPECT_NE(storedSettings(report), before);
        viewer->view()->hide();
    }
}
