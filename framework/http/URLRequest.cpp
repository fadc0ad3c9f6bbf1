#include "URLRequest.h"

#include <QNetworkRequest>
#include <QVariantList>

URLRequest::URLRequest(const QUrl &url)
    : m_url(url)
{}

QString URLRequest::valueForHTTPHeaderField(const QString &field) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QString();
}

void URLRequest::setValue(const QString &value, const QString &field)
{
    for (int i = 0; i < m_headers.size(); ++i) {
        if (m_headers.at(i).first.compare(field, Qt::CaseInsensitive) == 0) {
            if (value.isNull())
                m_headers.removeAt(i);
            else
                m_headers[i].second = value;
            return;
        }
    }
    if (!value.isNull())
        m_headers.append({field, value});
}

void URLRequest::setHTTPBody(const QByteArray &body)
{
    m_body = body;
    m_bodyStream.reset();
}

void URLRequest::setHTTPBodyStream(const std::shared_ptr<QIODevice> &stream)
{
    m_bodyStream = stream;
    m_body.clear();
}

QNetworkRequest URLRequest::networkRequest() const
{
    QNetworkRequest request(m_url);
    for (const auto &header : m_headers)
        request.setRawHeader(header.first.toLatin1(), header.second.toUtf8());
    if (!m_handleCookies) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    if (m_timeout > 0)
        request.setTransferTimeout(int(m_timeout * 1000));
    return request;
}

QVariantMap URLRequest::archive() const
{
    QVariantList headers;
    for (const auto &header : m_headers)
        headers.append(QVariant(QVariantList{header.first, header.second}));
    QVariantMap map{
        {QStringLiteral("URL"), m_url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("HTTPMethod"), m_method},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("HTTPShouldHandleCookies"), m_handleCookies},
        {QStringLiteral("timeoutInterval"), m_timeout},
    };
    if (!m_body.isEmpty())
        map.insert(QStringLiteral("HTTPBody"), m_body);
    return map;
}

URLRequest URLRequest::fromArchive(const QVariantMap &archive)
{
    URLRequest request(QUrl(archive.value(QStringLiteral("URL")).toString(), QUrl::StrictMode));
    if (archive.contains(QStringLiteral("HTTPMethod")))
        request.setHTTPMethod(archive.value(QStringLiteral("HTTPMethod")).toString());
    for (const QVariant &entry : archive.value(QStringLiteral("headers")).toList()) {
        const QVariantList pair = entry.toList();
        if (pair.size() == 2)
            request.setValue(pair.at(1).toString(), pair.at(0).toString());
    }
    request.setHTTPBody(archive.value(QStringLiteral("HTTPBody")).toByteArray());
    if (archive.contains(QStringLiteral("HTTPShouldHandleCookies")))
        request.setHTTPShouldHandleCookies(archive.value(QStringLiteral("HTTPShouldHandleCookies")).toBool());
    if (archive.contains(QStringLiteral("timeoutInterval")))
        request.setTimeoutInterval(archive.value(QStringLiteral("timeoutInterval")).toDouble());
    return request;
}

QString URLRequest::description() const
{
    return QStringLiteral("<URLRequest: %1 %2>").arg(m_method, m_url.toString(QUrl::FullyEncoded));
}
