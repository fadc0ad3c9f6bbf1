/*
 * Service-mapping tab for appointment categories. Its choices are stored under the adapter's
 * timeblock mapping key, and its rows come from the options cache list "activeTimeblockCategories"
 * through categoryRows.
 */
#include "ZVBRTimeAndBudgetServiceMappingTimeblockViewController.h"

#include "DLPObjectContext.h"

#include "ZVBRHelper.h"
#include "ZVBRTimeAndBudgetAdapter.h"

ZVBRTimeAndBudgetServiceMappingTimeblockViewController::
    ZVBRTimeAndBudgetServiceMappingTimeblockViewController()
    : ZVBRTimeAndBudgetServiceMappingTabViewController(
        QString::fromLatin1(ZVBRTimeAndBudgetAdapter::TimeblockMappingKey))
{ }

QList<ZVBRTimeAndBudgetServiceMappingTabViewController::Row>
ZVBRTimeAndBudgetServiceMappingTimeblockViewController::loadRows() const
{
    return categoryRows(QStringLiteral("activeTimeblockCategories"));
}
