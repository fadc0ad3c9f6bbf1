#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QNetworkReply;

// What the server answered before the body: status, headers, and the media type and
// character set read from "Content-Type". A response that did not come over HTTP has no
// status code (isHTTP() false).
class URLResponse
{
public:
    using HeaderList = QList<QPair<QString, QString>>;

    URLResponse() = default;
    URLResponse(const QUrl &url, int statusCode, const HeaderList &headers, bool isHTTP = true);
    // The response of a reply whose headers have arrived.
    static URLResponse fromReply(QNetworkReply *reply);

    QUrl URL() const { return m_url; }
    bool isHTTP() const { return m_isHTTP; }
    int statusCode() const { return m_statusCode; }
    HeaderList allHeaderFields() const { return m_headers; }
    // A null string when the header is absent; names are matched without regard to case.
    QString valueForHeader(const QString &name) const;
    // "type/subtype" in lower case, without parameters; a null string without "Content-Type".
    QString MIMEType() const { return m_mimeType; }
    // The charset parameter; a null string when none is given.
    QString textEncodingName() const { return m_textEncodingName; }
    // "Content-Length", or -1 when unknown.
    qint64 expectedContentLength() const;

    QVariantMap archive() const;
    static URLResponse fromArchive(const QVariantMap &archive);
    QString description() const;

private:
    void readContentType();

    QUrl m_url;
    int m_statusCode = 0;
    HeaderList m_headers;
    bool m_isHTTP = false;
    QString m_mimeType;
    QString m_textEncodingName;
};
