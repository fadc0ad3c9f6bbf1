/*
 * Parses delimited text held in a string. Each overload fills in a comma, no options or no error
 * pointer, and ends in the four-argument form. That form encodes the string as UTF-8 into an
 * in-memory buffer and hands it to CHCSVParserParse, so the result is either all the records or
 * none.
 */
#include "NSString+CHCSVAdditions.h"

#include "NSArray+CHCSVAdditions.h"

#include <QBuffer>

std::optional<QVariantList> zvbrCSVComponents(const QString &string)
{
    // No options are set, so the records stay plain field lists, unlike
    // zvbrArrayWithContentsOfCSVURL, which defaults to UsesFirstLineAsKeys.
    return zvbrComponentsSeparatedByDelimiter(string, u',', {}, nullptr);
}

std::optional<QVariantList> zvbrCSVComponentsWithOptions(const QString &string,
                                                         ZVBRCSVParser::Options options)
{
    return zvbrComponentsSeparatedByDelimiter(string, u',', options, nullptr);
}

std::optional<QVariantList> zvbrComponentsSeparatedByDelimiter(const QString &string,
                                                               char16_t delimiter)
{
    return zvbrComponentsSeparatedByDelimiter(string, delimiter, {}, nullptr);
}

std::optional<QVariantList> zvbrComponentsSeparatedByDelimiter(const QString &string,
                                                               char16_t delimiter,
                                                               ZVBRCSVParser::Options options)
{
    return zvbrComponentsSeparatedByDelimiter(string, delimiter, options, nullptr);
}

std::optional<QVariantList> zvbrComponentsSeparatedByDelimiter(const QString &string,
                                                               char16_t delimiter,
                                                               ZVBRCSVParser::Options options,
                                                               ZVBRCSVError *error)
{
    QBuffer buffer;
    // The parser reads bytes, so the string is encoded as UTF-8 first; the buffer is passed to the
    // parser unopened.
    buffer.setData(string.toUtf8());
    return CHCSVParserParse(&buffer, options, delimiter, error);
}
