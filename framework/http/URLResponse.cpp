#include "URLResponse.h"

#include <QNetworkReply>
#include <QStringList>
#include <QVariantList>

URLResponse::URLResponse(const QUrl &url, int statusCode, const HeaderList &headers, bool isHTTP)
    : m_url(url)
    , m_statusCode(statusCode)
    , m_headers(headers)
    , m_isHTTP(isHTTP)
{
    readContentType();
}

URLResponse URLResponse::fromReply(QNetworkReply *reply)
{
    HeaderList headers;
    for (const auto &pair : reply->rawHeaderPairs())
        headers.append({QString::fromLatin1(pair.first), QString::fromUtf8(pair.second)});
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return URLResponse(reply->url(), status.toInt(), headers, status.isValid());
}

QString URLResponse::valueForHeader(const QString &name) const
{
    for (const auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QString();
}

qint64 URLResponse::expectedContentLength() const
{
    bool ok = false;
    const qint64 length = valueForHeader(QStringLiteral("Content-Length")).trimmed().toLongLong(&ok);
    return ok ? length : -1;
}

void URLResponse::readContentType()
{
    m_mimeType.clear();
    m_textEncodingName.clear();
    const QString contentType = valueForHeader(QStringLiteral("Content-Type"));
    if (contentType.isNull())
        return;
    const QStringList pieces = contentType.split(QLatin1Char(';'));
    const QString type = pieces.first().trimmed().toLower();
    if (!type.isEmpty())
        m_mimeType = type;
    for (int i = 1; i < pieces.size(); ++i) {
        const QString parameter = pieces.at(i).trimmed();
        const int equals = parameter.indexOf(QLatin1Char('='));
        if (equals <= 0 || parameter.left(equals).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (!value.isEmpty())
            m_textEncodingName = value;
    }
}

QVariantMap URLResponse::archive() const
{
    QVariantList headers;
    for (const auto &header : m_headers)
        headers.append(QVariant(QVariantList{header.first, header.second}));
    return {
        {QStringLiteral("URL"), m_url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("statusCode"), m_statusCode},
        {QStringLiteral("isHTTP"), m_isHTTP},
        {QStringLiteral("headers"), headers},
    };
}

URLResponse URLResponse::fromArchive(const QVariantMap &archive)
{
    HeaderList headers;
    for (const QVariant &entry : archive.value(QStringLiteral("headers")).toList()) {
        const QVariantList pair = entry.toList();
        if (pair.size() == 2)
            headers.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    return URLResponse(QUrl(archive.value(QStringLiteral("URL")).toString()),
                       archive.value(QStringLiteral("statusCode")).toInt(), headers,
                       archive.value(QStringLiteral("isHTTP")).toBool());
}

QString URLResponse::description() const
{
    return QStringLiteral("<URLResponse: %1 %2>")
        .arg(m_url.toString(QUrl::FullyEncoded))
        .arg(m_statusCode);
}
