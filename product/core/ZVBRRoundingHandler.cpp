/*
 * Keeps the mode as given and clamps the scale, so -1 becomes 0.
 */
#include "ZVBRRoundingHandler.h"

#include <algorithm>

ZVBRRoundingHandler::ZVBRRoundingHandler(int scale, Decimal::RoundingMode mode)
    : m_scale(std::clamp(scale, 0, Decimal::MaxDigits))
    , m_mode(mode)
{ }
