#include "Decimal.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <cstdint>

// Decimals are held in QVariants by the hundred thousand (the values of fetched records):
// they must fit in its own storage rather than each take an allocation.
static_assert(QVariant::Private::CanUseInternalSpace<Decimal>, "a Decimal must fit in a QVariant");

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;
using i128 = __int128;

constexpr u128 pow10u(int n)
{
    u128 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

constexpr u128 kMaxCoefficient = pow10u(Decimal::MaxDigits); // exclusive bound

// A 256-bit unsigned magnitude, enough for the product of two coefficients and for a
// coefficient scaled by 10^38 before division.
struct U256
{
    std::array<u64, 4> limb{}; // little-endian

    static U256 from(u128 v)
    {
        U256 r;
        r.limb[0] = u64(v);
        r.limb[1] = u64(v >> 64);
        return r;
    }
    bool isZero() const { return (limb[0] | limb[1] | limb[2] | limb[3]) == 0; }
    bool fits128() const { return (limb[2] | limb[3]) == 0; }
    u128 low128() const { return (u128(limb[1]) << 64) | limb[0]; }

    // this = this * m + add; returns false on overflow past 256 bits.
    bool mulAdd(u64 m, u64 add)
    {
        u128 carry = add;
        for (auto &l : limb) {
            const u128 p = u128(l) * m + carry;
            l = u64(p);
            carry = p >> 64;
        }
        return carry == 0;
    }
    // this /= d; returns the remainder.
    u64 divmod(u64 d)
    {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            const u128 cur = (rem << 64) | limb[i];
            limb[i] = u64(cur / d);
            rem = cur % d;
        }
        return u64(rem);
    }
    int compare(const U256 &o) const
    {
        for (int i = 3; i >= 0; --i) {
            if (limb[i] != o.limb[i])
                return limb[i] < o.limb[i] ? -1 : 1;
        }
        return 0;
    }
    U256 add(const U256 &o) const
    {
        U256 r;
        u128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 s = u128(limb[i]) + o.limb[i] + carry;
            r.limb[i] = u64(s);
            carry = s >> 64;
        }
        return r;
    }
    U256 sub(const U256 &o) const // requires this >= o
    {
        U256 r;
        u128 borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 a = limb[i];
            const u128 b = u128(o.limb[i]) + borrow;
            r.limb[i] = u64(a - b);
            borrow = a < b ? 1 : 0;
        }
        return r;
    }
    void shiftLeft1()
    {
        for (int i = 3; i > 0; --i)
            limb[i] = (limb[i] << 1) | (limb[i - 1] >> 63);
        limb[0] <<= 1;
    }
    bool bit(int n) const { return (limb[n / 64] >> (n % 64)) & 1; }

    static U256 mul(u128 a, u128 b)
    {
        const u64 a0 = u64(a), a1 = u64(a >> 64), b0 = u64(b), b1 = u64(b >> 64);
        U256 r;
        const u128 p00 = u128(a0) * b0;
        const u128 p01 = u128(a0) * b1;
        const u128 p10 = u128(a1) * b0;
        const u128 p11 = u128(a1) * b1;
        r.limb[0] = u64(p00);
        u128 mid = (p00 >> 64) + u64(p01) + u64(p10);
        r.limb[1] = u64(mid);
        u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + u64(p11);
        r.limb[2] = u64(high);
        r.limb[3] = u64((high >> 64) + (p11 >> 64));
        return r;
    }
    bool mulPow10(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (!mulAdd(10, 0))
                return false;
        }
        return true;
    }
};

// Long division of a 256-bit numerator by a 128-bit divisor, bit by bit.
std::pair<U256, U256> divide(const U256 &numerator, u128 den)
{
    if (den <= std::numeric_limits<u64>::max()) {
        // Common case (prices, quantities): limb-wise division by a 64-bit divisor.
        U256 quotient = numerator;
        const u64 rem = quotient.divmod(u64(den));
        return {quotient, U256::from(rem)};
    }
    U256 quotient;
    U256 remainder;
    const U256 divisor = U256::from(den);
    for (int bit = 255; bit >= 0; --bit) {
        remainder.shiftLeft1();
        if (numerator.bit(bit))
            remainder.limb[0] |= 1;
        quotient.shiftLeft1();
        if (remainder.compare(divisor) >= 0) {
            remainder = remainder.sub(divisor);
            quotient.limb[0] |= 1;
        }
    }
    return {quotient, remainder};
}

int digitCount(u128 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

u128 magnitude(i128 v)
{
    return v < 0 ? u128(-(v + 1)) + 1 : u128(v);
}

// Rounds an increment decision for one removed tail: `half` is the tail compared to one half
// of the last kept unit (-1 below, 0 exactly, 1 above), `tailZero` whether nothing was dropped.
bool roundUpMagnitude(Decimal::RoundingMode mode, bool negative, int half, bool tailZero, bool lastOdd)
{
    if (tailZero)
        return false;
    switch (mode) {
    case Decimal::RoundingMode::Plain:
        return half >= 0;
    case Decimal::RoundingMode::Bankers:
        return half > 0 || (half == 0 && lastOdd);
    case Decimal::RoundingMode::Down: // toward -inf: magnitude grows only for negatives
        return negative;
    case Decimal::RoundingMode::Up:
        return !negative;
    }
    return false;
}

// Reduces a 256-bit magnitude to at most 38 digits (rounding plain), keeps the sign and
// brings the exponent into range.
Decimal finish(U256 mag, bool negative, long exponent, bool stickyBelow = false)
{
    // Drop digits until the magnitude fits in 38 digits.
    const U256 limit = U256::from(kMaxCoefficient);
    int lastDropped = 0;
    bool sticky = stickyBelow;
    bool dropped = false;
    while (mag.compare(limit) >= 0) {
        if (dropped)
            sticky = sticky || lastDropped != 0;
        lastDropped = int(mag.divmod(10));
        dropped = true;
        ++exponent;
    }
    u128 c = mag.low128();
    if (dropped) {
        const int half = lastDropped > 5 ? 1 : (lastDropped < 5 ? -1 : (sticky ? 1 : 0));
        const bool tailZero = lastDropped == 0 && !sticky;
        if (roundUpMagnitude(Decimal::RoundingMode::Plain, negative, half, tailZero, c & 1)) {
            ++c;
            if (c == kMaxCoefficient) {
                c /= 10;
                ++exponent;
            }
        }
    } else if (stickyBelow) {
        // Caller already rounded; nothing to do.
    }
    if (c == 0)
        return Decimal();
    // Strip trailing zeros: shortest form, so equal values are equal representations.
    while (c % 10 == 0 && exponent < Decimal::MaxExponent) {
        c /= 10;
        ++exponent;
    }
    // Exponent too large: lend digits to the coefficient while it has room.
    while (exponent > Decimal::MaxExponent && c * 10 < kMaxCoefficient) {
        c *= 10;
        --exponent;
    }
    if (exponent > Decimal::MaxExponent)
        throw DecimalError(DecimalError::Kind::Overflow, "decimal overflow");
    if (exponent < Decimal::MinExponent) {
        // Too small to hold exactly: round the excess digits away (plain).
        const long excess = Decimal::MinExponent - exponent;
        if (excess > Decimal::MaxDigits)
            throw DecimalError(DecimalError::Kind::Underflow, "decimal underflow");
        const u128 divisor = pow10u(int(excess));
        const u128 q = c / divisor;
        const u128 r = c % divisor;
        c = q + ((r * 2 >= divisor) ? 1 : 0);
        exponent = Decimal::MinExponent;
        if (c == 0)
            throw DecimalError(DecimalError::Kind::Underflow, "decimal underflow");
    }
    const i128 signedC = negative ? -i128(c) : i128(c);
    return Decimal::fromParts(signedC, int(exponent));
}

} // namespace

Decimal::Decimal(int value)
    : Decimal(qint64(value))
{}

Decimal::Decimal(qint64 value)
{
    *this = finish(U256::from(magnitude(value)), value < 0, 0);
}

Decimal Decimal::fromParts(__int128 coefficient, int exponent)
{
    const u128 mag = magnitude(coefficient);
    if (mag >= kMaxCoefficient || exponent > MaxExponent || exponent < MinExponent) {
        // Out of the stored range: normalise through the general path.
        return finish(U256::from(mag), coefficient < 0, exponent);
    }
    Decimal d;
    if (coefficient == 0)
        return d;
    // Keep the shortest form so that equality is representation equality. Most numbers fit
    // in 64 bits, where dividing is one instruction rather than a call.
    if (coefficient >= std::numeric_limits<qint64>::min() && coefficient <= std::numeric_limits<qint64>::max()) {
        qint64 c = qint64(coefficient);
        int e = exponent;
        while (c % 10 == 0 && e < MaxExponent) {
            c /= 10;
            ++e;
        }
        d.m_coefficient = c;
        d.m_exponent = e;
        return d;
    }
    i128 c = coefficient;
    int e = exponent;
    while (c % 10 == 0 && e < MaxExponent) {
        c /= 10;
        ++e;
    }
    d.m_coefficient = c;
    d.m_exponent = e;
    return d;
}

namespace {

// The plain form decimals are stored and typed in ("-12.50", "240"), when its digits fit in
// a 64-bit coefficient: read without the general reader's 256-bit arithmetic, to the same
// value. nullopt for any other text, which the general reader then judges.
std::optional<Decimal> readShortPlain(QStringView text)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype first = negative ? 1 : 0;
    if (text.size() - first > 18) // 18 digits (or 17 and a point) cannot overflow
        return std::nullopt;
    qint64 coefficient = 0;
    int fractionDigits = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'.') {
            if (sawPoint)
                return std::nullopt;
            sawPoint = true;
        } else if (ch >= u'0' && ch <= u'9') {
            coefficient = coefficient * 10 + (ch - u'0');
            sawDigit = true;
            if (sawPoint)
                ++fractionDigits;
        } else {
            return std::nullopt;
        }
    }
    if (!sawDigit)
        return std::nullopt;
    return Decimal::fromParts(negative ? -coefficient : coefficient, -fractionDigits);
}

} // namespace

std::optional<Decimal> Decimal::fromString(QStringView text)
{
    // Stored and typed numbers are mostly plain and short, without spaces around them.
    if (const std::optional<Decimal> plain = readShortPlain(text))
        return plain;
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    U256 mag;
    long exponent = 0;
    int digits = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    bool sticky = false;
    int significant = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('.')) {
            if (sawPoint)
                return std::nullopt;
            sawPoint = true;
            continue;
        }
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            break;
        sawDigit = true;
        const int digit = ch.unicode() - '0';
        if (significant == 0 && digit == 0) {
            if (sawPoint)
                --exponent;
            continue;
        }
        // Keep 40 significant digits; beyond that only whether anything non-zero follows.
        if (significant < Decimal::MaxDigits + 2) {
            mag.mulAdd(10, u64(digit));
            ++significant;
            if (sawPoint)
                --exponent;
        } else {
            sticky = sticky || digit != 0;
            if (!sawPoint)
                ++exponent;
        }
        ++digits;
    }
    if (!sawDigit)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != QLatin1Char('e') && text[i] != QLatin1Char('E'))
            return std::nullopt;
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            expNegative = text[i] == QLatin1Char('-');
            ++i;
        }
        if (i >= text.size())
            return std::nullopt;
        long e = 0;
        for (; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                return std::nullopt;
            e = e * 10 + (ch.unicode() - '0');
            if (e > 100000)
                return std::nullopt;
        }
        exponent += expNegative ? -e : e;
    }
    Q_UNUSED(digits);
    if (mag.isZero())
        return Decimal();
    try {
        return finish(mag, negative, exponent, sticky);
    } catch (const DecimalError &) {
        return std::nullopt;
    }
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return fromString(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

QString Decimal::toString() const
{
    if (m_coefficient == 0)
        return QStringLiteral("0");
    u128 mag = magnitude(m_coefficient);
    char buffer[48];
    int len = 0;
    while (mag > 0) {
        buffer[len++] = char('0' + int(mag % 10));
        mag /= 10;
    }
    QString digits;
    digits.reserve(len + 4);
    for (int i = len - 1; i >= 0; --i)
        digits.append(QLatin1Char(buffer[i]));
    QString out;
    if (m_coefficient < 0)
        out.append(QLatin1Char('-'));
    if (m_exponent >= 0) {
        out.append(digits);
        out.append(QString(m_exponent, QLatin1Char('0')));
    } else {
        const int fraction = -m_exponent;
        if (fraction >= len) {
            out.append(QStringLiteral("0."));
            out.append(QString(fraction - len, QLatin1Char('0')));
            out.append(digits);
        } else {
            out.append(QStringView(digits).left(len - fraction));
            out.append(QLatin1Char('.'));
            out.append(QStringView(digits).mid(len - fraction));
        }
    }
    return out;
}

int Decimal::scale() const
{
    return m_exponent < 0 ? -m_exponent : 0;
}

std::optional<qint64> Decimal::toInt64() const
{
    if (m_exponent < 0)
        return std::nullopt;
    return truncatedToInt64();
}

std::optional<qint64> Decimal::truncatedToInt64() const
{
    i128 c = m_coefficient;
    int e = m_exponent;
    while (e < 0) {
        c /= 10; // truncates toward zero
        ++e;
    }
    while (e > 0) {
        if (c > i128(std::numeric_limits<qint64>::max()) || c < i128(std::numeric_limits<qint64>::min()))
            return std::nullopt;
        c *= 10;
        --e;
    }
    if (c > i128(std::numeric_limits<qint64>::max()) || c < i128(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return qint64(c);
}

double Decimal::toDouble() const
{
    return toString().toDouble();
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    d.m_coefficient = -m_coefficient;
    return d;
}

Decimal Decimal::abs() const
{
    return m_coefficient < 0 ? -*this : *this;
}

Decimal Decimal::operator+(const Decimal &other) const
{
    if (other.isZero())
        return *this;
    if (isZero())
        return other;
    // a has the larger exponent.
    const Decimal *a = this;
    const Decimal *b = &other;
    if (a->m_exponent < b->m_exponent)
        std::swap(a, b);
    u128 ma = magnitude(a->m_coefficient);
    const u128 mb = magnitude(b->m_coefficient);
    long ea = a->m_exponent;
    const long eb = b->m_exponent;
    long diff = ea - eb;
    if (diff > MaxDigits) {
        // Widen a to all 38 digits first; if b is still far below, it cannot change a's
        // rounded value.
        const int room = MaxDigits - digitCount(ma);
        ma *= pow10u(room);
        ea -= room;
        diff = ea - eb;
        if (diff > MaxDigits + 1)
            return fromParts(a->m_coefficient < 0 ? -i128(ma) : i128(ma), int(ea));
    }
    U256 A = U256::from(ma);
    A.mulPow10(int(diff));
    const U256 B = U256::from(mb);
    const bool negA = a->m_coefficient < 0;
    const bool negB = b->m_coefficient < 0;
    if (negA == negB)
        return finish(A.add(B), negA, eb);
    const int cmp = A.compare(B);
    if (cmp == 0)
        return Decimal();
    return cmp > 0 ? finish(A.sub(B), negA, eb) : finish(B.sub(A), negB, eb);
}

Decimal Decimal::operator-(const Decimal &other) const
{
    return *this + (-other);
}

Decimal Decimal::operator*(const Decimal &other) const
{
    if (isZero() || other.isZero())
        return Decimal();
    const U256 product = U256::mul(magnitude(m_coefficient), magnitude(other.m_coefficient));
    const bool negative = (m_coefficient < 0) != (other.m_coefficient < 0);
    return finish(product, negative, long(m_exponent) + other.m_exponent);
}

Decimal Decimal::operator/(const Decimal &other) const
{
    if (other.isZero())
        throw DecimalError(DecimalError::Kind::DivideByZero, "decimal division by zero");
    if (isZero())
        return Decimal();
    const u128 na = magnitude(m_coefficient);
    const u128 nb = magnitude(other.m_coefficient);
    // Scale the dividend so the quotient has at least 38 digits, then work out one guard
    // digit from the remainder; finish() rounds with whatever remains as sticky information.
    const int k = MaxDigits + digitCount(nb) - digitCount(na); // >= 1; numerator < 10^76
    U256 numerator = U256::from(na);
    numerator.mulPow10(k);
    auto [quotient, remainder] = divide(numerator, nb);
    U256 tenRemainder = remainder;
    tenRemainder.mulAdd(10, 0);
    auto [guard, rest] = divide(tenRemainder, nb);
    quotient.mulAdd(10, guard.limb[0]);
    const bool negative = (m_coefficient < 0) != (other.m_coefficient < 0);
    const long exponent = long(m_exponent) - other.m_exponent - k - 1;
    return finish(quotient, negative, exponent, !rest.isZero());
}

Decimal Decimal::rounded(int scale, RoundingMode mode) const
{
    if (isZero() || -m_exponent <= scale)
        return *this;
    const long drop = long(-m_exponent) - scale; // digits to remove, > 0
    const bool negative = m_coefficient < 0;
    const u128 mag = magnitude(m_coefficient);
    u128 q = 0;
    int half;
    bool tailZero;
    if (drop > MaxDigits) {
        // Everything is dropped; the tail is below one half of the kept unit.
        q = 0;
        half = -1;
        tailZero = false;
    } else {
        const u128 divisor = pow10u(int(drop));
        q = mag / divisor;
        const u128 r = mag % divisor;
        tailZero = r == 0;
        const u128 twice = r * 2; // r < 10^38, so 2r fits
        half = twice > divisor ? 1 : (twice < divisor ? -1 : 0);
    }
    if (roundUpMagnitude(mode, negative, half, tailZero, q & 1))
        ++q;
    U256 m = U256::from(q);
    return finish(m, negative && q != 0, -long(scale));
}

std::strong_ordering Decimal::operator<=>(const Decimal &other) const
{
    const int sa = sign();
    const int sb = other.sign();
    if (sa != sb)
        return sa <=> sb;
    if (sa == 0)
        return std::strong_ordering::equal;
    const u128 ma = magnitude(m_coefficient);
    const u128 mb = magnitude(other.m_coefficient);
    const long adjA = long(m_exponent) + digitCount(ma);
    const long adjB = long(other.m_exponent) + digitCount(mb);
    std::strong_ordering magOrder = std::strong_ordering::equal;
    if (adjA != adjB) {
        magOrder = adjA <=> adjB;
    } else {
        // Same magnitude order: align to the smaller exponent (fits: at most 38 digits).
        u128 a = ma;
        u128 b = mb;
        if (m_exponent > other.m_exponent)
            a *= pow10u(m_exponent - other.m_exponent);
        else if (other.m_exponent > m_exponent)
            b *= pow10u(other.m_exponent - m_exponent);
        magOrder = a <=> b;
    }
    if (sa > 0)
        return magOrder;
    return 0 <=> magOrder; // reversed for negatives
}

bool Decimal::operator==(const Decimal &other) const
{
    return m_coefficient == other.m_coefficient && m_exponent == other.m_exponent;
}

std::optional<Decimal> decimalFromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Decimal(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return Decimal(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong v = value.toULongLong();
        return Decimal::fromParts(i128(v), 0);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromDouble(value.toDouble());
    case QMetaType::QString:
        return Decimal::fromString(value.toString());
    case QMetaType::QByteArray:
        return Decimal::fromString(QString::fromLatin1(value.toByteArray()));
    default:
        return std::nullopt;
    }
}
