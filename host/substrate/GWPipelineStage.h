#pragma once

#include "DLPObjectAccessors.h"

class GWTask;

// A stage of a pipeline with its tasks.
class GWPipelineStage : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(pipelineStageID, "pipelineStageID")
    DLP_TEXT(name, setName, "name")
    DLP_INTEGER(orderIndex, setOrderIndex, "orderIndex")
    // The stage's tasks by their stage order (then by key).
    QList<std::shared_ptr<GWTask>> orderedTasks() const;

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
};

using GWPipelineStagePtr = std::shared_ptr<GWPipelineStage>;
