/*
 * Keeps one ICU converter, set to stop on unmappable characters, for repeated encodes. The
 * constructor learns the encoding's byte-order mark once from ZVBRTextEncoding. encode converts
 * into a worst-case buffer, trims it to the bytes written and cuts the mark off the front.
 */
#include "ZVBRTextEncoder.h"

#include "ZVBRTextEncoding.h"

#include <unicode/ucnv.h>

ZVBRTextEncoder::ZVBRTextEncoder(const QByteArray &encoding)
{
    if (encoding.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open(encoding.constData(), &status);
    if (U_FAILURE(status)) {
        m_converter = nullptr;
        return;
    }
    // A character the encoding lacks fails the write instead of becoming a substitute byte.
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(m_converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    m_byteOrderMark = ZVBRTextEncoding::byteOrderMark(encoding);
}

ZVBRTextEncoder::~ZVBRTextEncoder()
{
    if (m_converter)
        ucnv_close(m_converter);
}

bool ZVBRTextEncoder::encode(QStringView text, QByteArray &out)
{
    // Cleared first so out is empty after any failure.
    out.clear();
    if (!m_converter)
        return false;
    // An empty text succeeds with no bytes at all, not even a mark.
    if (text.isEmpty())
        return true;
    const auto length = static_cast<int32_t>(text.size());
    // Worst case from ICU's macro, plus room for the mark and a slack of 8 bytes, so one
    // conversion call suffices.
    const qsizetype capacity
        = UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(m_converter))
        + m_byteOrderMark.size() + 8;
    out.resize(capacity);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(m_converter, out.data(), static_cast<int32_t>(capacity),
                                            reinterpret_cast<const UChar *>(text.utf16()), length,
                                            &status);
    if (U_FAILURE(status)) {
        out.clear();
        return false;
    }
    out.truncate(written);
    if (!m_byteOrderMark.isEmpty())
        out.remove(0, std::min<qsizetype>(m_byteOrderMark.size(), out.size()));
    return true;
}
