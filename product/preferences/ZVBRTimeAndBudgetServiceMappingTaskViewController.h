#pragma once

#include "ZVBRTimeAndBudgetServiceMappingTabViewController.h"

// The service-mapping tab whose rows are the active task categories.
class ZVBRTimeAndBudgetServiceMappingTaskViewController
    : public ZVBRTimeAndBudgetServiceMappingTabViewController
{
    Q_OBJECT
public:
    ZVBRTimeAndBudgetServiceMappingTaskViewController();

protected:
    QList<Row> loadRows() const override;
};
