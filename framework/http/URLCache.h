#pragma once

#include "URLResponse.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QUrl>
#include <optional>

class URLRequest;

// A response kept for later use: what the server answered and the body that came with it.
struct CachedURLResponse
{
    URLResponse response;
    QByteArray data;
    QDateTime storedAt;
};

// The process's store of cached responses, kept in memory by request (GET requests only, by
// URL). Whole; the oldest entries go first when it is full, and a response larger than a
// twentieth of it is not kept. Thread-safe: connections store from the network thread.
// Shared by every user of the process, so an answer given to a credential is never kept:
// the next request for the URL may come with another one.
class URLCache
{
public:
    explicit URLCache(qint64 memoryCapacity = 4 * 1024 * 1024);

    static URLCache &sharedURLCache();

    // The response an answer to the request would be cached as: a GET answered 200 over HTTP
    // that neither side asked not to store ("Cache-Control: no-store"), made without a
    // credential (none in the request's "Authorization" or its URL, and `authenticated`
    // false: none sent for it otherwise). None otherwise.
    static std::optional<CachedURLResponse> proposedCachedResponse(const URLRequest &request,
                                                                   const URLResponse &response,
                                                                   const QByteArray &data,
                                                                   bool authenticated = false);

    std::optional<CachedURLResponse> cachedResponseForRequest(const URLRequest &request) const;
    void storeCachedResponse(const CachedURLResponse &cachedResponse, const URLRequest &request);
    void removeCachedResponseForRequest(const URLRequest &request);
    void removeAllCachedResponses();
    qint64 memoryCapacity() const { return m_capacity; }
    qint64 currentMemoryUsage() const;

private:
    static std::optional<QUrl> keyFor(const URLRequest &request);

    const qint64 m_capacity;
    mutable QMutex m_mutex;
    QHash<QUrl, CachedURLResponse> m_entries;
    QList<QUrl> m_order; // oldest first
    qint64 m_usage = 0;
};
