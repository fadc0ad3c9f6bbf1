/*
 * Renders documents of every type through the PDF templates and reads the text back to check
 * content, layout options, whole figures and labels, locale forms, numbering and failure handling.
 * SetUp points user templates at a fresh temporary folder, keeps AUD primary, sets USD at 0.8 and
 * EUR at 0.75, and adds a 10 % GST in AUD and a 5 % service tax in USD. richDocument builds a USD
 * document with three grouped lines and returns a fresh wrapper over what was stored. renderedText
 * only runs a report generator. createPDFForReportWrapper stores the PDF and, as the numbering
 * cases show, numbers, locks and marks the document sent.
 */
#include "DocumentModelFixture.h"

#include "CalendarDay.h"
#include "CurrencyFormats.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "FileSizeLimit.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "MCReportGenerator.h"
#include "MCReportLocator.h"
#include "MCReportWrapper.h"
#include "PdfText.h"
#include "ReferenceDate.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRBankAccount.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRNumberingManager.h"
#include "ZVBRTax.h"
#include "ZVBRTermsAndConditions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <functional>

namespace {

Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

class DocumentPDFTest : public DocumentsFixture
{
protected:
    // Every test starts with the same currencies, taxes and letterhead organisation, and none
    // depends on templates in the user's own folder.
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // The user's own folder is a fresh one per test: nothing from the machine leaks in.
        MCReportLocator::sharedReportLocator().setUserTemplatesFolder(userTemplates.path());
        // The rates below are read against AUD, so the primary currency is checked before they are
        // set.
        ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD");
        // A rate of 0.8 is what the templates print as "Calculated at: 1 AUD = 0.8 USD".
        useRate("USD", "0.8");
        useRate("EUR", "0.75");
        gst = addTax("GST", "0.1", "AUD");
        serviceTax = addTax("Service tax", "0.05", "USD");
        // The user's contact gets an organisation, so the letterhead has a business name to print.
        auto org = db->context().create<GWOrganization>(QStringLiteral("Organization"));
        org->setName(QStringLiteral("Bright Kitchens Pty Ltd"));
        db->userContact->setOrganization(org);
        ASSERT_TRUE(save());
    }

    void useRate(const char *code, const char *rate)
    {
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        ASSERT_TRUE(currency);
        currency->setActive(true);
        ASSERT_TRUE(currency->setRate(D(rate)));
        ASSERT_TRUE(currency->saveChanges());
    }

    // Makes and saves an active, collected tax of the given rate, where "0.1" is 10 %, kept in the
    // given currency.
    std::shared_ptr<ZVBRTax> addTax(const char *name, const char *rate, const char *currency)
    {
        auto tax = std::make_shared<ZVBRTax>();
        tax->setName(QString::fromLatin1(name));
        tax->setRate(D(rate));
        tax->setCurrencyCode(QString::fromLatin1(currency));
        tax->setActive(true);
        tax->setIsCollected(true);
        EXPECT_TRUE(tax->saveChanges());
        return tax;
    }

    // Cost and sale price are both set to the price. A grouping, when given, is written with
    // saveToConnectorMap, as several later line changes in these tests are, before the context is
    // saved.
    std::shared_ptr<ZVBRLineItem> addLine(const std::shared_ptr<ZVBRDocument> &document, const char *name,
                                          const char *units, const char *price, const std::shared_ptr<ZVBRTax> &tax,
                                          const std::shared_ptr<ZVBRLineItemGrouping> &grouping)
    {
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        EXPECT_TRUE(line);
        line->setName(QString::fromLatin1(name));
        line->setUnits(D(units));
        line->setCostOfGoods(D(price));
        line->setSalePrice(D(price));
        // The tax is referred to by its ID, so the tax must have been saved for taxID() to hold a
        // value.
        line->setTaxID(QVariant::fromValue(*tax->taxID()));
        if (grouping) {
            line->setLineItemGrouping(grouping);
            line->saveToConnectorMap();
        }
        return line;
    }

    // Saved at once, so lines can refer to a stored grouping.
    std::shared_ptr<ZVBRLineItemGrouping> grouping(const char *name)
    {
        auto grouping = std::make_shared<ZVBRLineItemGrouping>();
        grouping->setName(QString::fromLatin1(name));
        EXPECT_TRUE(grouping->saveChanges());
        return grouping;
    }

    // Grouped lines, two taxes, priced in US dollars, on the sample opportunity.
    std::shared_ptr<ZVBRDocument> richDocument(unsigned type)
    {
        // The estimate sits on the sample opportunity and carries the name that becomes the PDF's
        // title and file name.
        auto document = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Kitchen fit-out")));
        document->setDocumentTypeCode(type);
        EXPECT_TRUE(document->setCurrencyCode(QStringLiteral("USD")));
        document->setPrimaryContact(db->organization);
        document->setBillingContact(db->organization);
        document->setShippingContact(db->person);
        document->setComment(QStringLiteral("Please call before delivery"));
        const auto cabinets = grouping("Cabinets");
        const auto labour = grouping("Labour");
        // Oak 2 × 450 = 900 and the benchtop 1,200 fall in Cabinets at 10 % GST; installation 6 ×
        // 85 = 510 falls in Labour at 5 % service tax; the subtotal is 2,610 USD.
        auto oak = addLine(document, "Oak cabinet", "2", "450", gst, cabinets);
        // Only the oak line carries a code, SKU, description and notes, the texts the
        // layout-option cases look for.
        oak->setIdCode(QStringLiteral("CAB-01"));
        oak->setSku(QStringLiteral("SKU-OAK"));
        oak->setDetails(QStringLiteral("Solid oak, soft-close hinges"));
        oak->setNotes(QStringLiteral("Order from Tasman"));
        addLine(document, "Stone benchtop", "1", "1200", gst, cabinets);
        addLine(document, "Installation", "6", "85", serviceTax, labour);
        EXPECT_TRUE(save());
        // A fresh wrapper over the stored estimate, so rendering reads saved values rather than
        // this wrapper's.
        return ZVBRDocument::initWithEstimate(document->estimate());
    }

    std::shared_ptr<MCReportWrapper> templateFor(const std::shared_ptr<ZVBRDocument> &document)
    {
        // Expects one template per type unless a test adds a user template; value(0) gives an
        // empty pointer instead of failing when the list is empty.
        const auto wrappers = document->availableReportWrappers();
        EXPECT_EQ(wrappers.size(), 1) << document->documentTypeDisplayString().toStdString();
        return wrappers.value(0);
    }

    QStringList renderedText(const std::shared_ptr<ZVBRDocument> &document, const QVariantMap &options)
    {
        // Renders through a report generator directly rather than createPDFForReportWrapper, and
        // splits the PDF into one text per page; a null generator yields an empty list.
        auto generator = document->reportGeneratorForReportWrapper(templateFor(document), options, options);
        QString error;
        // generateReport fills the error text, which is printed only when it fails.
        EXPECT_TRUE(generator && generator->generateReport(&error)) << error.toStdString();
        return generator ? TestSupport::pdfPageTexts(generator->pdfData()) : QStringList();
    }

    void writeUserTemplate(const QString &file, const QString &displayName, const QString &body)
    {
        QFile out(QDir(userTemplates.path()).filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The script block names the template, marks it as an Estimate report for quotes, and
        // comes before the body; availableReportWrappers then lists it after the built-in quote
        // template.
        out.write(QStringLiteral("<script type=\"application/x-report-info\">{\"DisplayName\": \"%1\","
                                 " \"TypeIdentifier\": \"Estimate\", \"Behaviors\": [\"MCReportOnePrintBehavior\"],"
                                 " \"Info\": {\"ZVBRDocumentType\": \"Quote\"}}</script>%2")
                      .arg(displayName, body)
                      .toUtf8());
    }

    QString nextQuoteNumber()
    {
        // Asks a numbering manager on the fixture's context for the next number of type string
        // "1", the one the quotes here take.
        return ZVBRNumberingManager(&db->context()).nextNumberForTypeString(QStringLiteral("1"));
    }

    // The bank account whose details the PDFs print; none when it cannot be saved.
    static std::shared_ptr<ZVBRBankAccount> businessAccount()
    {
        // An account string and a bank name give the payment details block something to print;
        // callers assert on the result, which is empty when the save fails.
        auto account = std::make_shared<ZVBRBankAccount>();
        account->setName(QStringLiteral("Business account"));
        account->setBankName(QStringLiteral("Harbour Bank"));
        account->setAccountString(QStringLiteral("99887766"));
        account->setActive(true);
        return account->saveChanges() ? account : nullptr;
    }

    // QTemporaryDir deletes the folder with the fixture, so each test starts with no user
    // templates.
    QTemporaryDir userTemplates;
    std::shared_ptr<ZVBRTax> gst;
    std::shared_ptr<ZVBRTax> serviceTax;
};

} // namespace

TEST_F(DocumentPDFTest, EveryBuiltInTemplateRendersTheDocument)
{
    // One account and one set of terms are shared by every document type below.
    const auto account = businessAccount();
    ASSERT_TRUE(account);
    auto terms = std::make_shared<ZVBRTermsAndConditions>();
    terms->setName(QStringLiteral("Standard terms"));
    terms->setTermsAndConditionsString(QTextDocumentFragment::fromPlainText(QStringLiteral("Goods remain ours until paid.")));
    terms->setActive(true);
    ASSERT_TRUE(terms->saveChanges());

    // Each PDF is also written to a samples folder, under the build folder an environment variable
    // names when set and the temporary directory otherwise, so the output can be looked at after a
    // run.
    const QString samples = QDir(qEnvironmentVariable("VENDAMO_BUILD_DIR", QDir::tempPath())).filePath(QStringLiteral("pdf-samples"));
    QDir().mkpath(samples);
    // The loop walks the type codes from Quote to OrderAcknowledgement and relies on them being
    // consecutive; the other per-type loops below do the same.
    for (unsigned type = ZVBRDocument::Quote; type <= ZVBRDocument::OrderAcknowledgement; ++type) {
        auto document = richDocument(type);
        const QString name = document->documentTypeDisplayString();
        QVariantMap options = allOptionsOn();
        options.insert(QStringLiteral("bankAccount"), QVariant::fromValue(*account->bankAccountID()));
        options.insert(QStringLiteral("termsAndConditions"), QVariant::fromValue(*terms->termsAndConditionsID()));
        // false leaves the PDF unopened; the showing case passes true.
        ASSERT_TRUE(document->createPDFForReportWrapper(templateFor(document), options, false)) << name.toStdString();
        const auto pdf = document->pdfDocument();
        ASSERT_TRUE(pdf) << name.toStdString();
        // The PDF title is the estimate's name from richDocument.
        EXPECT_EQ(pdf->title, QStringLiteral("Kitchen fit-out"));
        QFile sample(QDir(samples).filePath(name + QStringLiteral(".pdf")));
        ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
        sample.write(pdf->data);

        const QStringList pages = TestSupport::pdfPageTexts(pdf->data);
        EXPECT_EQ(pages.size(), 1) << name.toStdString() << ": the payment details and terms follow the totals";
        const QString text = pages.join(QLatin1Char('\n'));
        ASSERT_FALSE(text.isEmpty()) << name.toStdString();
        // Phrases every type prints: number, type name, business and contact names, the three line
        // names, both group headings, the oak line's internal notes and the terms.
        QStringList expected{document->estimateNumber(), name, QStringLiteral("Bright Kitchens Pty Ltd"),
                             QStringLiteral("Grace Hopper"), QStringLiteral("Oak cabinet"),
                             QStringLiteral("Stone benchtop"), QStringLiteral("Installation"),
                             QStringLiteral("Cabinets"), QStringLiteral("Labour"), QStringLiteral("Tasman"),
                             QStringLiteral("Goods remain ours until paid.")};
        // A supplier order prints no bank details, so only the other types expect the bank name.
        if (type == ZVBRDocument::SupplierOrder) {
            expected << QStringLiteral("Hopper Widgets Ltd");
        } else {
            expected << QStringLiteral("Hopper Widgets Ltd") << QStringLiteral("Harbour Bank");
        }
        // A packing slip prints no prices or taxes, so totals, tax names and the currency-rate
        // line are expected on every other type.
        if (type != ZVBRDocument::PackingSlip) {
            expected << document->totalString() << document->subtotalString() << QStringLiteral("GST")
                     << QStringLiteral("Service tax") << QStringLiteral("Calculated at: 1 AUD");
        }
        for (const QString &phrase : expected)
            EXPECT_TRUE(TestSupport::pdfTextContains(text, phrase)) << name.toStdString() << ": " << phrase.toStdString();
    }
}

// Long amounts used to wrap inside their cells, the currency sign or the last digits on a line
// of their own; each figure of the lines and totals keeps to one line.
TEST_F(DocumentPDFTest, LongFiguresOfTheLinesAndTotalsKeepToOneLine)
{
    auto document
        = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Warehouse fit-out")));
    document->setDocumentTypeCode(ZVBRDocument::Invoice);
    EXPECT_TRUE(document->setCurrencyCode(QStringLiteral("USD")));
    const auto racking = grouping("Racking");
    // 12 × 1,234,567.50 = 14,814,810, a line total wide enough to wrap in a narrow cell.
    auto line = addLine(document, "Pallet racking", "12", "1234567.5", gst, racking);
    ASSERT_TRUE(save());
    document = ZVBRDocument::initWithEstimate(document->estimate());
    auto generator = document->reportGeneratorForReportWrapper(templateFor(document),
                                                               allOptionsOn(), allOptionsOn());
    QString error;
    ASSERT_TRUE(generator && generator->generateReport(&error)) << error.toStdString();
    // The merged HTML is checked rather than the PDF text; reportLinesTaken counts the lines a
    // figure takes once laid out.
    const QString html = generator->mergedHtml();
    // Both line figures and both document totals are checked, and each must first be found in the
    // HTML, so a count of 1 means one line rather than not found.
    for (const QString &figure : {line->salePriceString(), line->totalString(),
                                  document->subtotalString(), document->totalString()}) {
        ASSERT_TRUE(html.contains(figure)) << figure.toStdString();
        EXPECT_EQ(TestSupport::reportLinesTaken(html, figure), 1) << figure.toStdString();
    }
}

// The letterhead's labels ran into their values ("Date12 Dec 2026", "Valid to date26 Dec
// 2026") when the stored PDF was read as text; each label of the letterhead and of the bank
// details stands apart from its value, on every kind of document.
TEST_F(DocumentPDFTest, EachLabelReadsApartFromItsValue)
{
    const auto account = businessAccount();
    ASSERT_TRUE(account);
    for (unsigned type = ZVBRDocument::Quote; type <= ZVBRDocument::OrderAcknowledgement; ++type) {
        auto document = richDocument(type);
        // A due date gives the due-date label a value to run into.
        document->setDueDate(at(2026, 3, 16));
        const QString kind = document->documentTypeDisplayString();
        SCOPED_TRACE(kind.toStdString());
        QVariantMap options = allOptionsOn();
        options.insert(QStringLiteral("bankAccount"), QVariant::fromValue(*account->bankAccountID()));
        ASSERT_TRUE(document->createPDFForReportWrapper(templateFor(document), options, false));
        QString error;
        const QString text = TestSupport::pdftotextOf(document->pdfDocument()->data, &error);
        ASSERT_FALSE(text.isNull()) << error.toStdString();
        // The due-date label is taken from the document rather than written out.
        QStringList labels{QStringLiteral("Number"), QStringLiteral("Date"), document->dueDateLabelDisplayString(),
                           QStringLiteral("Currency")};
        // A supplier order prints no bank details, so its bank labels are not expected.
        if (type != ZVBRDocument::SupplierOrder)
            labels << account->bankNameLabelString() << account->accountLabelString() << QStringLiteral("Reference");
        for (const QString &label : labels) {
            EXPECT_TRUE(text.contains(label)) << label.toStdString() << " in\n" << text.toStdString();
            // The lookahead matches a label followed at once by a letter or digit: "Date 12"
            // passes, while "Date12" matches and fails the check; escape keeps any punctuation in
            // a label literal.
            const QRegularExpression glued(QRegularExpression::escape(label) + QStringLiteral("(?=[\\p{L}\\p{N}])"));
            EXPECT_FALSE(glued.match(text).hasMatch()) << label.toStdString() << " in\n" << text.toStdString();
        }
    }
}

// Figures kept on one line widened the table of lines past the right margin, where the page cut
// them: a quote in US dollars read "US$ 1,049,999,999.8" and "Amou". Read back from the stored
// PDF of every document kind, with every layout option on and the largest amounts a business
// prints, each figure and heading is whole in every currency format.
TEST_F(DocumentPDFTest, EveryFigureAndHeadingIsWholeInTheStoredPDFOfEveryKind)
{
    const auto account = businessAccount();
    ASSERT_TRUE(account);
    // Every primary of the formats has a rate, so that making it primary loses none.
    useRate("CHF", "0.6");
    useRate("INR", "55");
    // Each format sets the default locale, makes its primary currency primary and adds a 10 % tax
    // in its own currency, then renders every type.
    for (const CurrencyFormats::Format &format : CurrencyFormats::All) {
        SCOPED_TRACE(format.name);
        QLocale::setDefault(QLocale(format.language, format.territory));
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(QString::fromLatin1(format.primary)));
        const QString currency = QString::fromLatin1(format.currency);
        const auto tax = addTax("Sales tax", "0.1", format.currency);
        for (unsigned type = ZVBRDocument::Quote; type <= ZVBRDocument::OrderAcknowledgement; ++type) {
            auto document = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Warehouse fit-out")));
            document->setDocumentTypeCode(type);
            ASSERT_TRUE(document->setCurrencyCode(currency));
            document->setBillingContact(db->organization);
            // 12 × 99,999,999.99 = 1,199,999,999.88, and less 12.5 % that is 1,049,999,999.895.
            // With 8,040,909,091 the subtotal is 9,090,909,090.895, and 10 % tax brings the total
            // to about 9,999,999,999.98, inside the bounds checked below.
            auto racking = addLine(document, "Pallet racking", "12", "99999999.99", tax, nullptr);
            racking->setDiscount(D("12.5"));
            // The discount is written with saveToConnectorMap before the context is saved, as
            // addLine does for a grouping.
            racking->saveToConnectorMap();
            auto fitOut = addLine(document, "Fit-out", "1", "8040909091", tax, nullptr);
            ASSERT_TRUE(save());
            document = ZVBRDocument::initWithEstimate(document->estimate());
            // One instalment for the whole total, so the payment schedule prints the largest
            // amount as well.
            document->setPaymentPlanData({QVariantMap{{"date", ReferenceDate::decimalSecondsFromDate(CalendarDay::storedDate(QDate(2030, 1, 1))).toString()},
                                                      {"amount", toVariant(document->total())}}});
            ASSERT_TRUE(save());
            const QString kind = document->documentTypeDisplayString();
            SCOPED_TRACE(kind.toStdString());
            // A supplier order is priced at cost, so its total stays below the others'.
            const Decimal least = type == ZVBRDocument::SupplierOrder ? D("7000000000") : D("9999999999");
            // !(a > b) stands for a ≤ b using only operator>.
            EXPECT_TRUE(document->total() > least && !(document->total() > D("9999999999.99")))
                << document->totalString().toStdString() << ": the largest totals printed";

            QVariantMap options = allOptionsOn();
            options.insert(QStringLiteral("changeHeaderText"), true);
            options.insert(QStringLiteral("headerText"), kind);
            options.insert(QStringLiteral("bankAccount"), QVariant::fromValue(*account->bankAccountID()));
            ASSERT_TRUE(document->createPDFForReportWrapper(templateFor(document), options, false));
            const auto pdf = document->pdfDocument();
            ASSERT_TRUE(pdf);
            QString error;
            const QString text = TestSupport::pdftotextOf(pdf->data, &error);
            ASSERT_FALSE(text.isNull()) << error.toStdString();

            QStringList whole;
            // A packing slip has item, quantity and packed columns and no money figures.
            if (type == ZVBRDocument::PackingSlip) {
                whole << QStringLiteral("Item") << QStringLiteral("Qty") << QStringLiteral("Packed");
            } else {
                // Every other type must show all column headings and each figure the lines and
                // totals print.
                whole << QStringLiteral("Description") << QStringLiteral("Qty") << QStringLiteral("Rate")
                      << QStringLiteral("Disc.") << QStringLiteral("Tax") << QStringLiteral("Amount")
                      << QStringLiteral("Total")
                      << racking->salePriceString() << racking->totalString() << fitOut->totalString()
                      << document->subtotalString() << document->taxTotalString() << document->totalString();
            }
            // phrasesCutShort lists each phrase not read back whole; comparing the joined list
            // with "" makes a failure print exactly which were cut.
            EXPECT_EQ(TestSupport::phrasesCutShort(text, whole).join(QStringLiteral(" | ")).toStdString(), "") << text.toStdString();
        }
    }
}

// One long unbroken word in a line drew every page of the stored PDF smaller: a 41-line invoice
// whose line listed "Serial numbers: 100234,100235,…" printed at 59 % on one page, and a
// 200-character name printed 8.5 pt text at about 3 pt. On every kind of document the word
// breaks inside its column; the figures keep the size and the document the pages they have
// when the same text reads as words, and every character of the long text is there.
TEST_F(DocumentPDFTest, ALongUnbrokenWordOfALineBreaksInsideItsColumnInTheStoredPDFOfEveryKind)
{
    QStringList serials;
    // Twenty serial numbers, 100234 to 100253, joined by commas make one 139-character word with
    // no space.
    for (int n = 100234; n < 100254; ++n)
        serials.append(QString::number(n));
    // The 24 letters repeated nine times give 216 characters, cut to 200.
    const QString greek = QStringLiteral("αβγδεζηθικλμνξοπρστυφχψω").repeated(9).left(200);
    QStringList greekWords;
    // The reference form splits the same 200 letters into ten words of 20.
    for (qsizetype i = 0; i < greek.size(); i += 20)
        greekWords.append(greek.mid(i, 20));
    const struct
    {
        const char *name;
        QString word;      // the long unbroken word
        QString asWords;   // the same text, broken into words by spaces
        bool inName;       // in the line's name, else in its description
        // The word as the page's text gives it back.
        std::function<QString(const QString &)> readBack;
    } forms[] = {
        {"serial numbers joined by commas in the description", serials.join(QLatin1Char(',')),
         serials.join(QStringLiteral(", ")), false,
         [&](const QString &text) {
             // Keeps each output line whose compacted text is a run of the joined serials of six
             // or more characters, and concatenates them in reading order, so a word broken across
             // lines reads back as the original.
             QString read;
             for (const QString &line : text.split(QLatin1Char('\n'))) {
                 const QString compact = TestSupport::compactText(line);
                 // A piece holds a serial number at least; line numbers ("1", "11") are not pieces.
                 if (compact.size() >= 6 && serials.join(QLatin1Char(',')).contains(compact))
                     read += compact;
             }
             return read;
         }},
        {"a word of 200 letters as the name", greek, greekWords.join(QLatin1Char(' ')), true,
         [&](const QString &text) {
             QString read;
             // Keeps only characters found in the long word, in order, so line breaks and the rest
             // of the page drop out.
             for (const QChar c : text) {
                 if (greek.contains(c))
                     read += c;
             }
             return read;
         }},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        for (unsigned type = ZVBRDocument::Quote; type <= ZVBRDocument::OrderAcknowledgement; ++type) {
            auto document = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Warehouse fit-out")));
            document->setDocumentTypeCode(type);
            const QString kind = document->documentTypeDisplayString();
            SCOPED_TRACE(kind.toStdString());
            std::shared_ptr<ZVBRLineItem> first;
            // Forty-one lines make the invoice long; the first has 1,234 units, so its total,
            // 1,234 × 1,523.5 = 1,879,999, is a wide figure to measure.
            for (int n = 1; n <= 41; ++n) {
                auto line = addLine(document, "Widget", n == 1 ? "1234" : "1", "1523.5", gst, nullptr);
                line->setName(QStringLiteral("Widget %1").arg(n));
                // The name is written with saveToConnectorMap before the single save after the
                // loop.
                line->saveToConnectorMap();
                if (n == 1)
                    first = line;
            }
            ASSERT_TRUE(save());
            // Puts the text in the first line's name or details, saves, rereads the document and
            // stores a new PDF, returning its bytes or an empty array when none was stored.
            const auto storedPDF = [&](const QString &text) {
                if (form.inName)
                    first->setName(text);
                else
                    first->setDetails(QStringLiteral("Serial numbers: ") + text);
                first->saveToConnectorMap();
                EXPECT_TRUE(save());
                document = ZVBRDocument::initWithEstimate(document->estimate());
                EXPECT_TRUE(document->createPDFForReportWrapper(templateFor(document), allOptionsOn(), false));
                const auto pdf = document->pdfDocument();
                return pdf ? pdf->data : QByteArray();
            };
            // The long word first, then the same text as words, on the same document: the second
            // stored PDF replaces the first, but the first's bytes are already held.
            const QByteArray pdf = storedPDF(form.word);
            const QByteArray asWords = storedPDF(form.asWords);
            QString error;
            const QList<TestSupport::PdfWord> words = TestSupport::pdfWordsOf(pdf, &error);
            const QList<TestSupport::PdfWord> referenceWords = TestSupport::pdfWordsOf(asWords, &error);
            // Only the long-word PDF must yield words here; the reference words are measured
            // against below.
            ASSERT_FALSE(words.isEmpty()) << error.toStdString();

            // The first line's units and, except on a packing slip, its total and the document
            // total.
            QStringList figures{first->unitsString()};
            if (type != ZVBRDocument::PackingSlip)
                figures << first->totalString() << document->totalString();
            for (const QString &figure : figures) {
                // The digits of the figure: pdftotext may take a currency sign as a word of its own.
                const QString digits = figure.split(QChar::Nbsp).last().split(QLatin1Char(' ')).last();
                const double reference = TestSupport::pdfWordHeight(referenceWords, digits);
                // A reference height above 5 shows the digits were found and drawn at a readable
                // size.
                EXPECT_GT(reference, 5) << digits.toStdString();
                // A tolerance of 0.01 allows only rounding; drawing the page smaller would lower
                // the height by far more.
                EXPECT_NEAR(TestSupport::pdfWordHeight(words, digits), reference, 0.01)
                    << digits.toStdString() << ": drawn at the size it has when the text reads as words";
            }
            // The long word must not add or remove pages compared with the text as words.
            EXPECT_EQ(TestSupport::pdfPageTexts(pdf).size(), TestSupport::pdfPageTexts(asWords).size());
            const QString text = TestSupport::pdftotextOf(pdf, &error);
            // Every character of the word reads back in order, so breaking it dropped none.
            EXPECT_EQ(form.readBack(text), form.word) << text.toStdString();
        }
    }
}

TEST_F(DocumentPDFTest, EachLayoutOptionRemovesItsElement)
{
    auto document = richDocument(ZVBRDocument::Invoice);
    // An instalment with a comment gives showPaymentNotes a text to hide.
    document->setPaymentPlanData({QVariantMap{{"date", ReferenceDate::decimalSecondsFromDate(CalendarDay::storedDate(QDate(2030, 1, 1))).toString()}, {"amount", toVariant(Decimal(100))},
                                              {"comments", QStringLiteral("Deposit due")}}});
    ASSERT_TRUE(save());
    // Each option paired with a text that prints only while it is on.
    const struct
    {
        const char *option;
        const char *shownText;
    } cases[] = {
        {"showDocumentName", "Kitchen fit-out"},
        {"showObjectiveName", "Kitchen refit"},
        {"showDocumentComment", "Please call before delivery"},
        {"showPaymentNotes", "Deposit due"},
        {"showDescription", "Solid oak, soft-close hinges"},
        {"showProductCode", "CAB-01"},
        {"showSku", "SKU-OAK"},
        {"showInternalNotes", "Order from Tasman"},
        {"showQuantity", "Qty"},
        {"showRate", "Rate"},
        {"showDiscountPercentage", "Disc."},
        {"showTax", "Tax"},
    };
    // With every option on, each text must print first, so a text absent in the loop below means
    // the option hid it.
    const QString all = renderedText(document, allOptionsOn()).join(QLatin1Char('\n'));
    for (const auto &c : cases)
        EXPECT_TRUE(TestSupport::pdfTextContains(all, QString::fromLatin1(c.shownText))) << c.option;
    for (const auto &c : cases) {
        QVariantMap options = allOptionsOn();
        // One option is turned off at a time; the oak line's name must still print, so the page
        // was not simply left empty.
        options.insert(QString::fromLatin1(c.option), false);
        const QString text = renderedText(document, options).join(QLatin1Char('\n'));
        EXPECT_FALSE(TestSupport::pdfTextContains(text, QString::fromLatin1(c.shownText))) << c.option;
        EXPECT_TRUE(TestSupport::pdfTextContains(text, QStringLiteral("Oak cabinet"))) << c.option;
    }

    // Header text replaces the title only while its option is on.
    QVariantMap header = allOptionsOn();
    // allOptionsOn leaves changeHeaderText out, so the header text alone is not printed.
    header.insert(QStringLiteral("headerText"), QStringLiteral("Tax Invoice 2030"));
    EXPECT_FALSE(TestSupport::pdfTextContains(renderedText(document, header).join(QString()), QStringLiteral("Tax Invoice 2030")));
    header.insert(QStringLiteral("changeHeaderText"), true);
    EXPECT_TRUE(TestSupport::pdfTextContains(renderedText(document, header).join(QString()), QStringLiteral("Tax Invoice 2030")));

    // Banking details and terms follow the totals; without both, their block goes, and the
    // document keeps its pages for what is left.
    auto account = std::make_shared<ZVBRBankAccount>();
    // Only a bank name is set on this account, no account string.
    account->setName(QStringLiteral("Business account"));
    account->setBankName(QStringLiteral("Harbour Bank"));
    account->setActive(true);
    ASSERT_TRUE(account->saveChanges());
    QVariantMap both = allOptionsOn();
    both.insert(QStringLiteral("bankAccount"), QVariant::fromValue(*account->bankAccountID()));
    // A null terms value chooses no terms.
    both.insert(QStringLiteral("termsAndConditions"), QVariant());
    const QString withSecondary = renderedText(document, both).join(QLatin1Char('\n'));
    EXPECT_TRUE(TestSupport::pdfTextContains(withSecondary, QStringLiteral("Payment details")));
    EXPECT_TRUE(TestSupport::pdfTextContains(withSecondary, QStringLiteral("Harbour Bank")));
    // Turning both blocks off removes the payment-details heading and the bank name while the
    // lines remain.
    both.insert(QStringLiteral("showBankingDetails"), false);
    both.insert(QStringLiteral("showTermsAndConditions"), false);
    const QStringList without = renderedText(document, both);
    const QString withoutText = without.join(QLatin1Char('\n'));
    EXPECT_FALSE(TestSupport::pdfTextContains(withoutText, QStringLiteral("Payment details")));
    EXPECT_FALSE(TestSupport::pdfTextContains(withoutText, QStringLiteral("Harbour Bank")));
    EXPECT_TRUE(TestSupport::pdfTextContains(withoutText, QStringLiteral("Oak cabinet")));

    // Options left on with nothing chosen to print in that block: no blank page either.
    QVariantMap nothingChosen = allOptionsOn();
    // Banking off and no terms chosen must give the same page count as both options off.
    nothingChosen.insert(QStringLiteral("showBankingDetails"), false);
    nothingChosen.insert(QStringLiteral("termsAndConditions"), QVariant());
    EXPECT_EQ(renderedText(document, nothingChosen).size(), without.size());
}

TEST_F(DocumentPDFTest, LayoutScriptForMissingOptionsHidesEverything)
{
    // The layout's columns and their data-width values feed the width arithmetic in the expected
    // script.
    MCReportLayout layout(QStringLiteral("<td data-name=\"[NAME COLUMN]\" data-width=\"200\"></td>"
                                         "<td data-name=\"[IMAGE COLUMN]\" data-width=\"40\"></td>"
                                         "<td data-name=\"[QUANTITY COLUMN]\" data-width=\"45\"></td>"
                                         "<td data-name=\"[RATE COLUMN]\" data-width=\"62.5\"></td>"
                                         "<td data-name=\"[DISCOUNT COLUMN]\" data-width=\"40\"></td>"
                                         "<td data-name=\"[TAX COLUMN]\" data-width=\"45\"></td>"));
    // Empty options remove every optional element and each optional column; the name column takes
    // the sum of all six widths, 200 + 40 + 45 + 62.5 + 40 + 45 = 432.5.
    const QString expected = QStringLiteral(
        "element removeElementsWithName:'[DOCUMENT NAME]'.\n"
        "element removeElementsWithName:'[OBJECTIVE NAME]'.\n"
        "element removeElementsWithName:'[DOCUMENT COMMENT]'.\n"
        "element removeElementsWithName:'[OBJECTIVE DETAILS]'.\n"
        "element removeElementsWithName:'[PAYMENT NOTES]'.\n"
        "element removeElementsWithName:'[DESCRIPTION]'.\n"
        "element removeElementsWithName:'[PRODUCT CODE]'.\n"
        "element removeElementsWithName:'[SKU]'.\n"
        "element removeElementsWithName:'[INTERNAL NOTES]'.\n"
        "element removeElementsWithName:'[ACTIVITY WORKER]'.\n"
        "element removeElementsWithName:'[ACTIVITY DATE]'.\n"
        "element removeElementsWithName:'[IMAGE COLUMN]'.\n"
        "element removeElementsWithName:'[QUANTITY COLUMN]'.\n"
        "element removeElementsWithName:'[RATE COLUMN]'.\n"
        "element removeElementsWithName:'[DISCOUNT COLUMN]'.\n"
        "element removeElementsWithName:'[TAX COLUMN]'.\n"
        "(element elementsWithName:'[NAME COLUMN]') do:[:anElement | anElement setWidth:432.5.].\n"
        "(element elementsWithName:'[IMAGE COLUMN]') do:[:anElement | anElement setWidth:40.].\n"
        "element removeElementsWithName:'[BANKING DETAILS]'.\n"
        "element removeElementsWithName:'[TERMS AND CONDITIONS]'.\n"
        "element removeElementsWithName:'[SECONDARY PAGE]'.\n");
    EXPECT_EQ(ZVBRDocument::layoutScriptForOptions({}, layout), expected);

    // Generated twice: one block after the template's own script.
    auto document = richDocument(ZVBRDocument::Quote);
    auto wrapper = templateFor(document);
    // The template's own script is set first, so the generated block must come after it.
    wrapper->reportLayout()->setPreExtractionScript(QStringLiteral("\"the template's own\""));
    // The first generation, with no options, removes the document name; the second, with every
    // option on, must replace that block rather than append another.
    document->reportGeneratorForReportWrapper(wrapper, {}, QVariantMap());
    document->reportGeneratorForReportWrapper(wrapper, {}, allOptionsOn());
    const QString script = wrapper->reportLayout()->preExtractionScript();
    EXPECT_TRUE(script.startsWith(QStringLiteral("\"the template's own\"\n\"AUTOGENERATED BY VENDAMO\"\n")));
    EXPECT_EQ(script.count(QStringLiteral("AUTOGENERATED BY VENDAMO")), 1);
    EXPECT_FALSE(script.contains(QStringLiteral("[DOCUMENT NAME]"))) << "the later options replaced the earlier";
}

TEST_F(DocumentPDFTest, CreatingNumbersStoresSendsAndSummarisesOnTheOpportunity)
{
    // An existing line on the opportunity stands for an earlier summary that the new one must
    // replace.
    auto old = db->context().create<GWLineItem>(QStringLiteral("LineItem"));
    old->setName(QStringLiteral("Earlier estimate"));
    db->opportunity->addToLineItems(old);
    ASSERT_TRUE(save());
    const QVariant oldID = old->primaryKeyValue();

    auto quote = richDocument(ZVBRDocument::Quote);
    ASSERT_TRUE(quote->estimateNumber().isEmpty());
    // A null wrapper uses the built-in template, stored as the wrapper name "Quote" below.
    ASSERT_TRUE(quote->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    // The first quote takes number 1 and moves the counter to 2.
    EXPECT_EQ(quote->estimateNumber(), QStringLiteral("1"));
    EXPECT_EQ(nextQuoteNumber(), QStringLiteral("2"));
    EXPECT_TRUE(quote->isLocked());
    EXPECT_EQ(quote->statusString(), QStringLiteral("sent"));
    EXPECT_EQ(quote->reportWrapperName(), QStringLiteral("Quote"));
    EXPECT_EQ(quote->reportWrapperArguments(), allOptionsOn());
    // The stored file is named number-name.pdf.
    EXPECT_EQ(quote->estimate()->estimatePDF()->fileName(), QStringLiteral("1-Kitchen fit-out.pdf"));
    EXPECT_FALSE(db->context().hasChanges()) << "the PDF and its number are saved together";

    const auto lines = db->opportunity->lineItems();
    ASSERT_EQ(lines.size(), 1);
    // The opportunity is summarised by a single line named "number: name", priced at the document
    // total and without tax.
    EXPECT_EQ(lines.first()->name(), QStringLiteral("1: Kitchen fit-out"));
    EXPECT_EQ(lines.first()->salePrice(), quote->total());
    EXPECT_FALSE(lines.first()->useTax1Bool());
    EXPECT_FALSE(db->context().objectForEntityNamed(QStringLiteral("LineItem"), oldID)) << "replaced lines are deleted";

    // A supplier order on the same opportunity does the same with its own total.
    auto order = richDocument(ZVBRDocument::SupplierOrder);
    ASSERT_TRUE(order->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    ASSERT_EQ(db->opportunity->lineItems().size(), 1);
    EXPECT_EQ(db->opportunity->lineItems().first()->name(), order->estimateNumber() + QStringLiteral(": Kitchen fit-out"));
    EXPECT_EQ(db->opportunity->lineItems().first()->salePrice(), order->total());
    // After the supplier order is created, its cached total is its total and the quote's cached
    // total is zero.
    EXPECT_EQ(order->estimate()->cachedTotal(), order->total());
    EXPECT_EQ(quote->estimate()->cachedTotal(), Decimal(0));

    // A number typed by hand that is the next one moves the counter on; another does not.
    auto typed = richDocument(ZVBRDocument::Quote);
    // 2 is the next number, so assigning it moves the counter to 3.
    typed->setEstimateNumber(QStringLiteral("2"));
    ASSERT_TRUE(typed->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    EXPECT_EQ(nextQuoteNumber(), QStringLiteral("3"));
    auto other = richDocument(ZVBRDocument::Quote);
    // Q/77 is not the next number and leaves the counter alone; the slash is dropped from the file
    // name, giving Q77-Kitchen fit-out.pdf.
    other->setEstimateNumber(QStringLiteral("Q/77"));
    ASSERT_TRUE(other->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    EXPECT_EQ(nextQuoteNumber(), QStringLiteral("3"));
    EXPECT_EQ(other->pdfFileName(), QStringLiteral("Q77-Kitchen fit-out.pdf"));

    // Clearing unlocks, goes back to draft and leaves no stored file behind.
    const QVariant storageID = quote->estimate()->estimatePDF()->primaryKeyValue();
    ASSERT_TRUE(quote->clearPDFDocument());
    EXPECT_FALSE(quote->isLocked());
    EXPECT_EQ(quote->statusString(), QStringLiteral("draft"));
    // The storage ID read before clearing lets this check that the FileStorage record itself was
    // deleted.
    EXPECT_FALSE(db->context().objectForEntityNamed(QStringLiteral("FileStorage"), storageID));
}

// A PDF whose write failed at its end (a full disk) used to be stored cut short, the document
// sent and numbered with a PDF no reader opens. A PDF that cannot be written is told, uses up
// no number and stores nothing.
TEST_F(DocumentPDFTest, APDFThatCannotBeWrittenWholeIsToldAndStoresNothing)
{
    auto sent = richDocument(ZVBRDocument::Quote);
    ASSERT_TRUE(sent->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    const auto pdf = sent->pdfDocument();
    ASSERT_TRUE(pdf);
    // The size of a whole PDF of this kind sets the file-size limit below.
    const qsizetype size = pdf->data.size();
    // Over 1,024 bytes, half the size exceeds 512, and the limit, the smaller of half the size and
    // 4,096, is always below the size; e.g. 10,000 bytes gives a limit of 4,096.
    ASSERT_GT(size, 1024);

    auto quote = richDocument(ZVBRDocument::Quote);
    ScriptedInteraction script;
    // The one alert expected is answered.
    script.acknowledge();
    {
        // The limit holds only inside this block; the later attempt runs without it.
        FileSizeLimit limit(rlim_t(std::min<qsizetype>(size / 2, 4096)));
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(quote->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    }
    ASSERT_EQ(script.alerts().size(), 1);
    // The informative text carries the system's error for a write past the limit, "File too
    // large".
    EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Error creating PDF..."));
    EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("File too large")))
        << script.alerts().first().alert.informativeText.toStdString();
    // A failed write leaves no PDF, no number and no lock.
    EXPECT_FALSE(quote->pdfDocument());
    EXPECT_TRUE(quote->estimateNumber().isEmpty());
    EXPECT_FALSE(quote->isLocked());

    // With room on the disk again, the PDF is stored whole.
    ASSERT_TRUE(quote->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    const auto stored = quote->pdfDocument();
    ASSERT_TRUE(stored);
    // A stored PDF larger than the earlier limit shows it was written whole.
    EXPECT_GT(stored->data.size(), std::min<qsizetype>(size / 2, 4096));
}

TEST_F(DocumentPDFTest, AFailedRenderingUsesUpNoNumberAndStoresNothing)
{
    // An unclosed {{#each}} makes a user template that fails to render, listed after the built-in
    // quote template.
    writeUserTemplate(QStringLiteral("broken.html"), QStringLiteral("Broken quote"), QStringLiteral("{{#each lines}}"));
    auto quote = richDocument(ZVBRDocument::Quote);
    const auto wrappers = quote->availableReportWrappers();
    ASSERT_EQ(wrappers.size(), 2);
    ASSERT_EQ(wrappers.last()->displayName(), QStringLiteral("Broken quote"));

    ScriptedInteraction script;
    script.acknowledge();
    TestSupport::CapturedLog log;
    int beforeRendering = 0;
    // The callback counts its calls; a render that fails must not reach it.
    EXPECT_FALSE(quote->createPDFForReportWrapper(wrappers.last(), allOptionsOn(), false,
                                                  [&] { ++beforeRendering; }));
    EXPECT_EQ(beforeRendering, 0) << "nothing is to change for a PDF that cannot be made";
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Error creating PDF..."));
    // The alert carries the template engine's message for the unclosed block.
    EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("\"#each\" is not closed")));
    EXPECT_TRUE(quote->estimateNumber().isEmpty());
    // The failed attempt used no number, so the next is still 1.
    EXPECT_EQ(nextQuoteNumber(), QStringLiteral("1"));
    EXPECT_FALSE(quote->isLocked());
    EXPECT_NE(quote->statusString(), QStringLiteral("sent"));
    EXPECT_TRUE(db->opportunity->lineItems().isEmpty());

    // With two templates and none given, the user picks one.
    script.choosePopUp(0);
    // What is to change with the PDF changes once the PDF is known to render, before the
    // PDF that is stored is rendered.
    ASSERT_TRUE(quote->createPDFForReportWrapper(nullptr, allOptionsOn(), false, [&] {
        ++beforeRendering;
        EXPECT_FALSE(quote->isLocked());
        EXPECT_NE(quote->statusString(), QStringLiteral("sent"));
        EXPECT_EQ(quote->estimateNumber(), QStringLiteral("1")) << "the number is taken first";
    }));
    EXPECT_EQ(beforeRendering, 1);
    const auto chooser = script.alerts().last().alert;
    // The chooser, answered with its first entry, lists both templates by display name in the
    // order availableReportWrappers returns them.
    EXPECT_EQ(chooser.messageText, QStringLiteral("Multiple PDF templates found..."));
    EXPECT_EQ(chooser.accessory.popUpTitles, QStringList({"Quote", "Broken quote"}));
    // The chosen template's name is stored as the wrapper name.
    EXPECT_EQ(quote->reportWrapperName(), QStringLiteral("Quote"));
    EXPECT_EQ(quote->estimateNumber(), QStringLiteral("1"));
}

TEST_F(DocumentPDFTest, TwoUsersCreatingAtOnceGetDistinctNumbersWithoutGaps)
{
    auto first = richDocument(ZVBRDocument::Quote);
    auto second = richDocument(ZVBRDocument::Quote);
    auto otherContext = db->openAnotherContext();
    ASSERT_TRUE(otherContext);
    // theirs wraps the second document's estimate as the other context sees it, so two contexts
    // number quotes at once.
    auto otherEstimate = otherContext->objectForEntityNamed(QStringLiteral("Estimate"), second->estimateID());
    auto theirs = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(otherEstimate));
    ASSERT_TRUE(theirs);

    // Both managers see "1" as next; the one who takes it first wins, the other moves on.
    ZVBRNumberingManager mine(&db->context());
    ZVBRNumberingManager their(otherContext.get());
    ASSERT_EQ(mine.nextNumberForTypeString(QStringLiteral("1")), QStringLiteral("1"));
    ASSERT_EQ(their.nextNumberForTypeString(QStringLiteral("1")), QStringLiteral("1"));
    // Theirs assigns 1 while it is still next; mine then fails the same call because 1 is no
    // longer next.
    EXPECT_TRUE(their.assignNumberIfNextForTypeString(QStringLiteral("1"), QStringLiteral("1")));
    EXPECT_FALSE(mine.assignNumberIfNextForTypeString(QStringLiteral("1"), QStringLiteral("1")));
    EXPECT_EQ(mine.nextNumberForTypeString(QStringLiteral("1")), QStringLiteral("2"));

    // Whole creations in both contexts follow on without a gap.
    ASSERT_TRUE(theirs->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    ASSERT_TRUE(first->createPDFForReportWrapper(nullptr, allOptionsOn(), false));
    // Their creation takes 2 and mine takes 3, so the counter stands at 4 with none skipped.
    EXPECT_EQ(theirs->estimateNumber(), QStringLiteral("2"));
    EXPECT_EQ(first->estimateNumber(), QStringLiteral("3"));
    EXPECT_EQ(nextQuoteNumber(), QStringLiteral("4"));
}

TEST_F(DocumentPDFTest, ShowingOpensAPrivateCopyNamedAfterTheDocument)
{
    auto invoice = richDocument(ZVBRDocument::Invoice);
    // The slash in INV/0042 is dropped from both file names.
    invoice->setEstimateNumber(QStringLiteral("INV/0042"));
    invoice->setName(QStringLiteral("Fit-out"));
    ScriptedInteraction script;
    // true opens the PDF, which the scripted interaction records as an opened URL.
    ASSERT_TRUE(invoice->createPDFForReportWrapper(nullptr, allOptionsOn(), true));
    ASSERT_EQ(script.openedUrls().size(), 1);
    const QFileInfo opened(script.openedUrls().first().toLocalFile());
    EXPECT_EQ(opened.fileName(), QStringLiteral("INV0042-Fit-out.pdf"));
    // The folder holding the opened copy grants no read permission to group or others.
    EXPECT_EQ(QFile::permissions(opened.absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // The stored PDF has the same name as the opened copy.
    EXPECT_EQ(invoice->estimate()->estimatePDF()->fileName(), QStringLiteral("INV0042-Fit-out.pdf"));
}

// In German the quote's PDF printed its discount as "12.5%" among German figures, and its tax
// rate and currency rate the same way. Read back from the stored PDF in each locale, every
// figure the built-in template prints is in the locale's form: quantities, prices, discounts,
// tax rates, currency rates, dates, instalments and totals.
TEST_F(DocumentPDFTest, EveryFigureOfTheBuiltInTemplateIsInTheLocalesForm)
{
    const struct
    {
        QLocale locale;
        QStringList printed; // figures that are in no formatter's hands but the template's
        // English forms that must not appear in that locale's PDF.
        QStringList notPrinted;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {"12.5 %", "Sales tax 7.5 %", "Calculated at: 1 AUD = 0.8 USD"}, {}},
        {QLocale(QLocale::German, QLocale::Germany),
         {"12,5 %", "Sales tax 7,5 %", "Calculated at: 1 AUD = 0,8 USD"}, {"12.5", "7.5", "0.8 USD"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        // A 7.5 % tax in AUD is added for each locale, printed as "Sales tax 7.5 %" or "Sales tax
        // 7,5 %".
        const auto tax = addTax("Sales tax", "0.075", "AUD");
        auto document = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Warehouse fit-out")));
        document->setDocumentTypeCode(ZVBRDocument::Quote);
        ASSERT_TRUE(document->setCurrencyCode(QStringLiteral("USD")));
        document->setDueDate(CalendarDay::storedDate(QDate(2026, 3, 16)));
        // 3 × 1,234.5 = 3,703.5, and less the 12.5 % discount that is 3,240.5625 before rounding
        // and tax.
        auto racking = addLine(document, "Pallet racking", "3", "1234.5", tax, nullptr);
        racking->setDiscount(D("12.5"));
        racking->saveToConnectorMap();
        ASSERT_TRUE(save());
        document = ZVBRDocument::initWithEstimate(document->estimate());
        document->setPaymentPlanData({QVariantMap{{"date", ReferenceDate::decimalSecondsFromDate(CalendarDay::storedDate(QDate(2030, 1, 1))).toString()},
                                                  {"amount", toVariant(D("1500.25"))}}});
        ASSERT_TRUE(save());
        ASSERT_TRUE(document->createPDFForReportWrapper(templateFor(document), allOptionsOn(), false));
        QString error;
        const QString text = TestSupport::pdftotextOf(document->pdfDocument()->data, &error);
        ASSERT_FALSE(text.isNull()) << error.toStdString();

        // The other figures are formatted after rendering under the same default locale, so the
        // expectations follow each locale; the instalment amount goes through the USD formatter as
        // the schedule prints it.
        QStringList printed = c.printed;
        printed << racking->unitsString() << racking->salePriceString() << racking->totalString()
                << document->subtotalString() << document->totalString()
                << ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(QStringLiteral("USD")).stringFromNumber(D("1500.25"))
                << QLocale().toString(QDate(2026, 3, 16), QLocale::ShortFormat)
                << QLocale().toString(QDate(2030, 1, 1), QLocale::ShortFormat);
        for (const QString &figure : printed)
            EXPECT_TRUE(TestSupport::pdfTextContains(text, figure)) << figure.toStdString() << " in\n" << text.toStdString();
        for (const QString &figure : c.notPrinted)
            EXPECT_FALSE(TestSupport::pdfTextContains(text, figure)) << figure.toStdString() << " in\n" << text.toStdString();
    }
}

// A payment link of 130 characters in an instalment's comment split the instalment's date
// "1/1/30" into "1/" and "1/30" in every kind's PDF. The link breaks inside its own cell; the
// date and the amount beside it read back whole, and so does every character of the link.
TEST_F(DocumentPDFTest, ALongWordInAnInstalmentsCommentLeavesItsDateWhole)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A 130-character word with no spaces, built by repeating a tail and cutting to length.
    const QString link = (QStringLiteral("https://pay.example.com/invoice/INV-0042?token=")
                          + QStringLiteral("a1b2c3d4e5f6g7h8i9j0").repeated(5))
                             .left(130);
    ASSERT_EQ(link.size(), 130);
    const QString date = QLocale().toString(QDate(2030, 1, 1), QLocale::ShortFormat);
    // The short date form is pinned before the phrase checks rely on it.
    ASSERT_EQ(date, "1/1/30");
    for (unsigned type = ZVBRDocument::Quote; type <= ZVBRDocument::OrderAcknowledgement; ++type) {
        if (type == ZVBRDocument::PackingSlip)
            continue; // a packing slip prints no payment schedule
        auto document = richDocument(type);
        const QString kind = document->documentTypeDisplayString();
        SCOPED_TRACE(kind.toStdString());
        document->setPaymentPlanData({QVariantMap{{"date", ReferenceDate::decimalSecondsFromDate(CalendarDay::storedDate(QDate(2030, 1, 1))).toString()},
                                                  {"amount", toVariant(D("1250"))},
                                                  {"comments", link}}});
        ASSERT_TRUE(save());
        ASSERT_TRUE(document->createPDFForReportWrapper(templateFor(document), allOptionsOn(), false));
        QString error;
        const QString text = TestSupport::pdftotextOf(document->pdfDocument()->data, &error);
        ASSERT_FALSE(text.isNull()) << error.toStdString();
        const QString amount = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(document->currencyCode())
                                   .stringFromNumber(D("1250"));
        // The date and the amount beside the comment must each read back unsplit.
        EXPECT_EQ(TestSupport::phrasesCutShort(text, {date, amount}).join(QStringLiteral(" | ")).toStdString(), "")
            << text.toStdString();
        // The link must read back in full once the page text is compacted, so breaking it inside
        // its cell dropped no character.
        EXPECT_TRUE(TestSupport::compactText(text).contains(link)) << text.toStdString();
    }
}

// Names and details typed in other scripts printed as blank space where the document's font has
// no glyphs. Read back from the stored PDF, each prints in its own letters.
TEST_F(DocumentPDFTest, TextInEveryScriptPrintsInTheStoredPDF)
{
    // Latin with diacritics, Greek, Cyrillic, Thai, Japanese, Simplified Chinese, Korean,
    // Devanagari and Bengali, each as its own line.
    const QStringList samples{
        QStringLiteral("Zoë Ångström Łódź"), QStringLiteral("Ελληνικά"),  QStringLiteral("Кириллица"),
        QStringLiteral("ภาษาไทย"),           QStringLiteral("漢字かなカナ"), QStringLiteral("简体中文"),
        QStringLiteral("한국어"),             QStringLiteral("कमल नगर"),    QStringLiteral("বাংলা"),
    };
    auto document = richDocument(ZVBRDocument::Invoice);
    for (const QString &sample : samples) {
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        ASSERT_TRUE(line);
        line->setName(sample);
        line->setUnits(D("1"));
        line->setSalePrice(D("10"));
        line->setTaxID(QVariant::fromValue(*gst->taxID()));
    }
    ASSERT_TRUE(save());
    document = ZVBRDocument::initWithEstimate(document->estimate());
    ASSERT_TRUE(document->createPDFForReportWrapper(templateFor(document), allOptionsOn(), false));
    // Read back, a CJK font's glyph can map to its compatibility character (文 as ⽂).
    const QString text = TestSupport::compactText(TestSupport::pdfPageTexts(document->pdfDocument()->data).join(QString()))
                             .normalized(QString::NormalizationForm_KC);
    // Both sides are compacted, so the match does not depend on how the text was split into lines.
    for (const QString &sample : samples)
        EXPECT_TRUE(text.contains(TestSupport::compactText(sample))) << sample.toStdString() << " in\n" << text.toStdString();
}

// The bank address and its label ("Branch:") were never printed, and a typed address without a
// city lost its state and postcode. Every field the create-PDF dialog's bank account and the
// recipients' typed addresses let the user fill reaches the stored PDF of every kind that
// prints it, with the user's own labels.
TEST_F(DocumentPDFTest, EveryFieldTheUserFillsIsPrinted)
{
    auto account = std::make_shared<ZVBRBankAccount>();
    account->setName(QStringLiteral("Trading account"));
    account->setActive(true);
    account->setAccountString(QStringLiteral("ACC-1188"));
    account->setAccountLabelString(QStringLiteral("Konto:"));
    account->setBsbString(QStringLiteral("BSB-0071"));
    account->setBsbLabelString(QStringLiteral("Sort code:"));
    account->setAccountName(QStringLiteral("Tasman Joinery Trust"));
    account->setAccountNameLabelString(QStringLiteral("Holder:"));
    account->setBankName(QStringLiteral("Harbour Bank"));
    account->setBankNameLabelString(QStringLiteral("Bank:"));
    // Each field has its own label, so every label-and-value pair can be checked as one phrase.
    account->setBankAddress(QStringLiteral("12 Wharf Street Hobart"));
    account->setBankAddressLabelString(QStringLiteral("Branch:"));
    account->setSwiftCode(QStringLiteral("HBKAAU2H"));
    account->setSwiftCodeLabelString(QStringLiteral("BIC:"));
    account->setIban(QStringLiteral("AU00HBKA0000118800"));
    account->setIbanLabelString(QStringLiteral("IBAN no.:"));
    ASSERT_TRUE(account->saveChanges());

    for (unsigned type = ZVBRDocument::Quote; type <= ZVBRDocument::OrderAcknowledgement; ++type) {
        auto document = richDocument(type);
        const QString kind = document->documentTypeDisplayString();
        SCOPED_TRACE(kind.toStdString());
        using Role = ZVBRDocument::AddressRole;
        using Field = ZVBRDocument::AddressField;
        // A supplier order prints the recipient's address and the other types the billing address,
        // so the typed lines go to that role.
        const Role typed = type == ZVBRDocument::SupplierOrder ? Role::Recipient : Role::Billing;
        document->setAddress(typed, nullptr); // the lines typed on the document, not a stored address
        document->setCustomAddress(typed, Field::Street, QStringLiteral("3 Quarry Lane"));
        // An empty city checks that state and postcode still print, joined as "TAS 7190".
        document->setCustomAddress(typed, Field::City, QString());
        document->setCustomAddress(typed, Field::State, QStringLiteral("TAS"));
        document->setCustomAddress(typed, Field::Postcode, QStringLiteral("7190"));
        document->setCustomAddress(typed, Field::Country, QStringLiteral("Australia"));
        ASSERT_TRUE(save());
        QVariantMap options = allOptionsOn();
        options.insert(QStringLiteral("bankAccount"), QVariant::fromValue(*account->bankAccountID()));
        ASSERT_TRUE(document->createPDFForReportWrapper(templateFor(document), options, false));
        QString error;
        const QString text = TestSupport::pdftotextOf(document->pdfDocument()->data, &error);
        ASSERT_FALSE(text.isNull()) << error.toStdString();

        QStringList printed{QStringLiteral("3 Quarry Lane"), QStringLiteral("TAS 7190")};
        // Bank fields, each after the user's own label, are expected on every type but the
        // supplier order.
        if (type != ZVBRDocument::SupplierOrder) {
            printed << QStringLiteral("Konto: ACC-1188") << QStringLiteral("Sort code: BSB-0071")
                    << QStringLiteral("Holder: Tasman Joinery Trust") << QStringLiteral("Bank: Harbour Bank")
                    << QStringLiteral("Branch: 12 Wharf Street Hobart") << QStringLiteral("BIC: HBKAAU2H")
                    << QStringLiteral("IBAN no.: AU00HBKA0000118800");
        }
        for (const QString &phrase : printed)
            EXPECT_TRUE(TestSupport::pdfTextContains(text, phrase)) << phrase.toStdString() << " in\n" << text.toStdString();
    }
}

// A discount typed as an amount (A$1,000.50 on 12 x 1,400.63) printed as "5.95 %", which comes
// to A$1,000.05: the printed percentage now gives the amount back.
TEST_F(DocumentPDFTest, ADiscountTypedAsAnAmountPrintsAPercentageThatGivesItBack)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    auto document = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Deck")));
    document->setDocumentTypeCode(ZVBRDocument::Quote);
    auto line = addLine(document, "Decking boards", "12", "1400.63", gst, nullptr);
    // 12 × 1,400.63 = 16,807.56.
    ASSERT_EQ(line->subtotal(), D("16807.56"));
    // 1,000.50 / 16,807.56 × 100 ≈ 5.95270, the percentage the amount field stores.
    line->setDiscount(D("1000.50") / line->subtotal() * Decimal(100)); // as the amount field sets it
    line->saveToConnectorMap();
    ASSERT_TRUE(save());
    ASSERT_EQ(line->discountInDollars(), D("1000.50"));
    ASSERT_TRUE(document->createPDFForReportWrapper(templateFor(document), allOptionsOn(), false));
    QString error;
    const QString text = TestSupport::pdftotextOf(document->pdfDocument()->data, &error);
    ASSERT_FALSE(text.isNull()) << error.toStdString();
    // The printed percentage, applied to the subtotal, gives the amount typed.
    const auto printed = QRegularExpression(QStringLiteral("(\\d+\\.\\d+) %")).match(text);
    // The regex captures the first figure with a decimal point followed by " %".
    ASSERT_TRUE(printed.hasMatch()) << text.toStdString();
    EXPECT_EQ(printed.captured(1), QStringLiteral("5.9527")) << text.toStdString();
    // 16,807.56 × 5.9527 / 100 = 1,000.5036…, which rounds to 1,000.50.
    EXPECT_EQ((D("16807.56") * *Decimal::fromString(printed.captured(1)) / Decimal(100)).rounded(2), D("1000.50"));
    // With two places, 16,807.56 × 5.95 / 100 = 1,000.0498…, which rounds to 1,000.05.
    EXPECT_EQ((D("16807.56") * D("5.95") / Decimal(100)).rounded(2), D("1000.05")) << "what two decimals gave";
}
