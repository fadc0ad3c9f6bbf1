#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class QIODevice;
class QNetworkRequest;

// One HTTP request as the toolkit builds and sends it: URL, method, headers (names matched
// without regard to case, kept in the order first set) and a body held in memory or read
// from a stream. A plain value: copies share the body stream, as the stream is read once.
class URLRequest
{
public:
    using HeaderList = QList<QPair<QString, QString>>;

    URLRequest() = default;
    explicit URLRequest(const QUrl &url);

    QUrl url() const { return m_url; }
    void setURL(const QUrl &url) { m_url = url; }
    // "GET" until set.
    QString HTTPMethod() const { return m_method; }
    void setHTTPMethod(const QString &method) { m_method = method; }

    // The header's value; a null string when it is not set.
    QString valueForHTTPHeaderField(const QString &field) const;
    // Sets (or, with a null value, removes) a header; a name already set keeps its place.
    void setValue(const QString &value, const QString &field);
    HeaderList allHTTPHeaderFields() const { return m_headers; }

    QByteArray HTTPBody() const { return m_body; }
    // Setting a body drops a body stream, and the other way round.
    void setHTTPBody(const QByteArray &body);
    std::shared_ptr<QIODevice> HTTPBodyStream() const { return m_bodyStream; }
    void setHTTPBodyStream(const std::shared_ptr<QIODevice> &stream);

    bool HTTPShouldHandleCookies() const { return m_handleCookies; }
    void setHTTPShouldHandleCookies(bool handle) { m_handleCookies = handle; }
    // Seconds a transfer may stall before it fails; 60 unless set.
    double timeoutInterval() const { return m_timeout; }
    void setTimeoutInterval(double seconds) { m_timeout = seconds; }

    // The transport's request: URL, headers, cookie handling and stall timeout.
    QNetworkRequest networkRequest() const;

    // The request as stored values (URL, method, headers, in-memory body); a body stream is
    // not kept.
    QVariantMap archive() const;
    static URLRequest fromArchive(const QVariantMap &archive);

    QString description() const;

private:
    QUrl m_url;
    QString m_method = QStringLiteral("GET");
    HeaderList m_headers;
    QByteArray m_body;
    std::shared_ptr<QIODevice> m_bodyStream;
    bool m_handleCookies = true;
    double m_timeout = 60.0;
};
