/*
 * Treats QComboBoxes as pop-up buttons whose items carry a represented object in Qt::UserRole and
 * a tag in ZVBRTagRole. Items can be added, and selected by represented object, tag or title. The
 * "OrAddInactive" functions share one helper: each first searches for an index, then either
 * selects the match or appends an "(inactive)" item that stores its plain title in ZVBRTitleRole,
 * so later title searches and zvbrSelectedItemTitle still see the bare title.
 */
#include "PopUpButton+ZVBR.h"

#include <QComboBox>

int zvbrAddPopUpItem(QComboBox *popUp, const QString &title, const QVariant &representedObject, qint64 tag)
{
    if (!popUp)
        return -1;
    // A null title becomes empty. addItem stores the represented object under Qt::UserRole.
    popUp->addItem(title.isNull() ? QStringLiteral("") : title, representedObject);
    const int index = popUp->count() - 1;
    // The tag is stored even when it is 0, so every item added here has a valid tag; items added
    // by other means have none and never match a tag search.
    popUp->setItemData(index, tag, ZVBRTagRole);
    return index;
}

void zvbrAddPopUpSeparator(QComboBox *popUp)
{
    // Inserting at count() appends the separator after the last item.
    if (popUp)
        popUp->insertSeparator(popUp->count());
}

bool zvbrSelectItemWithRepresentedObject(QComboBox *popUp, const QVariant &object)
{
    // An invalid or null object never matches anything, so the selection is left alone and false
    // is returned.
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
        // Separators and other items without tag data have an invalid value and are passed over.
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
    // With nothing selected the data is invalid and converts to 0, the same as an item tagged 0.
    return popUp ? popUp->currentData(ZVBRTagRole).toLongLong() : 0;
}

namespace {

QString plainTitle(const QComboBox *popUp, int index)
{
    // An inactive item stores its bare title here, so "EUR (inactive)" reads as "EUR" and a later
    // search for "EUR" finds it instead of adding a duplicate.
    const QVariant title = popUp->itemData(index, ZVBRTitleRole);
    return title.isValid() ? title.toString() : popUp->itemText(index);
}

void selectOrAddInactive(QComboBox *popUp, int index, const QString &title, const QVariant &representedObject,
                         qint64 tag)
{
    // With no match and an empty title nothing is added. The index stays -1, and
    // setCurrentIndex(-1) clears the selection.
    if (index < 0 && !title.isEmpty()) {
        index = zvbrAddPopUpItem(popUp, QStringLiteral("%1 (inactive)").arg(title), representedObject, tag);
        popUp->setItemData(index, title, ZVBRTitleRole);
    }
    popUp->setCurrentIndex(index);
}

} // namespace

void zvbrSelectItemTitledOrAddInactive(QComboBox *popUp, const QString &title, const QVariant &representedObject,
                                       qint64 tag)
{
    if (!popUp)
        return;
    int index = -1;
    // An empty title skips the search entirely, so index stays -1.
    for (int i = 0; i < popUp->count() && index < 0 && !title.isEmpty(); ++i) {
        if (plainTitle(popUp, i) == title)
            index = i;
    }
    selectOrAddInactive(popUp, index, title, representedObject, tag);
}

void zvbrSelectItemWithTagOrAddInactive(QComboBox *popUp, qint64 tag, const QString &title,
                                        const QVariant &representedObject)
{
    if (!popUp)
        return;
    int index = -1;
    // Unlike the title search, tag 0 is searched for too and matches items added with the default
    // tag.
    for (int i = 0; i < popUp->count() && index < 0; ++i) {
        const QVariant data = popUp->itemData(i, ZVBRTagRole);
        if (data.isValid() && data.toLongLong() == tag)
            index = i;
    }
    selectOrAddInactive(popUp, index, title, representedObject, tag);
}

void zvbrSelectItemWithRepresentedObjectOrAddInactive(QComboBox *popUp, const QVariant &representedObject,
                                                      const QString &title, qint64 tag)
{
    if (!popUp)
        return;
    int index = -1;
    // An invalid represented object skips the search and goes straight to adding an inactive item,
    // as long as there is a title.
    for (int i = 0; i < popUp->count() && index < 0 && representedObject.isValid(); ++i) {
        const QVariant data = popUp->itemData(i);
        if (data.isValid() && data == representedObject)
            index = i;
    }
    selectOrAddInactive(popUp, index, title, representedObject, tag);
}

QString zvbrSelectedItemTitle(const QComboBox *popUp)
{
    // With no current item a null string is returned.
    return popUp && popUp->currentIndex() >= 0 ? plainTitle(popUp, popUp->currentIndex()) : QString();
}
