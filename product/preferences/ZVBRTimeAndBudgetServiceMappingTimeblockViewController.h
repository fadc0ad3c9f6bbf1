#pragma once

#include "ZVBRTimeAndBudgetServiceMappingTabViewController.h"

// The service-mapping tab whose rows are the active appointment categories.
class ZVBRTimeAndBudgetServiceMappingTimeblockViewController
    : public ZVBRTimeAndBudgetServiceMappingTabViewController
{
    Q_OBJECT
public:
    ZVBRTimeAndBudgetServiceMappingTimeblockViewController();

protected:
    QList<Row> loadRows() const override;
};
