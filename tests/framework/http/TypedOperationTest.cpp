/*
 * Checks the typed request operations that turn an answer body into a JSON value, an XML reader or
 * document, a property list or an image. Each test serves fixed bodies from a local server and
 * runs an operation either through run or through a class factory whose callbacks receive the
 * request, the response and the decoded object. It then inspects the object, the operation's
 * accessors or its error. Helpers build PNG, TIFF and other image bodies in memory, and deeply
 * nested XML, JSON and property-list texts for the depth limits. Other tests check which requests
 * each class claims by URL extension or Accept header, and that empty bodies succeed without an
 * object.
 */
#include "ZVBRAFImageRequestOperation.h"
#include "ZVBRAFJSONRequestOperation.h"
#include "ZVBRAFNetworking.h"
#include "ZVBRAFPropertyListRequestOperation.h"
#include "ZVBRAFXMLRequestOperation.h"

#include "HttpTestSupport.h"
#include "Decimal.h"
#include "Json.h"
#include "LocalHttpServer.h"

#include <QBuffer>
#include <QDomDocument>
#include <QImage>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Records which completion block ran and what it received: the decoded answer in a QVariant, or
// the error.
struct Outcome
{
    bool succeeded = false;
    bool failed = false;
    QVariant object;
    NetworkError error;
};

// No callback queue is set, so the blocks are expected on the waiting thread and no lock is taken.
// The outcome is held by a shared_ptr that both blocks capture, so it outlives this call if a
// block runs late.
template<class Op>
Outcome run(const std::shared_ptr<Op> &operation)
{
    auto outcome = std::make_shared<Outcome>();
    operation->setCompletionBlockWithSuccess(
        [outcome](ZVBRAFHTTPRequestOperation &, const QVariant &object) {
            outcome->succeeded = true;
            outcome->object = object;
        },
        [outcome](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
            outcome->failed = true;
            outcome->error = error;
        });
    operation->start();
    waitUntil([&]() { return outcome->succeeded || outcome->failed; });
    return *outcome;
}

template<class Op>
std::shared_ptr<Op> operationFor(const LocalHttpServer &server, const char *path)
{
    return std::make_shared<Op>(URLRequest(server.baseUrl().resolved(QUrl(path))));
}

// Encodes a red ARGB image of the given size as PNG into an in-memory buffer and returns those
// bytes to serve as a response body.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// An uncompressed RGB TIFF, little-endian, filled with one colour: written here because the
// image library may not write TIFF itself.
QByteArray tiffOf(int width, int height, QRgb colour)
{
    QByteArray bytes;
    // Writes the low byte first, so 42 becomes the bytes 2A 00; put32 writes the low half first in
    // the same way.
    const auto put16 = [&](quint16 value) { bytes.append(char(value & 0xFF)).append(char(value >> 8)); };
    const auto put32 = [&](quint32 value) { put16(quint16(value & 0xFFFF)); put16(quint16(value >> 16)); };
    // Three bytes per pixel, so a 3x2 image takes 18 bytes.
    const quint32 pixels = quint32(width * height * 3);
    // The directory starts at byte 8, right after the 8-byte header. Its 2-byte count, nine
    // 12-byte entries and 4-byte trailing offset end at 8+2+108+4 = 122, where the three
    // bits-per-sample values go.
    const quint32 bitsAt = 8 + 2 + 9 * 12 + 4;
    // Those three 16-bit values take 6 bytes, so the pixel data starts at 128.
    const quint32 pixelsAt = bitsAt + 6;
    bytes.append("II");
    put16(42);
    put32(8);
    // The entry count of 9 must match both the 9 used in bitsAt and the number of entry calls
    // below, or every later offset would be off.
    put16(9);
    const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(tag);
        put16(type);
        put32(count);
        // A single type-3 value fits inside the 4-byte value field as its 2 bytes followed by 2
        // bytes of zero. Any other value is written as 32 bits, either as an offset or as the
        // value itself.
        if (type == 3 && count == 1) {
            put16(quint16(value));
            put16(0);
        } else {
            put32(value);
        }
    };
    entry(256, 3, 1, quint32(width));
    entry(257, 3, 1, quint32(height));
    entry(258, 3, 3, bitsAt); // 8 bits a sample
    entry(259, 3, 1, 1); // no compression
    entry(262, 3, 1, 2); // RGB
    // pixelsAt is the offset where the loop below starts writing, and pixels, on the last entry,
    // is that data's length in bytes.
    entry(273, 4, 1, pixelsAt);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, quint32(height));
    entry(279, 4, 1, pixels);
    // A zero here means no further directory follows.
    put32(0);
    // These three 8s are the values at offset 122 that the bitsAt entry points to.
    put16(8);
    put16(8);
    put16(8);
    // One pass per pixel, each writing red, green and blue in that order.
    for (quint32 i = 0; i < pixels / 3; ++i)
        bytes.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    return bytes;
}

// Like pngOf, but in any format the image writer is asked for and with an opaque RGB32 image. The
// image test asserts that each result is non-empty before serving it.
QByteArray imageOf(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// Accept is set only when one is given; with nullptr the request carries no Accept header, and
// only its URL can suggest a type.
URLRequest requestFor(const char *url, const char *accept = nullptr)
{
    URLRequest request{QUrl(url)};
    if (accept)
        request.setValue(accept, "Accept");
    return request;
}

} // namespace

// Numbers decode as exact decimals. Whitespace-only and empty bodies succeed with no object and no
// JSONError. A truncated object fails with code 3840, invalid UTF-8 fails in this library's own
// domain, and an HTML body fails on its content type.
TEST(TypedOperations, JSONAnswers)
{
    LocalHttpServer server;
    server.route("/object", CannedResponse::text("{\"total\": 12.50, \"n\": 3}", "application/json"));
    server.route("/space", CannedResponse::text(" ", "application/json"));
    server.route("/empty", CannedResponse::text("", "application/json"));
    // text/json is one of the accepted types, so this body reaches the parser and fails there
    // rather than on its type.
    server.route("/malformed", CannedResponse::text("{\"a\":", "text/json"));
    // The bytes FF and FE can never occur in UTF-8, so decoding the text fails before any parsing.
    server.route("/undecodable", CannedResponse::text("\"\xFF\xFE\"", "application/json; charset=utf-8"));
    server.route("/html", CannedResponse::text("<p>", "text/html"));

    const Outcome object = run(operationFor<ZVBRAFJSONRequestOperation>(server, "object"));
    ASSERT_TRUE(object.succeeded);
    EXPECT_EQ(object.object.toMap().value("n").toLongLong(), 3);
    // The total comes back as a Decimal, whose string form drops the trailing zero: 12.50 gives
    // "12.5".
    EXPECT_EQ(object.object.toMap().value("total").value<Decimal>().toString(), "12.5");

    for (const char *path : {"space", "empty"}) {
        auto operation = operationFor<ZVBRAFJSONRequestOperation>(server, path);
        const Outcome outcome = run(operation);
        EXPECT_TRUE(outcome.succeeded) << path;
        EXPECT_FALSE(outcome.object.isValid()) << path;
        EXPECT_TRUE(operation->JSONError().isNull()) << path;
    }

    auto malformed = operationFor<ZVBRAFJSONRequestOperation>(server, "malformed");
    const Outcome bad = run(malformed);
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.error.domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(bad.error.code(), 3840);
    // After a parse failure the operation holds no JSON object.
    EXPECT_FALSE(malformed->responseJSON().isValid());

    const Outcome undecodable = run(operationFor<ZVBRAFJSONRequestOperation>(server, "undecodable"));
    EXPECT_TRUE(undecodable.failed);
    EXPECT_EQ(undecodable.error.domain(), ZVBRAFNetworkingErrorDomain);
    EXPECT_EQ(undecodable.error.code(), URLErrorCannotDecodeContentData);
    EXPECT_EQ(undecodable.error.localizedDescription(), "Operation responseData failed decoding as a UTF-8 string");
    EXPECT_TRUE(undecodable.error.localizedFailureReason().startsWith("Could not decode string: "));

    const Outcome html = run(operationFor<ZVBRAFJSONRequestOperation>(server, "html"));
    EXPECT_TRUE(html.failed);
    // The description lists the class's three accepted types in sorted order, followed by the type
    // received.
    EXPECT_EQ(html.error.localizedDescription(),
              "Expected content type {(application/json, text/javascript, text/json)}, got text/html");
}

// The success callback of the factory receives the request, the response and the parsed object.
// Its failure callback receives an optional response, the error and any JSON. A 500 answer with
// truncated JSON fails on its status and hands over no object.
TEST(TypedOperations, JSONFactoryHandsOverRequestResponseAndObject)
{
    LocalHttpServer server;
    server.route("/list", CannedResponse::text("[1,2]", "application/json"));
    server.route("/broken", CannedResponse::text("[1,", "application/json", 500));
    bool succeeded = false;
    auto operation = ZVBRAFJSONRequestOperation::JSONRequestOperationWithRequest(
        URLRequest(server.baseUrl().resolved(QUrl("list"))),
        [&](const URLRequest &request, const URLResponse &response, const QVariant &JSON) {
            EXPECT_EQ(request.url().path(), "/list");
            EXPECT_EQ(response.statusCode(), 200);
            EXPECT_EQ(JSON.toList().size(), 2);
            succeeded = true;
        },
        nullptr);
    operation->start();
    EXPECT_TRUE(waitUntil([&]() { return succeeded; }));

    bool failed = false;
    auto broken = ZVBRAFJSONRequestOperation::JSONRequestOperationWithRequest(
        URLRequest(server.baseUrl().resolved(QUrl("broken"))), nullptr,
        [&](const URLRequest &, const std::optional<URLResponse> &response, const NetworkError &error,
            const QVariant &JSON) {
            // The 500 answer did arrive, so the optional response holds a value and can be
            // dereferenced.
            EXPECT_EQ(response->statusCode(), 500);
            EXPECT_EQ(error.code(), URLErrorBadServerResponse);
            EXPECT_FALSE(JSON.isValid());
            failed = true;
        });
    broken->start();
    EXPECT_TRUE(waitUntil([&]() { return failed; }));
}

// Extensions match case-sensitively, so a.JSON is not claimed. An Accept header that names one of
// a class's types claims the request, with parameters such as q=1 ignored. With no extension and
// no Accept, the image class does not claim the request.
TEST(TypedOperations, ClassesClaimRequestsByExtensionOrAcceptHeader)
{
    const struct
    {
        const char *name;
        const HTTPOperationClass &cls;
        URLRequest request;
        bool claimed;
    } cases[] = {
        {"json extension", ZVBRAFJSONRequestOperation::staticClass(), requestFor("http://h/a.json"), true},
        {"JSON in capitals", ZVBRAFJSONRequestOperation::staticClass(), requestFor("http://h/a.JSON"), false},
        {"json by Accept", ZVBRAFJSONRequestOperation::staticClass(), requestFor("http://h/a", "text/javascript"), true},
        {"json, Accept elsewhere", ZVBRAFJSONRequestOperation::staticClass(), requestFor("http://h/a", "text/xml"), false},
        {"xml extension", ZVBRAFXMLRequestOperation::staticClass(), requestFor("http://h/feed.xml"), true},
        {"xml by Accept", ZVBRAFXMLRequestOperation::staticClass(), requestFor("http://h/f", "application/xml;q=1"), true},
        {"plist extension", ZVBRAFPropertyListRequestOperation::staticClass(), requestFor("http://h/i.plist"), true},
        {"plist by Accept", ZVBRAFPropertyListRequestOperation::staticClass(), requestFor("http://h/i", "application/x-plist"), true},
        {"cursor image", ZVBRAFImageRequestOperation::staticClass(), requestFor("http://h/pointer.cur"), true},
        {"image by Accept", ZVBRAFImageRequestOperation::staticClass(), requestFor("http://h/p", "image/png"), true},
        {"no hint at all", ZVBRAFImageRequestOperation::staticClass(), requestFor("http://h/p"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.cls.canProcessRequest(c.request), c.claimed) << c.name;
}

// The plain operation hands over a QXmlStreamReader that is created but not yet run, so malformed
// XML still succeeds and its error only shows once the caller reads to the end. The document
// factory parses at once, and for malformed XML it gives a null document and sets the operation's
// error.
TEST(TypedOperations, XMLIsReadOnlyWhenAsked)
{
    LocalHttpServer server;
    server.route("/good", CannedResponse::text("<a><b>1</b></a>", "text/xml"));
    server.route("/bad", CannedResponse::text("<a><b></a>", "text/xml"));
    server.route("/empty", CannedResponse::text("", "text/xml"));

    const Outcome parser = run(operationFor<ZVBRAFXMLRequestOperation>(server, "bad"));
    ASSERT_TRUE(parser.succeeded) << "the reader is made, not run";
    // The reader travels in the QVariant as a shared_ptr.
    auto reader = parser.object.value<std::shared_ptr<QXmlStreamReader>>();
    ASSERT_NE(reader, nullptr);
    // Reading to the end is what finds the error in "<a><b></a>".
    while (!reader->atEnd())
        reader->readNext();
    EXPECT_TRUE(reader->hasError());

    const Outcome empty = run(operationFor<ZVBRAFXMLRequestOperation>(server, "empty"));
    EXPECT_TRUE(empty.succeeded);
    // An empty body gives no reader at all.
    EXPECT_FALSE(empty.object.isValid());

    std::shared_ptr<QDomDocument> good;
    bool goodDone = false;
    auto goodOperation = ZVBRAFXMLRequestOperation::XMLDocumentRequestOperationWithRequest(
        URLRequest(server.baseUrl().resolved(QUrl("good"))),
        [&](const URLRequest &, const URLResponse &, const std::shared_ptr<QDomDocument> &document) {
            good = document;
            goodDone = true;
        },
        nullptr);
    goodOperation->start();
    ASSERT_TRUE(waitUntil([&]() { return goodDone; }));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->documentElement().firstChildElement("b").text(), "1");

    bool badDone = false;
    // bad starts out non-null, so a null value afterwards can only have come from the callback.
    std::shared_ptr<QDomDocument> bad = std::make_shared<QDomDocument>();
    auto badOperation = ZVBRAFXMLRequestOperation::XMLDocumentRequestOperationWithRequest(
        URLRequest(server.baseUrl().resolved(QUrl("bad"))),
        [&](const URLRequest &, const URLResponse &, const std::shared_ptr<QDomDocument> &document) {
            bad = document;
            badDone = true;
        },
        nullptr);
    badOperation->start();
    ASSERT_TRUE(waitUntil([&]() { return badDone; }));
    // The malformed answer reaches the success callback with a null document, and the reason is in
    // error().
    EXPECT_EQ(bad, nullptr);
    EXPECT_FALSE(badOperation->error().isNull());
    EXPECT_EQ(badOperation->error().domain(), "NSXMLParserErrorDomain");
}

namespace {

// The XML document the factory hands over for `body`, with the operation's error.
std::pair<std::shared_ptr<QDomDocument>, NetworkError> xmlDocumentFor(const QByteArray &body)
{
    LocalHttpServer server;
    server.route("/nested", CannedResponse::text(body, "application/xml"));
    // document starts out non-null, so nullptr afterwards can only come from a block. Both blocks
    // store what they receive, since an answer nested too deep reaches the success block.
    auto document = std::make_shared<QDomDocument>();
    bool done = false;
    auto operation = ZVBRAFXMLRequestOperation::XMLDocumentRequestOperationWithRequest(
        URLRequest(server.baseUrl().resolved(QUrl("nested"))),
        [&](const URLRequest &, const URLResponse &, const std::shared_ptr<QDomDocument> &made) {
            document = made;
            done = true;
        },
        [&](const URLRequest &, const std::optional<URLResponse> &, const NetworkError &,
            const std::shared_ptr<QDomDocument> &made) {
            document = made;
            done = true;
        });
    operation->start();
    EXPECT_TRUE(waitUntil([&]() { return done; }));
    // The error is read after the operation has finished, together with the document.
    return {document, operation->error()};
}

// depth opening tags followed by as many closing ones: nested("<a>", "</a>", 3) gives
// <a><a><a></a></a></a>.
QByteArray nested(const QByteArray &open, const QByteArray &close, int depth)
{
    return open.repeated(depth) + close.repeated(depth);
}

} // namespace

// An XML document nests at most 512 elements deep, as JSON and property lists do: an answer
// nested deeper reaches the success block without a document, the reason in error().
TEST(TypedOperations, XMLDocumentsNestAtMost512ElementsDeep)
{
    // 512 levels is the deepest accepted, with no error, and 513 is refused.
    const auto [deepest, fine] = xmlDocumentFor(nested("<a>", "</a>", 512));
    EXPECT_NE(deepest, nullptr);
    EXPECT_TRUE(fine.isNull()) << fine.localizedDescription().toStdString();

    const auto [tooDeep, error] = xmlDocumentFor(nested("<a>", "</a>", 513));
    EXPECT_EQ(tooDeep, nullptr);
    EXPECT_EQ(error.domain(), "NSXMLParserErrorDomain");
    EXPECT_TRUE(error.localizedDescription().contains(QLatin1String("deeper than 512"))) << error.localizedDescription().toStdString();
}

// An answer nested 200,000 deep (1.4 MB of XML) is refused at the depth limit of its parser,
// whichever it is, rather than blocking for minutes and then ending the program.
TEST(TypedOperations, EveryParsedAnswerStopsAtItsDepthLimit)
{
    constexpr int Depth = 200000;
    const auto [document, error] = xmlDocumentFor(nested("<item>", "</item>", Depth));
    EXPECT_EQ(document, nullptr) << "XML document";
    EXPECT_TRUE(error.localizedDescription().contains(QLatin1String("deeper than 512"))) << error.localizedDescription().toStdString();

    LocalHttpServer server;
    // The same depth as nested JSON arrays, and as nested arrays inside a plist root element.
    server.route("/nested.json", CannedResponse::text(nested("[", "]", Depth), "application/json"));
    server.route("/nested.plist", CannedResponse::text(nested("<array>", "</array>", Depth).prepend("<plist version=\"1.0\">") + "</plist>",
                                                       "application/x-plist"));
    const Outcome json = run(operationFor<ZVBRAFJSONRequestOperation>(server, "nested.json"));
    EXPECT_TRUE(json.failed) << "JSON";
    // Both the JSON and the property-list parser refuse the depth with code 3840, the same code
    // the other parse failures in these tests give.
    EXPECT_EQ(json.error.code(), 3840) << "JSON";
    const Outcome list = run(operationFor<ZVBRAFPropertyListRequestOperation>(server, "nested.plist"));
    EXPECT_TRUE(list.failed) << "property list";
    EXPECT_EQ(list.error.code(), 3840) << "property list";
}

// The depth limit reads the answer as the document's parse does: elements nested 200,000 deep
// inside a root whose prefix no namespace declares are refused at the limit, as they are with
// the prefix declared, rather than built into a document that ends the program when released.
TEST(TypedOperations, AnXMLAnswerIsRefusedAtItsDepthLimitWhateverItsPrefixes)
{
    constexpr int Depth = 200000;
    const struct
    {
        const char *name;
        QByteArray open;
        QByteArray close;
    } roots[] = {
        {"the prefix x never declared", "<x:root>", "</x:root>"},
        {"the prefix x declared", "<x:root xmlns:x=\"urn:example\">", "</x:root>"},
    };
    for (const auto &root : roots) {
        // The 200,000 levels sit inside the root, so the only difference between the two cases is
        // whether the prefix x is declared.
        const auto [document, error] = xmlDocumentFor(root.open + nested("<a>", "</a>", Depth) + root.close);
        EXPECT_EQ(document, nullptr) << root.name;
        EXPECT_TRUE(error.localizedDescription().contains(QLatin1String("deeper than 512")))
            << root.name << ": " << error.localizedDescription().toStdString();
    }
    // Within the limit, an undeclared prefix is read as written, as before.
    const auto [shallow, fine] = xmlDocumentFor("<x:root><a>kept</a></x:root>");
    ASSERT_NE(shallow, nullptr) << fine.localizedDescription().toStdString();
    // The undeclared prefix stays part of the tag name: "x:root".
    EXPECT_EQ(shallow->documentElement().tagName(), "x:root");
}

TEST(TypedOperations, PropertyLists)
{
    LocalHttpServer server;
    server.route("/good", CannedResponse::text(
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>name</key><string>Ann</string></dict></plist>",
                              "application/x-plist"));
    // An unclosed dict fails with code 3840.
    server.route("/bad", CannedResponse::text("<plist><dict><key>x</key>", "application/x-plist"));
    // {"name": "Ann"} in the binary form servers also send.
    server.route("/binary", CannedResponse::text(QByteArray::fromHex("62706c6973743030d10102546e616d6553416e6e080b100000000000"
                                                                      "000101000000000000000300000000000000000000000000000014"),
                                                 "application/x-plist"));
    auto good = operationFor<ZVBRAFPropertyListRequestOperation>(server, "good");
    const Outcome read = run(good);
    ASSERT_TRUE(read.succeeded);
    EXPECT_EQ(read.object.toMap().value("name").toString(), "Ann");
    // The operation records which form it parsed: the XML form for the text body, the binary form
    // for the binary one.
    EXPECT_EQ(good->propertyListFormat(), ZVBRAFPropertyListRequestOperation::PropertyListXMLFormat_v1_0);
    auto binary = operationFor<ZVBRAFPropertyListRequestOperation>(server, "binary");
    const Outcome readBinary = run(binary);
    ASSERT_TRUE(readBinary.succeeded);
    EXPECT_EQ(readBinary.object.toMap().value("name").toString(), "Ann");
    EXPECT_EQ(binary->propertyListFormat(), ZVBRAFPropertyListRequestOperation::PropertyListBinaryFormat_v1_0);

    const Outcome broken = run(operationFor<ZVBRAFPropertyListRequestOperation>(server, "bad"));
    EXPECT_TRUE(broken.failed);
    EXPECT_EQ(broken.error.code(), 3840);
}

// A body that is not an image still succeeds, with a null image rather than an error. The factory
// applies its processing function before the success callback, so the 3x2 image comes back as 6x4.
TEST(TypedOperations, Images)
{
    LocalHttpServer server;
    server.route("/red.png", CannedResponse::text(pngOf(3, 2), "image/png"));
    server.route("/notimage.png", CannedResponse::text("plain words", "image/png"));

    const Outcome image = run(operationFor<ZVBRAFImageRequestOperation>(server, "red.png"));
    ASSERT_TRUE(image.succeeded);
    EXPECT_EQ(image.object.value<QImage>().size(), QSize(3, 2));

    const Outcome notImage = run(operationFor<ZVBRAFImageRequestOperation>(server, "notimage.png"));
    EXPECT_TRUE(notImage.succeeded);
    EXPECT_TRUE(notImage.object.value<QImage>().isNull());

    QImage processed;
    bool done = false;
    auto operation = ZVBRAFImageRequestOperation::imageRequestOperationWithRequest(
        URLRequest(server.baseUrl().resolved(QUrl("red.png"))),
        [](const QImage &image) { return image.scaled(6, 4); },
        [&](const URLRequest &, const URLResponse &, const QImage &result) {
            processed = result;
            done = true;
        },
        nullptr);
    operation->start();
    ASSERT_TRUE(waitUntil([&]() { return done; }));
    EXPECT_EQ(processed.size(), QSize(6, 4));

    QImage simple;
    auto plain = ZVBRAFImageRequestOperation::imageRequestOperationWithRequest(
        URLRequest(server.baseUrl().resolved(QUrl("red.png"))), [&](const QImage &result) { simple = result; });
    plain->start();
    // Waits until that callback has stored a non-null image.
    EXPECT_TRUE(waitUntil([&]() { return !simple.isNull(); }));
}

// Every image type the class accepts is read into the image it holds, not handed on as an
// empty image.
TEST(TypedOperations, EveryAcceptedImageTypeIsRead)
{
    const struct
    {
        const char *path;
        QByteArray contentType;
        QByteArray body;
    } images[] = {
        {"a.png", "image/png", imageOf(3, 2, "PNG")},
        {"a.jpg", "image/jpeg", imageOf(3, 2, "JPEG")},
        {"a.bmp", "image/bmp", imageOf(3, 2, "BMP")},
        {"a.ico", "image/x-icon", imageOf(3, 2, "ICO")},
        {"a.tiff", "image/tiff", tiffOf(3, 2, qRgb(255, 0, 0))},
    };
    for (const auto &c : images) {
        // The writer may lack a format, so a body must exist before the case means anything.
        ASSERT_FALSE(c.body.isEmpty()) << c.path;
        LocalHttpServer server;
        server.route(QByteArray("/") + c.path, CannedResponse::text(c.body, c.contentType));
        const Outcome outcome = run(operationFor<ZVBRAFImageRequestOperation>(server, c.path));
        ASSERT_TRUE(outcome.succeeded) << c.path << ": " << outcome.error.localizedDescription().toStdString();
        const QImage image = outcome.object.value<QImage>();
        EXPECT_EQ(image.size(), QSize(3, 2)) << c.path;
        // Pixels are checked only on a non-null image, so a failed read is reported once, by the
        // size check. (1,1) lies inside the 3x2 image, and the loose bounds allow for JPEG's lossy
        // colours.
        if (!image.isNull()) {
            const QColor pixel = image.pixelColor(1, 1);
            EXPECT_TRUE(pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                << c.path << ": " << pixel.name().toStdString();
        }
    }
}

TEST(TypedOperations, EmptyBodiesSucceedWithoutAnObject)
{
    LocalHttpServer server;
    // Every answer is empty and given an empty type, so the check is on the empty body alone.
    server.setHandler([](const RecordedRequest &) { return CannedResponse::text("", QByteArray()); });
    EXPECT_TRUE(run(operationFor<ZVBRAFJSONRequestOperation>(server, "a")).succeeded);
    EXPECT_TRUE(run(operationFor<ZVBRAFXMLRequestOperation>(server, "a")).succeeded);
    EXPECT_TRUE(run(operationFor<ZVBRAFPropertyListRequestOperation>(server, "a")).succeeded);
    const Outcome image = run(operationFor<ZVBRAFImageRequestOperation>(server, "a"));
    EXPECT_TRUE(image.succeeded);
    EXPECT_TRUE(image.object.value<QImage>().isNull());
}
