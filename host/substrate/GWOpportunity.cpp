/*
 * Implements the opportunity record: relationship accessors, state codes mapped to display words,
 * helpers that add or remove related records by relationship name, computed keys for key-value
 * lookup, and defaults for a new record. Computed keys are checked before falling back to the base
 * class. Defaults are set after the base class has set its own.
 */
#include "GWOpportunity.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWKeyword.h"
#include "GWLineItem.h"
#include "GWNote.h"
#include "GWOrganization.h"
#include "GWPipelineStage.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser.h"

DLP_TO_ONE_IMPL(GWOpportunity, GWCategory, category, setCategory, "category")
DLP_TO_ONE_IMPL(GWOpportunity, DLPObject, opportunityType, setOpportunityType, "opportunityType")
DLP_TO_ONE_IMPL(GWOpportunity, GWUser, assignedTo, setAssignedTo, "assignedTo")
DLP_TO_ONE_IMPL(GWOpportunity, GWPipelineStage, pipelineStage, setPipelineStage, "pipelineStage")
DLP_TO_MANY_IMPL(GWOpportunity, GWProject, projects, "projects")
DLP_TO_MANY_IMPL(GWOpportunity, GWEstimate, estimates, "estimates")
DLP_TO_MANY_IMPL(GWOpportunity, GWLineItem, lineItems, "lineItems")
DLP_TO_MANY_IMPL(GWOpportunity, GWContact, contacts, "contacts")
DLP_TO_MANY_IMPL(GWOpportunity, GWOrganization, organizations, "organizations")
DLP_TO_MANY_IMPL(GWOpportunity, GWTask, tasks, "tasks")
DLP_TO_MANY_IMPL(GWOpportunity, GWTimeblock, timeblocks, "timeblocks")
DLP_TO_MANY_IMPL(GWOpportunity, GWNote, notes, "notes")
DLP_TO_MANY_IMPL(GWOpportunity, GWKeyword, keywords, "keywords")

QString GWOpportunity::stateString(qint64 stateType)
{
    // Matches on the raw stored integer, so any code outside 0 to 4, such as 5 or -1, falls to the
    // default and gives an empty string.
    switch (stateType) {
    case Open:
        return QStringLiteral("Open");
    case Won:
        return QStringLiteral("Won");
    case Suspended:
        return QStringLiteral("Suspended");
    case Abandoned:
        return QStringLiteral("Abandoned");
    case Lost:
        return QStringLiteral("Lost");
    default:
        return QString();
    }
}

QString GWOpportunity::opportunityStateString() const
{
    return stateString(opportunityStateType());
}

void GWOpportunity::addToProjects(const std::shared_ptr<GWProject> &project)
{
    addObjectToRelationship(QStringLiteral("projects"), project);
}

void GWOpportunity::addToLineItems(const std::shared_ptr<GWLineItem> &lineItem)
{
    addObjectToRelationship(QStringLiteral("lineItems"), lineItem);
}

void GWOpportunity::removeFromLineItems(const std::shared_ptr<GWLineItem> &lineItem)
{
    removeObjectFromRelationship(QStringLiteral("lineItems"), lineItem);
}

void GWOpportunity::addToKeywords(const std::shared_ptr<GWKeyword> &keyword)
{
    addObjectToRelationship(QStringLiteral("keywords"), keyword);
}

QVariant GWOpportunity::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    // Two keys give the same word; for example, state 1 gives "Won" for both.
    if (key == QLatin1String("opportunityStateString") || key == QLatin1String("statusString"))
        return opportunityStateString();
    if (key == QLatin1String("isActive"))
        return isActive();
    // Keys not matched here go on to the base class with the same handled pointer, which was
    // already set to true above.
    return DLPObject::derivedValueForKey(key, handled);
}

void GWOpportunity::setupInitialValues()
{
    DLPObject::setupInitialValues();
    // A new record starts Open with probability zero. Start date and assignee come from the
    // context only when one exists; otherwise they stay as the base setup left them.
    setOpportunityStateType(Open);
    setProbability(Decimal(0));
    if (objectContext()) {
        setStartDate(objectContext()->now());
        setAssignedTo(objectContext()->user());
    }
}
