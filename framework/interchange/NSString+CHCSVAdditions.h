/*
 * Declares the ways to parse delimited text held in a string, from a comma with no options up to
 * an explicit delimiter, options and an error out-parameter.
 */
#pragma once

#include "ZVBRCSVError.h"
#include "ZVBRCSVParser.h"

#include <QString>
#include <QVariantList>
#include <optional>

// Parsing a string of delimited text at once (read as UTF-8 from memory); the result is that of
// CHCSVParserParse (NSArray+CHCSVAdditions.h).
std::optional<QVariantList> zvbrCSVComponents(const QString &string);
// Comma-delimited with the given options, such as UsesFirstLineAsKeys for records keyed by the
// first line.
std::optional<QVariantList> zvbrCSVComponentsWithOptions(const QString &string,
                                                         ZVBRCSVParser::Options options);
// Any delimiter with no options: "a;b" with ';' gives one record of two fields.
std::optional<QVariantList> zvbrComponentsSeparatedByDelimiter(const QString &string,
                                                               char16_t delimiter);
std::optional<QVariantList> zvbrComponentsSeparatedByDelimiter(const QString &string,
                                                               char16_t delimiter,
                                                               ZVBRCSVParser::Options options);
// On failure this returns none and, when error is not null, stores the reason there.
std::optional<QVariantList> zvbrComponentsSeparatedByDelimiter(const QString &string,
                                                               char16_t delimiter,
                                                               ZVBRCSVParser::Options options,
                                                               ZVBRCSVError *error);
