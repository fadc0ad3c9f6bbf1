/*
 * Decides whether a saved list is visible to the signed-in user, and fetches the records the list
 * names from the object context.
 */
#include "GWSourceList.h"

#include "DLPObjectContext.h"
#include "GWUser.h"

DLP_TO_ONE_IMPL(GWSourceList, GWUser, owner, setOwner, "owner")

bool GWSourceList::isSharedWithCurrentUser() const
{
    if (isShared())
        return true;
    const auto current = objectContext() ? objectContext()->user() : nullptr;
    return current && owner() == current;
}

QList<DLPObjectPtr> GWSourceList::objects() const
{
    // Without a context or an entity name this gives an empty list. A blank or whitespace-only
    // qualifier fetches every record of the entity.
    if (!objectContext() || forEntityName().isEmpty())
        return {};
    if (qualifier().trimmed().isEmpty())
        return objectContext()->objectsForEntityNamed(forEntityName());
    return objectContext()->objectsForEntityNamed(forEntityName(), qualifier());
}

QVariant GWSourceList::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    if (key == QLatin1String("isSharedWithCurrentUser"))
        return isSharedWithCurrentUser();
    return DLPObject::derivedValueForKey(key, handled);
}
