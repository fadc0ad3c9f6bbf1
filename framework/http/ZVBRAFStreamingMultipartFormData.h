#pragma once

#include "URLRequest.h"
#include "ZVBRAFMultipartFormData.h"

class ZVBRAFMultipartBodyStream;

// Collects the parts of a multipart/form-data body into a body stream and, once built,
// makes the stream the request's body with the matching "Content-Type" and "Content-Length".
class ZVBRAFStreamingMultipartFormData : public ZVBRAFMultipartFormData
{
public:
    ZVBRAFStreamingMultipartFormData(const URLRequest &request, const QByteArray &stringEncoding);
    ~ZVBRAFStreamingMultipartFormData() override;

    URLRequest request() const { return m_request; }
    QByteArray stringEncoding() const { return m_stringEncoding; }
    // "Boundary+" and sixteen upper-case hexadecimal digits, random per builder.
    QString boundary() const { return m_boundary; }
    std::shared_ptr<ZVBRAFMultipartBodyStream> bodyStream() const { return m_bodyStream; }

    bool appendPartWithFileURL(const QUrl &fileURL, const QString &name, NetworkError *error) override;
    bool appendPartWithFileURL(const QUrl &fileURL, const QString &name, const QString &fileName,
                               const QString &mimeType, NetworkError *error) override;
    void appendPartWithInputStream(const std::shared_ptr<QIODevice> &inputStream,
                                   const QString &name, const QString &fileName, qint64 length,
                                   const QString &mimeType) override;
    void appendPartWithFileData(const QByteArray &data, const QString &name,
                                const QString &fileName, const QString &mimeType) override;
    void appendPartWithFormData(const QByteArray &data, const QString &name) override;
    void appendPartWithHeaders(const HeaderList &headers, const QByteArray &body) override;
    void throttleBandwidthWithPacketSize(qint64 numberOfBytes, double delay) override;

    // The request with the body stream and its headers; untouched when no part was added.
    URLRequest requestByFinalizingMultipartFormData();

private:
    static HeaderList fileHeaders(const QString &name, const QString &fileName, const QString &mimeType);

    URLRequest m_request;
    QByteArray m_stringEncoding;
    QString m_boundary;
    std::shared_ptr<ZVBRAFMultipartBodyStream> m_bodyStream;
};
