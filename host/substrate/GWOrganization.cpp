/*
 * Implements the organisation record's relationships, address helpers that leave choosing and
 * filtering to GWGeoAddress, and computed keys for key-value lookup, each checked before the base
 * class.
 */
#include "GWOrganization.h"

#include "GWCategory.h"
#include "GWContact.h"
#include "GWGeoAddress.h"
#include "GWKeyword.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "PartyEmailAddress.h"

DLP_TO_ONE_IMPL(GWOrganization, GWCategory, category, setCategory, "category")
DLP_TO_MANY_IMPL(GWOrganization, GWGeoAddress, geoAddresses, "geoAddresses")
DLP_TO_MANY_IMPL(GWOrganization, GWContact, contacts, "contacts")
DLP_TO_MANY_IMPL(GWOrganization, GWOpportunity, opportunities, "opportunities")
DLP_TO_MANY_IMPL(GWOrganization, GWProject, projects, "projects")
DLP_TO_MANY_IMPL(GWOrganization, GWTask, tasks, "tasks")
DLP_TO_MANY_IMPL(GWOrganization, GWTimeblock, timeblocks, "timeblocks")
DLP_TO_MANY_IMPL(GWOrganization, GWNote, notes, "notes")
DLP_TO_MANY_IMPL(GWOrganization, GWKeyword, keywords, "keywords")

std::shared_ptr<GWGeoAddress> GWOrganization::defaultGeoAddress() const
{
    // GWGeoAddress::defaultAmong decides which of all the linked addresses counts as the default.
    return GWGeoAddress::defaultAmong(geoAddresses());
}

QList<std::shared_ptr<GWGeoAddress>> GWOrganization::geoAddressesWithContent() const
{
    return GWGeoAddress::withContent(geoAddresses());
}

void GWOrganization::addToKeywords(const std::shared_ptr<GWKeyword> &keyword)
{
    addObjectToRelationship(QStringLiteral("keywords"), keyword);
}

QVariant GWOrganization::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    // The key name is taken from PartyEmailAddress, so it matches the name that helper uses; the
    // lookup is given this record.
    if (key == QLatin1String(PartyEmailAddress::DefaultKey))
        return PartyEmailAddress::defaultEmailAddress(*this);
    if (key == QLatin1String("defaultGeoAddress"))
        return KVC::wrap(defaultGeoAddress());
    if (key == QLatin1String("geoAddressesWithContent")) {
        // Each address is wrapped into a variant list so key-value callers get plain variants. No
        // addresses with content gives an empty list, not a null variant.
        QVariantList list;
        for (const auto &a : geoAddressesWithContent())
            list.append(KVC::wrap(a));
        return list;
    }
    return DLPObject::derivedValueForKey(key, handled);
}
