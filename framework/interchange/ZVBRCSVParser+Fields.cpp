// ZVBRCSVParser's parsing: records, fields plain, quoted and escaped, comments, delimiters
// and line ends, handed to the delegate as they are read.
#include "ZVBRCSVParser.h"

#include "ZVBRCSVParserDelegate.h"
#include "ZVBRCSVScanning.h"

using namespace ZVBRCSVScanning;

namespace {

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

} // namespace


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
