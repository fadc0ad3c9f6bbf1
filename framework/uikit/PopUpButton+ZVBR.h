#pragma once

#include <QString>
#include <QVariant>
#include <Qt>

class QComboBox;

// Pop-up buttons are QComboBoxes. Each item may carry a represented object (its item data,
// Qt::UserRole) and an integer tag (ZVBRTagRole). A null combo box is ignored.
constexpr int ZVBRTagRole = Qt::UserRole + 1;

// Appends an item and returns its index.
int zvbrAddPopUpItem(QComboBox *popUp, const QString &title, const QVariant &representedObject = {},
                     qint64 tag = 0);
void zvbrAddPopUpSeparator(QComboBox *popUp);

// Selects the first item whose represented object equals `object`; when none does (or the
// object is null) the selection stays. True when an item was selected.
bool zvbrSelectItemWithRepresentedObject(QComboBox *popUp, const QVariant &object);
// Selects the first item with the tag; when none has it the selection stays.
bool zvbrSelectItemWithTag(QComboBox *popUp, qint64 tag);
// Of the selected item: its represented object (invalid when none) and its tag (0 when none).
QVariant zvbrSelectedRepresentedObject(const QComboBox *popUp);
qint64 zvbrSelectedTag(const QComboBox *popUp);
