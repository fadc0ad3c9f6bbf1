/*
 * Builds a party's "defaultEmailAddress" from its trimmed custom "emailAddress" value as {"url":
 * address}; a blank or missing address gives an invalid QVariant.
 */
#include "PartyEmailAddress.h"

#include "DLPObject.h"

#include <QVariantMap>

namespace PartyEmailAddress {

QVariant defaultEmailAddress(const DLPObject &party)
{
    const QString address
        = party.customValueForKey(QLatin1String(CustomValueKey)).toString().trimmed();
    if (address.isEmpty())
        return {};
    return QVariantMap {{QStringLiteral("url"), address}};
}

} // namespace PartyEmailAddress
