/*
 * Implements GWUser's contact and teams relationships through the DLP macros, answers the derived
 * key "isAdminOrSuperUser" from the two flags, and starts every new user active.
 */
#include "GWUser.h"

#include "GWContact.h"
#include "GWTeam.h"

DLP_TO_ONE_IMPL(GWUser, GWContact, contact, setContact, "contact")
DLP_TO_MANY_IMPL(GWUser, GWTeam, teams, "teams")

QVariant GWUser::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    if (key == QLatin1String("isAdminOrSuperUser"))
        return isAdminOrSuperUser();
    return DLPObject::derivedValueForKey(key, handled);
}

void GWUser::setupInitialValues()
{
    DLPObject::setupInitialValues();
    setActive(true);
}
