/*
 * Wraps one ICU converter per decoder, opened in the constructor and closed in the destructor.
 * Between calls, the converter holds the bytes of a character cut at a block's end. decode grows
 * the output string in place and reports where an undecodable sequence begins. A null converter
 * makes decode fail and pendingBytes report nothing.
 */
#include "ZVBRTextDecoder.h"

#include <unicode/ucnv.h>

ZVBRTextDecoder::ZVBRTextDecoder(const QByteArray &encoding)
{
    // An empty name leaves the converter null, so isValid is false and decode fails with offset 0.
    if (encoding.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open(encoding.constData(), &status);
    if (U_FAILURE(status)) {
        // Cleared so every later call takes the invalid path.
        m_converter = nullptr;
        return;
    }
    // Undecodable bytes are an error, never silently replaced.
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
}

ZVBRTextDecoder::~ZVBRTextDecoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

bool ZVBRTextDecoder::decode(QByteArrayView bytes, bool flush, std::u16string &out,
                             qsizetype *badOffset)
{
    if (!m_converter) {
        if (badOffset)
            *badOffset = 0;
        return false;
    }
    const char *source = bytes.data();
    const char *sourceEnd = source + bytes.size();
    // No encoding makes more UTF-16 units than bytes, but for the few held back from the
    // previous block; the loop covers converters that ask for more anyway.
    std::size_t room = static_cast<std::size_t>(bytes.size()) + 16;
    for (;;) {
        const std::size_t before = out.size();
        // The string grows by room, and ICU writes after the characters already in it.
        out.resize(before + room);
        UChar *target = reinterpret_cast<UChar *>(out.data()) + before;
        UChar *const targetStart = reinterpret_cast<UChar *>(out.data());
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(m_converter, &target, target + room, &source, sourceEnd, nullptr, flush,
                       &status);
        // Shrinks to the units actually written, measured from the start of the whole string so
        // earlier content stays.
        out.resize(static_cast<std::size_t>(target - targetStart));
        // ICU has moved source and target as far as it got, so the loop keeps that output and goes
        // on from source with twice the room.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            room *= 2;
            continue;
        }
        if (U_FAILURE(status)) {
            char invalid[64];
            int8_t invalidLength = sizeof invalid;
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidChars(m_converter, invalid, &invalidLength, &ignored);
            if (U_FAILURE(ignored))
                invalidLength = 0;
            if (badOffset)
                *badOffset = (source - bytes.data()) - invalidLength;
            return false;
        }
        return true;
    }
}

qsizetype ZVBRTextDecoder::pendingBytes() const
{
    if (!m_converter)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t pending = ucnv_toUCountPending(m_converter, &status);
    // An error or a negative count is reported as nothing pending.
    return U_FAILURE(status) || pending < 0 ? 0 : pending;
}
