#include "PropertyList.h"

#include "Decimal.h"
#include "SafeSave.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace PropertyList {

namespace {

class Reader
{
public:
    explicit Reader(const QByteArray &xml)
        : m_xml(xml)
    {}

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
    ReadResult fail(const QString &message)
    {
        ReadResult r;
        r.error = message;
        r.line = m_xml.lineNumber();
        r.column = m_xml.columnNumber();
        return r;
    }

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
            elementText();
            return v;
        }
        if (tag == QLatin1String("date")) {
            const QString text = elementText().trimmed();
            QDateTime date = QDateTime::fromString(text, Qt::ISODate);
            if (!date.isValid()) {
                setError(QStringLiteral("invalid date \"%1\"").arg(text));
                return {};
            }
            return date.toUTC();
        }
        if (tag == QLatin1String("data")) {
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

    QVariant readDict()
    {
        QVariantMap map;
        while (m_error.isEmpty() && nextStart()) {
            if (m_xml.name() != QLatin1String("key")) {
                setError(QStringLiteral("expected <key> in <dict>, found <%1>").arg(m_xml.name().toString()));
                return {};
            }
            const QString key = elementText();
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

    static constexpr int MaxDepth = 512;

    QXmlStreamReader m_xml;
    QString m_error;
    int m_depth = 0;
};

// Indents by hand: the platform puts the root value at the left margin under <plist>
// and one tab per level below it, which auto-formatting does not do.
void newline(QXmlStreamWriter &w, int depth)
{
    w.writeCharacters(QStringLiteral("\n") + QString(depth, QLatin1Char('\t')));
}

// The first character of the text that XML 1.0 has no form for (a control character other
// than tab and line breaks, half of a surrogate pair, U+FFFE or U+FFFF), or -1. The writer
// would drop it, or write a document that cannot be read back.
qsizetype firstCharacterWithoutXmlForm(const QString &text)
{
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

bool writeValue(QXmlStreamWriter &w, const QVariant &value, int depth, QString *error)
{
    const int type = value.metaType().id();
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
        auto d = Decimal::fromDouble(value.toDouble());
        w.writeTextElement(QStringLiteral("real"), d ? d->toString() : value.toString());
        return true;
    }
    case QMetaType::QDateTime:
        w.writeTextElement(QStringLiteral("date"),
                           value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
        return true;
    case QMetaType::QByteArray:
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

ReadResult read(const QByteArray &xml)
{
    return Reader(xml).run();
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
