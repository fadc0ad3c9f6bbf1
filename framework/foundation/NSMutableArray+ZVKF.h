#pragma once

#include <QList>
#include <QVariant>
#include <utility>

// Reverses the list in place.
template<class T>
void zvbrReverse(QList<T> &list)
{
    for (qsizetype first = 0, last = list.size() - 1; first < last; ++first, --last)
        list.swapItemsAt(first, last);
}

// Appends the value when there is one: a valid QVariant (JSON null counts: it is a value),
// a non-null pointer.
inline void zvbrConditionallyAddObject(QVariantList &list, const QVariant &object)
{
    if (object.isValid())
        list.append(object);
}

template<class T>
void zvbrConditionallyAddObject(QList<T> &list, const T &object)
{
    if (object)
        list.append(object);
}
