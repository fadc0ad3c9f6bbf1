// Property-list reading (XML and binary) never crashes, and what it reads can be written and read again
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
    // The binary form carries texts the XML form cannot (a NUL, half a surrogate pair): the
    // writer refuses those, which is its rule, not a fault of the reading.
    if (written.isEmpty() && !result.binary)
        std::abort();
    if (written.isEmpty())
        return 0;
    const PropertyList::ReadResult again = PropertyList::read(written);
    if (!again.ok() || PropertyList::write(again.value) != written)
        std::abort();
    return 0;
}
