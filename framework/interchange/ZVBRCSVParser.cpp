// ZVBRCSVParser: opening a stream, telling its encoding, the options, reading and decoding
// blocks, and where in the bytes and lines a place lies (for errors). The parsing itself is in
// ZVBRCSVParser+Fields.cpp, the character scans in ZVBRCSVScanning.h.
#include "ZVBRCSVParser.h"

#include "Logging.h"
#include "ZVBRCSVScanning.h"
#include "ZVBRCSVUTF8Decoder.h"
#include "ZVBRTextDecoder.h"
#include "ZVBRTextEncoding.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>

#include <stdexcept>

using namespace ZVBRCSVScanning;

namespace {

// Bytes read from the stream at a time. Big enough that per-block work vanishes, small
// enough that memory stays flat.
constexpr qsizetype BlockSize = 64 * 1024;
// Bytes looked at for a byte-order mark.
constexpr qsizetype SniffSize = 512;
// Bytes above 0x7F, well-formed characters and stray pieces together, that are evidence
// enough of the encoding (see decideEncoding).
constexpr qsizetype EnoughPieces = 1024;

bool isUTF8(const QByteArray &encoding)
{
    return encoding.compare("UTF-8", Qt::CaseInsensitive) == 0
        || encoding.compare("UTF8", Qt::CaseInsensitive) == 0;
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
    setUpDecoder();
    if (m_decoder && !m_decoder->isValid() && !m_inputError) {
        m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeUndecodableBytes,
                                    QStringLiteral("Unknown text encoding \"%1\"")
                                        .arg(QString::fromLatin1(m_encoding)));
    }
    if (m_inputError)
        m_inputEnded = true;
}

void ZVBRCSVParser::setUpDecoder()
{
    // A UTF-8 file with a stray byte (a Latin-1 accent pasted in, a cut character) is still
    // UTF-8: the byte is replaced where it stands and its line noted, and the rest reads as is.
    m_utf8Decoder.reset();
    m_decoder.reset();
    if (isUTF8(m_encoding))
        m_utf8Decoder = std::make_unique<ZVBRCSVUTF8Decoder>(true);
    else
        m_decoder = std::make_unique<ZVBRTextDecoder>(m_encoding);
}

void ZVBRCSVParser::sniffEncoding()
{
    // A stream may hand the first bytes over piecemeal.
    QByteArray first;
    while (first.size() < SniffSize) {
        const qint64 got = m_stream->read(m_readBlock.data(), SniffSize - first.size());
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
        // Plain ASCII reads the same in UTF-8 and in Mac OS Roman: the first byte above 0x7F
        // decides, here or when a later block brings it (decodeBlock).
        m_encoding = QByteArrayLiteral("UTF-8");
        qsizetype ascii = 0;
        while (ascii < n && b[ascii] < 0x80)
            ++ascii;
        if (ascii < n) {
            QByteArray held = first.mid(ascii);
            decideEncoding(held);
            first = first.left(ascii) + held;
        } else {
            m_encodingUndecided = true;
        }
    }
    m_sniffedBytes = first.mid(mark);
    m_bytesDecoded = mark;
}

void ZVBRCSVParser::decideEncoding(QByteArray &held)
{
    m_encodingUndecided = false;
    ZVBRCSVUTF8Decoder::Tally tally;
    tally.add(held);
    if (m_stream->isSequential()) {
        // What cannot be read again is told from a block's worth of bytes, kept for decoding.
        while (held.size() < BlockSize && tally.pieces() < EnoughPieces) {
            const qint64 got = m_stream->read(m_readBlock.data(), BlockSize - held.size());
            if (got < 0)
                break; // met again, and reported, by the next read
            if (got == 0) {
                if (m_stream->waitForReadyRead(-1))
                    continue;
                m_streamEnded = true;
                break;
            }
            m_totalBytesRead += static_cast<quint64>(got);
            tally.add(QByteArrayView(m_readBlock.constData(), got));
            held.append(m_readBlock.constData(), got);
        }
    } else {
        // A file is looked on through, as far as the evidence is enough, and read again from
        // here.
        const qint64 resume = m_stream->pos();
        while (tally.pieces() < EnoughPieces) {
            const qint64 got = m_stream->read(m_readBlock.data(), BlockSize);
            if (got <= 0)
                break;
            tally.add(QByteArrayView(m_readBlock.constData(), got));
        }
        if (!m_stream->seek(resume)) {
            m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeStreamUnreadable,
                                        QStringLiteral("Cannot read %1 again: %2")
                                            .arg(streamName(m_stream), m_stream->errorString()),
                                        0, -1, resume);
        }
    }
    // Bytes that all read as UTF-8 are UTF-8. Among stray bytes the well-formed characters
    // vouch for UTF-8 when none of them is one that single-byte text makes by accident (a
    // lone character of another script amid Latin text; see Tally::lone) - a Western file
    // with a Latin-1 byte pasted in - or when those that are not such accidents are at least
    // as many as the strays - a file in another script, or one with many accents, and a few
    // strays. Such an accident needs a sign (a quote, dash or guillemet) right before an
    // accented letter, while the same text's accents after letters are strays, so its
    // accidents stay fewer than its strays: well-formed characters more than twice the strays
    // are UTF-8 whatever they are - a symbol or letter of another script standing alone in
    // every row ("5kΩ", a size "М"), and a byte pasted in. Else the bytes are Mac OS Roman,
    // where every byte is a character.
    const qsizetype vouching = tally.multiByte() - tally.lone();
    if (tally.illFormed() == 0
        || (vouching > 0 && (tally.lone() == 0 || vouching >= tally.illFormed()))
        || tally.multiByte() > 2 * tally.illFormed()) {
        m_encoding = QByteArrayLiteral("UTF-8");
    } else {
        HLOG(QStringLiteral("unable to determine stream encoding; assuming MacOSRoman"));
        m_encoding = QByteArrayLiteral("macintosh");
    }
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
        quint64 line = m_inputError->lineNumber();
        if (line == 0 && m_inputError->byteOffset() >= 0)
            line = lineNumberOf(static_cast<qsizetype>(m_chars.size()));
        m_error = ZVBRCSVError(m_inputError->code(), m_inputError->localizedDescription(),
                               record, field, m_inputError->byteOffset(), line);
    }
    return false;
}

bool ZVBRCSVParser::decodeBlock(QByteArrayView bytes, bool flush)
{
    QByteArray held;
    if (m_encodingUndecided && !bytes.isEmpty()) {
        // Plain ASCII goes in as it is, whatever the encoding turns out to be.
        const Chunk ascii {static_cast<qsizetype>(m_chars.size()), m_bytesDecoded};
        const qsizetype plain = m_utf8Decoder->decodeASCII(bytes, m_chars);
        if (plain > 0)
            m_chunks.push_back(ascii);
        m_bytesDecoded += plain;
        if (plain == bytes.size())
            return true;
        held = bytes.sliced(plain).toByteArray();
        decideEncoding(held);
        setUpDecoder();
        bytes = held;
    }
    // The first character of a block may be one whose first bytes came with the last block.
    const Chunk chunk {static_cast<qsizetype>(m_chars.size()),
                       m_bytesDecoded - pendingBytes()};
    qsizetype bad = 0;
    m_replacedAt.clear();
    const bool ok = m_utf8Decoder
        ? m_utf8Decoder->decode(bytes, flush, m_chars, &bad, &m_replacedAt)
        : m_decoder->decode(bytes, flush, m_chars, &bad);
    if (static_cast<qsizetype>(m_chars.size()) > chunk.charStart)
        m_chunks.push_back(chunk);
    noteReplacedBytes();
    if (!ok) {
        const qint64 offset = m_bytesDecoded + bad;
        const quint64 line = lineNumberOf(static_cast<qsizetype>(m_chars.size()));
        m_inputError = ZVBRCSVError(
            ZVBRCSVErrorCodeUndecodableBytes,
            QStringLiteral("The bytes at offset %1, on line %2, cannot be read as %3")
                .arg(offset)
                .arg(line)
                .arg(QString::fromLatin1(m_encoding)),
            0, -1, offset, line);
        m_inputEnded = true;
    }
    m_bytesDecoded += bytes.size();
    return ok;
}

void ZVBRCSVParser::noteReplacedBytes()
{
    if (m_replacedAt.empty())
        return;
    m_replacedByteCount += m_replacedAt.size();
    // Lines are counted on from one replacement to the next, so a block full of bad bytes
    // costs one pass over it.
    qsizetype from = -1;
    quint64 line = 0;
    for (const qsizetype at : m_replacedAt) {
        if (m_linesWithReplacedBytes.size() >= MaxLinesWithReplacedBytes)
            break;
        line = from < 0 ? lineNumberOf(at) : line + quint64(lineBreaksIn(from, at));
        from = at;
        if (m_linesWithReplacedBytes.empty() || m_linesWithReplacedBytes.back() != line)
            m_linesWithReplacedBytes.push_back(line);
    }
}

qsizetype ZVBRCSVParser::pendingBytes() const
{
    if (m_utf8Decoder)
        return m_utf8Decoder->pendingBytes();
    return m_decoder ? m_decoder->pendingBytes() : 0;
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
    m_maskStart = -1;
    quint64 breaks = quint64(lineBreaksIn(0, shift));
    if (m_cutEndsInCR && m_chars.front() == u'\n')
        --breaks;
    m_linesCut += breaks;
    m_cutEndsInCR = shift == size && m_chars.back() == u'\r';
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
        return m_bytesDecoded - pendingBytes();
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

qint64 ZVBRCSVParser::lineBreaksIn(qsizetype from, qsizetype to) const
{
    // Every newline character is a line break, but CR LF is one. A CR at the very end of
    // the text held counts; compact() makes up for a LF that follows it later.
    const char16_t *const text = m_chars.data();
    const auto size = static_cast<qsizetype>(m_chars.size());
    qint64 count = 0;
    qsizetype k = from;
#if defined(ZVBR_CSV_AVX2)
    if (hasAVX2())
        count += lineBreaksAVX2(text, k, to, size);
#endif
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(0x0A);
    const __m128i cr = _mm_set1_epi16(0x0D);
    const __m128i nel = _mm_set1_epi16(0x85);
    const __m128i ps = _mm_set1_epi16(0x2029);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i notLow2 = _mm_set1_epi16(static_cast<short>(0xFFFC));
    const __m128i zero = _mm_setzero_si128();
    while (k + 8 <= to && k + 9 <= size) {
        // Each lane counts its breaks (a true compare is -1); the lanes are added up before
        // they could overflow.
        __m128i lanes = zero;
        for (int round = 0; round < 32768 && k + 8 <= to && k + 9 <= size; ++round, k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + k));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + k + 1));
            // 0x0A to 0x0D: v - 0x0A has no bits above the lowest two.
            __m128i breaks = _mm_cmpeq_epi16(_mm_and_si128(_mm_sub_epi16(v, lf), notLow2), zero);
            breaks = _mm_or_si128(breaks, _mm_cmpeq_epi16(v, nel));
            breaks = _mm_or_si128(breaks, _mm_cmpeq_epi16(_mm_or_si128(v, one), ps));
            const __m128i crlf = _mm_and_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(next, lf));
            lanes = _mm_sub_epi16(lanes, _mm_andnot_si128(crlf, breaks));
        }
        alignas(16) quint16 sums[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(sums), lanes);
        for (const quint16 sum : sums)
            count += sum;
    }
#endif
    for (; k < to; ++k) {
        const char16_t c = text[k];
        if (isNewline(c) && !(c == u'\r' && k + 1 < size && text[k + 1] == u'\n'))
            ++count;
    }
    return count;
}

quint64 ZVBRCSVParser::lineNumberOf(qsizetype index) const
{
    const qsizetype end = std::clamp<qsizetype>(index, 0, qsizetype(m_chars.size()));
    quint64 line = 1 + m_linesCut + quint64(lineBreaksIn(0, end));
    if (m_cutEndsInCR && end > 0 && m_chars.front() == u'\n')
        --line;
    return line;
}

quint64 ZVBRCSVParser::currentLineNumber() const
{
    return lineNumberOf(m_next);
}

void ZVBRCSVParser::failAt(int code, const QString &description, qint64 fieldIndex,
                           qsizetype index)
{
    if (m_error)
        return;
    m_error = ZVBRCSVError(code, description, m_currentRecord, fieldIndex, byteOffsetOf(index),
                           lineNumberOf(index));
}
