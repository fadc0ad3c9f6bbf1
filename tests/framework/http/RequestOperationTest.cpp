/*
 * Drives HTTP request operations against a local test server and checks what their completion
 * blocks report. Each test routes a path to a canned answer with a chosen status, headers and
 * body, starts an operation for it, and waits with waitUntil until a block has run or the
 * operation has finished. It then inspects the captured Outcome, the operation's own accessors and
 * the requests the server recorded. The small subclasses register their own HTTPOperationClass
 * with a parent, so accepted status codes and content types can differ from class to class. The
 * tests cover status and content-type checks, text encodings, pausing and resuming with byte
 * ranges, callback queues, downloads into files, and redirects.
 */
#include "ZVBRAFHTTPRequestOperation.h"
#include "ZVBRAFNetworking.h"

#include "FileSizeLimit.h"
#include "HttpTestSupport.h"
#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <mutex>

namespace {

// A class of the family, made for widening its accepted codes without touching others'.
class WideningOperation : public ZVBRAFHTTPRequestOperation
{
public:
    using ZVBRAFHTTPRequestOperation::ZVBRAFHTTPRequestOperation;
    // Returns a function-local static descriptor built on the first call, with the base class as
    // parent and a factory that makes a WideningOperation. The status-code and content-type slots
    // are left as nullopt, and the tests below expect such a class to accept whatever its parent
    // accepts.
    static const HTTPOperationClass &staticClass()
    {
        static const HTTPOperationClass cls({QStringLiteral("WideningTestOperation"),
                                             &ZVBRAFHTTPRequestOperation::staticClass(),
                                             [](const URLRequest &r) { return std::make_shared<WideningOperation>(r); },
                                             std::nullopt,
                                             std::nullopt,
                                             {}});
        return cls;
    }
    // Overriding operationClass is what lets the operation find this descriptor, so status codes
    // added to WideningOperation::staticClass() apply to operations of this type.
    const HTTPOperationClass &operationClass() const override { return staticClass(); }
};

// Its descriptor names WideningOperation's as parent, so it takes up codes added there. Codes
// added to it stay out of the parent's set, as the widening test checks.
class WideningChild : public WideningOperation
{
public:
    using WideningOperation::WideningOperation;
    static const HTTPOperationClass &staticClass()
    {
        static const HTTPOperationClass cls({QStringLiteral("WideningTestChild"),
                                             &WideningOperation::staticClass(),
                                             [](const URLRequest &r) { return std::make_shared<WideningChild>(r); },
                                             std::nullopt,
                                             std::nullopt,
                                             {}});
        return cls;
    }
    const HTTPOperationClass &operationClass() const override { return staticClass(); }
};

// Accepts only binary bodies.
class BinaryOperation : public ZVBRAFHTTPRequestOperation
{
public:
    using ZVBRAFHTTPRequestOperation::ZVBRAFHTTPRequestOperation;
    // The content-type slot holds the one accepted type. canProcessRequest then requires an Accept
    // header that names it, and an answer whose body has another type fails.
    static const HTTPOperationClass &staticClass()
    {
        static const HTTPOperationClass cls({QStringLiteral("BinaryTestOperation"),
                                             &ZVBRAFHTTPRequestOperation::staticClass(),
                                             [](const URLRequest &r) { return std::make_shared<BinaryOperation>(r); },
                                             std::nullopt,
                                             HTTPOperationClass::ContentTypes({QStringLiteral("application/octet-stream")}),
                                             {}});
        return cls;
    }
    const HTTPOperationClass &operationClass() const override { return staticClass(); }
};

// Records which completion block ran, what it received and on which thread it ran; both flags stay
// false until one block runs.
struct Outcome
{
    bool succeeded = false;
    bool failed = false;
    QVariant object;
    NetworkError error;
    QThread *thread = nullptr;
};

// Installs both completion blocks, starts the operation and blocks until one of them has run, then
// returns a copy of the outcome. The result of waitUntil is not checked, so if neither block ran,
// the caller gets an outcome with both flags false and its expectations report that.
template<class Op>
Outcome run(const std::shared_ptr<Op> &operation)
{
    // The completion may run on another thread (a chosen callback queue): the outcome is
    // written and read under a lock, so the waiting test never sees it half written.
    struct Shared
    {
        std::mutex mutex;
        Outcome outcome;
    };
    // Both blocks capture the shared_ptr, so the state outlives this function even if a block runs
    // late on another thread.
    auto shared = std::make_shared<Shared>();
    operation->setCompletionBlockWithSuccess(
        [shared](ZVBRAFHTTPRequestOperation &, const QVariant &object) {
            const std::lock_guard lock(shared->mutex);
            shared->outcome.succeeded = true;
            shared->outcome.object = object;
            shared->outcome.thread = QThread::currentThread();
        },
        [shared](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
            const std::lock_guard lock(shared->mutex);
            shared->outcome.failed = true;
            shared->outcome.error = error;
            shared->outcome.thread = QThread::currentThread();
        });
    operation->start();
    waitUntil([&]() {
        const std::lock_guard lock(shared->mutex);
        return shared->outcome.succeeded || shared->outcome.failed;
    });
    // The copy is taken under the lock, so it matches whatever the block wrote in full.
    const std::lock_guard lock(shared->mutex);
    return shared->outcome;
}

// Resolves path against the server's base URL, so the base plus "404" gives the base's /404, and
// makes an operation of type Op for that request. Op defaults to the base class.
template<class Op = ZVBRAFHTTPRequestOperation>
std::shared_ptr<Op> operationFor(const LocalHttpServer &server, const char *path)
{
    return std::make_shared<Op>(URLRequest(server.baseUrl().resolved(QUrl(path))));
}

} // namespace

// The handler answers each path with its own number as the status. For example, /304 answers 304
// with the body "body of /304", so one server covers every case of the accepted range 200-299.
TEST(HTTPRequestOperation, StatusCodesOutsideTheAcceptedRangeFail)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &request) {
        // mid(1) drops the leading slash: "/404".mid(1).toInt() gives 404.
        return CannedResponse::text("body of " + request.path(), "text/plain",
                                    request.path().mid(1).toInt());
    });
    const struct
    {
        const char *path;
        bool succeeds;
    } cases[] = {{"200", true}, {"201", true}, {"299", true}, {"304", false}, {"404", false}, {"500", false}};
    for (const auto &c : cases) {
        const Outcome outcome = run(operationFor(server, c.path));
        EXPECT_EQ(outcome.succeeded, c.succeeds) << c.path;
        // No callback queue is set, so both blocks are expected on the application's main thread.
        EXPECT_EQ(outcome.thread, qApp->thread()) << c.path << ": callbacks on the main thread";
        if (c.succeeds) {
            EXPECT_EQ(outcome.object.toByteArray(), QByteArray("body of /") + c.path) << c.path;
            continue;
        }
        EXPECT_EQ(outcome.error.domain(), ZVBRAFNetworkingErrorDomain) << c.path;
        EXPECT_EQ(outcome.error.code(), URLErrorBadServerResponse) << c.path;
        // The description gives the accepted set in compact form and then the status actually
        // received.
        EXPECT_EQ(outcome.error.localizedDescription(),
                  QStringLiteral("Expected status code in (200-299), got %1").arg(c.path))
            << c.path;
        // A 304 carries no body.
        EXPECT_EQ(outcome.error.localizedRecoverySuggestion(),
                  QByteArray(c.path) == "304" ? QString() : QStringLiteral("body of /%1").arg(c.path))
            << c.path;
        // This is an ASSERT rather than an EXPECT so that the next line never dereferences a null
        // response.
        ASSERT_NE(outcome.error.failingURLResponse(), nullptr) << c.path;
        EXPECT_EQ(outcome.error.failingURLResponse()->statusCode(), QByteArray(c.path).toInt()) << c.path;
        EXPECT_EQ(outcome.error.failingURL(), server.baseUrl().resolved(QUrl(c.path))) << c.path;
    }
}

// The descriptors are static and last for the whole test program, so after this test
// WideningOperation and its child still accept the codes added here.
TEST(HTTPRequestOperation, WidenedStatusCodesApplyToTheClassAndItsChildrenOnly)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &request) {
        return CannedResponse::text("x", "text/plain", request.path().mid(1).toInt());
    });
    // The code is added on WideningOperation's class, so it and its child accept 304 while the
    // base class still refuses it.
    WideningOperation::staticClass().addAcceptableStatusCodes({304});
    EXPECT_TRUE(run(operationFor<WideningOperation>(server, "304")).succeeded);
    EXPECT_TRUE(run(operationFor<WideningChild>(server, "304")).succeeded);
    EXPECT_FALSE(run(operationFor<ZVBRAFHTTPRequestOperation>(server, "304")).succeeded);
    const Outcome missing = run(operationFor<WideningOperation>(server, "404"));
    // The error text lists the widened set: the range 200-299 plus 304.
    EXPECT_EQ(missing.error.localizedDescription(), "Expected status code in (200-299,304), got 404");
    // Codes added to the child join those it has from its parent, giving 100, 200-299, 304 and
    // 305. Adjacent 304 and 305 merge into the run 304-305, and the runs come out ordered by
    // number even though 305 was given before 100.
    WideningChild::staticClass().addAcceptableStatusCodes({305, 100});
    EXPECT_EQ(ZVBRAFHTTPRequestOperation::stringFromStatusCodes(*WideningChild::staticClass().acceptableStatusCodes()),
              "100,200-299,304-305");
    // The child's addition leaves the parent's set as it was.
    EXPECT_EQ(ZVBRAFHTTPRequestOperation::stringFromStatusCodes(*WideningOperation::staticClass().acceptableStatusCodes()),
              "200-299,304");
}

// BinaryOperation accepts only application/octet-stream. The answer with no type and the empty
// text/html answer both pass, and only a non-empty text/html body fails with a decoding error.
TEST(HTTPRequestOperation, ContentTypesAreCheckedOnlyWithABody)
{
    LocalHttpServer server;
    server.route("/untyped", CannedResponse::text("bytes", QByteArray()));
    server.route("/html", CannedResponse::text("<p>", "text/html"));
    server.route("/empty-html", CannedResponse::text("", "text/html"));
    const struct
    {
        const char *path;
        bool succeeds;
    } cases[] = {{"untyped", true}, {"html", false}, {"empty-html", true}};
    for (const auto &c : cases) {
        const Outcome outcome = run(operationFor<BinaryOperation>(server, c.path));
        EXPECT_EQ(outcome.succeeded, c.succeeds) << c.path;
        if (!c.succeeds) {
            EXPECT_EQ(outcome.error.code(), URLErrorCannotDecodeContentData) << c.path;
            EXPECT_EQ(outcome.error.localizedDescription(),
                      "Expected content type {(application/octet-stream)}, got text/html")
                << c.path;
        }
    }
}

// A null header gives nullopt rather than an empty set. Parameters after ';', such as q=0.9, and
// surrounding whitespace are dropped, and a header of nothing but separators and a parameter gives
// an empty set.
TEST(HTTPRequestOperation, AcceptHeadersListMediaTypes)
{
    EXPECT_FALSE(ZVBRAFContentTypesFromHTTPHeader(QString()).has_value());
    EXPECT_EQ(*ZVBRAFContentTypesFromHTTPHeader("application/json;q=0.9, text/plain"),
              QSet<QString>({"application/json", "text/plain"}));
    EXPECT_EQ(*ZVBRAFContentTypesFromHTTPHeader(" , ;x\n"), QSet<QString>());

    URLRequest plain(QUrl("http://h/x"));
    // The base class sets no content types and claims any request. BinaryOperation claims one only
    // when Accept names its type, and a low weight of q=0.1 still counts.
    EXPECT_TRUE(ZVBRAFHTTPRequestOperation::staticClass().canProcessRequest(plain));
    EXPECT_FALSE(BinaryOperation::staticClass().canProcessRequest(plain));
    plain.setValue("text/html, application/octet-stream;q=0.1", "Accept");
    EXPECT_TRUE(BinaryOperation::staticClass().canProcessRequest(plain));
}

// A lowercase text/ type without a charset decodes as ISO-8859-1, where byte E9 is é. The
// capitalised Text/html and the application type are not taken as text and read as UTF-8, where C3
// A9 is é, so all three give the same string.
TEST(HTTPRequestOperation, TextWithoutACharsetReadsAsLatin1)
{
    LocalHttpServer server;
    server.route("/text", CannedResponse::text("caf\xE9", "text/html"));
    server.route("/Text", CannedResponse::text("caf\xC3\xA9", "Text/html"));
    server.route("/app", CannedResponse::text("caf\xC3\xA9", "application/xhtml+xml"));
    const struct
    {
        const char *path;
        QByteArray encoding;
    } cases[] = {{"text", "ISO-8859-1"}, {"Text", "UTF-8"}, {"app", "UTF-8"}};
    for (const auto &c : cases) {
        auto operation = operationFor(server, c.path);
        // The outcome is ignored here: only the chosen encoding and the decoded string are
        // checked.
        run(operation);
        EXPECT_EQ(operation->responseStringEncoding(), c.encoding) << c.path;
        EXPECT_EQ(operation->responseString(), QStringLiteral("café")) << c.path;
    }
}

TEST(HTTPRequestOperation, PausingAsksOnlyForTheMissingBytesOnResume)
{
    LocalHttpServer server;
    const QByteArray body(4000, 'z');
    // The first answer carries an ETag and stops after 1000 of its 4000 bytes. Any request with a
    // Range header gets the remaining 3000 bytes as a 206 answer whose Content-Range starts at
    // 1000.
    server.setHandler([&](const RecordedRequest &request) {
        if (!request.header("Range").isEmpty()) {
            CannedResponse rest = CannedResponse::text(body.mid(1000), "application/octet-stream", 206);
            rest.headers.append({QByteArray("Content-Range"), QByteArray("bytes 1000-3999/4000")});
            return rest;
        }
        CannedResponse first = CannedResponse::text(body, "application/octet-stream");
        first.headers.append({QByteArray("ETag"), QByteArray("\"v1\"")});
        first.partialBytes = 1000;
        return first;
    });
    auto operation = operationFor(server, "file");
    operation->start();
    // Pausing only once 1000 bytes have arrived fixes the resume offset, so the Range header can
    // be checked exactly.
    ASSERT_TRUE(waitUntil([&]() { return operation->totalBytesRead() >= 1000; }));
    operation->pause();
    EXPECT_TRUE(operation->isPaused());
    operation->resume();
    ASSERT_TRUE(waitUntil([&]() { return operation->isFinished(); }));
    ASSERT_EQ(server.requests.size(), 2);
    // Resuming asks for byte 1000 to the end and sends the stored ETag in If-Range, so under HTTP
    // the server sends only the rest if the resource is unchanged.
    EXPECT_EQ(server.requests[1].header("Range"), "bytes=1000-");
    EXPECT_EQ(server.requests[1].header("If-Range"), "\"v1\"");
    // The 1000 bytes kept before the pause and the 3000 received after it join to the original
    // 4000.
    EXPECT_EQ(operation->responseData(), body);
    server.releaseHeld();
}

TEST(HTTPRequestOperation, AResumedTransferTakesOnlyAnAnswerThatFitsWhatWasRead)
{
    // The body cycles through a-z rather than repeating one byte, so bytes from the wrong offset
    // differ. body[1000] is 'm' (1000 % 26 = 12) while body[1500] is 's' (1500 % 26 = 18).
    const QByteArray body = [] {
        QByteArray bytes;
        for (int i = 0; i < 4000; ++i)
            bytes.append(char('a' + i % 26));
        return bytes;
    }();
    // What the server answers the range request with.
    const struct
    {
        const char *name;
        int status;
        QByteArray contentRange;
        QByteArray answer;
        bool succeeds;
    } cases[] = {
        {"the rest, from the offset", 206, "bytes 1000-3999/4000", body.mid(1000), true},
        {"Range ignored: the whole body again", 200, "", body, true},
        {"a range from elsewhere", 206, "bytes 0-3999/4000", body, false},
        {"a range from beyond the offset", 206, "bytes 1500-3999/4000", body.mid(1500), false},
        {"a partial answer without its range", 206, "", body.mid(1000), false},
        {"an unsatisfiable range", 416, "bytes */4000", "", false},
        {"no content", 204, "", "", false},
    };
    // Each case runs twice, once keeping the body in memory and once writing it to a file as the
    // output stream.
    for (const bool toFile : {false, true}) {
        for (const auto &c : cases) {
            const std::string name = std::string(c.name) + (toFile ? " (file)" : " (memory)");
            // Each case gets a fresh server, so its recorded requests start empty and the count of
            // two counts only this transfer.
            LocalHttpServer server;
            server.setHandler([&](const RecordedRequest &request) {
                if (!request.header("Range").isEmpty()) {
                    CannedResponse rest = CannedResponse::text(c.answer, "application/octet-stream", c.status);
                    if (!c.contentRange.isEmpty())
                        rest.headers.append({QByteArray("Content-Range"), c.contentRange});
                    return rest;
                }
                CannedResponse first = CannedResponse::text(body, "application/octet-stream");
                first.partialBytes = 1000;
                return first;
            });
            auto operation = operationFor(server, "file");
            QTemporaryDir dir;
            auto file = std::make_shared<QFile>(dir.filePath(QStringLiteral("download")));
            if (toFile)
                operation->setOutputStream(file);
            // The blocks write this local outcome by reference and without a lock. They are
            // expected on the main thread, where waitUntil also reads it, as the first test checks
            // for operations with no callback queue.
            Outcome outcome;
            operation->setCompletionBlockWithSuccess(
                [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { outcome.succeeded = true; },
                [&](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
                    outcome.failed = true;
                    outcome.error = error;
                });
            operation->start();
            // The pause comes only after the first 1000 bytes, so the resume asks from byte 1000
            // in every case.
            ASSERT_TRUE(waitUntil([&]() { return operation->totalBytesRead() >= 1000; })) << name;
            operation->pause();
            operation->resume();
            ASSERT_TRUE(waitUntil([&]() { return outcome.succeeded || outcome.failed; })) << name;
            // Releases what the server still holds for the first, cut-short answer before the
            // server goes out of scope.
            server.releaseHeld();
            ASSERT_EQ(server.requests.size(), 2) << name;
            EXPECT_EQ(server.requests[1].header("Range"), "bytes=1000-") << name;
            QByteArray received = operation->responseData();
            // A download into a file that fails leaves no file where there was none.
            if (toFile)
                received = TestSupport::fileBytes(file->fileName());
            if (c.succeeds) {
                EXPECT_TRUE(outcome.succeeded) << name << ": " << outcome.error.localizedDescription().toStdString();
                EXPECT_TRUE(received == body) << name << ": " << received.size() << " bytes";
                // totalBytesRead covers the whole body, the 1000 bytes read before the pause
                // included, so it ends at 4000 whether the answer was a 206 rest or a 200 restart.
                EXPECT_EQ(operation->totalBytesRead(), body.size()) << name;
            } else {
                EXPECT_TRUE(outcome.failed) << name;
                EXPECT_EQ(outcome.error.domain(), ZVBRAFNetworkingErrorDomain) << name;
                EXPECT_EQ(outcome.error.code(), URLErrorBadServerResponse) << name;
                // On failure, whatever bytes the memory buffer or the file hold must not equal the
                // full body.
                EXPECT_FALSE(received == body) << name << ": reported as the body all the same";
            }
        }
    }
}

// A QObject moved to a worker thread serves as the callback queue. Both the success for /ok and
// the failure for the 500 at /bad must then run on that thread, which is why run guards its
// outcome with a lock.
TEST(HTTPRequestOperation, CallbacksRunOnTheChosenQueues)
{
    LocalHttpServer server;
    server.route("/ok", CannedResponse::text("ok"));
    server.route("/bad", CannedResponse::text("bad", "text/plain", 500));
    QThread worker;
    worker.start();
    auto *queue = new QObject;
    queue->moveToThread(&worker);
    for (const char *path : {"ok", "bad"}) {
        auto operation = operationFor(server, path);
        operation->setSuccessCallbackQueue(queue);
        operation->setFailureCallbackQueue(queue);
        const Outcome outcome = run(operation);
        EXPECT_TRUE(outcome.succeeded || outcome.failed) << path;
        EXPECT_EQ(outcome.thread, &worker) << path;
    }
    // The queue object lives on the worker thread, so it is handed to that thread for deletion
    // rather than deleted from here.
    queue->deleteLater();
    worker.quit();
    worker.wait();
}

TEST(HTTPRequestOperation, MissingBlocksAreSkipped)
{
    LocalHttpServer server;
    server.route("/ok", CannedResponse::text("ok"));
    auto operation = operationFor(server, "ok");
    bool failed = false;
    // A null success block is accepted: the successful answer calls nothing, and the failure block
    // must stay unused.
    operation->setCompletionBlockWithSuccess(nullptr, [&](ZVBRAFHTTPRequestOperation &, const NetworkError &) {
        failed = true;
    });
    operation->start();
    ASSERT_TRUE(waitUntil([&]() { return operation->isFinished(); }));
    // A short wait after the operation finishes gives any late callback a chance to run before the
    // flag is read.
    QTest::qWait(20);
    EXPECT_FALSE(failed);
}

// A download into a file that cannot take it all (a full disk, a file-size limit) fails with
// the reason, whether the refusal comes on the way (20,000 bytes) or only when the file's
// buffer is flushed at the end (5,000 bytes, all in the buffer until then). It used to call
// the success block and leave the file cut or empty.
TEST(HTTPRequestOperation, ADownloadIntoAFileThatCannotTakeItFails)
{
    // The three sizes fall on either side of the 4096-byte limit: 3000 must arrive whole, and 5000
    // and 20000 must fail with a write error.
    for (const int size : {3000, 5000, 20000}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        LocalHttpServer server;
        // The 16-byte pattern is repeated size/16+1 times and then cut to size. For 5000 bytes,
        // 313 copies make 5008 bytes, cut to 5000.
        const QByteArray body = QByteArray("0123456789abcdef").repeated(size / 16 + 1).left(size);
        server.route("/file", CannedResponse::text(body, "application/octet-stream"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("download"));
        auto file = std::make_shared<QFile>(path);
        auto operation = operationFor(server, "file");
        operation->setOutputStream(file);
        Outcome outcome;
        {
            // The limit object lives in its own block, so its lifetime ends right after the run,
            // before the file is read back.
            FileSizeLimit limit(4096);
            // The limit must actually be in force; otherwise the sizes above 4096 could not be
            // expected to fail.
            ASSERT_TRUE(limit.isActive());
            outcome = run(operation);
        }
        if (size < 4096) {
            EXPECT_TRUE(outcome.succeeded) << outcome.error.localizedDescription().toStdString();
            EXPECT_EQ(TestSupport::fileBytes(path), body);
        } else {
            EXPECT_FALSE(outcome.succeeded);
            ASSERT_TRUE(outcome.failed);
            EXPECT_EQ(outcome.error.code(), URLErrorCannotWriteToFile);
            EXPECT_FALSE(outcome.error.localizedDescription().isEmpty());
        }
    }
}

// A download into a file replaces the file whole once every byte has come: last week's
// prices.csv downloaded again holds this week's rows alone, not last week's followed by them.
// A download that fails (a size limit met on the way, a body cut short, an answer of a status
// the operation does not accept) leaves last week's file as it was. A save file given as the
// output stream is written and put in place alike.
TEST(HTTPRequestOperation, ADownloadReplacesItsFileWholeOrLeavesItAsItWas)
{
    // Builds a CSV of one header line and count rows tagged with the week, so the old file (125
    // rows) and the fresh one (387 rows) differ in both length and content.
    const auto rows = [](int count, const char *week) {
        QByteArray text = "Product;Price;Week\n";
        for (int row = 1; row <= count; ++row)
            text += "Product " + QByteArray::number(row) + ";12.50;" + week + "\n";
        return text;
    };
    const QByteArray old = rows(125, "last week");
    const QByteArray fresh = rows(387, "this week");
    enum class Ending { Whole, SizeLimit, CutShort, NotFound };
    const struct
    {
        const char *name;
        Ending ending;
    } endings[] = {{"whole", Ending::Whole},
                   {"past a size limit", Ending::SizeLimit},
                   {"cut short", Ending::CutShort},
                   {"answered 404 with a page", Ending::NotFound}};
    // Every ending is tried with a plain QFile and with a QSaveFile as the stream, each on the
    // same path that already holds the old file.
    for (const bool saveFile : {false, true}) {
        for (const auto &e : endings) {
            SCOPED_TRACE(std::string(saveFile ? "QSaveFile, " : "QFile, ") + e.name);
            LocalHttpServer server;
            // The 404 case sends a short HTML page instead of the CSV, so any bytes written would
            // differ from the old file.
            CannedResponse response = e.ending == Ending::NotFound
                ? CannedResponse::text("<html>Not here</html>", "text/html", 404)
                : CannedResponse::text(fresh, "text/csv");
            // The answer stops after 4000 of the fresh file's bytes.
            if (e.ending == Ending::CutShort)
                response.partialBytes = 4000;
            server.route("/prices.csv", response);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("prices.csv"));
            // The old file is in place before the download starts, so each ending shows whether it
            // was replaced or kept.
            ASSERT_TRUE(TestSupport::placeFile(path, old));
            std::shared_ptr<QIODevice> stream;
            if (saveFile)
                stream = std::make_shared<QSaveFile>(path);
            else
                stream = std::make_shared<QFile>(path);
            auto operation = operationFor(server, "prices.csv");
            operation->setOutputStream(stream);
            Outcome outcome;
            if (e.ending == Ending::SizeLimit) {
                // The limit is half the fresh file's size, so the write hits it partway through.
                FileSizeLimit limit(fresh.size() / 2);
                ASSERT_TRUE(limit.isActive());
                outcome = run(operation);
            } else if (e.ending == Ending::CutShort) {
                operation->setCompletionBlockWithSuccess(
                    [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { outcome.succeeded = true; },
                    [&](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
                        outcome.failed = true;
                        outcome.error = error;
                    });
                operation->start();
                // The error's description is printed only to explain a wait that times out.
                ASSERT_TRUE(waitUntil([&]() { return operation->totalBytesRead() >= 4000 || outcome.failed; }))
                    << outcome.error.localizedDescription().toStdString();
                server.resetHeld();
                ASSERT_TRUE(waitUntil([&]() { return outcome.succeeded || outcome.failed; }));
            } else {
                outcome = run(operation);
            }
            if (e.ending == Ending::Whole) {
                EXPECT_TRUE(outcome.succeeded) << outcome.error.localizedDescription().toStdString();
                EXPECT_TRUE(TestSupport::fileBytes(path) == fresh) << TestSupport::fileBytes(path).size() << " bytes";
            } else {
                ASSERT_TRUE(outcome.failed);
                EXPECT_FALSE(outcome.error.localizedDescription().isEmpty());
                // Any failure must leave the old file byte for byte as it was.
                EXPECT_TRUE(TestSupport::fileBytes(path) == old) << TestSupport::fileBytes(path).size() << " bytes";
            }
            // Only prices.csv may remain in the directory, with hidden files counted too, so
            // neither a partial copy nor a temporary file is left beside it.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("prices.csv")})
                << "nothing is left beside it";
        }
    }
}

// A redirect that leads round in a loop fails as too many redirects, not as the status of the
// last redirect; a long chain that ends is followed to its end.
TEST(HTTPRequestOperation, ARedirectLoopFailsAsTooManyRedirects)
{
    LocalHttpServer server;
    // /loop redirects to itself by an absolute URL. /hop/N redirects to /hop/N-1 by a relative
    // Location until /hop/0 answers 200 "arrived". Any other path gets a 302 with no Location.
    server.setHandler([&server](const RecordedRequest &request) {
        const QByteArray path = request.path();
        CannedResponse response = CannedResponse::text("moved", "text/plain", 302);
        if (path == "/loop") {
            response.headers.append({"Location", server.baseUrl().resolved(QUrl("loop")).toEncoded()});
        } else if (path.startsWith("/hop/")) {
            const int left = path.mid(5).toInt();
            if (left == 0)
                return CannedResponse::text("arrived");
            response.headers.append({"Location", "/hop/" + QByteArray::number(left - 1)});
        }
        return response;
    });
    const struct
    {
        const char *path;
        bool succeeds;
    } cases[] = {{"loop", false}, {"hop/20", true}, {"hop/21", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = run(operationFor(server, c.path));
        if (c.succeeds) {
            EXPECT_TRUE(outcome.succeeded) << outcome.error.localizedDescription().toStdString();
            continue;
        }
        ASSERT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.error.code(), URLErrorHTTPTooManyRedirects);
        EXPECT_EQ(outcome.error.localizedDescription(), QStringLiteral("too many HTTP redirects"));
    }
}

// A redirect that names nowhere to go (no Location, an empty one, one that is no address)
// fails at once with that reason: it used to be asked for again and again, twenty times,
// and end as "too many HTTP redirects".
TEST(HTTPRequestOperation, ARedirectWithoutALocationFailsAtOnceWithItsReason)
{
    const struct
    {
        const char *name;
        int status;
        std::optional<QByteArray> location;
    } cases[] = {
        {"302 without a Location", 302, std::nullopt},
        {"301 without a Location", 301, std::nullopt},
        {"307 with an empty Location", 307, QByteArray()},
        {"303 with a Location that is no address", 303, QByteArray("http://[no address")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        // The handler gives every path the same answer: the case's status, with a Location only
        // when the case has one.
        server.setHandler([&](const RecordedRequest &) {
            CannedResponse response = CannedResponse::text("moved", "text/plain", c.status);
            if (c.location)
                response.headers.append({"Location", *c.location});
            return response;
        });
        const Outcome outcome = run(operationFor(server, "invoices"));
        ASSERT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.error.code(), URLErrorBadServerResponse);
        EXPECT_TRUE(outcome.error.localizedDescription().contains(QLatin1String("without a Location")))
            << outcome.error.localizedDescription().toStdString();
        // The message names the status received, so a 301 and a 307 without a Location can be told
        // apart.
        EXPECT_TRUE(outcome.error.localizedDescription().contains(QString::number(c.status)));
        // The server records one request only, so the redirect was not followed or retried.
        EXPECT_EQ(server.requests.size(), 1) << "asked once";
    }
}
