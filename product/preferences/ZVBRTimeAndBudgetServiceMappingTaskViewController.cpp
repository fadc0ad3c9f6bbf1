/*
 * Service-mapping tab for task categories. Its choices are stored under the adapter's task mapping
 * key, and its rows come from the options cache list "activeTaskCategories" through categoryRows.
 */
#include "ZVBRTimeAndBudgetServiceMappingTaskViewController.h"

#include "DLPObjectContext.h"

#include "ZVBRHelper.h"
#include "ZVBRTimeAndBudgetAdapter.h"

ZVBRTimeAndBudgetServiceMappingTaskViewController::
    ZVBRTimeAndBudgetServiceMappingTaskViewController()
    : ZVBRTimeAndBudgetServiceMappingTabViewController(
        QString::fromLatin1(ZVBRTimeAndBudgetAdapter::TaskMappingKey))
{ }

QList<ZVBRTimeAndBudgetServiceMappingTabViewController::Row>
ZVBRTimeAndBudgetServiceMappingTaskViewController::loadRows() const
{
    return categoryRows(QStringLiteral("activeTaskCategories"));
}
