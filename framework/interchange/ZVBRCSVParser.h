#pragma once

#include "ZVBRCSVError.h"

#include <QByteArray>
#include <QFlags>
#include <QStringView>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QIODevice;
class QUrl;
class ZVBRCSVParserDelegate;
class ZVBRCSVUTF8Decoder;
class ZVBRTextDecoder;

// Reads delimited text from a byte stream and reports records, fields and comments to its
// delegate as it finds them; it keeps no records itself. Memory stays small whatever the size of
// the input: the text is decoded a block at a time and consumed text is dropped, so the parser
// holds about one block plus the current field. Parsing is synchronous; cancelParsing() may be
// called from the delegate (or from another thread).
//
// Bad arguments (no stream, a zero, newline, double-quote or surrogate delimiter, an option that
// clashes with the delimiter) are programming errors and throw std::invalid_argument. Bad input
// is reported through parserDidFailWithError with a ZVBRCSVError.
class ZVBRCSVParser
{
public:
    // The bits of the convenience readers' option set; each turns on the property it names,
    // but for UsesFirstLineAsKeys, which asks the readers to key the records by the first one.
    enum Option : unsigned {
        RecognizesBackslashesAsEscapes = 1,
        SanitizesFields = 2,
        RecognizesComments = 4,
        TrimsWhitespace = 8,
        UsesFirstLineAsKeys = 16,
        RecognizesLeadingEqualSign = 32,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // The designated initialiser. The stream is opened for reading when it is not open yet and
    // closed when the parser is destroyed; it stays the caller's object. `usedEncoding` names
    // the encoding (an ICU converter name, see ZVBRTextEncoding): when it points at a name, that
    // encoding is used and no byte-order mark is looked for; when it points at an empty array or
    // is null, the encoding is sniffed (and written back through it): a byte-order mark names
    // it, else UTF-8 is told from Mac OS Roman at the first byte above 0x7F. Plain ASCII reads
    // the same in both, so first bytes without one are written back as UTF-8, and
    // streamEncoding() tells what a later one decided.
    ZVBRCSVParser(QIODevice *stream, QByteArray *usedEncoding, char16_t delimiter);
    // The string is read as UTF-8 from memory, encoding sniffed (initWithCSVString,
    // initWithDelimitedString).
    explicit ZVBRCSVParser(const QString &csv, char16_t delimiter = u',');
    // The file (or Qt resource) at the URL, encoding sniffed (initWithContentsOfCSVURL,
    // initWithContentsOfDelimitedURL). A URL that cannot be opened fails at parse().
    explicit ZVBRCSVParser(const QUrl &url, char16_t delimiter = u',');
    ~ZVBRCSVParser();
    ZVBRCSVParser(const ZVBRCSVParser &) = delete;
    ZVBRCSVParser &operator=(const ZVBRCSVParser &) = delete;

    ZVBRCSVParserDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZVBRCSVParserDelegate *delegate) { m_delegate = delegate; }

    // Fields delivered cleaned: outer quotes removed, doubled quotes single, escaping
    // backslashes removed. Off: each field exactly as it stands in the input.
    bool sanitizesFields() const { return m_sanitizesFields; }
    void setSanitizesFields(bool on) { m_sanitizesFields = on; }
    // Whitespace and newlines removed at both ends of each field.
    bool trimsWhitespace() const { return m_trimsWhitespace; }
    void setTrimsWhitespace(bool on) { m_trimsWhitespace = on; }
    // Older names of trimsWhitespace.
    bool stripsLeadingAndTrailingWhitespace() const { return trimsWhitespace(); }
    void setStripsLeadingAndTrailingWhitespace(bool on) { setTrimsWhitespace(on); }
    // A backslash takes the character after it literally. Refused with '\' as delimiter.
    bool recognizesBackslashesAsEscapes() const { return m_recognizesBackslashesAsEscapes; }
    void setRecognizesBackslashesAsEscapes(bool on);
    // Lines that begin with '#' (between records) are comments. Refused with '#' as delimiter.
    bool recognizesComments() const { return m_recognizesComments; }
    void setRecognizesComments(bool on);
    // ="..." is read as a quoted field (spreadsheets write it to keep leading zeros).
    // Refused with '=' as delimiter.
    bool recognizesLeadingEqualSign() const { return m_recognizesLeadingEqualSign; }
    void setRecognizesLeadingEqualSign(bool on);

    char16_t delimiter() const { return m_delimiter; }
    // The encoding given or sniffed (empty while the stream has not been looked at; UTF-8
    // while no mark and only plain ASCII has been read).
    QByteArray streamEncoding() const { return m_encoding; }
    // Bytes taken from the stream so far, byte-order mark included.
    quint64 totalBytesRead() const { return m_totalBytesRead; }
    // The record being read (from 1; 0 before the first).
    quint64 currentRecord() const { return m_currentRecord; }
    // Where the parser stands in the stream, in bytes: the first byte not yet consumed.
    qint64 currentByteOffset() const;
    // The line (from 1) of that byte.
    quint64 currentLineNumber() const;
    // The error that ended parsing, if any.
    const std::optional<ZVBRCSVError> &error() const { return m_error; }
    // Bytes of a UTF-8 stream that are not UTF-8 are read as U+FFFD: how many ill-formed pieces
    // were replaced so far, and the lines (from 1, as a text editor shows them) that held
    // them, in order, at most MaxLinesWithReplacedBytes of them.
    static constexpr std::size_t MaxLinesWithReplacedBytes = 100;
    quint64 replacedByteCount() const { return m_replacedByteCount; }
    const std::vector<quint64> &linesWithReplacedBytes() const { return m_linesWithReplacedBytes; }

    // Parses from the stream's position to its end, once; the outcome reaches the delegate.
    void parse();
    // Stops the parse at the next step: no more record, field, comment or error events;
    // parserDidEndDocument is still sent.
    void cancelParsing() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    struct Chunk
    {
        qsizetype charStart; // index in m_chars of the chunk's first character
        qint64 byteStart;    // stream offset of the bytes that made that character
    };

    void init(QIODevice *stream, QByteArray *usedEncoding, char16_t delimiter);
    void sniffEncoding();
    // Tells UTF-8 from Mac OS Roman at the first byte above 0x7F of a stream without a
    // byte-order mark. `held` holds the bytes read from that byte on and not decoded yet;
    // bytes read ahead from a stream that cannot be read again are added to it.
    void decideEncoding(QByteArray &held);
    void setUpDecoder();
    bool fill();
    bool decodeBlock(QByteArrayView bytes, bool flush);
    qsizetype pendingBytes() const;
    void noteReplacedBytes();
    void compact();
    qint64 lineBreaksIn(qsizetype from, qsizetype to) const;
    bool atEnd()
    {
        return m_next >= static_cast<qsizetype>(m_chars.size()) && !fill();
    }
    int peek()
    {
        return atEnd() ? -1 : m_chars[static_cast<std::size_t>(m_next)];
    }
    // The common cases are answered inline; the slow paths read more input.
    int peekPeek()
    {
        if (m_next + 1 < static_cast<qsizetype>(m_chars.size()))
            return m_chars[static_cast<std::size_t>(m_next + 1)];
        return peekPeekSlow();
    }
    int peekPeekSlow();
    qint64 byteOffsetOf(qsizetype index) const;
    quint64 lineNumberOf(qsizetype index) const;
    void failAt(int code, const QString &description, qint64 fieldIndex, qsizetype index);

    bool parseRecord();
    // Reads fields as long as each is plain (unquoted, or quoted without doubled quotes) and
    // wholly in the text held; true when the record ended at a newline, false when the next
    // field needs parseField (m_next then at its start).
    bool parseSimpleFields();
    bool parseComment();
    bool parseField();
    bool parseQuotedField();
    void parseUnquotedField();
    // Tab and the Unicode space separators; newlines are not whitespace here.
    static bool isWhitespace(char16_t c)
    {
        if (c == 0x20 || c == 0x09)
            return true;
        if (c < 0xA0)
            return false;
        return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
            || c == 0x205F || c == 0x3000;
    }
    void skipWhitespace(bool keep)
    {
        if (m_next < static_cast<qsizetype>(m_chars.size())) {
            const char16_t c = m_chars[static_cast<std::size_t>(m_next)];
            if (!isWhitespace(c) || c == m_delimiter)
                return;
        }
        skipWhitespaceSlow(keep);
    }
    void skipWhitespaceSlow(bool keep);
    bool parseDelimiter()
    {
        if (m_next < static_cast<qsizetype>(m_chars.size())
            && m_chars[static_cast<std::size_t>(m_next)] == m_delimiter) {
            ++m_next;
            return true;
        }
        return parseDelimiterSlow();
    }
    bool parseDelimiterSlow();
    bool consumeNewlines();
    void deliverField();
    void appendSanitized(const char16_t *begin, const char16_t *end)
    {
        m_sanitizedField.append(begin, static_cast<std::size_t>(end - begin));
    }

    QIODevice *m_stream = nullptr;
    std::unique_ptr<QIODevice> m_ownedStream;
    QByteArray m_encoding;
    bool m_encodingUndecided = false; // no mark, and plain ASCII so far: read as UTF-8
    std::unique_ptr<ZVBRTextDecoder> m_decoder;
    std::unique_ptr<ZVBRCSVUTF8Decoder> m_utf8Decoder; // UTF-8 is decoded without ICU
    QByteArray m_readBlock;
    QByteArray m_sniffedBytes; // read while sniffing, not decoded yet
    qint64 m_bytesDecoded = 0; // stream offset of the next byte handed to the decoder
    bool m_streamEnded = false;
    bool m_inputEnded = false;
    std::optional<ZVBRCSVError> m_inputError; // met by the decoder, reported when reached
    std::vector<qsizetype> m_replacedAt; // the last block's U+FFFD put in for bad bytes
    quint64 m_replacedByteCount = 0;
    std::vector<quint64> m_linesWithReplacedBytes;

    std::u16string m_chars; // decoded characters; consumed ones are cut from the front
    std::vector<Chunk> m_chunks;
    quint64 m_linesCut = 0;     // line breaks in the text cut from the front of m_chars
    bool m_cutEndsInCR = false; // that text ended in CR: a LF next is the same line break
    qsizetype m_next = 0;       // nextIndex: the next character to look at
    qsizetype m_keep = 0;       // the first character still needed (start of field or comment)
    qsizetype m_fieldStart = 0; // where the current field began
    qsizetype m_quoteStart = -1;
    std::u16string m_sanitizedField;
    bool m_fieldUsesSanitizedBuffer = false;
    qint64 m_fieldIndex = 0;
    quint64 m_currentRecord = 0;
    bool m_inRecord = false;

    char16_t m_delimiter = u',';
    bool m_sanitizesFields = false;
    bool m_trimsWhitespace = false;
    bool m_recognizesBackslashesAsEscapes = false;
    bool m_recognizesComments = false;
    bool m_recognizesLeadingEqualSign = false;
    bool m_parsed = false;
    std::atomic<bool> m_cancelled {false};
    std::optional<ZVBRCSVError> m_error;
    ZVBRCSVParserDelegate *m_delegate = nullptr;
    quint64 m_totalBytesRead = 0;
    // What ends an unquoted field besides the newlines: the delimiter and, with escapes on,
    // the backslash (else the delimiter again). What stops the scan of a quoted field: the
    // double quote and, with escapes on, the backslash (else the double quote again).
    char16_t m_unquotedStop = u',';
    char16_t m_unquotedStopEscape = u',';
    char16_t m_quotedStopEscape = u'"';
    // Where fields end in the 64 characters from m_maskStart (-1: none); see parseSimpleFields.
    qsizetype m_maskStart = -1;
    quint64 m_stopMask = 0;
    quint64 m_quoteMask = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ZVBRCSVParser::Options)
