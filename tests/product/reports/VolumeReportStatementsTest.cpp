#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "KeyValueCoding.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "ReferenceDate.h"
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
    // supplier order due a month after it was made; and, as in years of a business's records,
    // a party of its own (an organisation or a person) that its quote, order and a second
    // invoice name, and documents of several lines.
    void addJobs(int count, int firstDay)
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
            const auto invoices = VolumeData::addDocuments(context(), job, ZVBRDocument::Invoice, 1, 1, created, &error);
            ASSERT_EQ(invoices.size(), 1) << error.toStdString();
            // Billed to the retainer's party in its currency, so that the retainer pays it.
            invoices.first()->setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
            invoices.first()->setBillingContact(db->organization);
            ASSERT_TRUE(ZVBRPayment::createPaymentForDocument(invoices.first(), retainer));
            ASSERT_EQ(VolumeData::addDocuments(context(), job, ZVBRDocument::Invoice, 1, LinesPerDocument, created,
                                               &error, party)
                          .size(),
                      1)
                << error.toStdString();
            const auto quotes = VolumeData::addDocuments(context(), job, ZVBRDocument::Quote, 1, LinesPerDocument,
                                                         created, &error, party);
            ASSERT_EQ(quotes.size(), 1) << error.toStdString();
            quotes.first()->setStatusString(QStringLiteral("won"));
            // A quote not won: its lines are no line of the won quotes' page.
            ASSERT_EQ(VolumeData::addDocuments(context(), job, ZVBRDocument::Quote, 1, LinesPerDocument, created,
                                               &error, party)
                          .size(),
                      1)
                << error.toStdString();
            ASSERT_EQ(VolumeData::addDocuments(context(), job, ZVBRDocument::SupplierOrder, 1, LinesPerDocument,
                                               created, &error, party)
                          .size(),
                      1)
                << error.toStdString();
        }
        save();
    }

    static constexpr int LinesPerDocument = 3;

    qint64 statementsOf(const std::function<void()> &open)
    {
        return VolumeData::statementsOfSecondRun(context(), open);
    }

    // A page's text merged as the viewer merges it.
    static QString mergedPage(const QString &text, const QVariantMap &object)
    {
        MiscMergeTemplate mergeTemplate;
        mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
        EXPECT_TRUE(mergeTemplate.parseString(text));
        MiscMergeEngine engine(&mergeTemplate);
        const QString merged = engine.executeWithObject(object);
        EXPECT_TRUE(engine.errorString().isEmpty()) << engine.errorString().toStdString();
        return merged;
    }

    // The retainer's page data as a page merges it: one text per payment drawn from it.
    QString retainerPage() const
    {
        return mergedPage(QStringLiteral("{{#with retainerPaymentReportData(selectedObjects) as retainer}}"
                                         "{{#each retainer.allocations as allocation}}{{allocation.document.documentNumber}} "
                                         "{{allocation.amountString}};{{/each}}{{/with}}"),
                          {{QStringLiteral("selectedObjects"), QVariantList{KVC::wrap(retainer)}}});
    }

    // A page of lines or invoices over the period, one text a row ending in ";".
    static QString periodPage(const char *rows, const QDateTime &start, const QDateTime &end)
    {
        return mergedPage(QString::fromLatin1(rows), {{QStringLiteral("start"), start}, {QStringLiteral("end"), end}});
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
         [&] {
             ASSERT_GE(periodPage("{{#each wonQuoteLineItemsDataWithStartDate(start, end) as row}}{{row.documentNumber}} "
                                  "{{row.customerName}} {{row.objective.name}} {{row.idCode}} {{row.units}};{{/each}}",
                                  start, end)
                           .count(QLatin1Char(';')),
                       10 * LinesPerDocument);
         }},
        {"supplier order lines due",
         [&] {
             ASSERT_GE(periodPage("{{#each supplierOrderLineItemsDataWithStartDate(start, end) as row}}"
                                  "{{row.supplierName}} {{row.objectiveName}} {{row.idCode}} {{row.units}} "
                                  "{{row.pendingQuantity}};{{/each}}",
                                  start, end)
                           .count(QLatin1Char(';')),
                       10 * LinesPerDocument);
         }},
        {"sales summary",
         [&] {
             ASSERT_GE(periodPage("{{#each salesSummaryDataWithSourceListID(0, start, end) as invoice}}"
                                  "{{invoice.documentNumber}} {{invoice.contact.name}} {{invoice.objective.name}} "
                                  "{{invoice.totalString}} {{invoice.outstandingBalanceString}} "
                                  "{{invoice.totalInPrimaryCurrency}};{{/each}}",
                                  start, end)
                           .count(QLatin1Char(';')),
                       20);
         }},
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
