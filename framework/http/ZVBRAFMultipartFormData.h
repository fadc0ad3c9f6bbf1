#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class NetworkError;
class QIODevice;
class QUrl;

// What the block that builds a multipart request can append to its body.
//
// Names and file names are written into the part's "Content-Disposition" as quoted strings,
// a double quote in them as "%22" (RFC 7578, section 4.2, as browsers do). A name, file name,
// MIME type or header holding a CR or LF is refused, never altered, and nothing is appended:
// the methods with an error result return false with the error, the others throw
// std::invalid_argument.
class ZVBRAFMultipartFormData
{
public:
    using HeaderList = QList<QPair<QString, QString>>;

    virtual ~ZVBRAFMultipartFormData() = default;

    // A file part named after the file, typed by its extension ("application/octet-stream"
    // when unknown). false, with `error` filled when given, for a URL that is not a file's or
    // a file that cannot be reached, or for a line break in a name, file name or MIME type;
    // nothing is appended then.
    virtual bool appendPartWithFileURL(const QUrl &fileURL, const QString &name, NetworkError *error) = 0;
    virtual bool appendPartWithFileURL(const QUrl &fileURL, const QString &name,
                                       const QString &fileName, const QString &mimeType,
                                       NetworkError *error)
        = 0;
    // A file part read from the stream, which must yield `length` bytes (a negative length is
    // refused, as a missing argument is).
    virtual void appendPartWithInputStream(const std::shared_ptr<QIODevice> &inputStream,
                                           const QString &name, const QString &fileName,
                                           qint64 length, const QString &mimeType)
        = 0;
    virtual void appendPartWithFileData(const QByteArray &data, const QString &name,
                                        const QString &fileName, const QString &mimeType)
        = 0;
    // A plain form field.
    virtual void appendPartWithFormData(const QByteArray &data, const QString &name) = 0;
    virtual void appendPartWithHeaders(const HeaderList &headers, const QByteArray &body) = 0;
    // Each read of the body returns after about `numberOfBytes` and then pauses `delay`
    // seconds, for slow links.
    virtual void throttleBandwidthWithPacketSize(qint64 numberOfBytes, double delay) = 0;
};

// Suggested throttling for slow mobile links.
inline constexpr qint64 kZVBRAFUploadStream3GSuggestedPacketSize = 16384;
inline constexpr double kZVBRAFUploadStream3GSuggestedDelay = 0.2;
