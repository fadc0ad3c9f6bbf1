#pragma once

#include "ZVBRConfigurationRecord.h"

// A named way of paying that payments and retainer payments record by ID.
// Never deleted, only made inactive. Works on its own copy of the stored dictionary:
// nothing another object holds changes until this one is saved and re-read.
class ZVBRPaymentMethod : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *PaymentMethodDataKey = "ZVBRPaymentMethodData";

    ZVBRPaymentMethod();
    // A record over its own copy of the dictionary.
    explicit ZVBRPaymentMethod(const QVariantMap &objectData);

    // A copy of the stored entry under the ID (a number or its decimal text); an empty
    // record (no name, no ID, active) when none is stored or no ID is given. Never nullptr.
    static std::shared_ptr<ZVBRPaymentMethod> paymentMethodWithID(const QVariant &id);
    // Key count: IDs run 0, 1, 2 …
    static qint64 nextPaymentMethodID();
    // One object per stored entry, sorted by display order; empty for an empty store.
    static QList<std::shared_ptr<ZVBRPaymentMethod>> allPaymentMethods();
    static QList<std::shared_ptr<ZVBRPaymentMethod>> activePaymentMethods();

    std::optional<qint64> paymentMethodID() const { return recordID(); }
    void setPaymentMethodID(std::optional<qint64> id) { setRecordID(id); }
    // Null when unset; setting an empty name removes it.
    QString name() const;
    void setName(const QString &name);
    qint64 displayOrder() const;
    void setDisplayOrder(qint64 order);
    bool active() const;
    void setActive(bool active);

    // Gives the record the next ID when it has none and writes it into the store.
    bool saveChanges();
};
