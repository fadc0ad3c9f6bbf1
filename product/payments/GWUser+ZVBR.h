#pragma once

#include <memory>
#include <optional>

class Decimal;
class GWCategory;
class GWUser;

// A user's rights and hourly rates.
//
// Rights are restriction features: a restriction active for the user (its own setting, else
// the one for all users) takes the right away. Editing products also needs the costs right.
bool zvbrIsAllowedToViewReports(const std::shared_ptr<GWUser> &user);
bool zvbrIsAllowedToViewCosts(const std::shared_ptr<GWUser> &user);
bool zvbrIsAllowedToEditProducts(const std::shared_ptr<GWUser> &user);
// Switch the user's own restriction (and save it); false when it could not be stored.
[[nodiscard]] bool setZvbrIsAllowedToViewReports(const std::shared_ptr<GWUser> &user, bool allowed);
[[nodiscard]] bool setZvbrIsAllowedToViewCosts(const std::shared_ptr<GWUser> &user, bool allowed);
[[nodiscard]] bool setZvbrIsAllowedToEditProducts(const std::shared_ptr<GWUser> &user,
                                                  bool allowed);

// Rates from the shared table "ZVBRTimedActivityRateData", keyed by the user's ID. Rates
// carry no currency; a missing cost or default charge rate reads as 0 so that sums work.
Decimal zvbrHourlyCostRate(const GWUser &user);
Decimal zvbrDefaultHourlyChargeRate(const GWUser &user);
// None for no category or no rate set for it.
std::optional<Decimal> zvbrHourlyChargeRateForCategory(const GWUser &user,
                                                       const GWCategory *category);
// Whether any user has a rate stored; every stored rate multiplied by `factor` (the primary
// currency changed: the rates are kept in it), false when the database refused.
bool zvbrHasHourlyRates();
[[nodiscard]] bool zvbrRebaseHourlyRates(const Decimal &factor);
// Each rewrites the whole table with only this user's entry changed; nullopt removes the rate.
// false when it could not be stored (the database refused): the rate stays as stored.
[[nodiscard]] bool setZvbrHourlyCostRate(const GWUser &user, const std::optional<Decimal> &rate);
[[nodiscard]] bool setZvbrDefaultHourlyChargeRate(const GWUser &user, const std::optional<Decimal> &rate);
// A null category changes nothing (and is not stored).
[[nodiscard]] bool setZvbrHourlyChargeRateForCategory(const GWUser &user, const std::optional<Decimal> &rate,
                                                      const GWCategory *category);
