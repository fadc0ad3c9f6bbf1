#pragma once

#include <QList>
#include <memory>

class GWPipelineStage;
class GWTask;

// The stage's tasks that are no subtask, in the stage's order.
QList<std::shared_ptr<GWTask>> zvbrTopLevelTasks(const GWPipelineStage &stage);
