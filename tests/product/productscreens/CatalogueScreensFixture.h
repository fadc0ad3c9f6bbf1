#pragma once

#include "ProductFixture.h"

#include <memory>

class ZVBRWarehouse;

// Stock control on, the sample organisation a supplier (its category chosen in the settings),
// the sample product not stocked, and a second warehouse after the default one (ID 1).
class CatalogueScreensFixture : public ProductFixture
{
protected:
    void SetUp() override;

    std::shared_ptr<ZVBRWarehouse> second;
};
