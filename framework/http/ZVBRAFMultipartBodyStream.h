#pragma once

#include <QByteArray>
#include <QIODevice>
#include <memory>
#include <vector>

class ZVBRAFHTTPBodyPart;

// The body of a multipart request as a stream: serves its parts one after the other as the
// transport reads, never holding the whole body, optionally throttled. Its length is known
// in advance from the parts' declared lengths.
class ZVBRAFMultipartBodyStream : public QIODevice
{
    Q_OBJECT
public:
    // The stream states a caller may see.
    enum StreamStatus { StreamStatusNotOpen = 0, StreamStatusOpen = 2, StreamStatusClosed = 6 };

    explicit ZVBRAFMultipartBodyStream(const QByteArray &stringEncoding);
    ~ZVBRAFMultipartBodyStream() override;

    QByteArray stringEncoding() const { return m_stringEncoding; }
    void appendHTTPBodyPart(std::unique_ptr<ZVBRAFHTTPBodyPart> part);
    const std::vector<std::unique_ptr<ZVBRAFHTTPBodyPart>> &HTTPBodyParts() const { return m_parts; }
    // The first part gets the opening boundary, the last the closing one.
    void setInitialAndFinalBoundaries();

    // Once a read has gathered this many bytes it returns (the largest qint64 unless set).
    qint64 numberOfBytesInPacket() const { return m_numberOfBytesInPacket; }
    void setNumberOfBytesInPacket(qint64 bytes) { m_numberOfBytesInPacket = bytes; }
    // Seconds the reading thread pauses after each chunk read from a part.
    double delay() const { return m_delay; }
    void setDelay(double seconds) { m_delay = seconds; }

    quint64 contentLength() const;
    bool isEmpty() const { return m_parts.empty(); }
    StreamStatus streamStatus() const { return m_status; }
    // The error of the part whose read failed; empty otherwise.
    QString streamError() const { return m_streamError; }

    bool open(OpenMode mode = ReadOnly) override;
    void close() override;
    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    bool hasBytesAvailable() const { return m_status == StreamStatusOpen; }

    // A fresh stream over copies of the parts, to send the body again.
    std::shared_ptr<ZVBRAFMultipartBodyStream> copy() const;

protected:
    qint64 readData(char *data, qint64 maxLength) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_stringEncoding;
    std::vector<std::unique_ptr<ZVBRAFHTTPBodyPart>> m_parts;
    size_t m_nextPart = 0;
    ZVBRAFHTTPBodyPart *m_currentPart = nullptr;
    qint64 m_numberOfBytesInPacket = std::numeric_limits<qint64>::max();
    double m_delay = 0;
    StreamStatus m_status = StreamStatusNotOpen;
    QString m_streamError;
    quint64 m_bytesServed = 0;
};
