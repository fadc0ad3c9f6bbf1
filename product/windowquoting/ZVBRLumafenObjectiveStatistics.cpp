/*
 * Keeps a job's window-quoting figures in a map stored in the opportunity's object data under
 * StatisticsKey, and derives cost and sale totals from that map and from the configured rate
 * services. initForModel reads the stored map, or seeds a new one with the default products and
 * stores it. Setters change only the in-memory copy until saveChanges merges the keys changed
 * since the read into what is stored at that moment. Service rates and item-row costs are
 * converted to the primary currency when they are read. A registered step re-expresses every
 * stored job when the primary currency changes.
 */
#include "ZVBRLumafenObjectiveStatistics.h"

#include "GWOpportunity+ZVBR.h"
#include "Logging.h"
#include "GWOpportunity.h"
#include "DLPObjectContext.h"
#include "GWProject.h"
#include "MCUserDefaults+ZVKF.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRCurrency.h"
#include "ZVBRHelper.h"
#include "ZVBRLumafenContractExclusion.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRLumafenInstallationSystem.h"
#include "ZVBRProductService.h"
#include "ZVBRTax.h"

#include <QSet>

namespace {

// Key strings of the stored statistics map. Jobs already saved hold their values under these exact
// names, so a changed string would no longer find them.
const QString NumberOfWindowsKey = QStringLiteral("numberOfWindows");
const QString FrameAreaKey = QStringLiteral("frameArea");
const QString NumberOfGlassPanelsKey = QStringLiteral("numberOfGlassPanels");
const QString GlassAreaKey = QStringLiteral("glassArea");
const QString DoubleGlazedAreaKey = QStringLiteral("doubleGlazedArea");
const QString SingleGlazedAreaKey = QStringLiteral("singleGlazedArea");
const QString AluminiumCostKey = QStringLiteral("aluminiumCostValue");
const QString GlassSupplyCostKey = QStringLiteral("glassSupplyCostValue");
const QString HardwareCostKey = QStringLiteral("hardwareCostValue");
const QString FactoryLabourHoursKey = QStringLiteral("factoryLabourHours");
const QString FramingSystemKey = QStringLiteral("framingInstallationSystemID");
const QString GlazingSystemKey = QStringLiteral("glazingInstallationSystemID");
const QString EnergySystemKey = QStringLiteral("energyInstallationSystemID");
const QString BushfireSystemKey = QStringLiteral("bushfireInstallationSystemID");
const QString AdditionalRowsKey = QStringLiteral("additionalLineItemData");
const QString FlyscreenRowsKey = QStringLiteral("flyscreenLineItemData");
const QString OptionalRowsKey = QStringLiteral("optionalLineItemData");
const QString MarginPercentageKey = QStringLiteral("marginPercentage");
const QString DiscountPercentageKey = QStringLiteral("discountPercentage");
const QString TaxIDKey = QStringLiteral("taxID");
const QString ContractExclusionIDsKey = QStringLiteral("contractExclusionIDs");

// Keys inside each item row's map. Rows also carry the class's RowUnitCostCurrencyKey, which names
// the currency their unitCost is in.
const QString RowProductKey = QStringLiteral("productServiceID");
const QString RowUnitsKey = QStringLiteral("units");
const QString RowUnitCostKey = QStringLiteral("unitCost");

const Decimal Hundred(100);

// A missing key, a null value or anything decimalFromVariant cannot read as a number all count as
// zero.
Decimal decimalOrZero(const QVariant &value)
{
    return decimalFromVariant(value).value_or(Decimal());
}

// A cost of the product in the primary currency; none when its currency has no rate.
std::optional<Decimal> inPrimaryCurrency(const ZVBRProductService &product, const Decimal &cost)
{
    // A product with no currency code is taken to be priced in the primary currency already.
    const QString code = product.currencyCode();
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    if (code.isEmpty() || code == primary)
        return cost;
    // With no rate between the two codes the result is none: rateOf then gives none and rateTimes
    // gives zero, so that product adds nothing to any total.
    const auto converted = ZVBRCurrency::convertedAmount(cost, code, primary);
    if (!converted)
        HLOG(QStringLiteral("The cost of %1 in %2 has no rate to the primary currency")
                 .arg(product.name(), code));
    return converted;
}

// The cost per selling unit of a configured service, in the primary currency; none when it
// is not configured, gone, or in a currency without a rate.
std::optional<Decimal> rateOf(const std::shared_ptr<ZVBRProductService> &service)
{
    if (!service)
        return std::nullopt;
    return inPrimaryCurrency(*service, service->costOfGoodsPerSellingUnit());
}

// For example, a labour rate of 45 in the primary currency and 12 hours give 540. An unconfigured
// service, or one whose currency has no rate, gives zero.
Decimal rateTimes(const std::shared_ptr<ZVBRProductService> &service, const Decimal &quantity)
{
    const std::optional<Decimal> rate = rateOf(service);
    return rate ? *rate * quantity : Decimal();
}

} // namespace

namespace {

// Re-expresses each stored job in the new primary currency. The three material costs are
// multiplied by newPerFormer, the number of new units one former unit buys, and item rows get
// their currency stamped. It stops with a reason at the first job that cannot be handled.
bool rebaseJobs(const ZVBRCurrency::PrimaryCurrencyChange &change, QString *reason)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    // With no object context there are no jobs to change, which counts as success.
    if (!context)
        return true;
    const QString statisticsKey = QString::fromLatin1(ZVBRLumafenObjectiveStatistics::StatisticsKey);
    const QString rowCodeKey = QString::fromLatin1(ZVBRLumafenObjectiveStatistics::RowUnitCostCurrencyKey);
    for (const DLPObjectPtr &object : context->objectsForEntityNamed(QStringLiteral("Opportunity"))) {
        auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(object);
        // Jobs with no statistics map have no budget figures to re-express.
        if (!opportunity
            || zvbrObjectData(*opportunity).value(statisticsKey).typeId() != QMetaType::QVariantMap)
            continue;
        bool withoutRate = false;
        const bool stored = zvbrUpdateObjectData(*opportunity, [&](QVariantMap &data) {
            QVariantMap statistics = data.value(statisticsKey).toMap();
            for (const QString &key : {AluminiumCostKey, GlassSupplyCostKey, HardwareCostKey}) {
                const auto cost = decimalFromVariant(statistics.value(key));
                // Missing or zero costs need no rate, so a job with no material costs passes even
                // when newPerFormer is absent.
                if (!cost || cost->isZero())
                    continue;
                if (!change.newPerFormer) {
                    withoutRate = true;
                    continue;
                }
                // For example, a cost of 200 in the former currency and newPerFormer 1.5 store
                // 300.
                statistics.insert(key, toVariant(*cost * *change.newPerFormer));
            }
            for (const QString &key : {AdditionalRowsKey, FlyscreenRowsKey, OptionalRowsKey}) {
                if (!statistics.contains(key))
                    continue;
                QVariantList rows = statistics.value(key).toList();
                for (QVariant &row : rows) {
                    QVariantMap item = row.toMap();
                    // A row with no code was costed in the former primary currency. Stamping that
                    // code keeps its value, and rowUnitCost converts it on each read. Rows that
                    // already have a code keep it.
                    if (item.value(rowCodeKey).toString().isEmpty())
                        item.insert(rowCodeKey, change.formerCode);
                    row = item;
                }
                statistics.insert(key, rows);
            }
            data.insert(statisticsKey, statistics);
        });
        // A missing rate is reported ahead of a failed save, and either one ends the loop.
        if (withoutRate) {
            if (reason)
                *reason = QStringLiteral("%1 has no rate against %2, so the figures kept in %2 "
                                         "could not be re-expressed in it. Enter how many %1 "
                                         "one %2 buys.")
                              .arg(change.newCode, change.formerCode);
            return false;
        }
        if (!stored) {
            if (reason)
                *reason = QStringLiteral("The job \"%1\" could not be saved.")
                              .arg(opportunity->valueForKey(QStringLiteral("name")).toString());
            return false;
        }
    }
    return true;
}

// A program with window quoting re-expresses its jobs whenever the primary currency changes.
[[maybe_unused]] const bool primaryCurrencyChangeInstalled
    = (ZVBRLumafenObjectiveStatistics::installPrimaryCurrencyChange(), true);

} // namespace

// Registers rebaseJobs as the "window quoting" step of a primary-currency change. The
// namespace-scope initializer above calls this during static initialization.
void ZVBRLumafenObjectiveStatistics::installPrimaryCurrencyChange()
{
    ZVBRCurrency::setPrimaryCurrencyChangeStep(QStringLiteral("window quoting"), rebaseJobs);
}

// model is the object the statistics were asked for, either a project or an opportunity.
// m_opportunity is where the data is read and stored.
ZVBRLumafenObjectiveStatistics::ZVBRLumafenObjectiveStatistics(
    const std::shared_ptr<DLPObject> &model, const std::shared_ptr<GWOpportunity> &opportunity)
    : m_model(model)
    , m_opportunity(opportunity)
{ }

// A project resolves to its opportunity. Anything that is neither, or a project with no
// opportunity, gives nullptr.
std::shared_ptr<ZVBRLumafenObjectiveStatistics>
ZVBRLumafenObjectiveStatistics::initForModel(const std::shared_ptr<DLPObject> &model)
{
    std::shared_ptr<GWOpportunity> opportunity;
    if (auto project = std::dynamic_pointer_cast<GWProject>(model))
        opportunity = project->opportunity();
    else
        opportunity = std::dynamic_pointer_cast<GWOpportunity>(model);
    if (!opportunity)
        return nullptr;

    std::shared_ptr<ZVBRLumafenObjectiveStatistics> statistics(
        new ZVBRLumafenObjectiveStatistics(model, opportunity));
    // For a stored map, the read copy and the working copy start equal, so saveChanges finds
    // nothing to write until a setter runs.
    const QVariant stored = zvbrObjectData(*opportunity).value(QString::fromLatin1(StatisticsKey));
    if (stored.typeId() == QMetaType::QVariantMap) {
        statistics->m_statisticsData = stored.toMap();
        statistics->m_readData = statistics->m_statisticsData;
        return statistics;
    }

    // A new job starts with the default products as additional items.
    QVariantList rows;
    // Product IDs that no longer resolve are skipped. So are products whose currency has no rate,
    // because itemRowForProduct gives no row for them.
    for (const QVariant &id : ZVBRLumafenHelper::defaultProductIDs()) {
        auto product = ZVBRProductService::initWithProductServiceID(id);
        if (!product)
            continue;
        if (auto row = itemRowForProduct(*product)) {
            // Seeded rows show the product's current name.
            row->remove(QStringLiteral("name"));
            rows.append(*row);
        }
    }
    // This setter also rebuilds the contract exclusions, so a new job starts without the
    // exclusions whose product grouping the default rows cover.
    statistics->setAdditionalLineItemData(rows);
    // Made as the job is first shown: refused (a stored entry that cannot be read is left as
    // it is), the statistics are still shown, and the user's first change tells if it fails.
    if (!statistics->saveChanges())
        HLOG(QStringLiteral("The job's first statistics were not stored"));
    return statistics;
}

// zvbrChangedKeys diffs the copy as read against the edited copy, and only that diff is applied to
// the map read inside the update. On failure both copies stay as they were, so the next save tries
// the same changes again.
bool ZVBRLumafenObjectiveStatistics::saveChanges()
{
    // The job may be open in another screen, or for another user, that saved since this copy
    // was read: only what changed here goes over the job as stored now.
    const QVariantMap changes = zvbrChangedKeys(m_readData, m_statisticsData);
    QVariantMap stored;
    if (!zvbrUpdateObjectData(*m_opportunity, [&](QVariantMap &data) {
            stored = data.value(QString::fromLatin1(StatisticsKey)).toMap();
            zvbrApplyChangedKeys(stored, changes);
            data.insert(QString::fromLatin1(StatisticsKey), stored);
        }))
        return false;
    // For example, another screen stored frameArea 20 while aluminium was changed here to 500.
    // What is stored then holds both values, and this copy now reads both.
    m_statisticsData = stored;
    m_readData = stored;
    return true;
}

// ---- Stored values

Decimal ZVBRLumafenObjectiveStatistics::decimalForKey(const QString &key) const
{
    return decimalOrZero(m_statisticsData.value(key));
}

// None removes the key, so the getter falls back to zero, or to the default for the margin.
void ZVBRLumafenObjectiveStatistics::setDecimalForKey(const std::optional<Decimal> &value,
                                                      const QString &key)
{
    if (value)
        m_statisticsData.insert(key, toVariant(*value));
    else
        m_statisticsData.remove(key);
}

Decimal ZVBRLumafenObjectiveStatistics::numberOfWindows() const
{
    return decimalForKey(NumberOfWindowsKey);
}
void ZVBRLumafenObjectiveStatistics::setNumberOfWindows(const std::optional<Decimal> &value)
{
    setDecimalForKey(value, NumberOfWindowsKey);
}
Decimal ZVBRLumafenObjectiveStatistics::frameArea() const
{
    return decimalForKey(FrameAreaKey);
}
void ZVBRLumafenObjectiveStatistics::setFrameArea(const std::optional<Decimal> &value)
{
    setDecimalForKey(value, FrameAreaKey);
}
Decimal ZVBRLumafenObjectiveStatistics::numberOfGlassPanels() const
{
    return decimalForKey(NumberOfGlassPanelsKey);
}
void ZVBRLumafenObjectiveStatistics::setNumberOfGlassPanels(const std::optional<Decimal> &value)
{
    setDecimalForKey(value, NumberOfGlassPanelsKey);
}

Decimal ZVBRLumafenObjectiveStatistics::glassArea() const
{
    return decimalForKey(GlassAreaKey);
}
// Clearing the glass area clears all three areas together. Setting it keeps the single-glazed area
// and derives the double one: glass 30 with single 8 stores double 22.
void ZVBRLumafenObjectiveStatistics::setGlassArea(const std::optional<Decimal> &value)
{
    if (!value) {
        m_statisticsData.remove(GlassAreaKey);
        m_statisticsData.remove(DoubleGlazedAreaKey);
        m_statisticsData.remove(SingleGlazedAreaKey);
        return;
    }
    setDecimalForKey(value, GlassAreaKey);
    setDecimalForKey(glassArea() - singleGlazedArea(), DoubleGlazedAreaKey);
}
Decimal ZVBRLumafenObjectiveStatistics::doubleGlazedArea() const
{
    return decimalForKey(DoubleGlazedAreaKey);
}
void ZVBRLumafenObjectiveStatistics::setDoubleGlazedArea(const std::optional<Decimal> &value)
{
    // The single-glazed area is derived from the glass area. Glass 30 with double 25 stores single
    // 5. Clearing the double area makes all the glass single-glazed.
    setDecimalForKey(value, DoubleGlazedAreaKey);
    setDecimalForKey(glassArea() - doubleGlazedArea(), SingleGlazedAreaKey);
}
Decimal ZVBRLumafenObjectiveStatistics::singleGlazedArea() const
{
    return decimalForKey(SingleGlazedAreaKey);
}
void ZVBRLumafenObjectiveStatistics::setSingleGlazedArea(const std::optional<Decimal> &value)
{
    // The mirror of the double-glazed setter. Clearing the single area makes the whole glass area
    // double-glazed.
    setDecimalForKey(value, SingleGlazedAreaKey);
    setDecimalForKey(glassArea() - singleGlazedArea(), DoubleGlazedAreaKey);
}

Decimal ZVBRLumafenObjectiveStatistics::aluminiumCostValue() const
{
    return decimalForKey(AluminiumCostKey);
}
void ZVBRLumafenObjectiveStatistics::setAluminiumCostValue(const std::optional<Decimal> &value)
{
    setDecimalForKey(value, AluminiumCostKey);
}
Decimal ZVBRLumafenObjectiveStatistics::glassSupplyCostValue() const
{
    return decimalForKey(GlassSupplyCostKey);
}
void ZVBRLumafenObjectiveStatistics::setGlassSupplyCostValue(const std::optional<Decimal> &value)
{
    setDecimalForKey(value, GlassSupplyCostKey);
}
Decimal ZVBRLumafenObjectiveStatistics::hardwareCostValue() const
{
    return decimalForKey(HardwareCostKey);
}
void ZVBRLumafenObjectiveStatistics::setHardwareCostValue(const std::optional<Decimal> &value)
{
    setDecimalForKey(value, HardwareCostKey);
}
Decimal ZVBRLumafenObjectiveStatistics::factoryLabourHours() const
{
    return decimalForKey(FactoryLabourHoursKey);
}
void ZVBRLumafenObjectiveStatistics::setFactoryLabourHours(const std::optional<Decimal> &value)
{
    setDecimalForKey(value, FactoryLabourHoursKey);
}

// ---- Systems

std::shared_ptr<ZVBRLumafenInstallationSystem>
ZVBRLumafenObjectiveStatistics::systemForKey(const QString &key) const
{
    // A missing or null ID gives nullptr without a lookup.
    const QVariant id = m_statisticsData.value(key);
    if (!id.isValid() || id.isNull())
        return nullptr;
    return ZVBRLumafenInstallationSystem::installationSystemWithID(id);
}

void ZVBRLumafenObjectiveStatistics::setSystemForKey(
    const std::shared_ptr<ZVBRLumafenInstallationSystem> &system, const QString &key)
{
    // A system without an ID clears the key, as if no system were given.
    const std::optional<qint64> id = system ? system->installationSystemID() : std::nullopt;
    if (id)
        m_statisticsData.insert(key, *id);
    else
        m_statisticsData.remove(key);
}

std::shared_ptr<ZVBRLumafenInstallationSystem> ZVBRLumafenObjectiveStatistics::framingSystem() const
{
    return systemForKey(FramingSystemKey);
}
void ZVBRLumafenObjectiveStatistics::setFramingSystem(
    const std::shared_ptr<ZVBRLumafenInstallationSystem> &system)
{
    setSystemForKey(system, FramingSystemKey);
}
std::shared_ptr<ZVBRLumafenInstallationSystem> ZVBRLumafenObjectiveStatistics::glazingSystem() const
{
    return systemForKey(GlazingSystemKey);
}
void ZVBRLumafenObjectiveStatistics::setGlazingSystem(
    const std::shared_ptr<ZVBRLumafenInstallationSystem> &system)
{
    setSystemForKey(system, GlazingSystemKey);
}
std::shared_ptr<ZVBRLumafenInstallationSystem> ZVBRLumafenObjectiveStatistics::energySystem() const
{
    return systemForKey(EnergySystemKey);
}
void ZVBRLumafenObjectiveStatistics::setEnergySystem(
    const std::shared_ptr<ZVBRLumafenInstallationSystem> &system)
{
    setSystemForKey(system, EnergySystemKey);
}
std::shared_ptr<ZVBRLumafenInstallationSystem>
ZVBRLumafenObjectiveStatistics::bushfireSystem() const
{
    return systemForKey(BushfireSystemKey);
}
void ZVBRLumafenObjectiveStatistics::setBushfireSystem(
    const std::shared_ptr<ZVBRLumafenInstallationSystem> &system)
{
    setSystemForKey(system, BushfireSystemKey);
}

// ---- Item rows

QVariantList ZVBRLumafenObjectiveStatistics::rowsForKey(const QString &key) const
{
    return m_statisticsData.value(key).toList();
}

// None removes the key, and the getter then answers an empty list.
void ZVBRLumafenObjectiveStatistics::setRowsForKey(const std::optional<QVariantList> &rows,
                                                   const QString &key)
{
    if (rows)
        m_statisticsData.insert(key, *rows);
    else
        m_statisticsData.remove(key);
}

QVariantList ZVBRLumafenObjectiveStatistics::additionalLineItemData() const
{
    return rowsForKey(AdditionalRowsKey);
}
void ZVBRLumafenObjectiveStatistics::setAdditionalLineItemData(
    const std::optional<QVariantList> &rows)
{
    setRowsForKey(rows, AdditionalRowsKey);
    // The additional rows feed refreshContractExclusions, so changing them recomputes which
    // exclusions apply. The optional rows below do not take part in it.
    refreshContractExclusions();
}
QVariantList ZVBRLumafenObjectiveStatistics::flyscreenLineItemData() const
{
    return rowsForKey(FlyscreenRowsKey);
}
void ZVBRLumafenObjectiveStatistics::setFlyscreenLineItemData(
    const std::optional<QVariantList> &rows)
{
    setRowsForKey(rows, FlyscreenRowsKey);
    refreshContractExclusions();
}
QVariantList ZVBRLumafenObjectiveStatistics::optionalLineItemData() const
{
    return rowsForKey(OptionalRowsKey);
}
void ZVBRLumafenObjectiveStatistics::setOptionalLineItemData(
    const std::optional<QVariantList> &rows)
{
    setRowsForKey(rows, OptionalRowsKey);
}

// ---- Margin, discount, tax

Decimal ZVBRLumafenObjectiveStatistics::marginPercentage() const
{
    // With no stored margin, the helper's markup fraction is shown as a percentage: 0.25 gives 25.
    // Once a margin is stored, even 0 is kept.
    if (m_statisticsData.contains(MarginPercentageKey))
        return decimalForKey(MarginPercentageKey);
    return ZVBRLumafenHelper::quoteMarkupPercentage() * Hundred;
}
void ZVBRLumafenObjectiveStatistics::setMarginPercentage(const std::optional<Decimal> &value)
{
    setDecimalForKey(value, MarginPercentageKey);
}
Decimal ZVBRLumafenObjectiveStatistics::discountPercentage() const
{
    return decimalForKey(DiscountPercentageKey);
}
void ZVBRLumafenObjectiveStatistics::setDiscountPercentage(const std::optional<Decimal> &value)
{
    // None stores 0 rather than removing the key, unlike the other decimal setters.
    setDecimalForKey(value.value_or(Decimal()), DiscountPercentageKey);
}

// A stored ID that the lookup does not hold falls back to the default tax, as does a job with no
// tax ID.
std::shared_ptr<ZVBRTax> ZVBRLumafenObjectiveStatistics::tax() const
{
    const QVariant id = m_statisticsData.value(TaxIDKey);
    if (id.isValid() && !id.isNull()) {
        // The lookup answers an empty record for a tax it does not hold.
        if (auto stored = ZVBRTax::taxWithTaxID(id); stored && stored->taxID())
            return stored;
    }
    return ZVBRTax::defaultTax();
}
void ZVBRLumafenObjectiveStatistics::setTax(const std::shared_ptr<ZVBRTax> &tax)
{
    const std::optional<qint64> id = tax ? tax->taxID() : std::nullopt;
    if (id)
        m_statisticsData.insert(TaxIDKey, *id);
    else
        m_statisticsData.remove(TaxIDKey);
}

// ---- Contract exclusions

QVariantList ZVBRLumafenObjectiveStatistics::contractExclusionIDs()
{
    // On the first read without the key, the IDs of all active exclusions are written into the
    // working copy, which is why this method is not const. The next saveChanges stores them. A
    // stored empty list means no exclusion applies, which is not the same as the key being absent.
    if (m_statisticsData.contains(ContractExclusionIDsKey))
        return m_statisticsData.value(ContractExclusionIDsKey).toList();
    QVariantList ids;
    for (const auto &exclusion : ZVBRLumafenContractExclusion::activeExclusions()) {
        if (const auto id = exclusion->exclusionID())
            ids.append(*id);
    }
    m_statisticsData.insert(ContractExclusionIDsKey, ids);
    return ids;
}

void ZVBRLumafenObjectiveStatistics::setContractExclusionIDs(const std::optional<QVariantList> &ids)
{
    // None stores an empty list, so the job then has no exclusions instead of falling back to the
    // active ones.
    m_statisticsData.insert(ContractExclusionIDsKey, ids.value_or(QVariantList()));
}

void ZVBRLumafenObjectiveStatistics::refreshContractExclusions()
{
    // Collects the product groupings of the quoted additional and flyscreen rows. Rows whose
    // product no longer resolves, or has no grouping, add nothing.
    QSet<qint64> quotedGroupings;
    for (const QVariantList &rows : {additionalLineItemData(), flyscreenLineItemData()}) {
        for (const QVariant &row : rows) {
            auto product
                = ZVBRProductService::initWithProductServiceID(row.toMap().value(RowProductKey));
            if (!product)
                continue;
            if (const auto grouping = product->productGroupingID())
                quotedGroupings.insert(*grouping);
        }
    }
    // The list is rebuilt from the active exclusions rather than filtered from the stored one.
    // Every active exclusion is kept unless its grouping is quoted, including those with no
    // grouping. For example, a flyscreen row in grouping 7 drops the exclusion tied to grouping 7.
    QVariantList kept;
    for (const auto &exclusion : ZVBRLumafenContractExclusion::activeExclusions()) {
        const auto grouping = exclusion->productGroupingID();
        if (grouping && quotedGroupings.contains(*grouping))
            continue;
        if (const auto id = exclusion->exclusionID())
            kept.append(*id);
    }
    setContractExclusionIDs(kept);
}

// ---- Cost figures

Decimal ZVBRLumafenObjectiveStatistics::factoryLabourCostValue() const
{
    return rateTimes(ZVBRLumafenHelper::factoryLabourRateService(), factoryLabourHours());
}
Decimal ZVBRLumafenObjectiveStatistics::doubleGlazingCostValue() const
{
    return rateTimes(ZVBRLumafenHelper::doubleGlazingRateService(), doubleGlazedArea());
}
Decimal ZVBRLumafenObjectiveStatistics::singleGlazingCostValue() const
{
    return rateTimes(ZVBRLumafenHelper::singleGlazingRateService(), singleGlazedArea());
}
Decimal ZVBRLumafenObjectiveStatistics::commissioningCostValue() const
{
    // A single unit at the service's rate. The cost is zero when the service is not configured or
    // its currency has no rate.
    return rateOf(ZVBRLumafenHelper::commissioningService()).value_or(Decimal());
}
Decimal ZVBRLumafenObjectiveStatistics::deliveryCostValue() const
{
    return rateOf(ZVBRLumafenHelper::deliveryService()).value_or(Decimal());
}
Decimal ZVBRLumafenObjectiveStatistics::glassDeliveryCostValue() const
{
    return rateOf(ZVBRLumafenHelper::glassDeliveryService()).value_or(Decimal());
}
Decimal ZVBRLumafenObjectiveStatistics::siteMeasureCostValue() const
{
    return rateOf(ZVBRLumafenHelper::siteMeasureService()).value_or(Decimal());
}

// The larger of rate times frame area and the configured minimum, or the minimum when there is no
// rate. A rate of 40 and an area of 12 give 480, so a minimum of 600 gives 600.
Decimal ZVBRLumafenObjectiveStatistics::frameInstallationCostValue() const
{
    const Decimal minimum = ZVBRLumafenHelper::minimumFrameInstallationValue();
    const std::optional<Decimal> rate = rateOf(ZVBRLumafenHelper::frameInstallationRateService());
    if (!rate)
        return minimum;
    const Decimal byArea = *rate * frameArea();
    return byArea > minimum ? byArea : minimum;
}

// The effective rate per unit of frame area. For example, 600 over 12 gives 50. An area of zero or
// less gives zero rather than dividing.
Decimal ZVBRLumafenObjectiveStatistics::calculatedFrameInstallationRate() const
{
    const Decimal area = frameArea();
    if (area.sign() <= 0)
        return Decimal();
    return frameInstallationCostValue() / area;
}

// ---- Totals

std::optional<QVariantMap>
ZVBRLumafenObjectiveStatistics::itemRowForProduct(ZVBRProductService &product,
                                                  QString *refusal)
{
    // The row stores the cost already converted and stamps the primary code, so later rate changes
    // do not alter it. A currency with no rate gives no row and, when asked for, the refusal text.
    const auto cost = inPrimaryCurrency(product, product.costOfGoodsPerSellingUnit());
    if (!cost) {
        if (refusal)
            *refusal = ZVBRCurrency::refusalForAmountsInCurrencyCode(product.currencyCode());
        return std::nullopt;
    }
    return QVariantMap {{RowProductKey, product.productServiceID()},
                        {QStringLiteral("name"), product.name()},
                        {RowUnitsKey, toVariant(product.units())},
                        {RowUnitCostKey, toVariant(*cost)},
                        {QString::fromLatin1(RowUnitCostCurrencyKey),
                         ZVBRCurrency::primaryCurrencyCode()}};
}

// Converts at each read using the row's own code. A row with no code counts as primary. A code
// with no rate is logged and counts as zero.
Decimal ZVBRLumafenObjectiveStatistics::rowUnitCost(const QVariantMap &row)
{
    const Decimal cost = decimalOrZero(row.value(RowUnitCostKey));
    const QString code = row.value(QString::fromLatin1(RowUnitCostCurrencyKey)).toString();
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    if (code.isEmpty() || code == primary)
        return cost;
    if (const auto converted = ZVBRCurrency::convertedAmount(cost, code, primary))
        return *converted;
    HLOG(QStringLiteral("A job's item cost in %1 has no rate to the primary currency").arg(code));
    return Decimal();
}

// Each row adds its unit cost times its units. A row with missing units adds zero.
Decimal ZVBRLumafenObjectiveStatistics::rowsCostTotal(const QVariantList &rows)
{
    Decimal total;
    for (const QVariant &row : rows) {
        const QVariantMap values = row.toMap();
        total += rowUnitCost(values) * decimalOrZero(values.value(RowUnitsKey));
    }
    return total;
}

// Material costs count as entered, while services count through their rates. Frame installation is
// left out here and added only in the install scopes below.
Decimal ZVBRLumafenObjectiveStatistics::primaryCostTotal() const
{
    return aluminiumCostValue() + glassSupplyCostValue() + hardwareCostValue()
        + factoryLabourCostValue() + doubleGlazingCostValue() + singleGlazingCostValue()
        + commissioningCostValue() + deliveryCostValue() + glassDeliveryCostValue()
        + siteMeasureCostValue();
}
Decimal ZVBRLumafenObjectiveStatistics::additionalCostTotal() const
{
    return rowsCostTotal(additionalLineItemData());
}
Decimal ZVBRLumafenObjectiveStatistics::flyscreenCostTotal() const
{
    return rowsCostTotal(flyscreenLineItemData());
}
// The scopes build on one another: primary plus additional items, then flyscreens, then frame
// installation. Optional items are not counted in any scope.
Decimal ZVBRLumafenObjectiveStatistics::supplyWithoutFlyscreensCostTotal() const
{
    return primaryCostTotal() + additionalCostTotal();
}
Decimal ZVBRLumafenObjectiveStatistics::supplyCostTotal() const
{
    return supplyWithoutFlyscreensCostTotal() + flyscreenCostTotal();
}
Decimal ZVBRLumafenObjectiveStatistics::supplyAndInstallWithoutFlyscreensCostTotal() const
{
    return supplyWithoutFlyscreensCostTotal() + frameInstallationCostValue();
}
Decimal ZVBRLumafenObjectiveStatistics::supplyAndInstallCostTotal() const
{
    return supplyCostTotal() + frameInstallationCostValue();
}

// For example, cost 1000 with margin 25 and discount 10 gives 1250, then 1125. Taking the discount
// off the cost instead would give 1150.
Decimal ZVBRLumafenObjectiveStatistics::salePriceForCost(const Decimal &cost) const
{
    // The discount comes off the price after margin.
    const Decimal withMargin = cost + cost * (marginPercentage() / Hundred);
    return withMargin - withMargin * (discountPercentage() / Hundred);
}
Decimal ZVBRLumafenObjectiveStatistics::supplyWithoutFlyscreensSaleTotal() const
{
    return salePriceForCost(supplyWithoutFlyscreensCostTotal());
}
Decimal ZVBRLumafenObjectiveStatistics::supplySaleTotal() const
{
    return salePriceForCost(supplyCostTotal());
}
Decimal ZVBRLumafenObjectiveStatistics::supplyAndInstallWithoutFlyscreensSaleTotal() const
{
    return salePriceForCost(supplyAndInstallWithoutFlyscreensCostTotal());
}
Decimal ZVBRLumafenObjectiveStatistics::supplyAndInstallSaleTotal() const
{
    return salePriceForCost(supplyAndInstallCostTotal());
}

// Empty when the job's tax is missing or its rate is zero or below. Otherwise it is " + " followed
// by the tax's name.
QString ZVBRLumafenObjectiveStatistics::salesTotalTaxString() const
{
    const auto jobTax = tax();
    if (!jobTax || jobTax->rate().sign() <= 0)
        return QString();
    return QStringLiteral(" + %1").arg(jobTax->name());
}
