/*
 * Keeps named sets of line items as configuration records and copies them into documents. Each set
 * holds a name, a display order and a list of component maps, one per line. componentForLineItem
 * fills a map with the line's units, texts, amounts and currency codes, and
 * createNewLineItemSetWithName saves these maps in a new record. insertLineItemsIntoDocument
 * checks every component before it makes any line, then builds one line per map.
 * addLineItemSetToDocument wraps that and saves the object context afterwards. All sets share one
 * store, whose next ID is the highest stored ID plus one.
 */
#include "ZVBRLineItemSet.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWLineItem.h"
#include "Logging.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductService.h"

namespace {

const QString NameKey = QStringLiteral("name");
const QString DisplayOrderKey = QStringLiteral("displayOrder");
const QString ComponentDataKey = QStringLiteral("componentData");

const QString ProductServiceIDKey = QStringLiteral("productServiceID");
const QString UnitsKey = QStringLiteral("units");
// Same text as NameKey, but this one is read inside a component map, not from the set's own
// record.
const QString LineNameKey = QStringLiteral("name");
const QString DetailsKey = QStringLiteral("details");
const QString NotesKey = QStringLiteral("notes");
const QString CostKey = QStringLiteral("costOfGoods");
const QString CostCodeKey = QStringLiteral("costOfGoodsCurrencyCode");
const QString MarkupKey = QStringLiteral("markup");
const QString SalePriceKey = QStringLiteral("salePrice");
const QString SalePriceCodeKey = QStringLiteral("salePriceCurrencyCode");
const QString SalePriceRateKey = QStringLiteral("salePriceCurrencyRate");
const QString DiscountKey = QStringLiteral("discount");
const QString FreightKey = QStringLiteral("freight");
const QString FreightCodeKey = QStringLiteral("freightCurrencyCode");

// A function-local static: it is built on the first call and shared by every constructor and
// static method here, so all sets read and write the same store.
const ZVBRConfigurationRecordStore &lineItemSetStore()
{
    static const ZVBRConfigurationRecordStore store(ZVBRLineItemSet::LineItemSetDataKey, "lineItemSetID",
                                                    ZVBRConfigurationRecordStore::NextIDRule::HighestPlusOne);
    return store;
}

// A null string is left out of the map, and reading it back with toString gives an empty string;
// an empty but non-null string is still stored.
void putText(QVariantMap &component, const QString &key, const QString &value)
{
    if (!value.isNull())
        component.insert(key, value);
}

std::optional<Decimal> decimalAt(const QVariantMap &component, const QString &key)
{
    return decimalFromVariant(component.value(key));
}

// The rate a saved sale price converts at: the one it was saved at, else the rate of its
// currency (the last one of a currency made inactive); 1 for a component saved without a
// currency, which holds a primary price. Nothing when its currency has no rate at all.
std::optional<Decimal> salePriceRate(const QVariantMap &component)
{
    // A saved rate is used only when it is positive: a saved 1.25 returns 1.25, while a saved 0
    // falls through to the checks below.
    std::optional<Decimal> rate = decimalAt(component, SalePriceRateKey);
    if (rate && rate->sign() > 0)
        return rate;
    if (!component.contains(SalePriceCodeKey))
        return Decimal(1);
    rate = ZVBRCurrency::rateForCurrencyCode(component.value(SalePriceCodeKey).toString());
    // A current rate that is missing or not positive gives nothing, and refusalForComponent then
    // refuses the component.
    return rate && rate->sign() > 0 ? rate : std::nullopt;
}

// Why the component's amounts cannot be kept in their currencies; empty when they can.
QString refusalForComponent(const QVariantMap &component, ZVBRDocument &document)
{
    // The product is looked up only when the component carries an ID; otherwise refusalForNewLine
    // gets a null product.
    const auto product = component.contains(ProductServiceIDKey)
        ? ZVBRProductService::initWithProductServiceID(component.value(ProductServiceIDKey))
        : nullptr;
    QString refusal = ZVBRLineItem::refusalForNewLine(document, product.get());
    // Checks run in order and the first refusal wins. The cost code is checked only when both the
    // cost and its code were saved.
    if (refusal.isEmpty() && component.contains(CostKey) && component.contains(CostCodeKey))
        refusal = ZVBRCurrency::refusalForAmountsInCurrencyCode(
            component.value(CostCodeKey).toString());
    if (refusal.isEmpty() && component.contains(FreightCodeKey))
        refusal = ZVBRCurrency::refusalForAmountsInCurrencyCode(
            component.value(FreightCodeKey).toString());
    if (refusal.isEmpty() && !salePriceRate(component))
        refusal = ZVBRCurrency::refusalForAmountsInCurrencyCode(
            component.value(SalePriceCodeKey).toString());
    return refusal;
}

} // namespace

ZVBRLineItemSet::ZVBRLineItemSet()
    : ZVBRConfigurationRecord(lineItemSetStore(), nullptr)
{ }

ZVBRLineItemSet::ZVBRLineItemSet(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(lineItemSetStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRLineItemSet> ZVBRLineItemSet::initForLineItemSetID(const QVariant &lineItemSetID)
{
    // An ID that gives no key returns null without reading the store.
    const QString key = ZVBRConfigurationRecordStore::keyForID(lineItemSetID);
    if (key.isEmpty())
        return nullptr;
    return std::make_shared<ZVBRLineItemSet>(lineItemSetStore().entryForKey(key));
}

qint64 ZVBRLineItemSet::nextLineItemSetID()
{
    return lineItemSetStore().nextID();
}

QList<std::shared_ptr<ZVBRLineItemSet>> ZVBRLineItemSet::lineItemSets()
{
    QList<std::shared_ptr<ZVBRLineItemSet>> sets;
    for (const QVariantMap &entry : lineItemSetStore().entries())
        sets.append(std::make_shared<ZVBRLineItemSet>(entry));
    sortByDisplayOrder(sets);
    return sets;
}

QString ZVBRLineItemSet::name() const
{
    return stringValue(NameKey);
}
void ZVBRLineItemSet::setName(const QString &name)
{
    setStringValue(NameKey, name);
}
qint64 ZVBRLineItemSet::displayOrder() const
{
    // A record without a stored order reads as 0.
    return intValue(DisplayOrderKey, 0);
}
void ZVBRLineItemSet::setDisplayOrder(qint64 order)
{
    setIntValue(DisplayOrderKey, order);
}
QVariantList ZVBRLineItemSet::componentData() const
{
    return valueForKey(ComponentDataKey).toList();
}
void ZVBRLineItemSet::setComponentData(const QVariantList &components)
{
    setValueForKey(components, ComponentDataKey);
}

bool ZVBRLineItemSet::saveChanges()
{
    return saveRecord();
}

bool ZVBRLineItemSet::deleteObject()
{
    // A set with no ID cannot be removed from the store, so this returns false.
    if (!lineItemSetID())
        return false;
    return lineItemSetStore().removeEntry(recordKey());
}

QVariantMap ZVBRLineItemSet::componentForLineItem(ZVBRLineItem &line)
{
    QVariantMap component;
    const QVariant productID = line.productServiceID();
    // Invalid or null product IDs are left out, so the line made from this map later gets no
    // product.
    if (productID.isValid() && !productID.isNull())
        component.insert(ProductServiceIDKey, productID);
    component.insert(UnitsKey, toVariant(line.units()));
    putText(component, LineNameKey, line.name());
    putText(component, DetailsKey, line.details());
    putText(component, NotesKey, line.notes());
    component.insert(CostKey, toVariant(line.costOfGoods()));
    component.insert(CostCodeKey, line.costOfGoodsCurrencyCode());
    // Markup is stored only when the line has one; without it, insertLineItemsIntoDocument carries
    // the saved sale price over instead.
    if (const auto markup = line.markup())
        component.insert(MarkupKey, toVariant(*markup));
    component.insert(SalePriceKey, toVariant(line.salePrice()));
    component.insert(SalePriceCodeKey, line.salesCurrencyCode());
    // The rate is stored with the price, so salePriceRate later converts at the rate in force when
    // the set was saved.
    component.insert(SalePriceRateKey, toVariant(line.cachedSalesCurrencyRate()));
    component.insert(DiscountKey, toVariant(line.discount()));
    component.insert(FreightKey, toVariant(line.freight()));
    component.insert(FreightCodeKey, line.freightCurrencyCode());
    return component;
}

std::shared_ptr<ZVBRLineItemSet>
ZVBRLineItemSet::createNewLineItemSetWithName(const QString &name, const QList<std::shared_ptr<ZVBRLineItem>> &lineItems)
{
    auto set = std::make_shared<ZVBRLineItemSet>();
    set->setName(name);
    QVariantList components;
    for (const auto &line : lineItems) {
        // Null entries in the list are skipped and make no component.
        if (line)
            components.append(componentForLineItem(*line));
    }
    set->setComponentData(components);
    // If the record cannot be saved, no set is returned, even though the set was built in memory.
    if (!set->saveChanges())
        return nullptr;
    return set;
}

QList<std::shared_ptr<ZVBRLineItem>>
ZVBRLineItemSet::addLineItemSetToDocument(const std::shared_ptr<ZVBRDocument> &document) const
{
    const auto added = insertLineItemsIntoDocument(document);
    // The context is fetched only for a non-null document. A failed save is only logged, and the
    // lines are still returned.
    if (DLPObjectContext *context = document ? ZVBRHelper::objectContext() : nullptr) {
        QString error;
        if (!context->saveChanges(&error))
            HLOG(QStringLiteral("error: %1").arg(error));
    }
    return added;
}

QList<std::shared_ptr<ZVBRLineItem>>
ZVBRLineItemSet::insertLineItemsIntoDocument(const std::shared_ptr<ZVBRDocument> &document) const
{
    QList<std::shared_ptr<ZVBRLineItem>> added;
    // A null document adds nothing and returns an empty list.
    if (!document)
        return added;
    // The whole set or nothing: a line whose amounts could only be read in another currency
    // is not made, and the user is told why.
    for (const QVariant &entry : componentData()) {
        // Entries that are not maps are skipped here just as in the building loop below, so both
        // passes look at the same components.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        if (const QString refusal = refusalForComponent(entry.toMap(), *document);
            !refusal.isEmpty()) {
            zvbrRunAlert(zvbrAlertWithTitle(
                QStringLiteral("Vendamo"),
                QStringLiteral("The set \"%1\" was not added. %2").arg(name(), refusal),
                {QStringLiteral("OK")}));
            // Returns the empty list: the check runs before any line is made, so a refused set
            // leaves the document unchanged.
            return added;
        }
    }
    for (const QVariant &entry : componentData()) {
        // Only a saved line's dictionary makes a line: anything else a damaged store left in
        // the list would add a blank one.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap component = entry.toMap();
        auto line = ZVBRLineItem::createLineItemForDocument(document, component.value(ProductServiceIDKey));
        // If a line cannot be created for a component, that component is skipped and the rest are
        // still added.
        if (!line)
            continue;
        // Missing or unreadable units become 0; discount and freight below follow the same rule.
        line->setUnits(decimalAt(component, UnitsKey).value_or(Decimal(0)));
        line->setName(component.value(LineNameKey).toString());
        line->setDetails(component.value(DetailsKey).toString());
        line->setNotes(component.value(NotesKey).toString());
        const auto markup = decimalAt(component, MarkupKey);
        if (const auto cost = decimalAt(component, CostKey)) {
            // Checked above: the cost keeps the currency it was saved in (a component saved
            // without one holds a primary cost).
            const QString code = component.contains(CostCodeKey)
                ? component.value(CostCodeKey).toString()
                : ZVBRCurrency::primaryCurrencyCode();
            (void)line->setCostOfGoods(*cost, code);
            if (markup)
                line->setMarkup(*markup);
        }
        // Without a cost, or without a markup to work the price out from (a line whose cost
        // was 0), the saved price is carried over in the new document's currency.
        if (!component.contains(CostKey) || !markup) {
            // Worked example: a price of 100 saved at rate 2 is 50 in the primary currency, and in
            // a document whose line rate is 1.5 it becomes 75. A missing rate divides by 1,
            // although the first pass has already refused that case.
            const Decimal price = decimalAt(component, SalePriceKey).value_or(Decimal(0));
            line->setSalePrice(price / salePriceRate(component).value_or(Decimal(1))
                               * line->cachedSalesCurrencyRate());
        }
        line->setDiscount(decimalAt(component, DiscountKey).value_or(Decimal(0)));
        // The currency first: changing it afterwards would convert the amount.
        if (component.contains(FreightCodeKey))
            (void)line->setFreightCurrencyCode(
                component.value(FreightCodeKey).toString()); // checked above
        line->setFreight(decimalAt(component, FreightKey).value_or(Decimal(0)));
        line->saveToConnectorMap();
        added.append(line);
    }
    return added;
}
