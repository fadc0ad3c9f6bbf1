#include "ZVBRAFNetworking.h"
#include "ZVBRAFURLConnectionOperation.h"

#include "HttpTestSupport.h"
#include "LocalHttpServer.h"
#include "NotificationCenter.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtTest/QTest>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<ZVBRAFURLConnectionOperation> operationFor(const QUrl &url)
{
    return std::make_shared<ZVBRAFURLConnectionOperation>(URLRequest(url));
}

bool runToEnd(const std::shared_ptr<ZVBRAFURLConnectionOperation> &operation)
{
    operation->start();
    return waitUntil([&]() { return operation->isFinished(); });
}

// Keeps the network thread busy until released, so that work queued for it waits.
class NetworkThreadBlocker
{
public:
    NetworkThreadBlocker()
        : m_context(new QObject)
    {
        m_context->moveToThread(ZVBRAFURLConnectionOperation::networkRequestThread());
        // The semaphores outlive this object: the thread may still be leaving acquire().
        QMetaObject::invokeMethod(
            m_context,
            [started = m_started, release = m_release]() {
                started->release();
                release->acquire();
            },
            Qt::QueuedConnection);
        m_started->acquire();
    }
    ~NetworkThreadBlocker()
    {
        m_release->release();
        m_context->deleteLater();
    }

private:
    QObject *m_context;
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_release = std::make_shared<QSemaphore>();
};

// The server welcomes requests with the user and password ("user:password") and asks the
// others for them.
void askForBasicAuthentication(LocalHttpServer &server, const QByteArray &userAndPassword)
{
    const QByteArray good = "Basic " + userAndPassword.toBase64();
    server.setHandler([good](const RecordedRequest &request) {
        if (request.header("Authorization") == good)
            return CannedResponse::text("welcome");
        CannedResponse refusal = CannedResponse::text("who?", "text/plain", 401);
        refusal.headers.append(
            {QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"shop\"")});
        return refusal;
    });
}

} // namespace

TEST(URLConnectionOperation, LoadsABodyAndAnnouncesStartAndFinish)
{
    LocalHttpServer server;
    server.route("/hello", CannedResponse::text("Grüße", "text/plain; charset=utf-8"));
    auto operation = operationFor(server.baseUrl().resolved(QUrl("hello")));
    QStringList announced;
    NotificationCenter::defaultCenter().addObserver(&announced, QString(), [&](const NotificationCenter::Notification &n) {
        if (n.sender == operation.get())
            announced.append(n.name);
    });
    ASSERT_TRUE(runToEnd(operation));
    EXPECT_TRUE(operation->error().isNull());
    ASSERT_TRUE(operation->response().has_value());
    EXPECT_EQ(operation->response()->statusCode(), 200);
    EXPECT_EQ(operation->responseData(), QStringLiteral("Grüße").toUtf8());
    EXPECT_EQ(operation->responseString(), QStringLiteral("Grüße"));
    EXPECT_EQ(operation->totalBytesRead(), operation->responseData().size());
    EXPECT_EQ(operation->state(), ZVBRAFURLConnectionOperation::FinishedState);
    waitUntil([&]() { return announced.size() == 2; });
    EXPECT_EQ(announced, QStringList({ZVBRAFNetworkingOperationDidStartNotification,
                                      ZVBRAFNetworkingOperationDidFinishNotification}));
    NotificationCenter::defaultCenter().removeObserver(&announced);
}

TEST(URLConnectionOperation, ResponseTextFollowsTheCharset)
{
    LocalHttpServer server;
    server.route("/none", CannedResponse::text(QStringLiteral("é").toUtf8(), "text/plain"));
    server.route("/latin", CannedResponse::text(QByteArray("\xE9"), "text/plain; charset=ISO-8859-1"));
    server.route("/unknown", CannedResponse::text(QStringLiteral("é").toUtf8(), "text/plain; charset=x-nonsense"));
    server.route("/broken", CannedResponse::text(QByteArray("\xE9\xFF"), "text/plain; charset=utf-8"));
    const struct
    {
        const char *path;
        QString text;
        QByteArray encoding;
    } cases[] = {
        {"none", QStringLiteral("é"), "UTF-8"},
        {"latin", QStringLiteral("é"), "ISO-8859-1"},
        {"unknown", QStringLiteral("é"), "UTF-8"},
        {"broken", QString(), "UTF-8"},
    };
    for (const auto &c : cases) {
        auto operation = operationFor(server.baseUrl().resolved(QUrl(c.path)));
        ASSERT_TRUE(runToEnd(operation)) << c.path;
        EXPECT_EQ(operation->responseString(), c.text) << c.path;
        EXPECT_EQ(operation->responseString().isNull(), c.text.isNull()) << c.path;
        EXPECT_EQ(operation->responseStringEncoding(), c.encoding) << c.path;
    }
}

TEST(URLConnectionOperation, CancelledBeforeTheNetworkThreadStartsItMakesNoConnection)
{
    LocalHttpServer server;
    server.route("/x", CannedResponse::text("x"));
    auto operation = operationFor(server.baseUrl().resolved(QUrl("x")));
    {
        NetworkThreadBlocker blocker;
        operation->start();
        operation->cancel();
    }
    ASSERT_TRUE(waitUntil([&]() { return operation->isFinished(); }));
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_EQ(operation->error().domain(), NSURLErrorDomain);
    EXPECT_EQ(operation->error().code(), URLErrorCancelled);
    EXPECT_EQ(operation->error().failingURL(), operation->request().url());
    QTest::qWait(50); // a connection attempt, if wrongly made, would arrive by now
    EXPECT_EQ(server.connectionCount, 0);
}

TEST(URLConnectionOperation, CancellingAWaitingTransferFinishesWithTheCancelledError)
{
    LocalHttpServer server;
    CannedResponse held = CannedResponse::text("late");
    held.hold = true;
    server.route("/slow", held);
    auto operation = operationFor(server.baseUrl().resolved(QUrl("slow")));
    operation->start();
    ASSERT_TRUE(waitUntil([&]() { return server.requests.size() == 1; }));
    operation->cancel();
    ASSERT_TRUE(waitUntil([&]() { return operation->isFinished(); }));
    EXPECT_EQ(operation->error().code(), URLErrorCancelled);
    EXPECT_FALSE(operation->response().has_value());
}

TEST(URLConnectionOperation, TransportFailuresMapToURLErrors)
{
    quint16 closedPort = 0;
    {
        LocalHttpServer probe;
        closedPort = probe.port();
    }
    LocalHttpServer server;
    CannedResponse held = CannedResponse::text("late");
    held.hold = true;
    server.route("/slow", held);

    URLRequest timing(server.baseUrl().resolved(QUrl("slow")));
    timing.setTimeoutInterval(0.2);
    const struct
    {
        const char *name;
        URLRequest request;
        int code;
    } cases[] = {
        {"refused", URLRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort))),
         URLErrorCannotConnectToHost},
        {"unsupported scheme", URLRequest(QUrl("gopher://127.0.0.1/")), URLErrorUnsupportedURL},
        {"stalled", timing, URLErrorTimedOut},
    };
    for (const auto &c : cases) {
        auto operation = std::make_shared<ZVBRAFURLConnectionOperation>(c.request);
        ASSERT_TRUE(runToEnd(operation)) << c.name;
        EXPECT_EQ(operation->error().domain(), NSURLErrorDomain) << c.name;
        EXPECT_EQ(operation->error().code(), c.code)
            << c.name << ": " << operation->error().localizedDescription().toStdString();
        EXPECT_FALSE(operation->error().localizedDescription().isEmpty()) << c.name;
    }
}

TEST(URLConnectionOperation, HTTPErrorStatusesAreResponsesNotFailures)
{
    LocalHttpServer server;
    server.route("/missing", CannedResponse::text("no such thing", "text/plain", 404));
    auto operation = operationFor(server.baseUrl().resolved(QUrl("missing")));
    ASSERT_TRUE(runToEnd(operation));
    EXPECT_TRUE(operation->error().isNull());
    EXPECT_EQ(operation->response()->statusCode(), 404);
    EXPECT_EQ(operation->responseData(), "no such thing");
}

TEST(URLConnectionOperation, StateChangesFollowTheRules)
{
    LocalHttpServer server;
    server.route("/x", CannedResponse::text("x"));
    auto operation = operationFor(server.baseUrl().resolved(QUrl("x")));
    operation->resume(); // not paused: nothing
    EXPECT_EQ(operation->state(), ZVBRAFURLConnectionOperation::ReadyState);
    operation->pause();
    EXPECT_TRUE(operation->isPaused());
    operation->start(); // paused: nothing
    EXPECT_TRUE(operation->isPaused());
    operation->resume();
    ASSERT_TRUE(waitUntil([&]() { return operation->isFinished(); }));
    EXPECT_EQ(operation->responseData(), "x");
    operation->start();
    operation->pause();
    operation->resume();
    operation->cancel();
    EXPECT_EQ(operation->state(), ZVBRAFURLConnectionOperation::FinishedState);
    EXPECT_FALSE(operation->isCancelled()) << "a finished operation cannot be cancelled";
    EXPECT_EQ(server.requests.size(), 1);
}

TEST(URLConnectionOperation, AResumedTransferStartsTheBodyAfresh)
{
    LocalHttpServer server;
    const QByteArray body = QByteArray(2000, 'a') + QByteArray(2000, 'b');
    server.setHandler([&](const RecordedRequest &) {
        CannedResponse answer = CannedResponse::text(body, "application/octet-stream");
        if (server.requests.size() == 1)
            answer.partialBytes = 1000;
        return answer;
    });
    auto operation = operationFor(server.baseUrl().resolved(QUrl("file")));
    operation->start();
    ASSERT_TRUE(waitUntil([&]() { return operation->totalBytesRead() >= 1000; }));
    operation->pause();
    operation->resume();
    ASSERT_TRUE(waitUntil([&]() { return operation->isFinished(); }));
    server.releaseHeld();
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[1].header("Range").isEmpty()) << "only the HTTP operation asks for a range";
    EXPECT_TRUE(operation->error().isNull());
    EXPECT_TRUE(operation->responseData() == body)
        << "what the first transfer read is dropped, not repeated: " << operation->responseData().size() << " bytes";
    EXPECT_EQ(operation->totalBytesRead(), body.size());
}

TEST(URLConnectionOperation, ProgressIsReportedOnTheMainThread)
{
    LocalHttpServer server;
    server.route("/big", CannedResponse::text(QByteArray(200000, 'b'), "application/octet-stream"));
    URLRequest request(server.baseUrl().resolved(QUrl("big")));
    request.setHTTPMethod("POST");
    request.setHTTPBody(QByteArray(100000, 'u'));
    auto operation = std::make_shared<ZVBRAFURLConnectionOperation>(request);
    qint64 downloaded = 0, lastTotal = 0, expected = 0, uploaded = 0;
    bool allOnMain = true;
    operation->setDownloadProgressBlock([&](quint64 now, qint64 total, qint64 expectedTotal) {
        allOnMain = allOnMain && QThread::currentThread() == qApp->thread();
        downloaded += qint64(now);
        lastTotal = total;
        expected = expectedTotal;
    });
    operation->setUploadProgressBlock([&](qint64 now, qint64, qint64) {
        allOnMain = allOnMain && QThread::currentThread() == qApp->thread();
        uploaded += now;
    });
    ASSERT_TRUE(runToEnd(operation));
    ASSERT_TRUE(waitUntil([&]() { return downloaded == 200000 && uploaded == 100000; }));
    EXPECT_EQ(lastTotal, 200000);
    EXPECT_EQ(expected, 200000);
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(server.requests.first().body.size(), 100000);
}

TEST(URLConnectionOperation, CredentialAnswersTheFirstChallengeOnly)
{
    const struct
    {
        const char *name;
        URLCredential credential;
        int status;
    } cases[] = {
        {"right credential", URLCredential("ann", "secret"), 200},
        {"wrong credential", URLCredential("ann", "guess"), 401},
        {"no credential", URLCredential(), 401},
    };
    for (const auto &c : cases) {
        // A server of its own each time: the transport remembers a password that worked.
        LocalHttpServer server;
        askForBasicAuthentication(server, "ann:secret");
        auto operation = operationFor(server.baseUrl().resolved(QUrl("private")));
        operation->setCredential(c.credential);
        ASSERT_TRUE(runToEnd(operation)) << c.name;
        EXPECT_TRUE(operation->error().isNull()) << c.name;
        ASSERT_TRUE(operation->response().has_value()) << c.name;
        EXPECT_EQ(operation->response()->statusCode(), c.status) << c.name;
    }
}

TEST(URLConnectionOperation, TheTransportsCredentialStorageServesOnlyOperationsThatUseIt)
{
    LocalHttpServer server;
    askForBasicAuthentication(server, "ann:secret");
    const QUrl url = server.baseUrl().resolved(QUrl("private"));
    auto first = operationFor(url);
    EXPECT_TRUE(first->shouldUseCredentialStorage()) << "used unless told otherwise";
    first->setCredential(URLCredential("ann", "secret"));
    ASSERT_TRUE(runToEnd(first));
    ASSERT_EQ(first->response()->statusCode(), 200);

    const struct
    {
        const char *name;
        bool useStorage;
        URLCredential credential;
        int status;
    } cases[] = {
        {"storage used, no credential of its own", true, URLCredential(), 200},
        {"storage not used, no credential of its own", false, URLCredential(), 401},
        {"storage not used, its own credential", false, URLCredential("ann", "secret"), 200},
    };
    for (const auto &c : cases) {
        auto operation = operationFor(url);
        operation->setShouldUseCredentialStorage(c.useStorage);
        operation->setCredential(c.credential);
        ASSERT_TRUE(runToEnd(operation)) << c.name;
        ASSERT_TRUE(operation->response().has_value()) << c.name;
        EXPECT_EQ(operation->response()->statusCode(), c.status) << c.name;
    }
}

// After ann signed in, bob's operation still asks as bob: the transport's remembered
// credential is not sent in place of (or before) the operation's own.
TEST(URLConnectionOperation, TheOperationsOwnCredentialGoesBeforeARememberedOne)
{
    const QByteArray ann = "Basic " + QByteArray("ann:secret").toBase64();
    const QByteArray bob = "Basic " + QByteArray("bob:nope").toBase64();
    for (const bool keepAlive : {false, true}) {
        LocalHttpServer server;
        server.keepAlive = keepAlive;
        askForBasicAuthentication(server, "ann:secret");
        const QUrl url = server.baseUrl().resolved(QUrl("private"));
        auto first = operationFor(url);
        first->setCredential(URLCredential("ann", "secret"));
        ASSERT_TRUE(runToEnd(first)) << keepAlive;
        ASSERT_EQ(first->response()->statusCode(), 200) << keepAlive;

        const qsizetype before = server.requests.size();
        auto second = operationFor(url);
        second->setCredential(URLCredential("bob", "nope"));
        ASSERT_TRUE(runToEnd(second)) << keepAlive;
        ASSERT_TRUE(second->response().has_value()) << keepAlive;
        EXPECT_EQ(second->response()->statusCode(), 401) << keepAlive << ": bob is refused, not let in as ann";
        QList<QByteArray> sent;
        for (qsizetype i = before; i < server.requests.size(); ++i) {
            if (const QByteArray header = server.requests.at(i).header("Authorization"); !header.isEmpty())
                sent << header;
        }
        ASSERT_FALSE(sent.isEmpty()) << keepAlive;
        EXPECT_EQ(sent.first(), bob) << keepAlive;
        EXPECT_FALSE(sent.contains(ann)) << keepAlive;
    }
}

// The cache serves whoever asks next for the URL, so what a credential was let see stays out.
TEST(URLConnectionOperation, AnswersGivenToACredentialAreNotCached)
{
    LocalHttpServer server;
    askForBasicAuthentication(server, "ann:secret");
    const QUrl url = server.baseUrl().resolved(QUrl("private"));
    URLCache &cache = URLCache::sharedURLCache();
    cache.removeAllCachedResponses();
    const auto withHeader = [&](const QByteArray &userAndPassword) {
        URLRequest request(url);
        request.setValue(QString::fromLatin1("Basic " + userAndPassword.toBase64()), QStringLiteral("Authorization"));
        return request;
    };

    const struct
    {
        const char *name;
        URLRequest request;
        URLCredential credential;
    } cases[] = {
        {"its own credential", URLRequest(url), URLCredential("ann", "secret")},
        {"a credential in the request", withHeader("ann:secret"), URLCredential()},
        {"the transport's remembered credential", URLRequest(url), URLCredential()},
    };
    for (const auto &c : cases) {
        auto operation = std::make_shared<ZVBRAFURLConnectionOperation>(c.request);
        operation->setCredential(c.credential);
        ASSERT_TRUE(runToEnd(operation)) << c.name;
        ASSERT_TRUE(operation->response().has_value()) << c.name;
        ASSERT_EQ(operation->response()->statusCode(), 200) << c.name;
        EXPECT_FALSE(cache.cachedResponseForRequest(URLRequest(url))) << c.name;
        EXPECT_FALSE(cache.cachedResponseForRequest(withHeader("bob:nope"))) << c.name;
    }
    cache.removeAllCachedResponses();
}

TEST(URLConnectionOperation, AnswersAreCachedAsTheCacheBlockOrTheRuleDecides)
{
    LocalHttpServer server;
    server.route("/plain", CannedResponse::text("plain"));
    CannedResponse private_ = CannedResponse::text("private");
    private_.headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    server.route("/private", private_);
    server.route("/missing", CannedResponse::text("gone", "text/plain", 404));
    server.route("/blocked", CannedResponse::text("blocked"));
    server.route("/changed", CannedResponse::text("as sent"));
    URLCache &cache = URLCache::sharedURLCache();
    cache.removeAllCachedResponses();

    QByteArray proposedData;
    const struct
    {
        const char *path;
        const char *method;
        ZVBRAFURLConnectionOperation::CacheResponseBlock block;
        std::optional<QByteArray> cached;
    } cases[] = {
        {"plain", "GET", {}, QByteArray("plain")},
        {"plain", "POST", {}, std::nullopt},
        {"private", "GET", {}, std::nullopt},
        {"missing", "GET", {}, std::nullopt},
        {"blocked", "GET",
         [&](ZVBRAFURLConnectionOperation &,
             const CachedURLResponse &proposed) -> std::optional<CachedURLResponse> {
             proposedData = proposed.data;
             return std::nullopt;
         },
         std::nullopt},
        {"changed", "GET",
         [](ZVBRAFURLConnectionOperation &,
            const CachedURLResponse &proposed) -> std::optional<CachedURLResponse> {
             CachedURLResponse kept = proposed;
             kept.data = "as kept";
             return kept;
         },
         QByteArray("as kept")},
    };
    for (const auto &c : cases) {
        URLRequest request(server.baseUrl().resolved(QUrl(QString::fromLatin1(c.path))));
        request.setHTTPMethod(QString::fromLatin1(c.method));
        cache.removeCachedResponseForRequest(URLRequest(request.url()));
        auto operation = std::make_shared<ZVBRAFURLConnectionOperation>(request);
        if (c.block)
            operation->setCacheResponseBlock(c.block);
        ASSERT_TRUE(runToEnd(operation)) << c.path;
        const auto cached = cache.cachedResponseForRequest(URLRequest(request.url()));
        ASSERT_EQ(cached.has_value(), c.cached.has_value()) << c.path << " " << c.method;
        if (cached) {
            EXPECT_EQ(cached->data, *c.cached) << c.path;
            EXPECT_EQ(cached->response.statusCode(), 200) << c.path;
        }
    }
    EXPECT_EQ(proposedData, "blocked") << "the block is offered the answer as it came";
    cache.removeAllCachedResponses();
}

TEST(URLConnectionOperation, TheCacheKeepsTheNewestWithinItsCapacity)
{
    URLCache cache(200);
    const auto store = [&](const char *path, int size) {
        const URLRequest request(
            QUrl(QStringLiteral("http://127.0.0.1/%1").arg(QLatin1String(path))));
        cache.storeCachedResponse(
            CachedURLResponse {URLResponse(request.url(), 200, {}), QByteArray(size, 'x'), {}},
            request);
        return request;
    };
    const URLRequest a = store("a", 6);
    const URLRequest b = store("b", 6);
    EXPECT_EQ(cache.currentMemoryUsage(), 12);
    const URLRequest big = store("big", 11); // more than a twentieth of the capacity
    EXPECT_FALSE(cache.cachedResponseForRequest(big));
    for (int i = 0; i < 40; ++i)
        store(QByteArray::number(i).constData(), 6);
    EXPECT_FALSE(cache.cachedResponseForRequest(a)) << "the oldest went first";
    EXPECT_LE(cache.currentMemoryUsage(), 200);
    URLRequest post(a.url());
    post.setHTTPMethod(QStringLiteral("POST"));
    EXPECT_FALSE(cache.cachedResponseForRequest(post));
}

TEST(URLConnectionOperation, RedirectsAreFollowedUnlessTheRedirectBlockDeclines)
{
    LocalHttpServer server;
    CannedResponse moved = CannedResponse::text("moved");
    moved.status = 302;
    moved.headers.append({QByteArray("Location"), QByteArray("/target")});
    server.route("/old", moved);
    server.route("/target", CannedResponse::text("arrived"));

    auto followed = operationFor(server.baseUrl().resolved(QUrl("old")));
    ASSERT_TRUE(runToEnd(followed));
    EXPECT_EQ(followed->responseData(), "arrived");

    auto declined = operationFor(server.baseUrl().resolved(QUrl("old")));
    QUrl proposedUrl;
    declined->setRedirectResponseBlock([&](ZVBRAFURLConnectionOperation &, const URLRequest &proposed,
                                           const URLResponse &redirect) -> std::optional<URLRequest> {
        proposedUrl = proposed.url();
        EXPECT_EQ(redirect.statusCode(), 302);
        return std::nullopt;
    });
    ASSERT_TRUE(runToEnd(declined));
    EXPECT_EQ(declined->response()->statusCode(), 302);
    EXPECT_EQ(declined->responseData(), "moved");
    EXPECT_EQ(proposedUrl, server.baseUrl().resolved(QUrl("target")));

    auto rerouted = operationFor(server.baseUrl().resolved(QUrl("old")));
    rerouted->setRedirectResponseBlock([&](ZVBRAFURLConnectionOperation &, const URLRequest &proposed,
                                           const URLResponse &) -> std::optional<URLRequest> {
        return proposed;
    });
    ASSERT_TRUE(runToEnd(rerouted));
    EXPECT_EQ(rerouted->responseData(), "arrived");
}

TEST(URLConnectionOperation, ArchivesAsReadyUnlessFinished)
{
    LocalHttpServer server;
    CannedResponse held = CannedResponse::text("late");
    held.hold = true;
    server.route("/slow", held);
    server.route("/x", CannedResponse::text("x"));

    auto executing = operationFor(server.baseUrl().resolved(QUrl("slow")));
    executing->start();
    ASSERT_TRUE(waitUntil([&]() { return server.requests.size() == 1; }));
    const QVariantMap archive = executing->archive();
    auto restored = ZVBRAFURLConnectionOperation::operationFromArchive(archive);
    EXPECT_EQ(restored->state(), ZVBRAFURLConnectionOperation::ReadyState);
    EXPECT_EQ(restored->request().url(), executing->request().url());

    auto finished = operationFor(server.baseUrl().resolved(QUrl("x")));
    finished->setAllowsInvalidSSLCertificate(true);
    ASSERT_TRUE(runToEnd(finished));
    auto again = ZVBRAFURLConnectionOperation::operationFromArchive(finished->archive());
    EXPECT_TRUE(again->isFinished());
    EXPECT_EQ(again->responseData(), "x");
    EXPECT_EQ(again->response()->statusCode(), 200);
    EXPECT_EQ(again->response()->MIMEType(), "text/plain");
    EXPECT_TRUE(again->allowsInvalidSSLCertificate());
}

TEST(URLConnectionOperation, CopiesKeepBlocksAndCertificatePolicyOnly)
{
    auto operation = operationFor(QUrl("http://127.0.0.1:9/x"));
    int calls = 0;
    operation->setDownloadProgressBlock([&](quint64, qint64, qint64) { ++calls; });
    operation->setAllowsInvalidSSLCertificate(true);
    operation->setCredential(URLCredential("u", "p"));
    operation->setSSLPinningMode(AFSSLPinningModeCertificate);
    operation->setCompletionBlock([]() {});
    auto copy = operation->copy();
    EXPECT_EQ(copy->request().url(), operation->request().url());
    EXPECT_TRUE(copy->allowsInvalidSSLCertificate());
    EXPECT_TRUE(copy->credential().isNull());
    EXPECT_EQ(copy->SSLPinningMode(), AFSSLPinningModeNone);
    EXPECT_FALSE(bool(copy->completionBlock()));
    EXPECT_EQ(copy->state(), ZVBRAFURLConnectionOperation::ReadyState);
    EXPECT_TRUE(copy->description().contains("state: isReady, cancelled: NO request:"));

    // The blocks came along: a copy run against a server calls the cache block it was given.
    LocalHttpServer server;
    server.route("/x", CannedResponse::text("x"));
    int cacheCalls = 0;
    auto served = operationFor(server.baseUrl().resolved(QUrl("x")));
    served->setCacheResponseBlock([&](ZVBRAFURLConnectionOperation &, const CachedURLResponse &) {
        ++cacheCalls;
        return std::optional<CachedURLResponse>();
    });
    ASSERT_TRUE(runToEnd(served->copy()));
    EXPECT_EQ(cacheCalls, 1);
}
