/*
 * Reads and writes payment method records kept in one shared configuration record store under
 * PaymentMethodDataKey, with "paymentMethodID" as the ID field. Lookups by ID and list queries
 * copy stored entries into new record objects, so edits to one object stay local until saveChanges
 * writes that record back through the base class. Lists come out sorted by display order, and the
 * active list filters the sorted list without changing its order.
 */
#include "ZVBRPaymentMethod.h"

#include "ZVBRConfigurationRecordStore.h"

namespace {

const QString NameKey = QStringLiteral("name");
const QString DisplayOrderKey = QStringLiteral("displayOrder");
const QString ActiveKey = QStringLiteral("active");

// Built once on first use as a function-local static, so every payment method object and static
// query shares one store description; KeyCount is the rule that store applies when handing out the
// next ID.
const ZVBRConfigurationRecordStore &paymentMethodStore()
{
    static const ZVBRConfigurationRecordStore store(
        ZVBRPaymentMethod::PaymentMethodDataKey, "paymentMethodID",
        ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
    return store;
}

} // namespace

ZVBRPaymentMethod::ZVBRPaymentMethod()
    : ZVBRConfigurationRecord(paymentMethodStore(), nullptr)
{ }

ZVBRPaymentMethod::ZVBRPaymentMethod(const QVariantMap &objectData)
    : ZVBRConfigurationRecord(paymentMethodStore(), std::make_shared<QVariantMap>(objectData))
{ }

std::shared_ptr<ZVBRPaymentMethod> ZVBRPaymentMethod::paymentMethodWithID(const QVariant &id)
{
    // keyForID turns the ID into the store's key, and the entry found under that key is copied
    // into a new record, so a lookup always yields an object.
    return std::make_shared<ZVBRPaymentMethod>(
        paymentMethodStore().entryForKey(ZVBRConfigurationRecordStore::keyForID(id)));
}

qint64 ZVBRPaymentMethod::nextPaymentMethodID()
{
    return paymentMethodStore().nextID();
}

QList<std::shared_ptr<ZVBRPaymentMethod>> ZVBRPaymentMethod::allPaymentMethods()
{
    QList<std::shared_ptr<ZVBRPaymentMethod>> records;
    for (const QVariantMap &entry : paymentMethodStore().entries())
        records.append(std::make_shared<ZVBRPaymentMethod>(entry));
    sortByDisplayOrder(records);
    return records;
}

QList<std::shared_ptr<ZVBRPaymentMethod>> ZVBRPaymentMethod::activePaymentMethods()
{
    return activeOnly(allPaymentMethods());
}

QString ZVBRPaymentMethod::name() const
{
    return stringValue(NameKey);
}
void ZVBRPaymentMethod::setName(const QString &name)
{
    setStringValue(NameKey, name);
}
qint64 ZVBRPaymentMethod::displayOrder() const
{
    // A missing displayOrder reads as 0, so such entries sort alongside any explicitly set to 0.
    return intValue(DisplayOrderKey, 0);
}
void ZVBRPaymentMethod::setDisplayOrder(qint64 order)
{
    setIntValue(DisplayOrderKey, order);
}
bool ZVBRPaymentMethod::active() const
{
    // With no stored flag the record counts as active, so it shows up in activePaymentMethods.
    return boolValue(ActiveKey, true);
}
void ZVBRPaymentMethod::setActive(bool active)
{
    setBoolValue(ActiveKey, active);
}

bool ZVBRPaymentMethod::saveChanges()
{
    return saveRecord();
}
