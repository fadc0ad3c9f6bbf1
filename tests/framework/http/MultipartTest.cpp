/*
 * Tests ZVBRAFStreamingMultipartFormData and the ZVBRAFMultipartBodyStream it produces. Each test
 * builds a form around a POST request, appends parts, finalizes it into a URLRequest, then checks
 * the headers or reads the body back. readAll drives the stream at a chosen read size, so one body
 * can be read in many chunk sizes and compared with the Content-Length set at finalization. Other
 * tests check how names are escaped and which inputs are refused, by exception or by NetworkError.
 * They also check that a refused part leaves the body empty. No request is sent; only the produced
 * bytes and headers are compared.
 */
#include "NetworkError.h"
#include "ZVBRAFHTTPBodyPart.h"
#include "ZVBRAFMultipartBodyStream.h"
#include "ZVBRAFNetworking.h"
#include "ZVBRAFStreamingMultipartFormData.h"

#include "HttpTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The URL is never contacted; it only gives the form a request to finalize.
URLRequest postRequest()
{
    URLRequest request(QUrl(QStringLiteral("http://127.0.0.1/upload")));
    request.setHTTPMethod(QStringLiteral("POST"));
    return request;
}

// Reads the stream to its end in reads of at most `chunk` bytes.
QByteArray readAll(QIODevice &stream, qint64 chunk = 1 << 16)
{
    // Opens the stream if needed, so that a finalized body stream can be passed as it comes.
    if (!stream.isOpen())
        stream.open(QIODevice::ReadOnly);
    QByteArray all;
    // One buffer is reused for every read; only the count returned is appended.
    QByteArray buffer(int(chunk), '\0');
    // The guard stops a stream that never ends; with a chunk of 1 it also caps the body at 100000
    // bytes.
    for (int guard = 0; guard < 100000; ++guard) {
        const qint64 count = stream.read(buffer.data(), chunk);
        // Both 0 (end) and -1 (error) end the loop, so a failed read looks like a short body.
        if (count <= 0)
            break;
        all.append(buffer.constData(), count);
    }
    return all;
}

} // namespace

TEST(Multipart, BoundaryIsRandomUpperCaseHex)
{
    ZVBRAFStreamingMultipartFormData one(postRequest(), "UTF-8");
    ZVBRAFStreamingMultipartFormData two(postRequest(), "UTF-8");
    // Requires exactly 16 upper-case hex digits after "Boundary+"; two forms made one after the
    // other must differ.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Boundary\\+[0-9A-F]{16}$")).match(one.boundary()).hasMatch())
        << one.boundary().toStdString();
    EXPECT_NE(one.boundary(), two.boundary());
}

TEST(Multipart, WithoutPartsTheRequestIsUntouched)
{
    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    const URLRequest request = form.requestByFinalizingMultipartFormData();
    // A form with no parts leaves the body stream, Content-Type and Content-Length unset.
    EXPECT_EQ(request.HTTPBodyStream(), nullptr);
    EXPECT_TRUE(request.valueForHTTPHeaderField("Content-Type").isNull());
    EXPECT_TRUE(request.valueForHTTPHeaderField("Content-Length").isNull());
}

TEST(Multipart, TwoPartsReadAsTheWireFormat)
{
    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    form.appendPartWithFormData("value A", "a");
    form.appendPartWithFileData("B-bytes", "file", "b.txt", "text/plain");
    const URLRequest request = form.requestByFinalizingMultipartFormData();
    const QString b = form.boundary();

    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=" + b);
    // Each part is "--boundary" CRLF, its headers, a blank line and its data; parts are joined by
    // CRLF before the next delimiter, and the body ends with CRLF "--boundary--" CRLF.
    const QByteArray expected = ("--" + b + "\r\n"
                                 "Content-Disposition: form-data; name=\"a\"\r\n\r\n"
                                 "value A"
                                 "\r\n--" + b + "\r\n"
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"b.txt\"\r\n"
                                 "Content-Type: text/plain\r\n\r\n"
                                 "B-bytes"
                                 "\r\n--" + b + "--\r\n").toUtf8();
    ASSERT_NE(request.HTTPBodyStream(), nullptr);
    const QByteArray body = readAll(*request.HTTPBodyStream());
    EXPECT_EQ(body, expected);
    // The Content-Length set at finalization must equal the bytes actually read.
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Length").toLongLong(), body.size());
}

TEST(Multipart, SinglePartCarriesBothBoundaries)
{
    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    form.appendPartWithFormData("x", "only");
    const URLRequest request = form.requestByFinalizingMultipartFormData();
    const QByteArray body = readAll(*request.HTTPBodyStream());
    const QByteArray b = form.boundary().toUtf8();
    EXPECT_TRUE(body.startsWith("--" + b + "\r\n"));
    EXPECT_TRUE(body.endsWith("\r\n--" + b + "--\r\n"));
    // Exactly two occurrences: the opening delimiter and the closing one, which ends in "--".
    EXPECT_EQ(body.count("--" + b), 2);
}

TEST(Multipart, ContentLengthMatchesBytesReadForAnyChunkSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'p'));
    file.close();

    // Read sizes run from 1 byte to more than the whole body, so part edges fall inside a read at
    // some sizes and not at others.
    for (const qint64 chunk : {1, 7, 64, 1000, 100000}) {
        ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
        // The data is non-ASCII: "Grüße" is 5 characters but 7 UTF-8 bytes, and Content-Length
        // must count bytes.
        form.appendPartWithFormData("Grüße", "text");
        ASSERT_TRUE(form.appendPartWithFileURL(QUrl::fromLocalFile(path), "photo", nullptr));
        auto stream = std::make_shared<QBuffer>();
        stream->setData(QByteArray(3000, 's'));
        // The declared length of 3000 matches the buffer exactly.
        form.appendPartWithInputStream(stream, "stream", "s.bin", 3000, "application/x-thing");
        const URLRequest request = form.requestByFinalizingMultipartFormData();
        const QByteArray body = readAll(*request.HTTPBodyStream(), chunk);
        EXPECT_EQ(request.valueForHTTPHeaderField("Content-Length").toLongLong(), body.size())
            << "chunk " << chunk;
        // The file part's name comes from the file, and its type from the .png extension.
        EXPECT_TRUE(body.contains("filename=\"photo.png\"\r\nContent-Type: image/png\r\n\r\n"
                                  + QByteArray(5000, 'p') + "\r\n"))
            << "chunk " << chunk;
        EXPECT_TRUE(body.contains(QByteArray(3000, 's'))) << "chunk " << chunk;
    }
}

TEST(Multipart, FilePartTypesFollowTheExtension)
{
    QTemporaryDir dir;
    // An unknown or missing extension falls back to application/octet-stream.
    const struct
    {
        const char *file;
        const char *type;
    } cases[] = {
        {"notes.txt", "text/plain"},
        {"data.json", "application/json"},
        {"blob.zz9unknown", "application/octet-stream"},
        {"noextension", "application/octet-stream"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.file);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
        ASSERT_TRUE(form.appendPartWithFileURL(QUrl::fromLocalFile(path), "f", nullptr)) << c.file;
        const auto &part = form.bodyStream()->HTTPBodyParts().front();
        // For a file part, header 0 is the disposition and header 1 the Content-Type.
        EXPECT_EQ(part->headers.at(1).second, c.type) << c.file;
        EXPECT_EQ(part->headers.at(0).second,
                  QStringLiteral("form-data; name=\"f\"; filename=\"%1\"").arg(c.file))
            << c.file;
    }
}

TEST(Multipart, BadFileURLsAreRefusedWithoutAPart)
{
    const struct
    {
        const char *name;
        QUrl url;
        const char *reason;
    } cases[] = {
        {"missing file", QUrl::fromLocalFile("/nonexistent/dir/file.txt"), "File URL not reachable."},
        {"web address", QUrl("http://example.com/file.txt"), "Expected URL to be a file URL"},
    };
    for (const auto &c : cases) {
        ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
        NetworkError error;
        EXPECT_FALSE(form.appendPartWithFileURL(c.url, "f", &error)) << c.name;
        EXPECT_EQ(error.domain(), ZVBRAFNetworkingErrorDomain) << c.name;
        EXPECT_EQ(error.code(), URLErrorBadURL) << c.name;
        EXPECT_EQ(error.localizedFailureReason(), c.reason) << c.name;
        // A refused file URL appends nothing to the body.
        EXPECT_TRUE(form.bodyStream()->isEmpty()) << c.name;
        // With no error pointer the call must still just return false.
        EXPECT_FALSE(form.appendPartWithFileURL(c.url, "f", nullptr)) << c.name << ": no error pointer";
    }
}

TEST(Multipart, MissingArgumentsAreProgrammingErrors)
{
    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    try {
        // An empty QString counts as missing, and the message names the failed condition.
        form.appendPartWithFormData("x", QString());
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Invalid parameter not satisfying: name");
    }
    // Empty headers with an empty body are refused, as is an empty file name.
    EXPECT_THROW(form.appendPartWithHeaders({}, QByteArray()), std::invalid_argument);
    EXPECT_THROW(form.appendPartWithFileData("x", "n", QString(), "t/t"), std::invalid_argument);
}

TEST(Multipart, QuotesInNamesAreEscapedSoTheDispositionStaysWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("say \"hi\".txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("f");
    file.close();

    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    // The value tries to close the name and add a filename parameter; as checked below, it must
    // stay one quoted name.
    form.appendPartWithFormData("v", "a\"; filename=\"evil.sh");
    form.appendPartWithFileData("d", "doc\"", "b\"; name=\"other", "text/plain");
    auto stream = std::make_shared<QBuffer>();
    stream->setData("s");
    form.appendPartWithInputStream(stream, "s\"", "s\".bin", 1, "application/octet-stream");
    ASSERT_TRUE(form.appendPartWithFileURL(QUrl::fromLocalFile(path), "f\"", nullptr));
    const auto &parts = form.bodyStream()->HTTPBodyParts();
    ASSERT_EQ(parts.size(), 4u);
    // Double quotes become %22, so every parameter stays inside its own quotes.
    EXPECT_EQ(parts[0]->headers.at(0).second, "form-data; name=\"a%22; filename=%22evil.sh\"");
    EXPECT_EQ(parts[1]->headers.at(0).second, "form-data; name=\"doc%22\"; filename=\"b%22; name=%22other\"");
    EXPECT_EQ(parts[2]->headers.at(0).second, "form-data; name=\"s%22\"; filename=\"s%22.bin\"");
    // The same escaping applies to a file name taken from the file on disk.
    EXPECT_EQ(parts[3]->headers.at(0).second, "form-data; name=\"f%22\"; filename=\"say %22hi%22.txt\"");
    // A backslash is no escape in a form-data disposition and stays as it is.
    ZVBRAFStreamingMultipartFormData backslash(postRequest(), "UTF-8");
    backslash.appendPartWithFormData("v", "a\\b");
    // The value stays as given, with no escaping added.
    EXPECT_EQ(backslash.bodyStream()->HTTPBodyParts().front()->headers.at(0).second, "form-data; name=\"a\\b\"");
}

TEST(Multipart, LineBreaksInNamesAreRefusedNotSent)
{
    const QString injected = QStringLiteral("a\r\nContent-Type: text/html");
    // CRLF, a lone LF and a lone CR are each refused.
    const QList<QString> breaks{injected, QStringLiteral("a\nb"), QStringLiteral("a\rb")};
    for (const QString &bad : breaks) {
        const std::string label = bad.toStdString();
        ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
        // Each call puts the line break in a different field: the name, the file name, the MIME
        // type, or a header name or value.
        EXPECT_THROW(form.appendPartWithFormData("v", bad), std::invalid_argument) << label;
        EXPECT_THROW(form.appendPartWithFileData("d", bad, "f.txt", "text/plain"), std::invalid_argument) << label;
        EXPECT_THROW(form.appendPartWithFileData("d", "n", bad, "text/plain"), std::invalid_argument) << label;
        EXPECT_THROW(form.appendPartWithFileData("d", "n", "f.txt", bad), std::invalid_argument) << label;
        auto stream = std::make_shared<QBuffer>();
        EXPECT_THROW(form.appendPartWithInputStream(stream, bad, "s.bin", 0, "a/b"), std::invalid_argument) << label;
        EXPECT_THROW(form.appendPartWithInputStream(stream, "n", bad, 0, "a/b"), std::invalid_argument) << label;
        EXPECT_THROW(form.appendPartWithHeaders({{QStringLiteral("X-Note"), bad}}, "x"), std::invalid_argument) << label;
        EXPECT_THROW(form.appendPartWithHeaders({{bad, QStringLiteral("v")}}, "x"), std::invalid_argument) << label;
        // After all eight refusals, the form still holds no part.
        EXPECT_TRUE(form.bodyStream()->isEmpty()) << label << ": nothing appended";
    }
    try {
        ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
        form.appendPartWithFormData("v", injected);
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        // A line break gets its own message, distinct from the one for a missing name.
        EXPECT_STREQ(e.what(), "Invalid parameter not satisfying: name without CR or LF");
    }
}

TEST(Multipart, LineBreaksInFilePartNamesAreReportedAsErrors)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.txt");
    // A file name holding a newline, which the filesystem accepts; the file is written unnamed and
    // used as the broken case.
    const QString broken = dir.filePath("two\nlines.txt");
    for (const QString &path : {plain, broken}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const struct
    {
        const char *label;
        QString path;
        QString name;
        QString fileName;
        QString mimeType;
    } cases[] = {
        {"name", plain, QStringLiteral("n\r\nX-Injected: 1"), QStringLiteral("p.txt"), QStringLiteral("text/plain")},
        {"file name", plain, QStringLiteral("n"), QStringLiteral("p\n.txt"), QStringLiteral("text/plain")},
        {"MIME type", plain, QStringLiteral("n"), QStringLiteral("p.txt"), QStringLiteral("text/plain\r\nX: 1")},
    };
    for (const auto &c : cases) {
        ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
        NetworkError error;
        // Unlike the other append methods, appendPartWithFileURL reports line breaks through false
        // and NetworkError instead of throwing.
        EXPECT_FALSE(form.appendPartWithFileURL(QUrl::fromLocalFile(c.path), c.name, c.fileName, c.mimeType, &error))
            << c.label;
        EXPECT_EQ(error.domain(), ZVBRAFNetworkingErrorDomain) << c.label;
        EXPECT_EQ(error.code(), URLErrorBadURL) << c.label;
        EXPECT_EQ(error.localizedFailureReason(), "A name, file name or MIME type holds a line break.") << c.label;
        EXPECT_FALSE(form.appendPartWithFileURL(QUrl::fromLocalFile(c.path), c.name, c.fileName, c.mimeType, nullptr))
            << c.label << ": no error pointer";
        EXPECT_TRUE(form.bodyStream()->isEmpty()) << c.label;
    }
    // A file whose own name holds a line break, named after itself.
    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    NetworkError error;
    // Here the line break comes from the name read off the file itself rather than from an
    // argument.
    EXPECT_FALSE(form.appendPartWithFileURL(QUrl::fromLocalFile(broken), "f", &error));
    EXPECT_EQ(error.localizedFailureReason(), "A name, file name or MIME type holds a line break.");
    EXPECT_TRUE(form.bodyStream()->isEmpty());
    // The same form still accepts a good file after the refusal.
    EXPECT_TRUE(form.appendPartWithFileURL(QUrl::fromLocalFile(plain), "f", &error));
}

TEST(Multipart, EachPartIsOfferedTheRestOfTheBufferAndResumesInPlace)
{
    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    form.appendPartWithFormData("first", "a");
    form.appendPartWithFormData("second", "b");
    // With a 4-byte packet and no delay, as set here, the reads below may not be capped at 4
    // bytes.
    form.throttleBandwidthWithPacketSize(4, 0);
    const URLRequest request = form.requestByFinalizingMultipartFormData();
    auto stream = std::static_pointer_cast<ZVBRAFMultipartBodyStream>(request.HTTPBodyStream());
    const auto &parts = stream->HTTPBodyParts();
    // The first part's full length, including its opening delimiter line.
    const qint64 firstLength = qint64(parts[0]->contentLength());

    ASSERT_TRUE(stream->open(QIODevice::ReadOnly));
    QByteArray buffer(4096, '\0');
    // The packet is smaller than the boundary line, yet the first part gives all it has.
    const qint64 first = stream->read(buffer.data(), buffer.size());
    // The first read returns exactly the first part: neither 4 bytes nor the whole body, even
    // though the buffer holds 4096 bytes.
    EXPECT_EQ(first, firstLength);
    // A small buffer stops mid-phase; the next read goes on from there.
    QByteArray rest;
    for (int guard = 0; guard < 1000; ++guard) {
        // Each later read is capped at 5 bytes, so reads stop inside a delimiter or inside a
        // part's data.
        const qint64 count = stream->read(buffer.data(), 5);
        if (count <= 0)
            break;
        EXPECT_LE(count, 5);
        rest.append(buffer.constData(), count);
    }
    // copy() gives a stream over the same parts read from the start, used as the reference.
    auto fresh = stream->copy();
    const QByteArray whole = readAll(*fresh);
    // The first read plus the small reads must rebuild the whole body, which shows that each read
    // resumed where the last one stopped.
    EXPECT_EQ(whole.left(firstLength) + rest, whole);
    EXPECT_EQ(qint64(whole.size()), qint64(stream->contentLength()));
}

TEST(Multipart, AShortStreamFailsTheReadInsteadOfLyingAboutTheLength)
{
    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    auto shortStream = std::make_shared<QBuffer>();
    shortStream->setData("abc");
    // Announces 10 bytes for a stream that holds only 3.
    form.appendPartWithInputStream(shortStream, "s", "s.bin", 10, "application/octet-stream");
    const URLRequest request = form.requestByFinalizingMultipartFormData();
    auto stream = std::static_pointer_cast<ZVBRAFMultipartBodyStream>(request.HTTPBodyStream());
    const QByteArray body = readAll(*stream);
    // The read stops short of the announced length and streamError is set, instead of padding or
    // passing silently.
    EXPECT_LT(body.size(), qint64(stream->contentLength()));
    EXPECT_FALSE(stream->streamError().isEmpty());
}

// A stream part's length is announced before it is read, and the part is read to that length:
// a stream given with a negative ("unknown") length would go as an empty part, its content
// lost while the upload succeeds. It is refused, as a missing argument is, and nothing is
// appended.
TEST(Multipart, AStreamWithoutALengthIsRefusedNotSentEmpty)
{
    // Both -1 and a larger negative value are refused.
    for (const qint64 length : {qint64(-1), qint64(-4096)}) {
        ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
        auto stream = std::make_shared<QBuffer>();
        stream->setData("abcdefghij");
        EXPECT_THROW(form.appendPartWithInputStream(stream, "s", "s.bin", length, "application/octet-stream"),
                     std::invalid_argument)
            << length;
        // After the refusal the form has no parts, so finalizing leaves no body stream.
        const URLRequest request = form.requestByFinalizingMultipartFormData();
        EXPECT_EQ(request.HTTPBodyStream(), nullptr) << length;
    }
}

TEST(Multipart, ALongStreamIsCutAtItsDeclaredLength)
{
    ZVBRAFStreamingMultipartFormData form(postRequest(), "UTF-8");
    auto longStream = std::make_shared<QBuffer>();
    longStream->setData("abcdefghij");
    // Announces 4 bytes for a stream that holds 10.
    form.appendPartWithInputStream(longStream, "s", "s.bin", 4, "application/octet-stream");
    const URLRequest request = form.requestByFinalizingMultipartFormData();
    auto stream = std::static_pointer_cast<ZVBRAFMultipartBodyStream>(request.HTTPBodyStream());
    const QByteArray body = readAll(*stream);
    EXPECT_EQ(body.size(), qint64(stream->contentLength()));
    // Only "abcd" sits between the part's blank line and the next delimiter; the rest of the
    // stream is never read.
    EXPECT_TRUE(body.contains("\r\n\r\nabcd\r\n--"));
}
