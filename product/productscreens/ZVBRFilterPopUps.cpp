#include "ZVBRFilterPopUps.h"

#include "PopUpButton+ZVBR.h"
#include "ZVBRLocalHelper.h"

#include <QComboBox>

namespace {
void startWith(QComboBox *popUp, const QString &anyTitle)
{
    popUp->clear();
    zvbrAddPopUpItem(popUp, anyTitle);
    zvbrAddPopUpSeparator(popUp);
}
} // namespace

void ZVBRFilterPopUps::fillSupplierPopUp(QComboBox *popUp, const QString &anyTitle)
{
    startWith(popUp, anyTitle);
    if (ZVBRLocalHelper::supplierCategoryID().isValid())
        ZVBRLocalHelper::addSupplierMenuItemsToMenu(popUp);
}

void ZVBRFilterPopUps::fillWarehousePopUp(QComboBox *popUp, const QString &anyTitle)
{
    startWith(popUp, anyTitle);
    ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(popUp);
}

void ZVBRFilterPopUps::fillProductGroupingPopUp(QComboBox *popUp, const QString &anyTitle)
{
    startWith(popUp, anyTitle);
    ZVBRLocalHelper::addProductGroupingItemsToMenu(popUp);
}

std::optional<qint64> ZVBRFilterPopUps::selectedID(const QComboBox *popUp)
{
    if (!popUp || !zvbrSelectedRepresentedObject(popUp).isValid())
        return std::nullopt;
    return zvbrSelectedTag(popUp);
}
