#pragma once

#include "ZVBRConnectorMapRecord.h"

// A connector-map record an accounting connector may book: payments and their allocations.
// Nothing in this program writes the accounting keys; the connectors fill them and the
// program reads them to tell whether the record was sent. The setters do not save.
class ZVBRAccountedRecord : public ZVBRConnectorMapRecord
{
public:
    QString accountingSystemName() const;
    void setAccountingSystemName(const QString &name);
    QString accountingSystemFileIdentifier() const;
    void setAccountingSystemFileIdentifier(const QString &identifier);
    QString accountingSystemPaymentID() const;
    void setAccountingSystemPaymentID(const QString &identifier);
    bool sentToAccountingOverride() const;
    void setSentToAccountingOverride(bool sent);

protected:
    using ZVBRConnectorMapRecord::ZVBRConnectorMapRecord;
    // Marked by hand or booked (an accounting ID is present).
    bool markedOrBooked() const;
};
