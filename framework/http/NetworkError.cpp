/*
 * Holds an error's domain, code and user-info map, plus optional shared copies of the failing
 * request and response. The text accessors read fixed user-info keys. archive and fromArchive turn
 * all of it into a QVariantMap and back, with URLs stored as encoded strings.
 */
#include "NetworkError.h"

#include "URLRequest.h"
#include "URLResponse.h"

NetworkError::NetworkError(const QString &domain, int code, const QVariantMap &userInfo)
    : m_domain(domain)
    , m_code(code)
    , m_userInfo(userInfo)
{}

void NetworkError::setUserInfoValue(const QString &key, const QVariant &value)
{
    // Setting an invalid QVariant removes the key instead of storing an empty value.
    if (value.isValid())
        m_userInfo.insert(key, value);
    else
        m_userInfo.remove(key);
}

QString NetworkError::localizedDescription() const
{
    const QString text = m_userInfo.value(QLatin1String(NSLocalizedDescriptionKey)).toString();
    if (!text.isEmpty())
        return text;
    // With no stored description, domain "NSURLErrorDomain" and code -1001 give "The operation
    // couldn’t be completed. (NSURLErrorDomain error -1001.)".
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(m_domain).arg(m_code);
}

QString NetworkError::localizedFailureReason() const
{
    return m_userInfo.value(QLatin1String(NSLocalizedFailureReasonErrorKey)).toString();
}

QString NetworkError::localizedRecoverySuggestion() const
{
    return m_userInfo.value(QLatin1String(NSLocalizedRecoverySuggestionErrorKey)).toString();
}

QUrl NetworkError::failingURL() const
{
    return m_userInfo.value(QLatin1String(NSURLErrorFailingURLErrorKey)).toUrl();
}

void NetworkError::setFailingURLRequest(const URLRequest &request)
{
    // The request is copied into a shared const object, so copies of the error share it.
    m_request = std::make_shared<const URLRequest>(request);
}

void NetworkError::setFailingURLResponse(const URLResponse &response)
{
    m_response = std::make_shared<const URLResponse>(response);
}

QVariantMap NetworkError::archive() const
{
    QVariantMap userInfo;
    // Every QUrl value becomes its fully encoded string; other values go into the archive as they
    // are.
    for (auto it = m_userInfo.begin(); it != m_userInfo.end(); ++it)
        userInfo.insert(it.key(), it.value().metaType().id() == QMetaType::QUrl
                                      ? QVariant(it.value().toUrl().toString(QUrl::FullyEncoded))
                                      : it.value());
    QVariantMap map{{QStringLiteral("domain"), m_domain},
                    {QStringLiteral("code"), m_code},
                    {QStringLiteral("userInfo"), userInfo}};
    if (m_request)
        map.insert(QStringLiteral("request"), m_request->archive());
    if (m_response)
        map.insert(QStringLiteral("response"), m_response->archive());
    return map;
}

NetworkError NetworkError::fromArchive(const QVariantMap &archive)
{
    QVariantMap userInfo = archive.value(QStringLiteral("userInfo")).toMap();
    const QString urlKey = QLatin1String(NSURLErrorFailingURLErrorKey);
    // Only the failing-URL key is turned back into a QUrl; any other URL values stay strings.
    if (userInfo.contains(urlKey))
        userInfo.insert(urlKey, QUrl(userInfo.value(urlKey).toString()));
    NetworkError error(archive.value(QStringLiteral("domain")).toString(),
                       archive.value(QStringLiteral("code")).toInt(), userInfo);
    if (archive.contains(QStringLiteral("request")))
        error.setFailingURLRequest(URLRequest::fromArchive(archive.value(QStringLiteral("request")).toMap()));
    if (archive.contains(QStringLiteral("response")))
        error.setFailingURLResponse(URLResponse::fromArchive(archive.value(QStringLiteral("response")).toMap()));
    return error;
}
