/*
 * Gives typed reads and writes of the timed-activity settings and the template options, each going
 * through the user defaults of the object context the instance was made for. sharedDefaults hands
 * out one instance per context: on the window thread a process-wide one, replaced when the
 * signed-in context changes and dropped on the sign-off notification; on a worker thread a
 * thread-local one. Category statuses go through a cached dictionary under CategoryStatusesKey,
 * while the other settings are asked of MCUserDefaults at each call.
 */
#include "ZVBRDefaults.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWCategory.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "NotificationCenter.h"
#include "ZVBRHelper.h"
#include "ZVBRMCUserDefaultsCachedDictionary.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPlugin.h"

namespace {

// A function-local static is created on first use, and the sign-off observer resets the instance
// through this same reference.
std::unique_ptr<ZVBRDefaults> &sharedInstance()
{
    static std::unique_ptr<ZVBRDefaults> instance;
    return instance;
}

// Only its address is used, as the observer identity that removeObserver and addObserver pair up.
int sharedObserverToken;

} // namespace

ZVBRDefaults *ZVBRDefaults::sharedDefaults()
{
    // Without a signed-in context the result is nullptr. An earlier instance is not touched here;
    // only the sign-off observer or a replacement drops it.
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return nullptr;
    if (!ZVBRObjectContextScope::isMainThread()) {
        // A worker (with a context of its own in scope) reads its own context's settings through an instance of its own: the
        // shared one belongs to the window thread, which may be using or replacing it.
        thread_local std::unique_ptr<ZVBRDefaults> own;
        // The instance is remade when this thread's scoped context differs from the one the cached
        // instance was made for.
        if (!own || own->objectContext() != context)
            own = std::make_unique<ZVBRDefaults>(context);
        return own.get();
    }
    auto &instance = sharedInstance();
    // A different context, or a reset after sign-off, makes a new instance, and the old one is
    // destroyed by this assignment.
    if (!instance || instance->objectContext() != context) {
        instance = std::make_unique<ZVBRDefaults>(context);
        // Dropped at sign-off; the next call after the next sign-in makes a new one.
        NotificationCenter::defaultCenter().removeObserver(&sharedObserverToken);
        // The observer under this token is removed first, so that each replacement registers it
        // again rather than adding another.
        NotificationCenter::defaultCenter().addObserver(
            &sharedObserverToken, QString::fromLatin1(ZVBRPlugin::UserSignedOffNotification),
            [](const NotificationCenter::Notification &) { sharedInstance().reset(); });
    }
    return instance.get();
}

// The context pointer is kept, not owned. The category-status cache differs by thread, as noted in
// the initializer.
ZVBRDefaults::ZVBRDefaults(DLPObjectContext *context)
    : m_context(context)
    // The session disposes of what is registered with it on the window thread; a worker's
    // own cache goes with the worker.
    , m_categoryStatuses(ZVBRObjectContextScope::isMainThread()
                             ? ZVBRMCUserDefaultsCachedDictionary::create(QString::fromLatin1(CategoryStatusesKey))
                             : std::make_shared<ZVBRMCUserDefaultsCachedDictionary>(
                                   QString::fromLatin1(CategoryStatusesKey), false))
{}

ZVBRDefaults::~ZVBRDefaults() = default;

MCUserDefaults *ZVBRDefaults::mcDefs() const
{
    // The result is nullptr only for an instance made without a context; every reader and setter
    // checks it and then gives false, 0 or empty.
    return m_context ? &m_context->userDefaults() : nullptr;
}

bool ZVBRDefaults::allowTasksAsTimedActivities() const
{
    return mcDefs() && mcDefs()->boolForKey(QString::fromLatin1(AllowTasksKey));
}

bool ZVBRDefaults::setAllowTasksAsTimedActivities(bool allow)
{
    return mcDefs() && mcDefs()->setBool(allow, QString::fromLatin1(AllowTasksKey));
}

bool ZVBRDefaults::allowTimeblocksAsTimedActivities() const
{
    return mcDefs() && mcDefs()->boolForKey(QString::fromLatin1(AllowTimeblocksKey));
}

bool ZVBRDefaults::setAllowTimeblocksAsTimedActivities(bool allow)
{
    return mcDefs() && mcDefs()->setBool(allow, QString::fromLatin1(AllowTimeblocksKey));
}

int ZVBRDefaults::timedActivityRoundingMinutes() const
{
    const qint64 minutes = mcDefs() ? mcDefs()->intForKey(QString::fromLatin1(RoundingMinutesKey)) : 0;
    // A zero, negative or absent value reads as 1. For example, stored 0 gives 1, stored -5 gives
    // 1, and stored 15 gives 15.
    return minutes <= 0 ? 1 : int(minutes);
}

bool ZVBRDefaults::setTimedActivityRoundingMinutes(int minutes)
{
    return mcDefs() && mcDefs()->setInt(minutes, QString::fromLatin1(RoundingMinutesKey));
}

QString ZVBRDefaults::availableTimedActivityCategoriesQualifier() const
{
    // Both flags select categories for either kind, and one flag selects that kind only. Neither
    // gives an empty qualifier, which availableTimedActivityCategories takes to mean no fetch.
    const bool tasks = allowTasksAsTimedActivities();
    const bool timeblocks = allowTimeblocksAsTimedActivities();
    if (tasks && timeblocks)
        return QStringLiteral("active = 1 AND (forTimeblock = 1 OR forTask = 1)");
    if (tasks)
        return QStringLiteral("active = 1 AND forTask = 1");
    if (timeblocks)
        return QStringLiteral("active = 1 AND forTimeblock = 1");
    return {};
}

QList<std::shared_ptr<GWCategory>> ZVBRDefaults::availableTimedActivityCategories() const
{
    const QString qualifier = availableTimedActivityCategoriesQualifier();
    // With neither kind allowed, or without a context, the result is an empty list and nothing is
    // fetched.
    if (qualifier.isEmpty() || !m_context)
        return {};
    return m_context->objects<GWCategory>(QStringLiteral("Category"), qualifier);
}

unsigned ZVBRDefaults::timedActivityStatusForCategory(const GWCategory &category)
{
    // Statuses are keyed by the category ID as text; ID 42 gives the key "42".
    const QString key = category.categoryID().toString();
    // A value that decimalFromVariant cannot turn into a number reads as DefaultCategoryStatus
    // (3).
    const auto status = decimalFromVariant(m_categoryStatuses->objectForKey(key));
    if (!status)
        return DefaultCategoryStatus;
    const auto whole = status->truncatedToInt64();
    // The fraction is dropped, so 2.7 gives 2. A negative value, or one that truncatedToInt64
    // gives nothing for, falls back to 3.
    return whole && *whole >= 0 ? unsigned(*whole) : DefaultCategoryStatus;
}

bool ZVBRDefaults::setTimedActivityStatusForCategory(unsigned status, const GWCategory &category)
{
    // The status is stored as a 64-bit integer under the ID text, through the cached dictionary
    // rather than through mcDefs directly.
    return m_categoryStatuses->setObjectForKey(qint64(status), category.categoryID().toString());
}

QVariant ZVBRDefaults::templateOptionDataForReportWrapperName(const QString &name) const
{
    // The whole options dictionary is read and one entry is taken. The result is an invalid
    // QVariant when signed off or when the name has no entry.
    return mcDefs() ? mcDefs()->dictionaryForKey(QString::fromLatin1(TemplateOptionsKey)).value(name) : QVariant();
}

bool ZVBRDefaults::setTemplateOptionDataForReportWrapperName(const QVariant &data, const QString &name)
{
    // One template's options, over the table as stored now: other users' templates stay.
    return mcDefs()
        && zvbrSetValuesInDictionaryForKey(*mcDefs(), QString::fromLatin1(TemplateOptionsKey), {{name, data}});
}
