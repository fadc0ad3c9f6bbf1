#include "ZVBRDayliteBridgingObject.h"

#include "DLPObject.h"
#include "Decimal.h"

ZVBRDayliteBridgingObject::ZVBRDayliteBridgingObject() = default;
ZVBRDayliteBridgingObject::~ZVBRDayliteBridgingObject() = default;

QList<std::shared_ptr<ZVBRDocument>> ZVBRDayliteBridgingObject::invoices()
{
    return {};
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRDayliteBridgingObject::supplierOrders()
{
    return {};
}

Decimal ZVBRDayliteBridgingObject::outstandingSaleBalance()
{
    return Decimal();
}

Decimal ZVBRDayliteBridgingObject::outstandingPurchaseBalance()
{
    return Decimal();
}

std::shared_ptr<DLPObject> ZVBRDayliteBridgingObject::model() const
{
    return m_model;
}

void ZVBRDayliteBridgingObject::setModel(const std::shared_ptr<DLPObject> &model)
{
    m_model = model;
}

QVariant ZVBRDayliteBridgingObject::valueForKey(const QString &key) const
{
    if (key == QLatin1String("model"))
        return KVC::wrap(model());
    return {};
}
