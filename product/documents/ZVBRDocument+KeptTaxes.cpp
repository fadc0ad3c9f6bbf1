// The tax rates a document keeps from the moment it goes out.
#include "ZVBRDocument.h"

#include "Decimal.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRTax.h"

namespace {

// {"rates": {tax ID as text: rate}, "defaultTaxID": the default tax then (absent: none)}.
const QString KeptTaxesKey = QStringLiteral("keptTaxes");
const QString RatesKey = QStringLiteral("rates");
const QString DefaultTaxIDKey = QStringLiteral("defaultTaxID");
// {"unitPrice": places, "currencyRate": places}: the rounding settings when it went out.
const QString KeptRoundingKey = QStringLiteral("keptRounding");
const QString UnitPricePlacesKey = QStringLiteral("unitPrice");
const QString CurrencyRatePlacesKey = QStringLiteral("currencyRate");

// As many places as the Document Settings panel allows.
constexpr int MostPlaces = 10;

// The places kept under the key, if a whole number the settings allow.
std::optional<int> keptPlaces(const QVariantMap &kept, const QString &key)
{
    // QVariant::toInt reports failure through ok, so a missing key or text that is not a number
    // gives nullopt; a whole number outside 0…10 does too. For example, 4 gives 4, while 12 or −1
    // gives nullopt and the caller falls back to the current setting.
    bool ok = false;
    const int places = kept.value(key).toInt(&ok);
    return ok && places >= 0 && places <= MostPlaces
               ? std::optional<int>(places)
               : std::nullopt;
}

} // namespace

// Any map under keptTaxes counts, even an empty one. Once releaseTaxRatesOfDraft stores an invalid
// QVariant there, this reads false again.
bool ZVBRDocument::keepsTaxRates() const
{
    return m_objectData.value(KeptTaxesKey).metaType().id() == QMetaType::QVariantMap;
}

std::optional<Decimal> ZVBRDocument::keptTaxRate(const QVariant &taxID) const
{
    // An ID that yields no key gives nullopt before the kept map is read. So does a tax whose ID
    // has no entry under rates, or a rate decimalFromVariant cannot read.
    const QString key = ZVBRConfigurationRecordStore::keyForID(taxID);
    if (key.isEmpty() || !keepsTaxRates())
        return std::nullopt;
    const QVariant rate
        = m_objectData.value(KeptTaxesKey).toMap().value(RatesKey).toMap().value(key);
    return rate.isValid() ? decimalFromVariant(rate) : std::nullopt;
}

// A tax unknown to the store, or one without an ID, gives nullptr. Otherwise the stored tax is
// returned, carrying the document's kept rate in place of its current one where the document keeps
// one.
std::shared_ptr<ZVBRTax> ZVBRDocument::taxWithTaxID(const QVariant &taxID) const
{
    auto found = ZVBRTax::taxWithTaxID(taxID);
    if (!found || !found->taxID())
        return nullptr;
    if (const auto rate = keptTaxRate(taxID))
        return found->withKeptRate(*rate);
    return found;
}

// Once rates are kept, the default recorded at the first keeping is returned. If none was
// recorded, this is an invalid QVariant, and the current default is never consulted again.
QVariant ZVBRDocument::defaultTaxID() const
{
    if (keepsTaxRates())
        return m_objectData.value(KeptTaxesKey).toMap().value(DefaultTaxIDKey);
    const auto fallback = ZVBRTax::defaultTax();
    return fallback && fallback->taxID() ? QVariant::fromValue(*fallback->taxID()) : QVariant();
}

int ZVBRDocument::unitPricePlaces() const
{
    // Kept places count only while the document keeps tax rates. A missing or out-of-range kept
    // value falls back to the current setting.
    const auto kept = keepsTaxRates()
        ? keptPlaces(m_objectData.value(KeptRoundingKey).toMap(), UnitPricePlacesKey)
        : std::nullopt;
    return kept.value_or(ZVBRLocalHelper::unitPriceRounding());
}

int ZVBRDocument::currencyRatePlaces() const
{
    const auto kept = keepsTaxRates()
        ? keptPlaces(m_objectData.value(KeptRoundingKey).toMap(), CurrencyRatePlacesKey)
        : std::nullopt;
    return kept.value_or(ZVBRLocalHelper::currencyRateRounding());
}

void ZVBRDocument::keepTaxRates()
{
    // The rounding of then, the first time: a document that went out before it kept its
    // rounding takes the settings at its next keeping.
    if (m_objectData.value(KeptRoundingKey).metaType().id() != QMetaType::QVariantMap) {
        setValueInData(QVariantMap {{UnitPricePlacesKey, ZVBRLocalHelper::unitPriceRounding()},
                                    {CurrencyRatePlacesKey, ZVBRLocalHelper::currencyRateRounding()}},
                       KeptRoundingKey);
    }
    // Read after the rounding is written, which is harmless because that sits under its own key. A
    // first keeping means keptTaxes holds no map yet.
    const bool first = !keepsTaxRates();
    const QVariantMap before = m_objectData.value(KeptTaxesKey).toMap();
    QVariantMap kept = before;
    if (first) {
        // The default is recorded only at the first keeping. At that moment defaultTaxID still
        // reads the current default, because keepsTaxRates is false.
        if (const QVariant id = defaultTaxID(); id.isValid())
            kept.insert(DefaultTaxIDKey, id);
    }
    QVariantMap rates = kept.value(RatesKey).toMap();
    for (const auto &line : lineItems()) {
        // A line without a tax of its own reads the default just kept.
        QVariant id = line->storedTaxID();
        if (!id.isValid())
            id = kept.value(DefaultTaxIDKey);
        const QString key = ZVBRConfigurationRecordStore::keyForID(id);
        // A rate already kept is never overwritten, so a later change to the tax leaves it alone.
        // Only lines whose tax has no kept rate take that tax's current rate.
        if (key.isEmpty() || rates.contains(key))
            continue;
        const auto tax = ZVBRTax::taxWithTaxID(key);
        if (tax && tax->taxID())
            rates.insert(key, toVariant(tax->rate()));
    }
    kept.insert(RatesKey, rates);
    // A repeat keeping that adds nothing writes nothing. A first keeping always writes, even with
    // no rates, so that keepsTaxRates turns true.
    if (!first && kept == before)
        return;
    setValueInData(kept, KeptTaxesKey);
}

void ZVBRDocument::releaseTaxRatesOfDraft()
{
    // Only a draft lets go of its rates and rounding: it must have no stored PDF and no payment
    // allocations. Otherwise nothing changes.
    if (keepsTaxRates() && !isLocked() && paymentAllocations().isEmpty()) {
        setValueInData(QVariant(), KeptTaxesKey);
        setValueInData(QVariant(), KeptRoundingKey);
    }
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRDocument::documentsKeepingRateOfTax(const ZVBRTax &tax)
{
    QList<std::shared_ptr<ZVBRDocument>> keeping;
    if (!tax.taxID())
        return keeping;
    // The consolidated taxes that fold this one's rate into theirs.
    QStringList keys {QString::number(*tax.taxID())};
    for (const auto &other : ZVBRTax::allTaxes()) {
        if (!other->isConsolidated() || !other->taxID())
            continue;
        for (const QVariant &component : other->consolidatedTaxComponentIDs()) {
            if (ZVBRConfigurationRecordStore::integerID(component) == tax.taxID())
                keys.append(QString::number(*other->taxID()));
        }
    }
    for (const auto &document : allDocuments()) {
        if (!document->keepsTaxRates())
            continue;
        const QVariantMap rates
            = document->m_objectData.value(KeptTaxesKey).toMap().value(RatesKey).toMap();
        // A document is listed once, however many of the keys it keeps.
        if (std::any_of(keys.cbegin(), keys.cend(),
                        [&](const QString &key) { return rates.contains(key); }))
            keeping.append(document);
    }
    return keeping;
}

qsizetype ZVBRDocument::documentsKeepingRateOfCurrency(const QString &currencyCode)
{
    qsizetype keeping = 0;
    // Counts every document that keeps rates in that currency, whichever taxes it keeps.
    for (const auto &document : allDocuments()) {
        if (document->keepsTaxRates() && document->currencyCode() == currencyCode)
            ++keeping;
    }
    return keeping;
}
