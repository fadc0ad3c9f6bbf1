#include "ZVBRAFHTTPClient.h"
#include "ZVBRAFJSONRequestOperation.h"
#include "ZVBRAFMultipartBodyStream.h"
#include "ZVBRAFMultipartFormData.h"
#include "ZVBRAFNetworkReachability.h"
#include "ZVBRAFNetworking.h"

#include "FileSizeLimit.h"
#include "HttpTestSupport.h"
#include "Json.h"
#include "LocalHttpServer.h"
#include "NotificationCenter.h"
#include "OperationQueue.h"
#include "PropertyList.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

QByteArray bodyOf(const URLRequest &request)
{
    if (!request.HTTPBodyStream())
        return request.HTTPBody();
    auto stream = request.HTTPBodyStream();
    stream->open(QIODevice::ReadOnly);
    return stream->readAll();
}

} // namespace

TEST(HTTPClient, BaseURLsWithAPathEndInASlash)
{
    const struct
    {
        const char *base;
        const char *path;
        const char *expectedBase;
        const char *expected;
    } cases[] = {
        {"http://h/api", "users", "http://h/api/", "http://h/api/users"},
        {"http://h/api/", "users", "http://h/api/", "http://h/api/users"},
        {"http://h", "users", "http://h", "http://h/users"},
        {"http://h/api", "/users", "http://h/api/", "http://h/users"},
        {"http://h/api", "", "http://h/api/", "http://h/api/"},
        {"http://h/api", "a/b?c=d", "http://h/api/", "http://h/api/a/b?c=d"},
    };
    for (const auto &c : cases) {
        auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl(c.base));
        EXPECT_EQ(client->baseURL().toString(), c.expectedBase) << c.base;
        EXPECT_EQ(client->requestWithMethod("GET", c.path).url().toString(), c.expected) << c.base << " + " << c.path;
    }
    EXPECT_THROW(ZVBRAFHTTPClient::clientWithBaseURL(QUrl()), std::invalid_argument);
}

TEST(HTTPClient, ParametersGoIntoTheQueryOrTheBody)
{
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://h/api"));
    const QVariantMap parameters{{"b", 1}, {"a", QVariantMap{{"x", "s p"}}}};
    const struct
    {
        const char *method;
        const char *path;
        QVariant parameters;
        const char *url;
        const char *body;
    } cases[] = {
        {"GET", "items", parameters, "http://h/api/items?a[x]=s%20p&b=1", ""},
        {"GET", "items", QVariantMap(), "http://h/api/items?", ""},
        {"GET", "items", QVariant(), "http://h/api/items", ""},
        {"GET", "items?page=2", QVariantMap{{"n", 5}}, "http://h/api/items?page=2&n=5", ""},
        {"HEAD", "items", QVariantMap{{"n", 5}}, "http://h/api/items?n=5", ""},
        {"DELETE", "items", QVariantMap{{"n", 5}}, "http://h/api/items?n=5", ""},
        {"PATCH", "items", QVariantMap{{"n", 5}}, "http://h/api/items", "n=5"},
        {"POST", "items", parameters, "http://h/api/items", "a[x]=s%20p&b=1"},
    };
    for (const auto &c : cases) {
        const URLRequest request = client->requestWithMethod(c.method, c.path, c.parameters);
        EXPECT_EQ(request.url().toString(QUrl::FullyEncoded), c.url) << c.method << " " << c.path;
        EXPECT_EQ(request.HTTPBody(), QByteArray(c.body)) << c.method << " " << c.path;
        EXPECT_EQ(request.HTTPMethod(), c.method);
        const bool hasBody = *c.body != 0;
        EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type").isNull(), !hasBody) << c.method;
    }
    EXPECT_EQ(client->requestWithMethod("POST", "x", QVariantMap{{"n", 1}}).valueForHTTPHeaderField("Content-Type"),
              "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_THROW(client->requestWithMethod(QString(), "x"), std::invalid_argument);
}

// Parameters in the address go into its query, before any fragment ("#..."), which never
// leaves the program: written after it, they never reached the server, and an OAuth signature
// made over them failed there.
TEST(HTTPClient, ParametersGoBeforeAFragment)
{
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://h/api"));
    const struct
    {
        const char *path;
        const char *url;
    } cases[] = {
        {"things#frag", "http://h/api/things?x=1#frag"},
        {"things?page=2#frag", "http://h/api/things?page=2&x=1#frag"},
        {"things#a?b", "http://h/api/things?x=1#a?b"},
        {"files/Invoice #12.pdf", "http://h/api/files/Invoice%20?x=1#12.pdf"},
    };
    for (const auto &c : cases) {
        const URLRequest request = client->requestWithMethod("GET", c.path, QVariantMap {{"x", 1}});
        EXPECT_EQ(request.url().toString(QUrl::FullyEncoded), c.url) << c.path;
    }

    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &) { return CannedResponse::text("ok"); });
    auto live = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl().resolved(QUrl("api")));
    bool done = false;
    live->getPath("things#frag", QVariantMap {{"x", 1}}, [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { done = true; },
                  [&](ZVBRAFHTTPRequestOperation &, const NetworkError &) { done = true; });
    ASSERT_TRUE(waitUntil([&]() { return done; }));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().target, "/api/things?x=1");
}

TEST(HTTPClient, BodiesFollowTheParameterEncoding)
{
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://h/"));
    const QVariantMap parameters{{"name", "Ann"}, {"n", 2}};

    client->setParameterEncoding(ZVBRAFHTTPClient::AFJSONParameterEncoding);
    URLRequest json = client->requestWithMethod("PUT", "x", parameters);
    EXPECT_EQ(json.valueForHTTPHeaderField("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(Json::parse(json.HTTPBody()).value.toMap(), QVariantMap({{"name", "Ann"}, {"n", qint64(2)}}));

    client->setParameterEncoding(ZVBRAFHTTPClient::AFPropertyListParameterEncoding);
    URLRequest plist = client->requestWithMethod("POST", "x", parameters);
    EXPECT_EQ(plist.valueForHTTPHeaderField("Content-Type"), "application/x-plist; charset=utf-8");
    EXPECT_EQ(PropertyList::read(plist.HTTPBody()).value.toMap().value("name").toString(), "Ann");

    client->setParameterEncoding(ZVBRAFHTTPClient::AFJSONParameterEncoding);
    TestSupport::CapturedLog log;
    URLRequest bad = client->requestWithMethod("POST", "x", QVariantMap{{"when", QDateTime::currentDateTimeUtc()}});
    EXPECT_TRUE(bad.HTTPBody().isEmpty());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.first().contains("ZVBRAFHTTPClient requestWithMethod: "));

    client->setParameterEncoding(ZVBRAFHTTPClient::ParameterEncoding(7));
    URLRequest other = client->requestWithMethod("POST", "x", parameters);
    EXPECT_TRUE(other.HTTPBody().isEmpty());
    EXPECT_TRUE(other.valueForHTTPHeaderField("Content-Type").isNull());
}

TEST(HTTPClient, DefaultHeadersReachEveryRequest)
{
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://h/"));
    EXPECT_FALSE(client->defaultValueForHeader("Accept-Language").isEmpty());
    EXPECT_FALSE(client->defaultValueForHeader("User-Agent").isEmpty());
    client->setDefaultHeader("X-Shop", "7");
    EXPECT_EQ(client->requestWithMethod("GET", "a").valueForHTTPHeaderField("X-Shop"), "7");
    client->setDefaultHeader("X-Shop", QString());
    EXPECT_TRUE(client->requestWithMethod("GET", "a").valueForHTTPHeaderField("X-Shop").isNull());

    client->setAuthorizationHeaderWithUsername("Aladdin", "open sesame");
    EXPECT_EQ(client->defaultValueForHeader("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    client->setAuthorizationHeaderWithToken("abc");
    EXPECT_EQ(client->defaultValueForHeader("Authorization"), "Token token=\"abc\"");
    client->clearAuthorizationHeader();
    EXPECT_TRUE(client->defaultValueForHeader("Authorization").isNull());
}

TEST(HTTPClient, AcceptLanguageListsAtMostSixLanguages)
{
    EXPECT_EQ(ZVBRAFHTTPClient::acceptLanguageHeader({"en"}), "en;q=1");
    EXPECT_EQ(ZVBRAFHTTPClient::acceptLanguageHeader({"de-CH", "de", "en"}), "de-CH;q=1, de;q=0.9, en;q=0.8");
    EXPECT_EQ(ZVBRAFHTTPClient::acceptLanguageHeader({"a", "b", "c", "d", "e", "f", "g", "h"}),
              "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5");
    const QString agent = ZVBRAFHTTPClient::userAgentHeader();
    for (const QChar c : agent)
        EXPECT_LT(c.unicode(), 0x80) << agent.toStdString();
}

TEST(HTTPClient, OperationClassesAreTriedNewestFirst)
{
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://h/"));
    EXPECT_TRUE(client->registerHTTPOperationClass(ZVBRAFJSONRequestOperation::staticClass()));
    EXPECT_TRUE(client->registerHTTPOperationClass("ZVBRAFXMLRequestOperation"));
    EXPECT_TRUE(client->registerHTTPOperationClass("ZVBRAFJSONRequestOperation"));
    EXPECT_EQ(client->registeredHTTPOperationClassNames(),
              QStringList({"ZVBRAFJSONRequestOperation", "ZVBRAFXMLRequestOperation"}));
    EXPECT_FALSE(client->registerHTTPOperationClass("ZVBRAFURLConnectionOperation"));
    EXPECT_FALSE(client->registerHTTPOperationClass("NoSuchOperation"));
    EXPECT_EQ(client->registeredHTTPOperationClassNames().size(), 2);

    const auto chosen = [&](const char *path) {
        return client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", path), nullptr, nullptr)
            ->className();
    };
    EXPECT_EQ(chosen("data.json"), "ZVBRAFJSONRequestOperation");
    EXPECT_EQ(chosen("feed.xml"), "ZVBRAFXMLRequestOperation");
    EXPECT_EQ(chosen("page.html"), "ZVBRAFHTTPRequestOperation");
    client->unregisterHTTPOperationClass("ZVBRAFJSONRequestOperation");
    EXPECT_EQ(chosen("data.json"), "ZVBRAFHTTPRequestOperation");

    client->setDefaultCredential(URLCredential("u", "p"));
    client->setDefaultSSLPinningMode(AFSSLPinningModePublicKey);
    client->setAllowsInvalidSSLCertificate(true);
    auto operation = client->HTTPRequestOperationWithRequest(client->requestWithMethod("GET", "x"), nullptr, nullptr);
    EXPECT_EQ(operation->credential().user(), "u");
    EXPECT_EQ(operation->SSLPinningMode(), AFSSLPinningModePublicKey);
    EXPECT_TRUE(operation->allowsInvalidSSLCertificate());
}

TEST(HTTPClient, MultipartRequestsCarryTheParametersAsFields)
{
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://h/"));
    EXPECT_THROW(client->multipartFormRequestWithMethod("GET", "up", QVariant(), nullptr), std::invalid_argument);
    EXPECT_THROW(client->multipartFormRequestWithMethod("HEAD", "up", QVariant(), nullptr), std::invalid_argument);

    const URLRequest empty = client->multipartFormRequestWithMethod("POST", "up", QVariant(), nullptr);
    EXPECT_EQ(empty.HTTPBodyStream(), nullptr);

    const URLRequest request = client->multipartFormRequestWithMethod(
        "POST", "up", QVariantMap{{"title", "Grüße"}, {"none", Json::null()}, {"raw", QByteArray("\x01\x02")}},
        [](ZVBRAFMultipartFormData &form) { form.appendPartWithFileData("PNG", "file", "a.png", "image/png"); });
    const QByteArray body = bodyOf(request);
    EXPECT_TRUE(body.contains("name=\"title\"\r\n\r\nGr\xC3\xBC\xC3\x9F" "e\r\n"));
    EXPECT_TRUE(body.contains("name=\"none\"\r\n\r\n\r\n"));
    EXPECT_TRUE(body.contains("name=\"raw\"\r\n\r\n\x01\x02\r\n"));
    EXPECT_TRUE(body.contains("filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\nPNG\r\n"));
    EXPECT_LT(body.indexOf("name=\"none\""), body.indexOf("name=\"raw\"")) << "flattening order";
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Length").toLongLong(), body.size());
}

TEST(HTTPClient, MultipartFieldNamesCannotRewriteTheParts)
{
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://h/"));
    const URLRequest quoted = client->multipartFormRequestWithMethod(
        "POST", "up", QVariantMap{{"a\"; filename=\"x.sh", "v"}}, nullptr);
    EXPECT_TRUE(bodyOf(quoted).contains("Content-Disposition: form-data; name=\"a%22; filename=%22x.sh\"\r\n\r\nv\r\n"))
        << bodyOf(quoted).toStdString();
    for (const char *name : {"a\r\nX-Injected: 1", "a\nb", "a\rb"}) {
        EXPECT_THROW(client->multipartFormRequestWithMethod("POST", "up", QVariantMap{{name, "v"}}, nullptr),
                     std::invalid_argument)
            << name;
    }
}

// A streamed multipart body goes out like any other: the server receives the fields and the
// file's bytes, and the operation completes.
TEST(HTTPClient, AMultipartFormWithAFileReachesTheServer)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &) { return CannedResponse::text("stored"); });
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl());
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 40000; ++i) // larger than one read of the transport
        content.append(char('a' + i % 26));
    content.append("\r\n--not-a-boundary\r\n\x00\xFF", 22);
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const URLRequest request = client->multipartFormRequestWithMethod(
        "POST", "upload", QVariantMap{{"title", "Quarter"}}, [&](ZVBRAFMultipartFormData &form) {
            NetworkError error;
            EXPECT_TRUE(form.appendPartWithFileURL(QUrl::fromLocalFile(path), "file", &error));
        });
    ASSERT_NE(request.HTTPBodyStream(), nullptr);

    bool succeeded = false;
    QString failure;
    auto operation = client->HTTPRequestOperationWithRequest(
        request, [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { succeeded = true; },
        [&](ZVBRAFHTTPRequestOperation &, const NetworkError &error) { failure = error.localizedDescription(); });
    client->enqueueHTTPRequestOperation(operation);
    ASSERT_TRUE(waitUntil([&]() { return succeeded || !failure.isEmpty(); })) << "the upload never went out";
    EXPECT_TRUE(succeeded) << failure.toStdString();
    ASSERT_EQ(server.requests.size(), 1);
    const RecordedRequest &received = server.requests.first();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path(), "/upload");
    const QByteArray contentType = received.header("Content-Type");
    ASSERT_TRUE(contentType.startsWith("multipart/form-data; boundary=")) << contentType.toStdString();
    const QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
    EXPECT_EQ(received.header("Content-Length").toLongLong(), received.body.size());
    const QByteArray expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nQuarter"
        + "\r\n--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"report.txt\"\r\nContent-Type: text/plain\r\n\r\n"
        + content + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(received.body.size(), expected.size());
    EXPECT_TRUE(received.body == expected) << received.body.left(300).toStdString();
}

// Every parameter of a multipart form reaches the server, whatever the client's string
// encoding: text the encoding holds goes in it, and text it cannot hold goes as UTF-8, as in
// query strings, rather than leaving its field out of the upload.
TEST(HTTPClient, EveryMultipartFieldReachesTheServerWhateverTheEncoding)
{
    const struct
    {
        const char *name;
        QString value;
        QByteArray latin1; // as sent by a client whose encoding is ISO-8859-1
    } fields[] = {
        {"title", QString::fromUtf8("Grüße"), "Gr\xFC\xDF" "e"},
        {"greek", QString::fromUtf8("Ωμέγα"), "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},
        {"mixed", QString::fromUtf8("café 漢字 😀"), "caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80"},
        {"plain", "Quarter", "Quarter"},
    };
    for (const QByteArray &encoding : {QByteArray("UTF-8"), QByteArray("ISO-8859-1")}) {
        LocalHttpServer server;
        server.setHandler([](const RecordedRequest &) { return CannedResponse::text("stored"); });
        auto client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl());
        client->setStringEncoding(encoding);
        QVariantMap parameters;
        for (const auto &field : fields)
            parameters.insert(field.name, field.value);
        const URLRequest request = client->multipartFormRequestWithMethod("POST", "upload", parameters, nullptr);
        bool done = false;
        NetworkError failure;
        auto operation = client->HTTPRequestOperationWithRequest(
            request, [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { done = true; },
            [&](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
                failure = error;
                done = true;
            });
        client->enqueueHTTPRequestOperation(operation);
        ASSERT_TRUE(waitUntil([&]() { return done; })) << encoding.constData();
        EXPECT_TRUE(failure.isNull()) << encoding.constData() << ": " << failure.localizedDescription().toStdString();
        ASSERT_EQ(server.requests.size(), 1) << encoding.constData();
        const RecordedRequest &received = server.requests.first();
        EXPECT_EQ(received.header("Content-Length").toLongLong(), received.body.size()) << encoding.constData();
        for (const auto &field : fields) {
            const QByteArray sent = encoding == "UTF-8" ? field.value.toUtf8() : field.latin1;
            const QByteArray part = QByteArray("Content-Disposition: form-data; name=\"") + field.name + "\"\r\n\r\n" + sent + "\r\n";
            EXPECT_TRUE(received.body.contains(part))
                << encoding.constData() << ", " << field.name << ": " << received.body.toStdString();
        }
    }
}

// A file taken into a form but gone (or unreadable) when the form is sent fails the upload
// with what went wrong with the file, not the transport's "Unknown error". So does a file
// whose length changed meanwhile (it grew from 5,000 to 9,000 bytes, or shrank to 3,000): it
// used to go as its first 5,000 bytes while the upload passed for whole.
TEST(HTTPClient, AMultipartUploadWhoseFileIsGoneOrChangedFailsWithTheFilesReason)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &) { return CannedResponse::text("stored"); });
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl());
    const struct
    {
        const char *name;
        std::function<void(const QString &path)> spoil;
        const char *reason;
    } cases[] = {
        {"removed", [](const QString &path) { QFile::remove(path); }, "No such file or directory"},
        {"unreadable",
         [](const QString &path) { QFile::setPermissions(path, QFileDevice::WriteOwner); },
         "Permission denied"},
        {"grew", [](const QString &path) { TestSupport::placeFile(path, QByteArray(9000, 'g')); }, "9000 bytes"},
        {"shrank", [](const QString &path) { QFile::resize(path, 3000); }, "3000 bytes"},
    };
    for (const auto &c : cases) {
        if (std::string(c.name) == "unreadable" && geteuid() == 0)
            continue; // the superuser reads any file
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        ASSERT_TRUE(TestSupport::placeFile(path, QByteArray(5000, 'r')));
        const URLRequest request = client->multipartFormRequestWithMethod(
            "POST", "upload", QVariantMap{{"title", "Quarter"}}, [&](ZVBRAFMultipartFormData &form) {
                NetworkError error;
                EXPECT_TRUE(form.appendPartWithFileURL(QUrl::fromLocalFile(path), "file", &error));
            });
        c.spoil(path);
        bool succeeded = false;
        NetworkError failure;
        bool failed = false;
        auto operation = client->HTTPRequestOperationWithRequest(
            request, [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { succeeded = true; },
            [&](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
                failure = error;
                failed = true;
            });
        client->enqueueHTTPRequestOperation(operation);
        ASSERT_TRUE(waitUntil([&]() { return succeeded || failed; })) << c.name;
        EXPECT_TRUE(failed) << c.name;
        const QString description = failure.localizedDescription();
        EXPECT_TRUE(description.contains(QLatin1String(c.reason))) << c.name << ": " << description.toStdString();
        EXPECT_TRUE(description.contains(QLatin1String("report.txt"))) << c.name << ": " << description.toStdString();
        for (const RecordedRequest &received : std::as_const(server.requests))
            EXPECT_NE(received.header("Content-Length").toLongLong(), received.body.size()) << c.name << ": it went whole";
    }
}

TEST(HTTPClient, ConvenienceMethodsTalkToTheServer)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &request) {
        return CannedResponse::text("{\"method\":\"" + request.method + "\"}", "application/json");
    });
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl().resolved(QUrl("api")));
    client->registerHTTPOperationClass(ZVBRAFJSONRequestOperation::staticClass());
    client->setDefaultHeader("Accept", "application/json");

    QStringList answered;
    const auto success = [&](ZVBRAFHTTPRequestOperation &, const QVariant &object) {
        answered.append(object.toMap().value("method").toString());
    };
    client->getPath("items", QVariantMap{{"q", "a b"}}, success, nullptr);
    client->postPath("items", QVariantMap{{"n", 1}}, success, nullptr);
    client->putPath("items/1", QVariantMap{{"n", 2}}, success, nullptr);
    client->patchPath("items/1", QVariantMap{{"n", 3}}, success, nullptr);
    client->deletePath("items/1", QVariantMap{{"hard", true}}, success, nullptr);
    ASSERT_TRUE(waitUntil([&]() { return answered.size() == 5; }));
    answered.sort();
    EXPECT_EQ(answered, QStringList({"DELETE", "GET", "PATCH", "POST", "PUT"}));

    QHash<QByteArray, RecordedRequest> byMethod;
    for (const RecordedRequest &request : server.requests)
        byMethod.insert(request.method, request);
    EXPECT_EQ(byMethod["GET"].target, "/api/items?q=a%20b");
    EXPECT_EQ(byMethod["POST"].body, "n=1");
    EXPECT_EQ(byMethod["PATCH"].body, "n=3");
    EXPECT_EQ(byMethod["DELETE"].target, "/api/items/1?hard=1");
    EXPECT_TRUE(byMethod["DELETE"].body.isEmpty());
    EXPECT_FALSE(byMethod["GET"].header("User-Agent").isEmpty());
}

TEST(HTTPClient, BracketsReachTheServerAsBuilt)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &) { return CannedResponse::text("ok"); });
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl());
    bool done = false;
    client->getPath("s", QVariantMap{{"user", QVariantMap{{"name", "[x]"}}}},
                    [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { done = true; }, nullptr);
    ASSERT_TRUE(waitUntil([&]() { return done; }));
    EXPECT_EQ(server.requests.first().query(), "user[name]=%5Bx%5D");
}

TEST(HTTPClient, CancellingMatchesMethodAndPath)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &) {
        CannedResponse held = CannedResponse::text("late");
        held.hold = true;
        return held;
    });
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl().resolved(QUrl("api")));
    QStringList failed;
    const auto failure = [&](ZVBRAFHTTPRequestOperation &op, const NetworkError &error) {
        if (error.code() == URLErrorCancelled)
            failed.append(op.request().HTTPMethod() + " " + op.request().url().path());
    };
    client->getPath("a", QVariant(), nullptr, failure);
    client->postPath("a", QVariant(), nullptr, failure);
    client->getPath("b", QVariant(), nullptr, failure);
    ASSERT_TRUE(waitUntil([&]() { return server.requests.size() == 3; }));

    client->cancelAllHTTPOperationsWithMethod("GET", "a");
    ASSERT_TRUE(waitUntil([&]() { return failed.size() == 1; }));
    EXPECT_EQ(failed, QStringList({"GET /api/a"}));
    client->cancelAllHTTPOperationsWithMethod(QString(), "a");
    ASSERT_TRUE(waitUntil([&]() { return failed.size() == 2; }));
    EXPECT_EQ(failed.last(), "POST /api/a");
    client->operationQueue().cancelAllOperations();
    ASSERT_TRUE(waitUntil([&]() { return failed.size() == 3; }));
}

TEST(HTTPClient, BatchesReportProgressAndThenCompletion)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &request) { return CannedResponse::text(request.path()); });
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl());
    QList<URLRequest> requests;
    for (const char *path : {"one", "two", "three"})
        requests.append(client->requestWithMethod("GET", path));

    QList<int> progress;
    int total = 0;
    QList<std::shared_ptr<ZVBRAFHTTPRequestOperation>> completed;
    int progressAtCompletion = -1;
    client->enqueueBatchOfHTTPRequestOperationsWithRequests(
        requests,
        [&](int finished, int all) {
            progress.append(finished);
            total = all;
        },
        [&](const QList<std::shared_ptr<ZVBRAFHTTPRequestOperation>> &operations) {
            completed = operations;
            progressAtCompletion = int(progress.size());
        });
    ASSERT_TRUE(waitUntil([&]() { return !completed.isEmpty(); }));
    EXPECT_EQ(progressAtCompletion, 3);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(progress.last(), 3);
    for (const auto &operation : completed)
        EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(completed.at(1)->responseData(), "/two");
}

TEST(HTTPClient, ABatchKeepsEachOperationsOwnCompletion)
{
    LocalHttpServer server;
    server.setHandler([](const RecordedRequest &) { return CannedResponse::text("x"); });
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(server.baseUrl());
    int successes = 0;
    bool completed = false;
    auto operation = client->HTTPRequestOperationWithRequest(
        client->requestWithMethod("GET", "a"), [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { ++successes; },
        nullptr);
    client->enqueueBatchOfHTTPRequestOperations({operation}, nullptr, [&](const auto &) { completed = true; });
    ASSERT_TRUE(waitUntil([&]() { return completed && successes == 1; }));
}

TEST(HTTPClient, ANumericHostIsToldItsReachabilityOnceWithoutANotification)
{
    int notifications = 0;
    NotificationCenter::defaultCenter().addObserver(
        &notifications, ZVBRAFNetworkingReachabilityDidChangeNotification,
        [&](const NotificationCenter::Notification &) { ++notifications; });
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://127.0.0.1:1/"));
    EXPECT_EQ(client->networkReachabilityStatus(), -1);
    QList<int> statuses;
    client->setReachabilityStatusChangeBlock([&](int status) { statuses.append(status); });
    ASSERT_TRUE(waitUntil([&]() { return !statuses.isEmpty(); }));
    QTest::qWait(20);
    EXPECT_EQ(statuses, QList<int>({2}));
    EXPECT_EQ(client->networkReachabilityStatus(), 2);
    EXPECT_EQ(notifications, 0);
    NotificationCenter::defaultCenter().removeObserver(&notifications);
}

TEST(HTTPClient, ReachabilityFlagsGiveTheStatus)
{
    using R = ZVBRAFNetworkReachability;
    const struct
    {
        quint32 flags;
        int status;
    } cases[] = {
        {0, 0},
        {R::FlagReachable, 2},
        {R::FlagReachable | R::FlagConnectionRequired, 0},
        {R::FlagReachable | R::FlagConnectionRequired | R::FlagConnectionOnTraffic, 2},
        {R::FlagReachable | R::FlagConnectionRequired | R::FlagConnectionOnDemand, 2},
        {R::FlagReachable | R::FlagConnectionRequired | R::FlagConnectionOnDemand | R::FlagInterventionRequired, 0},
        {R::FlagConnectionOnTraffic, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R::statusForFlags(c.flags), c.status) << "flags " << c.flags;
}

TEST(HTTPClient, ArchivesAndCopiesKeepTheSettings)
{
    auto client = ZVBRAFHTTPClient::clientWithBaseURL(QUrl("http://h/api"));
    client->setStringEncoding("ISO-8859-1");
    client->setParameterEncoding(ZVBRAFHTTPClient::AFJSONParameterEncoding);
    client->registerHTTPOperationClass("ZVBRAFJSONRequestOperation");
    client->setDefaultHeader("X-Shop", "7");
    client->setDefaultCredential(URLCredential("u", "p"));
    client->setAllowsInvalidSSLCertificate(true);

    const auto check = [](const std::shared_ptr<ZVBRAFHTTPClient> &other, const char *name) {
        EXPECT_EQ(other->baseURL(), QUrl("http://h/api/")) << name;
        EXPECT_EQ(other->stringEncoding(), "ISO-8859-1") << name;
        EXPECT_EQ(other->parameterEncoding(), ZVBRAFHTTPClient::AFJSONParameterEncoding) << name;
        EXPECT_EQ(other->registeredHTTPOperationClassNames(), QStringList({"ZVBRAFJSONRequestOperation"})) << name;
        EXPECT_EQ(other->defaultValueForHeader("X-Shop"), "7") << name;
        EXPECT_TRUE(other->defaultCredential().isNull()) << name;
        EXPECT_FALSE(other->allowsInvalidSSLCertificate()) << name;
    };
    check(ZVBRAFHTTPClient::clientFromArchive(client->archive()), "archive");
    check(client->copy(), "copy");
    EXPECT_NE(&client->copy()->operationQueue(), &client->operationQueue());
    EXPECT_TRUE(client->description().startsWith("<ZVBRAFHTTPClient: 0x"));
    EXPECT_TRUE(client->description().contains("baseURL: http://h/api/"));
}
