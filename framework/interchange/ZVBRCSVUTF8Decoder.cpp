#include "ZVBRCSVUTF8Decoder.h"

#include <QChar>

#include <algorithm>
#include <cstring>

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

// Widens the ASCII from src[i] on into `to` as far as the first byte above 0x7F or `n`;
// the vector stores may write up to 16 units past the text they keep.
inline void widenASCII(const unsigned char *src, qsizetype n, qsizetype &i, char16_t *&to)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const int high = _mm_movemask_epi8(chunk);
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
        return;
    }
#endif
    while (i < n && src[i] < 0x80)
        *to++ = src[i++];
}

// Skips the ASCII from src[i] on, as far as the first byte above 0x7F or `n`.
inline void skipASCII(const unsigned char *src, qsizetype n, qsizetype &i)
{
#if defined(__SSE2__)
    while (i + 16 <= n) {
        const int high = _mm_movemask_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)));
        if (high != 0) {
            i += __builtin_ctz(static_cast<unsigned>(high));
            return;
        }
        i += 16;
    }
#endif
    while (i < n && src[i] < 0x80)
        ++i;
}

// Characters that a UTF-8 text written in Latin letters holds beyond ASCII: the letters and
// signs of Latin-1, Latin Extended-A and Extended Additional, the combining accents, and the
// punctuation and symbols shared by all scripts from U+2000 on (quotes, dashes, the euro,
// arrows, emoji). The pairs a Mac OS Roman or Latin-1 text makes by accident (a quote, dash or
// guillemet before an accented letter) decode to none of these but Latin Extended-B, left out
// for that reason.
// Whether the two bytes of this character read in Mac OS Roman as a sign that stands before a
// word (a dash, quote, guillemet, ellipsis or no-break space) and an accented letter: "’é" is
// Armenian in UTF-8. Any other well-formed character ("Ω" would be "Œ©", "茶" "Ëå∂") is
// no text a single-byte file makes.
bool isMacRomanAccident(int length, char32_t code)
{
    if (length != 2)
        return false;
    const unsigned lead = 0xC0 | (code >> 6);
    const unsigned trail = 0x80 | (code & 0x3F);
    const bool sign = (lead >= 0xC7 && lead <= 0xCA) || (lead >= 0xD0 && lead <= 0xD5);
    const bool accentedLetter = trail <= 0x9F; // "Ä" to "ü"
    return sign && accentedLetter;
}

bool isLatinOrCommon(char32_t code)
{
    if (code < 0xA0)
        return false; // C1 controls
    if (code < 0x180 || (code >= 0x300 && code < 0x370) || (code >= 0x1E00 && code < 0x1F00))
        return true;
    if (code < 0x2000)
        return false;
    const QChar::Script script = QChar::script(code);
    if (script != QChar::Script_Common && script != QChar::Script_Inherited)
        return false;
    const QChar::Category category = QChar::category(code);
    return category != QChar::Other_Control && category != QChar::Other_NotAssigned
        && category != QChar::Other_PrivateUse && category != QChar::Other_Surrogate;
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

void ZVBRCSVUTF8Decoder::Tally::count(int length, char32_t code)
{
    if (length < 0) {
        ++m_illFormed;
        m_lone += m_lastMayBeLone ? 1 : 0;
        m_afterMultiByte = m_lastMayBeLone = false;
        return;
    }
    ++m_multiByte;
    // A neighbour makes both it and this one part of a word.
    const bool mayBeLone = !m_afterMultiByte && !isLatinOrCommon(code) && isMacRomanAccident(length, code);
    m_lastMayBeLone = mayBeLone;
    m_afterMultiByte = true;
}

void ZVBRCSVUTF8Decoder::Tally::add(QByteArrayView bytes)
{
    const auto *const src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    if (m_cutSize > 0) {
        // Complete the character cut at the end of the last block.
        unsigned char piece[8];
        std::memcpy(piece, m_cut, size_t(m_cutSize));
        const qsizetype more = std::min<qsizetype>(n, 4);
        std::memcpy(piece + m_cutSize, src, size_t(more));
        char32_t code = 0;
        const int length = decodeOne(piece, m_cutSize + more, code);
        if (length == 0) {
            std::memcpy(m_cut, piece, size_t(m_cutSize + more));
            m_cutSize += more;
            return;
        }
        count(length, code);
        i = (length > 0 ? length : -length) - m_cutSize;
        m_cutSize = 0;
    }
    while (i < n) {
        if (src[i] < 0x80) {
            m_lone += m_lastMayBeLone ? 1 : 0;
            m_afterMultiByte = m_lastMayBeLone = false;
            skipASCII(src, n, i);
            continue;
        }
        char32_t code = 0;
        const int length = decodeOne(src + i, n - i, code);
        if (length == 0) {
            m_cutSize = n - i;
            std::memcpy(m_cut, src + i, size_t(m_cutSize));
            break;
        }
        count(length, code);
        i += length > 0 ? length : -length;
    }
}

qsizetype ZVBRCSVUTF8Decoder::decodeASCII(QByteArrayView bytes, std::u16string &out)
{
    const auto *const src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(n) + 16);
    char16_t *const base = out.data() + before;
    char16_t *to = base;
    qsizetype i = 0;
    widenASCII(src, n, i, to);
    out.resize(before + static_cast<std::size_t>(to - base));
    return i;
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
        widenASCII(src, n, i, to);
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
