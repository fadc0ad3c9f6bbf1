/*
 * Turns one multipart part into bytes in a fixed order: a boundary line, the encoded headers and a
 * blank line, the content, and for the last part a closing boundary. read() walks these phases in
 * sequence, copying fixed texts through readText and the content through readBody, while
 * transitionToNextPhase advances the phase, opens the content stream as the body begins and closes
 * it as it ends. The content's size is the declared bodyContentLength, and readBody fails when the
 * stream does not match it.
 */
#include "ZVBRAFHTTPBodyPart.h"

#include "HTTPStringEncoding.h"

#include <QBuffer>
#include <QFile>
#include <cstring>

namespace {
const QString CRLF = QStringLiteral("\r\n");
}

ZVBRAFHTTPBodyPart::ZVBRAFHTTPBodyPart() = default;

// The stream may be the owner's own device, held through the same pointer, so closing it here
// closes it for the owner too.
ZVBRAFHTTPBodyPart::~ZVBRAFHTTPBodyPart()
{
    if (m_inputStream)
        m_inputStream->close();
}

// Neither the buffer nor the file is opened here; transitionToNextPhase opens the stream when the
// body phase starts.
QIODevice *ZVBRAFHTTPBodyPart::inputStream()
{
    if (!m_inputStream) {
        if (const auto *data = std::get_if<QByteArray>(&body)) {
            auto buffer = std::make_shared<QBuffer>();
            buffer->setData(*data);
            m_inputStream = buffer;
        } else if (const auto *url = std::get_if<QUrl>(&body)) {
            m_inputStream = std::make_shared<QFile>(url->toLocalFile());
        } else if (const auto *stream = std::get_if<std::shared_ptr<QIODevice>>(&body)) {
            m_inputStream = *stream;
        }
    }
    return m_inputStream.get();
}

QByteArray ZVBRAFHTTPBodyPart::encodedText(const QString &text) const
{
    return HTTPStringEncoding::encode(text, stringEncoding).value_or(text.toUtf8());
}

// The first part's line starts the body; any other part's line begins with CRLF, which ends the
// content before it. With boundary "X" these are "--X\r\n" (5 bytes) and "\r\n--X\r\n" (7 bytes).
QByteArray ZVBRAFHTTPBodyPart::boundaryText() const
{
    return encodedText(hasInitialBoundary ? QStringLiteral("--%1%2").arg(boundary, CRLF)
                                          : QStringLiteral("%1--%2%3").arg(CRLF, boundary, CRLF));
}

// Empty for all but the last part; with boundary "X" the last part gets "\r\n--X--\r\n", 9 bytes.
QByteArray ZVBRAFHTTPBodyPart::finalBoundaryText() const
{
    return hasFinalBoundary ? encodedText(QStringLiteral("%1--%2--%3").arg(CRLF, boundary, CRLF))
                            : QByteArray();
}

QString ZVBRAFHTTPBodyPart::stringForHeaders() const
{
    QString text;
    for (const auto &header : headers)
        text += QStringLiteral("%1: %2%3").arg(header.first, header.second, CRLF);
    return text + CRLF;
}

QString ZVBRAFHTTPBodyPart::openErrorString(const QIODevice &stream) const
{
    // A file part names its file: a form may carry several.
    if (const auto *url = std::get_if<QUrl>(&body))
        return QStringLiteral("The file \u201c%1\u201d could not be read: %2").arg(url->fileName(), stream.errorString());
    return stream.errorString();
}

QString ZVBRAFHTTPBodyPart::fileChangedErrorString(const QUrl &url, qint64 size) const
{
    return QStringLiteral("The file \u201c%1\u201d changed after it was added to the form: it holds %2 bytes, "
                          "not the %3 announced, so it was not sent")
        .arg(url.fileName())
        .arg(size)
        .arg(bodyContentLength);
}

// Example with one byte per character: a sole part with boundary "X", one header "A: b" and 3
// declared content bytes takes 5 + 8 + 3 + 9 = 25 bytes. The stream's real size is not consulted.
quint64 ZVBRAFHTTPBodyPart::contentLength() const
{
    return quint64(boundaryText().size()) + quint64(encodedText(stringForHeaders()).size())
        + bodyContentLength + quint64(finalBoundaryText().size());
}

bool ZVBRAFHTTPBodyPart::hasBytesAvailable() const
{
    return !m_done;
}

// Each step runs only if the step before finished its phase, so one call can cross several phases,
// while a full buffer stops it inside one; the later steps then either see an unchanged phase or
// get zero room.
qint64 ZVBRAFHTTPBodyPart::read(char *buffer, qint64 length)
{
    qint64 total = 0;
    if (m_phase == InitialPhase)
        transitionToNextPhase();
    if (m_phase == EncapsulationBoundaryPhase)
        total += readText(boundaryText(), buffer + total, length - total);
    if (m_phase == HeaderPhase)
        total += readText(encodedText(stringForHeaders()), buffer + total, length - total);
    if (m_phase == BodyPhase) {
        const qint64 count = readBody(buffer + total, length - total);
        if (count < 0)
            return -1;
        total += count;
    }
    if (m_phase == FinalBoundaryPhase)
        total += readText(finalBoundaryText(), buffer + total, length - total);
    return total;
}

// m_phaseReadOffset records how much of the current text was already copied, so a text split
// across calls resumes where it stopped. An empty text, such as a missing final boundary, copies
// nothing and moves on at once.
qint64 ZVBRAFHTTPBodyPart::readText(const QByteArray &text, char *buffer, qint64 length)
{
    const qint64 count = qMin<qint64>(text.size() - m_phaseReadOffset, qMax<qint64>(0, length));
    if (count > 0)
        std::memcpy(buffer, text.constData() + m_phaseReadOffset, size_t(count));
    m_phaseReadOffset += count;
    if (m_phaseReadOffset >= text.size())
        transitionToNextPhase();
    return count;
}

qint64 ZVBRAFHTTPBodyPart::readBody(char *buffer, qint64 length)
{
    QIODevice *stream = inputStream();
    const quint64 remaining = bodyContentLength - m_bodyBytesRead;
    // Never more than declared: the body's length is announced in "Content-Length" before it
    // is read, and a stream that grew meanwhile would make the request lie about its size.
    const qint64 wanted = qint64(qMin<quint64>(remaining, quint64(qMax<qint64>(0, length))));
    qint64 count = 0;
    if (wanted > 0) {
        if (!stream) {
            m_errorString = QStringLiteral("The part has no content to read");
            return -1;
        }
        // A stream that would not open has told why already; reading it would only say that
        // it is not open.
        if (!stream->isOpen()) {
            if (m_errorString.isEmpty())
                m_errorString = openErrorString(*stream);
            return -1;
        }
        count = stream->read(buffer, wanted);
        if (count < 0) {
            m_errorString = stream->errorString();
            return -1;
        }
    }
    m_bodyBytesRead += quint64(count);
    // A declared length of zero reaches here on the first call and ends the phase without reading,
    // though a file part must then also be empty.
    if (m_bodyBytesRead >= bodyContentLength) {
        // A file is sent whole or not at all: one that grew after the form was made would go
        // cut at the length announced, and the upload pass for whole.
        if (const auto *url = std::get_if<QUrl>(&body); url && stream && stream->size() != qint64(bodyContentLength)) {
            m_errorString = fileChangedErrorString(*url, stream->size());
            return -1;
        }
        transitionToNextPhase();
    } else if (count == 0 && wanted > 0 && stream->atEnd()) {
        if (const auto *url = std::get_if<QUrl>(&body))
            m_errorString = fileChangedErrorString(*url, stream->size());
        else
            m_errorString = QStringLiteral("The part's content ended after %1 of its %2 bytes")
                                .arg(m_bodyBytesRead)
                                .arg(bodyContentLength);
        return -1;
    }
    return count;
}

void ZVBRAFHTTPBodyPart::transitionToNextPhase()
{
    switch (m_phase) {
    case EncapsulationBoundaryPhase:
        m_phase = HeaderPhase;
        break;
    case HeaderPhase:
        m_phase = BodyPhase;
        // An open failure is only recorded here; readBody returns -1 with that message the first
        // time it needs bytes.
        if (QIODevice *stream = inputStream(); stream && !stream->isOpen()) {
            if (!stream->open(QIODevice::ReadOnly))
                m_errorString = openErrorString(*stream);
        }
        break;
    case BodyPhase:
        m_phase = FinalBoundaryPhase;
        if (m_inputStream)
            m_inputStream->close();
        break;
    // The phase goes back to the first one, but m_done keeps hasBytesAvailable false from now on.
    case FinalBoundaryPhase:
        m_done = true;
        m_phase = EncapsulationBoundaryPhase;
        break;
    case InitialPhase:
        m_phase = EncapsulationBoundaryPhase;
        break;
    }
    m_phaseReadOffset = 0;
}

// Read state (phase, offsets, opened stream, error) is not copied, so the copy reads from the
// start; a stream body is shared by pointer, not duplicated.
std::unique_ptr<ZVBRAFHTTPBodyPart> ZVBRAFHTTPBodyPart::copy() const
{
    auto part = std::make_unique<ZVBRAFHTTPBodyPart>();
    part->stringEncoding = stringEncoding;
    part->headers = headers;
    part->body = body;
    part->bodyContentLength = bodyContentLength;
    part->boundary = boundary;
    part->hasInitialBoundary = hasInitialBoundary;
    part->hasFinalBoundary = hasFinalBoundary;
    return part;
}
