/*
 * Converts between QString and bytes for a named encoding. UTF-8 names, and the empty name, are
 * handled with Qt's own codec. Any other name goes through the ZVBRTextEncoding and
 * ZVBRTextDecoder helpers. Both directions give none rather than lossy output.
 */
#include "HTTPStringEncoding.h"

#include "ZVBRTextDecoder.h"
#include "ZVBRTextEncoding.h"

#include <QStringDecoder>

namespace {

bool isUTF8(const QByteArray &encoding)
{
    return encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0
        || encoding.compare("UTF8", Qt::CaseInsensitive) == 0;
}

} // namespace

bool HTTPStringEncoding::isKnown(const QByteArray &encoding)
{
    return isUTF8(encoding) || ZVBRTextEncoding::isAvailable(encoding);
}

std::optional<QByteArray> HTTPStringEncoding::encode(const QString &text, const QByteArray &encoding)
{
    if (isUTF8(encoding)) {
        // Half a surrogate pair has no UTF-8 form.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                return std::nullopt;
        }
        return text.toUtf8();
    }
    auto bytes = ZVBRTextEncoding::encode(text, encoding);
    if (!bytes)
        return std::nullopt;
    const QByteArray mark = ZVBRTextEncoding::byteOrderMark(encoding);
    // When the encoder puts the encoding's byte-order mark first, it is stripped so the body
    // carries only the text.
    if (!mark.isEmpty() && bytes->startsWith(mark))
        bytes->remove(0, mark.size());
    return bytes;
}

std::optional<QString> HTTPStringEncoding::decode(const QByteArray &bytes, const QByteArray &encoding)
{
    if (isUTF8(encoding)) {
        // Stateless with an error check, so invalid or truncated UTF-8 gives none instead of
        // replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    ZVBRTextDecoder decoder(encoding);
    if (!decoder.isValid())
        return std::nullopt;
    std::u16string out;
    qsizetype bad = 0;
    if (!decoder.decode(bytes, true, out, &bad))
        return std::nullopt;
    return QString::fromStdU16String(out);
}

QString HTTPStringEncoding::IANACharSetName(const QByteArray &encoding)
{
    // "UTF8" gives "utf-8"; other names are only lower-cased, "ISO-8859-1" becoming "iso-8859-1".
    return isUTF8(encoding) ? QStringLiteral("utf-8") : QString::fromLatin1(encoding).toLower();
}
