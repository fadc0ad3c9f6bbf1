#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "KeyValueCoding.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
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

} // namespace
