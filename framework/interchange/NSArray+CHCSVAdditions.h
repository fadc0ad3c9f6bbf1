#pragma once

#include "ZVBRCSVError.h"
#include "ZVBRCSVParser.h"

#include <QString>
#include <QVariantList>
#include <optional>

class QIODevice;
class QUrl;

// Reading a whole delimited text at once, and writing rows back as CSV text.
//
// The records come as a QVariantList: each a QStringList of fields, or with the option
// UsesFirstLineAsKeys each a ZVBRCSVOrderedDictionary keyed by the first record (which is not
// itself returned). Any error makes the whole result none; `error` (when given) tells why.

// Parses the stream (encoding sniffed) with the options and delimiter.
std::optional<QVariantList> CHCSVParserParse(QIODevice *stream, ZVBRCSVParser::Options options,
                                             char16_t delimiter, ZVBRCSVError *error = nullptr);

// A read for a caller that may go on with what came before a fault: every whole record before
// the one where the text breaks, and the error (none when the whole text was read). A record
// the text breaks in is never among them.
// Bytes of a UTF-8 file that are not UTF-8 do not stop the read: they are read as U+FFFD and
// the lines that held them are told (see ZVBRCSVParser::linesWithReplacedBytes).
struct ZVBRCSVReadResult
{
    QVariantList records;
    std::optional<ZVBRCSVError> error;
    quint64 replacedByteCount = 0;
    QList<quint64> linesWithReplacedBytes;
    // The encoding the text was read in, as the parser names it ("UTF-8", "macintosh").
    QByteArray encoding;
};
ZVBRCSVReadResult CHCSVParserRead(QIODevice *stream, ZVBRCSVParser::Options options,
                                  char16_t delimiter);
// Throws std::invalid_argument for an empty URL (a programming error).
ZVBRCSVReadResult zvbrReadContentsOfDelimitedURL(const QUrl &fileURL,
                                                 ZVBRCSVParser::Options options,
                                                 char16_t delimiter);

// The first line as keys, ','.
std::optional<QVariantList> zvbrArrayWithContentsOfCSVURL(const QUrl &fileURL);
std::optional<QVariantList> zvbrArrayWithContentsOfCSVURL(const QUrl &fileURL,
                                                          ZVBRCSVParser::Options options);
std::optional<QVariantList> zvbrArrayWithContentsOfDelimitedURL(const QUrl &fileURL,
                                                                char16_t delimiter);
std::optional<QVariantList> zvbrArrayWithContentsOfDelimitedURL(const QUrl &fileURL,
                                                                ZVBRCSVParser::Options options,
                                                                char16_t delimiter);
// Throws std::invalid_argument for an empty URL (a programming error).
std::optional<QVariantList> zvbrArrayWithContentsOfDelimitedURL(const QUrl &fileURL,
                                                                ZVBRCSVParser::Options options,
                                                                char16_t delimiter,
                                                                ZVBRCSVError *error);

// The rows as CSV text (UTF-8, ','): every element that is a collection (a list, a string
// list, a map or ordered record, whose keys are written) becomes one line; other elements are
// skipped. None when a field cannot be written (half a surrogate pair).
std::optional<QString> zvbrCSVString(const QVariantList &rows);
