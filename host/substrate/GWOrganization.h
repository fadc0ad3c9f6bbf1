/*
 * Declares the organisation record with its stored fields, its links to people, opportunities,
 * projects, activities and keywords, and default-address helpers that are also offered as computed
 * keys.
 */
#pragma once

#include "DLPObjectAccessors.h"

class GWCategory;
class GWContact;
class GWGeoAddress;
class GWKeyword;
class GWNote;
class GWOpportunity;
class GWProject;
class GWTask;
class GWTimeblock;

// An organisation.
class GWOrganization : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(organizationID, "organizationID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(details, setDetails, "details")

    DLP_TO_ONE_DECL(GWCategory, category, setCategory)
    DLP_TO_MANY_DECL(GWGeoAddress, geoAddresses)
    std::shared_ptr<GWGeoAddress> defaultGeoAddress() const;
    // GWGeoAddress::withContent does the filtering. The same list is also returned under the
    // computed key geoAddressesWithContent.
    QList<std::shared_ptr<GWGeoAddress>> geoAddressesWithContent() const;

    // Linked records: its people, opportunities, projects, activities.
    DLP_TO_MANY_DECL(GWContact, contacts)
    DLP_TO_MANY_DECL(GWOpportunity, opportunities)
    DLP_TO_MANY_DECL(GWProject, projects)
    DLP_TO_MANY_DECL(GWTask, tasks)
    DLP_TO_MANY_DECL(GWTimeblock, timeblocks)
    DLP_TO_MANY_DECL(GWNote, notes)
    DLP_TO_MANY_DECL(GWKeyword, keywords)
    void addToKeywords(const std::shared_ptr<GWKeyword> &keyword);

protected:
    // Adds the default e-mail address, defaultGeoAddress and geoAddressesWithContent keys.
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
};

using GWOrganizationPtr = std::shared_ptr<GWOrganization>;
