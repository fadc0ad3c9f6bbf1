#pragma once

#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class DLPObjectContext;
class GWEstimate;
class ViewController;

// What the product's areas ask of the plug-in's principal class: feature switches, the
// signed-in user's rights, the sibling plug-ins found at launch and the product-ID map cache.
// The principal class implements it, so every area asks from below without naming the
// plug-in's entry (which names every area).
class ZVBRPluginServices
{
public:
    static constexpr const char *ObjectTabViewClass = "ZVBRBidrellStackView";
    static constexpr const char *TimeAndBudgetClassName = "ZAVadiZerAdoduv";
    static constexpr const char *RightsUsageClassName = "ZVRightsUsagePlugin";

    virtual ~ZVBRPluginServices() = default;

    // The shared plug-in's services; nullptr while no principal class is loaded.
    static ZVBRPluginServices *instance();

    // The shared plug-in's stockControlEnabled(); false without one. A worker reading a whole
    // list (a thread with a context scope of its own) asks it for every product and line:
    // there it is read through the worker's context once every few seconds, not once a call
    // (the window thread asks afresh).
    static bool isStockControlOn();

    // Switches over the feature flags.
    virtual bool supplierOrdersEnabled() const = 0;
    [[nodiscard]] virtual bool setSupplierOrdersEnabled(bool enabled) = 0;
    virtual bool stockControlEnabled() const = 0;
    [[nodiscard]] virtual bool setStockControlEnabled(bool enabled) = 0;
    virtual bool orderAcknowledgementEnabled() const = 0;
    virtual bool activitiesEnabled() const = 0;

    // Rights of the signed-in user, taken at sign-in.
    virtual bool currentUserCanViewReports() const = 0;
    virtual bool currentUserCanViewCosts() const = 0;
    virtual bool currentUserCanEditProducts() const = 0;

    // The accounting system of the connector found ("Xero", ...; empty without one) and its icon.
    virtual QString accountingPluginName() const = 0;
    virtual QIcon accountingPluginIcon() const = 0;
    virtual bool rightsUsagePluginPresent() const = 0;
    // The rights-usage sibling's summary of the estimate; nullptr without the sibling or when
    // it gives none.
    virtual std::shared_ptr<ViewController> rightsUsageSummaryViewControllerForEstimate(
        const std::shared_ptr<GWEstimate> &estimate) const = 0;
    virtual bool timeAndBudgetPluginPresent() const = 0;

    // The product-ID map cache.
    virtual QVariantMap cachedProductDataMapping() const = 0;
    virtual QDateTime cachedProductDataMappingDate() const = 0;
    virtual void setCachedProductDataMapping(const QVariantMap &map, const QDateTime &date) = 0;
    // "ZVBRPreferenceData" as last read or written through ZVBRLocalHelper in the context:
    // the base its whole-dictionary write compares with. None for another context.
    virtual std::optional<QVariantMap> preferenceDataAsRead(const DLPObjectContext *context) const = 0;
    virtual void setPreferenceDataAsRead(const DLPObjectContext *context, const QVariantMap &data) = 0;
};
