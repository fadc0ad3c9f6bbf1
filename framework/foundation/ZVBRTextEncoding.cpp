/*
 * Answers questions about an ICU-named encoding, opening a fresh converter for each call.
 * openConverter makes the converter stop on any unmappable character, and ConverterPtr closes it
 * when it goes out of scope. encode does one whole conversion, and byteOrderMark works the mark
 * out by comparing two encodings. encodedLength subtracts that mark, so it opens three converters
 * in all.
 */
#include "ZVBRTextEncoding.h"

#include <unicode/ucnv.h>

#include <memory>

namespace {

struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openConverter(const QByteArray &name)
{
    // An empty name means no encoding chosen, so nothing is opened.
    if (name.isEmpty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name.constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    return converter;
}

} // namespace

bool ZVBRTextEncoding::isAvailable(const QByteArray &name)
{
    // Whether ICU can open a converter is the whole test; it is closed again at once.
    return openConverter(name) != nullptr;
}

std::optional<QByteArray> ZVBRTextEncoding::encode(QStringView text, const QByteArray &name)
{
    ConverterPtr converter = openConverter(name);
    if (!converter)
        return std::nullopt;
    const auto length = static_cast<int32_t>(text.size());
    // Worst case for the text in this encoding, plus 8 bytes of slack, so a single conversion
    // fits.
    QByteArray out(UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(converter.get())) + 8,
                   Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter.get(), out.data(),
                                            static_cast<int32_t>(out.size()),
                                            reinterpret_cast<const UChar *>(text.utf16()), length,
                                            &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.truncate(written);
    return out;
}

QByteArray ZVBRTextEncoding::byteOrderMark(const QByteArray &name)
{
    const auto one = encode(u"a", name);
    const auto two = encode(u"aa", name);
    if (!one || !two)
        return {};
    // For a converter with a 2-byte mark, "a" takes 4 bytes and "aa" 6, so 2·4 − 6 = 2 and the
    // mark is the first 2 bytes. For UTF-8, 1 and 2 bytes give 0, so there is no mark.
    const qsizetype markLength = 2 * one->size() - two->size();
    // A result that is not positive, or larger than "a"'s own bytes, is taken as no mark.
    if (markLength <= 0 || markLength > one->size())
        return {};
    return one->left(markLength);
}

qint64 ZVBRTextEncoding::encodedLength(QStringView text, const QByteArray &name)
{
    const auto encoded = encode(text, name);
    if (!encoded)
        return -1;
    // The same encode as above; only the mark is subtracted.
    return encoded->size() - byteOrderMark(name).size();
}
