#include "PopUpButton+ZVBR.h"

#include <QComboBox>

int zvbrAddPopUpItem(QComboBox *popUp, const QString &title, const QVariant &representedObject, qint64 tag)
{
    if (!popUp)
        return -1;
    popUp->addItem(title.isNull() ? QStringLiteral("") : title, representedObject);
    const int index = popUp->count() - 1;
    popUp->setItemData(index, tag, ZVBRTagRole);
    return index;
}

void zvbrAddPopUpSeparator(QComboBox *popUp)
{
    if (popUp)
        popUp->insertSeparator(popUp->count());
}

bool zvbrSelectItemWithRepresentedObject(QComboBox *popUp, const QVariant &object)
{
    if (!popUp || !object.isValid() || object.isNull())
        return false;
    for (int i = 0; i < popUp->count(); ++i) {
        const QVariant data = popUp->itemData(i);
        if (data.isValid() && data == object) {
            popUp->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

bool zvbrSelectItemWithTag(QComboBox *popUp, qint64 tag)
{
    if (!popUp)
        return false;
    for (int i = 0; i < popUp->count(); ++i) {
        const QVariant data = popUp->itemData(i, ZVBRTagRole);
        if (data.isValid() && data.toLongLong() == tag) {
            popUp->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QVariant zvbrSelectedRepresentedObject(const QComboBox *popUp)
{
    return popUp ? popUp->currentData() : QVariant();
}

qint64 zvbrSelectedTag(const QComboBox *popUp)
{
    return popUp ? popUp->currentData(ZVBRTagRole).toLongLong() : 0;
}
