// An answer is whole or the operation fails with the reason: its framing (the length it
// states, its chunks, its compressed stream) and the size of its header are checked, and a
// download into last week's file replaces the file only with a whole body.
#include "ZVBRAFHTTPRequestOperation.h"
#include "ZVBRAFNetworking.h"

#include "FileSizeLimit.h"
#include "HttpTestSupport.h"
#include "LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray chunked(const QList<QByteArray> &chunks)
{
    QByteArray body;
    for (const QByteArray &chunk : chunks)
        body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    return body + "0\r\n\r\n";
}

QList<QPair<QByteArray, QByteArray>> manyFields(int count)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    for (int i = 0; i < count; ++i)
        fields.append({"X-Field-" + QByteArray::number(i), "value"});
    return fields;
}

} // namespace

TEST(HTTPRequestOperation, ADownloadReplacesItsFileOnlyWithAWholelyFramedAnswer)
{
    const QByteArray old = "Product;Price\nLast week;12.50\n";
    const QByteArray fresh = QByteArray("Product;Price\n") + QByteArray("This week;13.75\n").repeated(40);
    const QByteArray gzip = QByteArray::fromHex(
        "1f8b0800000000000203cb48cdc9c95748afca2c5028cf2fca4951c8181518151815205f000031b2588752030000");
    const QList<QPair<QByteArray, QByteArray>> chunkedHeader {{"Transfer-Encoding", "chunked"}};
    const struct
    {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray sent;
        bool whole;
        QByteArray written; // what the file holds after a whole answer
    } cases[] = {
        {"chunk size 1000, closed after 3 bytes", chunkedHeader, "3\r\nabc\r\n3e8\r\nabc", false, ""},
        {"chunk size 7fffffffffffffff, then closed", chunkedHeader, "3\r\nabc\r\n7fffffffffffffff\r\n", false, ""},
        {"Content-Length 1000, 3 bytes sent", {{"Content-Length", "1000"}}, "abc", false, ""},
        {"gzip, cut inside its stream", {{"Content-Encoding", "gzip"}}, gzip.left(23), false, ""},
        {"a header line one byte past 64 KB", {{"X-Long", QByteArray(64 * 1024 - 7, 'a')}}, fresh, false, ""},
        {"chunked, whole, with an extension and a trailer",
         chunkedHeader,
         "e;name=value\r\n" + fresh.left(14) + "\r\n" + chunked({fresh.mid(14)}).chopped(2) + "X-Trailer: t\r\n\r\n",
         true,
         fresh},
        {"chunked, whole", chunkedHeader, chunked({fresh.left(100), fresh.mid(100)}), true, fresh},
        {"a header line of 64 KB", {{"X-Long", QByteArray(64 * 1024 - 8, 'a')}}, fresh, true, fresh},
        {"90 header fields", manyFields(90), fresh, true, fresh},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        CannedResponse answer = CannedResponse::text(c.sent, "text/csv");
        answer.headers.append(c.headers);
        server.route("/prices.csv", answer);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prices.csv"));
        ASSERT_TRUE(TestSupport::placeFile(path, old));

        auto operation = std::make_shared<ZVBRAFHTTPRequestOperation>(
            URLRequest(server.baseUrl().resolved(QUrl("prices.csv"))));
        operation->setOutputStream(std::make_shared<QFile>(path));
        bool succeeded = false;
        NetworkError failure;
        bool failed = false;
        operation->setCompletionBlockWithSuccess(
            [&](ZVBRAFHTTPRequestOperation &, const QVariant &) { succeeded = true; },
            [&](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
                failed = true;
                failure = error;
            });
        operation->start();
        ASSERT_TRUE(waitUntil([&]() { return succeeded || failed; }));

        if (c.whole) {
            EXPECT_TRUE(succeeded) << failure.localizedDescription().toStdString();
            EXPECT_TRUE(TestSupport::fileBytes(path) == c.written) << TestSupport::fileBytes(path).size() << " bytes";
        } else {
            EXPECT_FALSE(succeeded) << "taken as the answer";
            EXPECT_EQ(failure.domain(), NSURLErrorDomain);
            EXPECT_FALSE(failure.localizedDescription().isEmpty());
            EXPECT_TRUE(TestSupport::fileBytes(path) == old)
                << "last week's file became " << TestSupport::fileBytes(path).size() << " bytes";
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("prices.csv")})
            << "nothing is left beside it";
    }
}
