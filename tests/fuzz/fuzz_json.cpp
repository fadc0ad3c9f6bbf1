// JSON reading never crashes, and what it reads can be written and read again:
// writing is idempotent after the first round (integers written from "1.0" read back as
// integers, so the first round may change types, never values).
#include "Json.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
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
