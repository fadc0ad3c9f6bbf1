/*
 * Serves a multipart body as a sequential, read-only QIODevice by walking its parts in order and
 * letting each part copy its bytes straight into the reader's buffer. open() resets the walk and
 * marks the first and last parts' boundaries. readData advances through m_parts with m_nextPart
 * and m_currentPart and counts m_bytesServed against the summed part lengths, from which atEnd and
 * bytesAvailable are derived. copy() builds an unopened twin over copied parts with the same
 * throttling, for sending the body again.
 */
#include "ZVBRAFMultipartBodyStream.h"

#include "ZVBRAFHTTPBodyPart.h"

#include <QThread>

ZVBRAFMultipartBodyStream::ZVBRAFMultipartBodyStream(const QByteArray &stringEncoding)
    : m_stringEncoding(stringEncoding)
{}

ZVBRAFMultipartBodyStream::~ZVBRAFMultipartBodyStream() = default;

void ZVBRAFMultipartBodyStream::appendHTTPBodyPart(std::unique_ptr<ZVBRAFHTTPBodyPart> part)
{
    m_parts.push_back(std::move(part));
}

// Every part's flags are cleared first, so a part that was first or last before more were appended
// loses its boundary; with a single part, that part gets both.
void ZVBRAFMultipartBodyStream::setInitialAndFinalBoundaries()
{
    if (m_parts.empty())
        return;
    for (auto &part : m_parts) {
        part->hasInitialBoundary = false;
        part->hasFinalBoundary = false;
    }
    m_parts.front()->hasInitialBoundary = true;
    m_parts.back()->hasFinalBoundary = true;
}

// Recomputed on every call, so atEnd and bytesAvailable walk all parts each time.
quint64 ZVBRAFMultipartBodyStream::contentLength() const
{
    quint64 length = 0;
    for (const auto &part : m_parts)
        length += part->contentLength();
    return length;
}

bool ZVBRAFMultipartBodyStream::open(OpenMode mode)
{
    // Opening again while open keeps the current position rather than restarting the walk.
    if (m_status == StreamStatusOpen)
        return true;
    // Unbuffered, so QIODevice holds no read-ahead of its own and the bytes counted in
    // m_bytesServed are the ones the reader received.
    if (!QIODevice::open(mode | QIODevice::Unbuffered))
        return false;
    m_status = StreamStatusOpen;
    setInitialAndFinalBoundaries();
    m_nextPart = 0;
    m_currentPart = nullptr;
    m_bytesServed = 0;
    return true;
}

void ZVBRAFMultipartBodyStream::close()
{
    m_status = StreamStatusClosed;
    QIODevice::close();
}

bool ZVBRAFMultipartBodyStream::atEnd() const
{
    // Also true before open and after close, so a reader stops on a stream that is not open.
    return m_status != StreamStatusOpen || m_bytesServed >= contentLength();
}

qint64 ZVBRAFMultipartBodyStream::bytesAvailable() const
{
    if (m_status != StreamStatusOpen)
        return 0;
    const quint64 length = contentLength();
    // The remaining declared length, clamped at zero when the parts served more than they
    // declared, plus whatever QIODevice itself still holds.
    return qint64(length > m_bytesServed ? length - m_bytesServed : 0) + QIODevice::bytesAvailable();
}

qint64 ZVBRAFMultipartBodyStream::readData(char *data, qint64 maxLength)
{
    if (m_status == StreamStatusClosed)
        return 0;
    // With the default packet size the limit is just maxLength; with a 16384-byte packet and a
    // 65536-byte buffer, the loop ends once at least 16384 bytes are gathered.
    const qint64 limit = qMin(maxLength, m_numberOfBytesInPacket);
    if (limit <= 0)
        return 0;
    qint64 total = 0;
    while (total < limit) {
        // A part not yet chosen or already exhausted is swapped for the next one; the loop ends
        // when no parts remain.
        if (!m_currentPart || !m_currentPart->hasBytesAvailable()) {
            if (m_nextPart >= m_parts.size())
                break;
            m_currentPart = m_parts[m_nextPart++].get();
            continue;
        }
        // Each part is offered the rest of the caller's buffer, not only the rest of a packet.
        const qint64 count = m_currentPart->read(data + total, maxLength - total);
        if (count < 0) {
            m_streamError = m_currentPart->errorString();
            setErrorString(m_streamError);
            break;
        }
        total += count;
        // The pause follows every part read, including a read that returned nothing.
        if (m_delay > 0)
            QThread::usleep(static_cast<unsigned long>(m_delay * 1e6));
        // A part whose stream has nothing to give yet: return what there is.
        if (count == 0 && m_currentPart->hasBytesAvailable())
            break;
    }
    m_bytesServed += quint64(total);
    // Bytes gathered before a failure are returned first; -1 for the error comes only from a call
    // that gathered nothing.
    if (total == 0 && !m_streamError.isEmpty())
        return -1;
    // A sequential device tells its reader it is done by answering -1: the network layer
    // waits for more until then and never sends the request.
    if (total == 0 && m_nextPart >= m_parts.size() && (!m_currentPart || !m_currentPart->hasBytesAvailable()))
        return -1;
    return total;
}

std::shared_ptr<ZVBRAFMultipartBodyStream> ZVBRAFMultipartBodyStream::copy() const
{
    // The copy is left unopened; its boundaries are set here and set again by open().
    auto stream = std::make_shared<ZVBRAFMultipartBodyStream>(m_stringEncoding);
    stream->m_numberOfBytesInPacket = m_numberOfBytesInPacket;
    stream->m_delay = m_delay;
    for (const auto &part : m_parts)
        stream->appendHTTPBodyPart(part->copy());
    stream->setInitialAndFinalBoundaries();
    return stream;
}
