#include "ZVBRCSVParser.h"

#include "Logging.h"
#include "ZVBRCSVParserDelegate.h"
#include "ZVBRTextDecoder.h"
#include "ZVBRTextEncoding.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>

#include <stdexcept>

namespace {

// Bytes read from the stream at a time. Big enough that per-block work vanishes, small
// enough that memory stays flat.
constexpr qsizetype BlockSize = 64 * 1024;

constexpr char16_t Quote = u'"';
constexpr char16_t Backslash = u'\\';

inline bool isNewline(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The trimming set is whitespace plus newlines, which is exactly what QChar::isSpace() takes.
inline QStringView trimmed(QStringView text)
{
    return text.trimmed();
}

QString describeCharacter(char32_t c)
{
    return QStringLiteral("'%1' (0x%2)")
        .arg(QString::fromUcs4(&c, 1), QString::number(static_cast<uint>(c), 16).toUpper());
}

QString streamName(QIODevice *stream)
{
    if (auto *file = qobject_cast<QFile *>(stream); file && !file->fileName().isEmpty())
        return file->fileName();
    return QStringLiteral("the stream");
}

} // namespace

ZVBRCSVParser::ZVBRCSVParser(QIODevice *stream, QByteArray *usedEncoding, char16_t delimiter)
{
    init(stream, usedEncoding, delimiter);
}

ZVBRCSVParser::ZVBRCSVParser(const QString &csv, char16_t delimiter)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(csv.toUtf8());
    QIODevice *stream = buffer.get();
    m_ownedStream = std::move(buffer);
    init(stream, nullptr, delimiter);
}

ZVBRCSVParser::ZVBRCSVParser(const QUrl &url, char16_t delimiter)
{
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    auto file = std::make_unique<QFile>(path);
    QIODevice *stream = file.get();
    m_ownedStream = std::move(file);
    init(stream, nullptr, delimiter);
    if (path.isEmpty() && !m_inputError) {
        m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeStreamUnreadable,
                                    QStringLiteral("Cannot read %1: only files can be read")
                                        .arg(url.toDisplayString()));
    }
}

ZVBRCSVParser::~ZVBRCSVParser()
{
    if (m_stream && m_stream->isOpen())
        m_stream->close();
}

void ZVBRCSVParser::init(QIODevice *stream, QByteArray *usedEncoding, char16_t delimiter)
{
    if (!stream)
        throw std::invalid_argument("Invalid parameter not satisfying: stream");
    if (delimiter == 0)
        throw std::invalid_argument("Invalid parameter not satisfying: delimiter");
    if (isNewline(delimiter))
        throw std::invalid_argument("The field delimiter may not be a newline");
    if (delimiter == Quote)
        throw std::invalid_argument("The field delimiter may not be a double quote");
    // Half a surrogate pair would split characters outside the Basic Multilingual Plane.
    if (QChar::isSurrogate(delimiter))
        throw std::invalid_argument("The field delimiter may not be half of a surrogate pair");

    m_stream = stream;
    m_delimiter = delimiter;
    m_readBlock.resize(BlockSize);
    if (!m_stream->isOpen() && !m_stream->open(QIODevice::ReadOnly)) {
        m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeStreamUnreadable,
                                    QStringLiteral("Cannot open %1: %2")
                                        .arg(streamName(m_stream), m_stream->errorString()));
        m_streamEnded = true;
    }

    if (usedEncoding && !usedEncoding->isEmpty()) {
        m_encoding = *usedEncoding;
    } else {
        if (m_inputError)
            m_encoding = QByteArrayLiteral("UTF-8");
        else
            sniffEncoding();
        if (usedEncoding)
            *usedEncoding = m_encoding;
    }
    m_decoder = std::make_unique<ZVBRTextDecoder>(m_encoding);
    if (!m_decoder->isValid() && !m_inputError) {
        m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeUndecodableBytes,
                                    QStringLiteral("Unknown text encoding \"%1\"")
                                        .arg(QString::fromLatin1(m_encoding)));
    }
    if (m_inputError)
        m_inputEnded = true;
}

void ZVBRCSVParser::sniffEncoding()
{
    // A byte-order mark may need up to four bytes; a stream may hand them over piecemeal.
    QByteArray first;
    while (first.size() < 4) {
        const qint64 got = m_stream->read(m_readBlock.data(), BlockSize - first.size());
        if (got < 0) {
            m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeStreamUnreadable,
                                        QStringLiteral("Cannot read %1: %2")
                                            .arg(streamName(m_stream), m_stream->errorString()),
                                        0, -1, qint64(first.size()));
            break;
        }
        if (got == 0)
            break;
        first.append(m_readBlock.constData(), got);
    }
    m_totalBytesRead += static_cast<quint64>(first.size());
    if (first.isEmpty()) {
        m_encoding = QByteArrayLiteral("UTF-8");
        return;
    }

    const auto *b = reinterpret_cast<const uchar *>(first.constData());
    const qsizetype n = first.size();
    qsizetype mark = 0;
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00) {
        m_encoding = QByteArrayLiteral("UTF-32LE");
        mark = 4;
    } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        m_encoding = QByteArrayLiteral("UTF-16LE");
        mark = 2;
    } else if (n >= 4 && b[0] == 0x1B && b[1] == 0x24 && b[2] == 0x29 && b[3] == 0x43) {
        m_encoding = QByteArrayLiteral("ISO-2022-KR");
        mark = 4;
    } else if (n >= 4 && b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) {
        m_encoding = QByteArrayLiteral("UTF-32BE");
        mark = 4;
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        m_encoding = QByteArrayLiteral("UTF-16BE");
        mark = 2;
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        m_encoding = QByteArrayLiteral("UTF-8");
        mark = 3;
    } else {
        // UTF-8 when the block decodes, allowing for a character cut at its end.
        bool utf8 = false;
        std::u16string scratch;
        for (qsizetype cut = 0; cut <= 3 && cut < n && !utf8; ++cut) {
            ZVBRTextDecoder probe(QByteArrayLiteral("UTF-8"));
            scratch.clear();
            utf8 = probe.decode(QByteArrayView(first.constData(), n - cut), true, scratch, nullptr);
        }
        if (utf8) {
            m_encoding = QByteArrayLiteral("UTF-8");
        } else {
            HLOG(QStringLiteral("unable to determine stream encoding; assuming MacOSRoman"));
            m_encoding = QByteArrayLiteral("macintosh");
        }
    }
    m_sniffedBytes = first.mid(mark);
    m_bytesDecoded = mark;
}

void ZVBRCSVParser::setRecognizesBackslashesAsEscapes(bool on)
{
    if (on && m_delimiter == Backslash) {
        throw std::invalid_argument(
            "Cannot recognize backslashes as escapes when using '\\' as the delimiter");
    }
    m_recognizesBackslashesAsEscapes = on;
}

void ZVBRCSVParser::setRecognizesComments(bool on)
{
    if (on && m_delimiter == u'#')
        throw std::invalid_argument("Cannot recognize comments when using '#' as the delimiter");
    m_recognizesComments = on;
}

void ZVBRCSVParser::setRecognizesLeadingEqualSign(bool on)
{
    if (on && m_delimiter == u'=') {
        throw std::invalid_argument(
            "Cannot recognize leading equal sign when using '=' as the delimiter");
    }
    m_recognizesLeadingEqualSign = on;
}

// Reading and decoding --------------------------------------------------------------------

bool ZVBRCSVParser::fill()
{
    if (!m_inputEnded) {
        compact();
        const std::size_t start = m_chars.size();
        while (m_chars.size() == start && !m_inputEnded) {
            if (!m_sniffedBytes.isEmpty()) {
                const QByteArray bytes = std::move(m_sniffedBytes);
                m_sniffedBytes = QByteArray();
                decodeBlock(bytes, false);
                continue;
            }
            if (m_streamEnded) {
                decodeBlock({}, true);
                m_inputEnded = true;
                break;
            }
            const qint64 got = m_stream->read(m_readBlock.data(), BlockSize);
            if (got < 0) {
                m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeStreamUnreadable,
                                            QStringLiteral("Cannot read %1: %2")
                                                .arg(streamName(m_stream),
                                                     m_stream->errorString()),
                                            0, -1, qint64(m_totalBytesRead));
                m_inputEnded = true;
                break;
            }
            if (got == 0) {
                // A socket or process may have more to come; a file at its end has not.
                if (m_stream->isSequential() && m_stream->waitForReadyRead(-1))
                    continue;
                m_streamEnded = true;
                continue;
            }
            m_totalBytesRead += static_cast<quint64>(got);
            decodeBlock(QByteArrayView(m_readBlock.constData(), got), false);
        }
        if (m_chars.size() > start)
            return true;
    }
    // The input is over. A fault met by the decoder or the stream is reported where the
    // parser reaches it, with the record and field it interrupts.
    if (m_inputError && !m_error && !isCancelled()) {
        // Met between records, the fault begins the next one. A stream that never opened
        // has no place in the text.
        quint64 record = m_currentRecord;
        qint64 field = m_fieldIndex;
        if (m_inputError->byteOffset() < 0) {
            record = 0;
            field = -1;
        } else if (!m_inRecord) {
            record = m_currentRecord + 1;
            field = 0;
        }
        m_error = ZVBRCSVError(m_inputError->code(), m_inputError->localizedDescription(),
                               record, field, m_inputError->byteOffset());
    }
    return false;
}

bool ZVBRCSVParser::decodeBlock(QByteArrayView bytes, bool flush)
{
    // The first character of a block may be one whose first bytes came with the last block.
    const Chunk chunk {static_cast<qsizetype>(m_chars.size()),
                       m_bytesDecoded - m_decoder->pendingBytes()};
    qsizetype bad = 0;
    const bool ok = m_decoder->decode(bytes, flush, m_chars, &bad);
    if (static_cast<qsizetype>(m_chars.size()) > chunk.charStart)
        m_chunks.push_back(chunk);
    if (!ok) {
        const qint64 offset = m_bytesDecoded + bad;
        m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeUndecodableBytes,
                                    QStringLiteral("The bytes at offset %1 cannot be read as %2")
                                        .arg(offset)
                                        .arg(QString::fromLatin1(m_encoding)),
                                    0, -1, offset);
        m_inputEnded = true;
    }
    m_bytesDecoded += bytes.size();
    return ok;
}

void ZVBRCSVParser::compact()
{
    // Consumed text is dropped a whole decoded block at a time, so that the byte offset of any
    // character still held can be worked out from the start of its block.
    const auto size = static_cast<qsizetype>(m_chars.size());
    if (m_keep <= 0 || m_chunks.empty())
        return;
    qsizetype shift;
    std::size_t dropChunks;
    if (m_keep >= size) {
        shift = size;
        dropChunks = m_chunks.size();
    } else {
        std::size_t k = m_chunks.size() - 1;
        while (k > 0 && m_chunks[k].charStart > m_keep)
            --k;
        shift = m_chunks[k].charStart;
        dropChunks = k;
    }
    if (shift <= 0)
        return;
    if (dropChunks == m_chunks.size()) {
        // Nothing is kept; remember where the next block starts for offsets.
        m_chars.clear();
        m_chunks.clear();
    } else {
        m_chars.erase(0, static_cast<std::size_t>(shift));
        m_chunks.erase(m_chunks.begin(), m_chunks.begin() + static_cast<std::ptrdiff_t>(dropChunks));
        for (Chunk &chunk : m_chunks)
            chunk.charStart -= shift;
    }
    m_next -= shift;
    m_keep -= shift;
    m_fieldStart -= shift;
    if (m_quoteStart >= 0)
        m_quoteStart -= shift;
}

int ZVBRCSVParser::peekPeekSlow()
{
    while (m_next + 1 >= static_cast<qsizetype>(m_chars.size())) {
        if (!fill())
            return -1;
    }
    return m_chars[static_cast<std::size_t>(m_next + 1)];
}

qint64 ZVBRCSVParser::byteOffsetOf(qsizetype index) const
{
    if (m_chunks.empty())
        return m_bytesDecoded - (m_decoder ? m_decoder->pendingBytes() : 0);
    std::size_t k = m_chunks.size() - 1;
    while (k > 0 && m_chunks[k].charStart > index)
        --k;
    const Chunk &chunk = m_chunks[k];
    const qsizetype end = std::min(index, static_cast<qsizetype>(m_chars.size()));
    if (end <= chunk.charStart)
        return chunk.byteStart;
    const qint64 length = ZVBRTextEncoding::encodedLength(
        QStringView(m_chars.data() + chunk.charStart, end - chunk.charStart), m_encoding);
    return chunk.byteStart + std::max<qint64>(length, 0);
}

qint64 ZVBRCSVParser::currentByteOffset() const
{
    return byteOffsetOf(m_next);
}

void ZVBRCSVParser::failAt(int code, const QString &description, qint64 fieldIndex,
                           qsizetype index)
{
    if (m_error)
        return;
    m_error = ZVBRCSVError(code, description, m_currentRecord, fieldIndex, byteOffsetOf(index));
}

// Parsing ----------------------------------------------------------------------------------

void ZVBRCSVParser::parse()
{
    if (m_parsed)
        return;
    m_parsed = true;

    for (char16_t c = 0; c < 128; ++c)
        m_stopAscii[c] = isNewline(c) || c == m_delimiter
            || (m_recognizesBackslashesAsEscapes && c == Backslash);

    if (m_delegate)
        m_delegate->parserDidBeginDocument(this);
    m_currentRecord = 0;
    while (parseRecord()) {
    }
    if (!m_delegate)
        return;
    if (m_error)
        m_delegate->parserDidFailWithError(this, *m_error);
    else
        m_delegate->parserDidEndDocument(this);
}

bool ZVBRCSVParser::parseRecord()
{
    if (m_recognizesComments && peek() == u'#') {
        while (peek() == u'#' && parseComment()) {
        }
    }
    if (m_error)
        return false;

    if (!atEnd()) {
        if (!isCancelled()) {
            m_fieldIndex = 0;
            ++m_currentRecord;
            m_inRecord = true;
            if (m_delegate)
                m_delegate->parserDidBeginLine(this, m_currentRecord);
        }
        while (parseField() && parseDelimiter()) {
        }
        if (!isCancelled() && m_delegate)
            m_delegate->parserDidEndLine(this, m_currentRecord);
        m_inRecord = false;
    }
    if (m_error)
        return false;

    if (!consumeNewlines() || isCancelled() || m_error)
        return false;
    return !atEnd() && !m_error;
}

bool ZVBRCSVParser::parseComment()
{
    ++m_next; // the '#'
    m_fieldStart = m_keep = m_next;
    const bool escapes = m_recognizesBackslashesAsEscapes;
    for (;;) {
        const char16_t *base = m_chars.data();
        const char16_t *p = base + m_next;
        const char16_t *const end = base + m_chars.size();
        while (p < end && !isNewline(*p) && !(escapes && *p == Backslash))
            ++p;
        m_next = p - base;
        if (p == end) {
            if (!fill())
                break;
            continue;
        }
        if (*p != Backslash)
            break;
        // An escaped character, a newline included, belongs to the comment.
        ++m_next;
        if (!atEnd())
            ++m_next;
    }
    if (m_error)
        return false;
    if (!isCancelled() && m_delegate) {
        m_delegate->parserDidReadComment(
            this, QStringView(m_chars.data() + m_fieldStart, m_next - m_fieldStart));
    }
    m_keep = m_next;
    return consumeNewlines();
}

bool ZVBRCSVParser::parseField()
{
    if (isCancelled())
        return false;
    m_fieldStart = m_keep = m_next;
    m_quoteStart = -1;
    m_sanitizedField.clear();
    m_fieldUsesSanitizedBuffer = false;

    skipWhitespace(false);
    const int c = peek();
    const bool equalThenQuote = c == u'=' && m_recognizesLeadingEqualSign && peekPeek() == Quote;
    if (c == Quote || equalThenQuote) {
        if (m_sanitizesFields) {
            m_fieldUsesSanitizedBuffer = true;
            if (!m_trimsWhitespace)
                appendSanitized(m_chars.data() + m_fieldStart, m_chars.data() + m_next);
        }
        if (equalThenQuote)
            ++m_next;
        if (!parseQuotedField())
            return false;
        skipWhitespace(m_fieldUsesSanitizedBuffer && !m_trimsWhitespace);
    } else {
        if (m_error)
            return false;
        parseUnquotedField();
    }
    if (m_error)
        return false;
    deliverField();
    return true;
}

void ZVBRCSVParser::skipWhitespaceSlow(bool keep)
{
    for (;;) {
        const char16_t *base = m_chars.data();
        const char16_t *const start = base + m_next;
        const char16_t *const end = base + m_chars.size();
        const char16_t *p = start;
        while (p < end && isWhitespace(*p) && *p != m_delimiter)
            ++p;
        if (keep)
            appendSanitized(start, p);
        m_next = p - base;
        if (p < end || !fill())
            return;
    }
}

bool ZVBRCSVParser::parseQuotedField()
{
    m_quoteStart = m_next;
    ++m_next;
    const bool escapes = m_recognizesBackslashesAsEscapes;
    const bool build = m_fieldUsesSanitizedBuffer;
    for (;;) {
        const char16_t *base = m_chars.data();
        const char16_t *const start = base + m_next;
        const char16_t *const end = base + m_chars.size();
        const char16_t *p = start;
        if (escapes) {
            while (p < end && *p != Quote && *p != Backslash)
                ++p;
        } else {
            while (p < end && *p != Quote)
                ++p;
        }
        if (build)
            appendSanitized(start, p);
        m_next = p - base;
        if (p == end) {
            if (!fill())
                break;
            continue;
        }
        if (*p == Backslash) {
            ++m_next;
            if (atEnd())
                break;
            if (build)
                m_sanitizedField.push_back(m_chars[static_cast<std::size_t>(m_next)]);
            ++m_next;
            continue;
        }
        if (peekPeek() == Quote) {
            if (build)
                m_sanitizedField.push_back(Quote);
            m_next += 2;
            continue;
        }
        ++m_next; // the closing quote
        m_quoteStart = -1;
        return true;
    }
    // The input ended inside the quotes: the field is incomplete, which is an error rather
    // than a silent end of the document.
    if (!isCancelled()) {
        failAt(ZVBRCSVErrorCodeUnterminatedQuotedField,
               QStringLiteral("Unexpected end of input inside a quoted field"), m_fieldIndex,
               m_quoteStart);
    }
    return false;
}

void ZVBRCSVParser::parseUnquotedField()
{
    const bool escapes = m_recognizesBackslashesAsEscapes;
    // Without escapes the cleaned field is the input text itself: no copy is made.
    const bool build = m_sanitizesFields && escapes;
    if (build) {
        m_fieldUsesSanitizedBuffer = true;
        if (!m_trimsWhitespace)
            appendSanitized(m_chars.data() + m_fieldStart, m_chars.data() + m_next);
    }
    const char16_t delimiter = m_delimiter;
    for (;;) {
        const char16_t *base = m_chars.data();
        const char16_t *const start = base + m_next;
        const char16_t *const end = base + m_chars.size();
        const char16_t *p = start;
        while (p < end) {
            const char16_t c = *p;
            if (c < 128) {
                if (m_stopAscii[c])
                    break;
            } else if (c == delimiter || c == 0x85 || (c | 1) == 0x2029) {
                break;
            }
            ++p;
        }
        if (build)
            appendSanitized(start, p);
        m_next = p - base;
        if (p == end) {
            if (!fill())
                break;
            continue;
        }
        if (!(escapes && *p == Backslash))
            break;
        ++m_next;
        if (atEnd())
            break;
        if (build)
            m_sanitizedField.push_back(m_chars[static_cast<std::size_t>(m_next)]);
        ++m_next;
    }
    if (build && m_trimsWhitespace) {
        const QStringView kept = trimmed(QStringView(m_sanitizedField));
        m_sanitizedField = std::u16string(kept.utf16(), kept.utf16() + kept.size());
    }
}

void ZVBRCSVParser::deliverField()
{
    if (!isCancelled()) {
        QStringView text;
        if (m_fieldUsesSanitizedBuffer) {
            text = QStringView(m_sanitizedField);
        } else {
            text = QStringView(m_chars.data() + m_fieldStart, m_next - m_fieldStart);
            if (m_trimsWhitespace)
                text = trimmed(text);
        }
        if (m_delegate)
            m_delegate->parserDidReadFieldAtIndex(this, text, m_fieldIndex);
        ++m_fieldIndex;
    }
    m_keep = m_next;
}

bool ZVBRCSVParser::parseDelimiterSlow()
{
    const int c = peek();
    if (c == m_delimiter) {
        ++m_next;
        return true;
    }
    if (c < 0 || isNewline(static_cast<char16_t>(c)))
        return false;
    if (!isCancelled()) {
        char32_t found = static_cast<char32_t>(c);
        if (QChar::isHighSurrogate(found)) {
            const int low = peekPeek();
            if (low >= 0 && QChar::isLowSurrogate(static_cast<char16_t>(low)))
                found = QChar::surrogateToUcs4(static_cast<char16_t>(c),
                                               static_cast<char16_t>(low));
        }
        const QString expected = describeCharacter(m_delimiter);
        failAt(ZVBRCSVErrorCodeUnexpectedDelimiter,
               QStringLiteral("Unexpected delimiter. Expected %1, but got %2")
                   .arg(expected, describeCharacter(found)),
               m_fieldIndex - 1, m_next);
    }
    return false;
}

bool ZVBRCSVParser::consumeNewlines()
{
    if (isCancelled())
        return false;
    bool consumed = false;
    for (;;) {
        const char16_t *base = m_chars.data();
        const char16_t *p = base + m_next;
        const char16_t *const end = base + m_chars.size();
        while (p < end && isNewline(*p))
            ++p;
        consumed = consumed || p != base + m_next;
        m_next = p - base;
        m_keep = m_next;
        if (p < end || !fill())
            break;
    }
    return consumed;
}
