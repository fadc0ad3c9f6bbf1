#pragma once

#include "KeyValueCoding.h"

#include <QList>
#include <QString>
#include <memory>

class Decimal;
class DLPObject;
class ZVBRDocument;

// The common face of the two party wrappers, an objective (opportunity and project) and a
// contact (person or organisation): the wrapped host record and the four figures the finance
// tables read without knowing which of the two they hold.
class ZVBRDayliteBridgingObject : public KeyValueCoding
{
public:
    ZVBRDayliteBridgingObject();
    ~ZVBRDayliteBridgingObject() override;

    virtual QList<std::shared_ptr<ZVBRDocument>> invoices();
    virtual QList<std::shared_ptr<ZVBRDocument>> supplierOrders();
    // Nothing where a part cannot be converted: a figure never leaves an amount out.
    [[nodiscard]] virtual std::optional<Decimal> outstandingSaleBalance();
    [[nodiscard]] virtual std::optional<Decimal> outstandingPurchaseBalance();
    // The sales (purchase) figures as the finance table shows them: the documents' balance,
    // the unallocated payments and the total, each followed by what is in a currency without
    // a rate, in that currency, so that no amount is left out of what is shown.
    struct BalanceStrings
    {
        QString documents;
        QString payments;
        QString total;
    };
    virtual BalanceStrings balanceStrings(bool sales);

    virtual std::shared_ptr<DLPObject> model() const;
    void setModel(const std::shared_ptr<DLPObject> &model);

    QVariant valueForKey(const QString &key) const override;

    // A list of records or wrappers as key-value coding answers it.
    template<class T>
    static QVariant wrapList(const QList<std::shared_ptr<T>> &records)
    {
        QVariantList list;
        for (const auto &record : records)
            list.append(KVC::wrap(record));
        return list;
    }

private:
    std::shared_ptr<DLPObject> m_model;
};
