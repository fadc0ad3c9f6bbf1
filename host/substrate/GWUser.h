/*
 * Declares the database user as a DLPObject. Its key, text and flag properties come from DLP
 * accessor macros, alongside a contactID key, a to-one contact and a to-many teams relationship.
 * isAdminOrSuperUser combines the two permission flags, and the .cpp also answers it as a derived
 * key. setupInitialValues sets the state of a newly created user.
 */
#pragma once

#include "DLPObjectAccessors.h"

class GWContact;
class GWTeam;

// A user of the database; its person record is `contact`.
class GWUser : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(userID, "userID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(loginName, setLoginName, "loginName")
    DLP_BOOL(active, setActive, "active")
    DLP_BOOL(isAdmin, setIsAdmin, "isAdmin")
    DLP_BOOL(isSuperUser, setIsSuperUser, "isSuperUser")
    bool isAdminOrSuperUser() const { return isAdmin() || isSuperUser(); }

    DLP_KEY(contactID, "contactID")
    DLP_TO_ONE_DECL(GWContact, contact, setContact)
    DLP_TO_MANY_DECL(GWTeam, teams)

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    void setupInitialValues() override;
};

using GWUserPtr = std::shared_ptr<GWUser>;
