#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "KeyValueCoding.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "ReferenceDate.h"
#include "SqlStore.h"
#include "TestDatabase.h"
#include "VolumeData.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPayment.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRRetainerPayment.h"

#include <QTimeZone>
#include <functional>

// The report pages' data costs about the same number of SQL statements for 10 and for 1,000
// matching records (jobs, projects, quotes, supplier orders, a retainer's payments): what a
// page needs per record it reads a batch of a thousand at a time (a few statements a batch).

namespace {

class VolumeReportStatementsTest : public PartiesFixture
{
protected:
    static constexpr qint64 BatchAllowance = 8;

    static QDateTime day(int d) { return QDateTime(QDate(2030, 1, 1), QTime(9, 0), QTimeZone::utc()).addDays(d); }

    // `count` jobs, each with a project, an invoice paid from the retainer, a won quote and a
    // supplier order due a month after it was made.
    void addJobs(int count, int firstDay)
    {
        QString error;
        for (int i = 0; i < count; ++i) {
            auto job = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
            job->setName(QStringLiteral("Job %1").arg(firstDay + i));
            auto project = context().create<GWProject>(QStringLiteral("Project"));
            project->setName(QStringLiteral("Project %1").arg(firstDay + i));
            project->setOpportunity(job);
            const QDateTime created = day(firstDay + i);
            const auto invoices = VolumeData::addDocuments(context(), job, ZVBRDocument::Invoice, 1, 1, created, &error);
            ASSERT_EQ(invoices.size(), 1) << error.toStdString();
            // Billed to the retainer's party in its currency, so that the retainer pays it.
            invoices.first()->setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
            invoices.first()->setBillingContact(db->organization);
            ASSERT_TRUE(ZVBRPayment::createPaymentForDocument(invoices.first(), retainer));
            const auto quotes = VolumeData::addDocuments(context(), job, ZVBRDocument::Quote, 1, 1, created, &error);
            ASSERT_EQ(quotes.size(), 1) << error.toStdString();
            quotes.first()->setStatusString(QStringLiteral("won"));
            ASSERT_EQ(VolumeData::addDocuments(context(), job, ZVBRDocument::SupplierOrder, 1, 1, created, &error).size(), 1)
                << error.toStdString();
        }
        save();
    }

    qint64 statementsOf(const std::function<void()> &open)
    {
        return VolumeData::statementsOfSecondRun(context(), open);
    }

    // The first run: what a page writes while it is read counts too.
    qint64 statementsOfFirstRun(const std::function<void()> &open)
    {
        SqlStore &store = context().store();
        store.setCountsStatements(true);
        open();
        const qint64 statements = store.statementCount();
        store.setCountsStatements(false);
        return statements;
    }

    // The retainer's page data as a page merges it: one text per payment drawn from it.
    QString retainerPage() const
    {
        MiscMergeTemplate mergeTemplate;
        mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
        EXPECT_TRUE(mergeTemplate.parseString(QStringLiteral(
            "{{#with retainerPaymentReportData(selectedObjects) as retainer}}"
            "{{#each retainer.allocations as allocation}}{{allocation.document.documentNumber}} "
            "{{allocation.amountString}};{{/each}}{{/with}}")));
        MiscMergeEngine engine(&mergeTemplate);
        const QString merged
            = engine.executeWithObject(QVariantMap{{QStringLiteral("selectedObjects"), QVariantList{KVC::wrap(retainer)}}});
        EXPECT_TRUE(engine.errorString().isEmpty()) << engine.errorString().toStdString();
        return merged;
    }

    // Jobs of the shape years of a business's records have: each with a project and a party of
    // its own (an organisation or a person) that its documents name, an invoice, a won quote, a
    // quote not won and a supplier order, each of several lines; every tenth project holds a
    // retainer of its party that paid part of the job's invoice.
    void addJobsWithParties(int count, int firstDay)
    {
        QString error;
        for (int i = 0; i < count; ++i) {
            const int serial = firstDay + i;
            auto job = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
            job->setName(QStringLiteral("Job %1").arg(serial));
            auto project = context().create<GWProject>(QStringLiteral("Project"));
            project->setName(QStringLiteral("Project %1").arg(serial));
            project->setOpportunity(job);
            std::shared_ptr<DLPObject> party;
            if (serial % 2 == 0) {
                auto organization = context().create<GWOrganization>(QStringLiteral("Organization"));
                organization->setName(QStringLiteral("Organisation %1").arg(serial));
                party = organization;
            } else {
                auto person = context().create<GWContact>(QStringLiteral("Contact"));
                person->setName(QStringLiteral("Person %1").arg(serial));
                party = person;
            }
            save();
            const QDateTime created = day(serial);
            bool won = false;
            std::shared_ptr<ZVBRDocument> invoice;
            for (const unsigned type : {unsigned(ZVBRDocument::Invoice), unsigned(ZVBRDocument::Quote),
                                        unsigned(ZVBRDocument::Quote), unsigned(ZVBRDocument::SupplierOrder)}) {
                const auto made = VolumeData::addDocuments(context(), job, type, 1, LinesPerDocument, created, &error, party);
                ASSERT_EQ(made.size(), 1) << error.toStdString();
                if (type == ZVBRDocument::Invoice)
                    invoice = made.first();
                if (type == ZVBRDocument::Quote && !won) {
                    made.first()->setStatusString(QStringLiteral("won"));
                    won = true;
                }
            }
            if (serial % 10 == 0) {
                // The retainer pays part of the job's invoice, which stays outstanding.
                auto held = ZVBRRetainerPayment::createRetainerPaymentForContact(party, project);
                ASSERT_TRUE(held);
                held->setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
                held->setPaymentAmount(dec("25"));
                ASSERT_TRUE(held->saveChanges());
                invoice->setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
                ASSERT_TRUE(ZVBRPayment::createPaymentForDocument(invoice, held));
                ASSERT_GT(invoice->outstandingBalance(), Decimal()) << invoice->estimateNumber().toStdString();
                ASSERT_EQ(held->paymentIDs().size(), 1);
            }
        }
        save();
    }

    static constexpr int LinesPerDocument = 3;

    // A page's text merged as the viewer merges it, over a period.
    static QString periodPage(const char *text, const QDateTime &start, const QDateTime &end)
    {
        MiscMergeTemplate mergeTemplate;
        mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
        EXPECT_TRUE(mergeTemplate.parseString(QString::fromLatin1(text)));
        MiscMergeEngine engine(&mergeTemplate);
        const QString merged
            = engine.executeWithObject(QVariantMap{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}});
        EXPECT_TRUE(engine.errorString().isEmpty()) << engine.errorString().toStdString();
        return merged;
    }

    std::shared_ptr<ZVBRRetainerPayment> retainer;
};

TEST_F(VolumeReportStatementsTest, ReportPagesSendTheSameStatementsForTenAndAThousandRecords)
{
    zvbrRegisterReportDataProviders();
    retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, nullptr);
    ASSERT_TRUE(retainer);
    retainer->setPaymentAmount(dec("100000000"));
    ASSERT_TRUE(retainer->saveChanges());
    const QDateTime start = day(-1);
    const QDateTime end = day(2000);
    struct Page
    {
        const char *name;
        std::function<void()> open;
    };
    const QList<Page> pages{
        {"project status", [&] { ASSERT_GE(ZVBRLocalHelper::projectStatusDataWithSourceListID(0).size(), 10); }},
        {"won quote lines",
         [&] { ASSERT_GE(ZVBRLocalHelper::wonQuoteLineItemsDataWithStartDate(start, end).size(), 10); }},
        {"supplier order lines due",
         [&] { ASSERT_GE(ZVBRLocalHelper::supplierOrderLineItemsDataWithStartDate(start, end).size(), 10); }},
        {"sales summary",
         [&] { ASSERT_GE(ZVBRLocalHelper::salesSummaryDataWithSourceListID(QVariant(), start, end).size(), 10); }},
        {"aged creditors", [&] { ASSERT_GE(ZVBRLocalHelper::agedCreditorsReportData().size(), 1); }},
        {"retainer payment", [&] { ASSERT_GE(retainerPage().count(QLatin1Char(';')), 10); }},
    };

    addJobs(10, 0);
    QList<qint64> forTen;
    for (const Page &page : pages)
        forTen << statementsOf(page.open);

    addJobs(990, 10);
    for (qsizetype i = 0; i < pages.size(); ++i)
        EXPECT_LE(statementsOf(pages.at(i).open), forTen.at(i) + BatchAllowance) << pages.at(i).name;
}

// A job whose currency was never chosen gets the primary one stored when it is first read, as
// its details would store it. The project status reads every job's currency: the first page
// over jobs nobody has opened yet stores them all in one write, not one job at a time.
TEST_F(VolumeReportStatementsTest, ProjectStatusStoresTheCurrencyOfUnopenedJobsAtOnce)
{
    retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, nullptr);
    ASSERT_TRUE(retainer);
    retainer->setPaymentAmount(dec("100000000"));
    ASSERT_TRUE(retainer->saveChanges());
    auto page = [] { ASSERT_GE(ZVBRLocalHelper::projectStatusDataWithSourceListID(0).size(), 10); };

    addJobs(10, 0);
    const qint64 forTen = statementsOfFirstRun(page);
    addJobs(990, 10);
    EXPECT_LE(statementsOfFirstRun(page), forTen + BatchAllowance);

    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    for (const auto &project : context().objects<GWProject>(QStringLiteral("Project"))) {
        if (const auto job = project->opportunity()) {
            ASSERT_EQ(zvbrObjectData(*job).value(QStringLiteral("salesCurrencyCode")).toString(), primary)
                << job->name().toStdString();
        }
    }
}

// The pages of lines, of invoices, of projects and of aged balances as the viewer merges them,
// over jobs whose documents name parties of their own and have several lines: each row's
// party, the lines of the listed documents only and the payments drawn on the projects'
// retainers are read a batch at a time.
TEST_F(VolumeReportStatementsTest, LineAndInvoicePagesSendTheSameStatementsForTenAndAThousandJobsWithParties)
{
    zvbrRegisterReportDataProviders();
    const QDateTime start = day(-1);
    const QDateTime end = day(2000);
    struct Page
    {
        const char *name;
        const char *text;
    };
    const QList<Page> pages{
        {"won quote lines",
         "{{#each wonQuoteLineItemsDataWithStartDate(start, end) as row}}{{row.documentNumber}} {{row.customerName}} "
         "{{row.objective.name}} {{row.idCode}} {{row.units}};{{/each}}"},
        {"supplier order lines due",
         "{{#each supplierOrderLineItemsDataWithStartDate(start, end) as row}}{{row.supplierName}} "
         "{{row.objectiveName}} {{row.idCode}} {{row.units}} {{row.pendingQuantity}};{{/each}}"},
        {"sales summary",
         "{{#each salesSummaryDataWithSourceListID(0, start, end) as invoice}}{{invoice.documentNumber}} "
         "{{invoice.contact.name}} {{invoice.objective.name}} {{invoice.totalString}} "
         "{{invoice.outstandingBalanceString}} {{invoice.totalInPrimaryCurrency}};{{/each}}"},
        {"project status",
         "{{#each projectStatusDataWithSourceListID(0) as row}}{{row.project.name}} {{row.totalWonQuotesString}} "
         "{{row.totalInvoicedString}} {{row.totalOutstandingString}} {{row.totalRetainerAmountString}} "
         "{{row.totalRetainerBalanceString}} {{row.overallBalanceString}} {{row.nativeOverallBalanceString}};{{/each}}"},
        {"aged creditors",
         "{{#each agedCreditorsReportData() as group}}{{group.contactName}} {{group.0-30}} {{group.balance}}:"
         "{{#each group.invoices as document}}{{document.documentNumber}} {{document.name}} {{document.dueDate}} "
         "{{document.currencyCode}} {{document.outstandingBalanceString}};{{/each}}{{/each}}"},
        {"aged debtors",
         "{{#each agedDebtorsReportData() as group}}{{group.contactName}} {{group.0-30}} {{group.balance}}:"
         "{{#each group.invoices as document}}{{document.documentNumber}} {{document.name}} {{document.dueDate}} "
         "{{document.currencyCode}} {{document.outstandingBalanceString}};{{/each}}{{/each}}"},
    };
    const QList<int> rowsPerJob{LinesPerDocument, LinesPerDocument, 1, 1, 1, 1};
    // The sample records' own rows (its project, its invoices) come before the jobs'.
    QList<qsizetype> sampleRows;
    for (const Page &page : pages)
        sampleRows << periodPage(page.text, start, end).count(QLatin1Char(';'));
    auto statementsOfPages = [&](int jobs) {
        QList<qint64> statements;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            statements << statementsOf([&] {
                EXPECT_EQ(periodPage(pages.at(i).text, start, end).count(QLatin1Char(';')),
                          sampleRows.at(i) + jobs * rowsPerJob.at(i))
                    << pages.at(i).name;
            });
        }
        return statements;
    };

    addJobsWithParties(10, 0);
    const QList<qint64> forTen = statementsOfPages(10);
    addJobsWithParties(990, 10);
    const QList<qint64> forThousand = statementsOfPages(1000);
    for (qsizetype i = 0; i < pages.size(); ++i)
        EXPECT_LE(forThousand.at(i), forTen.at(i) + BatchAllowance) << pages.at(i).name;
}

// The aged pages as the viewer merges them (groups, and a row per document) over documents of
// every kind the data holds: billed to people and to organisations or to no one, in the
// primary currency and in another, some with a plan of instalments, some paid.
TEST_F(VolumeReportStatementsTest, AgedPagesSendTheSameStatementsForTenAndAThousandDocuments)
{
    zvbrRegisterReportDataProviders();
    addCurrency("USD", "0.65");
    auto agedPage = [](const char *function) {
        MiscMergeTemplate mergeTemplate;
        mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
        EXPECT_TRUE(mergeTemplate.parseString(
            QStringLiteral("{{#each %1() as group}}{{group.contactName}} {{group.balance}}:"
                           "{{#each group.invoices as invoice}}{{invoice.documentNumber}} "
                           "{{invoice.outstandingBalanceString}} {{invoice.objective.name}};{{/each}}{{/each}}")
                .arg(QLatin1String(function))));
        MiscMergeEngine engine(&mergeTemplate);
        const QString merged = engine.executeWithObject(QVariantMap());
        EXPECT_TRUE(engine.errorString().isEmpty()) << engine.errorString().toStdString();
        return merged;
    };
    const QList<std::pair<const char *, unsigned>> pages{
        {"agedDebtorsReportData", ZVBRDocument::Invoice},
        {"agedCreditorsReportData", ZVBRDocument::SupplierOrder},
    };
    int serial = 0;
    auto add = [&](int count) {
        QString error;
        for (const auto &[function, type] : pages) {
            QList<std::shared_ptr<ZVBRDocument>> paid;
            for (int i = 0; i < count; ++i, ++serial) {
                auto job = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
                job->setName(QStringLiteral("Job %1").arg(serial));
                std::shared_ptr<DLPObject> party;
                if (serial % 3 == 0) {
                    auto organization = context().create<GWOrganization>(QStringLiteral("Organization"));
                    organization->setName(QStringLiteral("Organisation %1").arg(serial));
                    party = organization;
                } else if (serial % 3 == 1) {
                    auto person = context().create<GWContact>(QStringLiteral("Contact"));
                    person->setName(QStringLiteral("Person %1").arg(serial));
                    party = person;
                }
                save();
                const auto made = VolumeData::addDocuments(context(), job, type, 1, 2, day(serial % 200), &error, party);
                ASSERT_EQ(made.size(), 1) << error.toStdString();
                const auto &document = made.first();
                document->setCurrencyCode(serial % 4 == 0 ? QStringLiteral("USD") : ZVBRCurrency::primaryCurrencyCode());
                if (serial % 5 == 0) {
                    const Decimal half = document->total() / Decimal(2);
                    document->setPaymentPlanData(
                        {QVariantMap{{QStringLiteral("date"), ReferenceDate::wholeSecondsFromDate(day(serial % 200))},
                                     {QStringLiteral("amount"), toVariant(half)}},
                         QVariantMap{{QStringLiteral("date"), ReferenceDate::wholeSecondsFromDate(day(serial % 200 + 30))},
                                     {QStringLiteral("amount"), toVariant(half)}}});
                }
                if (party && serial % 7 == 0)
                    paid << document;
            }
            save();
            ASSERT_TRUE(VolumeData::payInFull(paid, &error)) << error.toStdString();
        }
    };
    add(10);
    QList<qint64> forTen;
    for (const auto &page : pages)
        forTen << statementsOf([&] { ASSERT_GE(agedPage(page.first).count(QLatin1Char(';')), 5); });

    add(990);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        EXPECT_LE(statementsOf([&] { ASSERT_GE(agedPage(pages.at(i).first).count(QLatin1Char(';')), 500); }),
                  forTen.at(i) + BatchAllowance)
            << pages.at(i).first;
    }
}

} // namespace
