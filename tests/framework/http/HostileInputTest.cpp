// Every parser the program runs on text from outside (answers from servers, imported files,
// report templates) over the hostile forms such text takes: nesting far past any limit, also
// inside a prefix no namespace declares, entities that expand without end or name a file,
// numbers of many thousand digits, and lines of megabytes. Each is refused with a reason, or
// read whole and nothing more; none blocks, reads a local file or ends the program.
#include "ZVBRAFJSONRequestOperation.h"
#include "ZVBRAFOAuth1Token.h"
#include "ZVBRAFPropertyListRequestOperation.h"
#include "ZVBRAFXMLRequestOperation.h"

#include "HttpTestSupport.h"
#include "Json.h"
#include "LocalHttpServer.h"
#include "MiscMergeTemplate.h"
#include "NSDictionary+XMLDictionary.h"
#include "NSDictionary+ZVBRXMLDictionary.h"
#include "NSString+CHCSVAdditions.h"
#include "PropertyList.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What a parser made of a text: read or refused, and every text the result holds, so that a
// file's contents pulled in by an entity can be looked for.
struct Reading
{
    bool read = false;
    QString error;
    QString contents;
};

// Appends every text in a parsed value: map keys as well as their values, list items in turn,
// string lists joined by spaces, and any other value through toString(). Contents are only ever
// searched with contains(), so the texts are run together with no separator.
void gatherTexts(const QVariant &value, QString &into)
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap:
        for (auto it = value.toMap().cbegin(); it != value.toMap().cend(); ++it) {
            into += it.key();
            gatherTexts(it.value(), into);
        }
        break;
    case QMetaType::QVariantList:
        for (const QVariant &item : value.toList())
            gatherTexts(item, into);
        break;
    case QMetaType::QStringList:
        into += value.toStringList().join(QLatin1Char(' '));
        break;
    default:
        into += value.toString();
        break;
    }
}

// Contents are gathered only for a value that was read, so a refused reading holds an empty
// contents. That is why NothingOut passes for a parser that refuses the entity outright.
Reading readingOf(bool read, const QString &error, const QVariant &value)
{
    Reading reading;
    reading.read = read;
    reading.error = error;
    if (read)
        gatherTexts(value, reading.contents);
    return reading;
}

// The answer of a typed operation to `body` served with `contentType`.
template<class Op>
Reading answerOf(const QByteArray &body, const QByteArray &contentType)
{
    // Each call serves one canned body on its own local server, so the parser sees the text
    // exactly as an HTTP answer with the given content type.
    LocalHttpServer server;
    server.route("/answer", CannedResponse::text(body, contentType));
    auto operation = std::make_shared<Op>(URLRequest(server.baseUrl().resolved(QUrl("answer"))));
    // The reading and the flag are shared pointers captured by value, so they stay alive if a
    // completion block runs after this function has returned on a timeout.
    auto reading = std::make_shared<Reading>();
    auto done = std::make_shared<bool>(false);
    operation->setCompletionBlockWithSuccess(
        [reading, done](ZVBRAFHTTPRequestOperation &, const QVariant &object) {
            *reading = readingOf(true, QString(), object);
            *done = true;
        },
        [reading, done](ZVBRAFHTTPRequestOperation &, const NetworkError &error) {
            *reading = readingOf(false, error.localizedDescription(), QVariant());
            *done = true;
        });
    operation->start();
    // A parser that blocks past the wait becomes a refusal with a reason. It then fails every
    // ReadWhole and NothingOut check that needs its contents, and it shows up in a Refused case
    // only through the elapsed time in the trace.
    if (!waitUntil([&]() { return *done; }))
        return readingOf(false, QStringLiteral("no answer before the deadline"), QVariant());
    return *reading;
}

// The XML document an answer makes, as the document factory hands it on.
Reading xmlDocumentAnswerOf(const QByteArray &body)
{
    LocalHttpServer server;
    server.route("/answer", CannedResponse::text(body, "application/xml"));
    auto reading = std::make_shared<Reading>();
    auto done = std::make_shared<bool>(false);
    // The document factory reports through its own pair of blocks, which hand on the document
    // itself rather than a QVariant. So the reading is built here directly, with the serialised
    // document as its contents.
    auto operation = ZVBRAFXMLRequestOperation::XMLDocumentRequestOperationWithRequest(
        URLRequest(server.baseUrl().resolved(QUrl("answer"))),
        [reading, done](const URLRequest &, const URLResponse &, const std::shared_ptr<QDomDocument> &document) {
            // A success block handed a null document counts as not read, even though the failure
            // block never ran.
            reading->read = document != nullptr;
            if (document)
                reading->contents = document->toString();
            *done = true;
        },
        [reading, done](const URLRequest &, const std::optional<URLResponse> &, const NetworkError &error,
                        const std::shared_ptr<QDomDocument> &) {
            reading->error = error.localizedDescription();
            *done = true;
        });
    operation->start();
    if (!waitUntil([&]() { return *done; }))
        return readingOf(false, QStringLiteral("no answer before the deadline"), QVariant());
    // Covers the case above, where nothing set an error. It also replaces the failure block's
    // description with the operation's own error.
    if (!reading->read)
        reading->error = operation->error().localizedDescription();
    return *reading;
}

// Ties each parser to the forms written in the syntax it reads. The test only pairs a parser with
// forms of the same Syntax.
enum class Syntax { Elements, PropertyList, BinaryPropertyList, Json, Csv, Template, Form };

struct Parser
{
    const char *name;
    Syntax syntax;
    std::function<Reading(const QByteArray &)> read;
};

std::vector<Parser> everyParser()
{
    // One reader serves both the XML and the binary property-list entries. Only the forms handed
    // to it differ.
    const auto propertyList = [](const QByteArray &text) {
        const PropertyList::ReadResult result = PropertyList::read(text);
        return readingOf(result.ok(), result.error, result.value);
    };
    return {
        {"XML document answer", Syntax::Elements, xmlDocumentAnswerOf},
        {"XML dictionary", Syntax::Elements,
         [](const QByteArray &text) {
             QString error;
             const auto map = zvbrDictionaryWithXMLData(text, &error);
             return readingOf(map.has_value(), error, map.value_or(QVariantMap()));
         }},
        {"XML dictionary, plain", Syntax::Elements,
         [](const QByteArray &text) {
             QString error;
             const auto map = XMLDictionary::dictionaryWithXMLData(text, &error);
             return readingOf(map.has_value(), error, map.value_or(QVariantMap()));
         }},
        {"property list", Syntax::PropertyList, propertyList},
        {"property-list answer", Syntax::PropertyList,
         [](const QByteArray &text) { return answerOf<ZVBRAFPropertyListRequestOperation>(text, "application/x-plist"); }},
        {"binary property list", Syntax::BinaryPropertyList, propertyList},
        {"JSON", Syntax::Json,
         [](const QByteArray &text) {
             const Json::ParseResult result = Json::parse(text);
             return readingOf(result.ok(), result.error, result.value);
         }},
        {"JSON answer", Syntax::Json,
         [](const QByteArray &text) { return answerOf<ZVBRAFJSONRequestOperation>(text, "application/json"); }},
        {"CSV", Syntax::Csv,
         [](const QByteArray &text) {
             ZVBRCSVError error;
             // The text is decoded from UTF-8 before splitting on commas, with no extra options.
             // An unclosed quote is expected to come back as a missing value with an error filled
             // in.
             const auto rows = zvbrComponentsSeparatedByDelimiter(QString::fromUtf8(text), u',', {}, &error);
             return readingOf(rows.has_value(), error.localizedDescription(), rows.value_or(QVariantList()));
         }},
        {"form-encoded token answer", Syntax::Form,
         [](const QByteArray &text) {
             // The token's key and secret become the contents, so a ReadWhole form can look for
             // the secret's value. A missing token gets a fixed reason, because the parse gives
             // none.
             const auto token = ZVBRAFOAuth1Token::fromQueryString(QString::fromUtf8(text));
             return readingOf(token.has_value(), token ? QString() : QStringLiteral("no token"),
                              token ? QVariant(QStringList {token->key(), token->secret()}) : QVariant());
         }},
        {"report template", Syntax::Template,
         [](const QByteArray &text) {
             MiscMergeTemplate mergeTemplate;
             const bool parsed = mergeTemplate.parseString(QString::fromUtf8(text));
             // No value is passed, so a template reading never holds contents. This is why the
             // template forms give no telling text.
             return readingOf(parsed, mergeTemplate.errorString(), QVariant());
         }},
    };
}

enum class Expect {
    Refused,    // fails, with a reason
    ReadWhole,  // read, holding the telling text
    NothingOut, // read or refused, but holding no text of the file an entity names
};

struct Form
{
    QString name;
    Syntax syntax;
    QByteArray text;
    Expect expect;
    // Left empty, the ReadWhole check only asks that the text was read. An empty text with
    // NothingOut would fail, since every string contains the empty one.
    QString telling = {}; // ReadWhole: a text the result holds; NothingOut: one it must not
};

QByteArray nested(const QByteArray &open, const QByteArray &close, int depth)
{
    // For example, nested("<a>", "</a>", 2) gives "<a><a></a></a>". With 200,000 the element text
    // alone is 1.4 MB.
    return open.repeated(depth) + close.repeated(depth);
}

// A binary property list of `depth` arrays, each holding the next; the innermost holds the
// outermost when `cycle` is set.
QByteArray binaryNestedArrays(int depth, bool cycle)
{
    // This follows the well-known binary property-list layout: the header, the objects, a table of
    // their offsets, and then a 32-byte trailer.
    QByteArray bytes("bplist00");
    QList<quint32> offsets;
    const auto put32 = [&](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((value >> shift) & 0xFF));
    };
    // Each object is one marker byte plus a 4-byte reference. 0xA1 is an array of one element, and
    // 0xA0 an empty array. With depth 3 and a cycle, the objects sit at offsets 8, 13 and 18.
    // Object 0 refers to 1, 1 refers to 2, and 2 refers back to 0.
    for (int i = 0; i < depth; ++i) {
        offsets.append(quint32(bytes.size()));
        const bool last = i == depth - 1;
        // Without a cycle the innermost array is empty and has no reference, so it takes one byte.
        // With depth 3 the table then starts at 19 instead of 23.
        if (last && !cycle) {
            bytes.append(char(0xA0));
            continue;
        }
        bytes.append(char(0xA1));
        put32(last ? 0 : quint32(i + 1));
    }
    const quint32 tableAt = quint32(bytes.size());
    for (const quint32 offset : offsets)
        put32(offset);
    // The trailer begins with six unused bytes, then the offset and reference sizes of 4 that
    // match put32. Next come the object count, the top object (0, the outermost array) and the
    // table's offset.
    bytes.append(QByteArray(6, '\0'));
    bytes.append(char(4)); // offset size
    bytes.append(char(4)); // reference size
    const auto put64 = [&](quint64 value) {
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.append(char((value >> shift) & 0xFF));
    };
    put64(quint64(depth));
    put64(0);
    put64(tableAt);
    return bytes;
}

std::vector<Form> everyForm(const QString &secretPath, const QString &secret)
{
    // Far deeper than any call stack can hold one frame per level, so a recursive parser without a
    // limit ends the program here instead of failing this case.
    constexpr int Deep = 200000;
    const QByteArray longText(8 * 1024 * 1024, 'x');
    const QByteArray digits = QByteArray("9").repeated(100000);
    // Each entity names the previous one ten times. "i" therefore expands to 10^8 copies of the
    // 30-character "a", about 3 × 10^9 characters, from a prologue under 500 bytes.
    const QByteArray laughs = "<!DOCTYPE r [<!ENTITY a \"lollollollollollollollollollol\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                              "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                              "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                              "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                              "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
                              "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>";
    // The SYSTEM identifier is a file URL to the secret written by the test. A parser that
    // resolves external entities would put that file's text into the result.
    const QByteArray external = "<!DOCTYPE r [<!ENTITY secret SYSTEM \"" + QUrl::fromLocalFile(secretPath).toEncoded()
        + "\">]>";
    const QByteArray plistStart = "<plist version=\"1.0\">";
    // The secret's own text, and no other, is passed as the telling text of the NothingOut forms.
    // A result can hold it only if the file was read in.
    return {
        {"200,000 nested elements", Syntax::Elements, nested("<a>", "</a>", Deep), Expect::Refused},
        {"200,000 nested elements inside an undeclared prefix", Syntax::Elements,
         "<x:root>" + nested("<a>", "</a>", Deep) + "</x:root>", Expect::Refused},
        {"200,000 nested elements inside a declared prefix", Syntax::Elements,
         "<x:root xmlns:x=\"urn:x\">" + nested("<a>", "</a>", Deep) + "</x:root>", Expect::Refused},
        {"200,000 nested elements, each of an undeclared prefix", Syntax::Elements, nested("<y:a>", "</y:a>", Deep),
         Expect::Refused},
        {"an undeclared prefix, shallow", Syntax::Elements, "<x:root><a>kept</a></x:root>", Expect::ReadWhole, "kept"},
        {"entities expanding a billion times", Syntax::Elements, laughs + "<r>&i;</r>", Expect::Refused},
        {"an external entity naming a local file", Syntax::Elements, external + "<r>&secret;</r>", Expect::NothingOut,
         secret},
        {"a number of 100,000 digits", Syntax::Elements, "<r><n>" + digits + "</n></r>", Expect::ReadWhole,
         QString::fromLatin1(digits)},
        {"a text of 8 MB on one line", Syntax::Elements, "<r><t>" + longText + "</t></r>", Expect::ReadWhole,
         QString::fromLatin1(longText)},

        {"200,000 nested arrays", Syntax::PropertyList,
         plistStart + nested("<array>", "</array>", Deep) + "</plist>", Expect::Refused},
        {"200,000 nested arrays inside an undeclared prefix", Syntax::PropertyList,
         "<x:root>" + plistStart + nested("<array>", "</array>", Deep) + "</plist></x:root>", Expect::Refused},
        {"entities expanding a billion times", Syntax::PropertyList,
         laughs + plistStart + "<string>&i;</string></plist>", Expect::Refused},
        {"an external entity naming a local file", Syntax::PropertyList,
         external + plistStart + "<string>&secret;</string></plist>", Expect::NothingOut, secret},
        {"an integer of 100,000 digits", Syntax::PropertyList, plistStart + "<integer>" + digits + "</integer></plist>",
         Expect::Refused},
        {"a real of 100,000 digits", Syntax::PropertyList, plistStart + "<real>" + digits + "</real></plist>",
         Expect::Refused},
        {"a string of 8 MB on one line", Syntax::PropertyList, plistStart + "<string>" + longText + "</string></plist>",
         Expect::ReadWhole, QString::fromLatin1(longText)},
        {"200,000 nested arrays", Syntax::BinaryPropertyList, binaryNestedArrays(Deep, false), Expect::Refused},
        {"an array holding itself", Syntax::BinaryPropertyList, binaryNestedArrays(3, true), Expect::Refused},

        {"200,000 nested arrays", Syntax::Json, nested("[", "]", Deep), Expect::Refused},
        {"200,000 nested objects", Syntax::Json, QByteArray("{\"a\":").repeated(Deep) + "1" + QByteArray(Deep, '}'),
         Expect::Refused},
        {"an integer of 100,000 digits", Syntax::Json, "[" + digits + "]", Expect::ReadWhole, QString::fromLatin1(digits)},
        {"an exponent past every range", Syntax::Json, "[1e999999999]", Expect::ReadWhole, "1e999999999"},
        {"a string of 8 MB on one line", Syntax::Json, "[\"" + longText + "\"]", Expect::ReadWhole,
         QString::fromLatin1(longText)},

        {"a field of 8 MB on one line", Syntax::Csv, "a," + longText + "\nb,c\n", Expect::ReadWhole,
         QString::fromLatin1(longText)},
        {"a number of 100,000 digits", Syntax::Csv, "a," + digits + "\n", Expect::ReadWhole, QString::fromLatin1(digits)},
        {"200,000 fields on one line", Syntax::Csv, QByteArray("f,").repeated(Deep) + "end\n", Expect::ReadWhole, "end"},
        {"a quoted field of 8 MB never closed", Syntax::Csv, "a,\"" + longText, Expect::Refused},

        {"200,000 nested blocks", Syntax::Template, nested("{{#if a}}", "{{/if}}", Deep), Expect::Refused},
        {"200,000 nested blocks of each kind", Syntax::Template,
         nested("{{#each a}}{{#with b}}{{#unless c}}", "{{/unless}}{{/with}}{{/each}}", Deep / 3), Expect::Refused},
        {"100,000 commands on one line", Syntax::Template, QByteArray("{{a}} ").repeated(100000), Expect::ReadWhole},
        {"a number of 100,000 digits", Syntax::Template, "{{#if a == " + digits + "}}x{{/if}}", Expect::ReadWhole},
        {"a text of 8 MB on one line", Syntax::Template, longText + "{{a}}", Expect::ReadWhole},

        {"a value of 8 MB on one line", Syntax::Form, "oauth_token=" + longText + "&oauth_token_secret=s",
         Expect::ReadWhole, QString::fromLatin1(longText)},
        {"200,000 fields", Syntax::Form, QByteArray("f=v&").repeated(Deep) + "oauth_token=t&oauth_token_secret=end",
         Expect::ReadWhole, "end"},
        {"a duration of 100,000 digits", Syntax::Form,
         "oauth_token=t&oauth_token_secret=kept&oauth_token_duration=" + digits, Expect::ReadWhole, "kept"},
    };
}

} // namespace

TEST(HostileInput, EveryParserRefusesOrReadsWholeEveryHostileForm)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file is written in a temporary folder, so the NothingOut forms look for a text that
    // exists only in a file the parser could only reach through the entity.
    const QString secret = QStringLiteral("the-secret-of-this-machine");
    const QString secretPath = folder.filePath(QStringLiteral("secret.txt"));
    {
        QFile file(secretPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(secret.toUtf8());
    }
    // The forms are built once and shared by every parser of the same syntax. Three parsers read
    // the Elements forms, for example.
    const std::vector<Form> forms = everyForm(secretPath, secret);
    for (const Parser &parser : everyParser()) {
        int cases = 0;
        for (const Form &form : forms) {
            if (form.syntax != parser.syntax)
                continue;
            ++cases;
            const std::string name = std::string(parser.name) + ", " + form.name.toStdString();
            QElapsedTimer timer;
            timer.start();
            // Only this call is timed, and the time goes into the trace, so a slow case can be
            // found from its message alone.
            const Reading reading = parser.read(form.text);
            // Not a timing assertion: a parser that goes over the text again for each part of
            // it takes minutes here, which the name of the case should then explain.
            SCOPED_TRACE(name + " (" + std::to_string(timer.elapsed()) + " ms)");
            switch (form.expect) {
            case Expect::Refused:
                // Only the first 80 characters are printed, since a wrongly read form may hold
                // megabytes.
                EXPECT_FALSE(reading.read) << name << ": read as " << reading.contents.left(80).toStdString();
                // A refusal must carry a reason. An empty error counts as a failure even when
                // nothing was read.
                EXPECT_FALSE(reading.error.isEmpty()) << name << ": refused without a reason";
                break;
            case Expect::ReadWhole:
                EXPECT_TRUE(reading.read) << name << ": " << reading.error.toStdString();
                if (!form.telling.isEmpty()) {
                    EXPECT_TRUE(reading.contents.contains(form.telling)) << name << ": not read whole";
                }
                break;
            // This form passes whether the parser read or refused the text. Only the file's text
            // appearing in the contents fails it.
            case Expect::NothingOut:
                EXPECT_FALSE(reading.contents.contains(form.telling)) << name << ": the file's text was read in";
                break;
            }
        }
        // Guards against a parser whose syntax has no forms in the list, which would otherwise
        // pass without running anything.
        EXPECT_GT(cases, 0) << parser.name << ": no hostile form tried";
    }
}
