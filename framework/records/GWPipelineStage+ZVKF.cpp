/*
 * Filters a stage's ordered tasks to those with neither a valid parent-task ID nor a parent task.
 */
#include "GWPipelineStage+ZVKF.h"

#include "GWPipelineStage.h"
#include "GWTask.h"

QList<std::shared_ptr<GWTask>> zvbrTopLevelTasks(const GWPipelineStage &stage)
{
    QList<std::shared_ptr<GWTask>> result;
    for (const auto &task : stage.orderedTasks()) {
        if (!task->parentTaskID().isValid() && !task->parentTask())
            result.append(task);
    }
    return result;
}
