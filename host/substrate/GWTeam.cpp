/*
 * Implements a team's membership helpers, which add or remove users by the relationship name
 * users, and marks new teams active.
 */
#include "GWTeam.h"

#include "GWUser.h"

DLP_TO_MANY_IMPL(GWTeam, GWUser, users, "users")

void GWTeam::addToUsers(const std::shared_ptr<GWUser> &user)
{
    addObjectToRelationship(QStringLiteral("users"), user);
}

void GWTeam::removeFromUsers(const std::shared_ptr<GWUser> &user)
{
    removeObjectFromRelationship(QStringLiteral("users"), user);
}

void GWTeam::setupInitialValues()
{
    DLPObject::setupInitialValues();
    setActive(true);
}
