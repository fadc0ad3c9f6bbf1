#include "ZVBRActivitySummaryViewController.h"

#include "Clock.h"
#include "Decimal.h"
#include "ViewController+ZVBR.h"
#include "ZVBRActivityTable.h"
#include "ZVBRDatePicker.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRTimedActivity.h"
#include "ZVKFReadSnapshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

ZVBRActivitySummaryViewController::ZVBRActivitySummaryViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Activity Summary"));
}

void ZVBRActivitySummaryViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_showUnbilledOnlyCheckBox = outlet<QCheckBox>(QStringLiteral("showUnbilledOnlyCheckBox"));
    m_startDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("startDatePicker"));
    m_endDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("endDatePicker"));
    m_totalLabel = outlet<QLabel>(QStringLiteral("totalLabel"));
    m_runReportButton = outlet<QPushButton>(QStringLiteral("runReportButton"));

    // From the start of this month to the end of today, in the user's time zone.
    const QDate today = Clock::current().now().toLocalTime().date();
    m_startDatePicker->setDateValue(QDate(today.year(), today.month(), 1));
    m_endDatePicker->setDateValue(today);

    m_activityTable = new ZVBRActivityTable(m_tableView, ZVBRActivityTable::ObjectiveImage::NoneWithoutObjective, this);
    connect(m_activityTable, &ZVBRActivityTable::billingStatusesChanged, this, [this] { refreshTotalLabel(); });
    connect(m_activityTable, &ZVBRActivityTable::rowDoubleClicked, this, [this] { doubleClick(); });
    connect(m_runReportButton, &QPushButton::clicked, this, [this] { refreshTableData(); });
    refreshTotalLabel();
}

void ZVBRActivitySummaryViewController::refreshTableData()
{
    loadViewIfNeeded();
    const auto start = m_startDatePicker->dateValue();
    const auto end = m_endDatePicker->dateValue();
    const QDateTime from = start ? QDateTime(*start, QTime(0, 0)).toUTC() : QDateTime();
    const QDateTime to = end ? QDateTime(*end, QTime(23, 59, 59, 999)).toUTC() : QDateTime();
    // The activities' records, rows and total are read a list at a time.
    ZVKFReadSnapshot snapshot;
    QList<std::shared_ptr<ZVBRTimedActivity>> rows;
    for (const auto &activity : ZVBRTimedActivity::timedActivitiesFromStartDate(from, to)) {
        if (!m_showUnbilledOnlyCheckBox->isChecked() || activity->billingStatus() == ZVBRTimedActivity::Unbilled)
            rows << activity;
    }
    m_activityTable->setActivities(rows);
    refreshTotalLabel();
}

void ZVBRActivitySummaryViewController::refreshTotalLabel()
{
    // The total of what is listed: here the filter counts.
    ZVKFReadSnapshot snapshot;
    Decimal sum(0);
    for (const auto &activity : m_activityTable->activities()) {
        if (const auto total = activity->total())
            sum += *total;
    }
    m_totalLabel->setText(ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(sum));
}

void ZVBRActivitySummaryViewController::doubleClick()
{
    const auto selected = m_activityTable->selectedActivities();
    if (!selected.isEmpty())
        ZVBRHelper::pushTabViewSlideoverWithObject(selected.first()->model(), false);
}
