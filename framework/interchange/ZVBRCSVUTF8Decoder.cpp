#include "ZVBRCSVUTF8Decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One character from `p` (at most `avail` bytes): its length, 0 when the bytes stop before it
// is complete (those present being a valid start), or when it is not UTF-8 minus the length of
// its ill-formed piece: -1 for a bad first byte, -k when the k-th byte after it breaks it.
int decodeOne(const unsigned char *p, qsizetype avail, char32_t &code)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0xC2) {
        return -1;
    } else if (lead < 0xE0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead < 0xF5) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        if (k >= avail)
            return 0;
        const unsigned char b = p[k];
        if (b < low || b > high)
            return -k;
        low = 0x80;
        high = 0xBF;
        code = (code << 6) | (b & 0x3F);
    }
    return length;
}

inline char16_t *put(char16_t *to, char32_t code)
{
    if (code < 0x10000) {
        *to++ = static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        *to++ = static_cast<char16_t>(0xD800 + (code >> 10));
        *to++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
    return to;
}

} // namespace

ZVBRCSVUTF8Decoder::Tally ZVBRCSVUTF8Decoder::tally(QByteArrayView bytes)
{
    const auto *const src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    Tally tally;
    for (qsizetype i = 0; i < n;) {
        if (src[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = decodeOne(src + i, n - i, code);
        if (length == 0) {
            tally.cut = n - i;
            break;
        }
        if (length > 0)
            ++tally.multiByte;
        else
            ++tally.illFormed;
        i += length > 0 ? length : -length;
    }
    return tally;
}

bool ZVBRCSVUTF8Decoder::decode(QByteArrayView bytes, bool flush, std::u16string &out,
                                qsizetype *badOffset, std::vector<qsizetype> *replaced)
{
    const auto *const src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    // At most one unit per byte, plus one for a character completed from the last block; the
    // vector stores below may write up to 16 units past the text they keep.
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(n) + 32);
    char16_t *const base = out.data() + before;
    char16_t *to = base;
    qsizetype i = 0;
    bool ok = true;
    const auto finish = [&](bool result) {
        out.resize(before + static_cast<std::size_t>(to - base));
        return result;
    };
    const auto replace = [&] {
        if (replaced)
            replaced->push_back(static_cast<qsizetype>(before) + (to - base));
        *to++ = 0xFFFD;
    };

    if (m_pendingSize > 0) {
        const qsizetype held = m_pendingSize;
        char32_t code = 0;
        int length = 0;
        while (m_pendingSize < 4) {
            length = decodeOne(m_pending, m_pendingSize, code);
            if (length != 0 || i >= n)
                break;
            m_pending[m_pendingSize++] = src[i++];
        }
        if (m_pendingSize == 4 && length == 0)
            length = decodeOne(m_pending, m_pendingSize, code);
        if (length == 0 && !flush)
            return finish(true); // still short: every byte went into the held character
        m_pendingSize = 0;
        if (length <= 0 && !m_replacesBadBytes) {
            if (badOffset)
                *badOffset = -held;
            return finish(false);
        }
        if (length > 0) {
            to = put(to, code);
            // Bytes taken into the held character beyond its end are read again below.
            i = length - held;
        } else {
            // The held bytes start a valid sequence, so what breaks it lies in this block; a
            // sequence cut by the end of the input is one piece.
            replace();
            if (length < 0)
                i = -length - held;
        }
    }

    while (i < n) {
#if defined(__SSE2__)
        while (i + 16 <= n) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            const int high = _mm_movemask_epi8(chunk);
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 8), _mm_unpackhi_epi8(chunk, zero));
            if (high == 0) {
                i += 16;
                to += 16;
                continue;
            }
            const int ascii = __builtin_ctz(static_cast<unsigned>(high));
            i += ascii;
            to += ascii;
            break;
        }
#endif
        while (i < n && src[i] < 0x80)
            *to++ = src[i++];
        if (i >= n)
            break;
        char32_t code = 0;
        const int length = decodeOne(src + i, n - i, code);
        if (length > 0) {
            to = put(to, code);
            i += length;
            continue;
        }
        if (length == 0 && !flush) {
            for (qsizetype k = i; k < n; ++k)
                m_pending[m_pendingSize++] = src[k];
            i = n;
            break;
        }
        if (m_replacesBadBytes) {
            replace();
            i = length < 0 ? i - length : n;
            continue;
        }
        if (badOffset)
            *badOffset = i;
        ok = false;
        break;
    }
    return finish(ok);
}
