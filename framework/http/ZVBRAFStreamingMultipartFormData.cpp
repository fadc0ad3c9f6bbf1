#include "ZVBRAFStreamingMultipartFormData.h"

#include "NetworkError.h"
#include "ZVBRAFHTTPBodyPart.h"
#include "ZVBRAFMultipartBodyStream.h"
#include "ZVBRAFNetworking.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <stdexcept>

namespace {

void require(bool condition, const char *name)
{
    if (!condition)
        throw std::invalid_argument(std::string("Invalid parameter not satisfying: ") + name);
}

// Names, file names and MIME types reach the part's header lines unchanged but for the rule
// below (RFC 7578, section 4.2, and the form encoding browsers use):
// - A CR or LF would end the header line early, so that the rest could add headers of its own
//   or a part of its own. No escape for it is read back by receivers generally, so a value
//   holding one is refused, never altered: the caller learns of it (an exception for the
//   methods without an error result, false and the error for those with one) and nothing is
//   appended.
// - A double quote would end the quoted name or file name early, so that the rest could
//   rewrite the disposition (another name, another file name). It is written as "%22", the
//   percent-encoding RFC 7578 allows for these values and browsers send; a receiver that does
//   not decode it sees "%22" in place of the quote, never a changed disposition. Nothing else
//   is escaped, as browsers do: a backslash stays a backslash.
bool hasLineBreak(const QString &value)
{
    return value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
}

void refuseLineBreak(const QString &value, const char *name)
{
    if (hasLineBreak(value))
        throw std::invalid_argument(std::string("Invalid parameter not satisfying: ") + name
                                    + " without CR or LF");
}

QString quotedParameter(QString value)
{
    return QLatin1Char('"') + value.replace(QLatin1Char('"'), QLatin1String("%22")) + QLatin1Char('"');
}

// A file part's name, file name and MIME type: each given, none with a line break (it would
// add headers of its own).
void requireFilePart(const QString &name, const QString &fileName, const QString &mimeType)
{
    require(!name.isNull(), "name");
    require(!fileName.isNull(), "fileName");
    require(!mimeType.isNull(), "mimeType");
    refuseLineBreak(name, "name");
    refuseLineBreak(fileName, "fileName");
    refuseLineBreak(mimeType, "mimeType");
}

} // namespace

ZVBRAFStreamingMultipartFormData::ZVBRAFStreamingMultipartFormData(const URLRequest &request,
                                                                   const QByteArray &stringEncoding)
    : m_request(request)
    , m_stringEncoding(stringEncoding)
    , m_boundary(QString::asprintf("Boundary+%08X%08X", QRandomGenerator::global()->generate(),
                                   QRandomGenerator::global()->generate()))
    , m_bodyStream(std::make_shared<ZVBRAFMultipartBodyStream>(stringEncoding))
{}

ZVBRAFStreamingMultipartFormData::~ZVBRAFStreamingMultipartFormData() = default;

ZVBRAFMultipartFormData::HeaderList
ZVBRAFStreamingMultipartFormData::fileHeaders(const QString &name, const QString &fileName,
                                              const QString &mimeType)
{
    return {{QStringLiteral("Content-Disposition"),
             QStringLiteral("form-data; name=%1; filename=%2").arg(quotedParameter(name), quotedParameter(fileName))},
            {QStringLiteral("Content-Type"), mimeType}};
}

bool ZVBRAFStreamingMultipartFormData::appendPartWithFileURL(const QUrl &fileURL,
                                                             const QString &name,
                                                             NetworkError *error)
{
    require(!fileURL.isEmpty(), "fileURL");
    require(!name.isNull(), "name");
    const QString fileName = QFileInfo(fileURL.path()).fileName();
    QString mimeType = QStringLiteral("application/octet-stream");
    const QString suffix = QFileInfo(fileName).suffix();
    if (!suffix.isEmpty()) {
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(fileName);
        if (!types.isEmpty() && !types.first().isDefault())
            mimeType = types.first().name();
    }
    return appendPartWithFileURL(fileURL, name, fileName, mimeType, error);
}

bool ZVBRAFStreamingMultipartFormData::appendPartWithFileURL(const QUrl &fileURL,
                                                             const QString &name,
                                                             const QString &fileName,
                                                             const QString &mimeType,
                                                             NetworkError *error)
{
    require(!fileURL.isEmpty(), "fileURL");
    require(!name.isNull(), "name");
    require(!fileName.isNull(), "fileName");
    require(!mimeType.isNull(), "mimeType");

    QString failure;
    if (hasLineBreak(name) || hasLineBreak(fileName) || hasLineBreak(mimeType))
        failure = ZVBRAFNetworking::localizedString(
            QStringLiteral("A name, file name or MIME type holds a line break."));
    else if (!fileURL.isLocalFile())
        failure = ZVBRAFNetworking::localizedString(QStringLiteral("Expected URL to be a file URL"));
    else if (!QFileInfo(fileURL.toLocalFile()).isFile() || !QFileInfo(fileURL.toLocalFile()).isReadable())
        failure = ZVBRAFNetworking::localizedString(QStringLiteral("File URL not reachable."));
    if (!failure.isEmpty()) {
        if (error) {
            *error = NetworkError(QString::fromLatin1(ZVBRAFNetworkingErrorDomain), URLErrorBadURL,
                                  {{QString::fromLatin1(NSLocalizedFailureReasonErrorKey), failure}});
        }
        return false;
    }

    auto part = std::make_unique<ZVBRAFHTTPBodyPart>();
    part->stringEncoding = m_stringEncoding;
    part->headers = fileHeaders(name, fileName, mimeType);
    part->boundary = m_boundary;
    part->body = fileURL;
    part->bodyContentLength = quint64(QFileInfo(fileURL.toLocalFile()).size());
    m_bodyStream->appendHTTPBodyPart(std::move(part));
    return true;
}

void ZVBRAFStreamingMultipartFormData::appendPartWithInputStream(
    const std::shared_ptr<QIODevice> &inputStream, const QString &name, const QString &fileName,
    qint64 length, const QString &mimeType)
{
    require(inputStream != nullptr, "inputStream");
    // The length is announced before the stream is read, and the part is read to it: without
    // one, the part would go empty.
    require(length >= 0, "length");
    requireFilePart(name, fileName, mimeType);
    auto part = std::make_unique<ZVBRAFHTTPBodyPart>();
    part->stringEncoding = m_stringEncoding;
    part->headers = fileHeaders(name, fileName, mimeType);
    part->boundary = m_boundary;
    part->body = inputStream;
    part->bodyContentLength = quint64(length);
    m_bodyStream->appendHTTPBodyPart(std::move(part));
}

void ZVBRAFStreamingMultipartFormData::appendPartWithFileData(const QByteArray &data,
                                                              const QString &name,
                                                              const QString &fileName,
                                                              const QString &mimeType)
{
    requireFilePart(name, fileName, mimeType);
    appendPartWithHeaders(fileHeaders(name, fileName, mimeType), data);
}

void ZVBRAFStreamingMultipartFormData::appendPartWithFormData(const QByteArray &data,
                                                              const QString &name)
{
    require(!name.isNull(), "name");
    refuseLineBreak(name, "name");
    appendPartWithHeaders({{QStringLiteral("Content-Disposition"),
                            QStringLiteral("form-data; name=%1").arg(quotedParameter(name))}},
                          data);
}

void ZVBRAFStreamingMultipartFormData::appendPartWithHeaders(const HeaderList &headers,
                                                             const QByteArray &body)
{
    require(!body.isNull(), "body");
    // The caller writes these headers whole; only line breaks, which would add headers of
    // their own, are refused.
    for (const auto &header : headers) {
        refuseLineBreak(header.first, "header name");
        refuseLineBreak(header.second, "header value");
    }
    auto part = std::make_unique<ZVBRAFHTTPBodyPart>();
    part->stringEncoding = m_stringEncoding;
    part->headers = headers;
    part->boundary = m_boundary;
    part->bodyContentLength = quint64(body.size());
    part->body = body;
    m_bodyStream->appendHTTPBodyPart(std::move(part));
}

void ZVBRAFStreamingMultipartFormData::throttleBandwidthWithPacketSize(qint64 numberOfBytes,
                                                                       double delay)
{
    m_bodyStream->setNumberOfBytesInPacket(numberOfBytes);
    m_bodyStream->setDelay(delay);
}

URLRequest ZVBRAFStreamingMultipartFormData::requestByFinalizingMultipartFormData()
{
    if (m_bodyStream->isEmpty())
        return m_request;
    m_bodyStream->setInitialAndFinalBoundaries();
    m_request.setValue(QStringLiteral("multipart/form-data; boundary=%1").arg(m_boundary),
                       QStringLiteral("Content-Type"));
    m_request.setValue(QString::number(m_bodyStream->contentLength()), QStringLiteral("Content-Length"));
    m_request.setHTTPBodyStream(m_bodyStream);
    return m_request;
}
