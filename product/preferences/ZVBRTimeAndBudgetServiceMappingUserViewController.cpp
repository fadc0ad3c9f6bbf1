/*
 * Service-mapping tab for users, whose choices are stored under the adapter's user mapping key.
 */
#include "ZVBRTimeAndBudgetServiceMappingUserViewController.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWUser.h"
#include "ZVBRHelper.h"
#include "ZVBRTimeAndBudgetAdapter.h"

ZVBRTimeAndBudgetServiceMappingUserViewController::
    ZVBRTimeAndBudgetServiceMappingUserViewController()
    : ZVBRTimeAndBudgetServiceMappingTabViewController(
        QString::fromLatin1(ZVBRTimeAndBudgetAdapter::UserMappingKey))
{ }

QList<ZVBRTimeAndBudgetServiceMappingTabViewController::Row>
ZVBRTimeAndBudgetServiceMappingUserViewController::loadRows() const
{
    QList<Row> rows;
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return rows;
    // One row per user matched by "active == 1", in the order returned. A user without a contact
    // gets an empty name. Without an object context there are no rows.
    for (const auto &user :
         context->objects<GWUser>(QStringLiteral("User"), QStringLiteral("active == 1"))) {
        const auto person = user->contact();
        rows.append({user->userID(), person ? person->name() : QString()});
    }
    return rows;
}
