#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// The one JSON codec. Reading keeps numbers exact and types distinct:
//   object → QVariantMap, array → QVariantList, string → QString, true/false → bool,
//   an integer that fits → qint64, every other number → Decimal ("0.1", "12.50", "1e3",
//   integers beyond qint64; past 38 significant digits rounded to 38), a number beyond the
//   decimal's exponents ("1.5e-300") → double, and one beyond a double's too → QString of its
//   text, so such a number costs a record none of its values (also those the reader refuses as
//   too big, such as 1e400 or an integer of 330 digits); null → Json::null() (a QVariant holding std::nullptr_t:
//   valid, unlike an empty QVariant, so a stored null stays distinct from a missing key).
// Writing is compact UTF-8 with map keys in sorted order. It accepts the types above plus
// the other integer types, QStringList, QVariantHash and finite doubles (written through
// Decimal::fromDouble, or as their shortest text beyond a decimal's range); anything else
// (QDateTime, QByteArray, an empty QVariant...) is an error rather than a silent guess.
namespace Json {

struct ParseResult
{
    QVariant value;
    QString error;      // empty on success
    qint64 offset = -1; // byte offset into the input where the error was found
    bool ok() const { return error.isEmpty(); }
};

ParseResult parse(const QByteArray &text);
// The same for a text already held as a string, as stored fields are: its UTF-8 is valid by
// making, so it is read in place without checking it again.
ParseResult parseText(const QString &text);

// Compact UTF-8; on an error returns an empty array and sets *error.
QByteArray serialize(const QVariant &value, QString *error = nullptr);

// The value JSON null reads as, and the test for it.
QVariant null();
bool isNull(const QVariant &value);

// Containers nest at most this deep, reading and writing.
constexpr int MaxDepth = 512;

} // namespace Json
