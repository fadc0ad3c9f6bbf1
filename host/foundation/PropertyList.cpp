/*
 * Reads property lists into QVariant trees and writes such trees back as tab-indented XML. read()
 * chooses by the data's first bytes. Reader walks XML elements recursively with a
 * QXmlStreamReader. BinaryReader resolves a table of objects by index, caching each one and
 * tracking its state to catch cycles. Both keep only their first error and stop work once one is
 * set. write() recurses through maps and lists with writeValue, refuses text XML cannot carry, and
 * prepends the declaration and DOCTYPE; writeFile hands the bytes to SafeSave.
 */
#include "PropertyList.h"

#include "Decimal.h"
#include "SafeSave.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace PropertyList {

namespace {

// Recursive descent over the XML. readValue must be called with the stream on a value's start
// element, and each value reader leaves it on that value's end element.
class Reader
{
public:
    explicit Reader(const QByteArray &xml)
        : m_xml(xml)
    {}

    // If the first element is <plist>, its first child is the value; any other first element is
    // read as the value itself. An empty <plist/> fails.
    ReadResult run()
    {
        ReadResult result;
        // Find the <plist> element (or accept a bare value as the root).
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                break;
        }
        if (m_xml.hasError() || !m_xml.isStartElement())
            return fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("no property list found"));
        if (m_xml.name() == QLatin1String("plist")) {
            if (!nextStart())
                return fail(QStringLiteral("empty property list"));
        }
        result.value = readValue();
        if (!m_error.isEmpty())
            return fail(m_error);
        return result;
    }

private:
    // The result holds no value, and the line and column where the stream stopped.
    ReadResult fail(const QString &message)
    {
        ReadResult r;
        r.error = message;
        r.line = m_xml.lineNumber();
        r.column = m_xml.columnNumber();
        return r;
    }

    // Skips text and comments to the next child element. It returns false at the next end tag,
    // which ends the loops in readDict and readArray at their closing tag, or at the end of input.
    bool nextStart()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement())
                return false;
        }
        return false;
    }

    void setError(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

    // ErrorOnUnexpectedElement makes an element nested inside a scalar an error. readElementText
    // leaves the stream on the element's end tag.
    QString elementText()
    {
        const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            setError(m_xml.errorString());
        return text;
    }

    QVariant readValue()
    {
        if (!m_error.isEmpty())
            return {};
        const QStringView tag = m_xml.name();
        if (tag == QLatin1String("dict") || tag == QLatin1String("array")) {
            // Hostile input must not run the recursion off the stack.
            if (m_depth >= MaxDepth) {
                setError(QStringLiteral("values nest deeper than %1 levels").arg(MaxDepth));
                return {};
            }
            ++m_depth;
            QVariant value = tag == QLatin1String("dict") ? readDict() : readArray();
            --m_depth;
            return value;
        }
        if (tag == QLatin1String("string"))
            return elementText();
        if (tag == QLatin1String("integer")) {
            // Surrounding whitespace is allowed, so " 42 " reads as 42. A failed parse still
            // returns 0, but the error set here discards the whole result.
            const QString text = elementText().trimmed();
            bool ok = false;
            const qint64 v = text.toLongLong(&ok);
            if (!ok)
                setError(QStringLiteral("invalid integer \"%1\"").arg(text));
            return v;
        }
        if (tag == QLatin1String("real")) {
            const QString text = elementText().trimmed();
            auto d = Decimal::fromString(text);
            if (!d) {
                bool ok = false;
                const double v = text.toDouble(&ok);
                d = ok ? Decimal::fromDouble(v) : std::nullopt;
            }
            if (!d) {
                setError(QStringLiteral("invalid real \"%1\"").arg(text));
                return {};
            }
            return QVariant::fromValue(*d);
        }
        if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
            const bool v = tag == QLatin1String("true");
            // <true/> and <false/> hold no text, but the text is still read so the stream moves
            // onto their end tag before nextStart continues.
            elementText();
            return v;
        }
        if (tag == QLatin1String("date")) {
            const QString text = elementText().trimmed();
            // Parsed as ISO 8601 and normalised to UTC, so a date written with an offset compares
            // like one written in Z form.
            QDateTime date = QDateTime::fromString(text, Qt::ISODate);
            if (!date.isValid()) {
                setError(QStringLiteral("invalid date \"%1\"").arg(text));
                return {};
            }
            return date.toUTC();
        }
        if (tag == QLatin1String("data")) {
            // Base64 in a file is usually wrapped and indented, so all whitespace is removed
            // first. Any other character outside base64 aborts decoding instead of being skipped.
            const QByteArray text = elementText().toLatin1();
            QByteArray compact;
            for (char c : text) {
                if (!QChar::isSpace(uchar(c)))
                    compact.append(c);
            }
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                setError(QStringLiteral("invalid base64 data"));
                return {};
            }
            return *decoded;
        }
        setError(QStringLiteral("unknown tag <%1>").arg(tag.toString()));
        return {};
    }

    // Keys and values must alternate. A repeated key replaces the earlier value, so the last one
    // wins.
    QVariant readDict()
    {
        QVariantMap map;
        while (m_error.isEmpty() && nextStart()) {
            if (m_xml.name() != QLatin1String("key")) {
                setError(QStringLiteral("expected <key> in <dict>, found <%1>").arg(m_xml.name().toString()));
                return {};
            }
            const QString key = elementText();
            // A <key> followed directly by </dict> has no value element and is an error.
            if (!nextStart()) {
                setError(QStringLiteral("key \"%1\" has no value").arg(key));
                return {};
            }
            map.insert(key, readValue());
        }
        if (m_xml.hasError())
            setError(m_xml.errorString());
        return map;
    }

    QVariant readArray()
    {
        QVariantList list;
        while (m_error.isEmpty() && nextStart())
            list.append(readValue());
        if (m_xml.hasError())
            setError(m_xml.errorString());
        return list;
    }

    // Caps the nesting of dict and array at 512 levels, counted from the root.
    static constexpr int MaxDepth = 512;

    QXmlStreamReader m_xml;
    QString m_error;
    int m_depth = 0;
};

// Binary property lists ("bplist00"), as other programs and servers send them: a table of
// objects that refer to each other by index. The input is not trusted: every offset and count
// is checked against the data, a value that contains itself is an error, and each object is
// built once and shared, so references repeated many times cannot blow up the work.
class BinaryReader
{
public:
    // Keeps a reference to the data, so the data must outlive the reader; read() uses each reader
    // only within the call.
    explicit BinaryReader(const QByteArray &data)
        : m_data(data)
    {}

    // The last 32 bytes are the trailer. Byte 6 is the width of a table offset and byte 7 the
    // width of an object reference. Then come three big-endian 8-byte fields: the object count,
    // the index of the root object and the position of the offset table. The minimum of 41 bytes
    // is the 8-byte header, the trailer and at least one object byte.
    ReadResult run()
    {
        constexpr qsizetype HeaderSize = 8;
        constexpr qsizetype TrailerSize = 32;
        const qsizetype size = m_data.size();
        if (size < HeaderSize + TrailerSize + 1)
            return fail(QStringLiteral("binary property list too short"));
        const qsizetype trailer = size - TrailerSize;
        m_offsetSize = uchar(m_data.at(trailer + 6));
        m_refSize = uchar(m_data.at(trailer + 7));
        const quint64 count = unsignedAt(trailer + 8, 8);
        const quint64 top = unsignedAt(trailer + 16, 8);
        const quint64 tableOffset = unsignedAt(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return fail(QStringLiteral("binary property list has invalid integer sizes"));
        // The table must lie between the header and the trailer, and all count entries must fit
        // there. For example, with the trailer at 68, the table at 60 and 2-byte offsets, there is
        // room for 8 bytes, so at most 4 objects.
        if (count == 0 || top >= count || tableOffset < quint64(HeaderSize) || tableOffset >= quint64(trailer)
            || count > (quint64(trailer) - tableOffset) / m_offsetSize)
            return fail(QStringLiteral("binary property list has an invalid object table"));
        m_tableOffset = qsizetype(tableOffset);
        // m_objects and m_state are indexed in parallel by object number.
        m_objects.resize(qsizetype(count));
        m_state.assign(size_t(count), State::Unread);
        ReadResult result;
        result.value = object(top, 0);
        if (!m_error.isEmpty())
            return fail(m_error);
        result.binary = true;
        return result;
    }

private:
    // Reading marks the objects on the current path of references. Meeting one of them again means
    // a value contains itself.
    enum class State : quint8 { Unread, Reading, Read };

    ReadResult fail(const QString &message) const
    {
        ReadResult r;
        r.error = message;
        return r;
    }

    // Big-endian. It does no bounds checks, so every caller checks the range first.
    quint64 unsignedAt(qsizetype at, int bytes) const
    {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | uchar(m_data.at(at + i));
        return value;
    }

    // Whether `bytes` bytes from `at` lie in the object area, before the offset table.
    bool holds(qsizetype at, quint64 bytes) const
    {
        // at is tested before the subtraction, and the byte count is compared as quint64, so a
        // huge count cannot wrap around into a pass.
        return at >= 8 && at <= m_tableOffset && bytes <= quint64(m_tableOffset - at);
    }

    bool setError(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    // The count of a marker's low nibble, or of the integer that follows a nibble of 15.
    bool count(qsizetype &at, int nibble, quint64 &result)
    {
        if (nibble != 0xF) {
            result = quint64(nibble);
            return true;
        }
        if (!holds(at, 1))
            return setError(QStringLiteral("binary property list is cut short"));
        const uchar marker = uchar(m_data.at(at));
        const int bytes = 1 << (marker & 0xF);
        if ((marker & 0xF0) != 0x10 || bytes > 8 || !holds(at + 1, quint64(bytes)))
            return setError(QStringLiteral("binary property list has an invalid count"));
        result = unsignedAt(at + 1, bytes);
        at += 1 + bytes;
        return true;
    }

    // Each object is read at most once. Later references get the cached QVariant, so a thousand
    // references to one large array cost a single read.
    QVariant object(quint64 index, int depth)
    {
        if (!m_error.isEmpty())
            return {};
        if (index >= quint64(m_objects.size())) {
            setError(QStringLiteral("binary property list refers to object %1 of %2").arg(index).arg(m_objects.size()));
            return {};
        }
        const auto i = qsizetype(index);
        if (m_state[size_t(i)] == State::Read)
            return m_objects.at(i);
        if (m_state[size_t(i)] == State::Reading) {
            setError(QStringLiteral("binary property list holds a value that contains itself"));
            return {};
        }
        if (depth >= MaxDepth) {
            setError(QStringLiteral("values nest deeper than %1 levels").arg(MaxDepth));
            return {};
        }
        m_state[size_t(i)] = State::Reading;
        // Entry i of the offset table lies inside the table, because run() checked that count
        // entries fit.
        const quint64 offset = unsignedAt(m_tableOffset + i * m_offsetSize, m_offsetSize);
        QVariant value;
        // The offset must point into the object area, so that objectAt can read the marker byte
        // without another check.
        if (offset < 8 || offset >= quint64(m_tableOffset))
            setError(QStringLiteral("binary property list has an object outside its data"));
        else
            value = objectAt(qsizetype(offset), depth);
        // The object is marked Read even after an error. The error is already set, so nothing
        // reads further.
        m_state[size_t(i)] = State::Read;
        m_objects[i] = value;
        return value;
    }

    QVariant objectAt(qsizetype at, int depth)
    {
        // The high nibble of the marker is the type. The low nibble is a size exponent or a count.
        const uchar marker = uchar(m_data.at(at++));
        const int high = marker >> 4;
        const int low = marker & 0xF;
        const auto cut = [this] {
            setError(QStringLiteral("binary property list is cut short"));
            return QVariant();
        };
        switch (high) {
        case 0x0:
            // 0x08 is false and 0x09 is true. Any other marker in this row falls through to the
            // unknown-marker error.
            if (marker == 0x08 || marker == 0x09)
                return marker == 0x09;
            break;
        case 0x1: {
            // The integer is 1 << low bytes wide: 1, 2, 4, 8 or 16.
            const int bytes = 1 << low;
            if (bytes > 16 || !holds(at, quint64(bytes)))
                return cut();
            if (bytes == 16) {
                // Only what a 64-bit integer holds is read: the high half must be zero.
                if (unsignedAt(at, 8) != 0 || unsignedAt(at + 8, 8) > quint64(std::numeric_limits<qint64>::max())) {
                    setError(QStringLiteral("binary property list integer is too large"));
                    return {};
                }
                return qint64(unsignedAt(at + 8, 8));
            }
            // Eight bytes are a signed integer (two's complement); fewer are unsigned.
            return qint64(unsignedAt(at, bytes));
        }
        case 0x2: {
            const int bytes = 1 << low;
            if ((bytes != 4 && bytes != 8) || !holds(at, quint64(bytes)))
                return cut();
            // The bytes are assembled big-endian and then reinterpreted as an IEEE float or
            // double. A number that Decimal::fromDouble cannot hold is an error.
            const double number = bytes == 4 ? double(std::bit_cast<float>(quint32(unsignedAt(at, 4))))
                                             : std::bit_cast<double>(unsignedAt(at, 8));
            const auto decimal = Decimal::fromDouble(number);
            if (!decimal) {
                setError(QStringLiteral("binary property list real %1 has no decimal form").arg(number));
                return {};
            }
            return QVariant::fromValue(*decimal);
        }
        case 0x3: {
            if (marker != 0x33 || !holds(at, 8))
                return cut();
            const double seconds = std::bit_cast<double>(unsignedAt(at, 8));
            // Seconds since 1 January 2001 (UTC); beyond what a date can hold is an error.
            if (!std::isfinite(seconds) || std::abs(seconds) > 1e14) {
                setError(QStringLiteral("binary property list date is out of range"));
                return {};
            }
            // Milliseconds since the reference date, rounded. For example, 86400.0 seconds is 2
            // January 2001 00:00 UTC.
            return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(qint64(std::llround(seconds * 1000)));
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            quint64 length = 0;
            if (!count(at, low, length))
                return {};
            // Type 4 is raw data, type 5 is single-byte text read as Latin-1, and type 6 is UTF-16
            // with 2 big-endian bytes per unit. The length is checked before doubling so the byte
            // count cannot overflow.
            const quint64 bytes = high == 0x6 ? length * 2 : length;
            if ((high == 0x6 && length > quint64(std::numeric_limits<qsizetype>::max()) / 2) || !holds(at, bytes))
                return cut();
            const QByteArray raw = m_data.mid(at, qsizetype(bytes));
            if (high == 0x4)
                return raw;
            if (high == 0x5)
                return QString::fromLatin1(raw);
            QString text(qsizetype(length), Qt::Uninitialized);
            for (qsizetype c = 0; c < qsizetype(length); ++c)
                text[c] = QChar(ushort((uchar(raw.at(2 * c)) << 8) | uchar(raw.at(2 * c + 1))));
            return text;
        }
        case 0x8: {
            // A keyed archive's object reference, shown as the XML form shows it.
            if (!holds(at, quint64(low + 1)) || low + 1 > 8)
                return cut();
            return QVariantMap {{QStringLiteral("CF$UID"), qint64(unsignedAt(at, low + 1))}};
        }
        case 0xA:
        case 0xC:
        case 0xD: {
            quint64 length = 0;
            if (!count(at, low, length))
                return {};
            // Arrays (0xA) and sets (0xC) become lists. A dict (0xD) stores length key references
            // followed by length value references. For example, two entries with 1-byte references
            // are k0 k1 v0 v1, so key n is ref(n) and its value is ref(length + n).
            const quint64 refs = high == 0xD ? 2 : 1;
            // A length above the table position can never fit. Refusing it first also keeps length
            // * refs * m_refSize from overflowing.
            if (length > quint64(m_tableOffset) || !holds(at, length * refs * m_refSize))
                return cut();
            const auto ref = [&](quint64 n) { return unsignedAt(at + qsizetype(n) * m_refSize, m_refSize); };
            if (high != 0xD) {
                QVariantList list;
                list.reserve(qsizetype(length));
                // Stops at the first error, so a broken element does not trigger reads of the
                // rest.
                for (quint64 n = 0; n < length && m_error.isEmpty(); ++n)
                    list.append(object(ref(n), depth + 1));
                return list;
            }
            QVariantMap map;
            for (quint64 n = 0; n < length && m_error.isEmpty(); ++n) {
                const QVariant key = object(ref(n), depth + 1);
                // As in the XML reader, a repeated key keeps its last value.
                if (m_error.isEmpty() && key.metaType().id() != QMetaType::QString) {
                    setError(QStringLiteral("binary property list has a dictionary key that is no string"));
                    return {};
                }
                map.insert(key.toString(), object(ref(length + n), depth + 1));
            }
            return map;
        }
        default:
            break;
        }
        setError(QStringLiteral("binary property list has an unknown object marker 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
        return {};
    }

    static constexpr int MaxDepth = 512;

    const QByteArray &m_data;
    qsizetype m_tableOffset = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
    QVariantList m_objects;
    std::vector<State> m_state;
    QString m_error;
};

// Indents by hand: the platform puts the root value at the left margin under <plist>
// and one tab per level below it, which auto-formatting does not do.
void newline(QXmlStreamWriter &w, int depth)
{
    // Used before each child and before a closing tag. An empty dict or array gets no inner
    // newline.
    w.writeCharacters(QStringLiteral("\n") + QString(depth, QLatin1Char('\t')));
}

// The first character of the text that XML 1.0 has no form for (a control character other
// than tab and line breaks, half of a surrogate pair, U+FFFE or U+FFFF), or -1. The writer
// would drop it, or write a document that cannot be read back.
qsizetype firstCharacterWithoutXmlForm(const QString &text)
{
    // A valid surrogate pair is skipped whole. Only an unpaired half, a control character other
    // than tab, LF or CR, U+FFFE and U+FFFF stop the scan.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            return i;
    }
    return -1;
}

bool writeText(QXmlStreamWriter &w, const QString &element, const QString &text, QString *error)
{
    // The message quotes the text up to the bad character and names that character as U+XXXX, for
    // example U+0007 for a bell.
    const qsizetype bad = firstCharacterWithoutXmlForm(text);
    if (bad >= 0) {
        if (error)
            *error = QStringLiteral("the text \"%1\" holds a character a property list cannot carry (U+%2)")
                         .arg(text.left(bad), QString::number(text.at(bad).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        return false;
    }
    w.writeTextElement(element, text);
    return true;
}

// Returns false with the error set, and stops at the first value that cannot be written. write()
// then discards the partial output.
bool writeValue(QXmlStreamWriter &w, const QVariant &value, int depth, QString *error)
{
    const int type = value.metaType().id();
    // Decimal is a custom metatype with no fixed id, so it is checked before the switch and
    // written as text <real>.
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        w.writeTextElement(QStringLiteral("real"), value.value<Decimal>().toString());
        return true;
    }
    switch (type) {
    case QMetaType::QVariantMap: {
        w.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            newline(w, depth + 1);
            if (!writeText(w, QStringLiteral("key"), it.key(), error))
                return false;
            newline(w, depth + 1);
            if (!writeValue(w, it.value(), depth + 1, error))
                return false;
        }
        if (!map.isEmpty())
            newline(w, depth);
        w.writeEndElement();
        return true;
    }
    case QMetaType::QVariantList:
    // A QStringList becomes an array of <string> elements through toList().
    case QMetaType::QStringList: {
        w.writeStartElement(QStringLiteral("array"));
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            newline(w, depth + 1);
            if (!writeValue(w, item, depth + 1, error))
                return false;
        }
        if (!list.isEmpty())
            newline(w, depth);
        w.writeEndElement();
        return true;
    }
    case QMetaType::QString:
        return writeText(w, QStringLiteral("string"), value.toString(), error);
    case QMetaType::Bool:
        // Booleans are empty elements, which the reader accepts.
        w.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        w.writeTextElement(QStringLiteral("integer"), value.toString());
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        // Goes through Decimal so a double is written the same way as a Decimal. Only a double
        // that Decimal cannot hold falls back to QVariant's text.
        auto d = Decimal::fromDouble(value.toDouble());
        w.writeTextElement(QStringLiteral("real"), d ? d->toString() : value.toString());
        return true;
    }
    case QMetaType::QDateTime:
        w.writeTextElement(QStringLiteral("date"),
                           value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        return true;
    case QMetaType::QByteArray:
        // Base64 on a single line. The reader strips whitespace, so wrapped or unwrapped text both
        // read back.
        w.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return true;
    default:
        if (error)
            *error = QStringLiteral("a value of type %1 has no property-list form")
                         .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name() : "invalid"));
        return false;
    }
}

} // namespace

// Data that starts with "bplist" but has another version is refused instead of being read as XML.
// Everything else goes to the XML reader.
ReadResult read(const QByteArray &data)
{
    if (data.startsWith("bplist"))
        return data.startsWith("bplist00") ? BinaryReader(data).run()
                                            : ReadResult {{}, QStringLiteral("unknown binary property list version")};
    return Reader(data).run();
}

ReadResult readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return r;
    }
    return read(file.readAll());
}

// The root <plist> element is written by hand, and the XML declaration and DOCTYPE are prepended
// to the body afterwards.
QByteArray write(const QVariant &value, QString *error)
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    w.writeStartElement(QStringLiteral("plist"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    newline(w, 0);
    if (!writeValue(w, value, 0, error))
        return {};
    newline(w, 0);
    w.writeEndElement();
    w.writeEndDocument();
    // The writer reports an error if it failed to write or encode the text.
    if (w.hasError()) {
        if (error)
            *error = QStringLiteral("the property list could not be written whole");
        return {};
    }
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n")
           + body;
}

bool writeFile(const QVariant &value, const QString &path, QString *error)
{
    const QByteArray data = write(value, error);
    // A successful write always holds at least the declaration, so empty data means write() failed
    // and has already set the error.
    if (data.isEmpty())
        return false;
    QString why;
    if (!SafeSave::writeFile(path, data, &why)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace PropertyList
