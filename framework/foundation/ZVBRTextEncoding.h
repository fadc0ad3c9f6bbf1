#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>

// Text encodings named as ICU names its converters: "UTF-8", "UTF-16LE", "UTF-16BE",
// "UTF-32LE", "UTF-32BE", "macintosh" (Mac OS Roman), "ISO-2022-KR", "ISO-8859-1" and the
// rest of ICU's list. A name that is empty stands for "not chosen yet".
class ZVBRTextEncoding
{
public:
    static bool isAvailable(const QByteArray &name);

    // The whole text encoded; none when the name is unknown or a character has no encoding.
    // Converters that mark byte order ("UTF-16", "UTF-32") put their mark in front.
    static std::optional<QByteArray> encode(QStringView text, const QByteArray &name);

    // The byte-order mark the encoding's converter puts in front of every text it encodes
    // (empty for most encodings): the bytes by which "a" is longer than half of "aa".
    static QByteArray byteOrderMark(const QByteArray &name);

    // Bytes the text takes in the encoding, without the mark; -1 when it cannot be encoded.
    static qint64 encodedLength(QStringView text, const QByteArray &name);
};
