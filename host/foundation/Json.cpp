#include "Json.h"

#include "Decimal.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <QVarLengthArray>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Json {

namespace {

// Builds the QVariant tree from RapidJSON's events with an explicit stack, so deep
// input costs heap, not the call stack.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder>
{
public:
    bool Null() { return add(Json::null()); }
    bool Bool(bool b) { return add(b); }
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        if (m_stand_ins) {
            // A number the reader refused as too big was read as a stand-in of the same
            // length; the stream has just passed its end, where the table finds its text.
            const auto it = m_stand_ins->find(m_tell());
            if (it != m_stand_ins->end()) {
                text = it->second.constData();
                length = rapidjson::SizeType(it->second.size());
            }
        }
        QVariant value = number(text, length);
        if (!value.isValid())
            return false;
        return add(std::move(value));
    }
    bool String(const char *text, rapidjson::SizeType length, bool)
    {
        return add(decode(text, length));
    }
    bool StartObject() { return push(true); }
    bool Key(const char *text, rapidjson::SizeType length, bool)
    {
        m_stack.back().key = decodeKey(text, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        QVariant value(std::move(m_stack.back().map));
        m_stack.pop_back();
        return add(std::move(value));
    }
    bool StartArray() { return push(false); }
    bool EndArray(rapidjson::SizeType)
    {
        QVariant value(std::move(m_stack.back().list));
        m_stack.pop_back();
        return add(std::move(value));
    }

    // Numbers replaced by stand-ins, by the offset just past each, and how to read the offset.
    void setStandIns(const std::map<std::size_t, QByteArray> *standIns, std::function<std::size_t()> tell)
    {
        m_stand_ins = standIns;
        m_tell = std::move(tell);
    }

    QVariant takeRoot() { return std::move(m_root); }
    QString error() const { return m_error; }

private:
    struct Frame
    {
        bool isObject = false;
        QVariantMap map;
        QVariantList list;
        QString key;
    };

    bool push(bool isObject)
    {
        if (m_stack.size() >= std::size_t(MaxDepth)) {
            m_error = QStringLiteral("values nest deeper than %1 levels").arg(MaxDepth);
            return false;
        }
        m_stack.emplace_back();
        m_stack.back().isObject = isObject;
        return true;
    }

    bool add(QVariant value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
        } else if (m_stack.back().isObject) {
            Frame &frame = m_stack.back();
            // Written texts have their keys in order: at the end is then the right place, found
            // without a search. A repeated key: the last one wins.
            frame.map.insert(frame.map.cend(), frame.key, value);
        } else {
            m_stack.back().list.append(std::move(value));
        }
        return true;
    }

    // The number's text is already valid JSON number syntax.
    QVariant number(const char *text, rapidjson::SizeType length)
    {
        const char *end = text + length;
        bool integral = true;
        for (const char *p = text; p != end; ++p) {
            if (*p == '.' || *p == 'e' || *p == 'E') {
                integral = false;
                break;
            }
        }
        if (integral) {
            qint64 value = 0;
            const auto [ptr, ec] = std::from_chars(text, end, value);
            if (ec == std::errc() && ptr == end)
                return QVariant::fromValue(value);
        }
        std::optional<Decimal> decimal;
        try {
            // Widened on the stack: a number is read for every amount of every text.
            QVarLengthArray<char16_t, 64> wide(qsizetype(length), u'\0');
            std::copy(text, end, wide.begin());
            decimal = Decimal::fromString(QStringView(wide.constData(), wide.size()));
        } catch (const DecimalError &) {
            decimal.reset();
        }
        if (decimal)
            return QVariant::fromValue(*decimal);
        // Beyond the decimal's range the number is still part of the record: a double keeps it
        // as closely as one can, and one beyond a double's range stays as its text, so the
        // next write of the record loses no key.
        double value = 0;
        const auto [ptr, ec] = std::from_chars(text, end, value);
        if (ec == std::errc() && ptr == end && std::isfinite(value))
            return value;
        return QString::fromLatin1(text, qsizetype(length));
    }

    // QString::fromUtf8 drops a leading U+FEFF; inside JSON it is part of the text.
    QString decode(const char *text, rapidjson::SizeType length)
    {
        return m_decoder.decode(QByteArrayView(text, qsizetype(length)));
    }

    // Keys repeat from one text to the next (every line's data has the same dozen): a key met
    // before on this thread shares the text decoded then instead of being decoded and
    // allocated again.
    QString decodeKey(const char *text, rapidjson::SizeType length)
    {
        struct Slot
        {
            QByteArray bytes;
            QString key;
        };
        constexpr std::size_t Slots = 256;
        constexpr rapidjson::SizeType Longest = 64;
        thread_local std::array<Slot, Slots> cache;
        if (length == 0 || length > Longest)
            return decode(text, length);
        std::uint32_t hash = 2166136261u; // FNV-1a
        for (rapidjson::SizeType i = 0; i < length; ++i)
            hash = (hash ^ std::uint8_t(text[i])) * 16777619u;
        Slot &slot = cache[hash % Slots];
        if (slot.bytes.size() == qsizetype(length) && std::memcmp(slot.bytes.constData(), text, length) == 0)
            return slot.key;
        slot.key = decode(text, length);
        slot.bytes = QByteArray(text, qsizetype(length));
        return slot.key;
    }

    QStringDecoder m_decoder{QStringConverter::Utf8,
                             QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
    std::vector<Frame> m_stack;
    const std::map<std::size_t, QByteArray> *m_stand_ins = nullptr;
    std::function<std::size_t()> m_tell;
    QVariant m_root;
    QString m_error;
};

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

QString typeName(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("an empty value");
    const char *name = value.metaType().name();
    return QStringLiteral("a value of type %1").arg(QString::fromLatin1(name ? name : "unknown"));
}

bool writeString(Writer &writer, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return writer.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

bool writeDecimal(Writer &writer, const Decimal &value)
{
    const QByteArray text = value.toString().toLatin1();
    return writer.RawValue(text.constData(), std::size_t(text.size()), rapidjson::kNumberType);
}

bool writeValue(Writer &writer, const QVariant &value, int depth, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<Decimal>())
        return writeDecimal(writer, value.value<Decimal>());
    if (type == QMetaType::fromType<std::nullptr_t>())
        return writer.Null();
    switch (type.id()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        if (depth >= MaxDepth)
            return fail(QStringLiteral("values nest deeper than %1 levels").arg(MaxDepth));
        // QVariantMap iterates in key order; a hash is sorted first so output is stable.
        const QVariantMap map = type.id() == QMetaType::QVariantMap
                                    ? value.toMap()
                                    : [&value] {
                                          QVariantMap sorted;
                                          const QVariantHash hash = value.toHash();
                                          for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                                              sorted.insert(it.key(), it.value());
                                          return sorted;
                                      }();
        writer.StartObject();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeString(writer, it.key());
            if (!writeValue(writer, it.value(), depth + 1, error)) {
                if (error)
                    *error = QStringLiteral("%1 (under the key \"%2\")").arg(*error, it.key());
                return false;
            }
        }
        return writer.EndObject();
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        if (depth >= MaxDepth)
            return fail(QStringLiteral("values nest deeper than %1 levels").arg(MaxDepth));
        writer.StartArray();
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            if (!writeValue(writer, item, depth + 1, error))
                return false;
        }
        return writer.EndArray();
    }
    case QMetaType::QString:
        return writeString(writer, value.toString());
    case QMetaType::QChar:
        return writeString(writer, QString(value.toChar()));
    case QMetaType::Bool:
        return writer.Bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return writer.Int64(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return writer.Uint64(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return fail(QStringLiteral("the number %1 has no JSON form").arg(number));
        if (const std::optional<Decimal> decimal = Decimal::fromDouble(number))
            return writeDecimal(writer, *decimal);
        // Beyond the decimal's range (as read from "1.5e-300"): its shortest exact text.
        char text[32];
        const auto [end, ec] = std::to_chars(std::begin(text), std::end(text), number);
        if (ec != std::errc())
            return fail(QStringLiteral("the number %1 has no JSON form").arg(number));
        return writer.RawValue(text, std::size_t(end - text), rapidjson::kNumberType);
    }
    default:
        return fail(QStringLiteral("%1 has no JSON form").arg(typeName(value)));
    }
}

} // namespace

QVariant null()
{
    return QVariant::fromValue(nullptr);
}

bool isNull(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

namespace {

constexpr unsigned ReadFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;

// Reads one value from the stream into the result; false with the error and its offset (from
// the first byte, `skip` bytes before the stream's start) when it does not read. A refusal of a
// number as too big is told apart in `tooBig`, for the caller to read the text another way.
template<unsigned Flags, class Stream>
bool readValue(Stream &stream, qint64 skip, ParseResult &result, bool *tooBig = nullptr,
               const std::map<std::size_t, QByteArray> *standIns = nullptr)
{
    rapidjson::Reader reader;
    Builder builder;
    if (standIns)
        builder.setStandIns(standIns, [&stream] { return stream.Tell(); });
    const rapidjson::ParseResult parsed = reader.Parse<Flags | ReadFlags>(stream, builder);
    if (tooBig)
        *tooBig = parsed.Code() == rapidjson::kParseErrorNumberTooBig;
    if (parsed.IsError()) {
        result.offset = qint64(parsed.Offset()) + skip;
        result.error = !builder.error().isEmpty() ? builder.error()
                                                  : QString::fromUtf8(rapidjson::GetParseError_En(parsed.Code()));
        return false;
    }
    result.value = builder.takeRoot();
    return true;
}

// True when the reader refuses this number, standing alone, as too big.
bool refusedAsTooBig(const QByteArray &number)
{
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> ignore;
    rapidjson::StringStream stream(number.constData());
    return reader.Parse<ReadFlags>(stream, ignore).Code() == rapidjson::kParseErrorNumberTooBig;
}

// Valid JSON may hold numbers the reader refuses as too big (1e400, 0e400, an integer of 330
// digits). Each is put back by a stand-in of the same length that it reads ("0.000"), so offsets
// stay those of the text; the table keeps every original by the offset just past it.
QByteArray withStandIns(const QByteArray &text, std::map<std::size_t, QByteArray> &standIns)
{
    QByteArray out = text;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char c = text.at(i);
        if (c == '"') {
            for (++i; i < size && text.at(i) != '"'; ++i) {
                if (text.at(i) == '\\')
                    ++i;
            }
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            qsizetype end = i + 1;
            while (end < size && (std::isdigit(static_cast<unsigned char>(text.at(end))) || text.at(end) == '.'
                                  || text.at(end) == 'e' || text.at(end) == 'E' || text.at(end) == '+'
                                  || text.at(end) == '-'))
                ++end;
            const QByteArray number = text.mid(i, end - i);
            // Too big needs at least "1e309": five characters, room for "0.000". Only a whole
            // JSON number is stood in for, so no text that is not JSON comes to read as JSON.
            static const QRegularExpression whole(
                QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
            if (number.size() >= 5 && whole.match(QLatin1String(number)).hasMatch()
                && refusedAsTooBig(number)) {
                QByteArray standIn = "0." + QByteArray(number.size() - 2, '0');
                out.replace(i, number.size(), standIn);
                standIns.emplace(std::size_t(end), number);
            }
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

// The text read again with its too-big numbers stood in for; offsets count from `skip`.
ParseResult parseWithStandIns(const QByteArray &text, qsizetype skip)
{
    ParseResult result;
    std::map<std::size_t, QByteArray> standIns;
    const QByteArray readable = withStandIns(text.mid(skip), standIns);
    rapidjson::MemoryStream stream(readable.constData(), std::size_t(readable.size()));
    if (!readValue<rapidjson::kParseValidateEncodingFlag>(stream, skip, result, nullptr, &standIns))
        return result;
    if (stream.Tell() < std::size_t(readable.size())) {
        result.value = QVariant();
        result.offset = qint64(stream.Tell()) + skip;
        result.error = QStringLiteral("unexpected data after the value");
    }
    return result;
}

} // namespace

ParseResult parse(const QByteArray &text)
{
    ParseResult result;
    // A UTF-8 byte-order mark is tolerated; offsets still count from the first byte.
    const qsizetype skip = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    rapidjson::MemoryStream stream(text.constData() + skip, std::size_t(text.size() - skip));
    bool tooBig = false;
    if (!readValue<rapidjson::kParseValidateEncodingFlag>(stream, skip, result, &tooBig))
        return tooBig ? parseWithStandIns(text, skip) : result;
    // The reader takes a NUL byte for the end of input; anything after it is an error too.
    if (stream.Tell() < std::size_t(text.size() - skip)) {
        result.value = QVariant();
        result.offset = qint64(stream.Tell()) + skip;
        result.error = QStringLiteral("unexpected data after the value");
    }
    return result;
}

ParseResult parseText(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // A NUL would end the in-place reading early, and a byte-order mark is skipped: such a
    // text takes the checked way, which answers both.
    if (bytes.contains('\0') || bytes.startsWith("\xEF\xBB\xBF"))
        return parse(bytes);
    ParseResult result;
    rapidjson::InsituStringStream stream(bytes.data());
    bool tooBig = false;
    if (!readValue<rapidjson::kParseInsituFlag>(stream, 0, result, &tooBig) && tooBig)
        return parse(text.toUtf8()); // the in-place reading has spent the bytes
    return result;
}

QByteArray serialize(const QVariant &value, QString *error)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    QString message;
    if (!writeValue(writer, value, 0, &message)) {
        if (error)
            *error = message;
        return {};
    }
    if (error)
        error->clear();
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace Json
