#include "ZVBRCSVWriter.h"

#include "Decimal.h"
#include "SafeSave.h"
#include "ZVBRTextEncoder.h"

#include <QFileDevice>
#include <QSaveFile>
#include <QVariant>

namespace {

inline bool isNewline(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString textOf(const QVariant &field)
{
    if (!field.isValid() || field.isNull())
        return QString();
    if (field.metaType() == QMetaType::fromType<Decimal>())
        return field.value<Decimal>().toString();
    // A boolean is a number here, as it is everywhere it is stored: "1" or "0".
    if (field.metaType().id() == QMetaType::Bool)
        return field.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return field.toString();
}

} // namespace

// Written straight to the file's place, a failed export would leave a broken file; a save
// file replaces the old one only once everything is written.
ZVBRCSVWriter::ZVBRCSVWriter(const QString &path)
    : ZVBRCSVWriter(std::make_unique<QSaveFile>(path), QByteArrayLiteral("UTF-8"), u',')
{
}

ZVBRCSVWriter::ZVBRCSVWriter(std::unique_ptr<QIODevice> stream, const QByteArray &encoding,
                             char16_t delimiter)
    : ZVBRCSVWriter(stream.get(), encoding, delimiter)
{
    m_ownedStream = std::move(stream);
}

ZVBRCSVWriter::ZVBRCSVWriter(QIODevice *stream, const QByteArray &encoding, char16_t delimiter,
                             ByteOrderMark mark)
    : m_stream(stream)
    , m_encoding(encoding)
    , m_encoder(std::make_unique<ZVBRTextEncoder>(encoding))
    , m_delimiter(delimiter)
{
    if (!m_stream) {
        fail(QStringLiteral("No stream to write to"));
        return;
    }
    if (!m_stream->isOpen() && !m_stream->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("Cannot open the stream for writing: %1").arg(m_stream->errorString()));
        return;
    }
    if (!m_encoder->isValid()) {
        fail(QStringLiteral("Unknown text encoding \"%1\"").arg(QString::fromLatin1(encoding)));
        return;
    }
    QByteArray byteOrderMark = m_encoder->byteOrderMark();
    if (byteOrderMark.isEmpty() && mark == ByteOrderMark::Always)
        m_encoder->encode(u"\uFEFF", byteOrderMark);
    if (!writeBytes(byteOrderMark))
        return;
    const char16_t delimiterText[1] = {delimiter};
    if (!m_encoder->encode(QStringView(delimiterText, 1), m_delimiterBytes)) {
        fail(QStringLiteral("The delimiter cannot be written in %1")
                 .arg(QString::fromLatin1(encoding)));
        return;
    }
    m_encoder->encode(u"\n", m_newlineBytes);
}

ZVBRCSVWriter::~ZVBRCSVWriter()
{
    closeStream();
}

bool ZVBRCSVWriter::fail(const QString &why)
{
    if (!m_failed) {
        m_failed = true;
        m_errorString = why;
    }
    return false;
}

bool ZVBRCSVWriter::writeBytes(const QByteArray &bytes)
{
    if (m_failed || !m_stream)
        return false;
    if (bytes.isEmpty())
        return true;
    m_wroteAnything = true;
    if (m_stream->write(bytes) != bytes.size()) {
        const QString reason = m_stream->errorString();
        return fail(QStringLiteral("Cannot write to the stream: %1")
                        .arg(reason.isEmpty() ? QStringLiteral("short write") : reason));
    }
    return true;
}

bool ZVBRCSVWriter::writeText(QStringView text)
{
    if (m_failed || !m_stream)
        return false;
    // Text that starts with U+FEFF at the very start of the stream would be taken for a
    // byte-order mark and dropped by readers; a real mark in front keeps it.
    if (!m_wroteAnything && text.startsWith(QChar(0xFEFF))) {
        QByteArray mark;
        if (m_encoder->encode(u"\uFEFF", mark) && !writeBytes(mark))
            return false;
    }
    if (!m_encoder->encode(text, m_scratch)) {
        return fail(QStringLiteral("The text \"%1\" cannot be written in %2")
                        .arg(text.left(40).toString(), QString::fromLatin1(m_encoding)));
    }
    return writeBytes(m_scratch);
}

bool ZVBRCSVWriter::needsQuotes(QStringView text) const
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == m_delimiter || isNewline(u))
            return true;
    }
    return false;
}

bool ZVBRCSVWriter::writeField(const QVariant &field)
{
    if (m_failed || !m_stream)
        return false;
    if (m_currentField > 0 && !writeBytes(m_delimiterBytes))
        return false;
    QString text = textOf(field);
    if (needsQuotes(text)) {
        text.replace(QLatin1Char('"'), QLatin1String("\"\""));
        text.prepend(QLatin1Char('"'));
        text.append(QLatin1Char('"'));
    }
    if (!writeText(text))
        return false;
    ++m_currentField;
    m_lineHasText = m_lineHasText || !text.isEmpty();
    return true;
}

bool ZVBRCSVWriter::finishLine()
{
    if (m_failed || !m_stream)
        return false;
    // A line holding one empty field would be a blank line, which readers skip: the record
    // would be lost. Quoted, it reads back as one empty field.
    if (m_currentField == 1 && !m_lineHasText && !writeText(u"\"\""))
        return false;
    if (!writeBytes(m_newlineBytes))
        return false;
    m_currentField = 0;
    m_lineHasText = false;
    return true;
}

bool ZVBRCSVWriter::writeLineOfFields(const QVariantList &fields)
{
    if (m_currentField > 0 && !finishLine())
        return false;
    for (const QVariant &field : fields) {
        if (!writeField(field))
            return false;
    }
    return finishLine();
}

bool ZVBRCSVWriter::writeLineOfFields(const QStringList &fields)
{
    if (m_currentField > 0 && !finishLine())
        return false;
    for (const QString &field : fields) {
        if (!writeField(field))
            return false;
    }
    return finishLine();
}

bool ZVBRCSVWriter::writeComment(const QString &text)
{
    if (m_currentField > 0 && !finishLine())
        return false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text.at(i).unicode()))
            continue;
        QString line = QStringLiteral("#");
        line += QStringView(text).mid(start, i - start);
        if (!writeText(line) || !writeBytes(m_newlineBytes))
            return false;
        start = i + 1;
    }
    return true;
}

bool ZVBRCSVWriter::closeStream()
{
    if (!m_stream)
        return !m_failed;
    QIODevice *stream = m_stream;
    m_stream = nullptr;
    if (auto *saveFile = qobject_cast<QSaveFile *>(stream)) {
        if (!saveFile->isOpen()) {
            // never opened: nothing to commit or discard
        } else if (m_failed) {
            saveFile->cancelWriting();
            saveFile->commit();
        } else if (QString why; !SafeSave::commit(*saveFile, &why)) {
            fail(QStringLiteral("Cannot save the file: %1").arg(why));
        }
    } else if (stream->isOpen()) {
        if (auto *file = qobject_cast<QFileDevice *>(stream); file && !file->flush())
            fail(QStringLiteral("Cannot write to the stream: %1").arg(file->errorString()));
        stream->close();
    }
    m_ownedStream.reset();
    return !m_failed;
}
