/*
 * Declares the task record: stored fields, a status code read with the project's words, a stage
 * order for sorting within a pipeline stage, and links to category, assignee, parent task,
 * subtasks and stage.
 */
#pragma once

#include "DLPObjectAccessors.h"

class GWCategory;
class GWPipelineStage;
class GWUser;

// A task. Status codes as projects: 4 new, 0 in progress, 1 deferred, 2 cancelled,
// 3 abandoned, 7 done.
class GWTask : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(taskID, "taskID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(details, setDetails, "details")
    DLP_INTEGER(statusCode, setStatusCode, "statusCode")
    QString statusString() const;
    DLP_DATE(startDate, setStartDate, "startDate")
    DLP_DATE(dueDate, setDueDate, "dueDate")
    DLP_DATE(completeDate, setCompleteDate, "completeDate")
    DLP_DATE(createDate, setCreateDate, "createDate")
    DLP_INTEGER(durationSeconds, setDurationSeconds, "durationSeconds")
    // Position among the tasks of its pipeline stage.
    DLP_INTEGER(stageOrder, setStageOrder, "stageOrder")

    DLP_TO_ONE_DECL(GWCategory, category, setCategory)
    DLP_TO_ONE_DECL(GWUser, assignedTo, setAssignedTo)
    DLP_KEY(parentTaskID, "parentTaskID")
    DLP_TO_ONE_DECL(GWTask, parentTask, setParentTask)
    DLP_TO_MANY_DECL(GWTask, subtasks)
    DLP_TO_ONE_DECL(GWPipelineStage, pipelineStage, setPipelineStage)

protected:
    // Adds only the statusString computed key.
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    void setupInitialValues() override;
};

using GWTaskPtr = std::shared_ptr<GWTask>;
