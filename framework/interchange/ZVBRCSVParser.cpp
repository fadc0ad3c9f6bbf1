#include "ZVBRCSVParser.h"

#include "Logging.h"
#include "ZVBRCSVParserDelegate.h"
#include "ZVBRCSVUTF8Decoder.h"
#include "ZVBRTextDecoder.h"
#include "ZVBRTextEncoding.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>

#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZVBR_CSV_AVX2 1
#endif

namespace {

// Bytes read from the stream at a time. Big enough that per-block work vanishes, small
// enough that memory stays flat.
constexpr qsizetype BlockSize = 64 * 1024;
// Bytes the encoding is told from when the stream has no byte-order mark. A byte that is not
// UTF-8 later on is an error at its place, never a reason to read the whole file otherwise.
constexpr qsizetype SniffSize = 512;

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

#if defined(ZVBR_CSV_AVX2)
// The masks of FieldScanner::masks on processors with AVX2 (nearly all in use): sixteen
// characters a compare instead of eight.
__attribute__((target("avx2"))) void masksAVX2(const char16_t *p, char16_t stop,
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

bool hasAVX2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// ZVBRCSVParser::lineBreaksIn's count, sixteen characters a step, from k while a step stays
// before `to` and its look at the next character before `size`; k is left where it stopped.
__attribute__((target("avx2"))) qint64 lineBreaksAVX2(const char16_t *text, qsizetype &k,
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
    if (isUTF8(m_encoding))
        m_utf8Decoder = std::make_unique<ZVBRCSVUTF8Decoder>();
    else
        m_decoder = std::make_unique<ZVBRTextDecoder>(m_encoding);
    if (m_decoder && !m_decoder->isValid() && !m_inputError) {
        m_inputError = ZVBRCSVError(ZVBRCSVErrorCodeUndecodableBytes,
                                    QStringLiteral("Unknown text encoding \"%1\"")
                                        .arg(QString::fromLatin1(m_encoding)));
    }
    if (m_inputError)
        m_inputEnded = true;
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
        // UTF-8 when the bytes decode, allowing for a character cut at their end: up to three
        // bytes fewer are tried.
        bool utf8 = false;
        std::u16string scratch;
        for (qsizetype cut = 0; cut <= 3 && cut < n && !utf8; ++cut) {
            ZVBRCSVUTF8Decoder probe;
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
    // The first character of a block may be one whose first bytes came with the last block.
    const Chunk chunk {static_cast<qsizetype>(m_chars.size()),
                       m_bytesDecoded - pendingBytes()};
    qsizetype bad = 0;
    const bool ok = m_utf8Decoder ? m_utf8Decoder->decode(bytes, flush, m_chars, &bad)
                                  : m_decoder->decode(bytes, flush, m_chars, &bad);
    if (static_cast<qsizetype>(m_chars.size()) > chunk.charStart)
        m_chunks.push_back(chunk);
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

// Parsing ----------------------------------------------------------------------------------

void ZVBRCSVParser::parse()
{
    if (m_parsed)
        return;
    m_parsed = true;

    m_unquotedStop = m_delimiter;
    m_unquotedStopEscape = m_recognizesBackslashesAsEscapes ? Backslash : m_delimiter;
    m_quotedStopEscape = m_recognizesBackslashesAsEscapes ? Backslash : Quote;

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
        // The plain fields go the short way; the first that needs more (leading whitespace,
        // doubled quotes, escapes, the end of the text held) goes through parseField.
        while (!parseSimpleFields() && parseField() && parseDelimiter()) {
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

namespace {

// Where fields end in the 64 characters from `start` (-1: none): bit i of `stops` is set when
// the character at start + i ends an unquoted field, of `quotes` when it is a double quote (or
// an escape).
struct FieldMasks
{
    qsizetype start = -1;
    quint64 stops = 0;
    quint64 quotes = 0;
};

// The first stop (or quote) from `from` on when the masks do not hold it: masks are made
// for the next 64 characters, and the tail of the text held is scanned.
Q_NEVER_INLINE const char16_t *findPastMasks(const FieldScanner &scan, const char16_t *base,
                                             const char16_t *end, const char16_t *from,
                                             bool quote, FieldMasks &masks)
{
    for (;;) {
        const qsizetype offset = (from - base) - masks.start;
        if (masks.start >= 0 && offset >= 0 && offset < 64) {
            const quint64 bits = (quote ? masks.quotes : masks.stops) >> offset;
            if (bits)
                return from + __builtin_ctzll(bits);
            from = base + masks.start + 64;
        }
        if (end - from < 64)
            return quote ? scan.quoted(from, end) : scan.unquoted(from, end);
        masks.start = from - base;
        scan.masks(from, masks.stops, masks.quotes);
    }
}

} // namespace

bool ZVBRCSVParser::parseSimpleFields()
{
    // The options and the state stay in locals across the delegate's calls, which the
    // compiler cannot see through; the members are brought up to date before each call.
    const FieldScanner scan(m_unquotedStop, m_unquotedStopEscape, m_quotedStopEscape);
    const char16_t delimiter = m_delimiter;
    const bool sanitizes = m_sanitizesFields;
    const bool trims = m_trimsWhitespace;
    const bool escapes = m_recognizesBackslashesAsEscapes;
    const bool equalSign = m_recognizesLeadingEqualSign;
    ZVBRCSVParserDelegate *const delegate = m_delegate;
    const char16_t *const base = m_chars.data();
    const char16_t *const end = base + m_chars.size();
    // The ASCII characters a field may not start with here: whitespace (unless it is the
    // delimiter) and '=' when it may open a quoted field.
    quint64 generalStart[2] = {(quint64(1) << 0x09) | (quint64(1) << 0x20), 0};
    if (equalSign)
        generalStart[0] |= quint64(1) << u'=';
    if (delimiter < 128)
        generalStart[delimiter >> 6] &= ~(quint64(1) << (delimiter & 63));
    const auto startsPlain = [&](char16_t c) {
        if (c < 128)
            return !((generalStart[c >> 6] >> (c & 63)) & 1);
        return c == delimiter || !isWhitespace(c);
    };
    FieldMasks masks {m_maskStart, m_stopMask, m_quoteMask};
    qint64 fieldIndex = m_fieldIndex;
    // Stops (or quotes) are looked up in masks of 64 characters at a time, so that the many
    // short fields of a stretch cost one look.
    const auto find = [&](const char16_t *from, bool quote) -> const char16_t * {
        const qsizetype offset = (from - base) - masks.start;
        if (masks.start >= 0 && offset >= 0 && offset < 64) {
            if (const quint64 bits = (quote ? masks.quotes : masks.stops) >> offset)
                return from + __builtin_ctzll(bits);
        }
        return findPastMasks(scan, base, end, from, quote, masks);
    };
    const char16_t *p = base + m_next;
    bool recordEnded = false;
    while (p < end && !isCancelled()) {
        const char16_t c = *p;
        const char16_t *fieldEnd = nullptr;
        QStringView text;
        if (c == Quote) {
            // Doubled quotes are taken here too; an escape or the end of the text held sends
            // the field the general way.
            const char16_t *from = p + 1;
            bool doubled = false;
            for (;;) {
                const char16_t *const close = find(from, true);
                if (close + 1 >= end || *close != Quote)
                    break;
                if (close[1] != Quote) {
                    fieldEnd = close + 1;
                    if (!sanitizes) {
                        text = QStringView(p, fieldEnd);
                    } else if (!doubled) {
                        text = QStringView(p + 1, close);
                    } else {
                        appendSanitized(from, close);
                        text = QStringView(m_sanitizedField);
                    }
                    break;
                }
                if (sanitizes) {
                    if (!doubled)
                        m_sanitizedField.clear();
                    appendSanitized(from, close + 1); // one of the two quotes
                }
                doubled = true;
                from = close + 2;
            }
            if (!fieldEnd)
                break;
        } else if (startsPlain(c)) {
            fieldEnd = find(p, false);
            if (fieldEnd == end || (escapes && *fieldEnd == Backslash))
                break;
            text = QStringView(p, fieldEnd);
            if (trims)
                text = trimmed(text);
        } else {
            break;
        }
        const char16_t next = *fieldEnd;
        const bool more = next == delimiter;
        if (!more && !isNewline(next))
            break; // something after a closing quote: parseField sorts it out
        m_next = m_keep = fieldEnd - base;
        m_fieldIndex = fieldIndex;
        if (delegate)
            delegate->parserDidReadFieldAtIndex(this, text, fieldIndex);
        ++fieldIndex;
        if (!more) {
            recordEnded = true;
            p = fieldEnd;
            break;
        }
        p = fieldEnd + 1;
    }
    m_next = p - base;
    m_fieldIndex = fieldIndex;
    m_maskStart = masks.start;
    m_stopMask = masks.stops;
    m_quoteMask = masks.quotes;
    return recordEnded;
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
    const bool build = m_fieldUsesSanitizedBuffer;
    const FieldScanner scan(m_unquotedStop, m_unquotedStopEscape, m_quotedStopEscape);
    for (;;) {
        const char16_t *base = m_chars.data();
        const char16_t *const start = base + m_next;
        const char16_t *const end = base + m_chars.size();
        const char16_t *p = scan.quoted(start, end);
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
    const FieldScanner scan(m_unquotedStop, m_unquotedStopEscape, m_quotedStopEscape);
    for (;;) {
        const char16_t *base = m_chars.data();
        const char16_t *const start = base + m_next;
        const char16_t *const end = base + m_chars.size();
        const char16_t *p = scan.unquoted(start, end);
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
