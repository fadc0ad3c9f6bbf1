#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// A set among request parameters: its members are flattened under one repeated key, in the
// order they are held here (sets have no order of their own to sort by).
struct ZVBRAFParameterSet
{
    QVariantList members;
};
Q_DECLARE_METATYPE(ZVBRAFParameterSet)

// One flattened request parameter: a field such as user[name] or ids[] and its leaf value.
// An invalid value or JSON null stands for a field without a value.
class ZVBRAFQueryStringPair
{
public:
    ZVBRAFQueryStringPair(const QString &field, const QVariant &value);

    QString field() const { return m_field; }
    QVariant value() const { return m_value; }

    // "field=value" with the field escaped by the key rule and the value by the value rule,
    // or the escaped field alone for a field without a value. `encoding` names the text
    // encoding whose bytes are escaped ("UTF-8" and so on).
    QString URLEncodedStringValueWithEncoding(const QByteArray &encoding) const;

private:
    QString m_field;
    QVariant m_value;
};

// The text a parameter value is written as: numbers in their shortest form, booleans as 1 or
// 0, decimals as their digits.
QString ZVBRAFParameterDescription(const QVariant &value);

// Percent-escapes by the key rule: every character a URL may not hold, plus
// ":/?&=;+!@#$()',*" and "%", is written as the escaped bytes of the encoding; "[]." stay.
QString AFPercentEscapedQueryStringKeyFromStringWithEncoding(const QString &string,
                                                             const QByteArray &encoding);
// The value rule: as the key rule, but brackets are escaped too, so only letters, digits and
// "-._~" stay literal.
QString AFPercentEscapedQueryStringValueFromStringWithEncoding(const QString &string,
                                                               const QByteArray &encoding);
// The value rule over raw bytes (data values are escaped as they are).
QString AFPercentEscapedQueryStringValueFromBytes(const QByteArray &bytes);

// Flattens a parameter tree: maps by their keys sorted without regard to case (nested keys
// as outer[inner]), lists under outer[] in their order, sets under the same key.
QList<ZVBRAFQueryStringPair> ZVBRAFQueryStringPairsFromKeyAndValue(const QString &key,
                                                                   const QVariant &value);
QList<ZVBRAFQueryStringPair> ZVBRAFQueryStringPairsFromDictionary(const QVariantMap &dictionary);

// The encoded pairs joined by "&", with nothing in front.
QString ZVBRAFQueryStringFromParametersWithEncoding(const QVariant &parameters,
                                                    const QByteArray &encoding);
