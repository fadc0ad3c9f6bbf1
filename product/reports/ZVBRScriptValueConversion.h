#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Conversions between script values (as WebScriptObject hands them over: undefined = an
// invalid QVariant, null = QVariant::fromValue(nullptr), bool, double, QString, QVariantList,
// QVariantMap, WebScriptFunction) and the property-list values the host stores.
//
// Script -> object:
//   undefined -> nil (invalid); null -> null; bool -> bool; number -> double; string -> string;
//   an object whose "length" is a number > 0 -> list of its elements 0..length-1 (length
//   truncated), any other object -> dictionary of its properties (so an empty array gives an
//   empty dictionary). A list element that converts to nil makes the whole list nil; a
//   dictionary entry that converts to nil is left out. Functions have no object form (nil).
//
// Object -> script:
//   string -> string; bool -> boolean; any other number (integers, Decimal) -> number;
//   list -> array of the converted elements (one element without a script form makes the
//   whole value undefined); dictionary -> object of the converted entries (entries without
//   a script form are left out); date -> its milliseconds since 1970-01-01 UTC as a number
//   (what a script's Date.getTime() gives, so `new Date(value)` reads it back); null ->
//   null; nil and anything else -> undefined.

// A script string as text (the identity in this value form).
QString zvbrNSStringFromJSStringRef(const QString &scriptString);
// The string form a script's String(value) gives ("undefined", "null", "true", "12",
// "1.5", "a,b" for arrays, "[object Object]" for objects).
QString zvbrNSStringFromJSValueRef(const QVariant &scriptValue);
QString zvbrJSStringRefFromNSString(const QString &string);
// A null QString gives null.
QVariant zvbrJSValueRefFromNSString(const QString &string);

// `ok` (when given) is false when the object has no script form (the result is then
// undefined).
QVariant zvbrJSValueRefFromObject(const QVariant &object, bool *ok = nullptr);
QVariant zvbrObjectFromJSValue(const QVariant &scriptValue);
// The elements 0..count-1 of an array or array-like object; a negative count reads its
// "length". nil (an invalid QVariant) when an element converts to nil or the value is no
// object.
QVariant zvbrNSArrayFromJSObject(const QVariant &scriptObject, qint64 count = -1);
// The properties of an object (an array's are its indexes "0", "1"...); entries that convert
// to nil are left out. Empty for anything that is no object.
QVariantMap zvbrNSDictionaryFromJSObject(const QVariant &scriptObject);

// True for undefined and null.
bool zvbrIsUndefinedOrNull(const QVariant &scriptValue);
bool zvbrIsScriptNull(const QVariant &value);
