#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <variant>

class QIODevice;

// One part of a multipart/form-data body, read phase by phase: its boundary line, its
// headers, its content, and the closing boundary when it is the last part. The builder
// fills in the fields; the body stream reads the part.
class ZVBRAFHTTPBodyPart
{
public:
    enum Phase {
        InitialPhase = 0,
        EncapsulationBoundaryPhase = 1,
        HeaderPhase = 2,
        BodyPhase = 3,
        FinalBoundaryPhase = 4,
    };
    using HeaderList = QList<QPair<QString, QString>>;
    // In-memory data, a file URL, or a stream of the owner's.
    using Body = std::variant<QByteArray, QUrl, std::shared_ptr<QIODevice>>;

    ZVBRAFHTTPBodyPart();
    ~ZVBRAFHTTPBodyPart();
    ZVBRAFHTTPBodyPart(const ZVBRAFHTTPBodyPart &) = delete;
    ZVBRAFHTTPBodyPart &operator=(const ZVBRAFHTTPBodyPart &) = delete;

    QByteArray stringEncoding;
    HeaderList headers;
    Body body;
    quint64 bodyContentLength = 0;
    QString boundary;
    bool hasInitialBoundary = false;
    bool hasFinalBoundary = false;

    // The content as a stream, made once: a buffer over data, the file of a URL, or the
    // owner's stream.
    QIODevice *inputStream();
    QString stringForHeaders() const;
    // Bytes the part takes in the body, counted from the declared lengths.
    quint64 contentLength() const;
    bool hasBytesAvailable() const;
    // Reads the part from where the last read stopped into at most `length` bytes of
    // `buffer`, across its phases; -1 when the content could not be read (see errorString).
    qint64 read(char *buffer, qint64 length);
    QString errorString() const { return m_errorString; }
    // Why the content's stream would not open, naming the file of a file part.
    QString openErrorString(const QIODevice &stream) const;
    // Why a file part was not sent: the file now holds `size` bytes, not the length announced.
    QString fileChangedErrorString(const QUrl &url, qint64 size) const;
    Phase phase() const { return m_phase; }

    // Same encoding, headers, body, lengths and boundary, from the first phase on.
    std::unique_ptr<ZVBRAFHTTPBodyPart> copy() const;

private:
    QByteArray encodedText(const QString &text) const;
    QByteArray boundaryText() const;
    QByteArray finalBoundaryText() const;
    qint64 readText(const QByteArray &text, char *buffer, qint64 length);
    qint64 readBody(char *buffer, qint64 length);
    void transitionToNextPhase();

    Phase m_phase = EncapsulationBoundaryPhase;
    qint64 m_phaseReadOffset = 0;
    quint64 m_bodyBytesRead = 0;
    bool m_done = false;
    std::shared_ptr<QIODevice> m_inputStream;
    QString m_errorString;
};
