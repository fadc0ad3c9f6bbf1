#include "CatalogueScreensFixture.h"

#include "GWCategory.h"
#include "GWOrganization.h"
#include "ZVBRProductService.h"
#include "ZVBRWarehouse.h"

void CatalogueScreensFixture::SetUp()
{
    ProductFixture::SetUp();
    enableStockControl();
    setPreference(QStringLiteral("supplierCategoryID"), db->supplierCategory->primaryKeyValue());
    db->organization->setCategory(db->supplierCategory);
    wrap(db->product)->setIsInventoried(false);
    ASSERT_TRUE(save());
    ASSERT_EQ(ZVBRWarehouse::defaultWarehouse()->warehouseID(), 1); // seeded before the second
    second = std::make_shared<ZVBRWarehouse>();
    second->setName(QStringLiteral("Second"));
    ASSERT_TRUE(second->saveChanges());
}
