// Line creation and the line's money arithmetic in its three currencies.
#include "ZVBRLineItem.h"
#include "ZVBRRefusedSave.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductService.h"
#include "ZVBRRoundingHandler.h"
#include "ZVBRTax.h"

#include <algorithm>

namespace {

const QString CostCodeKey = QStringLiteral("costOfGoodsCurrencyCode");
const QString CostRateKey = QStringLiteral("cachedCostOfGoodsCurrencyRate");
const QString SalesCodeKey = QStringLiteral("salesCurrencyCode");
const QString SalesRateKey = QStringLiteral("cachedSalesCurrencyRate");
const QString FreightCodeKey = QStringLiteral("freightCurrencyCode");
const QString FreightRateKey = QStringLiteral("cachedFreightCurrencyRate");
// The rate keys re-expressed against a new primary currency: kept at full precision, since
// rounding a rate against the new primary to the rate places could move every figure (a rate
// per yen has few significant digits at four places). A rate written anew leaves the list.
const QString ExactRatesKey = QStringLiteral("exactCurrencyRates");
const QString CostKey = QStringLiteral("costOfGoods");
const QString SalePriceKey = QStringLiteral("salePrice");
const QString FreightKey = QStringLiteral("freight");
const QString TaxIDKey = QStringLiteral("taxID");

// An amount in the currency, to that currency's own places (the primary's for an empty code).
Decimal RD(const Decimal &value, const QString &currencyCode)
{
    return ZVBRLocalHelper::roundingHandlerForCurrencyCode(currencyCode).round(value);
}

const QString InPrimary;

void logNoRate(const QString &code)
{
    HLOG(QStringLiteral("No active currency rate for %1...").arg(code));
}

// Whether an amount can be kept in the currency; a refusal is logged with its reason.
bool acceptsAmounts(const QString &code)
{
    const QString refusal = ZVBRCurrency::refusalForAmountsInCurrencyCode(code);
    if (refusal.isEmpty())
        return true;
    HLOG(refusal);
    return false;
}

std::optional<Decimal> positive(const QVariant &value)
{
    const auto number = decimalFromVariant(value);
    if (!number || number->sign() <= 0)
        return std::nullopt;
    return number;
}

} // namespace

// ---- Creation

std::shared_ptr<ZVBRLineItem> ZVBRLineItem::createLineItemForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                                                      const std::shared_ptr<ZVBRProductService> &product)
{
    if (!document || !document->estimate())
        return nullptr;
    // A line priced in a currency without a rate could only be read as another currency:
    // it is not made, and the user is told why.
    const QString refusal = refusalForNewLine(*document, product.get());
    if (!refusal.isEmpty()) {
        zvbrRunAlert(
            zvbrAlertWithTitle(QStringLiteral("Vendamo"), refusal, {QStringLiteral("OK")}));
        return nullptr;
    }
    return makeLineItemForDocument(document, product);
}

std::shared_ptr<ZVBRLineItem>
ZVBRLineItem::makeLineItemForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                      const std::shared_ptr<ZVBRProductService> &product)
{
    if (!document || !document->estimate())
        return nullptr;
    DLPObjectContext *context = document->estimate()->objectContext();
    if (!context)
        return nullptr;
    auto host = context->create<GWLineItem>(QStringLiteral("LineItem"));
    if (!host)
        return nullptr;
    // Below every line the document has, in whatever order the user has put them: every way
    // of adding a line comes here.
    qint64 lastOrder = -1;
    for (const auto &other : document->estimate()->lineItems())
        if (const auto wrapper = initWithLineItem(other))
            lastOrder = std::max(lastOrder, wrapper->lineItemOrder());
    document->estimate()->addToLineItems(host);
    auto line = initWithLineItem(host); // saves until the line has its key
    if (!line)
        return nullptr;
    line->setLineItemOrder(lastOrder + 1);

    const unsigned type = document->documentTypeCode();
    line->setDocumentTypeCode(int(type));
    // Checked by the caller; a copy's currencies are then taken from what it copies.
    (void)line->setSalesCurrencyCode(document->currencyCode());
    QVariant locationTax;
    if (auto opportunity = document->estimate()->opportunity()) {
        if (auto location = zvbrLocation(*opportunity)) {
            if (auto tax = location->defaultTax(); tax && tax->taxID())
                locationTax = QVariant::fromValue(*tax->taxID());
        }
    }
    line->setTaxID(locationTax);

    if (product) {
        host->setProductServiceID(product->productServiceID());
        host->setName(product->name());
        host->setDetails(product->details());
        host->setTypeCode(product->typeCode());
        host->setIdCode(product->idCode());
        host->setModelCode(product->modelCode());
        host->setSku(product->sku());
        host->setUpc(product->upc());
        line->setNotes(product->comment());
        host->setAccountNumber(product->salesAccountCode());
        (void)line->setCostOfGoodsCurrencyCode(product->currencyCode());
        if (type == ZVBRDocument::SupplierOrder) {
            host->setUnits(product->reorderQty());
            line->setCostOfGoods(product->buyPriceForBuyingUnitQuantity(product->reorderQty()));
            line->setMarkup(Decimal(0));
            host->setIdCode(product->supplierProductCode());
            host->setAccountNumber(product->cogsAccountCode());
        } else {
            const Decimal units = product->units();
            host->setUnits(units);
            const Decimal cost = product->costOfGoodsForSellingUnitQuantity(units);
            line->setCostOfGoods(cost);
            if (cost.sign() > 0) {
                if (auto percentage = product->salesMarkupPercentageForQuantity(units))
                    line->setMarkup(*percentage * Decimal::fromParts(1, -2));
            } else {
                line->setSalePrice(line->roundedUnitPrice(product->salePrice() / line->cachedCostOfGoodsCurrencyRate()
                                                              * line->cachedSalesCurrencyRate(),
                                                          line->salesCurrencyCode()));
            }
        }
        if (product->isTaxExempt()) {
            if (auto exempt = ZVBRTax::exemptTax(); exempt && exempt->taxID())
                line->setTaxID(QVariant::fromValue(*exempt->taxID()));
        }
    } else {
        host->setUnits(Decimal(1));
        (void)line->setCostOfGoodsCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
    }
    // Made at cost, as a supplier order's line is priced (whatever the price given).
    if (type == ZVBRDocument::SupplierOrder)
        line->setSalePrice(std::nullopt);
    line->takeDocumentWarehouse(*document);
    line->saveToConnectorMap();
    return line;
}

std::shared_ptr<ZVBRLineItem> ZVBRLineItem::createLineItemForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                                                      const QVariant &productServiceID)
{
    return createLineItemForDocument(document, ZVBRProductService::initWithProductServiceID(productServiceID));
}

std::shared_ptr<ZVBRLineItem> ZVBRLineItem::createCustomLineItemForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                                                            qint64 typeCode)
{
    auto line = createLineItemForDocument(document, std::shared_ptr<ZVBRProductService>());
    if (line)
        line->setTypeCode(typeCode);
    return line;
}

QList<std::shared_ptr<ZVBRLineItem>>
ZVBRLineItem::createLineItemsFromSupplierOrderLineItemData(const QVariantList &entries,
                                                           const std::shared_ptr<ZVBRDocument> &document)
{
    QList<std::shared_ptr<ZVBRLineItem>> lines;
    for (const QVariant &entry : entries) {
        const QVariantMap data = entry.toMap();
        auto product = KVC::unwrap<ZVBRProductService>(data.value(QStringLiteral("productService")));
        auto line = createLineItemForDocument(document, product);
        if (!line)
            continue;
        const Decimal units = decimalFromVariant(data.value(QStringLiteral("units"))).value_or(Decimal());
        line->setUnits(units);
        if (product)
            (void)line->setCostOfGoods(product->buyPriceForBuyingUnitQuantity(units),
                                       product->currencyCode()); // the line was made in it
        lines.append(line);
    }
    return lines;
}

QString ZVBRLineItem::refusalForNewLine(ZVBRDocument &document, const ZVBRProductService *product)
{
    QString refusal = ZVBRCurrency::refusalForAmountsInCurrencyCode(document.currencyCode());
    if (refusal.isEmpty() && product)
        refusal = product->refusalForPricing();
    return refusal;
}

std::shared_ptr<ZVBRProductService> ZVBRLineItem::productService() const
{
    if (!m_lineItem->productServiceID().isValid())
        return nullptr;
    return ZVBRProductService::initWithProductService(m_lineItem->productService());
}

bool ZVBRLineItem::isSupplierOrderLine() const
{
    return documentTypeCode() == int(ZVBRDocument::SupplierOrder);
}

// ---- Currencies

QString ZVBRLineItem::storedCode(const QString &key, const std::function<QString()> &fallback)
{
    const QString stored = m_objectData.value(key).toString();
    if (!stored.isEmpty())
        return stored;
    // Reading writes nothing: the default is kept in this copy, stored with its next write.
    const QString code = fallback();
    setValueInData(code, key, false);
    return code;
}

QString ZVBRLineItem::costOfGoodsCurrencyCode()
{
    return storedCode(CostCodeKey, [] { return ZVBRCurrency::primaryCurrencyCode(); });
}
QString ZVBRLineItem::freightCurrencyCode()
{
    return storedCode(FreightCodeKey, [] { return ZVBRCurrency::primaryCurrencyCode(); });
}
QString ZVBRLineItem::salesCurrencyCode()
{
    return storedCode(SalesCodeKey, [this] {
        auto owner = document();
        return owner ? owner->currencyCode() : ZVBRCurrency::primaryCurrencyCode();
    });
}

// A database with no currency records (a locale without a currency gives no primary one)
// still prices lines: in the one currency there is, at rate 1.
static std::optional<Decimal> rateOf(const std::shared_ptr<ZVBRCurrency> &currency)
{
    return currency ? currency->rate() : std::nullopt;
}

// An amount keeps its currency: a code is taken only when amounts in it can be converted (a
// currency made inactive converts at its last rate); otherwise the line keeps the currency
// and rate it has, and the caller is told, never handed the primary currency instead.
bool ZVBRLineItem::setCostOfGoodsCurrencyCode(const QString &code)
{
    if (!acceptsAmounts(code))
        return false;
    setValueInData(code, CostCodeKey);
    setCachedCostOfGoodsCurrencyRate(ZVBRCurrency::rateForCurrencyCode(code).value_or(Decimal(1)));
    return true;
}

bool ZVBRLineItem::setFreightCurrencyCode(const QString &code)
{
    if (!acceptsAmounts(code))
        return false;
    setValueInData(code, FreightCodeKey);
    setCachedFreightCurrencyRate(ZVBRCurrency::rateForCurrencyCode(code).value_or(Decimal(1)));
    return true;
}

bool ZVBRLineItem::setSalesCurrencyCode(const QString &code)
{
    if (!acceptsAmounts(code))
        return false;
    setValueInData(code, SalesCodeKey);
    setCachedSalesCurrencyRate(ZVBRCurrency::rateForCurrencyCode(code).value_or(Decimal(1)));
    return true;
}

void ZVBRLineItem::copyCurrenciesFrom(ZVBRLineItem &source)
{
    // Read first, so that the source's defaults are its own stored values.
    source.costOfGoodsCurrencyCode();
    source.salesCurrencyCode();
    source.freightCurrencyCode();
    source.cachedCostOfGoodsCurrencyRate();
    source.cachedSalesCurrencyRate();
    source.cachedFreightCurrencyRate();
    // As the source holds them: its currencies and the rates it was priced at, whatever
    // has become of the currencies since.
    for (const QString &key :
         {CostCodeKey, CostRateKey, SalesCodeKey, SalesRateKey, FreightCodeKey, FreightRateKey}) {
        const QVariant value = source.m_objectData.value(key);
        if (value.isValid() && !value.isNull())
            setValueInData(value, key);
    }
    const QStringList exact = source.m_objectData.value(ExactRatesKey).toStringList();
    if (!exact.isEmpty())
        setValueInData(exact, ExactRatesKey);
}

void ZVBRLineItem::forgetExactRate(const QString &key)
{
    QStringList exact = m_objectData.value(ExactRatesKey).toStringList();
    if (!exact.removeOne(key))
        return;
    if (exact.isEmpty())
        m_objectData.remove(ExactRatesKey);
    else
        m_objectData.insert(ExactRatesKey, exact);
}

void ZVBRLineItem::takeCurrency(KeptCurrency which, const QString &code, const Decimal &rate)
{
    switch (which) {
    case KeptCurrency::Sales:
        setValueInData(code, SalesCodeKey);
        setCachedSalesCurrencyRate(rate);
        break;
    case KeptCurrency::Freight:
        setValueInData(code, FreightCodeKey);
        setCachedFreightCurrencyRate(rate);
        break;
    }
}

bool ZVBRLineItem::keepsRatesAgainstPrimaryCurrency() const
{
    for (const QString &key : {CostRateKey, SalesRateKey, FreightRateKey}) {
        if (const auto rate = decimalFromVariant(m_objectData.value(key)); rate && rate->sign() > 0)
            return true;
    }
    return false;
}

void ZVBRLineItem::rebaseToPrimaryCurrency(const QString &formerCode,
                                           const std::optional<Decimal> &newPerFormer)
{
    for (const QString &key : {CostCodeKey, FreightCodeKey}) {
        if (m_objectData.value(key).toString().isEmpty())
            m_objectData.insert(key, formerCode);
    }
    if (m_objectData.value(SalesCodeKey).toString().isEmpty() && !document())
        m_objectData.insert(SalesCodeKey, formerCode);
    if (!newPerFormer) {
        // Nothing kept in the former primary (the caller asks first): only its currencies.
        saveToConnectorMap();
        return;
    }
    // Each rate as the line reads it now (rounded to the places it was priced at, or the
    // rate it would take), over the new primary's rate, unrounded: every figure converts to
    // what it converted before.
    const Decimal rates[] = {cachedCostOfGoodsCurrencyRate(), cachedSalesCurrencyRate(),
                             cachedFreightCurrencyRate()};
    const QString keys[] = {CostRateKey, SalesRateKey, FreightRateKey};
    QStringList exact;
    for (int i = 0; i < 3; ++i) {
        m_objectData.insert(keys[i], toVariant(rates[i] / *newPerFormer));
        exact << keys[i];
    }
    m_objectData.insert(ExactRatesKey, exact);
    // The host's figures are amounts in the database's currency: converted with every other.
    saveToConnectorMap();
}

Decimal ZVBRLineItem::cachedRate(const QString &key, const std::function<std::optional<Decimal>()> &fetch)
{
    // A stored rate of zero or below is as good as none: it could not be divided by.
    if (auto stored = positive(m_objectData.value(key)))
        return m_objectData.value(ExactRatesKey).toStringList().contains(key) ? *stored
                                                                               : roundedRate(*stored);
    // Only a rate the currency has is kept with the line. A line stored before lines kept
    // their rates, in a currency without one now, converts at the rate it was priced at: its
    // own figure over the host's primary-currency one, known again at every reading. Only a
    // line with neither converts at 1 for this reading (its figures are the host's).
    const std::optional<Decimal> fetched = fetch();
    if (!fetched || fetched->sign() <= 0) {
        if (const auto priced = ratePricedAt(key))
            return *priced;
        HLOG(QStringLiteral("A line in %1 keeps no rate and its currency has none").arg(
            key == CostRateKey ? costOfGoodsCurrencyCode()
                               : key == SalesRateKey ? salesCurrencyCode() : freightCurrencyCode()));
        return Decimal(1);
    }
    // Kept in this copy, stored with its next write: reading writes nothing.
    setValueInData(toVariant(*fetched), key, false);
    const Decimal rounded = roundedRate(*fetched);
    return rounded.sign() > 0 ? rounded : Decimal(1);
}

std::optional<Decimal> ZVBRLineItem::ratePricedAt(const QString &key)
{
    const auto ratio = [this](const std::optional<Decimal> &own, const Decimal &primary) -> std::optional<Decimal> {
        if (!own || own->sign() <= 0 || primary.sign() <= 0)
            return std::nullopt;
        const Decimal rate = roundedRate(*own / primary);
        return rate.sign() > 0 ? std::optional<Decimal>(rate) : std::nullopt;
    };
    if (key == CostRateKey)
        return ratio(decimalFromVariant(m_objectData.value(CostKey)), m_lineItem->costOfGoods());
    if (key == SalesRateKey) {
        // A supplier order's line sells at its cost: no price of its own tells a rate.
        if (isSupplierOrderLine())
            return std::nullopt;
        return ratio(decimalFromVariant(m_objectData.value(SalePriceKey)), m_lineItem->salePrice());
    }
    // The host keeps no freight: freight in the sales or cost currency goes at that rate.
    const QString freightCode = freightCurrencyCode();
    if (freightCode == salesCurrencyCode())
        return cachedSalesCurrencyRate();
    if (freightCode == costOfGoodsCurrencyCode())
        return cachedCostOfGoodsCurrencyRate();
    return std::nullopt;
}

Decimal ZVBRLineItem::cachedCostOfGoodsCurrencyRate()
{
    return cachedRate(CostRateKey, [this] { return rateOf(costOfGoodsCurrency()); });
}
Decimal ZVBRLineItem::cachedSalesCurrencyRate()
{
    return cachedRate(SalesRateKey, [this] { return ZVBRCurrency::rateForCurrencyCode(salesCurrencyCode()); });
}
Decimal ZVBRLineItem::cachedFreightCurrencyRate()
{
    return cachedRate(FreightRateKey, [this] { return rateOf(freightCurrency()); });
}

void ZVBRLineItem::setCachedCostOfGoodsCurrencyRate(const Decimal &rate)
{
    setValueInData(toVariant(rate), CostRateKey);
    // A line without a cost has no markup to carry over: its price is its own, and costing
    // it again at the new rate would put its price at the cost, 0.
    if (!costOfGoods().isZero())
        setCostOfGoods(costOfGoods());
    saveToConnectorMap();
}

void ZVBRLineItem::setCachedSalesCurrencyRate(const Decimal &rate)
{
    setValueInData(toVariant(rate), SalesRateKey);
    if (rate.sign() > 0)
        setSalePrice(m_lineItem->salePrice() * rate);
}

void ZVBRLineItem::setCachedFreightCurrencyRate(const Decimal &rate)
{
    const Decimal oldRate = cachedFreightCurrencyRate();
    const Decimal amount = freight();
    setValueInData(toVariant(rate), FreightRateKey);
    if (!amount.isZero())
        setFreight(amount / oldRate * cachedFreightCurrencyRate());
}

std::shared_ptr<ZVBRCurrency> ZVBRLineItem::currencyRecord(const QString &codeKey, const QString &code)
{
    Q_UNUSED(codeKey);
    // Reading never rewrites the line: a currency without a rate now is still the one its
    // amounts are in (they convert at the rate the line keeps).
    if (auto currency = ZVBRCurrency::currencyWithCode(code))
        return currency;
    logNoRate(code);
    return ZVBRCurrency::primaryCurrency();
}

std::shared_ptr<ZVBRCurrency> ZVBRLineItem::costOfGoodsCurrency()
{
    return currencyRecord(CostCodeKey, costOfGoodsCurrencyCode());
}
std::shared_ptr<ZVBRCurrency> ZVBRLineItem::salesCurrency()
{
    return currencyRecord(SalesCodeKey, salesCurrencyCode());
}
std::shared_ptr<ZVBRCurrency> ZVBRLineItem::freightCurrency()
{
    return currencyRecord(FreightCodeKey, freightCurrencyCode());
}

// ---- Prices

Decimal ZVBRLineItem::costOfGoods()
{
    if (auto stored = decimalFromVariant(m_objectData.value(CostKey)))
        return roundedUnitPrice(*stored, costOfGoodsCurrencyCode());
    // Worked out from the host's cost at the rate the line keeps, and never written by reading
    // it: a read that stored it would leave a write for the next save to put over what
    // another user priced meanwhile.
    return roundedUnitPrice(m_lineItem->costOfGoods() * cachedCostOfGoodsCurrencyRate(),
                            costOfGoodsCurrencyCode());
}

void ZVBRLineItem::setCostOfGoods(const Decimal &cost)
{
    const std::optional<Decimal> keptMarkup = markup();
    setValueInData(toVariant(cost), CostKey);
    // The rate kept with the line converts, whatever the currency's rate is today (a line
    // without one yet takes its currency's, the last one of a currency made inactive): the
    // cost stays in its own currency.
    m_lineItem->setCostOfGoods(cost / cachedCostOfGoodsCurrencyRate());
    const Decimal hostCost = m_lineItem->costOfGoods();
    m_lineItem->setProfit(keptMarkup ? hostCost * *keptMarkup : Decimal(0));
    if (hostCost.sign() > 0 || isSupplierOrderLine())
        setSalePrice(m_lineItem->salePrice() * cachedSalesCurrencyRate());
}

bool ZVBRLineItem::setCostOfGoods(const Decimal &cost, const QString &currencyCode)
{
    if (currencyCode != m_objectData.value(CostCodeKey).toString()
        && !setCostOfGoodsCurrencyCode(currencyCode))
        return false;
    setCostOfGoods(cost);
    return true;
}

std::optional<Decimal> ZVBRLineItem::markup()
{
    const Decimal hostCost = m_lineItem->costOfGoods();
    if (hostCost.sign() <= 0)
        return std::nullopt;
    // A supplier order sells at cost, whatever profit its host line holds (read, not
    // rewritten).
    if (isSupplierOrderLine())
        return Decimal(0);
    return m_lineItem->profit() / hostCost;
}

void ZVBRLineItem::setMarkup(const std::optional<Decimal> &markup)
{
    // The exact cost, as the markup is read against: a cost too small to show at the price
    // rounding still carries the markup, rather than leaving the line at no price.
    if (!markup || m_lineItem->costOfGoods().sign() <= 0)
        return;
    m_lineItem->setProfit(m_lineItem->costOfGoods() * *markup);
    // The line's cached rate, not today's: setSalePrice divides by it again, and every other
    // figure of the line is at the rate the line was priced at.
    setSalePrice(m_lineItem->salePrice() * cachedSalesCurrencyRate());
}

Decimal ZVBRLineItem::salePrice()
{
    if (isSupplierOrderLine())
        return m_lineItem->costOfGoods() * cachedSalesCurrencyRate();
    if (auto stored = decimalFromVariant(m_objectData.value(SalePriceKey)))
        return roundedUnitPrice(*stored, salesCurrencyCode());
    // Read at the rate the line keeps; never moved to another currency by reading it.
    return roundedUnitPrice(m_lineItem->salePrice() * cachedSalesCurrencyRate(), salesCurrencyCode());
}

void ZVBRLineItem::setSalePrice(const std::optional<Decimal> &price)
{
    // A supplier order buys at cost, whatever price it is given: it stores its cost in the
    // sales currency and no profit, so that its discount, totals and host figures come from
    // the one price it shows.
    if (isSupplierOrderLine()) {
        m_lineItem->setProfit(Decimal(0));
        setValueInData(toVariant(m_lineItem->costOfGoods() * cachedSalesCurrencyRate()), SalePriceKey);
        return;
    }
    setValueInData(price ? toVariant(*price) : QVariant(), SalePriceKey);
    if (price)
        m_lineItem->setProfit(*price / cachedSalesCurrencyRate() - m_lineItem->costOfGoods());
}

Decimal ZVBRLineItem::freight() const
{
    return decimalForKey(FreightKey);
}

void ZVBRLineItem::setFreight(const Decimal &freight)
{
    setValueInData(toVariant(freight), FreightKey);
}

QVariant ZVBRLineItem::storedTaxID() const
{
    const QVariant stored = m_objectData.value(TaxIDKey);
    return stored.isValid() && !stored.isNull() ? stored : QVariant();
}

QVariant ZVBRLineItem::taxID() const
{
    if (const QVariant stored = storedTaxID(); stored.isValid())
        return stored;
    if (const auto owner = ownerDocument())
        return owner->defaultTaxID();
    auto fallback = ZVBRTax::defaultTax();
    return fallback && fallback->taxID() ? QVariant::fromValue(*fallback->taxID()) : QVariant();
}

void ZVBRLineItem::setTaxID(const QVariant &taxID)
{
    setValueInData(taxID, TaxIDKey);
    auto chosen = taxID.isValid() && !taxID.isNull() ? ZVBRTax::taxWithTaxID(taxID) : nullptr;
    if (chosen && !chosen->taxID())
        chosen.reset();
    m_lineItem->setUseTax1Bool(bool(chosen));
    m_lineItem->setTax1(chosen ? chosen->rateAsWholeNumber() : Decimal(0));
    m_lineItem->setUseTax2Bool(false);
    m_lineItem->setTax2(Decimal(0));
}

std::shared_ptr<ZVBRTax> ZVBRLineItem::tax() const
{
    // The document once: a line read on its own makes a wrapper of it for each ask.
    const auto owner = ownerDocument();
    QVariant id = storedTaxID();
    if (!id.isValid())
        id = owner ? owner->defaultTaxID() : taxID();
    if (!id.isValid())
        return nullptr;
    if (owner)
        return owner->taxWithTaxID(id);
    auto found = ZVBRTax::taxWithTaxID(id);
    return found && found->taxID() ? found : nullptr;
}

std::shared_ptr<ZVBRTax> ZVBRLineItem::tax(QHash<QString, std::shared_ptr<ZVBRTax>> &looked) const
{
    const QVariant stored = m_objectData.value(TaxIDKey);
    const bool isStored = stored.isValid() && !stored.isNull();
    const QString key = isStored ? QLatin1Char('=') + stored.toString() : QStringLiteral("default");
    if (const auto found = looked.constFind(key); found != looked.cend())
        return *found;
    auto lineTax = tax();
    looked.insert(key, lineTax);
    return lineTax;
}

QString ZVBRLineItem::taxName() const
{
    auto found = tax();
    return found ? found->name() : QString();
}

// ---- Rounding

int ZVBRLineItem::unitPricePlaces() const
{
    if (const auto places = documentPlaces())
        return places->first;
    return ZVBRLocalHelper::unitPriceRounding();
}

int ZVBRLineItem::currencyRatePlaces() const
{
    if (const auto places = documentPlaces())
        return places->second;
    return ZVBRLocalHelper::currencyRateRounding();
}

std::optional<std::pair<int, int>> ZVBRLineItem::documentPlaces() const
{
    // The document that read this line answers as it reads now; a line read on its own
    // asks its document once (a fresh copy read for every figure would cost a row each).
    auto owner = m_owner.lock();
    if (owner && owner->estimate() == m_lineItem->estimate()) {
        if (!owner->keepsTaxRates())
            return std::nullopt;
        return std::pair {owner->unitPricePlaces(), owner->currencyRatePlaces()};
    }
    if (!m_placesOfDocument) {
        const auto read = document();
        m_placesOfDocument = read && read->keepsTaxRates()
                                 ? std::optional<std::pair<int, int>>(std::pair {
                                       read->unitPricePlaces(), read->currencyRatePlaces()})
                                 : std::nullopt;
    }
    return *m_placesOfDocument;
}

Decimal ZVBRLineItem::roundedUnitPrice(const Decimal &value, const QString &currencyCode) const
{
    return ZVBRLocalHelper::unitPriceRoundingHandlerForCurrencyCode(currencyCode, unitPricePlaces())
        .round(value);
}

Decimal ZVBRLineItem::roundedRate(const Decimal &value) const
{
    return ZVBRLocalHelper::decimalNumberHandlerWithScale(currencyRatePlaces()).round(value);
}

// ---- Derived values

Decimal ZVBRLineItem::directComparisionCurrencyRate()
{
    return roundedRate(Decimal(1) / cachedCostOfGoodsCurrencyRate() * cachedSalesCurrencyRate());
}
Decimal ZVBRLineItem::reverseComparisionCurrencyRate()
{
    return roundedRate(cachedCostOfGoodsCurrencyRate() / cachedSalesCurrencyRate());
}
Decimal ZVBRLineItem::costOfGoodsInSalesCurrency()
{
    return roundedUnitPrice(costOfGoods() * directComparisionCurrencyRate(), salesCurrencyCode());
}
Decimal ZVBRLineItem::costOfGoodsTotal()
{
    return RD(costOfGoods() * units(), costOfGoodsCurrencyCode());
}
Decimal ZVBRLineItem::costOfGoodsTotalInSalesCurrency()
{
    return RD(costOfGoods() * units() * directComparisionCurrencyRate(), salesCurrencyCode());
}
Decimal ZVBRLineItem::costOfGoodsTotalInPrimaryCurrency()
{
    return RD(costOfGoods() * units() / cachedCostOfGoodsCurrencyRate(), InPrimary);
}
Decimal ZVBRLineItem::subtotal()
{
    return RD(salePrice() * units(), salesCurrencyCode());
}
Decimal ZVBRLineItem::subtotalInPrimaryCurrency()
{
    return RD(salePrice() * units() / cachedSalesCurrencyRate(), InPrimary);
}
Decimal ZVBRLineItem::discountInDollars()
{
    return RD(m_lineItem->discountInDollars() * cachedSalesCurrencyRate(), salesCurrencyCode());
}
Decimal ZVBRLineItem::discountInDollarsInPrimaryCurrency()
{
    return RD(m_lineItem->discountInDollars(), InPrimary);
}
Decimal ZVBRLineItem::freightInSalesCurrency()
{
    const Decimal amount = freight();
    if (amount.isZero())
        return Decimal(0);
    return RD(amount / cachedFreightCurrencyRate() * cachedSalesCurrencyRate(), salesCurrencyCode());
}
Decimal ZVBRLineItem::freightInPrimaryCurrency()
{
    const Decimal amount = freight();
    if (amount.isZero())
        return Decimal(0);
    return RD(amount / cachedFreightCurrencyRate(), InPrimary);
}
Decimal ZVBRLineItem::total()
{
    return RD(subtotal() - discountInDollars() + freightInSalesCurrency(), salesCurrencyCode());
}
Decimal ZVBRLineItem::totalInPrimaryCurrency()
{
    return RD(subtotalInPrimaryCurrency() - discountInDollarsInPrimaryCurrency() + freightInPrimaryCurrency(),
              InPrimary);
}
Decimal ZVBRLineItem::taxTotal()
{
    return taxTotalOf(total());
}
Decimal ZVBRLineItem::taxTotalOf(const Decimal &lineTotal)
{
    return taxTotalWith(lineTotal, tax().get());
}
Decimal ZVBRLineItem::taxTotalWith(const Decimal &lineTotal, const ZVBRTax *lineTax)
{
    return lineTax ? RD(lineTotal * lineTax->rate(), salesCurrencyCode()) : Decimal(0);
}
Decimal ZVBRLineItem::taxTotalInPrimaryCurrency()
{
    return taxTotalInPrimaryCurrencyOf(taxTotal());
}
Decimal ZVBRLineItem::taxTotalInPrimaryCurrencyOf(const Decimal &taxTotal)
{
    return RD(taxTotal / cachedSalesCurrencyRate(), InPrimary);
}
Decimal ZVBRLineItem::totalIncludingTaxes()
{
    // The line's total once: a document's total asks this of every line.
    const Decimal lineTotal = total();
    return RD(lineTotal + taxTotalOf(lineTotal), salesCurrencyCode());
}
Decimal ZVBRLineItem::profit()
{
    return RD((salePrice() - costOfGoodsInSalesCurrency()) * units() - discountInDollars(), salesCurrencyCode());
}
std::optional<Decimal> ZVBRLineItem::effectiveMargin()
{
    const Decimal lineTotal = total();
    if (lineTotal.sign() <= 0)
        return std::nullopt;
    return profit() / lineTotal;
}
Decimal ZVBRLineItem::salePriceIncludingDiscount()
{
    const Decimal quantity = units();
    return quantity.isZero() ? Decimal(0) : roundedUnitPrice((subtotal() - discountInDollars()) / quantity, salesCurrencyCode());
}
Decimal ZVBRLineItem::salePriceIncludingFreight()
{
    const Decimal quantity = units();
    return quantity.isZero() ? Decimal(0) : roundedUnitPrice((subtotal() + freightInSalesCurrency()) / quantity, salesCurrencyCode());
}
Decimal ZVBRLineItem::salePriceIncludingDiscountAndFreight()
{
    const Decimal quantity = units();
    return quantity.isZero() ? Decimal(0) : roundedUnitPrice(total() / quantity, salesCurrencyCode());
}

QString ZVBRLineItem::currencyCalculationString()
{
    const QString cost = costOfGoodsCurrencyCode();
    const QString sales = salesCurrencyCode();
    if (cost == sales)
        return QString();
    // A figure among the others: the locale's form, rounded as rates are, without trailing zeros.
    ZVBRNumberFormatter figure = ZVBRLocalHelper::currencyRateNumberFormatter();
    figure.setMaximumFractionDigits(currencyRatePlaces());
    figure.setMinimumFractionDigits(0);
    return QStringLiteral("Calculated at: 1 %1 = %2 %3")
        .arg(sales, figure.stringFromNumber(reverseComparisionCurrencyRate()), cost);
}

// ---- Product, grouping and rights usage

void ZVBRLineItem::setProductService(const std::shared_ptr<ZVBRProductService> &product)
{
    m_lineItem->setProductServiceID(product ? product->productServiceID() : QVariant());
}

std::shared_ptr<ZVBRLineItemGrouping> ZVBRLineItem::lineItemGrouping() const
{
    const QVariant id = lineItemGroupingID();
    if (!id.isValid())
        return nullptr;
    auto grouping = ZVBRLineItemGrouping::lineItemGroupingWithID(id);
    return grouping && grouping->groupingID() ? grouping : nullptr;
}

void ZVBRLineItem::setLineItemGrouping(const std::shared_ptr<ZVBRLineItemGrouping> &grouping)
{
    if (grouping && !grouping->groupingID() && !grouping->saveChanges())
        zvbrTellRefusedSave(QStringLiteral("The new grouping could not be saved."));
    setLineItemGroupingID(grouping && grouping->groupingID() ? QVariant::fromValue(*grouping->groupingID()) : QVariant());
}

bool ZVBRLineItem::isBURApplicable() const
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return false;
    const QVariantList chosen = defaults->arrayForKey(QStringLiteral("ZVBRRightsUsageProductGroupingData"));
    if (chosen.isEmpty())
        return false;
    auto product = productService();
    if (!product)
        return false;
    for (const qint64 id : product->productGroupingIDs()) {
        for (const QVariant &wanted : chosen) {
            const auto number = decimalFromVariant(wanted);
            if (number && number->toInt64() == id)
                return true;
        }
    }
    return false;
}

Decimal ZVBRLineItem::valueForBURCalculation()
{
    return isBURApplicable() ? subtotal() : Decimal(0);
}

// ---- Display texts

QString ZVBRLineItem::unitName() const
{
    const auto product = productService();
    if (!product)
        return QString();
    return isSupplierOrderLine() ? product->buyingUnit() : product->sellingUnit();
}

QString ZVBRLineItem::unitsString()
{
    const Decimal quantity = units();
    if (isTimeBased())
        return ZVBRLocalHelper::hoursStringForDecimalNumber(quantity) + QStringLiteral(" hr");
    return ZVBRLocalHelper::quantityString(quantity, unitName());
}

namespace {

QString unitPriceText(const Decimal &value, const QString &code, int places)
{
    return ZVBRLocalHelper::numberFormatterForCurrencyCode(code, places).stringFromNumber(value);
}
QString amountText(const Decimal &value, const QString &code)
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(code).stringFromNumber(value);
}

} // namespace

QString ZVBRLineItem::costOfGoodsString() { return unitPriceText(costOfGoods(), costOfGoodsCurrencyCode(), unitPricePlaces()); }
QString ZVBRLineItem::costOfGoodsTotalString() { return amountText(costOfGoodsTotal(), costOfGoodsCurrencyCode()); }
QString ZVBRLineItem::salePriceString() { return unitPriceText(salePrice(), salesCurrencyCode(), unitPricePlaces()); }
QString ZVBRLineItem::salePriceIncludingDiscountAndFreightString()
{
    return unitPriceText(salePriceIncludingDiscountAndFreight(), salesCurrencyCode(),
                         unitPricePlaces());
}
QString ZVBRLineItem::subtotalString() { return amountText(subtotal(), salesCurrencyCode()); }
QString ZVBRLineItem::discountInDollarsString() { return amountText(discountInDollars(), salesCurrencyCode()); }
QString ZVBRLineItem::freightInSalesCurrencyString() { return amountText(freightInSalesCurrency(), salesCurrencyCode()); }
QString ZVBRLineItem::totalString() { return amountText(total(), salesCurrencyCode()); }
QString ZVBRLineItem::taxTotalString() { return amountText(taxTotal(), salesCurrencyCode()); }
QString ZVBRLineItem::totalIncludingTaxesString() { return amountText(totalIncludingTaxes(), salesCurrencyCode()); }
