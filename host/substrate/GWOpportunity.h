/*
 * Declares the opportunity record: stored fields and relationships through the accessor macros, a
 * state code with its words and an activity test, and overrides that add computed keys and set
 * defaults for new records.
 */
#pragma once

#include "DLPObjectAccessors.h"

class GWCategory;
class GWContact;
class GWEstimate;
class GWKeyword;
class GWLineItem;
class GWNote;
class GWOrganization;
class GWPipelineStage;
class GWProject;
class GWTask;
class GWTimeblock;
class GWUser;

// A sales opportunity. State types: 0 open, 1 won, 2 suspended, 3 abandoned, 4 lost.
class GWOpportunity : public DLPObject
{
public:
    using DLPObject::DLPObject;

    // stateString matches these values and isActive compares with them. The stored field is a
    // plain integer, so it can hold codes outside this enum.
    enum StateType { Open = 0, Won = 1, Suspended = 2, Abandoned = 3, Lost = 4 };

    DLP_KEY(opportunityID, "opportunityID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(details, setDetails, "details")
    DLP_INTEGER(opportunityStateType, setOpportunityStateType, "opportunityStateType")
    // "Open", "Won", "Suspended", "Abandoned", "Lost"; empty for another code.
    QString opportunityStateString() const;
    // Static, so a state word can be produced for a code without a record.
    static QString stateString(qint64 stateType);
    // Open opportunities are active.
    bool isActive() const { return opportunityStateType() == Open; }
    // setupInitialValues sets this to zero for a new record.
    DLP_DECIMAL(probability, setProbability, "probability")
    DLP_DATE(startDate, setStartDate, "startDate")
    // The forecast close date.
    DLP_DATE(dueDate, setDueDate, "dueDate")
    DLP_DATE(completeDate, setCompleteDate, "completeDate")
    DLP_DATE(createDate, setCreateDate, "createDate")
    DLP_INTEGER(visibilityPreset, setVisibilityPreset, "visibilityPreset")

    DLP_TO_ONE_DECL(GWCategory, category, setCategory)
    DLP_TO_ONE_DECL(DLPObject, opportunityType, setOpportunityType)
    DLP_TO_ONE_DECL(GWUser, assignedTo, setAssignedTo)
    DLP_TO_ONE_DECL(GWPipelineStage, pipelineStage, setPipelineStage)

    DLP_TO_MANY_DECL(GWProject, projects)
    void addToProjects(const std::shared_ptr<GWProject> &project);
    DLP_TO_MANY_DECL(GWEstimate, estimates)
    DLP_TO_MANY_DECL(GWLineItem, lineItems)
    void addToLineItems(const std::shared_ptr<GWLineItem> &lineItem);
    // Line items are the only relationship here with a remove helper. Projects and keywords have
    // only add helpers, and the other to-many relationships have none.
    void removeFromLineItems(const std::shared_ptr<GWLineItem> &lineItem);

    DLP_TO_MANY_DECL(GWContact, contacts)
    DLP_TO_MANY_DECL(GWOrganization, organizations)
    DLP_TO_MANY_DECL(GWTask, tasks)
    DLP_TO_MANY_DECL(GWTimeblock, timeblocks)
    DLP_TO_MANY_DECL(GWNote, notes)
    DLP_TO_MANY_DECL(GWKeyword, keywords)
    void addToKeywords(const std::shared_ptr<GWKeyword> &keyword);

protected:
    // Answers the computed keys opportunityStateString, statusString and isActive.
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    void setupInitialValues() override;
};

using GWOpportunityPtr = std::shared_ptr<GWOpportunity>;
