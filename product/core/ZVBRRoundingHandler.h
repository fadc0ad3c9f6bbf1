#pragma once

#include "Decimal.h"

// A rounding rule for decimal arithmetic: results are rounded to `scale` places after the
// point in the given mode (plain: to nearest, ties away from zero). Loss of exactness is
// silent; overflow, underflow and division by zero raise DecimalError.
class ZVBRRoundingHandler
{
public:
    // Scales are held within 0…Decimal::MaxDigits, so a stray setting cannot ask for
    // rounding to tens or for thousands of places.
    explicit ZVBRRoundingHandler(int scale = 2,
                                 Decimal::RoundingMode mode = Decimal::RoundingMode::Plain);

    int scale() const { return m_scale; }
    Decimal::RoundingMode roundingMode() const { return m_mode; }

    Decimal round(const Decimal &value) const { return value.rounded(m_scale, m_mode); }

    // The exact (or 38-digit) result, then rounded by this rule.
    Decimal add(const Decimal &a, const Decimal &b) const { return round(a + b); }
    Decimal subtract(const Decimal &a, const Decimal &b) const { return round(a - b); }
    Decimal multiply(const Decimal &a, const Decimal &b) const { return round(a * b); }
    // Raises DecimalError (DivideByZero) for a zero divisor.
    Decimal divide(const Decimal &a, const Decimal &b) const { return round(a / b); }

    bool operator==(const ZVBRRoundingHandler &other) const = default;

private:
    int m_scale;
    Decimal::RoundingMode m_mode;
};
