#pragma once

#include "PredicateNode.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

// How the predicate language and sort descriptors read and compare values: numbers exactly
// (integers, Decimal, booleans as 0/1), dates as instants, strings by code point unless
// case- or diacritic-insensitive. A missing value is an invalid or null QVariant.
namespace PredicateValues {

bool isMissing(const QVariant &value);
bool isNumeric(const QVariant &value);
bool isString(const QVariant &value);
bool isDate(const QVariant &value);

// The value at a key path; also answers "timeIntervalSinceReferenceDate" on dates (seconds
// since 2001-01-01 UTC, exact to the millisecond, as a Decimal).
QVariant valueAtKeyPath(const QVariant &object, const QString &keyPath);

// The string as the options compare it: diacritics removed for [d], case folded for [c].
QString comparableString(const QString &text, PredicateOptions options);
// Code-point order (not UTF-16 unit order): <0, 0, >0.
int compareCodePoints(QStringView a, QStringView b);

// Ordering of two present values of comparable kinds; nullopt when they cannot be ordered
// (a missing value, different kinds, NaN).
std::optional<int> compareValues(const QVariant &a, const QVariant &b, PredicateOptions options = {});
// Equality: two missing values are equal, a missing value equals nothing else; numbers,
// strings and dates as compareValues; other values of the same type by their own equality.
bool valuesEqual(const QVariant &a, const QVariant &b, PredicateOptions options = {});

// Whole-string wildcard match: '*' any run (also empty), '?' exactly one character.
bool wildcardMatch(const QString &text, const QString &pattern);

// A list value given as QVariantList or QStringList; nullopt for anything else.
std::optional<QVariantList> asList(const QVariant &value);

} // namespace PredicateValues
