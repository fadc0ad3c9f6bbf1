// JSON reading never crashes, and what it reads can be written and read again:
// writing is idempotent after the first round (integers written from "1.0" read back as
// integers, so the first round may change types, never values). A string's text read in
// place reads exactly as its UTF-8 does through the checked reader.
#include "Json.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(input);
    const Json::ParseResult checked = Json::parse(text.toUtf8());
    const Json::ParseResult inPlace = Json::parseText(text);
    if (checked.error != inPlace.error || checked.offset != inPlace.offset || checked.value != inPlace.value)
        std::abort();

    const Json::ParseResult result = Json::parse(input);
    if (!result.ok()) {
        if (result.offset < 0 || result.offset > qint64(size) || result.error.isEmpty())
            std::abort();
        return 0;
    }
    QString error;
    const QByteArray written = Json::serialize(result.value, &error);
    if (written.isEmpty())
        std::abort();
    const Json::ParseResult again = Json::parse(written);
    if (!again.ok() || Json::serialize(again.value) != written)
        std::abort();
    return 0;
}
