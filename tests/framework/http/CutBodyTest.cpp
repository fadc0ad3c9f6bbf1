// A body that ends before the server said it would is a failed transfer, whatever its status
// and whichever operation takes it: the failure carries the transport's error, and none of
// the bytes that came are passed on as the answer.
#include "ZVBRAFHTTPClient.h"
#include "ZVBRAFHTTPRequestOperation.h"
#include "ZVBRAFJSONRequestOperation.h"
#include "ZVBRAFNetworking.h"

#include "HttpTestSupport.h"
#include "LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    bool succeeded = false;
    bool failed = false;
    QVariant object;
    NetworkError error;
    bool done() const { return succeeded || failed; }
};

void collectOutcome(ZVBRAFHTTPRequestOperation &operation, Outcome &outcome)
{
    operation.setCompletionBlockWithSuccess(
        [&outcome](ZVBRAFHTTPRequestOperation &, const QVariant &object) {
            outcome.succeeded = true;
            outcome.object = object;
        },
        [&outcome](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
            outcome.failed = true;
            outcome.error = error;
        });
}

QByteArray bodyOf(int size)
{
    QByteArray body;
    for (int i = 0; i < size; ++i)
        body.append(char('a' + i % 26));
    return body;
}

} // namespace

TEST(HTTPRequestOperation, ABodyShorterThanItsContentLengthFails)
{
    LocalHttpServer server;
    CannedResponse cut = CannedResponse::text(bodyOf(500), "application/octet-stream");
    cut.headers.append({QByteArray("Content-Length"), QByteArray("1000")});
    server.route("/file", cut);
    auto operation = std::make_shared<ZVBRAFHTTPRequestOperation>(URLRequest(server.baseUrl().resolved(QUrl("file"))));
    Outcome outcome;
    collectOutcome(*operation, outcome);
    operation->start();
    ASSERT_TRUE(waitUntil([&]() { return outcome.done(); }));
    EXPECT_FALSE(outcome.succeeded) << "passed on as the answer: " << outcome.object.toByteArray().size() << " bytes";
    EXPECT_EQ(outcome.error.domain(), NSURLErrorDomain);
    EXPECT_EQ(outcome.error.code(), URLErrorNetworkConnectionLost)
        << outcome.error.localizedDescription().toStdString();
    EXPECT_TRUE(operation->responseData().isEmpty());
}

// Every operation that takes an answer, over the ways a body can end: cut ones fail with the
// transport's error, whole ones are answers as before.
TEST(HTTPRequestOperation, ABodyCutShortInAnyWayFailsWithTheTransportsError)
{
    // A JSON text, so that the JSON operation takes it whole.
    const QByteArray whole = '"' + bodyOf(998) + '"';
    const QByteArray half = whole.left(500);
    const struct
    {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray sent;
        // Resets the connection once the client has read this much of the body; else the
        // server closes it after sending.
        int resetAfter;
        bool cut;
    } forms[] = {
        {"Content-Length 1000, 500 sent", {{"Content-Length", "1000"}}, half, -1, true},
        {"chunked, broken off inside a chunk", {{"Transfer-Encoding", "chunked"}}, "3e8\r\n" + half, -1, true},
        {"chunked, closed before the last chunk",
         {{"Transfer-Encoding", "chunked"}},
         "1f4\r\n" + half + "\r\n",
         -1,
         true},
        {"Content-Length 1000, reset after 500", {{"Content-Length", "1000"}}, half, 500, true},
        {"chunked, reset after 500", {{"Transfer-Encoding", "chunked"}}, "3e8\r\n" + half, 500, true},
        {"Content-Length, whole", {{"Content-Length", "1000"}}, whole, -1, false},
        {"chunked, whole", {{"Transfer-Encoding", "chunked"}}, "1f4\r\n" + half + "\r\n1f4\r\n" + whole.mid(500) + "\r\n0\r\n\r\n", -1, false},
    };
    enum class Taker { ConnectionOperation, RequestOperation, ClientJSONOperation };
    const struct
    {
        const char *name;
        Taker taker;
    } takers[] = {
        {"URL connection operation", Taker::ConnectionOperation},
        {"HTTP request operation", Taker::RequestOperation},
        {"the client's JSON operation", Taker::ClientJSONOperation},
    };

    for (const int status : {200, 404}) {
        for (const auto &taker : takers) {
            for (const auto &form : forms) {
                const std::string name = std::string(taker.name) + ", " + form.name + ", status " + std::to_string(status);
                LocalHttpServer server;
                CannedResponse answer;
                answer.status = status;
                answer.headers = form.headers;
                answer.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
                answer.body = form.sent;
                if (form.resetAfter >= 0)
                    answer.partialBytes = int(form.sent.size());
                server.route("/api/file", answer);
                const URLRequest request(server.baseUrl().resolved(QUrl("api/file")));

                Outcome outcome;
                std::shared_ptr<ZVBRAFURLConnectionOperation> operation;
                std::shared_ptr<ZVBRAFHTTPClient> client;
                switch (taker.taker) {
                case Taker::ConnectionOperation:
                    operation = std::make_shared<ZVBRAFURLConnectionOperation>(request);
                    operation->start();
                    break;
                case Taker::RequestOperation: {
                    auto http = std::make_shared<ZVBRAFHTTPRequestOperation>(request);
                    collectOutcome(*http, outcome);
                    operation = http;
                    operation->start();
                    break;
                }
                case Taker::ClientJSONOperation: {
                    client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl().resolved(QUrl("api")));
                    client->registerHTTPOperationClass(ZVBRAFJSONRequestOperation::staticClass());
                    client->setDefaultHeader("Accept", "application/json");
                    auto json = client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", "file", QVariant()),
                                                                         nullptr, nullptr);
                    collectOutcome(*json, outcome);
                    operation = json;
                    client->enqueueHTTPRequestOperation(json);
                    break;
                }
                }
                if (form.resetAfter >= 0) {
                    ASSERT_TRUE(waitUntil([&]() { return operation->totalBytesRead() >= form.resetAfter; })) << name;
                    server.resetHeld();
                }
                ASSERT_TRUE(waitUntil([&]() { return operation->isFinished(); })) << name;
                if (taker.taker != Taker::ConnectionOperation) {
                    ASSERT_TRUE(waitUntil([&]() { return outcome.done(); })) << name;
                }
                const NetworkError error = taker.taker == Taker::ConnectionOperation ? operation->error() : outcome.error;

                if (form.cut) {
                    EXPECT_FALSE(outcome.succeeded) << name;
                    EXPECT_EQ(error.domain(), NSURLErrorDomain) << name;
                    EXPECT_EQ(error.code(), URLErrorNetworkConnectionLost)
                        << name << ": " << error.localizedDescription().toStdString();
                    EXPECT_EQ(error.failingURL(), request.url()) << name;
                    EXPECT_TRUE(operation->responseData().isEmpty()) << name;
                    continue;
                }
                EXPECT_TRUE(operation->responseData() == whole) << name << ": " << operation->responseData().size() << " bytes";
                if (taker.taker == Taker::ConnectionOperation) {
                    EXPECT_TRUE(error.isNull()) << name << ": " << error.localizedDescription().toStdString();
                    EXPECT_EQ(operation->response()->statusCode(), status) << name;
                } else if (status == 404) {
                    EXPECT_EQ(error.code(), URLErrorBadServerResponse) << name;
                } else if (taker.taker == Taker::RequestOperation) {
                    EXPECT_TRUE(outcome.succeeded) << name;
                    EXPECT_TRUE(outcome.object.toByteArray() == whole) << name;
                } else {
                    EXPECT_TRUE(outcome.succeeded) << name << ": " << error.localizedDescription().toStdString();
                    EXPECT_EQ(outcome.object.toString(), QString::fromLatin1(whole.mid(1, 998))) << name;
                }
            }
        }
    }
}

// A compressed body is whole only when its compressed stream comes to its end: one cut short
// inside the stream fails, even when the transfer itself ended where the server said it would.
TEST(HTTPRequestOperation, ACompressedBodyCutShortInsideItsStreamFails)
{
    const QByteArray text = QByteArray("hello gzip world ").repeated(50);
    const QByteArray gzip = QByteArray::fromHex(
        "1f8b0800000000000203cb48cdc9c95748afca2c5028cf2fca4951c8181518151815205f000031b2588752030000");
    QByteArray flipped = gzip;
    flipped[20] = char(flipped[20] ^ 0xff);
    const struct
    {
        const char *name;
        QByteArray encoding;
        QByteArray sent;
        QByteArray acceptEncoding; // the request's own, if any
        bool whole;
        QByteArray answer;
    } cases[] = {
        {"gzip, whole", "gzip", gzip, "", true, text},
        {"gzip, cut inside the stream", "gzip", gzip.left(23), "", false, ""},
        {"gzip, all but its trailer", "gzip", gzip.left(gzip.size() - 8), "", false, ""},
        {"gzip, a byte changed", "gzip", flipped, "", false, ""},
        {"gzip, two members", "gzip",
         QByteArray::fromHex("1f8b08000000000002034bcb2c2a2e5128482c2a510000ae1e15400b0000001f8b0800000000000203"
                             "2b4e4dcecf4b5128482c2a010076bfcab60b000000"),
         "", true, "first part second part"},
        {"deflate with zlib framing", "deflate",
         QByteArray::fromHex("789ccb48cdc9c95748afca2c5028cf2fca4951c8181518151815205f000005fd3cdc"), "", true, text},
        {"raw deflate", "deflate",
         QByteArray::fromHex("cb48cdc9c95748afca2c5028cf2fca4951c8181518151815205f0000"), "", true, text},
        {"the request names its own encodings", "gzip", gzip.left(23), "gzip", true, gzip.left(23)},
    };
    for (const auto &c : cases) {
        LocalHttpServer server;
        CannedResponse answer = CannedResponse::text(c.sent, "text/plain");
        answer.headers.append({QByteArray("Content-Encoding"), c.encoding});
        server.route("/text", answer);
        URLRequest request(server.baseUrl().resolved(QUrl("text")));
        if (!c.acceptEncoding.isEmpty())
            request.setValue(QString::fromLatin1(c.acceptEncoding), QStringLiteral("Accept-Encoding"));
        auto operation = std::make_shared<ZVBRAFHTTPRequestOperation>(request);
        Outcome outcome;
        collectOutcome(*operation, outcome);
        operation->start();
        ASSERT_TRUE(waitUntil([&]() { return outcome.done(); })) << c.name;
        if (c.whole) {
            EXPECT_TRUE(outcome.succeeded) << c.name << ": " << outcome.error.localizedDescription().toStdString();
            EXPECT_TRUE(outcome.object.toByteArray() == c.answer) << c.name << ": " << outcome.object.toByteArray().size() << " bytes";
            continue;
        }
        EXPECT_FALSE(outcome.succeeded) << c.name << ": passed on as the answer: " << outcome.object.toByteArray().size()
                                        << " bytes";
        EXPECT_EQ(outcome.error.domain(), NSURLErrorDomain) << c.name;
        EXPECT_EQ(outcome.error.code(), URLErrorCannotDecodeContentData)
            << c.name << ": " << outcome.error.localizedDescription().toStdString();
        EXPECT_TRUE(operation->responseData().isEmpty()) << c.name;
    }
}

// An answer that states its length in ways that disagree, or not as a figure, has no one body:
// the transport would take the first length, or read on to the close, and pass on whatever
// that covers as the answer. Such an answer fails as a bad server response, and none of its
// bytes are passed on; a length stated twice alike is still the one length.
TEST(HTTPRequestOperation, AnAnswerStatingDisagreeingLengthsFails)
{
    const QByteArray sent = "helloworld";
    const struct
    {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> lengths;
        bool whole;
    } cases[] = {
        {"5, then 10", {{"Content-Length", "5"}, {"Content-Length", "10"}}, false},
        {"10, then 5", {{"Content-Length", "10"}, {"Content-Length", "5"}}, false},
        {"one field holding 5 and 10", {{"Content-Length", "5, 10"}}, false},
        {"names in other cases", {{"content-length", "10"}, {"CONTENT-LENGTH", "5"}}, false},
        {"no figure", {{"Content-Length", "ten"}}, false},
        {"a negative length", {{"Content-Length", "-3"}}, false},
        {"10 twice", {{"Content-Length", "10"}, {"Content-Length", "10"}}, true},
        {"one field holding 10 twice", {{"Content-Length", "10, 10"}}, true},
        {"10 once", {{"Content-Length", "10"}}, true},
    };
    for (const auto &c : cases) {
        LocalHttpServer server;
        CannedResponse answer = CannedResponse::text(sent, "text/plain");
        answer.headers.append(c.lengths);
        server.route("/file", answer);
        const URLRequest request(server.baseUrl().resolved(QUrl("file")));
        auto operation = std::make_shared<ZVBRAFHTTPRequestOperation>(request);
        Outcome outcome;
        collectOutcome(*operation, outcome);
        operation->start();
        ASSERT_TRUE(waitUntil([&]() { return outcome.done(); })) << c.name;
        if (c.whole) {
            EXPECT_TRUE(outcome.succeeded) << c.name << ": " << outcome.error.localizedDescription().toStdString();
            EXPECT_EQ(outcome.object.toByteArray(), sent) << c.name;
            continue;
        }
        EXPECT_FALSE(outcome.succeeded) << c.name << ": passed on as the answer: \""
                                        << outcome.object.toByteArray().toStdString() << '"';
        EXPECT_EQ(outcome.error.domain(), NSURLErrorDomain) << c.name;
        EXPECT_EQ(outcome.error.code(), URLErrorBadServerResponse)
            << c.name << ": " << outcome.error.localizedDescription().toStdString();
        EXPECT_EQ(outcome.error.failingURL(), request.url()) << c.name;
        EXPECT_TRUE(operation->responseData().isEmpty()) << c.name;
    }
}
