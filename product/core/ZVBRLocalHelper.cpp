/*
 * Reads and writes the product's settings kept in the database-stored user defaults: the
 * preference dictionary and the product-ID map. Writes merge: the keys in which the caller's copy
 * differs from a base are applied over the dictionary as stored now. That base is what this
 * session last read or wrote, kept on the plug-in object. The single-setting readers go to storage
 * every time without moving that base, while the product map is served from a five-minute cache on
 * the plug-in object. No worker thread reads or updates the plug-in's state here.
 */
#include "ZVBRLocalHelper.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWTeam.h"
#include "GWUser.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPluginServices.h"

namespace {

// The result is an empty map when signed off, so every reader then sees its fallback.
QVariantMap storedPreferenceData()
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    return defaults ? defaults->dictionaryForKey(QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey))
                    : QVariantMap();
}

// The settings readers read afresh without moving the base of setPreferenceData.
QVariant preferenceValue(const QString &key)
{
    return storedPreferenceData().value(key);
}

// An absent or non-numeric value gives the fallback. A fraction is truncated, so 7.9 gives 7. A
// value that truncatedToInt64 gives nothing for also falls back.
int nonNegativeInt(const QVariant &value, int fallback)
{
    if (!value.isValid())
        return fallback;
    const auto number = decimalFromVariant(value);
    if (!number)
        return fallback;
    const auto whole = number->truncatedToInt64();
    return whole ? int(*whole) : fallback;
}

} // namespace

QVariantMap ZVBRLocalHelper::preferenceData()
{
    // Recording what was read lets setPreferenceData work out which keys the caller actually
    // changed.
    const QVariantMap data = storedPreferenceData();
    // What the session's settings panels last saw; a worker's reads are none of theirs.
    if (ZVBRPluginServices *plugin = ZVBRPluginServices::instance(); plugin && ZVBRObjectContextScope::isMainThread())
        plugin->setPreferenceDataAsRead(objectContext(), data);
    return data;
}

bool ZVBRLocalHelper::setPreferenceData(const QVariantMap &data)
{
    // Off the window thread there is no recorded base, so an empty one is used.
    ZVBRPluginServices *plugin = ZVBRObjectContextScope::isMainThread() ? ZVBRPluginServices::instance() : nullptr;
    const auto base = plugin ? plugin->preferenceDataAsRead(objectContext()) : std::nullopt;
    // Never read in this session: the keys it does not name were never seen, and stay.
    return setPreferenceData(data, base.value_or(QVariantMap()));
}

bool ZVBRLocalHelper::setPreferenceData(const QVariantMap &data, const QVariantMap &base)
{
    MCUserDefaults *defaults = mcUserDefaults();
    if (!defaults)
        return false;
    QVariantMap stored;
    // As an example, a base of {a:1,b:2} and data of {a:5,b:2} apply only a, so a b that another
    // user stored meanwhile stays.
    const QVariantMap changes = zvbrChangedKeys(base, data);
    // The lambda applies the precomputed changes to the dictionary it is handed. stored captures
    // the merged result, which becomes the new base.
    if (!zvbrUpdateDictionaryForKey(*defaults, QString::fromLatin1(PreferenceDataKey), [&](QVariantMap &dictionary) {
            zvbrApplyChangedKeys(dictionary, changes);
            stored = dictionary;
        }))
        return false;
    // What was written is what this session has now seen.
    if (ZVBRPluginServices *plugin = ZVBRPluginServices::instance(); plugin && ZVBRObjectContextScope::isMainThread())
        plugin->setPreferenceDataAsRead(objectContext(), stored);
    return true;
}

bool ZVBRLocalHelper::setPreferenceValue(const QString &key, const QVariant &value)
{
    return setPreferenceValues({{key, value}});
}

bool ZVBRLocalHelper::setPreferenceValues(const QVariantMap &changes)
{
    MCUserDefaults *defaults = mcUserDefaults();
    // No base is used here: the values go over the dictionary as stored now, and the session's
    // recorded base is left as it was.
    return defaults && zvbrSetValuesInDictionaryForKey(*defaults, QString::fromLatin1(PreferenceDataKey), changes);
}

bool ZVBRLocalHelper::salesApprovalEnabled()
{
    // Any nonzero number enables approval; a missing or non-numeric value reads as off.
    const QVariant value = preferenceValue(QStringLiteral("salesApprovalEnabled"));
    const auto number = decimalFromVariant(value);
    return number && !number->isZero();
}

std::optional<Decimal> ZVBRLocalHelper::approvalMarginThreshold()
{
    const auto percentage = decimalFromVariant(preferenceValue(QStringLiteral("approvalMarginThreshold")));
    if (!percentage)
        return std::nullopt;
    return *percentage / Decimal(100);
}

std::optional<Decimal> ZVBRLocalHelper::approvalValueThreshold()
{
    // The value is returned as stored, without the division by 100 applied to the margin
    // threshold.
    return decimalFromVariant(preferenceValue(QStringLiteral("approvalValueThreshold")));
}

bool ZVBRLocalHelper::currentUserCanApproveSales()
{
    DLPObjectContext *context = objectContext();
    const QVariant teamID = preferenceValue(QStringLiteral("approvalTeamID"));
    // With no team set, or when signed off, no one can approve.
    if (!context || !teamID.isValid())
        return false;
    // A null result from the cast, when the ID names no Team, denies approval, and so does a
    // deleted team.
    auto team = std::dynamic_pointer_cast<GWTeam>(context->objectForEntityNamed(QStringLiteral("Team"), teamID));
    const auto user = context->user();
    if (!team || !user || team->isDeleted())
        return false;
    const QVariant userID = user->userID();
    // The signed-in user can approve only as a member of that team, matched by userID.
    for (const auto &member : team->users()) {
        if (member && member->userID() == userID)
            return true;
    }
    return false;
}

int ZVBRLocalHelper::defaultValidToDaysForDocumentType(int documentType)
{
    // Type 1 reads the quote validity days and type 2 the invoice due days. Any other type gives
    // 14, and so does an unusable setting for either of them.
    switch (documentType) {
    case 1:
        return nonNegativeInt(preferenceValue(QStringLiteral("defaultQuoteValidToDays")), 14);
    case 2:
        return nonNegativeInt(preferenceValue(QStringLiteral("defaultInvoiceDueInDays")), 14);
    default:
        return 14;
    }
}

int ZVBRLocalHelper::currencyRateRounding()
{
    return nonNegativeInt(preferenceValue(QStringLiteral("currencyRateRounding")), 4);
}

int ZVBRLocalHelper::unitPriceRounding()
{
    return nonNegativeInt(preferenceValue(QStringLiteral("unitPriceRounding")), 2);
}

QVariant ZVBRLocalHelper::supplierCategoryID()
{
    return preferenceValue(QStringLiteral("supplierCategoryID"));
}

QVariantMap ZVBRLocalHelper::productMappingData()
{
    // The principal class's cache serves the window thread; a worker reads its own context.
    ZVBRPluginServices *plugin = ZVBRObjectContextScope::isMainThread() ? ZVBRPluginServices::instance() : nullptr;
    const QDateTime now = Clock::current().now();
    // The cache serves while its date plus 300 seconds is still after now; a map cached at
    // 10:00:00 serves until just before 10:05:00.
    if (plugin && plugin->cachedProductDataMappingDate().isValid()
        && plugin->cachedProductDataMappingDate().addSecs(ProductMappingCacheSeconds) > now) {
        return plugin->cachedProductDataMapping();
    }
    MCUserDefaults *defaults = mcUserDefaults();
    const QVariantMap map = defaults ? defaults->dictionaryForKey(QString::fromLatin1(ProductServiceDataKey))
                                     : QVariantMap();
    // Even an empty map is cached, and the date is renewed, so the next five minutes are served
    // from memory.
    if (plugin)
        plugin->setCachedProductDataMapping(map, now);
    return map;
}

bool ZVBRLocalHelper::setProductMappingData(const std::optional<QVariantMap> &data)
{
    MCUserDefaults *defaults = mcUserDefaults();
    if (!defaults)
        return false;
    ZVBRPluginServices *plugin = ZVBRObjectContextScope::isMainThread() ? ZVBRPluginServices::instance() : nullptr;
    // The cache counts as the base whenever it has a date, even an expired one, since it still
    // holds what was last read or written here.
    const QVariantMap base = plugin && plugin->cachedProductDataMappingDate().isValid()
        ? plugin->cachedProductDataMapping()
        : QVariantMap();
    const QVariantMap changes = data ? zvbrChangedKeys(base, *data) : QVariantMap();
    QVariantMap written;
    const bool stored = defaults->updateObjectForKey(QString::fromLatin1(ProductServiceDataKey),
                                                     [&](const QVariant &current) {
                                                         // A given map starts from the stored one and gets
                                                         // only the changed keys. With none given, there are
                                                         // no changes and the result stays empty, which
                                                         // clears every entry.
                                                         written = data ? current.toMap() : QVariantMap();
                                                         zvbrApplyChangedKeys(written, changes);
                                                         return QVariant(written);
                                                     });
    // On a refusal the cache is left as it was, so it still holds what was last read or written
    // here.
    if (!stored) {
        HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
        return false;
    }
    // A map that did not reach the database must not be served from the cache either.
    if (plugin)
        plugin->setCachedProductDataMapping(written, Clock::current().now());
    return true;
}
