#include "URLCache.h"

#include "URLRequest.h"

#include <QMutexLocker>

namespace {
bool forbidsStoring(const QString &cacheControl)
{
    return cacheControl.contains(QLatin1String("no-store"), Qt::CaseInsensitive);
}

qint64 sizeOf(const CachedURLResponse &cached)
{
    return cached.data.size();
}
} // namespace

URLCache::URLCache(qint64 memoryCapacity)
    : m_capacity(memoryCapacity)
{ }

URLCache &URLCache::sharedURLCache()
{
    static URLCache cache;
    return cache;
}

std::optional<QUrl> URLCache::keyFor(const URLRequest &request)
{
    if (request.HTTPMethod().compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0
        || request.url().isEmpty())
        return std::nullopt;
    return request.url().adjusted(QUrl::RemoveFragment);
}

std::optional<CachedURLResponse> URLCache::proposedCachedResponse(const URLRequest &request,
                                                                  const URLResponse &response,
                                                                  const QByteArray &data,
                                                                  bool authenticated)
{
    if (!keyFor(request) || !response.isHTTP() || response.statusCode() != 200)
        return std::nullopt;
    if (authenticated || !request.valueForHTTPHeaderField(QStringLiteral("Authorization")).isEmpty()
        || !request.url().userName().isEmpty())
        return std::nullopt;
    if (forbidsStoring(request.valueForHTTPHeaderField(QStringLiteral("Cache-Control")))
        || forbidsStoring(response.valueForHeader(QStringLiteral("Cache-Control"))))
        return std::nullopt;
    return CachedURLResponse {response, data, QDateTime::currentDateTimeUtc()};
}

std::optional<CachedURLResponse> URLCache::cachedResponseForRequest(const URLRequest &request) const
{
    const std::optional<QUrl> key = keyFor(request);
    if (!key)
        return std::nullopt;
    QMutexLocker locker(&m_mutex);
    const auto found = m_entries.constFind(*key);
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

void URLCache::storeCachedResponse(const CachedURLResponse &cachedResponse,
                                   const URLRequest &request)
{
    const std::optional<QUrl> key = keyFor(request);
    if (!key)
        return;
    removeCachedResponseForRequest(request);
    const qint64 size = sizeOf(cachedResponse);
    if (size * 20 > m_capacity)
        return;
    QMutexLocker locker(&m_mutex);
    while (m_usage + size > m_capacity && !m_order.isEmpty()) {
        const QUrl oldest = m_order.takeFirst();
        m_usage -= sizeOf(m_entries.take(oldest));
    }
    m_entries.insert(*key, cachedResponse);
    m_order.append(*key);
    m_usage += size;
}

void URLCache::removeCachedResponseForRequest(const URLRequest &request)
{
    const std::optional<QUrl> key = keyFor(request);
    if (!key)
        return;
    QMutexLocker locker(&m_mutex);
    const auto found = m_entries.find(*key);
    if (found == m_entries.end())
        return;
    m_usage -= sizeOf(*found);
    m_entries.erase(found);
    m_order.removeOne(*key);
}

void URLCache::removeAllCachedResponses()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
    m_order.clear();
    m_usage = 0;
}

qint64 URLCache::currentMemoryUsage() const
{
    QMutexLocker locker(&m_mutex);
    return m_usage;
}
