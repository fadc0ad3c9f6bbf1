#pragma once

#include "DLPObjectAccessors.h"

class GWUser;

// A saved list: the records of `forEntityName` matching `qualifier`.
class GWSourceList : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(sourceListID, "sourceListID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(forEntityName, setForEntityName, "forEntityName")
    DLP_TEXT(qualifier, setQualifier, "qualifier")
    DLP_TEXT(groupIdentifier, setGroupIdentifier, "groupIdentifier")
    DLP_BOOL(isShared, setIsShared, "isShared")
    DLP_TO_ONE_DECL(GWUser, owner, setOwner)
    // Shared lists, and the signed-in user's own lists.
    bool isSharedWithCurrentUser() const;
    // The records the list names, from its context.
    QList<DLPObjectPtr> objects() const;

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
};

using GWSourceListPtr = std::shared_ptr<GWSourceList>;
