/*
 * Reads and changes a user's three rights and hourly rates. Each right is a restriction feature
 * that ZVBRFeature looks up by identifier, so a right holds while its restriction is not active,
 * and each setter switches the restriction on when allowed is false. Rates sit in one dictionary
 * in MCUserDefaults, keyed by the user's ID as decimal text. Each user's entry holds a cost rate,
 * a default charge rate and a map of charge rates keyed by category ID. Reads take the table as
 * stored, and every write goes through zvbrUpdateDictionaryForKey, which hands its callback the
 * stored table to edit.
 */
#include "GWUser+ZVBR.h"

#include "Decimal.h"
#include "GWCategory.h"
#include "GWUser.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "ZVBRFeature.h"
#include "ZVBRHelper.h"

#include <functional>

namespace {

const QString RateDataKey = QStringLiteral("ZVBRTimedActivityRateData");
const QString CostRateKey = QStringLiteral("hourlyCostRate");
const QString ChargeRateKey = QStringLiteral("hourlyChargeRate");
const QString CategoryDataKey = QStringLiteral("categoryData");
const QString ReportsRestriction = QStringLiteral("ZVBR_Restriction.Reports");
const QString CostsRestriction = QStringLiteral("ZVBR_Restriction.Costs");
const QString ProductEditRestriction = QStringLiteral("ZVBR_Restriction.ProductEdit");

bool restricted(const std::shared_ptr<GWUser> &user, const QString &feature)
{
    return ZVBRFeature::userHasFeatureWithID(user, feature);
}

// An identifier with no feature, or a null user, returns false and changes nothing; otherwise the
// result of the feature's own setActive is returned.
bool setRestricted(const std::shared_ptr<GWUser> &user, const QString &identifier, bool restrict)
{
    ZVBRFeature *feature = ZVBRFeature::featureForID(identifier);
    if (!feature || !user)
        return false;
    return feature->setActive(restrict, user);
}

// User and category IDs become map keys this way: an ID of 42 becomes the key "42".
QString idText(const QVariant &id)
{
    return QString::number(id.toLongLong());
}

// Empty when no defaults store is reachable or the user has no entry, so every rate then reads as
// missing.
QVariantMap userRates(const GWUser &user)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return {};
    return defaults->dictionaryForKey(RateDataKey).value(idText(user.userID())).toMap();
}

// A missing or unreadable value becomes Decimal(), the zero the header promises so that sums work.
Decimal rateOrZero(const QVariant &stored)
{
    return decimalFromVariant(stored).value_or(Decimal());
}

// Lets `change` edit this user's entry of the table as stored now, under the table's lock, so
// that rates saved for other users at the same time stay.
bool changeUserRates(const GWUser &user, const std::function<void(QVariantMap &)> &change)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return false;
    const QString key = idText(user.userID());
    // A user with no entry starts from an empty map that is inserted afterwards, so the first rate
    // set for a user creates the entry.
    return zvbrUpdateDictionaryForKey(*defaults, RateDataKey, [&](QVariantMap &table) {
        QVariantMap rates = table.value(key).toMap();
        change(rates);
        table.insert(key, rates);
    });
}

// nullopt drops the key rather than storing an empty value, so a removed rate reads as missing
// again.
void setOrRemove(QVariantMap &map, const QString &key, const std::optional<Decimal> &rate)
{
    if (rate)
        map.insert(key, toVariant(*rate));
    else
        map.remove(key);
}

} // namespace

bool zvbrIsAllowedToViewReports(const std::shared_ptr<GWUser> &user)
{
    return !restricted(user, ReportsRestriction);
}

bool zvbrIsAllowedToViewCosts(const std::shared_ptr<GWUser> &user)
{
    return !restricted(user, CostsRestriction);
}

bool zvbrIsAllowedToEditProducts(const std::shared_ptr<GWUser> &user)
{
    // An active costs restriction on its own denies editing, whatever the product-edit restriction
    // says.
    return zvbrIsAllowedToViewCosts(user) && !restricted(user, ProductEditRestriction);
}

// allowed is inverted because the stored feature is the restriction, not the right.
bool setZvbrIsAllowedToViewReports(const std::shared_ptr<GWUser> &user, bool allowed)
{
    return setRestricted(user, ReportsRestriction, !allowed);
}

bool setZvbrIsAllowedToViewCosts(const std::shared_ptr<GWUser> &user, bool allowed)
{
    return setRestricted(user, CostsRestriction, !allowed);
}

bool setZvbrIsAllowedToEditProducts(const std::shared_ptr<GWUser> &user, bool allowed)
{
    return setRestricted(user, ProductEditRestriction, !allowed);
}

Decimal zvbrHourlyCostRate(const GWUser &user)
{
    return rateOrZero(userRates(user).value(CostRateKey));
}

Decimal zvbrDefaultHourlyChargeRate(const GWUser &user)
{
    return rateOrZero(userRates(user).value(ChargeRateKey));
}

// A null category, or a category with no stored rate, gives nullopt, which callers can tell apart
// from a stored zero.
std::optional<Decimal> zvbrHourlyChargeRateForCategory(const GWUser &user,
                                                       const GWCategory *category)
{
    if (!category)
        return std::nullopt;
    const QVariantMap categories = userRates(user).value(CategoryDataKey).toMap();
    return decimalFromVariant(categories.value(idText(category->categoryID())));
}

namespace {

// Every rate of one user's entry, the category rates included.
bool eachRate(QVariantMap &rates, const std::function<void(QVariant &)> &visit)
{
    // Reports whether at least one rate was seen, so a visitor that does nothing turns this into a
    // presence test.
    bool any = false;
    for (const QString &key : {CostRateKey, ChargeRateKey}) {
        if (rates.contains(key)) {
            visit(rates[key]);
            any = true;
        }
    }
    // The category map is a copy. It is written back only when it has entries, so visit's changes
    // reach `rates` and no empty map is added where there was none.
    QVariantMap categories = rates.value(CategoryDataKey).toMap();
    for (auto it = categories.begin(); it != categories.end(); ++it) {
        visit(it.value());
        any = true;
    }
    if (!categories.isEmpty())
        rates.insert(CategoryDataKey, categories);
    return any;
}

} // namespace

// True as soon as one entry holds a cost or charge key or any category entry, even when its value
// is not a number.
bool zvbrHasHourlyRates()
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return false;
    const QVariantMap table = defaults->dictionaryForKey(RateDataKey);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        QVariantMap rates = it.value().toMap();
        if (eachRate(rates, [](QVariant &) {}))
            return true;
    }
    return false;
}

// All rates change inside one update, and a value that is not a number stays as it is. With a
// factor of 0.5, a cost rate of 80 becomes 40 and a category rate of 30 becomes 15.
bool zvbrRebaseHourlyRates(const Decimal &factor)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return false;
    return zvbrUpdateDictionaryForKey(*defaults, RateDataKey, [&](QVariantMap &table) {
        for (auto it = table.begin(); it != table.end(); ++it) {
            QVariantMap rates = it.value().toMap();
            eachRate(rates, [&](QVariant &rate) {
                if (const auto stored = decimalFromVariant(rate))
                    rate = toVariant(*stored * factor);
            });
            // Writes the edited copy back into the table; without this the changes stay in the
            // local map.
            it.value() = rates;
        }
    });
}

bool setZvbrHourlyCostRate(const GWUser &user, const std::optional<Decimal> &rate)
{
    return changeUserRates(user, [&](QVariantMap &rates) { setOrRemove(rates, CostRateKey, rate); });
}

bool setZvbrDefaultHourlyChargeRate(const GWUser &user, const std::optional<Decimal> &rate)
{
    return changeUserRates(user, [&](QVariantMap &rates) { setOrRemove(rates, ChargeRateKey, rate); });
}

// Removing the last category rate still leaves an empty category map in the user's entry.
bool setZvbrHourlyChargeRateForCategory(const GWUser &user, const std::optional<Decimal> &rate,
                                        const GWCategory *category)
{
    if (!category)
        return false;
    return changeUserRates(user, [&](QVariantMap &rates) {
        QVariantMap categories = rates.value(CategoryDataKey).toMap();
        setOrRemove(categories, idText(category->categoryID()), rate);
        rates.insert(CategoryDataKey, categories);
    });
}
