#pragma once

#include "DLPObjectAccessors.h"

// A host keyword: a name, an active flag and the kinds of record it is offered for.
class GWKeyword : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(keywordID, "keywordID")
    DLP_TEXT(name, setName, "name")
    DLP_BOOL(active, setActive, "active")
    DLP_BOOL(forContact, setForContact, "forContact")
    DLP_BOOL(forGroup, setForGroup, "forGroup")
    DLP_BOOL(forNote, setForNote, "forNote")
    DLP_BOOL(forOpportunity, setForOpportunity, "forOpportunity")
    DLP_BOOL(forOrganization, setForOrganization, "forOrganization")
    DLP_BOOL(forProject, setForProject, "forProject")
    DLP_BOOL(forTask, setForTask, "forTask")
    DLP_BOOL(forTimeblock, setForTimeblock, "forTimeblock")

protected:
    void setupInitialValues() override;
};

using GWKeywordPtr = std::shared_ptr<GWKeyword>;
