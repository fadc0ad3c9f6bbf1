/*
 * Reads a whole file and parses it as JSON. It puts a fixed error name in front of any open or
 * parse error.
 */
#include "NSJSONSerialization+ZVKF.h"

#include <QFile>

namespace {
const QString ErrorName = QStringLiteral("JSONDeserializationError");
}

Json::ParseResult zvbrJSONObjectWithContentsOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Json::ParseResult result;
        result.error = QStringLiteral("%1: %2: %3").arg(ErrorName, path, file.errorString());
        return result;
    }
    Json::ParseResult result = Json::parse(file.readAll());
    // Only a failed parse gets the prefix; a successful result passes through unchanged.
    if (!result.ok())
        result.error = QStringLiteral("%1: %2").arg(ErrorName, result.error);
    return result;
}
