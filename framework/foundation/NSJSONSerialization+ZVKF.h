#pragma once

#include "Json.h"

// The JSON value of a whole file. A file that cannot be read or does not parse gives an
// error "JSONDeserializationError: <reason>" (with the byte offset of a parse error).
Json::ParseResult zvbrJSONObjectWithContentsOfFile(const QString &path);
