/*
 * Macros that expand inside a record class into a getter and setter over one stored attribute,
 * passing the key as a QStringLiteral to DLPObject's typed readers and to setStoredValue. The
 * setters return void and ignore setStoredValue's result. Relationship macros come in pairs: a
 * declaration in the class, and a definition in the source file that goes through toOne or toMany
 * with the relationship's name.
 */
#pragma once

// Typed accessors of stored attributes, for the record classes.

#include "DLPObject.h"
#include "Decimal.h"

#define DLP_TEXT(getter, setter, key)                                                        \
    QString getter() const { return textValue(QStringLiteral(key)); }                        \
    void setter(const QString &value) { setStoredValue(QStringLiteral(key), value); }

// The getter uses integerValue's default fallback, so an empty attribute reads as 0.
#define DLP_INTEGER(getter, setter, key)                                                     \
    qint64 getter() const { return integerValue(QStringLiteral(key)); }                      \
    void setter(qint64 value) { setStoredValue(QStringLiteral(key), value); }

// The Decimal is wrapped with QVariant::fromValue because setStoredValue takes a QVariant;
// decimalValue reads an empty attribute as 0.
#define DLP_DECIMAL(getter, setter, key)                                                     \
    Decimal getter() const { return decimalValue(QStringLiteral(key)); }                     \
    void setter(const Decimal &value) { setStoredValue(QStringLiteral(key), QVariant::fromValue(value)); }

#define DLP_BOOL(getter, setter, key)                                                        \
    bool getter() const { return boolValue(QStringLiteral(key)); }                           \
    void setter(bool value) { setStoredValue(QStringLiteral(key), value); }

#define DLP_DATE(getter, setter, key)                                                        \
    QDateTime getter() const { return dateValue(QStringLiteral(key)); }                      \
    void setter(const QDateTime &value) { setStoredValue(QStringLiteral(key), value); }

// The setter stores the QByteArray as given; dataValue reads it back.
#define DLP_DATA(getter, setter, key)                                                        \
    QByteArray getter() const { return dataValue(QStringLiteral(key)); }                     \
    void setter(const QByteArray &value) { setStoredValue(QStringLiteral(key), value); }

// A key attribute read as a number, or an invalid QVariant when none.
#define DLP_KEY(getter, key)                                                                 \
    QVariant getter() const { return storedValue(QStringLiteral(key)); }

// Relationship accessors: declared in the class, defined in its source file (where the
// destination class is complete).
#define DLP_TO_ONE_DECL(Type, getter, setter)                                                \
    std::shared_ptr<Type> getter() const;                                                    \
    void setter(const std::shared_ptr<Type> &value);

// toOne casts with dynamic_pointer_cast, so a destination that is not a Type reads as nullptr,
// just like an empty relationship.
#define DLP_TO_ONE_IMPL(Class, Type, getter, setter, key)                                    \
    std::shared_ptr<Type> Class::getter() const { return toOne<Type>(QStringLiteral(key)); } \
    void Class::setter(const std::shared_ptr<Type> &value)                                   \
    {                                                                                        \
        setToOneObject(QStringLiteral(key), value);                                          \
    }

#define DLP_TO_MANY_DECL(Type, getter) QList<std::shared_ptr<Type>> getter() const;

// toMany leaves out every record that is not a Type, so the list can be shorter than the
// relationship.
#define DLP_TO_MANY_IMPL(Class, Type, getter, key)                                           \
    QList<std::shared_ptr<Type>> Class::getter() const { return toMany<Type>(QStringLiteral(key)); }
