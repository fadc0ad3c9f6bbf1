#pragma once

#include <QString>
#include <QVariant>
#include <Qt>

class QComboBox;

// Pop-up buttons are QComboBoxes. Each item may carry a represented object (its item data,
// Qt::UserRole) and an integer tag (ZVBRTagRole). A null combo box is ignored.
constexpr int ZVBRTagRole = Qt::UserRole + 1;
// The plain title of an item whose text says more ("EUR" of "EUR (inactive)").
constexpr int ZVBRTitleRole = Qt::UserRole + 2;

// Appends an item and returns its index.
int zvbrAddPopUpItem(QComboBox *popUp, const QString &title, const QVariant &representedObject = {},
                     qint64 tag = 0);
void zvbrAddPopUpSeparator(QComboBox *popUp);

// Selects the first item whose represented object equals `object`; when none does (or the
// object is null) the selection stays. True when an item was selected.
bool zvbrSelectItemWithRepresentedObject(QComboBox *popUp, const QVariant &object);
// Selects the first item with the tag; when none has it the selection stays.
bool zvbrSelectItemWithTag(QComboBox *popUp, qint64 tag);
// Pop-ups that offer only active records show a record's own item all the same: the item
// titled `title` (by its plain title), or with the tag, is selected; when the pop-up has none,
// because the record's item is inactive, an item "<title> (inactive)" holding the object and
// the tag is added and selected, never the first item. With an empty title nothing is selected.
void zvbrSelectItemTitledOrAddInactive(QComboBox *popUp, const QString &title,
                                       const QVariant &representedObject = {}, qint64 tag = 0);
void zvbrSelectItemWithTagOrAddInactive(QComboBox *popUp, qint64 tag, const QString &title,
                                        const QVariant &representedObject = {});
// The same, finding the record's item by its represented object (records of one name, or
// records without an ID, stay apart).
void zvbrSelectItemWithRepresentedObjectOrAddInactive(QComboBox *popUp, const QVariant &representedObject,
                                                      const QString &title, qint64 tag = 0);
// The selected item's plain title (its text when it has none); empty when nothing is selected.
QString zvbrSelectedItemTitle(const QComboBox *popUp);

// Of the selected item: its represented object (invalid when none) and its tag (0 when none).
QVariant zvbrSelectedRepresentedObject(const QComboBox *popUp);
qint64 zvbrSelectedTag(const QComboBox *popUp);
