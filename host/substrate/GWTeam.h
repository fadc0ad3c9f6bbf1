#pragma once

#include "DLPObjectAccessors.h"

class GWUser;

// A team of users (a user's private team holds that user alone).
class GWTeam : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(teamID, "teamID")
    DLP_TEXT(name, setName, "name")
    DLP_BOOL(active, setActive, "active")
    DLP_BOOL(isUserPrivateTeam, setIsUserPrivateTeam, "isUserPrivateTeam")

    DLP_TO_MANY_DECL(GWUser, users)
    void addToUsers(const std::shared_ptr<GWUser> &user);
    void removeFromUsers(const std::shared_ptr<GWUser> &user);

protected:
    void setupInitialValues() override;
};

using GWTeamPtr = std::shared_ptr<GWTeam>;
