/*
 * Wraps host tasks, appointments and expense notes as billable timed activities, reading their
 * hours, rates and totals either from Time & Budget custom values or from host durations and user
 * rates. The listing functions fetch records from the signed-in object context, filter them
 * through initWithModel and sort them by dateOfRecord; the stepping variant hands them to a
 * callback in groups. A billing status lives in the dictionary of a connector-map row, with
 * m_baseData as the last stored copy, so that only this wrapper's changes are merged back. Billing
 * changes run inside one context transaction, locking each activity in reference-identifier order
 * before rereading and writing its status.
 */
#include "ZVBRTimedActivity.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "GWCategory+ZVBR.h"
#include "GWCategory.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWNote.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "Logging.h"
#include "ReferenceDate.h"
#include "SortDescriptor.h"
#include "ZVBRConnectorMapRecord.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRDefaults.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRRoundingHandler.h"
#include "ZVBRPluginServices.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace {

// Key of the status in the connector-map dictionary, and also the key under which valueForKey
// answers with billingStatus().
const QString BillingStatusKey = QStringLiteral("billingStatus");
// Custom value of a note: its presence makes the note an expense, and its map holds the "charge"
// and "invoiceDate" entries read below.
const QString ExpenseKey = QStringLiteral("iotbExpense");

// Foreign entity type stamped on new rows by setBillingStatus and used to find them in the
// constructor and in lockBilling.
QString entityType()
{
    return QString::fromLatin1(ZVBRTimedActivity::EntityType);
}

// Empty optional when the custom value does not convert; the callers here fall back to 0 with
// value_or.
std::optional<Decimal> hostDecimal(const DLPObject &record, const QString &key)
{
    return decimalFromVariant(record.customValueForKey(key));
}

// A missing expense value or key gives an invalid QVariant, since toMap of a non-map is an empty
// map.
QVariant expenseValue(const DLPObject &record, const QString &key)
{
    return record.customValueForKey(ExpenseKey).toMap().value(key);
}

// Amount per hour: the amount itself when no time was recorded.
Decimal perHour(const Decimal &amount, const Decimal &hours)
{
    // Guards the division: 150 over 1.5 hours gives 100, while 150 over 0 hours (or a negative
    // figure) stays 150.
    return hours > Decimal(0) ? amount / hours : amount;
}

// The sum of a rate over the appointment's pending and accepted attendees.
Decimal sumOverAttendees(const GWTimeblock &appointment,
                         const std::function<Decimal(const GWUser &)> &rate)
{
    // Starts from the default Decimal, so an appointment with no counted attendee yields that
    // value.
    Decimal sum;
    for (const auto &attendee : appointment.meetingAttendees()) {
        // Null attendees and those neither pending nor accepted add nothing; two accepted
        // attendees at 40 and 60 give 100 per hour for the appointment.
        if (attendee && appointment.isUserPendingOrAcceptedMeetingInvitee(attendee))
            sum += rate(*attendee);
    }
    return sum;
}

QList<DLPObjectPtr> expenseNotes(DLPObjectContext &context)
{
    QList<DLPObjectPtr> notes;
    // Without the plug-in no expense notes are listed at all.
    if (!ZVBRTimedActivity::timeAndBudgetAdapterPresent())
        return notes;
    // Every note is fetched and tested in memory; no query narrows them.
    for (const auto &note : context.objectsForEntityNamed(QStringLiteral("Note"))) {
        if (ZVBRTimedActivity::isExpenseNote(*note))
            notes.append(note);
    }
    return notes;
}

// Where a record stands in the list of activities: by date (none first), an equal date
// keeping tasks, appointments and notes in that order (as they are gathered), and each kind
// by key (as fetches return them).
struct ListPosition
{
    QDateTime date;
    int kind = 0;
    qint64 key = 0;

    static ListPosition of(const DLPObject &record)
    {
        // 0 for a task, 1 for an appointment, 2 for anything else, matching the order in which
        // records are gathered.
        const int kind = dynamic_cast<const GWTask *>(&record) ? 0 : dynamic_cast<const GWTimeblock *>(&record) ? 1 : 2;
        return {ZVBRTimedActivity::dateOfRecord(record), kind, record.primaryKey()};
    }
    // Compares date, then kind, then key: on one date a task with key 9 comes before an
    // appointment with key 2.
    bool isBefore(const ListPosition &other) const
    {
        if (date != other.date)
            return date < other.date;
        if (kind != other.kind)
            return kind < other.kind;
        return key < other.key;
    }
};

// The records with their dates, ordered as timedActivitiesForRecords() orders them.
QList<std::pair<QDateTime, DLPObjectPtr>> sortedByDate(const QList<DLPObjectPtr> &records)
{
    QList<std::pair<QDateTime, DLPObjectPtr>> dated;
    dated.reserve(records.size());
    for (const auto &record : records)
        dated.append({ZVBRTimedActivity::dateOfRecord(*record), record});
    // Stable on the date alone, so records with equal dates keep their input order, which callers
    // build as tasks, appointments, notes.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return dated;
}

} // namespace

bool ZVBRTimedActivity::timeAndBudgetAdapterPresent()
{
    // A missing plug-in services instance counts as no plug-in.
    const ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    return plugin && plugin->timeAndBudgetPluginPresent();
}

bool ZVBRTimedActivity::isExpenseNote(const DLPObject &record)
{
    if (!dynamic_cast<const GWNote *>(&record))
        return false;
    const QVariant expense = record.customValueForKey(ExpenseKey);
    // Any valid, non-null expense value counts, whatever it holds.
    return expense.isValid() && !expense.isNull();
}

QList<std::shared_ptr<ZVBRTimedActivity>>
ZVBRTimedActivity::timedActivitiesForRecords(const QList<DLPObjectPtr> &records)
{
    QList<std::pair<QDateTime, std::shared_ptr<ZVBRTimedActivity>>> dated;
    QSet<const DLPObject *> seen;
    // A record listed twice is wrapped once, at its first position; null records and those
    // initWithModel rejects are dropped.
    for (const auto &record : records) {
        if (!record || seen.contains(record.get()))
            continue;
        seen.insert(record.get());
        if (auto activity = ZVBRTimedActivity::initWithModel(record))
            dated.append({activity->date(), activity});
    }
    // Stable, so activities with equal dates stay in input order.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<std::shared_ptr<ZVBRTimedActivity>> activities;
    for (const auto &entry : dated)
        activities.append(entry.second);
    return activities;
}

QList<std::shared_ptr<ZVBRTimedActivity>> ZVBRTimedActivity::timedActivities()
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // Not signed in: an empty list.
    if (!context)
        return {};
    QList<DLPObjectPtr> records = context->objectsForEntityNamed(QStringLiteral("Task"));
    records += context->objectsForEntityNamed(QStringLiteral("Timeblock"));
    // The order tasks, appointments, notes decides ties after the stable sort by date.
    records += expenseNotes(*context);
    return ZVBRTimedActivity::timedActivitiesForRecords(records);
}

QList<std::shared_ptr<ZVBRTimedActivity>>
ZVBRTimedActivity::timedActivitiesFromStartDate(const QDateTime &startDate,
                                                const QDateTime &endDate)
{
    // Either date invalid gives the unfiltered list, without stepping.
    if (!startDate.isValid() || !endDate.isValid())
        return timedActivities();
    QList<std::shared_ptr<ZVBRTimedActivity>> activities;
    // The collector always returns true, so the walk runs to the end and every part is appended in
    // order.
    timedActivitiesFromStartDate(startDate, endDate, [&](const auto &step, bool) {
        activities += step;
        return true;
    });
    return activities;
}

void ZVBRTimedActivity::timedActivitiesFromStartDate(const QDateTime &startDate, const QDateTime &endDate,
                                                     const StepRead &step)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return;
    // Unranged, the predicates below are empty and outOfRange never drops a record.
    const bool ranged = startDate.isValid() && endDate.isValid();
    // A task completed "on a day" is stored as that day, near noon UTC, which lies outside the
    // local bounds of that day far from UTC: the query takes the wider bounds and each record
    // is kept by its day, as every other period filter keeps them.
    const QVariantMap bindings {{QStringLiteral("startDate"), CalendarDay::queryStart(startDate)},
                                {QStringLiteral("endDate"), CalendarDay::queryEnd(endDate)}};
    const auto outOfRange = [&](const DLPObjectPtr &record) {
        // The exact per-day test applied after the wider query bounds; it covers tasks,
        // appointments and notes alike.
        return ranged && !CalendarDay::inPeriod(dateOfRecord(*record), startDate, endDate);
    };
    const QString tasksInRange
        = ranged ? QStringLiteral("completeDate >= $startDate AND completeDate <= $endDate") : QString();
    const QString appointmentsInRange
        = ranged ? QStringLiteral("startDate >= $startDate AND startDate <= $endDate") : QString();
    QList<DLPObjectPtr> notes;
    // Notes are filtered here, once, and never queried again; when ranged, an undated note is left
    // out as well.
    for (const auto &note : expenseNotes(*context)) {
        if (!outOfRange(note) && (!ranged || dateOfRecord(*note).isValid()))
            notes.append(note);
    }

    // Sizes of the first part's fetches and of the later groups.
    constexpr qsizetype FirstStep = 128;
    constexpr qsizetype Step = 1024;
    // A long list shows its first part before the rest is read at all: the first tasks and
    // appointments by date, up to where one not read yet could come before them.
    QList<DLPObjectPtr> firstPart;
    QSet<const DLPObject *> shown;
    // The counts use the same predicates and bindings as the fetches below. With 900 tasks, 200
    // appointments and no notes, 1100 exceeds 1024 and a first part is made; with 1000 in all it
    // is skipped and everything is read afterwards in one group.
    if (context->resultCountForEntityNamed(QStringLiteral("Task"), tasksInRange, bindings)
            + context->resultCountForEntityNamed(QStringLiteral("Timeblock"), appointmentsInRange, bindings)
            + notes.size()
        > Step) {
        // The earliest 128 tasks and the earliest 128 appointments, each by its own date
        // attribute.
        const QList<DLPObjectPtr> tasks = context->objectsForEntityNamed(
            QStringLiteral("Task"), tasksInRange, bindings, {SortDescriptor(QStringLiteral("completeDate"))}, FirstStep);
        const QList<DLPObjectPtr> appointments
            = context->objectsForEntityNamed(QStringLiteral("Timeblock"), appointmentsInRange, bindings,
                                             {SortDescriptor(QStringLiteral("startDate"))}, FirstStep);
        QList<ListPosition> bounds;
        // Only a full fetch may have left records of its kind unread; a shorter one read them all
        // and sets no bound. The last record of a full fetch marks where an unread one could sort.
        if (tasks.size() >= FirstStep)
            bounds.append(ListPosition::of(*tasks.last()));
        if (appointments.size() >= FirstStep)
            bounds.append(ListPosition::of(*appointments.last()));
        // Walks the merged list by date and stops at the first record that sorts after any bound;
        // a bound record is not after itself, so it is included.
        for (const auto &[date, record] : sortedByDate(tasks + appointments + notes)) {
            const ListPosition position = ListPosition::of(*record);
            if (std::any_of(bounds.cbegin(), bounds.cend(),
                            [&](const ListPosition &bound) { return bound.isBefore(position); }))
                break;
            // Kept in shown even when out of range, so the full read below neither shows it again
            // nor tests it.
            shown.insert(record.get());
            if (!outOfRange(record))
                firstPart.append(record);
        }
        // The first part never carries last; false from step ends the walk before the full read.
        if (!step(timedActivitiesForRecords(firstPart), false))
            return;
    }

    // The full read, unordered and unlimited, over the same wider bounds.
    QList<DLPObjectPtr> records = context->objectsForEntityNamed(QStringLiteral("Task"), tasksInRange, bindings);
    records += context->objectsForEntityNamed(QStringLiteral("Timeblock"), appointmentsInRange, bindings);
    // Notes were filtered already, so the day test runs before they are added.
    records.removeIf(outOfRange);
    records += notes;
    // Drops what the first part already covered.
    records.removeIf([&](const DLPObjectPtr &record) { return shown.contains(record.get()); });
    // Ordered by their records' dates before anything else is read of them.
    const QList<std::pair<QDateTime, DLPObjectPtr>> dated = sortedByDate(records);
    // A list of one step is read as the one group it was fetched in.
    const bool oneStep = dated.size() <= Step;
    // The first group is 128 when the first part held no records, else 1024; later groups are
    // 1024. Such an empty first part with 3000 remaining records gives groups of 128, 1024, 1024
    // and 824; a remainder of 1024 or fewer is one group.
    qsizetype size = oneStep ? dated.size() : (firstPart.isEmpty() ? FirstStep : Step);
    for (qsizetype first = 0; first < dated.size(); first += size, size = Step) {
        QList<DLPObjectPtr> stepRecords;
        // Primary keys grouped by entity name, for one query per entity below.
        QHash<QString, QVariantList> keys;
        for (qsizetype i = first; i < std::min(first + size, dated.size()); ++i) {
            stepRecords.append(dated.at(i).second);
            keys[stepRecords.last()->entityName()].append(stepRecords.last()->primaryKey());
        }
        if (!oneStep) {
            // Read again together, so that what is asked of them next is read for this step.
            for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
                // The key attribute comes from the schema; the fetched list itself is not used.
                const QString key = context->schema().entity(it.key())->primaryKey();
                context->objectsForEntityNamed(it.key(), key + QStringLiteral(" IN $keys"),
                                               {{QStringLiteral("keys"), it.value()}});
            }
        }
        // last is true for the group that reaches the end of the list.
        if (!step(timedActivitiesForRecords(stepRecords), first + size >= dated.size()))
            return;
    }
}

Decimal ZVBRTimedActivity::hoursInQuarterHoursForSeconds(qint64 seconds)
{
    // Zero or negative durations give the default Decimal.
    if (seconds <= 0)
        return Decimal();
    // Whole numbers throughout: a float would drop a last second of very long durations.
    const qint64 quarters = (seconds + 899) / 900;
    return Decimal(quarters) / Decimal(4);
}

std::shared_ptr<ZVBRTimedActivity>
ZVBRTimedActivity::initWithModel(const std::shared_ptr<DLPObject> &model)
{
    if (!model)
        return nullptr;
    const auto task = std::dynamic_pointer_cast<GWTask>(model);
    const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(model);
    // Anything other than a task, an appointment or an expense note is never wrapped.
    if (!task && !appointment && !isExpenseNote(*model))
        return nullptr;
    // These filters apply only without the plug-in; with it, every task, appointment and expense
    // note counts.
    if (!timeAndBudgetAdapterPresent()) {
        const ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
        if (task && !(defaults && defaults->allowTasksAsTimedActivities()))
            return nullptr;
        if (appointment && !(defaults && defaults->allowTimeblocksAsTimedActivities()))
            return nullptr;
        if (appointment && (appointment->statusCode() == 3 || appointment->statusCode() == 5))
            return nullptr;
        // A record without a category passes; one whose category hides timed activities does not.
        const auto category
            = std::dynamic_pointer_cast<GWCategory>(model->toOneObject(QStringLiteral("category")));
        if (category && !zvbrTimedActivityIsVisible(*category))
            return nullptr;
    }
    // new rather than std::make_shared, since the constructor is private.
    return std::shared_ptr<ZVBRTimedActivity>(new ZVBRTimedActivity(model));
}

ZVBRTimedActivity::ZVBRTimedActivity(const std::shared_ptr<DLPObject> &model)
    : m_model(model)
{
    // The rows of this entity type among the record's connector maps; when there are several, the
    // last one is used.
    const auto rows
        = ZVBRConnectorMapRecord::rowsOfEntityType(model->connectorMaps(), entityType());
    if (!rows.isEmpty()) {
        m_connectorMap = rows.last();
        m_objectData = zvbrJSONDictionaryForForeignID(*m_connectorMap);
        // The same dictionary as base, so no change is pending right after construction.
        m_baseData = m_objectData;
    }
}

QString ZVBRTimedActivity::name() const
{
    return m_model->valueForKey(QStringLiteral("name")).toString();
}

QString ZVBRTimedActivity::details() const
{
    // A note's text stands in for the details.
    if (const auto note = std::dynamic_pointer_cast<GWNote>(m_model))
        return note->text();
    return m_model->valueForKey(QStringLiteral("details")).toString();
}

std::shared_ptr<GWUser> ZVBRTimedActivity::worker() const
{
    if (const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(m_model))
        return appointment->owner();
    // Tasks, notes and any other record take the "assignedTo" relation; null when it is not a
    // user.
    return std::dynamic_pointer_cast<GWUser>(m_model->toOneObject(QStringLiteral("assignedTo")));
}

QString ZVBRTimedActivity::statusString() const
{
    if (const auto task = std::dynamic_pointer_cast<GWTask>(m_model))
        return task->statusString();
    if (const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(m_model))
        return appointment->statusString();
    return QStringLiteral("Expense");
}

Decimal ZVBRTimedActivity::quantity() const
{
    // An expense is always one unit, with or without the plug-in.
    if (isExpenseNote(*m_model))
        return Decimal(1);
    // Unrounded: 5400 recorded seconds give 1.5 hours; a missing value gives 0.
    if (timeAndBudgetAdapterPresent())
        return hostDecimal(*m_model, QStringLiteral("iotbManHourSeconds")).value_or(Decimal())
            / Decimal(3600);
    qint64 seconds = 0;
    if (const auto task = std::dynamic_pointer_cast<GWTask>(m_model))
        seconds = task->durationSeconds();
    else if (const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(m_model))
        seconds = appointment->durationSeconds();
    // A record that is neither task nor appointment has 0 seconds here and so 0 hours.
    return hoursInQuarterHoursForSeconds(seconds);
}

QString ZVBRTimedActivity::quantityString() const
{
    if (isExpenseNote(*m_model))
        return quantity().toString();
    // Hours go through the local hours formatter; expenses print the plain number.
    return ZVBRLocalHelper::hoursStringForDecimalNumber(quantity());
}

std::optional<Decimal> ZVBRTimedActivity::costRate() const
{
    // An expense costs its charge per unit, its quantity being 1.
    if (isExpenseNote(*m_model))
        return total();
    // Cost over recorded hours: 200 over 2.5 hours gives 80, the same formula for tasks and
    // appointments.
    if (timeAndBudgetAdapterPresent())
        return perHour(hostDecimal(*m_model, QStringLiteral("iotbCost")).value_or(Decimal()),
                       quantity());
    // An appointment's cost rate is the sum over its attendees, not the owner's rate.
    if (const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(m_model))
        return sumOverAttendees(*appointment,
                                [](const GWUser &user) { return zvbrHourlyCostRate(user); });
    const auto assignee = worker();
    if (!assignee)
        return std::nullopt;
    return zvbrHourlyCostRate(*assignee);
}

std::optional<Decimal> ZVBRTimedActivity::price() const
{
    // Checked first, so a non-billable expense or plug-in record is priced 0 as well.
    if (billingStatus() == NonBillable)
        return Decimal();
    if (isExpenseNote(*m_model))
        return total();
    // total() reads the plug-in charge here and never calls price(), so the two do not recurse;
    // without the plug-in it is total() that calls price().
    if (timeAndBudgetAdapterPresent())
        return perHour(total().value_or(Decimal()), quantity());
    const auto cat = category();
    const auto chargeRate = [&](const GWUser &user) {
        // The user's rate for the record's category (which may be null), falling back to the
        // user's default rate.
        return zvbrHourlyChargeRateForCategory(user, cat.get())
            .value_or(zvbrDefaultHourlyChargeRate(user));
    };
    if (const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(m_model))
        return sumOverAttendees(*appointment, chargeRate);
    const auto assignee = worker();
    if (!assignee)
        return std::nullopt;
    return chargeRate(*assignee);
}

std::optional<Decimal> ZVBRTimedActivity::total() const
{
    // A missing or unconvertible charge gives 0; billing status does not change an expense's
    // total.
    if (isExpenseNote(*m_model))
        return decimalFromVariant(expenseValue(*m_model, QStringLiteral("charge")))
            .value_or(Decimal());
    // The stored charge as it is, not hours times price.
    if (timeAndBudgetAdapterPresent())
        return hostDecimal(*m_model, QStringLiteral("iotbCharge")).value_or(Decimal());
    const auto rate = price();
    if (!rate)
        return std::nullopt;
    // A rate of 90 and 1.25 hours give 112.5 before the default rounding handler; a non-billable
    // record gets 0 through its price.
    return ZVBRLocalHelper::defaultRoundingHandler().round(*rate * quantity());
}

std::shared_ptr<GWCategory> ZVBRTimedActivity::category() const
{
    return std::dynamic_pointer_cast<GWCategory>(m_model->toOneObject(QStringLiteral("category")));
}

QDateTime ZVBRTimedActivity::date() const
{
    return dateOfRecord(*m_model);
}

QDateTime ZVBRTimedActivity::dateOfRecord(const DLPObject &record)
{
    if (const auto *task = dynamic_cast<const GWTask *>(&record))
        return task->completeDate();
    if (const auto *appointment = dynamic_cast<const GWTimeblock *>(&record))
        return appointment->startDate();
    // Reached for notes and any other record; without an expense map the value is invalid.
    const QVariant invoiceDate
        = record.customValueForKey(ExpenseKey).toMap().value(QStringLiteral("invoiceDate"));
    // A stored date-time is returned in UTC; any other stored form goes through
    // ReferenceDate::dateFromValue.
    if (invoiceDate.metaType().id() == QMetaType::QDateTime)
        return invoiceDate.toDateTime().toUTC();
    return ReferenceDate::dateFromValue(invoiceDate);
}

unsigned ZVBRTimedActivity::billingStatus() const
{
    const bool expense = isExpenseNote(*m_model);
    // Only an absent or null value counts as unmarked, and it overrides any stored status;
    // expenses skip this test.
    if (timeAndBudgetAdapterPresent() && !expense) {
        const QVariant billable = m_model->customValueForKey(QStringLiteral("iotbIsBillable"));
        if (!billable.isValid() || billable.isNull())
            return NonBillable;
    }
    if (const std::optional<Decimal> stored
        = decimalFromVariant(m_objectData.value(BillingStatusKey))) {
        // When toInt64 gives nothing or a negative number, the category rule decides.
        if (const auto status = stored->toInt64(); status && *status >= 0)
            return unsigned(*status);
    }
    if (const auto cat = category())
        return zvbrTimedActivityIsBillable(*cat) ? Unbilled : NonBillable;
    // No category and no stored status: unbilled.
    return Unbilled;
}

std::shared_ptr<ZVBRLineItem> ZVBRTimedActivity::invoiceOnDocument(const std::shared_ptr<ZVBRDocument> &invoice)
{
    auto line = ZVBRLineItem::createLineItemForDocument(invoice, productService());
    // No line: nothing is set and the status stays as it was.
    if (!line)
        return nullptr;
    const QString primaryCode = ZVBRCurrency::primaryCurrencyCode();
    line->setIsTimeBased(true);
    line->setDerivedActivityID(m_model->stringReferenceIdentifier());
    line->setDerivedActivityDate(date());
    // Without a worker no user ID is set on the line.
    if (const auto user = worker())
        line->setDerivedActivityUserID(user->userID());
    line->setName(name());
    line->setDetails(details());
    line->setUnits(quantity());
    // The currencies first: changing a currency afterwards would convert the amounts just set.
    // The rates are kept in the primary currency, which always has a rate.
    (void)line->setCostOfGoodsCurrencyCode(primaryCode);
    (void)line->setSalesCurrencyCode(primaryCode);
    // A missing rate, as for a task without assignee, goes on as 0.
    line->setCostOfGoods(costRate().value_or(Decimal(0)));
    line->setSalePrice(price().value_or(Decimal(0)));
    // Marks billed in memory; the caller's save stores it.
    setBillingStatus(Billed);
    return line;
}

// The status goes into m_objectData before any row exists, so billingStatus() reports it even when
// no row can be made. A new row is stamped like the rows lockBilling queries for. After a merge
// yields a dictionary, data and base both take it, so the next change is diffed against it;
// otherwise both stay and the change remains pending.
void ZVBRTimedActivity::setBillingStatus(unsigned status)
{
    m_objectData.insert(BillingStatusKey, qint64(status));
    if (!m_connectorMap) {
        m_connectorMap = m_model->createAndAddToConnectorMaps();
        // No row could be made: the status stays in memory only.
        if (!m_connectorMap)
            return;
        const QString app = ZVBRConnectorMapRecord::foreignAppName();
        // The same application name fills both the foreign app and the database, the two values
        // lockBilling queries with.
        m_connectorMap->setForeignAppName(app);
        m_connectorMap->setForeignDatabase(app);
        m_connectorMap->setForeignEntityType(entityType());
    }
    // Only what this wrapper changed goes over the row as stored at the save: another user's
    // keys of the same activity stay.
    if (const auto merged = zvbrMergeChangedKeysIntoForeignID(*m_connectorMap, m_baseData, m_objectData))
        m_objectData = m_baseData = *merged;
}

bool ZVBRTimedActivity::lockBilling(QString *error)
{
    DLPObjectContext *context = m_model->objectContext();
    // Fails without a context or a saved record.
    if (!context || !m_model->hasPrimaryKey()) {
        if (error)
            *error = QStringLiteral("Only a saved activity can be billed.");
        return false;
    }
    // A name, not the row: the first user to bill an activity has no row to lock yet.
    if (!context->lockName(QStringLiteral("TimedActivity-") + m_model->stringReferenceIdentifier(), error))
        return false;
    // Rows of a task are found by taskID, of an appointment by timeblockID, and of a note or any
    // other record by noteID.
    const QString keyAttribute = dynamic_cast<const GWTask *>(m_model.get())       ? QStringLiteral("taskID")
                                 : dynamic_cast<const GWTimeblock *>(m_model.get()) ? QStringLiteral("timeblockID")
                                                                                     : QStringLiteral("noteID");
    const QString app = ZVBRConnectorMapRecord::foreignAppName();
    const auto rows = context->objects<GWConnectorMap>(
        QStringLiteral("ConnectorMap"),
        keyAttribute + QStringLiteral(" = $key AND foreignAppName = $app AND foreignDatabase = $app AND "
                                      "foreignEntityType = $type"),
        {{QStringLiteral("key"), m_model->primaryKey()},
         {QStringLiteral("app"), app},
         {QStringLiteral("type"), entityType()}});
    // No stored row: the wrapper keeps what it has, possibly a row it made itself and has not
    // saved.
    if (rows.isEmpty())
        return true;
    const auto row = rows.last();
    // Rereads unless the row found is this wrapper's own with unsaved changes, which a reread
    // would drop; a wrapper that knew no row now takes the one another user made.
    if (row != m_connectorMap || !row->hasChanges()) {
        if (!context->lockObject(row, error))
            return false;
        m_connectorMap = row;
        // Base and data both reset to the stored dictionary, so an unsaved status held for a
        // different row is dropped.
        m_objectData = m_baseData = zvbrJSONDictionaryForForeignID(*row);
    }
    return true;
}

namespace {
// Activities in the order every user locks them, so that two users working on overlapping
// lists wait for each other rather than deadlock.
QList<std::shared_ptr<ZVBRTimedActivity>> inLockOrder(QList<std::shared_ptr<ZVBRTimedActivity>> activities)
{
    // Null entries are dropped; duplicates stay.
    activities.removeAll(nullptr);
    std::sort(activities.begin(), activities.end(), [](const auto &a, const auto &b) {
        return a->model()->stringReferenceIdentifier() < b->model()->stringReferenceIdentifier();
    });
    return activities;
}
} // namespace

bool ZVBRTimedActivity::setBillingStatusOfActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities,
                                                     unsigned status)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // Not signed in: false, nothing logged.
    if (!context)
        return false;
    const auto ordered = inLockOrder(activities);
    QString error;
    // A failed lock ends the action with false before the save; the status is set whatever the
    // activity's current status is.
    const bool saved = context->performAsOneTransaction([&](QString *failure) {
        for (const auto &activity : ordered) {
            if (!activity->lockBilling(failure))
                return false;
            activity->setBillingStatus(status);
        }
        return context->saveChanges(failure);
    }, &error);
    // The action's error is logged.
    if (!saved)
        HLOG(QStringLiteral("could not save the billing status: %1").arg(error));
    return saved;
}

std::optional<bool> ZVBRTimedActivity::lockDraftInvoice(const std::shared_ptr<ZVBRDocument> &invoice,
                                                        QString *error)
{
    // No invoice or no estimate: false, not nullopt, and nothing is locked.
    if (!invoice || !invoice->estimate())
        return false;
    const auto estimate = invoice->estimate();
    // Without a context, or with an unsaved estimate, no lock is taken and only the checks below
    // decide; the invoice's data row is locked only after the estimate's lock succeeds.
    DLPObjectContext *context = estimate->objectContext();
    // Nobody else can send an invoice not yet saved.
    if (context && estimate->hasPrimaryKey()
        && (!context->lockObject(estimate, error) || !invoice->lockDataRow(error)))
        return std::nullopt;
    // Besides being an invoice and not locked, its status must read "draft" in any letter case.
    return invoice->isInvoice() && !invoice->isLocked()
        && invoice->statusString().compare(QLatin1String("draft"), Qt::CaseInsensitive) == 0;
}

ZVBRTimedActivity::Invoicing
ZVBRTimedActivity::invoiceActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities,
                                     const std::function<std::shared_ptr<ZVBRDocument>()> &invoiceFor)
{
    Invoicing result;
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context) {
        result.error = QStringLiteral("Not signed in.");
        return result;
    }
    QList<std::shared_ptr<ZVBRTimedActivity>> unbilled;
    // Prefiltered before any lock, so an activity already billed is neither locked nor named in
    // billedMeanwhile.
    for (const auto &activity : activities) {
        if (activity && activity->billingStatus() == Unbilled)
            unbilled.append(activity);
    }
    const auto ordered = inLockOrder(unbilled);
    QString error;
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        // Each run of the action starts from an empty result.
        result = Invoicing();
        for (const auto &activity : ordered) {
            if (!activity->lockBilling(failure))
                return false;
            // Rechecked after the lock: one billed by another user since the prefilter is named
            // and skipped.
            if (activity->billingStatus() != Unbilled) {
                result.billedMeanwhile.append(activity->name());
                continue;
            }
            // Asked once, and only when an activity that is still unbilled is reached; when all
            // were billed meanwhile, invoiceFor is never called.
            if (!result.invoice)
                result.invoice = invoiceFor();
            // A null invoice fails the whole action.
            if (!result.invoice) {
                *failure = QStringLiteral("The invoice could not be made.");
                return false;
            }
            // A line that cannot be made is not counted and the activity stays unbilled; the loop
            // goes on.
            if (activity->invoiceOnDocument(result.invoice))
                ++result.invoiced;
        }
        // Nothing left to invoice: nothing is stored.
        if (result.invoiced == 0)
            return false;
        // Reached only with at least one invoiced line.
        return context->saveChanges(failure);
    }, &error);
    // On failure, including when nothing was invoiced, the count and invoice are cleared;
    // billedMeanwhile is not.
    if (!stored) {
        result.error = error;
        result.invoiced = 0;
        result.invoice.reset();
    }
    return result;
}

// Keys match the accessors' names; an unknown key, and a rate or total that is none, give an
// invalid QVariant.
QVariant ZVBRTimedActivity::valueForKey(const QString &key) const
{
    if (key == QLatin1String("model"))
        return KVC::wrap(m_model);
    if (key == QLatin1String("name"))
        return name();
    if (key == QLatin1String("category"))
        return KVC::wrap(category());
    if (key == QLatin1String("date"))
        return date();
    // The same "billingStatus" key the dictionary uses.
    if (key == BillingStatusKey)
        return qint64(billingStatus());
    if (key == QLatin1String("details"))
        return details();
    if (key == QLatin1String("statusString"))
        return statusString();
    if (key == QLatin1String("worker"))
        return KVC::wrap(worker());
    if (key == QLatin1String("quantity"))
        return toVariant(quantity());
    if (key == QLatin1String("quantityString"))
        return quantityString();
    const auto optionalDecimal = [](const std::optional<Decimal> &value) {
        return value ? toVariant(*value) : QVariant();
    };
    if (key == QLatin1String("costRate"))
        return optionalDecimal(costRate());
    if (key == QLatin1String("price"))
        return optionalDecimal(price());
    if (key == QLatin1String("total"))
        return optionalDecimal(total());
    return {};
}
