/*
 * Declares the project record: its status code and words, an active test, dates, an opportunityID
 * key beside the opportunity link, and links to people, tasks, activities and keywords.
 */
#pragma once

#include "DLPObjectAccessors.h"

class GWCategory;
class GWContact;
class GWKeyword;
class GWNote;
class GWOpportunity;
class GWOrganization;
class GWPipelineStage;
class GWTask;
class GWTimeblock;
class GWUser;

// A project. Status codes: 4 new, 0 in progress, 1 deferred, 2 cancelled, 3 abandoned,
// 7 done.
class GWProject : public DLPObject
{
public:
    using DLPObject::DLPObject;

    // Values follow the stored codes, so the enum order differs from the status order. GWTask
    // reuses these values for its own status.
    enum StatusCode { InProgress = 0, Deferred = 1, Cancelled = 2, Abandoned = 3, New = 4, Done = 7 };

    DLP_KEY(projectID, "projectID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(details, setDetails, "details")
    DLP_INTEGER(statusCode, setStatusCode, "statusCode")
    // "New", "In Progress", "Deferred", "Cancelled", "Abandoned", "Done".
    QString statusString() const { return statusStringForCode(statusCode()); }
    // Static and public, so GWTask can turn its own status code into the same words.
    static QString statusStringForCode(qint64 code);
    // New and in-progress projects are active.
    bool isActive() const { return statusCode() == New || statusCode() == InProgress; }
    DLP_DATE(startDate, setStartDate, "startDate")
    DLP_DATE(dueDate, setDueDate, "dueDate")
    DLP_DATE(completeDate, setCompleteDate, "completeDate")
    DLP_DATE(createDate, setCreateDate, "createDate")
    DLP_INTEGER(visibilityPreset, setVisibilityPreset, "visibilityPreset")

    DLP_KEY(opportunityID, "opportunityID")
    DLP_TO_ONE_DECL(GWOpportunity, opportunity, setOpportunity)
    DLP_TO_ONE_DECL(GWCategory, category, setCategory)
    DLP_TO_ONE_DECL(GWUser, assignedTo, setAssignedTo)
    DLP_TO_ONE_DECL(GWPipelineStage, pipelineStage, setPipelineStage)

    DLP_TO_MANY_DECL(GWContact, contacts)
    DLP_TO_MANY_DECL(GWOrganization, organizations)
    DLP_TO_MANY_DECL(GWTask, tasks)
    DLP_TO_MANY_DECL(GWTimeblock, timeblocks)
    DLP_TO_MANY_DECL(GWNote, notes)
    DLP_TO_MANY_DECL(GWKeyword, keywords)
    void addToKeywords(const std::shared_ptr<GWKeyword> &keyword);

protected:
    // Adds the computed keys statusString and isActive.
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    void setupInitialValues() override;
};

using GWProjectPtr = std::shared_ptr<GWProject>;
