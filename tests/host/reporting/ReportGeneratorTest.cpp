/*
 * Tests that merge HTML report templates with arguments, render them to PDF through
 * MCReportGenerator, and read the PDF back with TestSupport helpers to check text, pages, fonts
 * and sizes. Each test builds a wrapper from a string and hands it, with an argument map, to
 * reportGeneratorForReportWrapper. It calls generateReport and only then reads pdfData or calls
 * deliverToFile. Helpers in anonymous namespaces build the templates and their arguments. The
 * layout tests render the same template with and without a long word, or look up which page a
 * phrase lands on. One test checks MCReportLocator's listing of template folders and partials.
 */
#include "MCReportGenerator.h"
#include "MCReportLocator.h"
#include "MCValueFormatter.h"
#include "PdfText.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString longTemplate()
{
    // The leading x-report-info script carries the description as JSON. It sets a footer with page
    // tokens and a pre-extraction script that removes every element named [HIDDEN], so that
    // paragraph must never reach the PDF. The body repeats a table row for each line with a
    // running number, and formats total through whatever formatter arrives under
    // totalsCurrencyFormatter.
    QString html = QStringLiteral(
        "<html><head><script type=\"application/x-report-info\">"
        "{\"DisplayName\": \"Long list\", \"TypeIdentifier\": \"Estimate\","
        " \"Behaviors\": [\"MCReportOnePrintBehavior\"],"
        " \"PageFooter\": \"<p align=\\\"right\\\">Page {{page}} of {{pageCount}}</p>\","
        " \"PreExtractionScript\": \"element removeElementsWithName:'[HIDDEN]'.\"}"
        "</script></head><body><h1>{{ title }}</h1><p data-name=\"[HIDDEN]\">Secret words</p>"
        "<table><thead><tr><th>No.</th><th>Item</th></tr></thead>"
        "{{#each lines as line}}<tr><td>{{@number}}</td><td>{{line}}</td></tr>{{/each}}</table>"
        "<p>Total {{ total | format:totalsCurrencyFormatter }}</p></body></html>");
    return html;
}

// A formatter passed in through the arguments. It puts a prefix before the value's string form, so
// a total of 99.50 reads AUD 99.50, which the first test looks for on the last page.
class Money : public MCValueFormatter
{
public:
    QString stringForObjectValue(const QVariant &value) const override
    {
        return QStringLiteral("AUD %1").arg(value.toString());
    }
};

// Builds the arguments for longTemplate. There are rows lines numbered from 1, a title with an
// ampersand that must read back as written, and a total given as a string. The formatter is
// wrapped in a shared pointer inside a QVariant so the template can find it by name.
QVariantMap arguments(int rows)
{
    QVariantList lines;
    for (int i = 1; i <= rows; ++i)
        lines.append(QStringLiteral("Line text %1").arg(i));
    return {{"title", "Invoice & co"},
            {"lines", lines},
            {"total", "99.50"},
            {"totalsCurrencyFormatter", QVariant::fromValue(MCValueFormatterPtr(std::make_shared<Money>()))}};
}

} // namespace

TEST(ReportGenerator, RendersAPdfWithPagesFooterAndEmbeddedFonts)
{
    auto wrapper = MCReportWrapper::reportWrapperWithString(longTemplate());
    ASSERT_TRUE(wrapper);
    // 150 rows overflow one page, so the footer, the repeated heading and the last-page checks
    // have several pages to look at.
    auto generator = MCReportGenerator::reportGeneratorForReportWrapper(wrapper, nullptr, {}, arguments(150));
    QString error;
    ASSERT_TRUE(generator->generateReport(&error)) << error.toStdString();
    EXPECT_GE(generator->pageCount(), 3);
    EXPECT_TRUE(TestSupport::pdfEmbedsItsFonts(generator->pdfData()));

    const QStringList pages = TestSupport::pdfPageTexts(generator->pdfData());
    // One text per page, so the page indices used below line up with the generator's own count.
    ASSERT_EQ(pages.size(), generator->pageCount());
    const QString all = pages.join(QLatin1Char('\n'));
    EXPECT_TRUE(TestSupport::pdfTextContains(pages.first(), QLatin1String("Invoice & co")));
    // The paragraph named [HIDDEN] was removed before layout, so its words appear on no page.
    EXPECT_FALSE(TestSupport::pdfTextContains(all, QLatin1String("Secret words"))) << "the template's own script ran";
    EXPECT_TRUE(TestSupport::pdfTextContains(all, QLatin1String("Line text 1")));
    EXPECT_TRUE(TestSupport::pdfTextContains(pages.last(), QLatin1String("Line text 150")));
    EXPECT_TRUE(TestSupport::pdfTextContains(pages.last(), QLatin1String("Total AUD 99.50")));
    // The footer's pageCount token must hold the final number of pages, checked here on the second
    // page.
    EXPECT_TRUE(TestSupport::pdfTextContains(pages.at(1), QStringLiteral("Page 2 of %1").arg(pages.size())));
    // The table's heading comes again on the next page.
    EXPECT_TRUE(TestSupport::pdfTextContains(pages.at(1), QLatin1String("Item")));
    // Without PreviewMode, no page carries the preview mark.
    EXPECT_FALSE(TestSupport::pdfTextContains(all, QLatin1String("Preview")));
}

TEST(ReportGenerator, PreviewModeMarksEveryPage)
{
    auto wrapper = MCReportWrapper::reportWrapperWithString(longTemplate());
    auto generator = MCReportGenerator::reportGeneratorForReportWrapper(wrapper, nullptr, {}, arguments(2));
    // The mode is set before generateReport so the mark is drawn into the pages. Two rows fit on
    // one page, and that page must carry it.
    generator->setOperatingMode(MCReportGenerator::PreviewMode);
    ASSERT_TRUE(generator->generateReport());
    const QStringList pages = TestSupport::pdfPageTexts(generator->pdfData());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(TestSupport::pdfTextContains(pages.first(), QLatin1String("Preview")));
}

TEST(ReportGenerator, FailuresAreReportedAndDeliverNothing)
{
    // Each case fails at a different stage: merging an unclosed block, running a layout script
    // with an unknown command, and applying a filter that doesn't exist. Each error field is a
    // substring expected in the message.
    const struct
    {
        const char *name;
        const char *body;
        const char *script;
        const char *error;
    } cases[] = {
        {"merge error", "{{#each lines}}", "", "\"#each\" is not closed"},
        {"script error", "ok", "element vanish.", "Layout script line 1"},
        {"unknown filter", "{{ title | sparkle }}", "", "unknown filter"},
    };
    for (const auto &c : cases) {
        // The script goes into the JSON description, and the body follows the script element.
        const QString html = QStringLiteral("<script type=\"application/x-report-info\">{\"DisplayName\": \"T\","
                                            " \"PreExtractionScript\": \"%1\"}</script>%2")
                                 .arg(QString::fromUtf8(c.script), QString::fromUtf8(c.body));
        auto wrapper = MCReportWrapper::reportWrapperWithString(html);
        ASSERT_TRUE(wrapper) << c.name;
        auto generator = MCReportGenerator::reportGeneratorForReportWrapper(wrapper, nullptr, {}, arguments(1));
        QString error;
        EXPECT_FALSE(generator->generateReport(&error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << c.name << ": " << error.toStdString();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        // After a failed generate, delivery must fail too and leave no file behind.
        EXPECT_FALSE(generator->deliverToFile(path)) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name;
    }
}

TEST(ReportGenerator, DeliversToAFile)
{
    auto wrapper = MCReportWrapper::reportWrapperWithString(longTemplate());
    auto generator = MCReportGenerator::reportGeneratorForReportWrapper(wrapper, nullptr, {}, arguments(3));
    ASSERT_TRUE(generator->generateReport());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(generator->deliverToFile(path));
    // The written file is read back rather than pdfData, so the check covers the bytes on disk.
    EXPECT_TRUE(TestSupport::pdfTextContains(TestSupport::pdfPageTexts(path).join(QString()), QLatin1String("Line text 3")));
    QString error;
    // A path under folders that don't exist is expected to fail with a message rather than create
    // them.
    EXPECT_FALSE(generator->deliverToFile(dir.filePath(QStringLiteral("no/such/folder/out.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// Filler paragraphs, then a block of details, then closing words: the block is kept on one
// page when its style says so.
QStringList detailsPages(bool keepTogether, int fillers, int details)
{
    // %1 is either empty or the page-break-inside: avoid style, so the same counts give the plain
    // layout and the kept layout. Fillers and details are numbered from 1, so the last filler
    // reads "Filler" followed by fillers.
    const QString html = QStringLiteral(
                             "<script type=\"application/x-report-info\">{\"DisplayName\": \"Details\"}</script>"
                             "{{#each fillers as f}}<p>Filler {{f}}</p>{{/each}}"
                             "<div%1><p>Payment details</p><table>{{#each details as d}}<tr><td>Detail {{d}}</td></tr>{{/each}}"
                             "</table><p>End of details</p></div><p>Closing words</p>")
                             .arg(keepTogether ? QStringLiteral(" style=\"page-break-inside: avoid\"") : QString());
    QVariantList fillerList, detailList;
    for (int i = 1; i <= fillers; ++i)
        fillerList.append(i);
    for (int i = 1; i <= details; ++i)
        detailList.append(i);
    auto generator = MCReportGenerator::reportGeneratorForReportWrapper(
        MCReportWrapper::reportWrapperWithString(html), nullptr, {},
        {{"fillers", fillerList}, {"details", detailList}});
    QString error;
    // A failed generate is recorded, but the pages are still returned so each case's own checks
    // report as well.
    EXPECT_TRUE(generator->generateReport(&error)) << error.toStdString();
    return TestSupport::pdfPageTexts(generator->pdfData());
}

// Returns the 1-based number of the first page holding text, or 0 when none does. For example,
// text only on the second page gives 2.
int pageWith(const QStringList &pages, const QString &text)
{
    for (int i = 0; i < pages.size(); ++i) {
        if (TestSupport::pdfTextContains(pages.at(i), text))
            return i + 1;
    }
    return 0;
}

} // namespace

TEST(ReportGenerator, AKeptBlockStartsANewPageOnlyWhenItDoesNotFit)
{
    // The fewest fillers that split the plain block across the first page break.
    int split = 0;
    // Counts up from 20 fillers to the first count where the unkept block starts on page 1 and
    // ends on page 2. The loop stops as soon as split is set, or at 119 without one.
    for (int fillers = 20; fillers < 120 && !split; ++fillers) {
        const QStringList plain = detailsPages(false, fillers, 6);
        if (pageWith(plain, QStringLiteral("Payment details")) == 1 && pageWith(plain, QStringLiteral("End of details")) == 2)
            split = fillers;
    }
    ASSERT_GT(split, 0) << "no filler count splits the block";

    // With split fillers an unkept block straddles the break, so a kept block must move whole to
    // page 2. Twelve fewer fillers leave room for the whole block on page 1. With 120 details the
    // block is taller than a page, so it cannot be kept together and starts on page 1 right after
    // the fillers.
    const struct
    {
        const char *name;
        int fillers;
        int details;
        int blockStarts;
        int blockEnds; // 0: on the last page
        int pageCount; // 0: more than one
    } cases[] = {
        {"fits after the text: stays on the first page", 5, 6, 1, 1, 1},
        {"fits just before the break", split - 12, 6, 1, 1, 1},
        {"would be split: moves whole to the next page", split, 6, 2, 2, 2},
        {"taller than a page: flows on from the text", 5, 120, 1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList pages = detailsPages(true, c.fillers, c.details);
        // Turns a 0 in blockEnds into the last page; for example, three pages gives 3.
        const int ends = c.blockEnds ? c.blockEnds : int(pages.size());
        if (c.pageCount)
            EXPECT_EQ(pages.size(), c.pageCount);
        else
            EXPECT_GT(pages.size(), 1);
        EXPECT_EQ(pageWith(pages, QStringLiteral("Payment details")), c.blockStarts);
        EXPECT_EQ(pageWith(pages, QStringLiteral("End of details")), ends);
        EXPECT_EQ(pageWith(pages, QStringLiteral("Closing words")), ends) << "what follows flows on";
        // The fillers never move: the last one stays on page 1 in every case.
        EXPECT_EQ(pageWith(pages, QStringLiteral("Filler %1").arg(c.fillers)), 1);
    }
}

TEST(ReportLocator, ListsTemplatesOfItsFoldersByBehaviourAndType)
{
    QTemporaryDir bundle;
    QTemporaryDir user;
    auto write = [](const QString &path, const QString &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    // One description shared by the Estimate templates, with %1 as the display name.
    const QString estimate = QStringLiteral(
        "<script type=\"application/x-report-info\">{\"DisplayName\": \"%1\", \"TypeIdentifier\": \"Estimate\","
        " \"Behaviors\": [\"MCReportOnePrintBehavior\"], \"Info\": {\"ZVBRDocumentType\": \"Quote\"}}</script>x");
    write(bundle.filePath(QStringLiteral("b.html")), estimate.arg(QStringLiteral("Bundle B")));
    write(bundle.filePath(QStringLiteral("a.html")), estimate.arg(QStringLiteral("Bundle A")));
    // A name starting with an underscore is a partial, not a template. broken.html has no
    // description, so it must be skipped and logged.
    write(bundle.filePath(QStringLiteral("_lines.html")), QStringLiteral("bundle partial"));
    write(bundle.filePath(QStringLiteral("broken.html")), QStringLiteral("<p>no description</p>"));
    // Same type as the others but a different behaviour, so the OnePrint query must leave it out.
    write(bundle.filePath(QStringLiteral("list.html")),
          QStringLiteral("<script type=\"application/x-report-info\">{\"DisplayName\": \"List\","
                         " \"TypeIdentifier\": \"Estimate\", \"Behaviors\": [\"MCReportListBehavior\"]}</script>"));
    write(user.filePath(QStringLiteral("mine.html")), estimate.arg(QStringLiteral("My quote")));
    write(user.filePath(QStringLiteral("_lines.html")), QStringLiteral("user partial"));

    MCReportLocator locator;
    locator.addTemplateFolder(bundle.path());
    // Adding the same folder twice must still give one entry. The user folder comes last in
    // templateFolders, and both are absolute paths.
    locator.addTemplateFolder(bundle.path());
    locator.setUserTemplatesFolder(user.path());
    EXPECT_EQ(locator.templateFolders(), QStringList({QDir(bundle.path()).absolutePath(), QDir(user.path()).absolutePath()}));

    TestSupport::CapturedLog log;
    QStringList names;
    for (const auto &wrapper : locator.reportWrappersMatchingBehaviors({QStringLiteral("MCReportOnePrintBehavior")},
                                                                       QStringLiteral("Estimate")))
        names.append(wrapper->displayName());
    // The bundle templates come out in order, A before B even though b.html was written first, and
    // the user's template comes after them.
    EXPECT_EQ(names, QStringList({"Bundle A", "Bundle B", "My quote"}));
    EXPECT_EQ(log.lines.size(), 1) << "the broken template is named once";
    // No template has the Payment type, so even an empty behaviour list matches nothing.
    EXPECT_TRUE(locator.reportWrappersMatchingBehaviors({}, QStringLiteral("Payment")).isEmpty());

    // With no folder named, the bundle's partial is found. Naming the user folder picks that
    // folder's own _lines.html.
    EXPECT_EQ(locator.partialNamed(QStringLiteral("lines")), QStringLiteral("bundle partial"));
    EXPECT_EQ(locator.partialNamed(QStringLiteral("lines"), user.path()), QStringLiteral("user partial"));
    // A name that climbs out of the folder and a name with no file both give a false result.
    EXPECT_FALSE(locator.partialNamed(QStringLiteral("../etc/passwd")));
    EXPECT_FALSE(locator.partialNamed(QStringLiteral("missing")));
}

namespace {

// A template of one table; its rows are cells of merged HTML.
QString pdftotextOfTable(const QString &table)
{
    // The nowrap style keeps figures and headings on one line, so a column too narrow for them
    // cannot wrap them and the table layout has to absorb the width.
    const QString html = QStringLiteral("<script type=\"application/x-report-info\">{\"DisplayName\": \"Wide\"}</script>"
                                        "<style>.figure, th { white-space: nowrap; }</style>%1")
                             .arg(table);
    auto generator = MCReportGenerator::reportGeneratorForReportWrapper(MCReportWrapper::reportWrapperWithString(html),
                                                                        nullptr, {}, {});
    QString error;
    EXPECT_TRUE(generator->generateReport(&error)) << error.toStdString();
    // A null string from pdftotextOf counts as failure, and error then says why.
    const QString text = TestSupport::pdftotextOf(generator->pdfData(), &error);
    EXPECT_FALSE(text.isNull()) << error.toStdString();
    return text;
}

} // namespace

// Figures kept on one line used to widen their table past the right margin, where the page cut
// them ("US$ 1,049,999,999.8", a heading "Amou"), or squeezed a label until it broke letter by
// letter. The columns that can give up width do (a description wraps between words); what
// still cannot fit is drawn smaller; nothing is cut or broken.
TEST(ReportGenerator, NoFigureOrHeadingReachesPastTheMarginToBeCut)
{
    // The non-breaking space keeps currency and number as one word; for example, figure(8) reads
    // US$ 8,999,999,999.99.
    const auto figure = [](int n) { return QStringLiteral("US$\u00a0%1,999,999,999.99").arg(n); };
    const auto cell = [&](int n) { return QStringLiteral("<td class=\"figure\" align=\"right\">%1</td>").arg(figure(n)); };
    QString six;
    // The third case expects the Amount heading and all six figures to read back whole.
    QStringList sixWhole{QStringLiteral("Amount")};
    for (int n = 1; n <= 6; ++n) {
        six += cell(n);
        sixWhole << figure(n);
    }
    // Each case lists the phrases that must read back whole. Sales tax sits in a column that may
    // wrap, so its two words are checked separately.
    const struct
    {
        const char *name;
        QString table;
        QStringList whole;
    } cases[] = {
        {"fixed widths: the description gives way",
         QStringLiteral("<table width=\"100%\" cellpadding=\"3\"><tr><th data-width=\"18\">#</th>"
                        "<th data-width=\"36\"></th><th data-width=\"200\" align=\"left\">Description</th>"
                        "<th data-width=\"36\">Qty</th><th data-width=\"66\">Rate</th><th data-width=\"34\">Disc.</th>"
                        "<th data-width=\"44\">Tax</th><th data-width=\"72\" align=\"right\">Amount</th></tr>"
                        "<tr><td>1</td><td></td><td>Pallet racking with its beams, frames and decking</td><td>12</td>"
                        "%1<td>12.5%</td><td>Sales tax</td>%2</tr></table>")
             .arg(cell(8), cell(7)),
         {figure(8), figure(7), QStringLiteral("Amount"), QStringLiteral("Rate"), QStringLiteral("Description"),
          QStringLiteral("Sales"), QStringLiteral("tax")}},
        {"percentages: the empty column gives way",
         QStringLiteral("<table width=\"100%\" cellpadding=\"3\"><tr><td width=\"60%\"></td>"
                        "<td width=\"22%\" align=\"right\">Total USD</td>"
                        "<td width=\"18%\" align=\"right\" class=\"figure\" style=\"font-size: 24pt\">%1</td></tr>"
                        "</table>")
             .arg(figure(9)),
         {figure(9), QStringLiteral("Total"), QStringLiteral("USD")}},
        {"wider than the page itself: drawn smaller",
         QStringLiteral("<table width=\"100%\"><tr><th align=\"left\">Amount</th>%1</tr></table>").arg(six), sixWhole},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = pdftotextOfTable(c.table);
        // phrasesCutShort returns each phrase not found whole, so an empty join means nothing was
        // cut. The full text goes into the failure message.
        EXPECT_EQ(TestSupport::phrasesCutShort(text, c.whole).join(QStringLiteral(" | ")).toStdString(), "") << text.toStdString();
    }
}

namespace {

QByteArray pdfOfHtml(const QString &html)
{
    // Same description and nowrap style as pdftotextOfTable, but it returns the PDF bytes so words
    // can be measured.
    auto generator = MCReportGenerator::reportGeneratorForReportWrapper(
        MCReportWrapper::reportWrapperWithString(
            QStringLiteral("<script type=\"application/x-report-info\">{\"DisplayName\": \"Lines\"}</script>"
                           "<style>.figure, th { white-space: nowrap; }</style>%1")
                .arg(html)),
        nullptr, {}, {});
    QString error;
    EXPECT_TRUE(generator->generateReport(&error)) << error.toStdString();
    return generator->pdfData();
}

QString serialNumbers()
{
    // Twenty six-digit numbers, 100234 to 100253, joined by commas with no spaces, make one word
    // of 139 characters.
    QStringList numbers;
    for (int n = 100234; n < 100254; ++n)
        numbers.append(QString::number(n));
    return numbers.join(QLatin1Char(','));
}

// 200 letters no other text of the page uses, so the page's text shows where each went.
QString greekWord()
{
    // The 24 letters repeated 9 times make 216, which is cut to 200.
    return QStringLiteral("αβγδεζηθικλμνξοπρστυφχψω").repeated(9).left(200);
}

} // namespace

// One long unbroken word (serial numbers joined by commas, a part number) widened its column
// and table past the margin, and every page was drawn smaller to hold it: 8.5 pt text at about
// 3 pt. The word breaks inside its column, at its punctuation where it has some, and the
// figures and headings keep the size they have without it, whole.
TEST(ReportGenerator, AWordWiderThanItsColumnBreaksInsideItAndTheFiguresKeepTheirSize)
{
    // The heading's %1 takes the Description header and the row's %1 takes the description cell;
    // table() joins the two.
    const QString head = QStringLiteral("<table width=\"100%\" cellpadding=\"3\"><thead><tr><th data-width=\"18\">#</th>%1"
                                        "<th data-width=\"36\">Qty</th><th data-width=\"66\">Rate</th>"
                                        "<th data-width=\"72\" align=\"right\">Amount</th></tr></thead>");
    const QString row = QStringLiteral("<tr><td valign=\"top\">A</td>%1<td class=\"figure\" valign=\"top\">1,234</td>"
                                       "<td class=\"figure\" valign=\"top\">US$&nbsp;1,234.50</td>"
                                       "<td class=\"figure\" valign=\"top\" align=\"right\">US$&nbsp;1,523,823.00</td></tr>"
                                       "</table>");
    const auto table = [&](const QString &heading, const QString &cell) { return head.arg(heading) + row.arg(cell); };
    const QString fixed = QStringLiteral("<th data-width=\"200\" align=\"left\">Description</th>");
    const QString percent = QStringLiteral("<th width=\"40%\" align=\"left\">Description</th>");
    const QString asksNothing = QStringLiteral("<th align=\"left\">Description</th>");
    // The %1 left in this cell survives the row's arg and is later replaced by the long word, or
    // by nothing for the render without it.
    const QString cell = QStringLiteral("<td valign=\"top\">Widget<br/>Serial numbers: %1</td>");
    const struct
    {
        const char *name;
        QString html; // %1 is the word
        QString word;
    } cases[] = {
        {"serial numbers in a column of fixed width", table(fixed, cell), serialNumbers()},
        {"letters in a column of fixed width", table(fixed, cell), greekWord()},
        {"serial numbers in a column of a percentage", table(percent, cell), serialNumbers()},
        {"letters in a column that asks no width", table(asksNothing, cell), greekWord()},
        {"letters in a paragraph", QStringLiteral("<p>Notes: %1</p>") + table(fixed, cell.arg(QString())), greekWord()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString html = c.html;
        // replace changes html in place, so html is reset from c.html before the second, word-free
        // render.
        const QByteArray pdf = pdfOfHtml(html.replace(QLatin1String("%1"), c.word));
        html = c.html;
        const QByteArray without = pdfOfHtml(html.replace(QLatin1String("%1"), QString()));
        QString error;
        const QList<TestSupport::PdfWord> words = TestSupport::pdfWordsOf(pdf, &error);
        const QList<TestSupport::PdfWord> wordsWithout = TestSupport::pdfWordsOf(without, &error);
        ASSERT_FALSE(words.isEmpty()) << error.toStdString();
        for (const QString &figure : {QStringLiteral("1,523,823.00"), QStringLiteral("Amount")}) {
            // Without the word the figure must have a real height above 5. With the word it must
            // keep that height to within 0.01, so the page was not scaled down to hold it.
            EXPECT_GT(TestSupport::pdfWordHeight(wordsWithout, figure), 5) << figure.toStdString();
            EXPECT_NEAR(TestSupport::pdfWordHeight(words, figure), TestSupport::pdfWordHeight(wordsWithout, figure), 0.01)
                << figure.toStdString() << ": drawn at the size it has without the word";
        }
        // The word must not push the layout onto more pages.
        EXPECT_EQ(TestSupport::pdfPageTexts(pdf).size(), TestSupport::pdfPageTexts(without).size());

        const QString text = TestSupport::pdftotextOf(pdf, &error);
        EXPECT_EQ(TestSupport::phrasesCutShort(text, {QStringLiteral("US$ 1,523,823.00"), QStringLiteral("US$ 1,234.50"),
                                                      QStringLiteral("Amount"), QStringLiteral("Description")})
                      .join(QStringLiteral(" | "))
                      .toStdString(),
                  "")
            << text.toStdString();
        // Every character is there, in order, over the lines the word was broken into.
        QStringList pieces;
        // Keeps each line whose compacted text is a piece of the word. Joined, the pieces must
        // rebuild the word exactly, and there must be more than one of them.
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QString compact = TestSupport::compactText(line);
            if (!compact.isEmpty() && c.word.contains(compact))
                pieces.append(compact);
        }
        EXPECT_EQ(pieces.join(QString()), c.word) << text.toStdString();
        EXPECT_GT(pieces.size(), 1) << text.toStdString();
        // Where the word has punctuation, it breaks there.
        if (c.word.contains(QLatin1Char(','))) {
            // Every piece but the last ends in a comma, as in 100234,100235, so no break falls
            // inside a number.
            for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
                EXPECT_TRUE(pieces.at(i).endsWith(QLatin1Char(','))) << pieces.at(i).toStdString();
        }
    }
}

// A payment link in one cell split the date in the cell beside it ("1/" and "1/30"): the first
// layout narrows every column of the table, and breaks were cut into each word wider than its
// narrowed cell. Only the long word's cell breaks; short words beside it, figures or not and
// in tables of any width, read back whole, and so does every character of the long word.
TEST(ReportGenerator, OnlyTheLongWordsCellBreaksAndTheWordsBesideItStayWhole)
{
    // A long unbroken word, cut to 130 characters.
    const QString link = (QStringLiteral("https://pay.example.com/invoice/INV-0042?token=")
                          + QStringLiteral("a1b2c3d4e5f6g7h8i9j0").repeated(5))
                             .left(130);
    const struct
    {
        const char *name;
        QString html; // %1 is the long word
        QStringList whole;
        QStringList longWords;
    } cases[] = {
        {"a schedule that asks no width",
         QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\"><tr><td>1/1/30</td><td align=\"right\">1,250.00</td>"
                        "<td>%1</td></tr></table>"),
         {QStringLiteral("1/1/30"), QStringLiteral("1,250.00")}, {link}},
        {"a table of the page's width",
         QStringLiteral("<table width=\"100%\" cellpadding=\"3\"><tr><td>15/03/2026</td><td>Installation</td>"
                        "<td>%1</td><td align=\"right\">US$&nbsp;1,523.00</td></tr></table>"),
         {QStringLiteral("15/03/2026"), QStringLiteral("Installation"), QStringLiteral("US$ 1,523.00")}, {link}},
        {"two long words beside a date",
         QStringLiteral("<table cellpadding=\"2\"><tr><td>1/1/30</td><td>%1</td><td>%2</td></tr></table>"),
         {QStringLiteral("1/1/30")}, {link, greekWord()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString html = c.html;
        // value() gives an empty string where a case has only one long word, and replacing %2 does
        // nothing when there is none.
        html.replace(QLatin1String("%1"), c.longWords.value(0)).replace(QLatin1String("%2"), c.longWords.value(1));
        const QByteArray pdf = pdfOfHtml(html);
        QString error;
        const QString text = TestSupport::pdftotextOf(pdf, &error);
        ASSERT_FALSE(text.isNull()) << error.toStdString();
        EXPECT_EQ(TestSupport::phrasesCutShort(text, c.whole).join(QStringLiteral(" | ")).toStdString(), "")
            << text.toStdString();
        // Each long word is there, character by character, over the lines it was broken into
        // (the short words read apart, wherever the lines place them).
        QString rest = TestSupport::compactText(text);
        // The whole short phrases are removed first, so their characters cannot pad what is read
        // for a long word.
        for (const QString &phrase : c.whole)
            rest.remove(TestSupport::compactText(phrase));
        for (const QString &word : c.longWords) {
            QString read;
            // Greek letters belong only to greekWord and every other character counts toward the
            // link, so each long word is read from characters of its own kind, in order.
            for (const QChar ch : rest) {
                if (word == greekWord() ? greekWord().contains(ch) : !greekWord().contains(ch))
                    read += ch;
            }
            // This uses contains rather than equality, because the non-Greek characters also take
            // in any other text left on the page.
            EXPECT_TRUE(read.contains(word)) << text.toStdString();
        }
    }
}

// A customer's name in Chinese or Japanese read back from the PDF as Kangxi radicals ("木" as
// U+2F4A), which look the same but are other characters: a search for the name found nothing.
// The same for Arabic and Persian, read back as the shaped letters the font drew (U+FEC3 for
// "ط"). Text in every script reads back as written, in the viewer's text layer (Qt's PDF
// reader) and in other readers (pdftotext). Qt's reader orders the pieces of right-to-left
// lines by where they stand, so of those only the letters are asked of it.
TEST(ReportGenerator, TextInEveryScriptReadsBackAsWritten)
{
    // One page per direction. rightToLeft selects the letter-by-letter check for Qt's layer.
    const struct
    {
        QStringList names;
        bool rightToLeft;
    } pages[] = {
        {{QStringLiteral("木村商店"), QStringLiteral("東京都中央区 大手町"), QStringLiteral("山田 一郎"),
          QStringLiteral("金龍飯店"), QStringLiteral("김민준"), QStringLiteral("Ωμέγα & Σία"),
          QStringLiteral("Café Noël")},
         false},
        {{QStringLiteral("طاولة خشب"), QStringLiteral("میز چوبی")}, true},
    };
    for (const auto &page : pages) {
        QString rows;
        // Names are escaped so that an ampersand reaches the PDF as written.
        for (const QString &name : page.names)
            rows += QStringLiteral("<p>%1</p>").arg(name.toHtmlEscaped());
        const QString html
            = QStringLiteral("<script type=\"application/x-report-info\">{\"DisplayName\": \"Names\"}</script>%1")
                  .arg(rows);
        auto generator = MCReportGenerator::reportGeneratorForReportWrapper(
            MCReportWrapper::reportWrapperWithString(html), nullptr, {}, {});
        QString error;
        ASSERT_TRUE(generator->generateReport(&error)) << error.toStdString();
        const QString text = TestSupport::pdftotextOf(generator->pdfData(), &error);
        ASSERT_FALSE(text.isNull()) << error.toStdString();
        const QString layer = TestSupport::pdfPageTexts(generator->pdfData()).join(QLatin1Char('\n'));
        for (const QString &name : page.names) {
            // pdftotext must find each name whole, in every script.
            EXPECT_TRUE(TestSupport::pdfTextContains(text, name)) << name.toStdString() << " in\n" << text.toStdString();
            if (!page.rightToLeft) {
                EXPECT_TRUE(TestSupport::pdfTextContains(layer, name))
                    << name.toStdString() << " in\n" << layer.toStdString();
                continue;
            }
            // Spaces are skipped; every other letter must appear somewhere in the layer.
            for (const QChar letter : name) {
                if (!letter.isSpace()) {
                    EXPECT_TRUE(layer.contains(letter)) << name.toStdString() << " in\n" << layer.toStdString();
                }
            }
        }
        // U+FB1D to U+FDFF and U+FE70 to U+FEFC are Unicode presentation-form code points. Any of
        // them in the layer means a shaped glyph form was written in place of the letter.
        for (const QChar c : layer)
            EXPECT_FALSE((c.unicode() >= 0xFB1D && c.unicode() <= 0xFDFF) || (c.unicode() >= 0xFE70 && c.unicode() <= 0xFEFC))
                << "a shaped letter in\n" << layer.toStdString();
    }
}
