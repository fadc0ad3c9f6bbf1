/*
 * Keeps warehouse records in a shared configuration record store keyed by "warehouseID", using the
 * KeyCountPlusOne next-ID rule where the other settings records use KeyCount. allWarehouses never
 * returns an empty list: when the store holds none it saves and returns a default warehouse.
 * activeWarehouses and defaultWarehouse build on that list, so the default is the first active
 * warehouse in display order. The name and code getters fall back to constants when empty, while
 * the address fields return the stored strings unchanged.
 */
#include "ZVBRWarehouse.h"

#include "Logging.h"
#include "ZVBRConfigurationRecordStore.h"

namespace {

const QString NameKey = QStringLiteral("name");
const QString WarehouseCodeKey = QStringLiteral("warehouseCode");
const QString ActiveKey = QStringLiteral("active");
const QString DisplayOrderKey = QStringLiteral("displayOrder");
const QString Street1Key = QStringLiteral("street1");
const QString Street2Key = QStringLiteral("street2");
const QString CityKey = QStringLiteral("city");
const QString StateKey = QStringLiteral("state");
const QString PostcodeKey = QStringLiteral("postcode");
const QString CountryKey = QStringLiteral("country");

// Built once on first use and shared by every warehouse object and static query; this store uses
// KeyCountPlusOne as its next-ID rule.
const ZVBRConfigurationRecordStore &warehouseStore()
{
    static const ZVBRConfigurationRecordStore store(
        ZVBRWarehouse::WarehouseDataKey, "warehouseID",
        ZVBRConfigurationRecordStore::NextIDRule::KeyCountPlusOne);
    return store;
}

// Each wrapper owns a copy of the entry, so edits made through one object are not seen by others
// until saved.
std::shared_ptr<ZVBRWarehouse> wrap(const QVariantMap &entry)
{
    return std::make_shared<ZVBRWarehouse>(std::make_shared<QVariantMap>(entry));
}

} // namespace

ZVBRWarehouse::ZVBRWarehouse()
    : ZVBRConfigurationRecord(warehouseStore(), nullptr)
{ }

ZVBRWarehouse::ZVBRWarehouse(std::shared_ptr<QVariantMap> objectData)
    : ZVBRConfigurationRecord(warehouseStore(), std::move(objectData))
{ }

ZVBRWarehouse::ZVBRWarehouse(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(warehouseStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRWarehouse> ZVBRWarehouse::warehouseWithID(const QVariant &warehouseID)
{
    // There is no empty-key check here, so an unknown or missing ID still gives a record and never
    // nullptr.
    return wrap(warehouseStore().entryForKey(ZVBRConfigurationRecordStore::keyForID(warehouseID)));
}

qint64 ZVBRWarehouse::nextWarehouseID()
{
    return warehouseStore().nextID();
}

QList<std::shared_ptr<ZVBRWarehouse>> ZVBRWarehouse::allWarehouses()
{
    QList<std::shared_ptr<ZVBRWarehouse>> warehouses;
    for (const QVariantMap &entry : warehouseStore().entries())
        warehouses.append(wrap(entry));
    if (warehouses.isEmpty()) {
        // At least one warehouse always exists.
        auto seed = std::make_shared<ZVBRWarehouse>();
        seed->setName(QString::fromLatin1(DefaultWarehouseName));
        // Several users opening a new database at once make the one seed between them.
        // Made while reading, before any screen asks: a refusal is logged, and the seed is
        // made again at the next reading.
        if (!seed->saveRecordUnlessStored([](const QVariantMap &) { return true; }))
            HLOG(QStringLiteral("error: the default warehouse could not be saved"));
        // The seed is appended even when its save was refused, so callers always get at least one
        // warehouse.
        warehouses.append(seed);
    }
    // Sorting after seeding puts the seed by display order, which reads as 0 when unset.
    sortByDisplayOrder(warehouses);
    return warehouses;
}

QList<std::shared_ptr<ZVBRWarehouse>> ZVBRWarehouse::activeWarehouses()
{
    return activeOnly(allWarehouses());
}

std::shared_ptr<ZVBRWarehouse> ZVBRWarehouse::defaultWarehouse()
{
    const auto active = activeWarehouses();
    // Returns nullptr only when every warehouse is inactive, because allWarehouses never returns
    // an empty list.
    return active.isEmpty() ? nullptr : active.first();
}

QString ZVBRWarehouse::name() const
{
    const QString value = stringValue(NameKey);
    // An empty or missing name reads as UntitledWarehouseName, so through this getter a stored
    // empty name cannot be told apart from none.
    return value.isEmpty() ? QString::fromLatin1(UntitledWarehouseName) : value;
}

void ZVBRWarehouse::setName(const QString &name)
{
    setStringValue(NameKey, name);
}

QString ZVBRWarehouse::warehouseCode() const
{
    const QString value = stringValue(WarehouseCodeKey);
    // An empty or missing code reads as NoWarehouseCode rather than an empty string.
    return value.isEmpty() ? QString::fromLatin1(NoWarehouseCode) : value;
}

void ZVBRWarehouse::setWarehouseCode(const QString &code)
{
    setStringValue(WarehouseCodeKey, code);
}
bool ZVBRWarehouse::active() const
{
    // No stored flag counts as active, which is why a freshly seeded warehouse is active and can
    // become the default.
    return boolValue(ActiveKey, true);
}
void ZVBRWarehouse::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}
qint64 ZVBRWarehouse::displayOrder() const
{
    return intValue(DisplayOrderKey, 0);
}
void ZVBRWarehouse::setDisplayOrder(qint64 order)
{
    setIntValue(DisplayOrderKey, order);
}
QString ZVBRWarehouse::street1() const
{
    return stringValue(Street1Key);
}
void ZVBRWarehouse::setStreet1(const QString &value)
{
    setStringValue(Street1Key, value);
}
QString ZVBRWarehouse::street2() const
{
    return stringValue(Street2Key);
}
void ZVBRWarehouse::setStreet2(const QString &value)
{
    setStringValue(Street2Key, value);
}
QString ZVBRWarehouse::city() const
{
    return stringValue(CityKey);
}
void ZVBRWarehouse::setCity(const QString &value)
{
    setStringValue(CityKey, value);
}
QString ZVBRWarehouse::state() const
{
    return stringValue(StateKey);
}
void ZVBRWarehouse::setState(const QString &value)
{
    setStringValue(StateKey, value);
}
QString ZVBRWarehouse::postcode() const
{
    return stringValue(PostcodeKey);
}
void ZVBRWarehouse::setPostcode(const QString &value)
{
    setStringValue(PostcodeKey, value);
}
QString ZVBRWarehouse::country() const
{
    return stringValue(CountryKey);
}
void ZVBRWarehouse::setCountry(const QString &value)
{
    setStringValue(CountryKey, value);
}

bool ZVBRWarehouse::saveChanges()
{
    // Ordinary edits save through the base record; only the seeding path in allWarehouses uses
    // saveRecordUnlessStored.
    return saveRecord();
}
