// Property-list reading never crashes, and what it reads can be written and read again
// (idempotent after the first round: dates lose their milliseconds when written).
#include "PropertyList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const PropertyList::ReadResult result = PropertyList::read(input);
    if (!result.ok())
        return 0;
    QString error;
    const QByteArray written = PropertyList::write(result.value, &error);
    if (written.isEmpty())
        std::abort();
    const PropertyList::ReadResult again = PropertyList::read(written);
    if (!again.ok() || PropertyList::write(again.value) != written)
        std::abort();
    return 0;
}
