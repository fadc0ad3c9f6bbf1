#pragma once

#include "Decimal.h"

#include <QVariant>
#include <optional>

namespace ZVBRCatalogue {

// A stored ID or count as a whole number, whether it was kept as a number or as decimal text.
inline std::optional<qint64> integerFrom(const QVariant &value)
{
    const auto number = decimalFromVariant(value);
    return number ? number->truncatedToInt64() : std::nullopt;
}

} // namespace ZVBRCatalogue
