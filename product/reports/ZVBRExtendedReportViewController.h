#pragma once

#include "ZVBRReportViewController.h"

#include <QDateTime>
#include <memory>

class QAbstractButton;
class QComboBox;
class DateField;
class QLabel;
class ZVBRContainerView;
class ZVBRJSLocalStorage;
class ZVBRJSReportBridge;
class ZVBRReportDefaults;

// The report viewer with a time-frame bar and a list filter above the page, for reports
// that ask for them (the flags "usesTimeFrame", "needsTimeFrame", "usesFilterList" and
// "filterListEntityNames" of the report's info). The choices are kept per report in its
// defaults ("timeframeMode", "startDate", "endDate", "sourceListID"), where page scripts read
// them through the global "defaults". Before each page load it also makes the page's
// "storage" and "zenvika" objects.
//
// The bar is the form "ZVBRExtendedReportViewController.ui".
class ZVBRExtendedReportViewController : public ZVBRReportViewController
{
    Q_OBJECT
public:
    // Tags of the mode pop-up, stored as "timeframeMode".
    enum TimeframeMode { None = 0, Free = 1, Day = 2, Week = 3, Month = 4, Quarter = 5, Year = 6 };

    static constexpr const char *TimeframeModeKey = "timeframeMode";
    static constexpr const char *StartDateKey = "startDate";
    static constexpr const char *EndDateKey = "endDate";
    static constexpr const char *SourceListIDKey = "sourceListID";
    // The free range a report starts with: the last 14 days.
    static constexpr qint64 DefaultTimeframeSeconds = 1209600;

    ZVBRExtendedReportViewController();
    ~ZVBRExtendedReportViewController() override;

    // Outlets (the bar's form).
    QWidget *timeframeView() const { return m_timeframeView; }
    QLabel *timeframeTitleLabel() const { return m_timeframeTitleLabel; }
    QLabel *filterListTitleLabel() const { return m_filterListTitleLabel; }
    ZVBRContainerView *timeframeSubContainerView() const { return m_timeframeSubContainerView; }
    QWidget *freeTimeframeSubView() const { return m_freeTimeframeSubView; }
    QWidget *fixedTimeframeSubView() const { return m_fixedTimeframeSubView; }
    QWidget *filterListContainerView() const { return m_filterListContainerView; }
    QComboBox *timeframeModePopup() const { return m_timeframeModePopup; }
    QComboBox *filterListPopup() const { return m_filterListPopup; }
    DateField *startDatePicker() const { return m_startDatePicker; }
    DateField *endDatePicker() const { return m_endDatePicker; }
    // The stepper's segments: back (tag -1), "Today" (tag 0), forward (tag 1).
    QAbstractButton *timeframeStepperSegment(int tag) const;
    QLabel *timeframeLabel() const { return m_timeframeLabel; }
    QAbstractButton *openInBrowserButton() const { return m_openInBrowserButton; }

    // The page's script objects, made before each page load.
    ZVBRJSLocalStorage *localStorage() const { return m_localStorage.get(); }
    ZVBRJSReportBridge *jsBridge() const { return m_jsBridge.get(); }

    // Actions.
    void timeframeModeChanged();
    // `tag`: -1 back, 0 today, 1 forward.
    void timeframeStepperClicked(int tag);
    void sourceListChanged();
    // Merges the page again, which reads the bar's choices first.
    void reload() override;

    // Sets the bar up for the report and keeps its choices in the report's defaults.
    void prepareLoadingReportWrapper(const ReportWrapperPtr &wrapper) override;

    // Calendar periods in the user's time zone and locale (UTC in, UTC out).
    static QDateTime beginningOfDay(const QDateTime &date);
    static QDateTime endOfDay(const QDateTime &date);
    static QDateTime beginningOfWeek(const QDateTime &date);
    static QDateTime endOfWeek(const QDateTime &date);
    static QDateTime beginningOfMonth(const QDateTime &date);
    static QDateTime endOfMonth(const QDateTime &date);
    static QDateTime beginningOfYear(const QDateTime &date);
    static QDateTime endOfYear(const QDateTime &date);
    // The week of the year as the user's locale counts weeks.
    static int weekOfYear(const QDateTime &date);

protected:
    void viewDidLoad() override;

private:
    void loadTimeframeBar();
    void buildModeMenu();
    void fillFilterList(const ReportWrapperPtr &wrapper);
    void showSubView(QWidget *view);
    std::shared_ptr<ZVBRReportDefaults> currentDefaults() const;
    void setPickers(const QDateTime &start, const QDateTime &end);
    void datePickerChanged();

    QWidget *m_timeframeBar = nullptr;
    QWidget *m_timeframeView = nullptr;
    QLabel *m_timeframeTitleLabel = nullptr;
    QLabel *m_filterListTitleLabel = nullptr;
    ZVBRContainerView *m_timeframeSubContainerView = nullptr;
    QWidget *m_freeTimeframeSubView = nullptr;
    QWidget *m_fixedTimeframeSubView = nullptr;
    QWidget *m_filterListContainerView = nullptr;
    QComboBox *m_timeframeModePopup = nullptr;
    QComboBox *m_filterListPopup = nullptr;
    DateField *m_startDatePicker = nullptr;
    DateField *m_endDatePicker = nullptr;
    QAbstractButton *m_stepperBack = nullptr;
    QAbstractButton *m_stepperToday = nullptr;
    QAbstractButton *m_stepperForward = nullptr;
    QLabel *m_timeframeLabel = nullptr;
    QDate m_shownStartDate;
    QDate m_shownEndDate;
    // The report whose period the pickers show; until then they show its stored period.
    QString m_pickersReport;
    QAbstractButton *m_openInBrowserButton = nullptr;
    std::unique_ptr<ZVBRJSLocalStorage> m_localStorage;
    std::unique_ptr<ZVBRJSReportBridge> m_jsBridge;
};
