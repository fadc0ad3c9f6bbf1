#include "CatalogueScreensFixture.h"

#include "GWCategory.h"
#include "GWOrganization.h"
#include "LayoutCheck.h"
#include "ZVBRFilterPopUps.h"
#include "ZVBRProductService.h"
#include "ZVBRWarehouse.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QWidget>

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

QStringList CatalogueScreensFixture::problemsOnceThePopUpsAreFilledAtTheSmallestSize(QWidget *screen)
{
    screen->resize(TestSupport::minimumWindowSize(screen));
    screen->show();
    screen->layout()->activate();
    QApplication::processEvents();
    if (auto *suppliers = screen->findChild<QComboBox *>(QStringLiteral("supplierPopUp")))
        ZVBRFilterPopUps::fillSupplierPopUp(suppliers, QStringLiteral("All suppliers"));
    TestSupport::runPendingComboBoxResizes(screen);
    return TestSupport::layoutProblems(screen);
}
