/*
 * Orders a pipeline stage's tasks by their stage order and offers that list as the computed key
 * orderedTasks.
 */
#include "GWPipelineStage.h"

#include "GWTask.h"

#include <algorithm>

QList<std::shared_ptr<GWTask>> GWPipelineStage::orderedTasks() const
{
    auto tasks = toMany<GWTask>(QStringLiteral("tasks"));
    // stable_sort keeps tasks with equal stage order in the order toMany returned them.
    std::stable_sort(tasks.begin(), tasks.end(), [](const auto &a, const auto &b) {
        return a->stageOrder() < b->stageOrder();
    });
    return tasks;
}

QVariant GWPipelineStage::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    if (key == QLatin1String("orderedTasks")) {
        QVariantList list;
        for (const auto &t : orderedTasks())
            list.append(KVC::wrap(t));
        return list;
    }
    return DLPObject::derivedValueForKey(key, handled);
}
