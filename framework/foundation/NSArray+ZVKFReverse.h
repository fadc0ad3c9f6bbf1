#pragma once

#include <QList>
#include <algorithm>

// A new list with the elements in reverse order.
template<class T>
QList<T> reversedArray(const QList<T> &list)
{
    QList<T> reversed(list.crbegin(), list.crend());
    return reversed;
}
