/*
 * Reads and writes the accounting keys kept in the record's data, and combines the hand-set mark
 * with the booked payment ID to tell whether the record was sent.
 */
#include "ZVBRAccountedRecord.h"

namespace {
const QString SystemNameKey = QStringLiteral("accountingSystemName");
const QString FileIdentifierKey = QStringLiteral("accountingSystemFileIdentifier");
const QString PaymentIDKey = QStringLiteral("accountingSystemPaymentID");
const QString OverrideKey = QStringLiteral("sentToAccountingOverride");

// Empty text is stored as an invalid QVariant, which clears the key; reading such a key back gives
// empty text.
QVariant textOrNone(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
} // namespace

QString ZVBRAccountedRecord::accountingSystemName() const
{
    return value(SystemNameKey).toString();
}

void ZVBRAccountedRecord::setAccountingSystemName(const QString &name)
{
    setValue(SystemNameKey, textOrNone(name));
}

QString ZVBRAccountedRecord::accountingSystemFileIdentifier() const
{
    return value(FileIdentifierKey).toString();
}

void ZVBRAccountedRecord::setAccountingSystemFileIdentifier(const QString &identifier)
{
    setValue(FileIdentifierKey, textOrNone(identifier));
}

QString ZVBRAccountedRecord::accountingSystemPaymentID() const
{
    return value(PaymentIDKey).toString();
}

void ZVBRAccountedRecord::setAccountingSystemPaymentID(const QString &identifier)
{
    setValue(PaymentIDKey, textOrNone(identifier));
}

// A record that never had the mark set reads as not sent.
bool ZVBRAccountedRecord::sentToAccountingOverride() const
{
    const QVariant stored = value(OverrideKey);
    return stored.isValid() && stored.toBool();
}

void ZVBRAccountedRecord::setSentToAccountingOverride(bool sent)
{
    setValue(OverrideKey, sent);
}

// Either a hand-set mark or any non-empty payment ID is enough.
bool ZVBRAccountedRecord::markedOrBooked() const
{
    return sentToAccountingOverride() || !accountingSystemPaymentID().isEmpty();
}
