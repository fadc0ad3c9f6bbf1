#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <compare>
#include <optional>
#include <stdexcept>

// An exact decimal number: a signed coefficient of at most 38 digits and a base-10
// exponent. Money, quantities and rates are never held in binary floating point.
class Decimal
{
public:
    enum class RoundingMode {
        Plain,   // to nearest, ties away from zero
        Down,    // toward negative infinity
        Up,      // toward positive infinity
        Bankers, // to nearest, ties to even
    };

    static constexpr int MaxDigits = 38;
    static constexpr int MaxExponent = 127;
    static constexpr int MinExponent = -128;

    constexpr Decimal() = default;
    Decimal(int value);
    Decimal(qint64 value);
    // Builds coefficient * 10^exponent; throws DecimalError when it cannot be held.
    static Decimal fromParts(__int128 coefficient, int exponent);

    // Plain decimal text ("-12.50", "1e-3", "+7"); nullopt when the text is not a number.
    static std::optional<Decimal> fromString(QStringView text);
    // The shortest round-trip text of the double, read as decimal (NaN/inf give nullopt).
    static std::optional<Decimal> fromDouble(double value);
    static Decimal fromInt64(qint64 value) { return Decimal(value); }

    // Shortest form: "240", "112.5", "-0.01"; never exponent notation.
    QString toString() const;
    // nullopt when the value has a fraction or does not fit.
    std::optional<qint64> toInt64() const;
    // Truncates any fraction toward zero; nullopt only when it does not fit.
    std::optional<qint64> truncatedToInt64() const;
    double toDouble() const;

    __int128 coefficient() const { return m_coefficient; }
    int exponent() const { return m_exponent; }
    // Digits after the decimal point in the shortest form.
    int scale() const;

    bool isZero() const { return m_coefficient == 0; }
    bool isNegative() const { return m_coefficient < 0; }
    int sign() const { return m_coefficient < 0 ? -1 : (m_coefficient > 0 ? 1 : 0); }

    Decimal operator-() const;
    Decimal abs() const;
    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator*(const Decimal &other) const;
    // Exact when possible, otherwise rounded (Plain) to 38 significant digits.
    Decimal operator/(const Decimal &other) const;
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    Decimal &operator-=(const Decimal &o) { return *this = *this - o; }
    Decimal &operator*=(const Decimal &o) { return *this = *this * o; }
    Decimal &operator/=(const Decimal &o) { return *this = *this / o; }

    // Rounds to `scale` digits after the point (negative scales round to tens, hundreds...).
    Decimal rounded(int scale, RoundingMode mode = RoundingMode::Plain) const;

    std::strong_ordering operator<=>(const Decimal &other) const;
    bool operator==(const Decimal &other) const;

private:
    // The coefficient as two 64-bit halves rather than one __int128 member, which would make
    // a Decimal 32 bytes large and 16-byte aligned: too much for QVariant's inline storage,
    // so that every decimal value held in a QVariant (each one of a record) would be a heap
    // allocation of its own. Read and written as an __int128.
    struct Coefficient
    {
        quint64 low = 0;
        qint64 high = 0;
        constexpr Coefficient() = default;
        constexpr Coefficient(__int128 value)
            : low(quint64(value))
            , high(qint64(value >> 64))
        {}
        constexpr operator __int128() const
        {
            return __int128((static_cast<unsigned __int128>(quint64(high)) << 64) | low);
        }
    };
    Coefficient m_coefficient;
    int m_exponent = 0;
};

// Raised on overflow, underflow and division by zero; never for an inexact result.
class DecimalError : public std::runtime_error
{
public:
    enum class Kind { Overflow, Underflow, DivideByZero };
    DecimalError(Kind kind, const char *what)
        : std::runtime_error(what)
        , m_kind(kind)
    {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

Q_DECLARE_METATYPE(Decimal)

// Reads a number held in a QVariant (Decimal, any integer, bool as 0/1, double through its
// shortest text, numeric string) as a Decimal; nullopt for anything else.
std::optional<Decimal> decimalFromVariant(const QVariant &value);
inline QVariant toVariant(const Decimal &value) { return QVariant::fromValue(value); }
// No figure reads as no value (an invalid QVariant), never as 0.
inline QVariant toVariant(const std::optional<Decimal> &value)
{
    return value ? toVariant(*value) : QVariant();
}
