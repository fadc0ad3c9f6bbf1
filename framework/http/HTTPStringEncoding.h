#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Texts to and from the bytes of a named text encoding ("UTF-8", "ISO-8859-1", any name ICU
// knows), as requests and responses carry them.
namespace HTTPStringEncoding {

inline const QByteArray UTF8 = QByteArrayLiteral("UTF-8");
inline const QByteArray ISOLatin1 = QByteArrayLiteral("ISO-8859-1");

bool isKnown(const QByteArray &encoding);
// The text's bytes without a byte-order mark; none when a character has no encoding in it
// or the encoding is unknown. An empty name means UTF-8.
std::optional<QByteArray> encode(const QString &text, const QByteArray &encoding);
// The text of the bytes; none when they do not decode (or the encoding is unknown).
std::optional<QString> decode(const QByteArray &bytes, const QByteArray &encoding);
// The IANA character-set name for a Content-Type, in lower case ("utf-8").
QString IANACharSetName(const QByteArray &encoding);

} // namespace HTTPStringEncoding
