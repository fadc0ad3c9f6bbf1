/*
 * Implements business locations as records in a configuration store, keyed by "locationID" with
 * IDs from the key-count rule. Listing wraps each stored entry in its own dictionary, seeds and
 * saves an "Untitled Location" when the store is empty, and then sorts by display order;
 * activeLocations filters that list. Address and detail lines map line numbers to numbered keys.
 * The default currency and tax fall back to the primary currency and the system default tax when a
 * location stores none.
 */
#include "ZVBRLocation.h"

#include "Logging.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRCurrency.h"
#include "ZVBRTax.h"

namespace {

const QString NameKey = QStringLiteral("name");
const QString DisplayOrderKey = QStringLiteral("displayOrder");
const QString ActiveKey = QStringLiteral("active");
const QString DefaultCurrencyCodeKey = QStringLiteral("defaultCurrencyCode");
const QString DefaultTaxIDKey = QStringLiteral("defaultTaxID");

const ZVBRConfigurationRecordStore &locationStore()
{
    // Built on first use and shared by every location.
    static const ZVBRConfigurationRecordStore store(
        ZVBRLocation::LocationDataKey, "locationID",
        ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

std::shared_ptr<ZVBRLocation> wrap(const QVariantMap &entry)
{
    // Each record gets its own copy of the entry, so edits change that copy and not the entries
    // list it came from.
    return std::make_shared<ZVBRLocation>(std::make_shared<QVariantMap>(entry));
}

QString addressKey(int line)
{
    return line >= 1 && line <= ZVBRLocation::AddressLineCount
        ? QStringLiteral("addressLine%1").arg(line)
        : QString();
}

QString detailsKey(int line)
{
    return line >= 1 && line <= ZVBRLocation::DetailsLineCount
        ? QStringLiteral("detailsLine%1").arg(line)
        : QString();
}

} // namespace

ZVBRLocation::ZVBRLocation()
    : ZVBRConfigurationRecord(locationStore(), nullptr)
{ }

ZVBRLocation::ZVBRLocation(std::shared_ptr<QVariantMap> objectData)
    : ZVBRConfigurationRecord(locationStore(), std::move(objectData))
{ }

ZVBRLocation::ZVBRLocation(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(locationStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRLocation> ZVBRLocation::locationWithLocationID(const QVariant &locationID)
{
    return wrap(locationStore().entryForKey(ZVBRConfigurationRecordStore::keyForID(locationID)));
}

qint64 ZVBRLocation::nextLocationID()
{
    return locationStore().nextID();
}

QList<std::shared_ptr<ZVBRLocation>> ZVBRLocation::allLocations()
{
    QList<std::shared_ptr<ZVBRLocation>> locations;
    for (const QVariantMap &entry : locationStore().entries())
        locations.append(wrap(entry));
    if (locations.isEmpty()) {
        // At least one location always exists.
        auto seed = std::make_shared<ZVBRLocation>();
        seed->setName(QString::fromLatin1(UntitledLocationName));
        // Several users opening a new database at once make the one seed between them.
        // Made while reading, before any screen asks: a refusal is logged, and the seed is
        // made again at the next reading.
        if (!seed->saveRecordUnlessStored([](const QVariantMap &) { return true; }))
            HLOG(QStringLiteral("error: the default location could not be saved"));
        // Appended whether or not the save succeeded, so this list is never empty.
        locations.append(seed);
    }
    sortByDisplayOrder(locations);
    return locations;
}

QList<std::shared_ptr<ZVBRLocation>> ZVBRLocation::activeLocations()
{
    return activeOnly(allLocations());
}

QString ZVBRLocation::name() const
{
    return stringValue(NameKey);
}
void ZVBRLocation::setName(const QString &name)
{
    setStringValue(NameKey, name);
}
qint64 ZVBRLocation::displayOrder() const
{
    return intValue(DisplayOrderKey, 0);
}
void ZVBRLocation::setDisplayOrder(qint64 order)
{
    setIntValue(DisplayOrderKey, order);
}
bool ZVBRLocation::active() const
{
    return boolValue(ActiveKey, true);
}
void ZVBRLocation::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}

QString ZVBRLocation::addressLine(int line) const
{
    const QString key = addressKey(line);
    // A line out of range returns null without reading the dictionary.
    return key.isEmpty() ? QString() : stringValue(key);
}

void ZVBRLocation::setAddressLine(int line, const QString &value)
{
    // A line out of range is ignored, and nothing is stored.
    if (const QString key = addressKey(line); !key.isEmpty())
        setStringValue(key, value);
}

QString ZVBRLocation::detailsLine(int line) const
{
    const QString key = detailsKey(line);
    return key.isEmpty() ? QString() : stringValue(key);
}

void ZVBRLocation::setDetailsLine(int line, const QString &value)
{
    if (const QString key = detailsKey(line); !key.isEmpty())
        setStringValue(key, value);
}

std::shared_ptr<ZVBRCurrency> ZVBRLocation::defaultCurrency() const
{
    const QString code = stringValue(DefaultCurrencyCodeKey);
    if (!code.isEmpty())
        return ZVBRCurrency::currencyWithCode(code);
    return ZVBRCurrency::primaryCurrency();
}

void ZVBRLocation::setDefaultCurrency(const ZVBRCurrency *currency)
{
    // Passing nullptr stores the current primary code, so the location no longer follows a later
    // change of primary currency, unless that code is empty.
    setStringValue(DefaultCurrencyCodeKey,
                   currency ? currency->currencyCode() : ZVBRCurrency::primaryCurrencyCode());
}

std::shared_ptr<ZVBRTax> ZVBRLocation::defaultTax() const
{
    const QVariant stored = valueForKey(DefaultTaxIDKey);
    // Only a value that integerID accepts is looked up. Any other stored value falls back to the
    // system default.
    if (ZVBRConfigurationRecordStore::integerID(stored))
        return ZVBRTax::taxWithTaxID(stored);
    return ZVBRTax::defaultTax();
}

void ZVBRLocation::setDefaultTax(const ZVBRTax *tax)
{
    std::optional<qint64> id;
    if (tax) {
        // A tax without an ID gives no ID here, so the key is cleared and the location falls back
        // to the system default.
        id = tax->taxID();
    } else if (const auto systemDefault = ZVBRTax::defaultTax()) {
        id = systemDefault->taxID();
    }
    setValueForKey(id ? QVariant(*id) : QVariant(), DefaultTaxIDKey);
}

bool ZVBRLocation::saveChanges()
{
    return saveRecord();
}
