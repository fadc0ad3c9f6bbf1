/*
 * Implements the tax record over a shared tax store keyed by "taxID". Static queries load entries
 * afresh, sort them by display order and filter them as active, sales (collected) or purchase
 * (paid) taxes, and every active list first goes through exemptTax so that "Exempt" exists in its
 * required state. The default tax lives outside the store, in user defaults under DefaultTaxIDKey,
 * and is written at once rather than by saveChanges. rate() folds a consolidated tax's components
 * from one snapshot of the store, unless withKeptRate gave the object a fixed rate, which then
 * wins and also blocks saving.
 */
#include "ZVBRTax.h"
#include "ZVBRRefusedSave.h"

#include "Decimal.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRCurrency.h"
#include "ZVBRHelper.h"

namespace {

const QString NameKey = QStringLiteral("name");
const QString CurrencyCodeKey = QStringLiteral("currencyCode");
const QString RegistrationCodeKey = QStringLiteral("registrationCode");
const QString RateKey = QStringLiteral("rate");
const QString ActiveKey = QStringLiteral("active");
const QString CompoundTaxKey = QStringLiteral("compoundTax");
const QString IsPaidKey = QStringLiteral("isPaid");
const QString IsCollectedKey = QStringLiteral("isCollected");
const QString IsConsolidatedKey = QStringLiteral("isConsolidated");
const QString ComponentIDsKey = QStringLiteral("consolidatedTaxComponentIDs");
const QString DisplayOrderKey = QStringLiteral("displayOrder");

const ZVBRConfigurationRecordStore &taxStore()
{
    static const ZVBRConfigurationRecordStore store(
        ZVBRTax::TaxDataKey, "taxID", ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

// Each wrapper gets its own copy of the entry, so changes made through one wrapped tax are not
// seen by another.
std::shared_ptr<ZVBRTax> wrap(const QVariantMap &entry)
{
    return std::make_shared<ZVBRTax>(std::make_shared<QVariantMap>(entry));
}

} // namespace

ZVBRTax::ZVBRTax()
    : ZVBRConfigurationRecord(taxStore(), nullptr)
{ }

ZVBRTax::ZVBRTax(std::shared_ptr<QVariantMap> objectData)
    : ZVBRConfigurationRecord(taxStore(), std::move(objectData))
{ }

ZVBRTax::ZVBRTax(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(taxStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRTax> ZVBRTax::taxWithTaxID(const QVariant &taxID)
{
    // An ID that gives an empty key returns nullptr; any non-empty key still wraps whatever
    // entryForKey returns.
    const QString key = ZVBRConfigurationRecordStore::keyForID(taxID);
    if (key.isEmpty())
        return nullptr;
    return wrap(taxStore().entryForKey(key));
}

qint64 ZVBRTax::nextTaxID()
{
    return taxStore().nextID();
}

QList<std::shared_ptr<ZVBRTax>> ZVBRTax::allTaxes()
{
    QList<std::shared_ptr<ZVBRTax>> taxes;
    for (const QVariantMap &entry : taxStore().entries())
        taxes.append(wrap(entry));
    sortByDisplayOrder(taxes);
    return taxes;
}

QList<std::shared_ptr<ZVBRTax>> ZVBRTax::activeTaxes()
{
    // Called for its side effect: it creates or repairs "Exempt", possibly saving it, so the list
    // read next includes it in its required state.
    exemptTax();
    return activeOnly(allTaxes());
}

QList<std::shared_ptr<ZVBRTax>> ZVBRTax::activeSalesTaxes()
{
    QList<std::shared_ptr<ZVBRTax>> result;
    for (const auto &tax : activeTaxes()) {
        // Sales taxes are the collected ones; "Exempt" is set both collected and paid, so it
        // appears in both the sales and the purchase list.
        if (tax->isCollected())
            result.append(tax);
    }
    return result;
}

QList<std::shared_ptr<ZVBRTax>> ZVBRTax::activePurchaseTaxes()
{
    QList<std::shared_ptr<ZVBRTax>> result;
    for (const auto &tax : activeTaxes()) {
        if (tax->isPaid())
            result.append(tax);
    }
    return result;
}

std::shared_ptr<ZVBRTax> ZVBRTax::defaultTax()
{
    const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (defaults) {
        // The stored default is used whenever integerID yields a value, even for an inactive tax;
        // otherwise the first active sales tax in display order is taken.
        const QVariant stored = defaults->objectForKey(QString::fromLatin1(DefaultTaxIDKey));
        if (ZVBRConfigurationRecordStore::integerID(stored))
            return taxWithTaxID(stored);
    }
    const auto sales = activeSalesTaxes();
    return sales.isEmpty() ? nullptr : sales.first();
}

std::shared_ptr<ZVBRTax> ZVBRTax::exemptTax()
{
    std::shared_ptr<ZVBRTax> exempt;
    for (const auto &tax : allTaxes()) {
        // An exact, case-sensitive name match; when several taxes share the name, the first in
        // display order wins.
        if (tax->name() == QLatin1String(ExemptTaxName)) {
            exempt = tax;
            break;
        }
    }
    if (!exempt) {
        // Made under the taxes' lock, unless another user made it meanwhile.
        exempt = std::make_shared<ZVBRTax>();
        exempt->setName(QString::fromLatin1(ExemptTaxName));
        exempt->setActive(true);
        // A refusal leaves it without an ID: the save below tries again and tells it.
        (void)exempt->saveRecordUnlessStored(namedMatch(QString::fromLatin1(ExemptTaxName)));
    }
    // Taken before the resets so the comparison below can tell whether any field changed; a tax
    // that still has no ID is saved regardless.
    const bool isNew = !exempt->recordID();
    const QVariantMap before = exempt->objectData();
    exempt->setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
    exempt->setIsPaid(true);
    exempt->setIsCollected(true);
    exempt->setCompoundTax(false);
    exempt->setIsConsolidated(false);
    // Must come after setIsConsolidated(false): setRate ignores consolidated taxes, so the other
    // order would leave a consolidated "Exempt" with its old rate.
    exempt->setRate(Decimal(0));
    exempt->setActive(true);
    // Saved whenever it had to change; an untouched "Exempt" needs no write.
    if ((isNew || exempt->objectData() != before) && !exempt->saveChanges())
        zvbrTellRefusedSave(QStringLiteral("The tax \"%1\" could not be saved.").arg(exempt->name()));
    return exempt;
}

QString ZVBRTax::name() const
{
    return stringValue(NameKey);
}

void ZVBRTax::setName(const QString &name)
{
    setStringValue(NameKey, name);
}

QString ZVBRTax::currencyCode() const
{
    return stringValue(CurrencyCodeKey);
}

void ZVBRTax::setCurrencyCode(const QString &code)
{
    setStringValue(CurrencyCodeKey, code);
}

QString ZVBRTax::registrationCode() const
{
    return stringValue(RegistrationCodeKey);
}

void ZVBRTax::setRegistrationCode(const QString &code)
{
    setStringValue(RegistrationCodeKey, code);
}

// A missing or unconvertible rate reads as 0; components are read through this, not rate(), so
// their own consolidation is never folded in.
Decimal ZVBRTax::storedRate() const
{
    return decimalFromVariant(valueForKey(RateKey)).value_or(Decimal(0));
}

Decimal ZVBRTax::rate() const
{
    // Checked first, so a kept rate overrides both the stored rate and any consolidated
    // computation.
    if (m_keptRate)
        return *m_keptRate;
    if (!isConsolidated())
        return storedRate();
    Decimal accumulated(0);
    for (const auto &component : consolidatedTaxComponents()) {
        // Only plain taxes can be components; a stored list naming a consolidated tax
        // (itself, or one consolidated later) would otherwise fold without end.
        if (component->isConsolidated())
            continue;
        const Decimal r = component->storedRate();
        // Example with components 0.05 plain then 0.10 compounding: accumulated goes 0, then 0.05,
        // then 0.05 + (0.10 + 0.05 × 0.10) = 0.155.
        if (component->compoundTax())
            accumulated = accumulated + (r + accumulated * r);
        else
            accumulated = accumulated + r;
    }
    return accumulated;
}

void ZVBRTax::setRate(const Decimal &rate)
{
    // A silent no-op on a consolidated tax, since its rate() is computed from components; clear
    // isConsolidated first to store a rate.
    if (isConsolidated())
        return;
    setValueForKey(toVariant(rate), RateKey);
}

Decimal ZVBRTax::rateAsWholeNumber() const
{
    // Scales rate(), so a kept or consolidated rate is scaled too: 0.075 gives 7.5.
    return rate() * Decimal(100);
}

std::shared_ptr<ZVBRTax> ZVBRTax::withKeptRate(const Decimal &rate) const
{
    // The copy gets its own dictionary through the copying constructor, so the original tax is
    // untouched, and m_keptRate makes saveChanges refuse the copy.
    auto kept = std::make_shared<ZVBRTax>(objectData());
    kept->m_keptRate = std::make_shared<const Decimal>(rate);
    return kept;
}

bool ZVBRTax::active() const
{
    return boolValue(ActiveKey, true);
}

void ZVBRTax::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}

bool ZVBRTax::compoundTax() const
{
    return boolValue(CompoundTaxKey, false);
}

void ZVBRTax::setCompoundTax(bool compound)
{
    setBoolValue(CompoundTaxKey, compound);
}

bool ZVBRTax::isPaid() const
{
    return boolValue(IsPaidKey, false);
}

void ZVBRTax::setIsPaid(bool paid)
{
    setBoolValue(IsPaidKey, paid);
}

bool ZVBRTax::isCollected() const
{
    return boolValue(IsCollectedKey, false);
}

void ZVBRTax::setIsCollected(bool collected)
{
    setBoolValue(IsCollectedKey, collected);
}

bool ZVBRTax::isConsolidated() const
{
    return boolValue(IsConsolidatedKey, false);
}

void ZVBRTax::setIsConsolidated(bool consolidated)
{
    setBoolValue(IsConsolidatedKey, consolidated);
}

qint64 ZVBRTax::displayOrder() const
{
    return intValue(DisplayOrderKey, 0);
}

void ZVBRTax::setDisplayOrder(qint64 order)
{
    setIntValue(DisplayOrderKey, order);
}

QVariantList ZVBRTax::consolidatedTaxComponentIDs() const
{
    return valueForKey(ComponentIDsKey).toList();
}

void ZVBRTax::setConsolidatedTaxComponentIDs(const QVariantList &ids)
{
    setValueForKey(ids, ComponentIDsKey);
}

QList<std::shared_ptr<ZVBRTax>> ZVBRTax::consolidatedTaxComponents() const
{
    QList<std::shared_ptr<ZVBRTax>> result;
    const QVariantList ids = consolidatedTaxComponentIDs();
    if (ids.isEmpty())
        return result;
    const QVariantMap stored = taxStore().storedDictionary(); // one read for the whole list
    for (const QVariant &id : ids) {
        const QString key = ZVBRConfigurationRecordStore::keyForID(id);
        if (key.isEmpty())
            continue;
        // An ID with no stored entry wraps an empty map, which reads as active with rate 0 and is
        // therefore kept in the list.
        auto component = wrap(stored.value(key).toMap());
        if (component->active())
            result.append(component);
    }
    return result;
}

bool ZVBRTax::addToConsolidatedTaxComponents(const ZVBRTax *tax)
{
    // Consolidated taxes are refused so every component stays plain, and unsaved taxes because
    // they have no ID to list.
    if (!tax || tax->isConsolidated() || !tax->taxID())
        return false;
    QVariantList ids = consolidatedTaxComponentIDs();
    for (const QVariant &id : ids) {
        // Adding an ID already in the list is refused, so this method never adds a duplicate.
        if (ZVBRConfigurationRecordStore::integerID(id) == tax->taxID())
            return false;
    }
    ids.append(*tax->taxID());
    setConsolidatedTaxComponentIDs(ids);
    return true;
}

bool ZVBRTax::removeFromConsolidatedTaxComponents(const ZVBRTax *tax)
{
    if (!tax || !tax->taxID())
        return false;
    QVariantList ids = consolidatedTaxComponentIDs();
    // Drops every matching entry, including duplicates set directly through
    // setConsolidatedTaxComponentIDs; removeIf returns how many it removed.
    const auto removed = ids.removeIf([&](const QVariant &id) {
        return ZVBRConfigurationRecordStore::integerID(id) == tax->taxID();
    });
    if (removed == 0)
        return false;
    setConsolidatedTaxComponentIDs(ids);
    return true;
}

QString ZVBRTax::typeDisplayString() const
{
    return isConsolidated() ? QStringLiteral("Consolidated Tax") : QStringLiteral("Tax");
}

bool ZVBRTax::setAsDefaultTax() const
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    const QString key = recordKey();
    if (!defaults || key.isEmpty())
        return false;
    // Stores this tax's record key under DefaultTaxIDKey; on failure the defaults' last error is
    // logged and false returned.
    if (!defaults->setString(key, QString::fromLatin1(DefaultTaxIDKey))) {
        HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
        return false;
    }
    return true;
}

bool ZVBRTax::isDefault() const
{
    const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    const QString key = recordKey();
    if (!defaults || key.isEmpty())
        return false;
    const QVariant stored = defaults->objectForKey(QString::fromLatin1(DefaultTaxIDKey));
    // The stored value is turned into a key the same way lookups do, then compared with this tax's
    // own key.
    return ZVBRConfigurationRecordStore::keyForID(stored) == key;
}

bool ZVBRTax::saveChanges()
{
    // A kept copy would write the tax back as a document read it, over the tax as edited.
    if (m_keptRate) {
        HLOG(QStringLiteral("error: a tax as a document keeps it is not saved"));
        return false;
    }
    return saveRecord();
}
