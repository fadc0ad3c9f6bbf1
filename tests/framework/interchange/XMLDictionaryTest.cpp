/*
 * Checks conversion between XML text and nested QVariantMap dictionaries in both directions. Each
 * table-driven test sets up a parser or calls a static helper, then serialises the result to
 * compact JSON with the json helper. One string comparison then checks keys, nesting and value
 * types together. The cases cover the parser options, malformed input, the key-path accessors,
 * writing back to XML with a round trip, and encoding declarations in files and strings. They also
 * cover the ZVBR variant, whose defaults keep empty leaves and always name the root element.
 */
#include "Json.h"
#include "NSDictionary+XMLDictionary.h"
#include "NSDictionary+ZVBRXMLDictionary.h"
#include "NSString+XMLDictionary.h"
#include "NSString+ZVBRXMLDictionary.h"
#include "XMLDictionaryParser.h"
#include "ZVBRXMLDictionaryParser.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Turns a parse result into compact JSON so that one comparison checks the whole dictionary. A
// failed parse (an empty optional) becomes the word none, which no expected JSON equals, so a
// failure shows up as that word in the test output.
QString json(const std::optional<QVariantMap> &map)
{
    if (!map)
        return QStringLiteral("none");
    return QString::fromUtf8(Json::serialize(*map));
}

using ParserSetup = std::function<void(XMLDictionaryParser &)>;

// No-op setup for cases that test the parser with its default options.
void defaults(XMLDictionaryParser &) {}

} // namespace

TEST(XMLDictionary, ConvertsElementsAttributesAndText)
{
    // One table row. The setup runs on the parser before parsing, and the result is compared as
    // text, so key order and quoting must match exactly.
    struct Case
    {
        const char *name;
        const char *xml;
        ParserSetup setup;
        const char *expected; // the dictionary as compact JSON, keys sorted
    };
    const Case cases[] = {
        // Repeated and nested elements.
        {"repeated elements make a list", "<a><b>1</b><b>2</b></a>", defaults,
         R"({"__name":"a","b":["1","2"]})"},
        {"repeated elements with children",
         "<r><i><n>1</n></i><i><n>2</n><m>3</m></i></r>", defaults,
         R"({"__name":"r","i":[{"n":"1"},{"m":"3","n":"2"}]})"},
        {"always arrays", "<a><b>1</b></a>", [](XMLDictionaryParser &p) { p.setAlwaysUseArrays(true); },
         R"({"__name":"a","b":["1"]})"},
        {"root with text only", "<a>hi</a>", defaults, R"({"__name":"a","__text":"hi"})"},

        // Attributes.
        {"attributes prefixed", "<a x=\"1\"/>", defaults, R"({"__name":"a","_x":"1"})"},
        {"attributes in a dictionary", "<a x=\"1\"/>",
         [](XMLDictionaryParser &p) { p.setAttributesMode(XMLDictionaryAttributesModeDictionary); },
         R"({"__attributes":{"x":"1"},"__name":"a"})"},
        {"attributes unprefixed", "<a x=\"1\"/>",
         [](XMLDictionaryParser &p) { p.setAttributesMode(XMLDictionaryAttributesModeUnprefixed); },
         R"({"__name":"a","x":"1"})"},
        {"attributes dropped", "<a x=\"1\"/>", [](XMLDictionaryParser &p) { p.setAttributesMode(7); },
         R"({"__name":"a"})"},
        {"child with attributes stays an element", "<a><b y=\"2\">t</b></a>", defaults,
         R"({"__name":"a","b":{"__text":"t","_y":"2"}})"},
        {"namespaces as written", "<p:a xmlns:p=\"urn:x\"><p:b>1</p:b></p:a>", defaults,
         R"({"__name":"p:a","_xmlns:p":"urn:x","p:b":"1"})"},

        // Empty elements.
        {"empty child vanishes", "<a><e/><b>t</b></a>", defaults, R"({"__name":"a","b":"t"})"},
        {"empty child among namesakes vanishes", "<a><b>1</b><b/></a>", defaults,
         R"({"__name":"a","b":["1"]})"},
        {"empty child kept when not stripping", "<a><e/><b>t</b></a>",
         [](XMLDictionaryParser &p) { p.setStripEmptyNodes(false); },
         R"({"__name":"a","b":"t","e":{}})"},
        {"empty child gets empty text when neither collapsing nor stripping",
         "<a><e/><b>t</b></a>",
         [](XMLDictionaryParser &p) {
             // With both options off, the empty element is kept and given an empty __text, in the
             // same way that b keeps its text inside a map instead of collapsing to a string.
             p.setStripEmptyNodes(false);
             p.setCollapseTextNodes(false);
         },
         R"({"__name":"a","b":{"__text":"t"},"e":{"__text":""}})"},

        // Text.
        {"text runs around a child", "<a>x<b/>y</a>", defaults,
         R"({"__name":"a","__text":["x","y"]})"},
        {"text trimmed", "<a> x </a>", defaults, R"({"__name":"a","__text":"x"})"},
        {"text untrimmed", "<a> x </a>", [](XMLDictionaryParser &p) { p.setTrimWhiteSpace(false); },
         R"({"__name":"a","__text":" x "})"},
        {"whitespace between elements kept untrimmed", "<a>\n<b>1</b>\n</a>",
         [](XMLDictionaryParser &p) { p.setTrimWhiteSpace(false); },
         R"({"__name":"a","__text":["\n","\n"],"b":"1"})"},
        {"CDATA and entities", "<a><b><![CDATA[<x>]]></b><c>&amp;&lt;&#233;</c></a>", defaults,
         "{\"__name\":\"a\",\"b\":\"<x>\",\"c\":\"&<\xC3\xA9\"}"},

        // Comments, names and the root.
        {"comments dropped", "<a><!--c--><b>1</b></a>", defaults, R"({"__name":"a","b":"1"})"},
        {"comments kept", "<a><!--c--><b><!--d--></b></a>",
         [](XMLDictionaryParser &p) { p.setPreserveComments(true); },
         R"({"__comments":["c"],"__name":"a","b":{"__comments":["d"]}})"},
        {"root wrapped", "<a><b>1</b></a>", [](XMLDictionaryParser &p) { p.setWrapRootNode(true); },
         R"({"a":{"__name":"a","b":"1"}})"},
        {"leaf root wrapped", "<a>1</a>", [](XMLDictionaryParser &p) { p.setWrapRootNode(true); },
         R"({"a":"1"})"},
        {"names on every element", "<a><b>1</b><c x=\"2\"/></a>",
         [](XMLDictionaryParser &p) { p.setNodeNameMode(XMLDictionaryNodeNameModeAlways); },
         R"({"__name":"a","b":"1","c":{"__name":"c","_x":"2"}})"},
        {"names never", "<a><b>1</b></a>",
         [](XMLDictionaryParser &p) { p.setNodeNameMode(XMLDictionaryNodeNameModeNever); },
         R"({"b":"1"})"},
    };
    // The expectations assume that every iteration starts from default options. For example, after
    // "leaf root wrapped" turns wrapping on, "names on every element" still expects an unwrapped
    // result.
    for (const Case &c : cases) {
        XMLDictionaryParser parser = XMLDictionaryParser::sharedInstance();
        c.setup(parser);
        QString error;
        // The parser's error text is printed with the case name, so a failed parse shows why it
        // failed.
        EXPECT_EQ(json(parser.dictionaryWithString(QString::fromUtf8(c.xml), &error)),
                  QString::fromUtf8(c.expected))
            << c.name << " " << error.toStdString();
    }
}

TEST(XMLDictionary, RefusesWhatIsNotWellFormed)
{
    // The "too deep" input is 600 nested opening tags that are never closed. Only the failure and
    // a non-empty error are checked, not the wording of the error.
    QByteArray deep;
    for (int i = 0; i < 600; ++i)
        deep += "<a>";
    const struct
    {
        const char *name;
        QByteArray xml;
    } cases[] = {
        {"mismatched tags", "<a><b></a>"},
        {"empty document", ""},
        {"plain text", "hello"},
        {"unfinished", "<a><b>1</b>"},
        {"undeclared entity", "<a>&nope;</a>"},
        {"too deep", deep},
    };
    for (const auto &c : cases) {
        QString error;
        // Both conditions are required, so an input that fails without filling in an error also
        // fails the test.
        EXPECT_FALSE(XMLDictionary::dictionaryWithXMLData(c.xml, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // A file that does not exist is a failure as well. No error string is passed here.
    EXPECT_FALSE(XMLDictionary::dictionaryWithXMLFile(QStringLiteral("/nonexistent.xml")));
}

TEST(XMLDictionary, ReadsTrees)
{
    // One tree with two attributes, a repeated child, a nested child, text runs split by elements
    // and a child with an attribute feeds every accessor check below.
    const auto tree = XMLDictionary::dictionaryWithXMLString(QStringLiteral(
        "<a x=\"1\" y=\"2\">t1<b>1</b><b>2</b><c><d>deep</d></c>t2<e z=\"3\">inner</e></a>"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(XMLDictionary::nodeName(*tree), QStringLiteral("a"));
    EXPECT_EQ(XMLDictionary::attributes(*tree), QVariantMap({{"x", "1"}, {"y", "2"}}));
    // childNodes keeps only element keys; __name, __text and the _x and _y attribute entries are
    // left out. The QVariantMap keys come back sorted, so the result is b, c, e.
    EXPECT_EQ(XMLDictionary::childNodes(*tree).keys(), QStringList({"b", "c", "e"}));
    // The two text runs t1 and t2 are held as a list and joined with a newline.
    EXPECT_EQ(XMLDictionary::innerText(*tree), QStringLiteral("t1\nt2"));
    EXPECT_TRUE(XMLDictionary::comments(*tree).isEmpty());
    // c holds only an element, so its inner text is a null string rather than an empty one.
    EXPECT_TRUE(XMLDictionary::innerText(XMLDictionary::childNodes(*tree)["c"].toMap()).isNull());

    // A repeated element gives its list. A single value is wrapped in a one-element list, and a
    // missing path gives an empty list.
    EXPECT_EQ(XMLDictionary::arrayValueForKeyPath(*tree, QStringLiteral("b")),
              QVariantList({"1", "2"}));
    EXPECT_EQ(XMLDictionary::arrayValueForKeyPath(*tree, QStringLiteral("c.d")),
              QVariantList({"deep"}));
    EXPECT_TRUE(XMLDictionary::arrayValueForKeyPath(*tree, QStringLiteral("nope")).isEmpty());
    // On a repeated element the first value is returned. e has an attribute and so stays a map,
    // and its text is returned.
    EXPECT_EQ(XMLDictionary::stringValueForKeyPath(*tree, QStringLiteral("b")),
              QStringLiteral("1"));
    EXPECT_EQ(XMLDictionary::stringValueForKeyPath(*tree, QStringLiteral("e")),
              QStringLiteral("inner"));
    // A bare string comes back as a map holding it under __text, and an element map comes back as
    // is, attribute included.
    EXPECT_EQ(XMLDictionary::dictionaryValueForKeyPath(*tree, QStringLiteral("c.d")),
              QVariantMap({{"__text", "deep"}}));
    EXPECT_EQ(XMLDictionary::dictionaryValueForKeyPath(*tree, QStringLiteral("e")),
              QVariantMap({{"__text", "inner"}, {"_z", "3"}}));

    // attributes also reads a map built in dictionary mode, where the attributes sit unprefixed
    // under __attributes.
    const QVariantMap withDictionary = {{"__attributes", QVariantMap({{"k", "v"}})}};
    EXPECT_EQ(XMLDictionary::attributes(withDictionary), QVariantMap({{"k", "v"}}));
}

TEST(XMLDictionary, WritesXML)
{
    struct Case
    {
        const char *name;
        QVariantMap node;
        const char *expected;
    };
    // The expected strings fix the writer's rules. Siblings are separated by a newline, and
    // attribute values and text are entity-encoded. A nameless map with one element entry becomes
    // that element, while any other nameless map, including one holding only comments, is wrapped
    // in root. Comments come before children, and text comes last.
    const Case cases[] = {
        {"element with attributes, repeated children and entities",
         {{"__name", "a"}, {"_x", "1 & 2"}, {"b", QVariantList({"1", "2"})}, {"c", "t<"}},
         "<a x=\"1 &amp; 2\"><b>1</b>\n<b>2</b>\n<c>t&lt;</c></a>"},
        {"empty element", {{"__name", "e"}}, "<e/>"},
        {"wrapper of one entry", {{"a", "1"}}, "<a>1</a>"},
        {"no name", {{"x", "1"}, {"y", 2}}, "<root><x>1</x>\n<y>2</y></root>"},
        {"only comments is no wrapper", {{"__comments", QVariantList({"c"})}},
         "<root><!--c--></root>"},
        {"comments, children, then text",
         {{"__name", "a"}, {"__comments", QVariantList({"c"})}, {"__text", QVariantList({"t", "u"})},
          {"b", QVariantMap()}},
         "<a><!--c-->\n<b/>\nt\nu</a>"},
        {"a comment cannot break the XML",
         {{"__name", "a"}, {"__comments", QVariantList({"x--y-"})}},
         "<a><!--x- -y- --></a>"},
        {"attributes dictionary", {{"__name", "a"}, {"__attributes", QVariantMap({{"k", "\"v\""}})}},
         "<a k=\"&quot;v&quot;\"/>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XMLDictionary::XMLString(c.node), QString::fromUtf8(c.expected)) << c.name;

    // Every reserved character is encoded, including an ampersand that already starts an entity,
    // so &lt; becomes &amp;lt;.
    EXPECT_EQ(XMLDictionary::XMLEncodedString(QStringLiteral("&lt; \"'<>")),
              QStringLiteral("&amp;lt; &quot;&apos;&lt;&gt;"));

    // What is written reads back the same.
    const auto tree = XMLDictionary::dictionaryWithXMLString(
        QStringLiteral("<a x=\"&quot;1&quot;\"><b>1</b><b>2 &amp; 3</b><c y=\"2\">t</c></a>"));
    ASSERT_TRUE(tree);
    // The optionals are compared directly. The tree read back from the written XML must equal the
    // first tree, including the quotes in the attribute and the ampersand in the text.
    EXPECT_EQ(XMLDictionary::dictionaryWithXMLString(XMLDictionary::XMLString(*tree)), tree);
}

TEST(XMLDictionary, ParsesFiles)
{
    // The temporary directory and the file inside it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes are written raw and follow the ISO-8859-1 declaration rather than UTF-8. Each
    // reader reaches the UTF-8 expectation only by decoding the file according to that
    // declaration.
    file.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>caf\xE9</b></a>");
    file.close();
    EXPECT_EQ(json(XMLDictionary::dictionaryWithXMLFile(path)),
              QString::fromUtf8("{\"__name\":\"a\",\"b\":\"caf\xC3\xA9\"}"));
    // The ZVBR free function must read the same file to the same result.
    EXPECT_EQ(json(zvbrDictionaryWithXMLFile(path)),
              QString::fromUtf8("{\"__name\":\"a\",\"b\":\"caf\xC3\xA9\"}"));
}

// A string holds characters already: the encoding its declaration names was the one of the
// bytes it was once read from, so the text reads the same whatever the declaration says.
TEST(XMLDictionary, AStringIsReadAsTheCharactersItHolds)
{
    // Each declaration is put in front of the same element. The text is decoded from UTF-8 into a
    // QString before it is embedded, so the parser sees characters, not bytes.
    const struct
    {
        const char *declaration;
        const char *text; // UTF-8
    } cases[] = {
        {"", "caf\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "caf\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "caf\xC3\xA9"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE2\x82\xAC"},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "\xD0\x96\xD1\x83\xD0\xBA"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString xml = QString::fromLatin1(c.declaration) + QStringLiteral("<a><b>%1</b></a>").arg(text);
        const QString expected = QStringLiteral("{\"__name\":\"a\",\"b\":\"%1\"}").arg(text);
        // Both readers must give the same characters back whatever the declaration names, UTF-16
        // included.
        EXPECT_EQ(json(XMLDictionary::dictionaryWithXMLString(xml)), expected) << c.declaration;
        EXPECT_EQ(json(zvbrDictionaryWithXMLString(xml)), expected) << c.declaration;
    }
}

TEST(ZVBRXMLDictionary, KeepsEmptyLeavesAndAlwaysNamesTheElement)
{
    struct Case
    {
        const char *name;
        const char *xml;
        std::function<void(ZVBRXMLDictionaryParser &)> setup;
        const char *expected;
    };
    // Unlike the plain parser's defaults, the ZVBR parser keeps an empty element as an empty map.
    // With collapsing off, that element still stays {} instead of getting an empty __text.
    const Case cases[] = {
        {"empty leaf stays", "<a><e/><b>t</b></a>", [](ZVBRXMLDictionaryParser &) {},
         R"({"__name":"a","b":"t","e":{}})"},
        {"not collapsing", "<a><e/><b>t</b></a>",
         [](ZVBRXMLDictionaryParser &p) { p.setCollapseTextNodes(false); },
         R"({"__name":"a","b":{"__text":"t"},"e":{}})"},
        {"repeated elements", "<a><b>1</b><b>2</b></a>", [](ZVBRXMLDictionaryParser &) {},
         R"({"__name":"a","b":["1","2"]})"},
        {"attributes in a dictionary", "<a x=\"1\"/>",
         [](ZVBRXMLDictionaryParser &p) { p.setAttributesMode(XMLDictionaryAttributesModeDictionary); },
         R"({"__attributes":{"x":"1"},"__name":"a"})"},
    };
    for (const Case &c : cases) {
        ZVBRXMLDictionaryParser parser = ZVBRXMLDictionaryParser::sharedInstance();
        c.setup(parser);
        EXPECT_EQ(json(parser.dictionaryWithString(QString::fromUtf8(c.xml))),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
    // The free functions use the same defaults. Data input keeps the empty leaf, and an unfinished
    // document gives no result.
    EXPECT_EQ(json(zvbrDictionaryWithXMLData("<a><e/></a>")), QStringLiteral(R"({"__name":"a","e":{}})"));
    EXPECT_FALSE(zvbrDictionaryWithXMLString(QStringLiteral("<a>")));

    // A nameless single-entry map is wrapped in root here. For the same map,
    // XMLDictionary::XMLString wrote <a>1</a>.
    EXPECT_EQ(zvbrXMLString({{"a", "1"}}), QStringLiteral("<root><a>1</a></root>"));
    // A key starting with an underscore is written as an attribute with the underscore removed.
    EXPECT_EQ(zvbrXMLString({{"__name", "n"}, {"_k", "v"}}), QStringLiteral("<n k=\"v\"/>"));
    EXPECT_EQ(zvbrInnerText({{"__text", "t"}}), QStringLiteral("t"));
    EXPECT_EQ(zvbrAttributes({{"_k", "v"}}), QVariantMap({{"k", "v"}}));
    EXPECT_EQ(zvbrXMLEncodedString(QStringLiteral("a&b")), QStringLiteral("a&amp;b"));
}
