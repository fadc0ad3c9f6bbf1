#include "Journey.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "PdfText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Journey;

namespace {

Decimal dec(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// A document's lines in the order the user sees them.
QList<std::shared_ptr<GWLineItem>> orderedLines(const std::shared_ptr<GWEstimate> &document)
{
    auto lines = document->lineItems();
    std::sort(lines.begin(), lines.end(),
              [](const auto &a, const auto &b) { return a->orderIndex() < b->orderIndex(); });
    return lines;
}

// The titles of the editor's tabs, in order.
QStringList tabTitles(QWidget *editor)
{
    QStringList titles;
    if (auto *tabs = find<QTabWidget>(editor, QStringLiteral("tabView"))) {
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
    }
    return titles;
}

class MakeQuoteJourney : public JourneyTest
{
protected:
    MakeQuoteJourney()
        : JourneyTest(QStringLiteral("make-quote"), QStringLiteral("Sam Taylor"))
    { }
};

// The main road of a sale, from an opportunity of the demo data: a new quote from the
// documents' "+" menu opens in the document editor. The road goes on from the editor
// (products from the chooser, a line of its own, quantity and discount, the PDF, an
// invoice from the quote) as the editor's screens come.
TEST_F(MakeQuoteJourney, NewQuoteFromTheDocumentsTabOpensTheEditor)
{
    const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(
        program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving")));
    ASSERT_TRUE(opportunity);
    ASSERT_TRUE(opportunity->estimates().isEmpty());

    QWidget *documents
        = program.showPluginSegment(opportunity, QStringLiteral("Documents"),
                                    QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->rowCount(), 0);
    program.screenshot(QStringLiteral("1-documents"));

    auto *add = find<QToolButton>(documents, QStringLiteral("addButton"));
    ASSERT_TRUE(add);
    ASSERT_TRUE(chooseMenuEntry(add, QStringLiteral("New quote...")));

    // The editor opens on the new draft quote, a sheet on the main window.
    QWidget *editor
        = waitForWindow([&](QWidget *window) { return window != program.mainWindow(); });
    ASSERT_TRUE(editor) << "no editor window";
    EXPECT_EQ(editor->parentWidget(), program.mainWindow());
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    ASSERT_EQ(opportunity->estimates().size(), 1);
    // The editor is headed with the kind of document it edits and shows its tabs.
    auto *header = find<QLabel>(editor, QStringLiteral("headerLabel"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), QStringLiteral("Quote"));
    EXPECT_EQ(tabTitles(editor),
              (QStringList {QStringLiteral("Details"), QStringLiteral("Line Items"),
                            QStringLiteral("PDF")}));
    program.screenshot(QStringLiteral("2-editor"), editor);

    EXPECT_EQ(columnTexts(list, QStringLiteral("Type")), QStringList {QStringLiteral("Quote")});
    EXPECT_EQ(columnTexts(list, QStringLiteral("Status")), QStringList {QStringLiteral("Draft")});

    editor->close();
    ASSERT_TRUE(waitUntil([&] { return !editor->isVisible(); }));
    program.screenshot(QStringLiteral("3-documents-with-quote"));
    EXPECT_EQ(opportunity->estimates().size(), 1) << "closing the editor keeps the quote";
}

// The whole of a sale, as one user does it: a quote for the opportunity with two products
// of the catalogue and a line of its own, a quantity and a discount changed in the line
// editor, the quote's PDF, and the invoice made from the quote.
TEST_F(MakeQuoteJourney, QuoteWithProductsAndACustomLineBecomesAnInvoice)
{
    const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(
        program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving")));
    ASSERT_TRUE(opportunity);

    // The architects are who the quote goes to: primary and billing contact of the deal.
    ASSERT_TRUE(program.choosePrimaryAndBillingContact(opportunity, QStringLiteral("Bluegum Architects")));
    program.screenshot(QStringLiteral("3a-details"));

    // The documents' "+" menu makes the quote; the editor opens on it.
    QWidget *documents
        = program.showPluginSegment(opportunity, QStringLiteral("Documents"),
                                    QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    auto *list = find<QTableView>(documents, QStringLiteral("tableView"));
    auto *add = find<QToolButton>(documents, QStringLiteral("addButton"));
    ASSERT_TRUE(list && add);
    ASSERT_TRUE(chooseMenuEntry(add, QStringLiteral("New quote...")));
    QPointer<QWidget> editor = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    ASSERT_TRUE(editor) << "no editor";
    ASSERT_EQ(opportunity->estimates().size(), 1);
    const auto quote = opportunity->estimates().first();

    // Its Line Items tab: empty, nothing to pay yet.
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
    QWidget *linesPage = findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
    ASSERT_TRUE(linesPage);
    auto *lines = find<QTableView>(linesPage, QStringLiteral("tableView"));
    auto *addLine = find<QToolButton>(linesPage, QStringLiteral("addSegment"));
    auto *total = find<QLabel>(linesPage, QStringLiteral("totalLabel"));
    ASSERT_TRUE(lines && addLine && total);
    EXPECT_EQ(lines->model()->rowCount(), 0);
    program.screenshot(QStringLiteral("4-line-items-empty"), editor);

    // Two products from the catalogue, chosen together in the product chooser.
    ASSERT_TRUE(chooseMenuEntry(addLine, QStringLiteral("Add existing product/service...")));
    QPointer<QWidget> chooser
        = waitForWindowHolding(QStringLiteral("ZVBRProductServiceSelectionDialogController"));
    ASSERT_TRUE(chooser) << "no product chooser";
    auto *products = find<QTableView>(chooser, QStringLiteral("tableView"));
    ASSERT_TRUE(products);
    const QStringList offered = columnTexts(products, QStringLiteral("Name"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Oak shelf unit"))) << offered.join(u',').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Steel wall bracket")));
    auto *choose = find<QPushButton>(chooser, QStringLiteral("selectButton"));
    ASSERT_TRUE(choose);
    EXPECT_EQ(plainText(choose->text()), QStringLiteral("Add to line items"));
    EXPECT_FALSE(choose->isEnabled()) << "nothing chosen yet";
    ASSERT_TRUE(clickRow(products, QStringLiteral("Oak shelf unit"), 0));
    ASSERT_TRUE(clickRow(products, QStringLiteral("Steel wall bracket"), 0, Qt::ControlModifier));
    program.screenshot(QStringLiteral("5-product-chooser"), chooser);
    ASSERT_TRUE(click(choose));
    EXPECT_EQ(columnTexts(lines, QStringLiteral("Name")),
              (QStringList {QStringLiteral("Oak shelf unit"), QStringLiteral("Steel wall bracket")}));
    // The chooser stays for more; the user is done with it.
    ASSERT_TRUE(chooser && chooser->isVisible());
    ASSERT_TRUE(clickButton(chooser, QStringLiteral("Close")));
    ASSERT_TRUE(waitUntil([&] { return !chooser || !chooser->isVisible(); }));

    // A line of the business's own, written in the line editor.
    ASSERT_TRUE(chooseMenuEntry(addLine, QStringLiteral("Add custom product/service...")));
    QPointer<QWidget> lineEditor
        = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor) << "no line editor for the custom line";
    ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("titleTextField")),
                          QStringLiteral("Delivery to site")));
    ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("salesPriceTextField")),
                          QStringLiteral("120")));
    program.screenshot(QStringLiteral("6-custom-line"), lineEditor);
    ASSERT_TRUE(clickButton(lineEditor, QStringLiteral("Save")));
    ASSERT_TRUE(waitUntil([&] { return !lineEditor || !lineEditor->isVisible(); }));
    EXPECT_EQ(columnTexts(lines, QStringLiteral("Name")),
              (QStringList {QStringLiteral("Oak shelf unit"), QStringLiteral("Steel wall bracket"),
                            QStringLiteral("Delivery to site")}));

    // Three shelf units at 10 % off, six brackets: each through its line's editor.
    ASSERT_TRUE(doubleClickRow(lines, QStringLiteral("Oak shelf unit"), 0));
    lineEditor = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor) << "double-clicking a line opens no editor";
    ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("decimalUnitsTextField")),
                          QStringLiteral("3")));
    ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("percentageTextField")),
                          QStringLiteral("10")));
    program.screenshot(QStringLiteral("7-line-editor"), lineEditor);
    ASSERT_TRUE(clickButton(lineEditor, QStringLiteral("Save")));
    ASSERT_TRUE(waitUntil([&] { return !lineEditor || !lineEditor->isVisible(); }));
    ASSERT_TRUE(doubleClickRow(lines, QStringLiteral("Steel wall bracket"), 0));
    lineEditor = waitForWindowHolding(QStringLiteral("ZVBRLineItemEditorViewController"));
    ASSERT_TRUE(lineEditor);
    ASSERT_TRUE(enterText(findWidget(lineEditor, QStringLiteral("decimalUnitsTextField")),
                          QStringLiteral("6")));
    ASSERT_TRUE(clickButton(lineEditor, QStringLiteral("Save")));
    ASSERT_TRUE(waitUntil([&] { return !lineEditor || !lineEditor->isVisible(); }));

    // The table shows what was entered: 3 x 320 less 10 %, 6 x 14, and the delivery.
    EXPECT_EQ(columnTexts(lines, QStringLiteral("Units")),
              (QStringList {QStringLiteral("3 ea"), QStringLiteral("6 ea"), QStringLiteral("1")}))
        << "products count in their unit; the custom line has none";
    const QStringList lineTotals = columnTexts(lines, QStringLiteral("Total"));
    ASSERT_EQ(lineTotals.size(), 3);
    EXPECT_TRUE(lineTotals.at(0).contains(QStringLiteral("864"))) << lineTotals.at(0).toStdString();
    EXPECT_TRUE(lineTotals.at(1).contains(QStringLiteral("84"))) << lineTotals.at(1).toStdString();
    EXPECT_TRUE(lineTotals.at(2).contains(QStringLiteral("120"))) << lineTotals.at(2).toStdString();
    const QString shownTotal = total->text();
    EXPECT_TRUE(shownTotal.contains(QStringLiteral("1,174.80")))
        << "1068 and the business's 10 % GST: " << shownTotal.toStdString();
    program.screenshot(QStringLiteral("8-line-items"), editor);

    // Done closes the editor; the quote is stored with its lines.
    ASSERT_TRUE(click(findWidget(editor, QStringLiteral("successButton"))));
    ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); })) << "Done left the editor open";
    struct Line
    {
        QString name;
        const char *units;
        const char *price;
        const char *discount;
        const char *total;
    };
    const Line expected[] = {{QStringLiteral("Oak shelf unit"), "3", "320", "10", "864"},
                             {QStringLiteral("Steel wall bracket"), "6", "14", "0", "84"},
                             {QStringLiteral("Delivery to site"), "1", "120", "0", "120"}};
    auto checkLines = [&](const std::shared_ptr<GWEstimate> &document) {
        const auto stored = orderedLines(document);
        ASSERT_EQ(stored.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(expected[i].name.toStdString());
            EXPECT_EQ(stored.at(i)->name(), expected[i].name);
            EXPECT_EQ(stored.at(i)->units(), dec(expected[i].units));
            EXPECT_EQ(stored.at(i)->salePrice(), dec(expected[i].price));
            EXPECT_EQ(stored.at(i)->discount(), dec(expected[i].discount));
            EXPECT_EQ(stored.at(i)->total(), dec(expected[i].total));
            EXPECT_EQ(bool(stored.at(i)->productService()), i < 2) << "chosen products stay linked";
        }
        EXPECT_EQ(document->total(), dec("1068"));
    };
    {
        SCOPED_TRACE("the quote");
        checkLines(quote);
    }
    // Stored, not only held: the database read afresh has them too.
    {
        QString error;
        auto fresh = DLPObjectContext::open(program.storeUrl(), &error);
        ASSERT_TRUE(fresh) << error.toStdString();
        std::shared_ptr<GWEstimate> reread;
        for (const auto &record : fresh->objects<GWEstimate>(QStringLiteral("Estimate"))) {
            if (record->primaryKeyValue() == quote->primaryKeyValue())
                reread = record;
        }
        ASSERT_TRUE(reread) << "the quote is not in the database";
        SCOPED_TRACE("the quote read afresh");
        checkLines(reread);
    }
    EXPECT_EQ(columnTexts(list, QStringLiteral("Type")), QStringList {QStringLiteral("Quote")});
    const QStringList amounts = columnTexts(list, QStringLiteral("Amount"));
    ASSERT_EQ(amounts.size(), 1);
    EXPECT_EQ(amounts.first(), shownTotal) << "the list and the editor show the same total";
    program.screenshot(QStringLiteral("9-documents-with-quote"));

    // The quote's PDF, from the documents' PDF pane and its create-PDF dialog.
    ASSERT_TRUE(clickRow(list, QStringLiteral("Quote"), columnNamed(list, QStringLiteral("Type"))));
    ASSERT_TRUE(clickButton(documents, QStringLiteral("Create PDF")));
    QPointer<QWidget> createPDF
        = waitForWidget(QStringLiteral("ZVBRDocumentEditPreviewViewController"));
    ASSERT_TRUE(createPDF) << "no create-PDF dialog";
    // Banking details are on: the user picks the business's account, which the demo
    // database has from its first start.
    auto *banking = qobject_cast<QCheckBox *>(
        findButton(createPDF->window(), QStringLiteral("Banking details")));
    ASSERT_TRUE(banking);
    EXPECT_TRUE(banking->isChecked());
    ASSERT_TRUE(chooseItem(find<QComboBox>(createPDF->window(), QStringLiteral("bankAccountPopUp")),
                           QStringLiteral("Business account")));
    program.screenshot(QStringLiteral("10-create-pdf"), createPDF);
    ASSERT_TRUE(click(findWidget(createPDF->window(), QStringLiteral("createPDFButton"))));
    ASSERT_TRUE(waitUntil([&] { return !createPDF || !createPDF->isVisible(); }))
        << "the create-PDF dialog stays open";
    ASSERT_TRUE(quote->estimatePDF()) << "no PDF stored";
    const QStringList pages = TestSupport::pdfPageTexts(quote->estimatePDF()->rawData());
    ASSERT_FALSE(pages.isEmpty()) << "the stored PDF cannot be read";
    const QString text = pages.join(QLatin1Char('\n'));
    for (const Line &line : expected)
        EXPECT_TRUE(TestSupport::pdfTextContains(text, line.name)) << line.name.toStdString();
    for (const char *amount : {"864.00", "84.00", "120.00"})
        EXPECT_TRUE(TestSupport::pdfTextContains(text, QString::fromLatin1(amount)))
            << amount << " in " << text.toStdString();
    EXPECT_TRUE(TestSupport::pdfTextContains(text, shownTotal))
        << shownTotal.toStdString() << " in " << text.toStdString();
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("Bluegum Architects")))
        << "billed to the deal's billing contact: " << text.toStdString();
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("Tasman Joinery")))
        << "headed with the business: " << text.toStdString();
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("GST")))
        << "the business's tax applies: " << text.toStdString();
    EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("067-000")))
        << "with the account to pay into: " << text.toStdString();
    program.screenshot(QStringLiteral("11-quote-pdf"));

    // The invoice, made from the selected quote: the editor opens on it.
    ASSERT_TRUE(clickRow(list, QStringLiteral("Quote"), columnNamed(list, QStringLiteral("Type"))));
    ASSERT_TRUE(chooseMenuEntry(add, QStringLiteral("New invoice from selected...")));
    editor = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    ASSERT_TRUE(editor) << "no editor for the invoice";
    ASSERT_EQ(opportunity->estimates().size(), 2);
    auto *header = find<QLabel>(editor, QStringLiteral("headerLabel"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), QStringLiteral("Invoice"));
    EXPECT_TRUE(tabTitles(editor).contains(QStringLiteral("Payments")));
    ASSERT_TRUE(chooseSegment(editor, QStringLiteral("Line Items")));
    linesPage = findWidget(editor, QStringLiteral("ZVBRDocumentEditLineItemsViewController"));
    ASSERT_TRUE(linesPage);
    EXPECT_EQ(columnTexts(find<QTableView>(linesPage, QStringLiteral("tableView")),
                          QStringLiteral("Name")),
              (QStringList {QStringLiteral("Oak shelf unit"), QStringLiteral("Steel wall bracket"),
                            QStringLiteral("Delivery to site")}));
    auto *invoiceTotal = find<QLabel>(linesPage, QStringLiteral("totalLabel"));
    ASSERT_TRUE(invoiceTotal);
    EXPECT_EQ(invoiceTotal->text(), shownTotal);
    program.screenshot(QStringLiteral("12-invoice"), editor);
    ASSERT_TRUE(click(findWidget(editor, QStringLiteral("successButton"))));
    ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));

    std::shared_ptr<GWEstimate> invoice;
    for (const auto &document : opportunity->estimates()) {
        if (document != quote)
            invoice = document;
    }
    ASSERT_TRUE(invoice);
    {
        SCOPED_TRACE("the invoice");
        checkLines(invoice);
    }
    EXPECT_TRUE(quote->estimatePDF()) << "the quote keeps its PDF";
    EXPECT_EQ(orderedLines(quote).size(), 3) << "the quote keeps its lines";
    // A new invoice shows its project in a new tab of the main window: the user goes back to
    // the deal's documents, where the quote and the invoice are listed together.
    documents = program.showPluginSegment(opportunity, QStringLiteral("Documents"),
                                          QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    list = find<QTableView>(documents, QStringLiteral("tableView"));
    ASSERT_TRUE(list);
    const QStringList types = columnTexts(list, QStringLiteral("Type"));
    EXPECT_TRUE(types.contains(QStringLiteral("Quote")) && types.contains(QStringLiteral("Invoice")))
        << types.join(u',').toStdString();
    const QStringList listed = columnTexts(list, QStringLiteral("Amount"));
    EXPECT_EQ(listed, QStringList(2, shownTotal)) << "the invoice charges what was quoted";
    program.screenshot(QStringLiteral("13-documents-with-invoice"));
}

} // namespace
