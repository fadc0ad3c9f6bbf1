#pragma once

#include <QByteArray>
#include <QStringView>

struct UConverter;

// Encodes texts one at a time in one encoding, reusing its converter. Each text comes out
// without the byte-order mark some converters ("UTF-16", "UTF-32") put in front.
class ZVBRTextEncoder
{
public:
    explicit ZVBRTextEncoder(const QByteArray &encoding);
    ~ZVBRTextEncoder();
    ZVBRTextEncoder(const ZVBRTextEncoder &) = delete;
    ZVBRTextEncoder &operator=(const ZVBRTextEncoder &) = delete;

    bool isValid() const { return m_converter != nullptr; }
    // The mark the converter would put in front of each text (empty for most encodings).
    QByteArray byteOrderMark() const { return m_byteOrderMark; }
    // false when a character has no encoding (or is half a surrogate pair).
    bool encode(QStringView text, QByteArray &out);

private:
    UConverter *m_converter = nullptr;
    QByteArray m_byteOrderMark;
};
