/*
 * Runs a report viewer that adds a time-frame bar and a filter-list pop-up above the page. The bar
 * is loaded from a form when the view loads. Each user action (mode, filter list, stepper, date
 * pickers) writes its choice into the current report's defaults and calls reload.
 * prepareLoadingReportWrapper, which runs before each page load, reads those defaults back,
 * normalises the mode, snaps the period to calendar bounds, stores them again, updates the pickers
 * and label, and makes fresh script objects for the page. Static helpers give day, week, month and
 * year bounds through CalendarDay. Every action holds a ZVBRRefusalTelling so that refused writes
 * are told once.
 */
#include "ZVBRExtendedReportViewController.h"
#include "ZVBRRefusedSave.h"

#include "Bundle.h"
#include "CalendarDay.h"
#include "Clock.h"
#include "DLPObjectContext.h"
#include "DateField.h"
#include "Decimal.h"
#include "FormLoader.h"
#include "GWSourceList.h"
#include "IcuDateLocale.h"
#include "KeyValueCoding.h"
#include "Logging.h"
#include "MCReportWrapper+ZVKF.h"
#include "MCReportWrapper.h"
#include "NSDate+ZVKF.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRHelper.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRJSLocalStorage.h"
#include "ZVBRJSReportBridge.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRReportDefaults.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QSet>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <unicode/calendar.h>
#include <unicode/locid.h>

namespace {

// A null wrapper reads as a report without any flags.
bool reportUsesTimeframe(const std::shared_ptr<MCReportWrapper> &wrapper)
{
    return wrapper && zvbrUsesTimeframe(*wrapper);
}

bool reportNeedsTimeframe(const std::shared_ptr<MCReportWrapper> &wrapper)
{
    return wrapper && zvbrNeedsTimeframe(*wrapper);
}

bool reportUsesFilterList(const std::shared_ptr<MCReportWrapper> &wrapper)
{
    return wrapper && zvbrUsesFilterList(*wrapper);
}

QStringList reportFilterListEntityNames(const std::shared_ptr<MCReportWrapper> &wrapper)
{
    QStringList names = wrapper ? zvbrFilterListEntityNames(*wrapper) : QStringList();
    names.removeAll(QString());
    return names;
}

QString localized(const char *key)
{
    return ZVBRHelper::ZVKFlocalizeString(QString::fromLatin1(key));
}

// A stored integer of any kind (qint64, Decimal, double, text); 0 otherwise.
qint64 integerOf(const QVariant &value)
{
    // A decimal with no int64 form falls back to its double value, truncated toward zero.
    if (auto number = decimalFromVariant(value))
        return number->toInt64().value_or(qint64(number->toDouble()));
    bool ok = false;
    const qint64 integer = value.toLongLong(&ok);
    // Text that is not a number gives 0, which callers read as the None mode or as no source list.
    return ok ? integer : 0;
}

QDateTime dateOf(const QVariant &value)
{
    // Only QDateTime values count; anything else gives an invalid date, which callers take as
    // "nothing stored".
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toUTC();
    return {};
}

using CalendarDay::endOf;
using CalendarDay::startOf;

// Indexed by TimeframeMode, so the order must follow the enum values 0 to 6.
const QString ModeTitleKeys[] = {
    QStringLiteral("timeframeMode.None"),  QStringLiteral("timeframeMode.Free"),  QStringLiteral("timeframeMode.Day"),
    QStringLiteral("timeframeMode.Week"),  QStringLiteral("timeframeMode.Month"), QStringLiteral("timeframeMode.Quarter"),
    QStringLiteral("timeframeMode.Year"),
};

} // namespace

ZVBRExtendedReportViewController::ZVBRExtendedReportViewController() = default;

ZVBRExtendedReportViewController::~ZVBRExtendedReportViewController() = default;

// --- Calendar periods -------------------------------------------------------------------

QDateTime ZVBRExtendedReportViewController::beginningOfDay(const QDateTime &date)
{
    return startOf(CalendarDay::dayOf(date));
}

QDateTime ZVBRExtendedReportViewController::endOfDay(const QDateTime &date)
{
    return endOf(CalendarDay::dayOf(date));
}

QDateTime ZVBRExtendedReportViewController::beginningOfWeek(const QDateTime &date)
{
    const QDate day = CalendarDay::dayOf(date);
    const int firstDay = QLocale().firstDayOfWeek();
    // Days back to the locale's first day of the week: with Monday (1) first, a Sunday (7) gives
    // (7 - 1 + 7) % 7 = 6; with Sunday (7) first, a Wednesday (3) gives (3 - 7 + 7) % 7 = 3.
    const int offset = (day.dayOfWeek() - firstDay + 7) % 7;
    return startOf(day.addDays(-offset));
}

QDateTime ZVBRExtendedReportViewController::endOfWeek(const QDateTime &date)
{
    return endOf(CalendarDay::dayOf(beginningOfWeek(date)).addDays(6));
}

QDateTime ZVBRExtendedReportViewController::beginningOfMonth(const QDateTime &date)
{
    const QDate day = CalendarDay::dayOf(date);
    return startOf(QDate(day.year(), day.month(), 1));
}

QDateTime ZVBRExtendedReportViewController::endOfMonth(const QDateTime &date)
{
    const QDate day = CalendarDay::dayOf(date);
    // daysInMonth gives the month's real last day, including 28 or 29 for February.
    return endOf(QDate(day.year(), day.month(), day.daysInMonth()));
}

QDateTime ZVBRExtendedReportViewController::beginningOfYear(const QDateTime &date)
{
    return startOf(QDate(CalendarDay::dayOf(date).year(), 1, 1));
}

QDateTime ZVBRExtendedReportViewController::endOfYear(const QDateTime &date)
{
    return endOf(QDate(CalendarDay::dayOf(date).year(), 12, 31));
}

int ZVBRExtendedReportViewController::weekOfYear(const QDateTime &date)
{
    // The locale's rule for the first week of a year (ICU), with the week starting on the
    // day the rest of the viewer starts it.
    UErrorCode status = U_ZERO_ERROR;
    // Gregorian: the year and day set below are the ones the viewer shows.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuDateLocale(), status));
    // If ICU cannot make a calendar, the ISO week number from QDate is used instead.
    if (U_FAILURE(status) || !calendar)
        return CalendarDay::dayOf(date).weekNumber();
    const int firstDay = QLocale().firstDayOfWeek(); // Monday 1 .. Sunday 7
    // Qt numbers the days Monday 1 to Sunday 7, ICU Sunday 1 to Saturday 7, so Monday 1 maps to 2
    // and Sunday 7 maps to 1.
    calendar->setFirstDayOfWeek(UCalendarDaysOfWeek(firstDay % 7 + 1));
    // The day's noon, so time zones cannot move it into a neighbouring day.
    const QDate day = CalendarDay::dayOf(date);
    // Clearing first drops fields left from the current time; ICU months start at 0, hence month -
    // 1.
    calendar->clear();
    calendar->set(day.year(), day.month() - 1, day.day(), 12, 0, 0);
    const int week = calendar->get(UCAL_WEEK_OF_YEAR, status);
    return U_FAILURE(status) ? day.weekNumber() : week;
}

// --- Set-up -----------------------------------------------------------------------------

void ZVBRExtendedReportViewController::viewDidLoad()
{
    ZVBRReportViewController::viewDidLoad();
    loadTimeframeBar();
}

void ZVBRExtendedReportViewController::loadTimeframeBar()
{
    zvbrRegisterInterfaceKitWidgets();
    const Bundle *bundle = zvbrPluginBundle();
    // With no plug-in bundle the path is empty, the load fails, and the bar stays null.
    const QString path = bundle ? bundle->pathForResource(className(), QStringLiteral("ui")) : QString();
    FormLoader::Result form = FormLoader::load(path);
    if (!form.ok()) {
        HLOG(QStringLiteral("The time-frame bar could not be loaded: %1").arg(form.error));
        return;
    }
    m_timeframeBar = form.widget;
    auto find = [this]<class T>(T *&outlet, const char *name) {
        outlet = m_timeframeBar->findChild<T *>(QLatin1String(name));
        if (!outlet)
            HLOG(QStringLiteral("The time-frame bar has no %1.").arg(QLatin1String(name)));
    };
    find(m_timeframeView, "timeframeView");
    find(m_timeframeTitleLabel, "timeframeTitleLabel");
    find(m_filterListTitleLabel, "filterListTitleLabel");
    find(m_timeframeSubContainerView, "timeframeSubContainerView");
    find(m_freeTimeframeSubView, "freeTimeframeSubView");
    find(m_fixedTimeframeSubView, "fixedTimeframeSubView");
    find(m_filterListContainerView, "filterListContainerView");
    find(m_timeframeModePopup, "timeframeModePopup");
    find(m_filterListPopup, "filterListPopup");
    find(m_startDatePicker, "startDatePicker");
    find(m_endDatePicker, "endDatePicker");
    find(m_stepperBack, "timeframeStepperBack");
    find(m_stepperToday, "timeframeStepperToday");
    find(m_stepperForward, "timeframeStepperForward");
    find(m_timeframeLabel, "timeframeLabel");
    find(m_openInBrowserButton, "openInBrowserButton");
    // The title labels and the browser button are optional. Any other missing outlet discards the
    // whole bar, and the null m_timeframeBar makes prepareLoadingReportWrapper skip all bar
    // set-up.
    if (!m_timeframeView || !m_timeframeSubContainerView || !m_freeTimeframeSubView || !m_fixedTimeframeSubView
        || !m_filterListContainerView || !m_timeframeModePopup || !m_filterListPopup || !m_startDatePicker
        || !m_endDatePicker || !m_stepperBack || !m_stepperToday || !m_stepperForward || !m_timeframeLabel) {
        delete m_timeframeBar;
        m_timeframeBar = nullptr;
        return;
    }

    buildModeMenu();
    // QComboBox::activated fires only on a user's choice, so selecting items in code during
    // prepareLoadingReportWrapper does not store or reload again.
    connect(m_timeframeModePopup, &QComboBox::activated, this, [this] { timeframeModeChanged(); });
    connect(m_filterListPopup, &QComboBox::activated, this, [this] { sourceListChanged(); });

    // A date set in a picker, whichever way, reloads the page, which takes the pickers'
    // range in free mode; after the calendar that set it has closed.
    for (DateField *picker : {m_startDatePicker, m_endDatePicker})
        connect(
            picker, &DateField::action, this, [this] { datePickerChanged(); },
            Qt::QueuedConnection);
    // The tag is read back in the click handler; only its sign sets the direction.
    m_stepperBack->setProperty("tag", -1);
    m_stepperToday->setProperty("tag", 0);
    m_stepperForward->setProperty("tag", 1);
    m_stepperToday->setText(localized("Today"));
    for (QAbstractButton *segment : {m_stepperBack, m_stepperToday, m_stepperForward}) {
        connect(segment, &QAbstractButton::clicked, this,
                [this, segment] { timeframeStepperClicked(segment->property("tag").toInt()); });
    }
    if (m_openInBrowserButton) {
        connect(m_openInBrowserButton, &QAbstractButton::clicked, this, [this] { openInBrowser(); });
        // The viewer's own bar above already offers it, beside Print; one button is enough.
        m_openInBrowserButton->hide();
    }

    // Until a report is prepared, the pickers show the 14 days ending now.
    const QDateTime start = Clock::current().now().addSecs(-DefaultTimeframeSeconds);
    setPickers(start, start.addSecs(DefaultTimeframeSeconds));
    if (m_timeframeTitleLabel)
        m_timeframeTitleLabel->setText(localized("label.timeframe"));
    if (m_filterListTitleLabel)
        m_filterListTitleLabel->setText(localized("label.ListFilter"));

    // Nothing of the bar shows until a report asks for it.
    m_timeframeView->setVisible(false);
    m_filterListContainerView->setVisible(false);
    // Passing null hides the sub-view container as well.
    showSubView(nullptr);
    addAccessoryView(m_timeframeBar);
}

void ZVBRExtendedReportViewController::buildModeMenu()
{
    QComboBox *popUp = m_timeframeModePopup;
    popUp->clear();
    // Tags are TimeframeMode values. Row 0 is None and row 1 the separator after it;
    // prepareLoadingReportWrapper hides these two rows by index, so this order must stay.
    zvbrAddPopUpItem(popUp, ZVBRHelper::ZVKFlocalizeString(ModeTitleKeys[None]), {}, None);
    zvbrAddPopUpSeparator(popUp);
    zvbrAddPopUpItem(popUp, ZVBRHelper::ZVKFlocalizeString(ModeTitleKeys[Free]), {}, Free);
    zvbrAddPopUpSeparator(popUp);
    for (int mode = Day; mode <= Year; ++mode)
        zvbrAddPopUpItem(popUp, ZVBRHelper::ZVKFlocalizeString(ModeTitleKeys[mode]), {}, mode);
}

QAbstractButton *ZVBRExtendedReportViewController::timeframeStepperSegment(int tag) const
{
    // Any negative tag gives the back segment and any positive tag the forward segment.
    return tag < 0 ? m_stepperBack : tag > 0 ? m_stepperForward : m_stepperToday;
}

void ZVBRExtendedReportViewController::setPickers(const QDateTime &start, const QDateTime &end)
{
    if (!m_startDatePicker || !m_endDatePicker)
        return;
    // Blocking signals keeps setDate from emitting action, which would call datePickerChanged and
    // reload again.
    const QSignalBlocker blockStart(m_startDatePicker);
    const QSignalBlocker blockEnd(m_endDatePicker);
    m_startDatePicker->setDate(CalendarDay::dayOf(start));
    m_endDatePicker->setDate(CalendarDay::dayOf(end));
    // The dates as the pickers hold them, so datePickerChanged can tell whether the user actually
    // changed one.
    m_shownStartDate = m_startDatePicker->date();
    m_shownEndDate = m_endDatePicker->date();
}

void ZVBRExtendedReportViewController::showSubView(QWidget *view)
{
    if (!m_timeframeSubContainerView)
        return;
    // A view already shown is left alone; a null view still runs on, which empties and hides the
    // container.
    if (m_timeframeSubContainerView->contentView() == view && view)
        return;
    // The container deletes a bare view it lets go of: take the shown one back first.
    if (QWidget *previous = m_timeframeSubContainerView->takeContentView()) {
        // Reparenting into the form's holder keeps the taken view alive, so it can be shown again
        // later.
        previous->setParent(m_timeframeBar->findChild<QWidget *>(QStringLiteral("subViewHolder")));
        previous->hide();
    }
    if (view) {
        m_timeframeSubContainerView->setContentView(view);
        view->show();
    }
    m_timeframeSubContainerView->setVisible(view != nullptr);
}

std::shared_ptr<ZVBRReportDefaults> ZVBRExtendedReportViewController::currentDefaults() const
{
    return zvbrDefaults(currentReportWrapper());
}

namespace {

// A report's setting the store refused is told; the page shows what was chosen all the same.
// A value the store holds already is not written again (a page load only settles what it
// read).
// Each action holds a ZVBRRefusalTelling, so that its several settings are told once.
bool store(ZVBRReportDefaults &defaults, const QVariant &value, const QString &key)
{
    // An equal value counts as saved without a write.
    if (defaults.objectForKey(key) == value)
        return true;
    if (defaults.setObject(value, key))
        return true;
    zvbrTellRefusedSave(QStringLiteral("The report's settings could not be saved."));
    return false;
}

} // namespace

// --- Actions ----------------------------------------------------------------------------

void ZVBRExtendedReportViewController::timeframeModeChanged()
{
    ZVBRRefusalTelling telling;
    if (!currentReportWrapper() || !m_timeframeModePopup)
        return;
    // The selected mode's tag is stored; reload then runs prepareLoadingReportWrapper, which reads
    // it back and fixes the period.
    store(*currentDefaults(), zvbrSelectedTag(m_timeframeModePopup), QLatin1String(TimeframeModeKey));
    reload();
}

void ZVBRExtendedReportViewController::sourceListChanged()
{
    ZVBRRefusalTelling telling;
    if (!currentReportWrapper() || !m_filterListPopup)
        return;
    store(*currentDefaults(), zvbrSelectedTag(m_filterListPopup), QLatin1String(SourceListIDKey));
    reload();
}

void ZVBRExtendedReportViewController::timeframeStepperClicked(int tag)
{
    ZVBRRefusalTelling telling;
    if (!currentReportWrapper() || !m_timeframeModePopup)
        return;
    auto defaults = currentDefaults();
    const QDateTime now = Clock::current().now();
    // Today (tag 0) centres on now. Back and forward centre on the middle of the stored period,
    // when both of its dates are valid.
    QDateTime centre = now;
    if (tag != 0) {
        const QDateTime start = dateOf(defaults->objectForKey(QLatin1String(StartDateKey)));
        const QDateTime end = dateOf(defaults->objectForKey(QLatin1String(EndDateKey)));
        if (start.isValid() && end.isValid())
            centre = start.addMSecs(start.msecsTo(end) / 2);
    }
    // A jump of about one period lands in the neighbouring one; snapping to its bounds makes
    // the step exact.
    QDateTime start;
    QDateTime end;
    switch (zvbrSelectedTag(m_timeframeModePopup)) {
    // The steps are 1, 7, 30, 91 and 365 days in seconds; the exact bounds come from the snapping
    // below.
    case Day:
        start = beginningOfDay(centre.addSecs(qint64(tag) * 86400));
        end = endOfDay(start);
        break;
    case Week: {
        const QDateTime shifted = centre.addSecs(qint64(tag) * 604800);
        start = beginningOfWeek(shifted);
        end = endOfWeek(shifted);
        break;
    }
    case Month: {
        const QDateTime shifted = centre.addSecs(qint64(tag) * 2592000);
        start = beginningOfMonth(shifted);
        end = endOfMonth(shifted);
        break;
    }
    case Quarter: {
        const QDateTime shifted = centre.addSecs(qint64(tag) * 7862400);
        start = zvbrDateAsBeginingOfQuarter(shifted);
        end = zvbrDateAsEndOfQuarter(shifted);
        break;
    }
    case Year: {
        const QDateTime shifted = centre.addSecs(qint64(tag) * 31536000);
        start = beginningOfYear(shifted);
        end = endOfYear(shifted);
        break;
    }
    // None and Free have no fixed length, so the stepper only reloads and leaves the stored dates
    // alone.
    default:
        reload();
        return;
    }
    // These are stored snapped, and prepareLoadingReportWrapper snaps them again to the same
    // bounds.
    store(*defaults, start, QLatin1String(StartDateKey));
    store(*defaults, end, QLatin1String(EndDateKey));
    reload();
}

void ZVBRExtendedReportViewController::datePickerChanged()
{
    // Leaving a picker without changing it does not merge the page again.
    if (m_startDatePicker->date() == m_shownStartDate && m_endDatePicker->date() == m_shownEndDate)
        return;
    reload();
}

void ZVBRExtendedReportViewController::reload()
{
    ZVBRReportViewController::reload();
}

// --- Before each page load -----------------------------------------------------------------

void ZVBRExtendedReportViewController::fillFilterList(const ReportWrapperPtr &wrapper)
{
    QComboBox *popUp = m_filterListPopup;
    popUp->clear();
    zvbrAddPopUpItem(popUp, localized("listFilter.None"), {}, 0);
    // The controller's own object context is preferred, else the helper's shared one.
    DLPObjectContext *context = objectContext() ? objectContext().get() : ZVBRHelper::objectContext();
    if (!context)
        return;
    for (const QString &entity : reportFilterListEntityNames(wrapper)) {
        zvbrAddPopUpSeparator(popUp);
        QList<GWSourceListPtr> lists;
        QSet<qint64> seen;
        // The entity's own lists are taken only when they have no group (groupedToo false); the
        // SourceList query adds grouped ones too. The primary-key set keeps a list found by both
        // queries from appearing twice.
        auto add = [&](const DLPObjectPtr &object, bool groupedToo) {
            auto list = std::dynamic_pointer_cast<GWSourceList>(object);
            // Another user's private list is not offered, whatever group it is in.
            if (!list || !list->isSharedWithCurrentUser() || (!groupedToo && !list->groupIdentifier().isEmpty()))
                return;
            if (seen.contains(list->primaryKey()))
                return;
            seen.insert(list->primaryKey());
            lists.append(list);
        };
        for (const DLPObjectPtr &object : context->sourceListsForEntityNamed(entity))
            add(object, false);
        const auto shared = context->objectsForEntityNamed(QStringLiteral("SourceList"),
                                                           QStringLiteral("forEntityName = $entity"),
                                                           {{QStringLiteral("entity"), entity}});
        for (const DLPObjectPtr &object : shared)
            add(object, true);
        // Each entity gets its own section, after a separator, sorted by name in the locale's
        // order.
        std::sort(lists.begin(), lists.end(), [](const GWSourceListPtr &a, const GWSourceListPtr &b) {
            return QString::localeAwareCompare(a->name(), b->name()) < 0;
        });
        for (const GWSourceListPtr &list : std::as_const(lists))
            zvbrAddPopUpItem(popUp, list->name(), KVC::wrap(list), list->primaryKey());
    }
}

void ZVBRExtendedReportViewController::prepareLoadingReportWrapper(const ReportWrapperPtr &wrapper)
{
    ZVBRRefusalTelling telling;
    // The base preparation runs first, then the view is loaded so that viewDidLoad has built the
    // bar before it is used.
    ZVBRReportViewController::prepareLoadingReportWrapper(wrapper);
    loadViewIfNeeded();
    if (!wrapper)
        return;
    auto defaults = zvbrDefaults(wrapper);
    const bool needsTimeframe = reportNeedsTimeframe(wrapper);

    // An out-of-range mode becomes None, and None becomes Free when the report needs a time frame.
    // A stored 9 for such a report ends as 1.
    qint64 mode = integerOf(defaults->objectForKey(QLatin1String(TimeframeModeKey)));
    if (mode < None || mode > Year)
        mode = None;
    if (mode == None && needsTimeframe)
        mode = Free;
    // Written back so that page scripts read the normalised mode.
    store(*defaults, mode, QLatin1String(TimeframeModeKey));

    if (m_timeframeBar) {
        // Hides None and its separator (rows 0 and 1).
        if (auto *list = qobject_cast<QListView *>(m_timeframeModePopup->view())) {
            list->setRowHidden(0, needsTimeframe);
            list->setRowHidden(1, needsTimeframe);
        }
        // Disabled as well, so that the keyboard and the wheel skip it too.
        if (auto *model = qobject_cast<QStandardItemModel *>(m_timeframeModePopup->model())) {
            if (QStandardItem *none = model->item(0))
                none->setEnabled(!needsTimeframe);
        }
        m_timeframeView->setVisible(reportUsesTimeframe(wrapper));
        m_filterListContainerView->setVisible(reportUsesFilterList(wrapper));
        if (reportUsesFilterList(wrapper))
            fillFilterList(wrapper);
        zvbrSelectItemWithTag(m_timeframeModePopup, mode);
        // None shows no sub-view, Free the date pickers, and every fixed period the stepper view.
        showSubView(mode == None ? nullptr : mode == Free ? m_freeTimeframeSubView : m_fixedTimeframeSubView);
    }

    const QDateTime now = Clock::current().now();
    const QDateTime storedStart = dateOf(defaults->objectForKey(QLatin1String(StartDateKey)));
    const QDateTime storedEnd = dateOf(defaults->objectForKey(QLatin1String(EndDateKey)));
    // The stored period may have been chosen in another time zone (a colleague's, or this
    // user's before travelling): it keeps its days.
    QDateTime start = storedStart.isValid() ? startOf(zvbrDayOfPeriodStart(storedStart))
                                            : now.addSecs(-DefaultTimeframeSeconds);
    QDateTime end = storedEnd.isValid() ? endOf(zvbrDayOfPeriodEnd(storedEnd)) : start.addSecs(DefaultTimeframeSeconds);

    const QLocale locale;
    QString label;
    switch (mode) {
    case Free:
        if (m_startDatePicker && m_endDatePicker) {
            // The range kept for the report, not the pickers' first fortnight, when the
            // report is shown anew.
            if (m_pickersReport != wrapper->uniqueURLName() && storedStart.isValid() && storedEnd.isValid())
                setPickers(start, end);
            // An end picked before the start would give an empty period: it moves to the
            // start's day.
            const QDate first = m_startDatePicker->date();
            const QDateTime pickedStart = startOf(first);
            // With start 10 and end 3 of the same month, the end becomes the end of the 10th: a
            // one-day period.
            const QDateTime pickedEnd = endOf(std::max(first, m_endDatePicker->date()));
            // The page is merged with the stored range: a range the store refused goes back
            // to it, rather than showing dates the page does not show.
            if (store(*defaults, pickedStart, QLatin1String(StartDateKey))
                && store(*defaults, pickedEnd, QLatin1String(EndDateKey))) {
                start = pickedStart;
                end = pickedEnd;
            } else {
                const QDateTime keptStart
                    = dateOf(defaults->objectForKey(QLatin1String(StartDateKey)));
                const QDateTime keptEnd = dateOf(defaults->objectForKey(QLatin1String(EndDateKey)));
                start = keptStart.isValid() ? startOf(zvbrDayOfPeriodStart(keptStart))
                                            : startOf(first);
                end = keptEnd.isValid() ? endOf(zvbrDayOfPeriodEnd(keptEnd)) : endOf(first);
            }
        } else {
            // Without pickers, the free range is only widened to whole days.
            start = beginningOfDay(start);
            end = endOfDay(end);
        }
        label = QStringLiteral("%1 - %2").arg(CalendarDay::shortText(start),
                                              CalendarDay::shortText(end));
        break;
    case Day:
        // Day, and each fixed mode below, is built from the start alone; the stored end is
        // replaced.
        end = endOfDay(start);
        label = locale.toString(CalendarDay::dayOf(start), QLocale::LongFormat);
        break;
    case Week: {
        const QDateTime day = start;
        start = beginningOfWeek(day);
        end = endOfWeek(day);
        // The first two arg calls fill %1 and %2, and the two-string arg fills %3 and %4.
        label = QStringLiteral("%1 %2, %3 - %4")
                    .arg(localized("weekNumber.abbr"))
                    .arg(weekOfYear(start))
                    .arg(CalendarDay::shortText(start), CalendarDay::shortText(end));
        break;
    }
    case Month: {
        const QDateTime day = start;
        start = beginningOfMonth(day);
        end = endOfMonth(day);
        label = QStringLiteral("%1 %2")
                    .arg(locale.standaloneMonthName(CalendarDay::dayOf(start).month(),
                                                    QLocale::LongFormat))
                    .arg(CalendarDay::dayOf(start).year());
        break;
    }
    case Quarter: {
        const QDateTime day = start;
        start = zvbrDateAsBeginingOfQuarter(day);
        end = zvbrDateAsEndOfQuarter(day);
        label = QStringLiteral("Q %1 %2")
                    .arg(zvbrQuarter(start))
                    .arg(CalendarDay::dayOf(start).year());
        break;
    }
    case Year: {
        const QDateTime day = start;
        start = beginningOfYear(day);
        end = endOfYear(day);
        label = QString::number(CalendarDay::dayOf(start).year());
        break;
    }
    default:
        break;
    }

    // Without a time frame the stored period stays as it was, for when the user turns one on.
    if (mode != None && start.isValid() && end.isValid()) {
        store(*defaults, start, QLatin1String(StartDateKey));
        store(*defaults, end, QLatin1String(EndDateKey));
    }
    // The pickers follow the resolved period in every mode; m_pickersReport records that they now
    // show this report.
    setPickers(start, end);
    m_pickersReport = wrapper->uniqueURLName();

    const qint64 sourceListID = integerOf(defaults->objectForKey(QLatin1String(SourceListIDKey)));
    // An ID with no item in the pop-up, such as a list no longer offered, selects None there; the
    // stored ID is written back unchanged.
    if (m_filterListPopup && !zvbrSelectItemWithTag(m_filterListPopup, sourceListID))
        zvbrSelectItemWithTag(m_filterListPopup, 0);
    store(*defaults, sourceListID, QLatin1String(SourceListIDKey));

    if (m_timeframeLabel)
        m_timeframeLabel->setText(label);

    // The page's script objects, replacing those of the previous page.
    m_localStorage = std::make_unique<ZVBRJSLocalStorage>(webView(), wrapper->uniqueURLName());
    m_jsBridge = std::make_unique<ZVBRJSReportBridge>(webView(), this);
}
