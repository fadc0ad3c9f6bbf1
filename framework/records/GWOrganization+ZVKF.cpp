/*
 * Picks, from an organisation's contacts, those whose "organization" relationship points back to
 * that same organisation.
 */
#include "GWOrganization+ZVKF.h"

#include "GWContact.h"
#include "GWOrganization.h"

QList<std::shared_ptr<GWContact>> zvbrDefaultContacts(const GWOrganization &organization)
{
    QList<std::shared_ptr<GWContact>> result;
    for (const auto &contact : organization.contacts()) {
        if (contact->pointsTo(QStringLiteral("organization"), organization))
            result.append(contact);
    }
    return result;
}
