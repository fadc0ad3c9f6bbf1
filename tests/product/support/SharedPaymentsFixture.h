#pragma once

#include "Decimal.h"
#include "UserProcesses.h"

#include <QList>
#include <QStringList>

// A database several user processes pay documents on: saved documents to pay and what the
// database holds of their payments afterwards, read by a context of its own.
class SharedPaymentsFixture : public SharedDatabaseFixture
{
protected:
    // Saved documents of the type (invoices to the sample person, supplier orders from it),
    // each of one untaxed line of the amount in AUD; their estimate IDs as text.
    QStringList documents(int count, const char *amount, int typeCode);
    QStringList invoices(int count, const char *amount);

    struct Settlement
    {
        QList<Decimal> allocatedPerInvoice;
        Decimal received; // every payment's amount
        Decimal allocated; // every allocation's amount
        int payments = 0;
        int paymentsWithAnAmount = 0;
        int allocations = 0;
        int listedAllocations = 0; // in the allocation lists of the documents
    };
    Settlement settlement(const QStringList &ids);

    static Decimal dec(const char *text);
};
