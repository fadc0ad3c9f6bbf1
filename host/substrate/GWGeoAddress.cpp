/*
 * Implements the address content check and the selection helpers that the person and organisation
 * records apply to their address lists.
 */
#include "GWGeoAddress.h"

#include "GWContact.h"
#include "GWOrganization.h"

DLP_TO_ONE_IMPL(GWGeoAddress, GWContact, contact, setContact, "contact")
DLP_TO_ONE_IMPL(GWGeoAddress, GWOrganization, organization, setOrganization, "organization")

bool GWGeoAddress::hasContent() const
{
    // Fields holding only whitespace do not count. The label and the default flag are not checked.
    for (const QString &field : {street(), city(), state(), postcode(), country()}) {
        if (!field.trimmed().isEmpty())
            return true;
    }
    return false;
}

GWGeoAddressPtr GWGeoAddress::defaultAmong(const QList<GWGeoAddressPtr> &addresses)
{
    for (const GWGeoAddressPtr &a : addresses) {
        if (a->isDefault())
            return a;
    }
    // With no flagged address the first one is used. An empty list gives null.
    return addresses.isEmpty() ? nullptr : addresses.first();
}

QList<GWGeoAddressPtr> GWGeoAddress::withContent(const QList<GWGeoAddressPtr> &addresses)
{
    QList<GWGeoAddressPtr> result;
    for (const GWGeoAddressPtr &a : addresses) {
        if (a->hasContent())
            result.append(a);
    }
    return result;
}

QVariant GWGeoAddress::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    // hasContent is readable by key. Other keys go to the base class.
    if (key == QLatin1String("hasContent"))
        return hasContent();
    return DLPObject::derivedValueForKey(key, handled);
}
