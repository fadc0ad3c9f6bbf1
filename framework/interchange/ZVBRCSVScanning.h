#pragma once

// The character scans under ZVBRCSVParser: where a field or a line ends, several characters
// a step with SSE2 (and sixteen with AVX2 where the processor has it). Inline, as the parser's
// loops call them per field; included by the parser's own files only.

#include <QtGlobal>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZVBR_CSV_AVX2 1
#endif

namespace ZVBRCSVScanning {

constexpr char16_t Quote = u'"';
constexpr char16_t Backslash = u'\\';

inline bool isNewline(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

#if defined(ZVBR_CSV_AVX2)
// The masks of FieldScanner::masks on processors with AVX2 (nearly all in use): sixteen
// characters a compare instead of eight.
inline __attribute__((target("avx2"))) void masksAVX2(const char16_t *p, char16_t stop,
                                               char16_t stopEscape, char16_t quoteEscape,
                                               quint64 &stops, quint64 &quotes)
{
    const __m256i stopV = _mm256_set1_epi16(static_cast<short>(stop));
    const __m256i stopEscapeV = _mm256_set1_epi16(static_cast<short>(stopEscape));
    const __m256i quoteV = _mm256_set1_epi16(static_cast<short>(Quote));
    const __m256i quoteEscapeV = _mm256_set1_epi16(static_cast<short>(quoteEscape));
    const __m256i lf = _mm256_set1_epi16(0x0A);
    const __m256i notLow2 = _mm256_set1_epi16(static_cast<short>(0xFFFC));
    const __m256i nel = _mm256_set1_epi16(0x85);
    const __m256i ps = _mm256_set1_epi16(0x2029);
    const __m256i one = _mm256_set1_epi16(1);
    const auto stopHits = [&](__m256i v) __attribute__((target("avx2"))) {
        __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi16(v, stopV), _mm256_cmpeq_epi16(v, stopEscapeV));
        hit = _mm256_or_si256(hit, _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_sub_epi16(v, lf), notLow2),
                                                      _mm256_setzero_si256()));
        hit = _mm256_or_si256(hit, _mm256_cmpeq_epi16(v, nel));
        return _mm256_or_si256(hit, _mm256_cmpeq_epi16(_mm256_or_si256(v, one), ps));
    };
    const auto quoteHits = [&](__m256i v) __attribute__((target("avx2"))) {
        return _mm256_or_si256(_mm256_cmpeq_epi16(v, quoteV), _mm256_cmpeq_epi16(v, quoteEscapeV));
    };
    // Packing works within each half of the register: the permute puts the bytes in order.
    const auto bits = [](__m256i low, __m256i high) __attribute__((target("avx2"))) {
        return static_cast<quint32>(
            _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8)));
    };
    stops = 0;
    quotes = 0;
    for (int i = 0; i < 64; i += 32) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 16));
        stops |= quint64(bits(stopHits(low), stopHits(high))) << i;
        quotes |= quint64(bits(quoteHits(low), quoteHits(high))) << i;
    }
}

inline bool hasAVX2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// ZVBRCSVParser::lineBreaksIn's count, sixteen characters a step, from k while a step stays
// before `to` and its look at the next character before `size`; k is left where it stopped.
inline __attribute__((target("avx2"))) qint64 lineBreaksAVX2(const char16_t *text, qsizetype &k,
                                                       qsizetype to, qsizetype size)
{
    const __m256i lf = _mm256_set1_epi16(0x0A);
    const __m256i cr = _mm256_set1_epi16(0x0D);
    const __m256i nel = _mm256_set1_epi16(0x85);
    const __m256i ps = _mm256_set1_epi16(0x2029);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i notLow2 = _mm256_set1_epi16(static_cast<short>(0xFFFC));
    const __m256i zero = _mm256_setzero_si256();
    qint64 count = 0;
    while (k + 16 <= to && k + 17 <= size) {
        __m256i lanes = zero;
        for (int round = 0; round < 32768 && k + 16 <= to && k + 17 <= size; ++round, k += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + k));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(text + k + 1));
            __m256i breaks = _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_sub_epi16(v, lf), notLow2), zero);
            breaks = _mm256_or_si256(breaks, _mm256_cmpeq_epi16(v, nel));
            breaks = _mm256_or_si256(breaks, _mm256_cmpeq_epi16(_mm256_or_si256(v, one), ps));
            const __m256i crlf = _mm256_and_si256(_mm256_cmpeq_epi16(v, cr), _mm256_cmpeq_epi16(next, lf));
            lanes = _mm256_sub_epi16(lanes, _mm256_andnot_si256(crlf, breaks));
        }
        alignas(32) quint16 sums[16];
        _mm256_store_si256(reinterpret_cast<__m256i *>(sums), lanes);
        for (const quint16 sum : sums)
            count += sum;
    }
    return count;
}
#endif

// Finds where fields end, eight characters at a time: fields are short, so one look mostly
// finds the end. Built once per run of fields, so the delimiter and the options are set up once.
class FieldScanner
{
public:
    // `stop` ends an unquoted field besides the newlines, as does `stopEscape` (the backslash
    // with escapes on, else `stop` again); `quoteEscape` stops the scan of a quoted field
    // besides the double quote (the backslash with escapes on, else the double quote again).
    FieldScanner(char16_t stop, char16_t stopEscape, char16_t quoteEscape)
        : m_stop(stop)
        , m_stopEscape(stopEscape)
        , m_quoteEscape(quoteEscape)
#if defined(ZVBR_CSV_AVX2)
        , m_avx2(hasAVX2())
#endif
#if defined(__SSE2__)
        , m_stopV(_mm_set1_epi16(static_cast<short>(stop)))
        , m_stopEscapeV(_mm_set1_epi16(static_cast<short>(stopEscape)))
        , m_quoteEscapeV(_mm_set1_epi16(static_cast<short>(quoteEscape)))
#endif
    {
    }

    // The first character from p on that ends an unquoted field, or end.
    const char16_t *unquoted(const char16_t *p, const char16_t *end) const
    {
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi16(0x0A);
        const __m128i notLow2 = _mm_set1_epi16(static_cast<short>(0xFFFC));
        const __m128i nel = _mm_set1_epi16(0x85);
        const __m128i ps = _mm_set1_epi16(0x2029);
        const __m128i one = _mm_set1_epi16(1);
        for (; p + 8 <= end; p += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, m_stopV), _mm_cmpeq_epi16(v, m_stopEscapeV));
            // 0x0A to 0x0D: v - 0x0A has no bits above the lowest two.
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(_mm_sub_epi16(v, lf), notLow2),
                                                    _mm_setzero_si128()));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, nel));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_or_si128(v, one), ps));
            if (const int mask = _mm_movemask_epi8(hit))
                return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        }
#endif
        for (; p < end; ++p) {
            const char16_t c = *p;
            if (c == m_stop || c == m_stopEscape || isNewline(c))
                return p;
        }
        return end;
    }

    // The first double quote (or escape) from p on, or end.
    const char16_t *quoted(const char16_t *p, const char16_t *end) const
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi16(static_cast<short>(Quote));
        for (; p + 8 <= end; p += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, m_quoteEscapeV));
            if (const int mask = _mm_movemask_epi8(hit))
                return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        }
#endif
        for (; p < end; ++p) {
            if (*p == Quote || *p == m_quoteEscape)
                return p;
        }
        return end;
    }

    // For the 64 characters from p on (all held): bit i of `stops` is set when p[i] ends an
    // unquoted field, of `quotes` when it is a double quote or escape.
    void masks(const char16_t *p, quint64 &stops, quint64 &quotes) const
    {
#if defined(ZVBR_CSV_AVX2)
        if (m_avx2) {
            masksAVX2(p, m_stop, m_stopEscape, m_quoteEscape, stops, quotes);
            return;
        }
#endif
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi16(0x0A);
        const __m128i notLow2 = _mm_set1_epi16(static_cast<short>(0xFFFC));
        const __m128i nel = _mm_set1_epi16(0x85);
        const __m128i ps = _mm_set1_epi16(0x2029);
        const __m128i one = _mm_set1_epi16(1);
        const __m128i quote = _mm_set1_epi16(static_cast<short>(Quote));
        const auto stopHits = [&](__m128i v) {
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, m_stopV), _mm_cmpeq_epi16(v, m_stopEscapeV));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(_mm_sub_epi16(v, lf), notLow2),
                                                    _mm_setzero_si128()));
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, nel));
            return _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_or_si128(v, one), ps));
        };
        const auto quoteHits = [&](__m128i v) {
            return _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, m_quoteEscapeV));
        };
        stops = 0;
        quotes = 0;
        for (int i = 0; i < 64; i += 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 8));
            // Packing two compares makes one byte a character: 16 bits for 16 characters.
            const auto stopBits = static_cast<quint16>(
                _mm_movemask_epi8(_mm_packs_epi16(stopHits(low), stopHits(high))));
            const auto quoteBits = static_cast<quint16>(
                _mm_movemask_epi8(_mm_packs_epi16(quoteHits(low), quoteHits(high))));
            stops |= quint64(stopBits) << i;
            quotes |= quint64(quoteBits) << i;
        }
#else
        stops = 0;
        quotes = 0;
        for (int i = 0; i < 64; ++i) {
            const char16_t c = p[i];
            if (c == m_stop || c == m_stopEscape || isNewline(c))
                stops |= quint64(1) << i;
            if (c == Quote || c == m_quoteEscape)
                quotes |= quint64(1) << i;
        }
#endif
    }

private:
    char16_t m_stop;
    char16_t m_stopEscape;
    char16_t m_quoteEscape;
#if defined(ZVBR_CSV_AVX2)
    bool m_avx2;
#endif
#if defined(__SSE2__)
    __m128i m_stopV;
    __m128i m_stopEscapeV;
    __m128i m_quoteEscapeV;
#endif
};

} // namespace ZVBRCSVScanning
