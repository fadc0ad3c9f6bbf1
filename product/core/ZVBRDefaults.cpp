#include "ZVBRDefaults.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWCategory.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "NotificationCenter.h"
#include "ZVBRHelper.h"
#include "ZVBRMCUserDefaultsCachedDictionary.h"
#include "ZVBRPlugin.h"

namespace {

std::unique_ptr<ZVBRDefaults> &sharedInstance()
{
    static std::unique_ptr<ZVBRDefaults> instance;
    return instance;
}

int sharedObserverToken;

} // namespace

ZVBRDefaults *ZVBRDefaults::sharedDefaults()
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return nullptr;
    auto &instance = sharedInstance();
    if (!instance || instance->objectContext() != context) {
        instance = std::make_unique<ZVBRDefaults>(context);
        // Dropped at sign-off; the next call after the next sign-in makes a new one.
        NotificationCenter::defaultCenter().removeObserver(&sharedObserverToken);
        NotificationCenter::defaultCenter().addObserver(
            &sharedObserverToken, QString::fromLatin1(ZVBRPlugin::UserSignedOffNotification),
            [](const NotificationCenter::Notification &) { sharedInstance().reset(); });
    }
    return instance.get();
}

ZVBRDefaults::ZVBRDefaults(DLPObjectContext *context)
    : m_context(context)
    , m_categoryStatuses(ZVBRMCUserDefaultsCachedDictionary::create(QString::fromLatin1(CategoryStatusesKey)))
{}

ZVBRDefaults::~ZVBRDefaults() = default;

MCUserDefaults *ZVBRDefaults::mcDefs() const
{
    return m_context ? &m_context->userDefaults() : nullptr;
}

bool ZVBRDefaults::allowTasksAsTimedActivities() const
{
    return mcDefs() && mcDefs()->boolForKey(QString::fromLatin1(AllowTasksKey));
}

void ZVBRDefaults::setAllowTasksAsTimedActivities(bool allow)
{
    if (mcDefs())
        mcDefs()->setBool(allow, QString::fromLatin1(AllowTasksKey));
}

bool ZVBRDefaults::allowTimeblocksAsTimedActivities() const
{
    return mcDefs() && mcDefs()->boolForKey(QString::fromLatin1(AllowTimeblocksKey));
}

void ZVBRDefaults::setAllowTimeblocksAsTimedActivities(bool allow)
{
    if (mcDefs())
        mcDefs()->setBool(allow, QString::fromLatin1(AllowTimeblocksKey));
}

int ZVBRDefaults::timedActivityRoundingMinutes() const
{
    const qint64 minutes = mcDefs() ? mcDefs()->intForKey(QString::fromLatin1(RoundingMinutesKey)) : 0;
    return minutes <= 0 ? 1 : int(minutes);
}

void ZVBRDefaults::setTimedActivityRoundingMinutes(int minutes)
{
    if (mcDefs())
        mcDefs()->setInt(minutes, QString::fromLatin1(RoundingMinutesKey));
}

QString ZVBRDefaults::availableTimedActivityCategoriesQualifier() const
{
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
    if (qualifier.isEmpty() || !m_context)
        return {};
    return m_context->objects<GWCategory>(QStringLiteral("Category"), qualifier);
}

unsigned ZVBRDefaults::timedActivityStatusForCategory(const GWCategory &category)
{
    const QString key = category.categoryID().toString();
    const auto status = decimalFromVariant(m_categoryStatuses->objectForKey(key));
    if (!status)
        return DefaultCategoryStatus;
    const auto whole = status->truncatedToInt64();
    return whole && *whole >= 0 ? unsigned(*whole) : DefaultCategoryStatus;
}

void ZVBRDefaults::setTimedActivityStatusForCategory(unsigned status, const GWCategory &category)
{
    m_categoryStatuses->setObjectForKey(qint64(status), category.categoryID().toString());
}

QVariant ZVBRDefaults::templateOptionDataForReportWrapperName(const QString &name) const
{
    return mcDefs() ? mcDefs()->dictionaryForKey(QString::fromLatin1(TemplateOptionsKey)).value(name) : QVariant();
}

void ZVBRDefaults::setTemplateOptionDataForReportWrapperName(const QVariant &data, const QString &name)
{
    if (!mcDefs())
        return;
    // One template's options, over the table as stored now: other users' templates stay.
    zvbrSetValuesInDictionaryForKey(*mcDefs(), QString::fromLatin1(TemplateOptionsKey), {{name, data}});
}
