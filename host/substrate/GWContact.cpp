/*
 * Implements the person record's relationships, the rebuilding of `name` from its parts, and its
 * derived key-value keys. Both address views delegate to GWGeoAddress helpers over geoAddresses().
 */
#include "GWContact.h"

#include "GWCategory.h"
#include "GWGeoAddress.h"
#include "GWKeyword.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "PartyEmailAddress.h"

DLP_TO_ONE_IMPL(GWContact, GWOrganization, organization, setOrganization, "organization")
DLP_TO_ONE_IMPL(GWContact, GWCategory, category, setCategory, "category")
DLP_TO_MANY_IMPL(GWContact, GWGeoAddress, geoAddresses, "geoAddresses")
DLP_TO_MANY_IMPL(GWContact, GWOrganization, organizations, "organizations")
DLP_TO_MANY_IMPL(GWContact, GWOpportunity, opportunities, "opportunities")
DLP_TO_MANY_IMPL(GWContact, GWProject, projects, "projects")
DLP_TO_MANY_IMPL(GWContact, GWTask, tasks, "tasks")
DLP_TO_MANY_IMPL(GWContact, GWTimeblock, timeblocks, "timeblocks")
DLP_TO_MANY_IMPL(GWContact, GWNote, notes, "notes")
DLP_TO_MANY_IMPL(GWContact, GWKeyword, keywords, "keywords")

void GWContact::didChangeAttribute(const QString &attribute)
{
    // Only the three name parts trigger the rebuild. A change to `name` itself returns here.
    if (attribute != QLatin1String("firstName") && attribute != QLatin1String("middleName")
        && attribute != QLatin1String("lastName"))
        return;
    QStringList parts;
    // Each part is trimmed and blank parts are skipped. For example, first " Ann ", an empty
    // middle and last "Lee" give "Ann Lee" with a single blank.
    for (const QString &part : {firstName(), middleName(), lastName()}) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    setName(parts.join(QLatin1Char(' ')));
}

std::shared_ptr<GWGeoAddress> GWContact::defaultGeoAddress() const
{
    return GWGeoAddress::defaultAmong(geoAddresses());
}

QList<std::shared_ptr<GWGeoAddress>> GWContact::geoAddressesWithContent() const
{
    return GWGeoAddress::withContent(geoAddresses());
}

void GWContact::addToKeywords(const std::shared_ptr<GWKeyword> &keyword)
{
    addObjectToRelationship(QStringLiteral("keywords"), keyword);
}

// Keys not matched here go to the base class with the same flag.
QVariant GWContact::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    if (key == QLatin1String(PartyEmailAddress::DefaultKey))
        return PartyEmailAddress::defaultEmailAddress(*this);
    if (key == QLatin1String("defaultGeoAddress"))
        return KVC::wrap(defaultGeoAddress());
    if (key == QLatin1String("geoAddressesWithContent")) {
        QVariantList list;
        // Each address is wrapped on its own, so the list holds KVC-wrapped objects.
        for (const auto &a : geoAddressesWithContent())
            list.append(KVC::wrap(a));
        return list;
    }
    return DLPObject::derivedValueForKey(key, handled);
}
