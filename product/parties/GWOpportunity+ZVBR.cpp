/*
 * Keeps per-opportunity job settings (client order number, currency, location, warehouse, chosen
 * contacts and addresses) as one map per opportunity, stored in the context's user defaults under
 * ZVBROpportunityDataKey and keyed by the opportunity's primary key as text. Reads go through
 * zvbrObjectData. Every write goes through zvbrUpdateObjectData, which saves a new opportunity to
 * get its key and then edits the stored map inside updateObjectForKey. The currency, location and
 * warehouse getters store a default the first time they find none. The rest lists and sums the
 * opportunity's documents and registers the getters as category keys for report templates.
 */
#include "GWOpportunity+ZVBR.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWGeoAddress.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ZVBRBalanceSum.h"
#include "ZVBRCurrency.h"
#include "ZVBRDayliteBridgingObject.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRWarehouse.h"

#include <algorithm>
#include <QHash>
#include <functional>

namespace {

// Keys inside an opportunity's settings map. Contacts are stored as string reference identifiers;
// addresses, location and warehouse are stored as numeric IDs.
const QString ClientOrderNumberKey = QStringLiteral("clientOrderNumber");
const QString PrimaryContactKey = QStringLiteral("primaryContactStringReferenceIdentifier");
const QString BillingContactKey = QStringLiteral("billingContactStringReferenceIdentifier");
const QString ShippingContactKey = QStringLiteral("shippingContactStringReferenceIdentifier");
const QString PrimaryAddressKey = QStringLiteral("primaryGeoAddressID");
const QString BillingAddressKey = QStringLiteral("billingGeoAddressID");
const QString ShippingAddressKey = QStringLiteral("shippingGeoAddressID");
const QString LocationIDKey = QStringLiteral("locationID");
const QString SalesCurrencyCodeKey = QStringLiteral("salesCurrencyCode");
const QString WarehouseIDKey = QStringLiteral("warehouseID");

// The record's own context, else the signed-in helper context; may be null when neither exists.
DLPObjectContext *contextOf(const DLPObject &record)
{
    return record.objectContext() ? record.objectContext() : ZVBRHelper::objectContext();
}

// The user defaults of that context; null when there is no context.
MCUserDefaults *userDefaultsOf(const DLPObject &record)
{
    DLPObjectContext *context = contextOf(record);
    return context ? &context->userDefaults() : nullptr;
}

// The settings entry key is the primary key in decimal, e.g. key 42 gives "42". An unsaved
// opportunity gives an empty key, which readers treat as nothing stored.
QString entryKey(const GWOpportunity &opportunity)
{
    return opportunity.hasPrimaryKey() ? QString::number(opportunity.primaryKey()) : QString();
}

// Reads an ID through decimalFromVariant, so numbers and numeric text both work. The result is
// nullopt when the value is no number or toInt64 gives none.
std::optional<qint64> idValue(const QVariant &value)
{
    const std::optional<Decimal> number = decimalFromVariant(value);
    if (!number)
        return std::nullopt;
    const std::optional<qint64> id = number->toInt64();
    return id ? id : std::nullopt;
}

// A null variant for nullopt, which setZvbrObjectDataValue treats as removing the key.
QVariant idVariant(std::optional<qint64> id)
{
    return id ? QVariant(*id) : QVariant();
}

// An empty or missing reference, or no context, gives nullptr without a lookup.
std::shared_ptr<DLPObject> partyForKey(const GWOpportunity &opportunity, const QString &key)
{
    const QString reference = zvbrObjectData(opportunity).value(key).toString();
    DLPObjectContext *context = contextOf(opportunity);
    if (reference.isEmpty() || !context)
        return nullptr;
    return context->objectForStringReferenceIdentifier(reference);
}

// nullptr clears the role. For an unsaved party, its context is saved first, and that save writes
// all of the context's pending changes, not only the party.
bool setPartyForKey(GWOpportunity &opportunity, const QString &key, const std::shared_ptr<DLPObject> &party)
{
    if (party && !party->hasPrimaryKey() && party->objectContext())
        (void)party->objectContext()->saveChanges(); // its key, read next, tells
    const QString reference = party ? party->stringReferenceIdentifier() : QString();
    // A party that could not be saved has no reference: storing none would take the role away.
    if (party && (!party->hasPrimaryKey() || reference.isEmpty()))
        return false;
    return setZvbrObjectDataValue(opportunity, key, reference.isEmpty() ? QVariant() : QVariant(reference));
}

// The stored ID is looked up as a GeoAddress entity. The result is nullptr when no usable ID is
// stored, there is no context, or the object found is not a GWGeoAddress.
std::shared_ptr<GWGeoAddress> addressForKey(const GWOpportunity &opportunity, const QString &key)
{
    const std::optional<qint64> id = idValue(zvbrObjectData(opportunity).value(key));
    DLPObjectContext *context = contextOf(opportunity);
    if (!id || !context)
        return nullptr;
    return std::dynamic_pointer_cast<GWGeoAddress>(context->objectForEntityNamed(QStringLiteral("GeoAddress"), *id));
}

// Works in the same order as setPartyForKey: nullptr clears, an unsaved address's context is saved
// first, and then the address's primary key is stored.
bool setAddressForKey(GWOpportunity &opportunity, const QString &key, const std::shared_ptr<GWGeoAddress> &address)
{
    if (address && !address->hasPrimaryKey() && address->objectContext())
        (void)address->objectContext()->saveChanges(); // its key, read next, tells
    // An address that could not be saved has no key: storing none would take the choice away.
    if (address && !address->hasPrimaryKey())
        return false;
    return setZvbrObjectDataValue(opportunity, key, address ? QVariant(address->primaryKey()) : QVariant());
}

// Only people and organizations have a default address; any other party, and nullptr, gives
// nullptr.
std::shared_ptr<GWGeoAddress> defaultAddressOf(const std::shared_ptr<DLPObject> &party)
{
    if (auto person = std::dynamic_pointer_cast<GWContact>(party))
        return person->defaultGeoAddress();
    if (auto organization = std::dynamic_pointer_cast<GWOrganization>(party))
        return organization->defaultGeoAddress();
    return nullptr;
}

QList<std::shared_ptr<GWGeoAddress>> addressesWithContentOf(const std::shared_ptr<DLPObject> &party)
{
    if (auto person = std::dynamic_pointer_cast<GWContact>(party))
        return person->geoAddressesWithContent();
    if (auto organization = std::dynamic_pointer_cast<GWOrganization>(party))
        return organization->geoAddressesWithContent();
    return {};
}

// Recovers the owning shared_ptr from a reference, so the opportunity must be held by one.
std::shared_ptr<GWOpportunity> sharedOpportunity(const GWOpportunity &opportunity)
{
    return std::dynamic_pointer_cast<GWOpportunity>(std::const_pointer_cast<DLPObject>(opportunity.shared_from_this()));
}

// Keeps the documents for which keep answers true, in the order zvbrDocuments returns them.
QList<std::shared_ptr<ZVBRDocument>> documentsWhere(const GWOpportunity &opportunity,
                                                    const std::function<bool(ZVBRDocument &)> &keep)
{
    QList<std::shared_ptr<ZVBRDocument>> kept;
    for (const auto &document : zvbrDocuments(opportunity)) {
        if (keep(*document))
            kept.append(document);
    }
    return kept;
}

// IDs compare as numbers when decimalFromVariant reads both, otherwise as text. An invalid variant
// on either side never matches.
bool sameID(const QVariant &a, const QVariant &b)
{
    const std::optional<Decimal> x = decimalFromVariant(a);
    const std::optional<Decimal> y = decimalFromVariant(b);
    if (x && y)
        return *x == *y;
    return a.isValid() && b.isValid() && a.toString() == b.toString();
}

// The address a template prints for a role. The address chosen on the job comes first. Next comes
// the party's address that carries the label named in the preference labelSetting. Last comes the
// party's default address. When several addresses carry the label, the loop keeps the last one.
std::shared_ptr<GWGeoAddress> addressForTemplate(const GWOpportunity &opportunity, const QString &addressKey,
                                                 const char *labelSetting,
                                                 const std::shared_ptr<DLPObject> &party)
{
    if (auto chosen = addressForKey(opportunity, addressKey))
        return chosen;
    const QVariant labelID = ZVBRLocalHelper::preferenceData().value(QString::fromLatin1(labelSetting));
    // A label preference that is absent or null skips the label step entirely.
    if (labelID.isValid() && !labelID.isNull()) {
        std::shared_ptr<GWGeoAddress> labelled;
        for (const auto &address : addressesWithContentOf(party)) {
            if (sameID(address->labelID(), labelID))
                labelled = address;
        }
        if (labelled)
            return labelled;
    }
    return defaultAddressOf(party);
}

} // namespace

// Returns a copy of the opportunity's settings map. The map is empty when the opportunity is
// unsaved, there are no defaults, or no entry exists yet.
QVariantMap zvbrObjectData(const GWOpportunity &opportunity)
{
    const QString key = entryKey(opportunity);
    MCUserDefaults *defaults = userDefaultsOf(opportunity);
    if (key.isEmpty() || !defaults)
        return {};
    return defaults->dictionaryForKey(QString::fromLatin1(ZVBROpportunityDataKey)).value(key).toMap();
}

// Replaces the whole entry, so keys missing from data are dropped.
bool setZvbrObjectData(GWOpportunity &opportunity, const QVariantMap &data)
{
    return zvbrUpdateObjectData(opportunity, [&](QVariantMap &stored) { stored = data; });
}

// The edit works on the map handed to the update function, not on an earlier read. A new job
// starts from an empty map, and the whole store is written back with only this job's entry
// changed.
bool zvbrUpdateObjectData(GWOpportunity &opportunity, const std::function<void(QVariantMap &data)> &edit)
{
    DLPObjectContext *context = contextOf(opportunity);
    MCUserDefaults *defaults = userDefaultsOf(opportunity);
    if (!context || !defaults)
        return false;
    // The entry is keyed by the opportunity's ID, which a new opportunity gets when it is
    // saved; a save that fails twice will not pass on a third try.
    for (int attempt = 0; attempt < 2 && !opportunity.hasPrimaryKey(); ++attempt)
        (void)context->saveChanges(); // the key, read next, tells
    const QString key = entryKey(opportunity);
    if (key.isEmpty()) {
        HLOG(QStringLiteral("error: the opportunity could not be saved, so its job settings were not stored: %1")
                 .arg(context->lastError()));
        return false;
    }
    const bool stored = defaults->updateObjectForKey(
        QString::fromLatin1(ZVBROpportunityDataKey), [&](const QVariant &current) {
            // An entry that becomes empty stays in the store as an empty map; it is not removed.
            QVariantMap store = current.toMap();
            QVariantMap data = store.value(key).toMap();
            edit(data);
            store.insert(key, data);
            return QVariant(store);
        });
    if (!stored)
        HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
    return stored;
}

// An invalid or null value removes the key instead of storing a null, so later reads see the key
// as absent.
bool setZvbrObjectDataValue(GWOpportunity &opportunity, const QString &key, const QVariant &value)
{
    return zvbrUpdateObjectData(opportunity, [&](QVariantMap &data) {
        if (value.isValid() && !value.isNull())
            data.insert(key, value);
        else
            data.remove(key);
    });
}

namespace {

// Stores a default the job has no value for, and answers the value stored: one another user
// stored since this reader looked is kept, never written over with the default. Where nothing
// could be stored the default is still the answer.
QVariant keepDefaultValue(GWOpportunity &opportunity, const QString &key, const QVariant &fallback,
                          const std::function<bool(const QVariant &)> &isSet)
{
    QVariant kept = fallback;
    (void)zvbrUpdateObjectData(opportunity, [&](QVariantMap &data) {
        // A key that is present but rejected by isSet, such as an empty currency code, is
        // overwritten with the fallback.
        const QVariant stored = data.value(key);
        if (data.contains(key) && isSet(stored))
            kept = stored;
        else
            data.insert(key, fallback);
    });
    return kept;
}

} // namespace

// The stored code comes first. Otherwise the primary currency is stored as the job's code, unless
// another code was stored meanwhile. Reading can therefore save a new opportunity. An empty
// primary code is returned without storing anything.
QString zvbrSalesCurrencyCode(GWOpportunity &opportunity)
{
    const QString code = zvbrObjectData(opportunity).value(SalesCurrencyCodeKey).toString();
    if (!code.isEmpty())
        return code;
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    if (primary.isEmpty())
        return primary;
    return keepDefaultValue(opportunity, SalesCurrencyCodeKey, primary,
                            [](const QVariant &value) { return !value.toString().isEmpty(); })
        .toString();
}

namespace {

// Stores what `value` gives under `key` into the entry of each saved opportunity that has no
// value there yet (`isSet`), all in one write: the stores' reads read the entries once. Nothing
// is written when every one has its value, or when `value` gives none.
bool storeDefaultInOneWrite(const QList<std::shared_ptr<GWOpportunity>> &opportunities, const QString &key,
                            const std::function<bool(const QVariant &)> &isSet,
                            const std::function<QVariant()> &value)
{
    // The defaults of the first saved opportunity are used for all of them. Nulls and unsaved
    // opportunities are skipped, and when no saved one remains there is nothing to do, so the
    // answer is true.
    MCUserDefaults *defaults = nullptr;
    QStringList keys;
    for (const auto &opportunity : opportunities) {
        if (!opportunity || !opportunity->hasPrimaryKey())
            continue;
        defaults = defaults ? defaults : userDefaultsOf(*opportunity);
        keys << entryKey(*opportunity);
    }
    if (!defaults)
        return true;
    // The settings of every job, read once.
    const QVariantMap stored = defaults->dictionaryForKey(QString::fromLatin1(ZVBROpportunityDataKey));
    // Drops entries whose stored value isSet accepts. With the currency predicate, an entry
    // holding a code is dropped, while one with empty text or no value stays.
    keys.removeIf([&](const QString &entry) { return isSet(stored.value(entry).toMap().value(key)); });
    // An opportunity listed twice still gives one entry.
    keys.removeDuplicates();
    if (keys.isEmpty())
        return true;
    // value is called only when some entry needs it. An invalid answer writes nothing and still
    // reports true.
    const QVariant defaultValue = value();
    if (!defaultValue.isValid())
        return true;
    // Judged again inside the write: another user may have chosen a job's value since.
    const bool written = defaults->updateObjectForKey(
        QString::fromLatin1(ZVBROpportunityDataKey), [&](const QVariant &current) {
            QVariantMap store = current.toMap();
            for (const QString &job : std::as_const(keys)) {
                QVariantMap entry = store.value(job).toMap();
                if (isSet(entry.value(key)))
                    continue;
                entry.insert(key, defaultValue);
                store.insert(job, entry);
            }
            return QVariant(store);
        });
    if (!written)
        HLOG(QStringLiteral("error: %1").arg(defaults->lastError()));
    return written;
}

} // namespace

// Batch form of the currency default: stores the primary currency into every listed saved job that
// has no code.
bool zvbrStoreDefaultSalesCurrencyCodes(const QList<std::shared_ptr<GWOpportunity>> &opportunities)
{
    return storeDefaultInOneWrite(
        opportunities, SalesCurrencyCodeKey, [](const QVariant &code) { return !code.toString().isEmpty(); },
        [] {
            const QString primary = ZVBRCurrency::primaryCurrencyCode();
            return primary.isEmpty() ? QVariant() : QVariant(primary);
        });
}

// An empty code removes the key, so the next read falls back to the primary currency and stores
// it.
bool setZvbrSalesCurrencyCode(GWOpportunity &opportunity, const QString &currencyCode)
{
    return setZvbrObjectDataValue(opportunity, SalesCurrencyCodeKey, currencyCode.isEmpty() ? QVariant() : QVariant(currencyCode));
}

// The stored ID comes first; a stored value that is not a number counts as unset. Otherwise the
// first active location's ID is stored, unless another was stored meanwhile. When there are no
// active locations, or the first has no ID, the result is nullopt and nothing is stored.
std::optional<qint64> zvbrLocationID(GWOpportunity &opportunity)
{
    if (const auto stored = idValue(zvbrObjectData(opportunity).value(LocationIDKey)))
        return stored;
    const auto locations = ZVBRLocation::activeLocations();
    if (locations.isEmpty() || !locations.first()->locationID())
        return std::nullopt;
    const std::optional<qint64> id = locations.first()->locationID();
    return idValue(keepDefaultValue(opportunity, LocationIDKey, idVariant(id),
                                    [](const QVariant &value) { return idValue(value).has_value(); }));
}

bool setZvbrLocationID(GWOpportunity &opportunity, std::optional<qint64> locationID)
{
    return setZvbrObjectDataValue(opportunity, LocationIDKey, idVariant(locationID));
}

// nullopt gives nullptr without a lookup.
std::shared_ptr<ZVBRLocation> zvbrLocation(GWOpportunity &opportunity)
{
    const std::optional<qint64> id = zvbrLocationID(opportunity);
    return id ? ZVBRLocation::locationWithLocationID(*id) : nullptr;
}

// A present key counts as answered even when its text is empty. Otherwise empty text is stored so
// the key exists from then on, and an isSet that accepts anything keeps any value another user
// stored meanwhile.
QString zvbrClientOrderNumber(GWOpportunity &opportunity)
{
    const QVariantMap data = zvbrObjectData(opportunity);
    if (data.contains(ClientOrderNumberKey))
        return data.value(ClientOrderNumberKey).toString();
    return keepDefaultValue(opportunity, ClientOrderNumberKey, QString(QLatin1String("")),
                            [](const QVariant &) { return true; })
        .toString();
}

// A null string removes the key, while an empty non-null string stores empty text. After a
// removal, the next read stores empty text again.
bool setZvbrClientOrderNumber(GWOpportunity &opportunity, const QString &clientOrderNumber)
{
    return setZvbrObjectDataValue(opportunity, ClientOrderNumberKey,
                           clientOrderNumber.isNull() ? QVariant() : QVariant(clientOrderNumber));
}

// With stock control off, nothing is read or stored. Otherwise this works as zvbrLocationID does,
// with the default warehouse's ID as the default.
std::optional<qint64> zvbrWarehouseID(GWOpportunity &opportunity)
{
    if (!ZVBRLocalHelper::stockControlEnabled())
        return std::nullopt;
    if (const auto stored = idValue(zvbrObjectData(opportunity).value(WarehouseIDKey)))
        return stored;
    const auto warehouse = ZVBRWarehouse::defaultWarehouse();
    if (!warehouse || !warehouse->warehouseID())
        return std::nullopt;
    const std::optional<qint64> id = warehouse->warehouseID();
    return idValue(keepDefaultValue(opportunity, WarehouseIDKey, idVariant(id),
                                    [](const QVariant &value) { return idValue(value).has_value(); }));
}

// Batch form of the warehouse default. With stock control off it writes nothing and reports true.
bool zvbrStoreDefaultWarehouseIDs(const QList<std::shared_ptr<GWOpportunity>> &opportunities)
{
    if (!ZVBRLocalHelper::stockControlEnabled())
        return true;
    return storeDefaultInOneWrite(
        opportunities, WarehouseIDKey, [](const QVariant &id) { return idValue(id).has_value(); }, [] {
            const auto warehouse = ZVBRWarehouse::defaultWarehouse();
            return warehouse ? idVariant(warehouse->warehouseID()) : QVariant();
        });
}

bool setZvbrWarehouseID(GWOpportunity &opportunity, std::optional<qint64> warehouseID)
{
    // With stock control off, the call reports success but stores nothing.
    if (!ZVBRLocalHelper::stockControlEnabled())
        return true;
    return setZvbrObjectDataValue(opportunity, WarehouseIDKey, idVariant(warehouseID));
}

std::shared_ptr<DLPObject> zvbrPrimaryContact(const GWOpportunity &opportunity)
{
    return partyForKey(opportunity, PrimaryContactKey);
}
bool setZvbrPrimaryContact(GWOpportunity &opportunity, const std::shared_ptr<DLPObject> &contact)
{
    return setPartyForKey(opportunity, PrimaryContactKey, contact);
}
std::shared_ptr<DLPObject> zvbrBillingContact(const GWOpportunity &opportunity)
{
    return partyForKey(opportunity, BillingContactKey);
}
bool setZvbrBillingContact(GWOpportunity &opportunity, const std::shared_ptr<DLPObject> &contact)
{
    return setPartyForKey(opportunity, BillingContactKey, contact);
}
std::shared_ptr<DLPObject> zvbrShippingContact(const GWOpportunity &opportunity)
{
    return partyForKey(opportunity, ShippingContactKey);
}
bool setZvbrShippingContact(GWOpportunity &opportunity, const std::shared_ptr<DLPObject> &contact)
{
    return setPartyForKey(opportunity, ShippingContactKey, contact);
}

// A party that is an organization is returned as is. A person gives their organization, which may
// be nullptr. Any other entity gives nullptr.
std::shared_ptr<DLPObject> zvbrPrimaryContactOrg(const GWOpportunity &opportunity)
{
    const auto primary = zvbrPrimaryContact(opportunity);
    if (!primary)
        return nullptr;
    if (primary->entityName() == QLatin1String("Organization"))
        return primary;
    if (auto person = std::dynamic_pointer_cast<GWContact>(primary))
        return person->organization();
    return nullptr;
}

std::shared_ptr<GWGeoAddress> zvbrPrimaryGeoAddress(const GWOpportunity &opportunity)
{
    return addressForKey(opportunity, PrimaryAddressKey);
}
bool setZvbrPrimaryGeoAddress(GWOpportunity &opportunity, const std::shared_ptr<GWGeoAddress> &address)
{
    return setAddressForKey(opportunity, PrimaryAddressKey, address);
}
std::shared_ptr<GWGeoAddress> zvbrBillingGeoAddress(const GWOpportunity &opportunity)
{
    return addressForKey(opportunity, BillingAddressKey);
}
bool setZvbrBillingGeoAddress(GWOpportunity &opportunity, const std::shared_ptr<GWGeoAddress> &address)
{
    return setAddressForKey(opportunity, BillingAddressKey, address);
}
std::shared_ptr<GWGeoAddress> zvbrShippingGeoAddress(const GWOpportunity &opportunity)
{
    return addressForKey(opportunity, ShippingAddressKey);
}
bool setZvbrShippingGeoAddress(GWOpportunity &opportunity, const std::shared_ptr<GWGeoAddress> &address)
{
    return setAddressForKey(opportunity, ShippingAddressKey, address);
}

// Each role reads its own label preference and its own party, so the primary, billing and shipping
// addresses can come from different contacts and labels.
std::shared_ptr<GWGeoAddress> zvbrPrimaryGeoAddressForTemplate(const GWOpportunity &opportunity)
{
    return addressForTemplate(opportunity, PrimaryAddressKey, "geoAddressLabelPrimary",
                              zvbrPrimaryContact(opportunity));
}
std::shared_ptr<GWGeoAddress> zvbrBillingGeoAddressForTemplate(const GWOpportunity &opportunity)
{
    return addressForTemplate(opportunity, BillingAddressKey, "geoAddressLabelBilling",
                              zvbrBillingContact(opportunity));
}
std::shared_ptr<GWGeoAddress> zvbrShippingGeoAddressForTemplate(const GWOpportunity &opportunity)
{
    return addressForTemplate(opportunity, ShippingAddressKey, "geoAddressLabelShipping",
                              zvbrShippingContact(opportunity));
}

QString zvbrStatusString(const GWOpportunity &opportunity)
{
    return opportunity.opportunityStateString();
}

qint64 zvbrDocumentCount(const GWOpportunity &opportunity)
{
    // Counts the host's estimates directly, without building document wrappers.
    return opportunity.estimates().size();
}

QList<std::shared_ptr<DLPObject>> zvbrLinkedContacts(const GWOpportunity &opportunity)
{
    QList<std::shared_ptr<DLPObject>> contacts;
    // People come first and organizations after them. Because the sort below is stable, records
    // with equal names keep this order.
    for (const auto &person : opportunity.contacts())
        contacts.append(person);
    for (const auto &organization : opportunity.organizations())
        contacts.append(organization);
    // By name as the user's language orders names, as every other list of names is.
    std::stable_sort(contacts.begin(), contacts.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a->valueForKey(QStringLiteral("name")).toString(),
                                           b->valueForKey(QStringLiteral("name")).toString())
               < 0;
    });
    return contacts;
}

QList<std::shared_ptr<ZVBRRetainerPayment>> zvbrRetainerPayments(const GWOpportunity &opportunity)
{
    // The const is cast away because retainerPaymentsForObject takes a non-const pointer; the
    // opportunity must be owned by a shared_ptr.
    auto self = std::const_pointer_cast<DLPObject>(opportunity.shared_from_this());
    return ZVBRRetainerPayment::retainerPaymentsForObject(self);
}

QList<std::shared_ptr<ZVBRDocument>> zvbrDocuments(const GWOpportunity &opportunity)
{
    return ZVBRDocument::documentsForOpportunity(sharedOpportunity(opportunity));
}

QList<std::shared_ptr<ZVBRDocument>> zvbrWonQuotes(const GWOpportunity &opportunity)
{
    return documentsWhere(opportunity, [](ZVBRDocument &document) {
        // A quote counts as won only when its status string is exactly "won".
        return document.isQuote() && document.statusString() == QLatin1String("won");
    });
}

QList<std::shared_ptr<ZVBRDocument>> zvbrInvoices(const GWOpportunity &opportunity)
{
    return documentsWhere(opportunity, [](ZVBRDocument &document) { return document.isInvoice(); });
}

QList<std::shared_ptr<ZVBRDocument>> zvbrSupplierOrders(const GWOpportunity &opportunity)
{
    return documentsWhere(opportunity, [](ZVBRDocument &document) { return document.isSupplierOrder(); });
}

QList<std::shared_ptr<ZVBRDocument>> zvbrOutstandingInvoices(const GWOpportunity &opportunity)
{
    return ZVBRBalanceSum::documentsWithMoneyDue(zvbrInvoices(opportunity));
}

// The sum is taken in the job's sales currency, so reading it may store that currency as the job's
// default.
std::optional<Decimal> zvbrOutstandingSaleBalance(GWOpportunity &opportunity)
{
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::Once);
    sum.addDocuments(zvbrOutstandingInvoices(opportunity));
    return sum.wholeAmountInCurrency(zvbrSalesCurrencyCode(opportunity));
}

std::optional<Decimal> zvbrOutstandingPurchaseBalance(GWOpportunity &opportunity)
{
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::Once);
    // Adds every supplier order, whereas the sale balance adds only the invoices with money due.
    sum.addDocuments(zvbrSupplierOrders(opportunity));
    return sum.wholeAmountInCurrency(zvbrSalesCurrencyCode(opportunity));
}

QString zvbrOutstandingSaleBalanceString(GWOpportunity &opportunity)
{
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::Once);
    sum.addDocuments(zvbrOutstandingInvoices(opportunity));
    return sum.stringInCurrency(zvbrSalesCurrencyCode(opportunity));
}

QString zvbrOutstandingSaleBalanceStringExcludingInvoice(GWOpportunity &opportunity, const ZVBRDocument &invoice)
{
    return zvbrOutstandingSaleBalanceStringExcludingEstimateID(opportunity, invoice.estimateID());
}

QString zvbrOutstandingSaleBalanceStringExcludingEstimateID(GWOpportunity &opportunity, const QVariant &estimateID)
{
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::Once);
    // Sums all invoices, not only the outstanding ones, and passes the estimate ID to addDocuments
    // so that document is left out.
    sum.addDocuments(zvbrInvoices(opportunity), estimateID);
    return sum.stringInCurrency(zvbrSalesCurrencyCode(opportunity));
}

std::shared_ptr<GWProject> zvbrCreateProject(GWOpportunity &opportunity)
{
    return ZVBRLocalHelper::createProjectForClient(nullptr, sharedOpportunity(opportunity));
}

void zvbrRegisterOpportunityKeys()
{
    using Getter = std::function<QVariant(GWOpportunity &)>;
    using Wrap = ZVBRDayliteBridgingObject;
    // Built once, on the first call. Each getter turns its result into a QVariant: lists are
    // wrapped for templates, records go through KVC::wrap, and optional amounts go through
    // toVariant.
    static const QHash<QString, Getter> getters{
        {QStringLiteral("zvbrStatusString"), [](GWOpportunity &o) { return QVariant(zvbrStatusString(o)); }},
        {QStringLiteral("zvbrDocumentCount"), [](GWOpportunity &o) { return QVariant(zvbrDocumentCount(o)); }},
        {QStringLiteral("zvbrLinkedContacts"), [](GWOpportunity &o) { return Wrap::wrapList(zvbrLinkedContacts(o)); }},
        {QStringLiteral("zvbrDocuments"), [](GWOpportunity &o) { return Wrap::wrapList(zvbrDocuments(o)); }},
        {QStringLiteral("zvbrWonQuotes"), [](GWOpportunity &o) { return Wrap::wrapList(zvbrWonQuotes(o)); }},
        {QStringLiteral("zvbrInvoices"), [](GWOpportunity &o) { return Wrap::wrapList(zvbrInvoices(o)); }},
        {QStringLiteral("zvbrOutstandingInvoices"),
         [](GWOpportunity &o) { return Wrap::wrapList(zvbrOutstandingInvoices(o)); }},
        {QStringLiteral("zvbrSupplierOrders"), [](GWOpportunity &o) { return Wrap::wrapList(zvbrSupplierOrders(o)); }},
        {QStringLiteral("zvbrRetainerPayments"),
         [](GWOpportunity &o) { return Wrap::wrapList(zvbrRetainerPayments(o)); }},
        {QStringLiteral("zvbrOutstandingSaleBalance"),
         [](GWOpportunity &o) { return toVariant(zvbrOutstandingSaleBalance(o)); }},
        {QStringLiteral("zvbrOutstandingPurchaseBalance"),
         [](GWOpportunity &o) { return toVariant(zvbrOutstandingPurchaseBalance(o)); }},
        {QStringLiteral("zvbrOutstandingSaleBalanceString"),
         [](GWOpportunity &o) { return QVariant(zvbrOutstandingSaleBalanceString(o)); }},
        {QStringLiteral("zvbrClientOrderNumber"), [](GWOpportunity &o) { return QVariant(zvbrClientOrderNumber(o)); }},
        {QStringLiteral("zvbrSalesCurrencyCode"), [](GWOpportunity &o) { return QVariant(zvbrSalesCurrencyCode(o)); }},
        {QStringLiteral("zvbrPrimaryContact"), [](GWOpportunity &o) { return KVC::wrap(zvbrPrimaryContact(o)); }},
        {QStringLiteral("zvbrBillingContact"), [](GWOpportunity &o) { return KVC::wrap(zvbrBillingContact(o)); }},
        {QStringLiteral("zvbrShippingContact"), [](GWOpportunity &o) { return KVC::wrap(zvbrShippingContact(o)); }},
        {QStringLiteral("zvbrPrimaryContactOrg"), [](GWOpportunity &o) { return KVC::wrap(zvbrPrimaryContactOrg(o)); }},
        {QStringLiteral("zvbrPrimaryGeoAddressForTemplate"),
         [](GWOpportunity &o) { return KVC::wrap(zvbrPrimaryGeoAddressForTemplate(o)); }},
        {QStringLiteral("zvbrBillingGeoAddressForTemplate"),
         [](GWOpportunity &o) { return KVC::wrap(zvbrBillingGeoAddressForTemplate(o)); }},
        {QStringLiteral("zvbrShippingGeoAddressForTemplate"),
         [](GWOpportunity &o) { return KVC::wrap(zvbrShippingGeoAddressForTemplate(o)); }},
    };
    DLPObject::registerCategoryKeys(
        QStringLiteral("Opportunity"), QStringLiteral("GWOpportunity(ZVBR)"),
        [](const DLPObject &record, const QString &key, bool *handled) -> QVariant {
            // handled tells the host whether the key is one of these. A known key on a record that
            // is not a GWOpportunity still reports handled but answers a null QVariant.
            const auto getter = getters.constFind(key);
            *handled = getter != getters.constEnd();
            const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(
                std::const_pointer_cast<DLPObject>(record.shared_from_this()));
            return *handled && opportunity ? (*getter)(*opportunity) : QVariant();
        });
}
