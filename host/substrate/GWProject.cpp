/*
 * Implements the project record: relationship accessors, status words for a code that tasks share,
 * a keyword add helper, computed keys and defaults for a new project.
 */
#include "GWProject.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWKeyword.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWPipelineStage.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser.h"

DLP_TO_ONE_IMPL(GWProject, GWOpportunity, opportunity, setOpportunity, "opportunity")
DLP_TO_ONE_IMPL(GWProject, GWCategory, category, setCategory, "category")
DLP_TO_ONE_IMPL(GWProject, GWUser, assignedTo, setAssignedTo, "assignedTo")
DLP_TO_ONE_IMPL(GWProject, GWPipelineStage, pipelineStage, setPipelineStage, "pipelineStage")
DLP_TO_MANY_IMPL(GWProject, GWContact, contacts, "contacts")
DLP_TO_MANY_IMPL(GWProject, GWOrganization, organizations, "organizations")
DLP_TO_MANY_IMPL(GWProject, GWTask, tasks, "tasks")
DLP_TO_MANY_IMPL(GWProject, GWTimeblock, timeblocks, "timeblocks")
DLP_TO_MANY_IMPL(GWProject, GWNote, notes, "notes")
DLP_TO_MANY_IMPL(GWProject, GWKeyword, keywords, "keywords")

QString GWProject::statusStringForCode(qint64 code)
{
    // Codes are not contiguous. 5 and 6 are not listed, so they, like any other unlisted code,
    // give an empty string.
    switch (code) {
    case New:
        return QStringLiteral("New");
    case InProgress:
        return QStringLiteral("In Progress");
    case Deferred:
        return QStringLiteral("Deferred");
    case Cancelled:
        return QStringLiteral("Cancelled");
    case Abandoned:
        return QStringLiteral("Abandoned");
    case Done:
        return QStringLiteral("Done");
    default:
        return QString();
    }
}

void GWProject::addToKeywords(const std::shared_ptr<GWKeyword> &keyword)
{
    addObjectToRelationship(QStringLiteral("keywords"), keyword);
}

QVariant GWProject::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    // statusString and isActive are served here before other keys go to the base class.
    if (key == QLatin1String("statusString"))
        return statusString();
    if (key == QLatin1String("isActive"))
        return isActive();
    return DLPObject::derivedValueForKey(key, handled);
}

void GWProject::setupInitialValues()
{
    DLPObject::setupInitialValues();
    // A new project starts as New (code 4) rather than code 0. Start date and assignee are taken
    // from the context only when there is one.
    setStatusCode(New);
    if (objectContext()) {
        setStartDate(objectContext()->now());
        setAssignedTo(objectContext()->user());
    }
}
