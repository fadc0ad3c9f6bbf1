/*
 * Builds the module's preference panel group and reads and writes its settings dictionary, stored
 * under LumafenPreferenceDataKey in the user defaults from mcUserDefaults(). Each getter calls
 * lumafenPreferenceData() afresh and takes one key from it, either converting the value to a
 * Decimal or resolving it as a product ID through ZVBRProductService. setLumafenPreferenceData
 * replaces the whole dictionary. saveLumafenPreferenceData merges only the changed keys into what
 * is stored at the moment of writing.
 */
#include "ZVBRLumafenHelper.h"

#include "MCUserDefaults+ZVKF.h"

#include "Decimal.h"
#include "MCUserDefaults.h"
#include "ZVBRPreferenceItem.h"
#include "ZVBRProductService.h"

QList<ZVBRPreferenceItemPtr> ZVBRLumafenHelper::preferenceItems()
{
    // The table's order is the order of the panels within the group.
    static const struct
    {
        const char *className;
        const char *title;
    } panels[] = {
        {"ZVBRLumafenPreferenceViewController", "Job Settings"},
        {"ZVBRLumafenInstallationSystemSummaryViewController", "Systems & Ratings"},
        {"ZVBRLumafenContractExclusionPreferenceView", "Contract Exclusions"},
        {"ZVBRLumafenDefaultAdditionalItemsViewController", "Default Additional Items"},
    };
    QList<ZVBRPreferenceItemPtr> children;
    for (const auto &panel : panels) {
        const QString className = QString::fromLatin1(panel.className);
        // Each panel class name is registered with its title before an item is made for it.
        ZVBRPreferenceItem::registerPreferencePanelClass(className, QString::fromUtf8(panel.title));
        children.append(ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(className));
    }
    auto group = ZVBRPreferenceItem::create(QStringLiteral("ZVBR_LumafenGroup"),
                                            QStringLiteral("Lumafen Settings"));
    group->setChildItems(children);
    return {group};
}

QVariantMap ZVBRLumafenHelper::lumafenPreferenceData()
{
    const MCUserDefaults *defaults = mcUserDefaults();
    // With no user defaults, an empty map comes back, so every getter below reads its key as
    // unset.
    if (!defaults)
        return {};
    return defaults->dictionaryForKey(QString::fromLatin1(LumafenPreferenceDataKey));
}

bool ZVBRLumafenHelper::setLumafenPreferenceData(const QVariantMap &data)
{
    MCUserDefaults *defaults = mcUserDefaults();
    if (!defaults)
        return false;
    return defaults->setObject(data, QString::fromLatin1(LumafenPreferenceDataKey));
}

bool ZVBRLumafenHelper::saveLumafenPreferenceData(const QVariantMap &data, QVariantMap &base)
{
    MCUserDefaults *defaults = mcUserDefaults();
    if (!defaults)
        return false;
    // The changes are the keys in which the caller's edited copy differs from the copy it read.
    // Keys the caller didn't touch therefore never overwrite what is stored.
    const QVariantMap changes = zvbrChangedKeys(base, data);
    QVariantMap stored;
    // The closure receives the dictionary as stored now, applies only those changes to it, and
    // captures the result.
    if (!zvbrUpdateDictionaryForKey(*defaults, QString::fromLatin1(LumafenPreferenceDataKey),
                                    [&](QVariantMap &dictionary) {
                                        zvbrApplyChangedKeys(dictionary, changes);
                                        stored = dictionary;
                                    }))
        return false;
    // base is replaced only after a successful update; on failure the caller's base is left as it
    // was.
    base = stored;
    return true;
}

Decimal ZVBRLumafenHelper::decimalForKey(const char *key)
{
    // A missing or non-numeric value falls back to a default-constructed Decimal.
    return decimalFromVariant(lumafenPreferenceData().value(QString::fromLatin1(key)))
        .value_or(Decimal());
}

Decimal ZVBRLumafenHelper::quoteMarkupPercentage()
{
    return decimalForKey(QuoteMarkupPercentageKey);
}

Decimal ZVBRLumafenHelper::minimumFrameInstallationValue()
{
    return decimalForKey(MinimumFrameInstallationValueKey);
}

std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::productForKey(const char *key)
{
    const QVariant id = lumafenPreferenceData().value(QString::fromLatin1(key));
    // An absent key (invalid) or a null value answers nullptr without any product lookup.
    if (!id.isValid() || id.isNull())
        return nullptr;
    return ZVBRProductService::initWithProductServiceID(id);
}

std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::aluminiumProduct()
{
    return productForKey(AluminiumProductKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::glassSupplyProduct()
{
    return productForKey(GlassSupplyProductKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::hardwareProduct()
{
    return productForKey(HardwareProductKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::frameInstallationRateService()
{
    return productForKey(FrameInstallationRateServiceKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::factoryLabourRateService()
{
    return productForKey(FactoryLabourRateServiceKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::singleGlazingRateService()
{
    return productForKey(SingleGlazingRateServiceKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::doubleGlazingRateService()
{
    return productForKey(DoubleGlazingRateServiceKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::commissioningService()
{
    return productForKey(CommissioningServiceKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::deliveryService()
{
    return productForKey(DeliveryServiceKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::glassDeliveryService()
{
    return productForKey(GlassDeliveryServiceKey);
}
std::shared_ptr<ZVBRProductService> ZVBRLumafenHelper::siteMeasureService()
{
    return productForKey(SiteMeasureServiceKey);
}

QVariant ZVBRLumafenHelper::flyscreenProductGroupingID()
{
    // Returned as stored, with no conversion.
    return lumafenPreferenceData().value(QString::fromLatin1(FlyscreenProductGroupingIDKey));
}

QVariantList ZVBRLumafenHelper::defaultProductIDs()
{
    // A missing key's invalid QVariant converts to an empty list.
    return lumafenPreferenceData().value(QString::fromLatin1(DefaultProductIDsKey)).toList();
}
