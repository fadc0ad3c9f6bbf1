#pragma once

#include "ZVBRTimeAndBudgetServiceMappingTabViewController.h"

// The service-mapping tab whose rows are the active users, by their person's name.
class ZVBRTimeAndBudgetServiceMappingUserViewController
    : public ZVBRTimeAndBudgetServiceMappingTabViewController
{
    Q_OBJECT
public:
    ZVBRTimeAndBudgetServiceMappingUserViewController();

protected:
    QList<Row> loadRows() const override;
};
