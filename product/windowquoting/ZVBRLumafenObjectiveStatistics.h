#pragma once

#include "Decimal.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class DLPObject;
class GWOpportunity;
class ZVBRDocument;
class ZVBRLumafenInstallationSystem;
class ZVBRProductService;
class ZVBRTax;

// The measurements and cost inputs of one window job, kept in its opportunity's plug-in data
// under "lumafenStatistics", and every cost and sale figure worked out from them and the
// module's settings. Arithmetic is exact and unrounded; rounding is left to formatters and
// line items. Each screen makes its own instance; nothing is saved but by saveChanges (and
// the seeding of a new job).
//
// An item row (additional, flyscreen and optional items) is a dictionary with
// "productServiceID", "name", "units" and "unitCost"; a missing number counts as 0. The cost
// is in the currency "unitCostCurrencyCode" names (the primary one when it is missing, as
// rows were stored before they named it). A service's rate is its cost converted into the
// primary currency: every figure here is in the primary currency.
class ZVBRLumafenObjectiveStatistics
{
public:
    static constexpr const char *StatisticsKey = "lumafenStatistics";
    static constexpr const char *RowUnitCostCurrencyKey = "unitCostCurrencyCode";

    // A row of the product at its cost per selling unit, converted into the primary currency;
    // nothing, with the reason in `refusal`, when its currency has no rate to convert it.
    static std::optional<QVariantMap> itemRowForProduct(ZVBRProductService &product,
                                                        QString *refusal = nullptr);
    // The row's unit cost in the primary currency (0 when its currency cannot be converted).
    static Decimal rowUnitCost(const QVariantMap &row);

    // Scopes of supply offered when a quote is made from the job.
    static constexpr const char *SupplyOnlyScope = "Supply only";
    static constexpr const char *SupplyOnlyWithFlyscreensScope
        = "Supply only (including flyscreens)";
    static constexpr const char *SupplyAndInstallScope = "Supply and install";
    static constexpr const char *SupplyAndInstallWithFlyscreensScope
        = "Supply and install (including flyscreens)";

    // The job of a host project (its opportunity) or opportunity; nullptr for anything else
    // or a project without an opportunity. A job opened for the first time starts with the
    // settings' default products as additional rows and is saved at once.
    static std::shared_ptr<ZVBRLumafenObjectiveStatistics>
    initForModel(const std::shared_ptr<DLPObject> &model);

    std::shared_ptr<DLPObject> model() const { return m_model; }
    std::shared_ptr<GWOpportunity> opportunity() const { return m_opportunity; }
    const QVariantMap &statisticsData() const { return m_statisticsData; }

    // Writes the dictionary into the opportunity's plug-in data; false when it cannot.
    [[nodiscard]] bool saveChanges();

    // Sets the step that re-expresses every stored job when the primary currency changes:
    // its entered costs, kept in the primary currency, are converted into the new one, and
    // its item rows without a currency keep the former. Installed when window quoting is
    // linked in, and again at class registration.
    static void installPrimaryCurrencyChange();

    // ---- Measurements and entered costs: zero when unset; nullopt removes the key.
    Decimal numberOfWindows() const;
    void setNumberOfWindows(const std::optional<Decimal> &value);
    Decimal frameArea() const;
    void setFrameArea(const std::optional<Decimal> &value);
    Decimal numberOfGlassPanels() const;
    void setNumberOfGlassPanels(const std::optional<Decimal> &value);
    // The glass area splits into single- and double-glazed area: each setter stores its
    // value and sets the other part to the rest (which may come out negative). Clearing the
    // glass area clears all three.
    Decimal glassArea() const;
    void setGlassArea(const std::optional<Decimal> &value);
    Decimal doubleGlazedArea() const;
    void setDoubleGlazedArea(const std::optional<Decimal> &value);
    Decimal singleGlazedArea() const;
    void setSingleGlazedArea(const std::optional<Decimal> &value);
    Decimal aluminiumCostValue() const;
    void setAluminiumCostValue(const std::optional<Decimal> &value);
    Decimal glassSupplyCostValue() const;
    void setGlassSupplyCostValue(const std::optional<Decimal> &value);
    Decimal hardwareCostValue() const;
    void setHardwareCostValue(const std::optional<Decimal> &value);
    Decimal factoryLabourHours() const;
    void setFactoryLabourHours(const std::optional<Decimal> &value);

    // ---- Systems: nullptr when unset or the record is gone; nullptr removes.
    std::shared_ptr<ZVBRLumafenInstallationSystem> framingSystem() const;
    void setFramingSystem(const std::shared_ptr<ZVBRLumafenInstallationSystem> &system);
    std::shared_ptr<ZVBRLumafenInstallationSystem> glazingSystem() const;
    void setGlazingSystem(const std::shared_ptr<ZVBRLumafenInstallationSystem> &system);
    std::shared_ptr<ZVBRLumafenInstallationSystem> energySystem() const;
    void setEnergySystem(const std::shared_ptr<ZVBRLumafenInstallationSystem> &system);
    std::shared_ptr<ZVBRLumafenInstallationSystem> bushfireSystem() const;
    void setBushfireSystem(const std::shared_ptr<ZVBRLumafenInstallationSystem> &system);

    // ---- Item rows: copies (empty when unset); nullopt removes. Giving back additional or
    // flyscreen rows recomputes the contract exclusions.
    QVariantList additionalLineItemData() const;
    void setAdditionalLineItemData(const std::optional<QVariantList> &rows);
    QVariantList flyscreenLineItemData() const;
    void setFlyscreenLineItemData(const std::optional<QVariantList> &rows);
    QVariantList optionalLineItemData() const;
    void setOptionalLineItemData(const std::optional<QVariantList> &rows);

    // ---- Margin, discount, tax (percentages: 35 stands for 35 %).
    // The stored margin, else the settings' quote markup × 100 (not stored), else 0.
    Decimal marginPercentage() const;
    void setMarginPercentage(const std::optional<Decimal> &value);
    Decimal discountPercentage() const;
    // nullopt stores 0.
    void setDiscountPercentage(const std::optional<Decimal> &value);
    // The stored tax while it exists, else the default tax (nullptr when there is none).
    std::shared_ptr<ZVBRTax> tax() const;
    void setTax(const std::shared_ptr<ZVBRTax> &tax);

    // ---- Contract exclusions
    // The stored IDs; when none are stored, every active exclusion's ID (stored, not saved).
    QVariantList contractExclusionIDs();
    // nullopt stores an empty list.
    void setContractExclusionIDs(const std::optional<QVariantList> &ids);
    // The active exclusions whose grouping no additional or flyscreen row's product belongs
    // to, in name order. Not saved.
    void refreshContractExclusions();

    // ---- Cost figures (rates are the configured services' cost per selling unit; a
    // service that is not configured or not found costs nothing).
    Decimal factoryLabourCostValue() const;
    Decimal singleGlazingCostValue() const;
    Decimal doubleGlazingCostValue() const;
    Decimal commissioningCostValue() const;
    Decimal deliveryCostValue() const;
    Decimal glassDeliveryCostValue() const;
    Decimal siteMeasureCostValue() const;
    // The greater of rate × frame area and the settings' minimum (the minimum without a rate).
    Decimal frameInstallationCostValue() const;
    // The frame installation cost per unit of frame area; 0 without a frame area.
    Decimal calculatedFrameInstallationRate() const;

    // ---- Totals
    Decimal primaryCostTotal() const;
    Decimal additionalCostTotal() const;
    Decimal flyscreenCostTotal() const;
    Decimal supplyWithoutFlyscreensCostTotal() const;
    Decimal supplyCostTotal() const;
    Decimal supplyAndInstallWithoutFlyscreensCostTotal() const;
    Decimal supplyAndInstallCostTotal() const;
    // Cost plus margin, less the discount on that price; tax is not included.
    Decimal salePriceForCost(const Decimal &cost) const;
    Decimal supplyWithoutFlyscreensSaleTotal() const;
    Decimal supplySaleTotal() const;
    Decimal supplyAndInstallWithoutFlyscreensSaleTotal() const;
    Decimal supplyAndInstallSaleTotal() const;
    // " + <tax name>" when the job's tax has a rate above 0; null otherwise.
    QString salesTotalTaxString() const;

    // ---- Quote generation
    // Asks for the scope of supply, then adds the job's lines to the document and gives
    // every line of the document the job's markup, tax and discount; saves. Nothing for no
    // document.
    void createAndAddLineItemsForDocument(const std::shared_ptr<ZVBRDocument> &document);
    // The same for a scope already chosen (one of the scope titles above).
    void createAndAddLineItemsForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                          const QString &scope);
    // "New quote from job statistics...": a new quote for the opportunity, filled from its
    // job as above (the scope is asked for); nullptr when no quote could be made.
    static std::shared_ptr<ZVBRDocument>
    createQuoteFromJobStatistics(const std::shared_ptr<GWOpportunity> &opportunity);

private:
    ZVBRLumafenObjectiveStatistics(const std::shared_ptr<DLPObject> &model,
                                   const std::shared_ptr<GWOpportunity> &opportunity);

    Decimal decimalForKey(const QString &key) const;
    void setDecimalForKey(const std::optional<Decimal> &value, const QString &key);
    QVariantList rowsForKey(const QString &key) const;
    void setRowsForKey(const std::optional<QVariantList> &rows, const QString &key);
    std::shared_ptr<ZVBRLumafenInstallationSystem> systemForKey(const QString &key) const;
    void setSystemForKey(const std::shared_ptr<ZVBRLumafenInstallationSystem> &system,
                         const QString &key);
    static Decimal rowsCostTotal(const QVariantList &rows);

    std::shared_ptr<DLPObject> m_model;
    std::shared_ptr<GWOpportunity> m_opportunity;
    QVariantMap m_statisticsData;
    // The job as last read or saved here: a save writes only what differs from it.
    QVariantMap m_readData;
};
