/*
 * Merges the shipped report bundles in resources/Reports over a small demo database and checks the
 * HTML. A page is merged either on the calling thread (merged) or the way the viewer does it, by a
 * ZVBRMergeOperation on a thread pool (mergedOnAWorker). A fake clock fixes now, so due dates,
 * periods and today come out the same on every run. SetUp registers the report data providers
 * before any merge and builds two invoices, a supplier order, a won quote and a retainer whose
 * payment is allocated to the first invoice. Each page's period comes from report defaults stored
 * under "ZVKFReportDefaults_" plus its name. Other tests drive the extended report viewer in a web
 * view to check export, sorting, locale-formatted figures, which thread data functions run on, and
 * currencies without a rate.
 */
#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "DocumentsFixture.h"
#include "FakeClock.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWOrganization.h"
#include "KeyValueCoding.h"
#include "MCReportWrapper.h"
#include "MCUserDefaults.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "NSArray+CHCSVAdditions.h"
#include "PageQuery.h"
#include "ReferenceDate.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "TestDeadline.h"
#include "TestSupport.h"
#include "WebView.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRExtendedReportViewController.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRMergeOperation.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRRetainerPayment.h"
#include "ZVKFExportSpreadsheetDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTextBrowser>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Parses a decimal literal written in the test; callers pass only literals that parse, since the
// result is dereferenced unchecked.
Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

QString reportsFolder()
{
    // The shipped bundles are read from the source tree, so these tests always merge the pages as
    // checked in.
    return TestSupport::sourcePath(QStringLiteral("resources/Reports"));
}

} // namespace

// The shipped report pages merged over a small demo database, as the viewer merges them.
class ReportPages : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // The clock is set before any document is made, because document() and the retainer date
        // everything relative to now.
        clock.set(now);
        zvbrRegisterReportDataProviders();

        // Due 45 days before now and numbered INV-1001; the retainer's payment is allocated to it
        // below.
        auto invoice = document(ZVBRDocument::Invoice, "1200", 45);
        invoice->setEstimateNumber(QStringLiteral("INV-1001"));
        // A negative dueDaysAgo puts the due date 5 days after now, so this invoice is not yet
        // due.
        document(ZVBRDocument::Invoice, "350.50", -5)->setEstimateNumber(QStringLiteral("INV-1002"));
        auto order = document(ZVBRDocument::SupplierOrder, "800", 2);
        // A second line on the supplier order, identified by the "GLASS-6MM" code the
        // supplier-order page is expected to show.
        ZVBRLineItem::createCustomLineItemForDocument(order)->setIdCode(QStringLiteral("GLASS-6MM"));
        auto quote = document(ZVBRDocument::Quote, "2400", 0);
        quote->setStatusString(QStringLiteral("won"));
        quote->setEstimateNumber(QStringLiteral("Q-2001"));

        // The retainer is the selected object that mergeObject passes to every page.
        retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, db->project);
        ASSERT_TRUE(retainer);
        retainer->setPaymentAmount(D("500"));
        retainer->setPaymentDate(now.addDays(-30));
        ASSERT_TRUE(retainer->saveChanges());
        auto drawn = ZVBRPayment::createPaymentForContact(db->organization, 1);
        ASSERT_TRUE(drawn);
        drawn->setPaymentDate(now.addDays(-3));
        drawn->setPaymentAmount(D("200"));
        // The allocation joins the payment to the first invoice's estimate and is added on both
        // sides, so each of them lists it.
        auto allocation = std::make_shared<ZVBRPaymentAllocation>();
        allocation->setPayment(drawn.get());
        allocation->setEstimate(invoice->estimate());
        allocation->setAllocatedAmount(D("200"));
        drawn->addToPaymentAllocations(*allocation);
        invoice->addToPaymentAllocations(*allocation);
        // The 200 payment belongs to the retainer, which the retainer page shows with INV-1001.
        retainer->addToPayments(drawn.get());
        ASSERT_TRUE(save());
    }

    // Saves a new Estimate, wraps it as a document of the given type and gives it one custom
    // "WIN-1" line whose cost and sale price both equal amount. Positive dueDaysAgo means overdue,
    // and negative means due in the future. EXPECT is used because a gtest ASSERT cannot appear in
    // a function that returns a value.
    std::shared_ptr<ZVBRDocument> document(unsigned type, const char *amount, qint64 dueDaysAgo)
    {
        auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setCreateDate(now.addDays(-7));
        estimate->setName(QStringLiteral("Kitchen windows"));
        estimate->setOpportunity(db->opportunity);
        EXPECT_TRUE(save());
        auto made = ZVBRDocument::initWithEstimate(estimate);
        made->setDocumentTypeCode(type);
        made->setPrimaryContact(db->organization);
        made->setBillingContact(db->organization);
        made->setDueDate(now.addDays(-dueDaysAgo));
        auto line = ZVBRLineItem::createCustomLineItemForDocument(made);
        line->setTaxID(QVariant());
        line->setIdCode(QStringLiteral("WIN-1"));
        line->setCostOfGoods(D(amount));
        line->setSalePrice(D(amount));
        EXPECT_TRUE(save());
        return made;
    }

    // The viewer's dictionary for the bundle's initial page, with the providers' entries.
    QVariantMap mergeObject(const std::shared_ptr<MCReportWrapper> &wrapper) const
    {
        const QString shared = QDir(reportsFolder()).filePath(QStringLiteral("shared"));
        // The keys the viewer supplies: the bundle's initial action, an empty query, base URL and
        // resources from the bundle's original path, the retainer as the selection, and the shared
        // resources folder beside the bundles.
        QVariantMap object {
            {QStringLiteral("action"), wrapper->webViewInitialAction()},
            {QStringLiteral("query"), QVariantMap()},
            {QStringLiteral("baseURL"), QUrl::fromLocalFile(wrapper->originalPath()).toString()},
            {QStringLiteral("resources"), wrapper->originalPath()},
            {QStringLiteral("selectedObjects"), QVariantList {KVC::wrap(retainer)}},
            {QStringLiteral("sharedResourcesURL"), QUrl::fromLocalFile(shared).toString()},
            {QStringLiteral("sharedResourcesPath"), shared},
        };
        // The providers add their own entries, such as timeframe, defaults and today, as
        // TheHookGivesPagesTheReportsPeriodAndList shows.
        zvbrAddReportDataProviders(object, wrapper);
        return object;
    }

    QString merged(const QString &bundleName, QString *error)
    {
        const QString path = QDir(reportsFolder()).filePath(bundleName);
        auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0, error);
        if (!wrapper)
            return {};
        // mergeObject reads originalPath for baseURL and resources, so it must be set before the
        // object is built.
        wrapper->setOriginalPath(path);
        QFile file(QDir(path).filePath(wrapper->webViewFilenameForAction(wrapper->webViewInitialAction())));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return {};
        }
        const QVariantMap object = mergeObject(wrapper);
        MiscMergeTemplate mergeTemplate;
        mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
        // Partials are loaded through the loader the merge operation builds for this object, as
        // the viewer's merge does.
        mergeTemplate.setPartialLoader(ZVBRMergeOperation::partialLoaderForMergeObject(object));
        if (!mergeTemplate.parseString(QString::fromUtf8(file.readAll()))) {
            *error = mergeTemplate.errorString();
            return {};
        }
        MiscMergeEngine engine(&mergeTemplate);
        const QString result = engine.executeWithObject(object);
        *error = engine.errorString();
        return result;
    }

    // The same page merged as the report viewer merges it: by a merge operation on a worker,
    // over a context of its own. Empty when the merge failed.
    QString mergedOnAWorker(const QString &bundleName)
    {
        const QString path = QDir(reportsFolder()).filePath(bundleName);
        // Unlike merged, failures here give no message, only an empty result.
        auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0);
        if (!wrapper)
            return {};
        wrapper->setOriginalPath(path);
        QFile file(QDir(path).filePath(wrapper->webViewFilenameForAction(wrapper->webViewInitialAction())));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QVariantMap object = mergeObject(wrapper);
        // The worker's merge receives the database's context under objectContext; without one, a
        // merge off the window thread reads no records.
        object.insert(QStringLiteral("objectContext"), QVariant::fromValue(&db->context()));
        // Empty until the callback runs, which tells "no result yet" apart from an empty page.
        std::optional<QString> result;
        // The callback writes into result by reference; this holds because pool.waitForDone runs
        // before the function returns.
        auto operation = std::make_shared<ZVBRMergeOperation>(object, QString::fromUtf8(file.readAll()),
                                                              [&result](const QString &html) { result = html; });
        QThreadPool pool;
        ZVBRMergeOperation::enqueue(&pool, operation);
        QDeadlineTimer deadline(TestDeadline::EventMs);
        while (!result && !deadline.hasExpired()) {
            // Finished is read before events are processed, so a result posted just before the
            // operation finished is still delivered in this same pass before the loop stops.
            const bool finished = operation->isFinished();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (finished)
                break; // its result, if any, was posted before it finished
        }
        // The pool's threads are joined before the result and the operation go out of scope.
        pool.waitForDone();
        // Gives an empty string when no result arrived before the deadline.
        return result.value_or(QString());
    }

    // A fixed UTC time that the fake clock returns as now throughout each test.
    const QDateTime now = QDateTime(QDate(2026, 6, 15), QTime(9, 0), QTimeZone::utc());
    FakeClock clock;
    std::shared_ptr<ZVBRRetainerPayment> retainer;
};

TEST_F(ReportPages, EveryShippedPageMergesOverDemoData)
{
    // The list filter's choice and the period, as the extended viewer stores them.
    ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setDictionary(
        {{QStringLiteral("timeframeMode"), 4}, {QStringLiteral("startDate"), now.addDays(-30)},
         {QStringLiteral("endDate"), now.addDays(1)}, {QStringLiteral("sourceListID"), 0}},
        QStringLiteral("ZVKFReportDefaults_sales-summary")));

    const struct
    {
        const char *bundle;
        QStringList expected;
    } pages[] = {
        {"Aged Debtors.zvwreport", {"<h1>Aged Debtors</h1>", "INV-1001", "INV-1002", "daylite://Command=ShowObject&amp;Entity=Estimate&amp;ID="}},
        {"Aged Creditors.zvwreport", {"<h1>Aged Creditors</h1>", "Kitchen windows"}},
        {"Sales Summary.zvwreport", {"<h1>Sales Summary</h1>", "INV-1001", "2 invoice(s)"}},
        {"Project Status.zvwreport", {"<h1>Project Status</h1>", "1 project(s)"}},
        {"Won Quote Lines.zvwreport", {"<h1>Won Quote Lines</h1>", "Q-2001", "WIN-1"}},
        {"Supplier Order Lines Due.zvwreport", {"<h1>Supplier Order Lines Due</h1>", "GLASS-6MM"}},
        {"Retainer Payment.zvwreport", {"<h1>Retainer Payment</h1>", "INV-1001", "Unallocated"}},
    };
    // A bundle added to the resources without a line in the table fails this count.
    QStringList shipped = QDir(reportsFolder()).entryList({QStringLiteral("*.zvwreport")}, QDir::Dirs);
    EXPECT_EQ(shipped.size(), int(std::size(pages))) << "every shipped page is merged here";
    for (const auto &page : pages) {
        QString error;
        const QString html = merged(QString::fromLatin1(page.bundle), &error);
        EXPECT_TRUE(error.isEmpty()) << page.bundle << ": " << error.toStdString();
        for (const QString &text : page.expected)
            EXPECT_TRUE(html.contains(text)) << page.bundle << " lacks " << text.toStdString();
        // No "{{" may remain, so every tag in each page was merged.
        EXPECT_FALSE(html.contains(QStringLiteral("{{"))) << page.bundle;
    }
}

// In German the Won Quote Lines and Supplier Order Lines Due pages printed units as "1234.5"
// among German figures. Every shipped page merged in de_DE shows no number in the plain
// decimal form: each figure goes through the locale's formatter.
TEST_F(ReportPages, EveryShippedPagePrintsItsFiguresInTheLocalesForm)
{
    // Gives every line item 1234.5 units, so any page that prints units has a figure with a
    // fraction.
    for (const auto &object : db->context().objectsForEntityNamed(QStringLiteral("LineItem"))) {
        auto line = ZVBRLineItem::initWithLineItem(std::dynamic_pointer_cast<GWLineItem>(object));
        ASSERT_TRUE(line);
        line->setUnits(D("1234.5"));
    }
    ASSERT_TRUE(save());
    // The same period for each of the four pages that read stored defaults.
    for (const char *report : {"sales-summary", "won-quote-lines", "supplier-order-lines-due", "project-status"})
        ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setDictionary(
            {{QStringLiteral("timeframeMode"), 4}, {QStringLiteral("startDate"), now.addDays(-30)},
             {QStringLiteral("endDate"), now.addDays(1)}, {QStringLiteral("sourceListID"), 0}},
            QStringLiteral("ZVKFReportDefaults_") + QLatin1String(report)));
    // The previous default locale is restored at the end; no fatal assertion sits between the two
    // setDefault calls, so the restore always runs.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A number of the plain decimal form; German dates (15.06.26) and grouped figures
    // (1.234,50) are not.
    const QRegularExpression plainDecimal(QStringLiteral("(?<![\\d.,])\\d+\\.\\d+(?![\\d.,])"));
    for (const QString &bundle : QDir(reportsFolder()).entryList({QStringLiteral("*.zvwreport")}, QDir::Dirs)) {
        SCOPED_TRACE(bundle.toStdString());
        QString error;
        const QString html = merged(bundle, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Only the visible text is checked, so numbers inside tags or attributes do not count.
        const QString shown = QTextDocumentFragment::fromHtml(html).toPlainText();
        // A whole number grouped in threes (2.469) is German, not a plain decimal.
        const QRegularExpression germanGrouped(QStringLiteral("^\\d{1,3}(\\.\\d{3})+$"));
        QStringList plain;
        for (auto it = plainDecimal.globalMatch(shown); it.hasNext();) {
            const QString figure = it.next().captured();
            if (!germanGrouped.match(figure).hasMatch())
                plain << figure;
        }
        EXPECT_TRUE(plain.isEmpty()) << plain.join(QStringLiteral(", ")).toStdString() << " in\n" << shown.toStdString();
        // The two pages that show units must print the 1234.5 units in the German form.
        if (bundle.startsWith(QLatin1String("Won Quote")) || bundle.startsWith(QLatin1String("Supplier Order"))) {
            EXPECT_TRUE(shown.contains(QStringLiteral("1.234,5"))) << shown.toStdString();
        }
    }
    QLocale::setDefault(before);
}

// Every shipped page that shows a table offers it for export in the page itself: "Export CSV..."
// saves it where the user says, "Export Spreadsheet..." opens the spreadsheet export dialog,
// which saves it too; each file holds the table's heading and its rows.
TEST_F(ReportPages, EveryShippedTableExportsFromItsPageAsCSVAndAsASpreadsheet)
{
    // The month of the sample documents.
    const QVariantMap period {{QStringLiteral("timeframeMode"), 4}, {QStringLiteral("startDate"), now.addDays(-7)},
                              {QStringLiteral("endDate"), now.addDays(-7)}, {QStringLiteral("sourceListID"), 0}};
    for (const char *report : {"sales-summary", "won-quote-lines", "supplier-order-lines-due"})
        ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setDictionary(
            period, QStringLiteral("ZVKFReportDefaults_") + QLatin1String(report)));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The spreadsheet dialog saves into the temporary folder, given as a file URL ending in a
    // slash.
    ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setString(QUrl::fromLocalFile(folder.path()).toString() + QLatin1Char('/'),
                                                        QString::fromLatin1(ZVKFExportSpreadsheetDialog::DirectoryKey)));

    // Every shipped bundle, so the viewer can load each by its unique URL name.
    QList<std::shared_ptr<MCReportWrapper>> wrappers;
    for (const QString &bundle : QDir(reportsFolder()).entryList({QStringLiteral("*.zvwreport")}, QDir::Dirs)) {
        const QString path = QDir(reportsFolder()).filePath(bundle);
        auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0);
        ASSERT_TRUE(wrapper) << bundle.toStdString();
        wrapper->setOriginalPath(path);
        wrappers.append(wrapper);
    }
    // The global reports screen's viewer, which gives pages the plug-in's "zenvika".
    auto viewer = std::make_shared<ZVBRExtendedReportViewController>();
    viewer->setReportWrappers(wrappers);
    // The retainer is selected so the retainer page has rows to export.
    viewer->setSelectedObjects({KVC::wrap(retainer)});
    viewer->view()->resize(1000, 700);
    viewer->view()->show();
    const auto ask = [&](const QString &script) { return TestSupport::askPage(*viewer->webView(), script); };
    // A click is sent once: a question left unanswered on a busy machine is asked again, and a
    // second click would export twice.
    const auto click = [&](const QString &selector) {
        viewer->webView()->evaluateScript(QStringLiteral("document.querySelector('%1').click()").arg(selector));
    };

    const struct
    {
        const char *name;
        QString heading; // the first cell of the table's heading
        QString row;     // a cell of a row
    } pages[] = {
        {"aged-debtors", QStringLiteral("Customer"), QStringLiteral("INV-1001")},
        {"aged-creditors", QStringLiteral("Supplier"), QStringLiteral("Kitchen windows")},
        {"sales-summary", QStringLiteral("Date"), QStringLiteral("INV-1001")},
        {"project-status", QStringLiteral("Project"), QStringLiteral("1 project(s)")},
        {"won-quote-lines", QStringLiteral("Date"), QStringLiteral("Q-2001")},
        {"supplier-order-lines-due", QStringLiteral("Due"), QStringLiteral("GLASS-6MM")},
        {"retainer-payment", QStringLiteral("Date"), QStringLiteral("INV-1001")},
    };
    EXPECT_EQ(wrappers.size(), qsizetype(std::size(pages))) << "every shipped page shows a table";
    for (const auto &page : pages) {
        SCOPED_TRACE(page.name);
        // Both spies exist before the load starts, so neither the merge nor the web view's load
        // finishing can be missed.
        QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
        QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
        viewer->loadReportWithUniqueURLName(QLatin1String(page.name));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !merged.isEmpty() && !loaded.isEmpty(); }, TestDeadline::EventMs));
        // Waits until the spreadsheet button is present, enabled and not inside a hidden element,
        // which means the page has finished building its table.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return ask(QStringLiteral("(function () { var b = document.querySelector('[data-export-as=spreadsheet]');"
                                      " return !!b && !b.disabled && !b.closest('[hidden]'); })()"))
                .toBool();
        }, TestDeadline::EventMs)) << "the page offers its table for export";
        // The page title is captured here because the spreadsheet file is named after it.
        const QString shownTitle = ask(QStringLiteral("document.title")).toString();

        // CSV: the save panel, then the file. Nothing else is asked of the user.
        const QString csvPath = folder.filePath(QLatin1String(page.name) + QStringLiteral(".csv"));
        // Answers the save panel with csvPath and records each question the export asks.
        ScriptedInteraction script;
        script.saveAs(csvPath);
        click(QStringLiteral("[data-export-as=csv]"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(csvPath); }, TestDeadline::EventMs));
        ASSERT_EQ(script.questions().size(), 1);
        EXPECT_EQ(script.questions().at(0).savePanel.allowedTypes, QStringList {QStringLiteral("csv")});
        // Read back with ';' as the delimiter and fields sanitized.
        const auto read = zvbrArrayWithContentsOfDelimitedURL(QUrl::fromLocalFile(csvPath),
                                                              ZVBRCSVParser::SanitizesFields, u';');
        ASSERT_TRUE(read);
        const QVariantList csvRows = *read;
        // At least a heading row and one data row.
        ASSERT_GT(csvRows.size(), 1);
        EXPECT_EQ(csvRows.first().toStringList().value(0), page.heading);
        bool rowFound = false;
        for (const QVariant &row : csvRows)
            rowFound = rowFound || row.toStringList().join(QLatin1Char('|')).contains(page.row);
        EXPECT_TRUE(rowFound) << page.row.toStdString();

        // The spreadsheet: the dialog, Excel, Save.
        click(QStringLiteral("[data-export-as=spreadsheet]"));
        QWidget *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // The sheet's own window: the viewer's window holds it too, as its child.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *popup = window->findChild<QComboBox *>(QStringLiteral("documentTypePopup"));
                if (popup && popup->isVisible())
                    dialog = popup->window();
            }
            return dialog != nullptr;
        }, TestDeadline::EventMs)) << "the spreadsheet export dialog opens";
        // The type pop-up is looked up again inside the dialog that was found.
        auto *type = dialog->findChild<QComboBox *>(QStringLiteral("documentTypePopup"));
        // The type is picked by its visible text, and the test fails if it is not offered.
        const int excel = type->findText(QStringLiteral("Excel"));
        ASSERT_GE(excel, 0);
        type->setCurrentIndex(excel);
        // setCurrentIndex does not emit activated, so the signal a user's choice would give is
        // emitted by hand.
        emit type->activated(excel);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameField"));
        EXPECT_EQ(name->text(), shownTitle + QStringLiteral(".xls")) << "named after the page";
        const QPointer<QWidget> shown(dialog); // it may go once closed
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        // EXPECT rather than ASSERT, so the saved file is still checked even if the dialog stays
        // open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, TestDeadline::EventMs));
        QFile sheet(folder.filePath(shownTitle + QStringLiteral(".xls")));
        ASSERT_TRUE(sheet.open(QIODevice::ReadOnly)) << sheet.fileName().toStdString();
        // The .xls file holds HTML: the heading must be a cell's whole text, and the row text is
        // looked for HTML-escaped.
        const QString html = QString::fromUtf8(sheet.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral(">%1<").arg(page.heading))) << html.left(2000).toStdString();
        EXPECT_TRUE(html.contains(page.row.toHtmlEscaped())) << html.left(4000).toStdString();
    }
    // Merges still running are waited for before the viewer is destroyed.
    viewer->waitForMergeOperations();
}

// Dates read in the user's own form sort by the day they name, not by their text ("1/2/26" is
// the first of February in en_AU, after "10/1/26"); amounts and quantities by their value
// ("1.125" units before "2"); and what is exported is the order shown. Every sortable column of
// every shipped page, in languages whose dates read in different orders.
TEST_F(ReportPages, SortableColumnsSortByTheValuesTheyShowAndExportInThatOrder)
{
    // Listed out of order: by day, D-1 to D-5.
    const struct
    {
        const char *tag;
        QDate day;
        const char *amount;
        const char *units;
    } records[] = {
        {"D-4", QDate(2026, 2, 3), "99", "10"},
        {"D-1", QDate(2026, 1, 2), "1200", "1.125"},
        {"D-5", QDate(2026, 3, 1), "5", "0.5"},
        {"D-2", QDate(2026, 1, 10), "10000", "2"},
        {"D-3", QDate(2026, 2, 1), "350.50", "3"},
    };
    // Noon UTC keeps the calendar day the same in any zone within twelve hours of UTC.
    const auto atNoon = [](const QDate &day) { return QDateTime(day, QTime(12, 0), QTimeZone::utc()); };
    for (const auto &record : records) {
        // Makes one document for the record's day, numbered and coded by number, with one line of
        // the given units at the given price.
        const auto make = [&](unsigned type, const QString &number, const char *units, const char *price) {
            auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
            estimate->setCreateDate(atNoon(record.day));
            estimate->setName(QStringLiteral("Sorting"));
            estimate->setOpportunity(db->opportunity);
            EXPECT_TRUE(save());
            auto made = ZVBRDocument::initWithEstimate(estimate);
            made->setDocumentTypeCode(type);
            made->setPrimaryContact(db->organization);
            made->setBillingContact(db->organization);
            made->setDueDate(atNoon(record.day));
            made->setEstimateNumber(number);
            auto line = ZVBRLineItem::createCustomLineItemForDocument(made);
            line->setTaxID(QVariant());
            line->setIdCode(number);
            line->setUnits(D(units));
            line->setCostOfGoods(D(price));
            line->setSalePrice(D(price));
            EXPECT_TRUE(save());
            return made;
        };
        // Invoices carry the record's amount on one unit; quotes and supplier orders carry its
        // units at a price of 1.
        make(ZVBRDocument::Invoice, QStringLiteral("INV-") + QLatin1String(record.tag), "1", record.amount);
        make(ZVBRDocument::Quote, QStringLiteral("Q-") + QLatin1String(record.tag), record.units, "1")
            ->setStatusString(QStringLiteral("won"));
        make(ZVBRDocument::SupplierOrder, QStringLiteral("SO-") + QLatin1String(record.tag), record.units, "1");
        ASSERT_TRUE(save());
    }
    // The quarter of those days.
    const QVariantMap period {{QStringLiteral("timeframeMode"), 5},
                              {QStringLiteral("startDate"), atNoon(QDate(2026, 1, 1))},
                              {QStringLiteral("endDate"), atNoon(QDate(2026, 3, 31))},
                              {QStringLiteral("sourceListID"), 0}};
    for (const char *report : {"sales-summary", "won-quote-lines", "supplier-order-lines-due"})
        ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setDictionary(
            period, QStringLiteral("ZVKFReportDefaults_") + QLatin1String(report)));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    QList<std::shared_ptr<MCReportWrapper>> wrappers;
    QStringList sortablePages;
    for (const QString &bundle : QDir(reportsFolder()).entryList({QStringLiteral("*.zvwreport")}, QDir::Dirs)) {
        const QString path = QDir(reportsFolder()).filePath(bundle);
        auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0);
        ASSERT_TRUE(wrapper) << bundle.toStdString();
        wrapper->setOriginalPath(path);
        wrappers.append(wrapper);
        // A page counts as sortable when its initial page text contains "sortable".
        QFile page(QDir(path).filePath(wrapper->webViewFilenameForAction(wrapper->webViewInitialAction())));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        if (page.readAll().contains("sortable"))
            sortablePages.append(wrapper->uniqueURLName());
    }
    auto viewer = std::make_shared<ZVBRExtendedReportViewController>();
    viewer->setReportWrappers(wrappers);
    viewer->view()->resize(1000, 700);
    viewer->view()->show();
    const auto ask = [&](const QString &script) { return TestSupport::askPage(*viewer->webView(), script); };
    // Clicks the heading of a column of the page's sortable table; the page's rows after it:
    // per row its cells' "data-sort" values ("" where none) and texts.
    const auto sortBy = [&](int column) {
        viewer->webView()->evaluateScript(QStringLiteral(
            "(function () { var t = document.querySelector('table.sortable');"
            " t.tHead.rows[t.tHead.rows.length - 1].cells[%1].click(); })()").arg(column));
        const QVariantList rows = ask(QStringLiteral(
            "Array.prototype.map.call(document.querySelector('table.sortable').tBodies[0].rows, function (row) {"
            " return Array.prototype.map.call(row.cells, function (cell) {"
            "  return [cell.getAttribute('data-sort') || '', cell.textContent.trim()]; }); })")).toList();
        return rows;
    };
    // Part 0 is a cell's data-sort value and part 1 its text.
    const auto cellOf = [](const QVariant &row, int column, int part) {
        return row.toList().value(column).toList().value(part).toString();
    };
    // Each page's column whose texts name the rows, and the orders the rows take.
    const struct
    {
        const char *page;
        int names;
        QList<std::pair<int, QStringList>> orders; // column, names in ascending order
    } expected[] = {
        {"sales-summary", 1, {{0, {"INV-D-1", "INV-D-2", "INV-D-3", "INV-D-4", "INV-D-5"}},
                              {5, {"INV-D-5", "INV-D-4", "INV-D-3", "INV-D-1", "INV-D-2"}}}},
        {"won-quote-lines", 1, {{0, {"Q-D-1", "Q-D-2", "Q-D-3", "Q-D-4", "Q-D-5"}},
                                {5, {"Q-D-5", "Q-D-1", "Q-D-2", "Q-D-3", "Q-D-4"}}}},
        {"supplier-order-lines-due", 3, {{0, {"SO-D-1", "SO-D-2", "SO-D-3", "SO-D-4", "SO-D-5"}},
                                         {4, {"SO-D-5", "SO-D-1", "SO-D-2", "SO-D-3", "SO-D-4"}}}},
    };
    // Four pages are sortable, but only three have named orders; the fourth is checked by the
    // pairwise rule alone.
    EXPECT_EQ(sortablePages.size(), 4) << sortablePages.join(' ').toStdString();

    const QLocale original;
    for (const char *language : {"en_AU", "en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QLatin1String(language)));
        for (const QString &name : std::as_const(sortablePages)) {
            SCOPED_TRACE(std::string(language) + " " + name.toStdString());
            QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
            QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
            viewer->loadReportWithUniqueURLName(name);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !merged.isEmpty() && !loaded.isEmpty(); }, TestDeadline::EventMs));
            const int columns = ask(QStringLiteral("(function () { var t = document.querySelector('table.sortable');"
                                                   " return t ? t.tHead.rows[t.tHead.rows.length - 1].cells.length : 0; })()"))
                                    .toInt();
            ASSERT_GT(columns, 0) << "the page shows its table";
            for (int column = 0; column < columns; ++column) {
                SCOPED_TRACE(column);
                for (const bool descending : {false, true}) {
                    const QVariantList rows = sortBy(column);
                    ASSERT_FALSE(rows.isEmpty());
                    // A column with values sorts by them: days by their day, figures by their value.
                    for (qsizetype i = 1; i < rows.size(); ++i) {
                        const QString before = cellOf(rows.at(i - 1), column, 0);
                        const QString after = cellOf(rows.at(i), column, 0);
                        if (before.isEmpty() || after.isEmpty())
                            continue;
                        const auto x = Decimal::fromString(before);
                        const auto y = Decimal::fromString(after);
                        const bool inOrder = x && y ? (descending ? !(*x < *y) : !(*y < *x))
                                                    : (descending ? before >= after : before <= after);
                        EXPECT_TRUE(inOrder) << (descending ? "descending: " : "ascending: ")
                                             << before.toStdString() << " then " << after.toStdString() << " ("
                                             << cellOf(rows.at(i - 1), column, 1).toStdString() << ", "
                                             << cellOf(rows.at(i), column, 1).toStdString() << ")";
                    }
                    for (const auto &page : expected) {
                        if (name != QLatin1String(page.page))
                            continue;
                        for (const auto &[sorted, names] : page.orders) {
                            if (sorted != column)
                                continue;
                            QStringList shown;
                            // The texts of the page's naming column, in the order shown, against
                            // the expected names, which are reversed for descending.
                            for (const QVariant &row : rows)
                                shown.append(cellOf(row, page.names, 1));
                            QStringList wanted = names;
                            if (descending)
                                std::reverse(wanted.begin(), wanted.end());
                            EXPECT_EQ(shown, wanted) << (descending ? "descending" : "ascending") << " as shown: "
                                                     << [&] {
                                                            QStringList texts;
                                                            for (const QVariant &row : rows)
                                                                texts.append(cellOf(row, column, 1));
                                                            return texts.join(QLatin1String(", ")).toStdString();
                                                        }();
                        }
                    }
                }
            }
        }

        // The export writes the rows in the order shown: the sales summary by date, latest first.
        SCOPED_TRACE(std::string(language) + " export");
        QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
        QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
        viewer->loadReportWithUniqueURLName(QStringLiteral("sales-summary"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !merged.isEmpty() && !loaded.isEmpty(); }, TestDeadline::EventMs));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return ask(QStringLiteral("(function () { var b = document.querySelector('[data-export-as=csv]');"
                                      " return !!b && !b.disabled && !b.closest('[hidden]'); })()"))
                .toBool();
        }, TestDeadline::EventMs)) << "the page offers its table for export";
        // Two clicks: the first sorts the freshly loaded page ascending, the second descending, so
        // the export should list the latest invoice first.
        sortBy(0);
        sortBy(0);
        const QString csvPath = folder.filePath(QLatin1String(language) + QStringLiteral(".csv"));
        ScriptedInteraction script;
        script.saveAs(csvPath);
        viewer->webView()->evaluateScript(QStringLiteral("document.querySelector('[data-export-as=csv]').click()"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(csvPath); }, TestDeadline::EventMs));
        const auto read = zvbrArrayWithContentsOfDelimitedURL(QUrl::fromLocalFile(csvPath),
                                                              ZVBRCSVParser::SanitizesFields, u';');
        ASSERT_TRUE(read);
        QStringList exported;
        for (const QVariant &row : *read) {
            // Column 1 holds the invoice number; heading and other rows are skipped by the "INV-"
            // prefix.
            const QString number = row.toStringList().value(1);
            if (number.startsWith(QLatin1String("INV-")))
                exported.append(number);
        }
        EXPECT_EQ(exported, (QStringList {"INV-D-5", "INV-D-4", "INV-D-3", "INV-D-2", "INV-D-1"}));
    }
    QLocale::setDefault(original);
    viewer->waitForMergeOperations();
}

TEST_F(ReportPages, PagesWithoutDataSayWhy)
{
    // A period with nothing in it.
    ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setDictionary(
        {{QStringLiteral("timeframeMode"), 1}, {QStringLiteral("startDate"), now.addYears(-5)},
         {QStringLiteral("endDate"), now.addYears(-5).addDays(3)}},
        QStringLiteral("ZVKFReportDefaults_won-quote-lines")));
    QString error;
    // The page marks its empty state with class "empty" instead of an empty table.
    EXPECT_TRUE(merged(QStringLiteral("Won Quote Lines.zvwreport"), &error).contains(QStringLiteral("class=\"empty\"")));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(ReportPages, PicturesOfMergedPages)
{
    for (const QString &name : {QStringLiteral("Aged Debtors"), QStringLiteral("Retainer Payment")}) {
        QString error;
        const QString html = merged(name + QStringLiteral(".zvwreport"), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QTextBrowser browser;
        // The browser looks up shared resources in the bundles' shared folder, so pictures
        // referenced there are drawn.
        browser.setSearchPaths({QDir(reportsFolder()).filePath(QStringLiteral("shared"))});
        browser.resize(900, 420);
        browser.setHtml(html);
        // Spaces in the name become dashes, so "Retainer Payment" is saved as
        // "ReportPage-Retainer-Payment".
        TestSupport::saveScreenshot(&browser, QStringLiteral("ReportPage-") + QString(name).replace(' ', '-'));
    }
}

TEST_F(ReportPages, TheHookGivesPagesTheReportsPeriodAndList)
{
    const QString path = QDir(reportsFolder()).filePath(QStringLiteral("Won Quote Lines.zvwreport"));
    auto needsPeriod = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0);
    ASSERT_TRUE(needsPeriod);

    // Never opened: a report that needs a period gets the last 14 days, in free mode.
    QVariantMap object;
    // Only the providers' entries are added to the empty object.
    zvbrAddReportDataProviders(object, needsPeriod);
    QVariantMap timeframe = object.value(QStringLiteral("timeframe")).toMap();
    EXPECT_EQ(timeframe.value(QStringLiteral("mode")).toLongLong(), 1);
    EXPECT_TRUE(timeframe.value(QStringLiteral("hasTimeframe")).toBool());
    EXPECT_EQ(timeframe.value(QStringLiteral("startDate")).toDateTime().toLocalTime().date(), now.addDays(-14).toLocalTime().date());
    EXPECT_EQ(timeframe.value(QStringLiteral("endDate")).toDateTime().toLocalTime().date(), now.toLocalTime().date());
    // The period ends at the last millisecond of today, local time.
    EXPECT_EQ(timeframe.value(QStringLiteral("endDate")).toDateTime().toLocalTime().time(), QTime(23, 59, 59, 999));
    EXPECT_EQ(timeframe.value(QStringLiteral("sourceListID")).toLongLong(), 0);
    // Today is the fake clock's now.
    EXPECT_EQ(object.value(QStringLiteral("today")).toDateTime(), now);
    EXPECT_FALSE(object.value(QStringLiteral("primaryCurrencyCode")).toString().isEmpty());

    // What the viewer stored: dates as they come (here seconds since 2001) and the list.
    auto listFilter = MCReportWrapper::reportWrapperWithURL(
        QUrl::fromLocalFile(QDir(reportsFolder()).filePath(QStringLiteral("Project Status.zvwreport"))), 0);
    ASSERT_TRUE(listFilter);
    // The start is stored as a number of seconds, and the provider turns it back into the day
    // three days before now.
    ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setDictionary(
        {{QStringLiteral("timeframeMode"), 0},
         {QStringLiteral("startDate"),
          ReferenceDate::secondsFromDate(CalendarDay::startOf(CalendarDay::dayOf(now).addDays(-3)))},
         {QStringLiteral("sourceListID"), 42}},
        QStringLiteral("ZVKFReportDefaults_") + listFilter->uniqueURLName()));
    object.clear();
    zvbrAddReportDataProviders(object, listFilter);
    timeframe = object.value(QStringLiteral("timeframe")).toMap();
    EXPECT_EQ(timeframe.value(QStringLiteral("mode")).toLongLong(), 0);
    // Mode 0 gives a timeframe marked as absent, while its dates and list are still passed on.
    EXPECT_FALSE(timeframe.value(QStringLiteral("hasTimeframe")).toBool());
    EXPECT_EQ(timeframe.value(QStringLiteral("startDate")).toDateTime().toLocalTime().date(),
              CalendarDay::dayOf(now).addDays(-3));
    EXPECT_EQ(timeframe.value(QStringLiteral("sourceListID")).toLongLong(), 42);
    // The stored dictionary is also exposed to pages as defaults.
    EXPECT_EQ(object.value(QStringLiteral("defaults")).toMap().value(QStringLiteral("sourceListID")).toLongLong(), 42);
}

TEST_F(ReportPages, TheRetainerPageWithoutARetainerSaysSo)
{
    const QString path = QDir(reportsFolder()).filePath(QStringLiteral("Retainer Payment.zvwreport"));
    auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0);
    ASSERT_TRUE(wrapper);
    QFile file(QDir(path).filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    MiscMergeTemplate mergeTemplate;
    // The template is parsed once and executed once for each selection below.
    mergeTemplate.setPartialLoader(ZVBRMergeOperation::partialLoaderForMergeObject(mergeObject(wrapper)));
    ASSERT_TRUE(mergeTemplate.parseString(QString::fromUtf8(file.readAll()))) << mergeTemplate.errorString().toStdString();
    // An empty selection and an estimate, which is not a retainer, must both produce the prompt.
    for (const QVariant &selected : {QVariant(QVariantList()), QVariant(QVariantList {KVC::wrap(db->estimate)})}) {
        QVariantMap object {{QStringLiteral("selectedObjects"), selected}};
        zvbrAddReportDataProviders(object, wrapper);
        MiscMergeEngine engine(&mergeTemplate);
        const QString html = engine.executeWithObject(object);
        EXPECT_TRUE(engine.errorString().isEmpty()) << engine.errorString().toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("Select a retainer"))) << html.toStdString();
    }
}

// The viewer merges on its workers, each over a context of its own: every shipped page reads
// its data there and comes out as it does when merged on the window thread.
TEST_F(ReportPages, PagesMergedOnAWorkerEqualTheWindowThreadsMerge)
{
    ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setDictionary(
        {{QStringLiteral("timeframeMode"), 4}, {QStringLiteral("startDate"), now.addDays(-30)},
         {QStringLiteral("endDate"), now.addDays(1)}, {QStringLiteral("sourceListID"), 0}},
        QStringLiteral("ZVKFReportDefaults_sales-summary")));
    const QStringList shipped = QDir(reportsFolder()).entryList({QStringLiteral("*.zvwreport")}, QDir::Dirs);
    ASSERT_FALSE(shipped.isEmpty());
    for (const QString &bundle : shipped) {
        QString error;
        // The window-thread merge must succeed first, so the worker's result is compared with a
        // good page.
        const QString onWindowThread = merged(bundle, &error);
        ASSERT_TRUE(error.isEmpty()) << bundle.toStdString() << ": " << error.toStdString();
        const QString onWorker = mergedOnAWorker(bundle);
        EXPECT_FALSE(onWorker.isEmpty()) << bundle.toStdString();
        EXPECT_EQ(onWorker, onWindowThread) << bundle.toStdString();
    }
}

// A data function that reads for long holds up its merge, not the window: it runs on the
// merging thread, and the window thread's event loop keeps turning meanwhile.
TEST_F(ReportPages, DataFunctionsReadOnTheMergingThreadWhileTheWindowKeepsTurning)
{
    struct Seen
    {
        QSemaphore windowTurned;
        std::atomic<bool> offWindowThread {false};
        std::atomic<bool> waited {false};
    };
    // Shared so the queued call and the probe share one state with the test.
    auto seen = std::make_shared<Seen>();
    // Runs while a data function reads. It records whether it runs off the window thread, posts a
    // release to the window thread's queue and waits for it. The wait succeeds only if the
    // window's event loop handled the queued call while the read was held up.
    zvbrSetReportDataProviderProbe([seen](const QString &) {
        seen->offWindowThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [seen] { seen->windowTurned.release(); },
                                  Qt::QueuedConnection);
        seen->waited = seen->windowTurned.tryAcquire(1, TestDeadline::EventMs);
    });
    const QString onWorker = mergedOnAWorker(QStringLiteral("Aged Debtors.zvwreport"));
    // The probe is removed before the window-thread merge below; there it would wait on the very
    // event loop it blocks, until the deadline.
    zvbrSetReportDataProviderProbe(nullptr);
    EXPECT_TRUE(seen->offWindowThread);
    EXPECT_TRUE(seen->waited) << "the window's event loop ran while the data function read";
    QString error;
    // Holding the worker up does not change what it produces.
    EXPECT_EQ(onWorker, merged(QStringLiteral("Aged Debtors.zvwreport"), &error));
}

// Off the window thread a data function reads only through a context of that thread's own:
// a merge there without one fails rather than read the window thread's records.
TEST_F(ReportPages, AMergeOffTheWindowThreadWithoutAContextReadsNoRecords)
{
    MiscMergeTemplate mergeTemplate;
    // Calls a data function and a helper with an empty object, so no context is supplied.
    ASSERT_TRUE(mergeTemplate.parseString(
        QStringLiteral("{{#each agedDebtorsReportData() as group}}{{group.key}}{{/each}}{{ageKeyForDays(3)}}")));
    QString html;
    QString error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        MiscMergeEngine engine(&mergeTemplate);
        html = engine.executeWithObject(QVariantMap());
        error = engine.errorString();
    }));
    thread->start();
    QDeadlineTimer deadline(TestDeadline::EventMs);
    // Events are processed while waiting, in case the merge posts to the window thread.
    while (!thread->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(thread->wait(TestDeadline::EventMs));
    EXPECT_TRUE(error.contains(QStringLiteral("agedDebtorsReportData"))) << error.toStdString();
    // No aged-debtor group key appears in the output, so no records were read.
    EXPECT_FALSE(html.contains(QStringLiteral("Unlinked")));
}

// An invoice of 1 JPY at 1000 to the dollar (nothing in AUD), JPY then without a rate: the
// pages that sum in the primary currency show the yen beside their figures, never as AUD nor
// left out.
TEST_F(ReportPages, AmountsWithoutARateShowBesideThePrimaryFigures)
{
    ASSERT_TRUE(ZVBRHelper::mcUserDefaults()->setDictionary(
        {{QStringLiteral("timeframeMode"), 4},
         {QStringLiteral("startDate"), now.addDays(-30)},
         {QStringLiteral("endDate"), now.addDays(1)},
         {QStringLiteral("sourceListID"), 0}},
        QStringLiteral("ZVKFReportDefaults_sales-summary")));
    // The invoice is made while the yen has a rate of 1000, and the rate is removed afterwards, so
    // the pages merge a JPY amount with no rate.
    auto yen = ZVBRCurrency::currencyWithCode(QStringLiteral("JPY"));
    yen->setActive(true);
    ASSERT_TRUE(yen->setRate(D("1000")));
    ASSERT_TRUE(yen->saveChanges());
    auto invoice = document(ZVBRDocument::Invoice, "1", 10);
    ASSERT_TRUE(invoice->setCurrencyCode(QStringLiteral("JPY")));
    invoice->lineItems().first()->setSalePrice(D("1"));
    invoice->setEstimateNumber(QStringLiteral("INV-YEN"));
    ASSERT_TRUE(save());
    ASSERT_TRUE(yen->setRate(std::nullopt));
    ASSERT_TRUE(yen->saveChanges());

    // The yen amount as the pages print it beside a primary figure: " + " and 1 formatted for JPY,
    // HTML-escaped.
    const QString beside = QStringLiteral(" + ")
        + ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(QStringLiteral("JPY"))
              .stringFromNumber(D("1"))
              .toHtmlEscaped();
    for (const char *bundle : {"Aged Debtors.zvwreport", "Sales Summary.zvwreport"}) {
        QString error;
        const QString html = merged(QString::fromLatin1(bundle), &error);
        EXPECT_TRUE(error.isEmpty()) << bundle << ": " << error.toStdString();
        EXPECT_TRUE(html.contains("INV-YEN")) << bundle;
        // In the customer's row (Aged Debtors) and in the total's line.
        EXPECT_GE(html.count(beside), 1) << bundle << " shows no yen beside a figure";
        // The text must end the last cell of the table footer's total row.
        EXPECT_TRUE(html.contains(beside + "</td>\n</tr>\n</tfoot>")) << bundle << ": the total";
    }
}
