/*
 * Tests the template merge language. MiscMergeTemplate parses template text, loading partials
 * named by "{{> name}}" through a loader. MiscMergeEngine then executes the template against a
 * QVariantMap, returning the merged text and leaving any error in errorString. The tests cover
 * escaping, key paths, blocks, filters, errors carrying line numbers, other delimiters and abort.
 * They also cover functions registered through static calls, which every engine shares until they
 * are unregistered, and lazy lists merged in parts through a sink. One test calls a main-thread
 * function while a worker thread merges.
 */
#include "Decimal.h"
#include "KeyValueCoding.h"
#include "MCValueFormatter.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimeZone>
#include <atomic>
#include <memory>
#include <optional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Wraps the engine's usual text for a value in angle brackets; the format filter's result is then
// escaped, so zero merges as "&lt;0&gt;".
class Shouting : public MCValueFormatter
{
public:
    QString stringForObjectValue(const QVariant &value) const override
    {
        return QStringLiteral("<%1>").arg(MiscMergeEngine::stringForValue(value));
    }
};

// Answers only one key and a null for every other, which tests key paths that pass through a
// key-value object.
class Record : public KeyValueCoding
{
public:
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("zvbrTotalString"))
            return QStringLiteral("$1,234.50");
        return QVariant();
    }
};

QVariantMap sample()
{
    // Units are decimals, so summing 2.5 and 3 gives 5.5 without binary rounding.
    QVariantList lines;
    lines << QVariantMap{{"name", "Cable & plug"}, {"units", toVariant(*Decimal::fromString(u"2.5"))}}
          << QVariantMap{{"name", "Labour"}, {"units", toVariant(Decimal(3))}};
    // The title's angle brackets show escaping, "page" is a whole HTML document for the body
    // filter, and "storedDate" is a number of seconds that the date filter reads as a date.
    return {{"title", "Quote <42>"},
            {"rich", "<b>bold</b>"},
            {"page", "<html><head><style>p {}</style></head><body class=\"x\"><p><!--StartFragment-->Terms &amp; more<!--EndFragment--></p></body></html>"},
            {"lines", lines},
            {"empty", QVariantList()},
            {"flag", true},
            {"zero", toVariant(Decimal(0))},
            {"status", "sent"},
            {"address", "1 Main St\nSpringfield"},
            {"record", KVC::wrap(std::make_shared<Record>())},
            {"formatter", QVariant::fromValue(MCValueFormatterPtr(std::make_shared<Shouting>()))},
            {"date", QDateTime(QDate(2026, 12, 7), QTime(12, 0))},
            // Noon of 2 January 2001 here, in seconds since the reference date, whatever the zone.
            {"storedDate", toVariant(Decimal(QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc())
                                                 .secsTo(QDateTime(QDate(2001, 1, 2), QTime(12, 0)))))},
            {"nested", QVariantMap{{"inner", QVariantMap{{"value", "deep"}}}}}};
}

MiscMergeTemplate::PartialLoader partials()
{
    // "loop" names itself, so expanding it never ends on its own; any other unknown name gives
    // nullopt, which the parser reports as a missing partial.
    return [](const QString &name) -> std::optional<QString> {
        if (name == QLatin1String("row"))
            return QStringLiteral("[{{@number}}:{{line.name}}]");
        if (name == QLatin1String("loop"))
            return QStringLiteral("{{> loop}}");
        return std::nullopt;
    };
}

// A parse failure returns a fixed marker with the parser's error; otherwise the engine's
// errorString is copied out, and it is empty when the merge succeeds.
QString merge(const QString &text, QString *error = nullptr)
{
    MiscMergeTemplate mergeTemplate;
    mergeTemplate.setPartialLoader(partials());
    if (!mergeTemplate.parseString(text)) {
        if (error)
            *error = mergeTemplate.errorString();
        return QStringLiteral("<parse error>");
    }
    MiscMergeEngine engine(&mergeTemplate);
    const QString result = engine.executeWithObject(sample());
    if (error)
        *error = engine.errorString();
    return result;
}

struct Case
{
    const char *name;
    const char *text;
    const char *expected;
};

} // namespace

TEST(MergeEngine, MergesTheLanguage)
{
    // "@number" counts from 1, a zero decimal counts as false, and "lines.@count == 2" compares an
    // integer count with a literal number.
    const Case cases[] = {
        {"plain text stays", "no commands", "no commands"},
        {"value is escaped", "{{ title }}", "Quote &lt;42&gt;"},
        {"triple braces keep rich text", "{{{ rich }}}", "<b>bold</b>"},
        {"ampersand keeps rich text", "{{& rich }}", "<b>bold</b>"},
        {"missing value is empty", "[{{ nothing.at.all }}]", "[]"},
        {"key path into dictionaries", "{{ nested.inner.value }}", "deep"},
        {"key path into key-value objects", "{{ record.zvbrTotalString }}", "$1,234.50"},
        {"decimal in plain form", "{{ lines.@sum.units }}", "5.5"},
        {"each with a name and numbers", "{{#each lines as line}}{{@number}}.{{line.name}};{{/each}}",
         "1.Cable &amp; plug;2.Labour;"},
        {"each without a name uses this", "{{#each lines}}{{this.name}}{{#if @last}}.{{else}}, {{/if}}{{/each}}",
         "Cable &amp; plug, Labour."},
        {"each else on empty", "{{#each empty}}x{{else}}none{{/each}}", "none"},
        {"if true", "{{#if flag}}yes{{else}}no{{/if}}", "yes"},
        {"zero decimal is false", "{{#if zero}}yes{{else}}no{{/if}}", "no"},
        {"unless", "{{#unless empty}}nothing{{/unless}}", "nothing"},
        {"not", "{{#if not flag}}a{{else}}b{{/if}}", "b"},
        {"equality with text", "{{#if status == \"sent\"}}S{{/if}}", "S"},
        {"inequality", "{{#if status != \"sent\"}}S{{else}}-{{/if}}", "-"},
        {"number equality across kinds", "{{#if lines.@count == 2}}two{{/if}}", "two"},
        {"with", "{{#with nested.inner as n}}{{n.value}}{{/with}}", "deep"},
        {"comment", "a{{! ignored }}b", "ab"},
        {"partial sees the loop", "{{#each lines as line}}{{> row}}{{/each}}", "[1:Cable &amp; plug][2:Labour]"},
        {"lines filter", "{{ address | lines }}", "1 Main St<br/>Springfield"},
        {"body filter keeps the body as it stands", "{{ page | body }}", "<p>Terms &amp; more</p>"},
        {"body filter on a fragment", "{{ rich | body }}", "<b>bold</b>"},
        {"upper filter", "{{ status | upper }}", "SENT"},
        {"default filter", "{{ nothing | default:\"n/a\" }}", "n/a"},
        {"date filter with pattern", "{{ date | date:\"yyyy-MM-dd\" }}", "2026-12-07"},
        {"date filter on stored seconds since 2001", "{{ storedDate | date:\"yyyy-MM-dd\" }}", "2001-01-02"},
        {"formatter filter escapes", "{{ zero | format:formatter }}", "&lt;0&gt;"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(merge(QString::fromUtf8(c.text), &error), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
    }
}

TEST(MergeEngine, ReportsErrorsWithTheLine)
{
    // Lines are counted from 1 at the line where the command stands; for crossed blocks the
    // message names both the closing line and the line of the block it meets.
    const Case cases[] = {
        {"unclosed block", "a\n{{#each lines}}x", "Line 2: \"#each\" is not closed"},
        {"stray close", "{{/if}}", "Line 1: \"/if\" closes no block"},
        {"crossed blocks", "{{#if flag}}\n{{/each}}", "Line 2: \"/each\" closes \"#if\" (line 1)"},
        {"unknown block", "{{#loop x}}{{/loop}}", "Line 1: unknown block \"loop\""},
        {"unclosed command", "text {{ title", "Line 1: \"{{\" is not closed"},
        {"missing partial", "{{> nowhere }}", "Line 1: no partial named \"nowhere\""},
        {"partial including itself", "{{> loop }}", "partial \"loop\" includes itself"},
        {"unknown filter", "x\n{{ title | shout }}", "Line 2: unknown filter \"shout\""},
        {"not a formatter", "{{ title | format:status }}", "Line 1: \"status\" is not a formatter"},
    };
    for (const Case &c : cases) {
        QString error;
        const QString merged = merge(QString::fromUtf8(c.text), &error);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << c.name << ": " << error.toStdString();
        // An error may come from parsing or from execution, so the result is either the parse
        // marker or empty.
        EXPECT_TRUE(merged.isEmpty() || merged == QLatin1String("<parse error>")) << c.name;
    }
}

TEST(MergeEngine, OtherDelimitersAndAbort)
{
    MiscMergeTemplate mergeTemplate;
    // Start and end delimiters are set together; after this, "{{ title }}" is left as plain text.
    mergeTemplate.setStartDelimiter(QStringLiteral("[["), QStringLiteral("]]"));
    ASSERT_TRUE(mergeTemplate.parseString(QStringLiteral("{{ title }} [[ title ]]")));
    MiscMergeEngine engine(&mergeTemplate);
    EXPECT_EQ(engine.executeWithObject(sample()), QStringLiteral("{{ title }} Quote &lt;42&gt;"));

    // An abort asked for before a run still stops it, with empty output and this message.
    engine.abortMerge();
    EXPECT_TRUE(engine.executeWithObject(sample()).isEmpty());
    EXPECT_EQ(engine.errorString(), QStringLiteral("The merge was aborted"));
}

TEST(MergeEngine, PartialsExpandIntoTheTextBeforeMerging)
{
    // Known partials are replaced as text, while an unknown one is left as written and raises no
    // error here; the space after ">" is optional.
    EXPECT_EQ(MiscMergeTemplate::expandPartials(QStringLiteral("a {{> row }} b {{>nowhere}} c"), partials()),
              QStringLiteral("a [{{@number}}:{{line.name}}] b {{>nowhere}} c"));
    // A partial including itself stops after a bounded number of rounds.
    EXPECT_EQ(MiscMergeTemplate::expandPartials(QStringLiteral("{{> loop}}"), partials()), QStringLiteral("{{> loop}}"));
    EXPECT_EQ(MiscMergeTemplate::expandPartials(QStringLiteral("x"), {}), QStringLiteral("x"));
}

namespace {

// Registers the functions of a test and takes them away again.
class RegisteredFunctions
{
public:
    // The function registry is static and shared by every test, so the destructor removes these
    // functions again.
    RegisteredFunctions()
    {
        MiscMergeEngine::registerFunction(QStringLiteral("joined"), [](const QVariantList &arguments, QString *) {
            QStringList parts;
            for (const QVariant &argument : arguments)
                parts << MiscMergeEngine::stringForValue(argument);
            return QVariant(parts.join(QLatin1Char('+')));
        });
        // rows(n) builds items numbered 1 to n; a count that is not an integer gives no rows
        // through value_or(0), and a wrong number of arguments fills the error text.
        MiscMergeEngine::registerFunction(QStringLiteral("rows"), [](const QVariantList &arguments, QString *error) {
            if (arguments.size() != 1) {
                *error = QStringLiteral("takes 1 argument");
                return QVariant();
            }
            QVariantList rows;
            for (int i = 1; i <= decimalFromVariant(arguments.first())->toInt64().value_or(0); ++i)
                rows << QVariantMap {{"n", i}};
            return QVariant(QVariantMap {{"items", rows}, {"label", "rows"}});
        });
    }
    ~RegisteredFunctions()
    {
        MiscMergeEngine::unregisterFunction(QStringLiteral("joined"));
        MiscMergeEngine::unregisterFunction(QStringLiteral("rows"));
    }
};

} // namespace

TEST(MergeEngine, TemplatesCallRegisteredFunctions)
{
    RegisteredFunctions functions;
    // Arguments may be key paths, quoted text containing commas, numbers (2.50 becomes 2.5) or
    // nested calls; a call's result is escaped like any other value.
    const Case cases[] = {
        {"no arguments", "[{{ joined() }}]", "[]"},
        {"paths, texts and numbers", "{{ joined(status, \"a, b\", 2.50, nested.inner.value) }}", "sent+a, b+2.5+deep"},
        {"a call as an argument", "{{ joined(joined(status, status), title) }}", "sent+sent+Quote &lt;42&gt;"},
        {"a path into the result", "{{ rows(2).label }}", "rows"},
        {"each over a call", "{{#each rows(3).items as r}}{{r.n}}{{/each}}", "123"},
        {"with and if over a call", "{{#with rows(1) as x}}{{#if x.items}}{{x.items.@count}}{{/if}}{{/with}}", "1"},
        {"a call in a comparison", "{{#if joined(status) == \"sent\"}}yes{{/if}}", "yes"},
        {"a scope name shadows nothing", "{{#each lines as line}}{{ joined(line.name, @number) }};{{/each}}",
         "Cable &amp; plug+1;Labour+2;"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(merge(QString::fromUtf8(c.text), &error), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
    }
    EXPECT_TRUE(MiscMergeEngine::registeredFunctionNames().contains(QStringLiteral("rows")));
}

// A lazy list's items are made as the loop comes to them, so the rows before are handed on
// first; each item is made once, whatever reads the list again (its @last, #if, a sum).
TEST(MergeEngine, ALazyListIsMadeAsTheLoopComesToItAndPartsComeMeanwhile)
{
    constexpr int Count = 40;
    int calls = 0;
    auto lazyRows = [&calls](int count) {
        // Counts every call, including the last one that returns nullopt to mark the end of the
        // list.
        return QVariant::fromValue(std::make_shared<KVC::LazyList>([&calls, count, made = 0]() mutable -> std::optional<QVariant> {
            ++calls;
            if (made == count)
                return std::nullopt;
            return QVariantMap {{QStringLiteral("n"), ++made}};
        }));
    };
    MiscMergeTemplate mergeTemplate;
    ASSERT_TRUE(mergeTemplate.parseString(QStringLiteral(
        "{{#if rows}}{{#each rows as row}}{{row.n}}{{#if @first}}F{{/if}}{{#if @last}}L{{/if}};{{/each}}"
        " count {{rows.@count}} sum {{rows.@sum.n}}{{else}}none{{/if}}"
        "{{#each rows as row}}{{else}} no rows{{/each}}")));
    MiscMergeEngine engine(&mergeTemplate);
    QStringList parts;
    QList<int> madeAtPart;
    // The expectations below want the first part to have between 8 and 39 characters and each
    // later part at least 40.
    engine.setPartSink([&](const QString &part) {
        parts << part;
        madeAtPart << calls;
    }, 40, 8);

    QString expected;
    for (int n = 1; n <= Count; ++n)
        expected += QString::number(n) + (n == 1 ? "F" : "") + (n == Count ? "L" : "") + ";";
    expected += QStringLiteral(" count %1 sum %2").arg(Count).arg(Count * (Count + 1) / 2);
    const QString merged = engine.executeWithObject(QVariantMap {{QStringLiteral("rows"), lazyRows(Count)}});
    EXPECT_EQ(merged, expected);
    // 41 calls, 40 items plus one end, even though #if, @last, @count and @sum read the list
    // again, so items once made are kept.
    EXPECT_EQ(calls, Count + 1) << "each item made once, and the end found once";
    ASSERT_GE(parts.size(), 3);
    // The first part is the short one, handed on before the later rows were made.
    EXPECT_GE(parts.first().size(), 8);
    EXPECT_LT(parts.first().size(), 40);
    // The first part is handed on after at most 5 calls, long before all 40 rows exist.
    EXPECT_LE(madeAtPart.first(), 5);
    for (qsizetype i = 1; i < parts.size(); ++i)
        EXPECT_GE(parts.at(i).size(), 40) << i;
    // The parts joined are the start of the result; text after the last part appears only in the
    // return value.
    EXPECT_TRUE(merged.startsWith(parts.join(QString())));

    calls = 0;
    EXPECT_EQ(engine.executeWithObject(QVariantMap {{QStringLiteral("rows"), lazyRows(0)}}), QStringLiteral("none no rows"));
    // A single call finds the empty list, and the second block reuses that answer for its else
    // branch.
    EXPECT_EQ(calls, 1);
}

TEST(MergeEngine, OnlyRegisteredFunctionsCanBeCalled)
{
    RegisteredFunctions functions;
    const Case cases[] = {
        {"unknown function", "a\n{{ system(\"rm\") }}", "Line 2: unknown function \"system\""},
        {"unknown function in a block", "{{#each nothing() as x}}{{/each}}", "Line 1: unknown function \"nothing\""},
        {"the function's own error", "\n\n{{#if rows()}}{{/if}}", "Line 3: rows: takes 1 argument"},
        {"unclosed call", "{{ rows(1 }}", "Line 1: unclosed call"},
        {"text after a call", "{{ rows(1)x }}", "Line 1: unexpected \"x\" after a call"},
    };
    for (const Case &c : cases) {
        QString error;
        const QString merged = merge(QString::fromUtf8(c.text), &error);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(merged.isEmpty()) << c.name;
    }
    // Once a function is gone, templates can no longer reach it.
    MiscMergeEngine::unregisterFunction(QStringLiteral("rows"));
    QString error;
    merge(QStringLiteral("{{ rows(1) }}"), &error);
    EXPECT_TRUE(error.contains(QStringLiteral("unknown function"))) << error.toStdString();
}

TEST(MergeEngine, MainThreadFunctionsRunOnTheMainThreadWhileAWorkerMerges)
{
    QThread *ranOn = nullptr;
    // FunctionThread::Main makes the engine run this function on the main thread, so ranOn shows
    // where it actually ran.
    MiscMergeEngine::registerFunction(
        QStringLiteral("where"),
        [&ranOn](const QVariantList &, QString *) {
            ranOn = QThread::currentThread();
            return QVariant(QStringLiteral("here"));
        },
        MiscMergeEngine::FunctionThread::Main);
    MiscMergeTemplate mergeTemplate;
    ASSERT_TRUE(mergeTemplate.parseString(QStringLiteral("{{ where() }}")));
    MiscMergeEngine engine(&mergeTemplate);
    QString merged;
    std::atomic<bool> done {false};
    // Merging happens on a worker while the main thread's event loop keeps turning, which lets the
    // call routed to the main thread run.
    std::thread worker([&] {
        merged = engine.executeWithObject(QVariantMap());
        done = true;
    });
    // The main thread keeps its event loop turning, as the viewer's does while pages merge.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining before reading merged ensures the worker's write has finished.
    worker.join();
    // Unregistered so later tests do not see "where" in the shared registry.
    MiscMergeEngine::unregisterFunction(QStringLiteral("where"));
    EXPECT_EQ(merged, QStringLiteral("here"));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}
