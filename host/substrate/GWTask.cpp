/*
 * Implements the task record's relationships, including parent and subtask links to other tasks,
 * status words borrowed from GWProject, and defaults for new tasks.
 */
#include "GWTask.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWPipelineStage.h"
#include "GWProject.h"
#include "GWUser.h"

DLP_TO_ONE_IMPL(GWTask, GWCategory, category, setCategory, "category")
DLP_TO_ONE_IMPL(GWTask, GWUser, assignedTo, setAssignedTo, "assignedTo")
DLP_TO_ONE_IMPL(GWTask, GWTask, parentTask, setParentTask, "parentTask")
DLP_TO_MANY_IMPL(GWTask, GWTask, subtasks, "subtasks")
DLP_TO_ONE_IMPL(GWTask, GWPipelineStage, pipelineStage, setPipelineStage, "pipelineStage")

QString GWTask::statusString() const
{
    return GWProject::statusStringForCode(statusCode());
}

QVariant GWTask::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    if (key == QLatin1String("statusString"))
        return statusString();
    return DLPObject::derivedValueForKey(key, handled);
}

void GWTask::setupInitialValues()
{
    DLPObject::setupInitialValues();
    // New tasks use the project code New (4) and a zero duration. The assignee is set only when a
    // context exists.
    setStatusCode(GWProject::New);
    setDurationSeconds(0);
    if (objectContext())
        setAssignedTo(objectContext()->user());
}
