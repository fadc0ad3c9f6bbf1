/*
 * Declares the person entity's typed accessors, its to-one and to-many relationships, and two
 * address views computed from geoAddresses(). derivedValueForKey exposes those views and the
 * default e-mail address by key. didChangeAttribute keeps `name` in step with the name parts.
 */
#pragma once

#include "DLPObjectAccessors.h"

class GWCategory;
class GWGeoAddress;
class GWKeyword;
class GWNote;
class GWOpportunity;
class GWOrganization;
class GWProject;
class GWTask;
class GWTimeblock;

// A person. `name` is kept as the first, middle and last names joined by blanks whenever
// one of them is set.
class GWContact : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(contactID, "contactID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(firstName, setFirstName, "firstName")
    DLP_TEXT(middleName, setMiddleName, "middleName")
    DLP_TEXT(lastName, setLastName, "lastName")
    DLP_TEXT(title, setTitle, "title")
    DLP_TEXT(details, setDetails, "details")

    // The person's default organisation.
    DLP_TO_ONE_DECL(GWOrganization, organization, setOrganization)
    DLP_TO_ONE_DECL(GWCategory, category, setCategory)
    DLP_TO_MANY_DECL(GWGeoAddress, geoAddresses)
    std::shared_ptr<GWGeoAddress> defaultGeoAddress() const;
    // Only addresses with some non-blank field, in relationship order.
    QList<std::shared_ptr<GWGeoAddress>> geoAddressesWithContent() const;

    // Linked records.
    DLP_TO_MANY_DECL(GWOrganization, organizations)
    DLP_TO_MANY_DECL(GWOpportunity, opportunities)
    DLP_TO_MANY_DECL(GWProject, projects)
    DLP_TO_MANY_DECL(GWTask, tasks)
    DLP_TO_MANY_DECL(GWTimeblock, timeblocks)
    DLP_TO_MANY_DECL(GWNote, notes)
    DLP_TO_MANY_DECL(GWKeyword, keywords)
    void addToKeywords(const std::shared_ptr<GWKeyword> &keyword);

protected:
    // Answers defaultGeoAddress, geoAddressesWithContent and the default e-mail key. Other keys
    // fall through to DLPObject.
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    void didChangeAttribute(const QString &attribute) override;
};

using GWContactPtr = std::shared_ptr<GWContact>;
