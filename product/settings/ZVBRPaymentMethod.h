/*
 * Declares the payment method record as a list record templated on itself, with its static lookups
 * and list queries forwarding to the template's listRecordWithID, nextListRecordID, allListRecords
 * and activeListRecords. paymentMethodID and its setter pass straight through to the base record's
 * ID.
 */
#pragma once

#include "ZVBRConfigurationListRecord.h"

// A named way of paying that payments and retainer payments record by ID.
class ZVBRPaymentMethod : public ZVBRConfigurationListRecord<ZVBRPaymentMethod>
{
public:
    static constexpr const char *PaymentMethodDataKey = "ZVBRPaymentMethodData";
    // ListDataKey names the same store key as PaymentMethodDataKey, and ListIDKey matches the
    // "paymentMethodID" field the store uses.
    static constexpr const char *ListDataKey = PaymentMethodDataKey;
    static constexpr const char *ListIDKey = "paymentMethodID";

    ZVBRPaymentMethod() = default;
    explicit ZVBRPaymentMethod(const QVariantMap &objectData)
        : ZVBRConfigurationListRecord(objectData)
    { }

    static std::shared_ptr<ZVBRPaymentMethod> paymentMethodWithID(const QVariant &id)
    {
        return listRecordWithID(id);
    }
    static qint64 nextPaymentMethodID() { return nextListRecordID(); }
    static QList<std::shared_ptr<ZVBRPaymentMethod>> allPaymentMethods()
    {
        return allListRecords();
    }
    static QList<std::shared_ptr<ZVBRPaymentMethod>> activePaymentMethods()
    {
        return activeListRecords();
    }

    std::optional<qint64> paymentMethodID() const { return recordID(); }
    void setPaymentMethodID(std::optional<qint64> id) { setRecordID(id); }
};
