#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "TestDatabase.h"
#include "VolumeData.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRActivitySummaryViewController.h"
#include "ZVBRDocumentSummaryViewController.h"
#include "ZVBRFinancialTableViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveActivitiesViewController.h"
#include "ZVBRObjectiveDocumentsModel.h"
#include "ZVBRPaymentSummaryViewController.h"
#include "ZVBRUnbilledActivitiesViewController.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <functional>

// A screen's cost follows what it shows, not what the database holds: opening it over 10
// and over 1,000 matching records sends the same number of SQL statements (what it reads
// per record, it reads for the whole list at once).

namespace {

struct Screen
{
    const char *name;
    std::function<void()> open;
};

class VolumeStatementsTest : public PartiesFixture
{
protected:
    qint64 statementsOf(const std::function<void()> &open)
    {
        return VolumeData::statementsOfSecondRun(context(), open);
    }
    static QDateTime day(int d)
    {
        return QDateTime(QDate(2030, 1, 1), QTime(9, 0), QTimeZone::utc()).addDays(d);
    }
    // The job's documents tab filled; its row count.
    static int documentsTabRows(const std::shared_ptr<GWOpportunity> &job)
    {
        ZVBRObjectiveDocumentsModel model;
        model.setDocuments(ZVBRDocument::documentsForOpportunity(job));
        return model.rowCount();
    }
    // A finance tab of the job shown and its first page drawn, then what the draw held let
    // go; its table's row count.
    template<class Tab>
    static qsizetype financeTabRows(const std::shared_ptr<GWOpportunity> &job)
    {
        auto tab = Tab::initWithBridgingObject(ZVBRObjective::objectiveForObject(job));
        tab->view()->resize(1000, 520);
        tab->view()->show();
        const qsizetype rows = tab->financialTable()->tableData().size();
        tab->view()->grab();
        QCoreApplication::processEvents();
        return rows;
    }
};

// Every other invoice is paid (a payment and an allocation each) and the job has as many
// timed activities as invoices, a third of them billed.
TEST_F(VolumeStatementsTest, ScreensSendTheSameStatementsForTenAndAThousandDocuments)
{
    addCurrency("USD", "0.65");
    const auto job = db->opportunity;
    const QDateTime start = day(0);
    const QDateTime end = day(2000);
    const QList<Screen> screens{
        {"job documents tab", [&] { ASSERT_GE(documentsTabRows(job), 10); }},
        {"document summary",
         [&] {
             ZVBRDocumentSummaryViewController summary(ZVBRDocument::Invoice);
             summary.setTimeframeStartDate(start, end);
             summary.view()->resize(900, 400);
             summary.refreshTableData();
             ASSERT_GE(summary.tableData().size(), 10);
             // Its first page drawn, then what the draw held let go.
             summary.view()->grab();
             QCoreApplication::processEvents();
         }},
        // Each invoice and the allocations of those paid.
        {"job finance tab",
         [&] { ASSERT_GE(financeTabRows<ZVBRIncomingPaymentSummaryViewController>(job), 15); }},
        {"job activities tab",
         [&] {
             auto tab = ZVBRObjectiveActivitiesViewController::initWithBridgingObject(
                 ZVBRObjective::objectiveForObject(job));
             tab->view()->resize(860, 440);
             tab->view()->show();
             ASSERT_GE(tab->tableData().size(), 10);
             tab->view()->grab();
             QCoreApplication::processEvents();
         }},
        // The side bars read on a worker: here as their workers read, through a context of
        // this thread's own.
        {"activity summary",
         [&] {
             const std::atomic<bool> cancelled {false};
             ZVBRObjectContextScope scope(&context());
             const auto rows = ZVBRActivitySummaryViewController::readRows(context(), cancelled, start, end, false);
             ASSERT_GE(rows.size(), 10);
         }},
        {"unbilled activities",
         [&] {
             const std::atomic<bool> cancelled {false};
             ZVBRObjectContextScope scope(&context());
             ASSERT_FALSE(ZVBRUnbilledActivitiesViewController::readRows(context(), cancelled).isEmpty());
         }},
        {"aged debtors", [&] { ASSERT_FALSE(ZVBRLocalHelper::agedDebtorsReportData().isEmpty()); }},
        {"sales summary",
         [&] { ASSERT_GE(ZVBRLocalHelper::salesSummaryDataWithSourceListID(QVariant(), start, end).size(), 10); }},
    };

    QString error;
    auto add = [&](int count, const QDateTime &first) {
        const auto invoices = VolumeData::addDocuments(context(), job, ZVBRDocument::Invoice, count, 1, first, &error);
        ASSERT_EQ(invoices.size(), count) << error.toStdString();
        // Each billed to a customer of its own, as the documents of a year are.
        QList<std::shared_ptr<GWOrganization>> customers;
        for (const auto &invoice : invoices) {
            customers << context().create<GWOrganization>(QStringLiteral("Organization"));
            customers.last()->setName(QStringLiteral("Customer of %1").arg(invoice->name()));
        }
        save();
        for (qsizetype i = 0; i < invoices.size(); ++i) {
            invoices.at(i)->setPrimaryContact(customers.at(i));
            invoices.at(i)->setBillingContact(customers.at(i));
        }
        save();
        // Every other one paid, so that the aged debtors have some to show.
        QList<std::shared_ptr<ZVBRDocument>> paid;
        for (qsizetype i = 0; i < invoices.size(); i += 2)
            paid << invoices.at(i);
        // A sent or paid invoice keeps the taxes it went out with; an unpaid draft follows the
        // live default tax on a line without a tax of its own, which a screen reads once for
        // all its rows. Each batch holds such a line, so that the ten show every kind of row
        // the thousand do and the read is not taken for growth.
        const auto draft
            = std::find_if(invoices.cbegin(), invoices.cend(), [&](const auto &invoice) {
                  return !paid.contains(invoice) && !invoice->keepsTaxRates()
                      && !invoice->lineItems().isEmpty();
              });
        ASSERT_NE(draft, invoices.cend()) << "no unpaid draft among the invoices made";
        (*draft)->lineItems().constFirst()->setTaxID(QVariant());
        save();
        ASSERT_FALSE((*draft)->lineItems().constFirst()->storedTaxID().isValid());
        // An unpaid invoice in another currency owes at today's rate while a draft, which a
        // screen reads once, and at the rates its lines went out with once sent, which are
        // worked out from its lines: each batch holds one of each.
        ASSERT_TRUE((*draft)->setCurrencyCode(QStringLiteral("USD")));
        save();
        ASSERT_FALSE((*draft)->keepsTaxRates());
        const auto foreign
            = std::find_if(invoices.cbegin(), invoices.cend(), [&](const auto &invoice) {
                  return !paid.contains(invoice) && invoice != *draft
                      && !invoice->lineItems().isEmpty();
              });
        ASSERT_NE(foreign, invoices.cend()) << "no other unpaid invoice among the invoices made";
        ASSERT_TRUE((*foreign)->setCurrencyCode(QStringLiteral("USD")));
        (*foreign)->setStatusString(QStringLiteral("sent"));
        save();
        ASSERT_TRUE((*foreign)->keepsTaxRates());
        ASSERT_TRUE(VolumeData::payInFull(paid, &error)) << error.toStdString();
        ASSERT_TRUE(VolumeData::addActivities(context(), job, count, first, &error)) << error.toStdString();
    };
    add(10, start);
    QList<qint64> forTen;
    for (const Screen &screen : screens)
        forTen << statementsOf(screen.open);

    add(990, day(10));
    for (qsizetype i = 0; i < screens.size(); ++i)
        EXPECT_EQ(statementsOf(screens.at(i).open), forTen.at(i)) << screens.at(i).name;
}

// A supplier order names its job only in its data row, so the job's tabs look for the rows
// naming the job: by its exact ID, not by text that merely contains it (job 1 is not job 10,
// 21 or 100, whose orders there are ever more of as the database grows).
TEST_F(VolumeStatementsTest, JobTabsFindTheirSupplierOrdersByTheExactJobWhateverOtherJobsHold)
{
    const auto job = db->opportunity;
    const QString jobID = QString::number(job->opportunityID().toLongLong());
    QString error;
    const auto own = VolumeData::addDocuments(context(), job, ZVBRDocument::SupplierOrder, 4, 1, day(0), &error,
                                               db->organization);
    ASSERT_EQ(own.size(), 4) << error.toStdString();
    ASSERT_TRUE(VolumeData::payInFull({own.at(0), own.at(2)}, &error)) << error.toStdString();
    auto documentsOfJob = [&] {
        QSet<qint64> ids;
        for (const auto &document : ZVBRDocument::documentsForOpportunity(job))
            ids.insert(document->estimateID().toLongLong());
        return ids;
    };
    // The job's own documents and its new orders, before any other job exists.
    const QSet<qint64> jobDocuments = documentsOfJob();
    for (const auto &order : own)
        ASSERT_TRUE(jobDocuments.contains(order->estimateID().toLongLong()));
    const QList<Screen> screens{
        {"job documents tab", [&] { ASSERT_EQ(documentsTabRows(job), jobDocuments.size()); }},
        // Each order and the allocations of those paid.
        {"job supplier finance tab",
         [&] { ASSERT_GE(financeTabRows<ZVBROutgoingPaymentSummaryViewController>(job), own.size() + 2); }},
        {"job finance tab", [&] { financeTabRows<ZVBRIncomingPaymentSummaryViewController>(job); }},
    };

    // Other jobs with a paid supplier order each; the IDs of many hold the job's ID as text.
    qsizetype lookalikes = 0;
    auto addJobs = [&](int count) {
        QList<std::shared_ptr<ZVBRDocument>> orders;
        for (int i = 0; i < count; ++i) {
            auto other = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
            other->setName(QStringLiteral("Other job %1").arg(i));
            save();
            if (QString::number(other->opportunityID().toLongLong()).contains(jobID))
                ++lookalikes;
            orders += VolumeData::addDocuments(context(), other, ZVBRDocument::SupplierOrder, 1, 1, day(i), &error,
                                               db->organization);
        }
        ASSERT_EQ(orders.size(), count) << error.toStdString();
        ASSERT_TRUE(VolumeData::payInFull(orders, &error)) << error.toStdString();
    };
    addJobs(10);
    ASSERT_EQ(documentsOfJob(), jobDocuments);
    QList<qint64> forTen;
    for (const Screen &screen : screens)
        forTen << statementsOf(screen.open);

    addJobs(990);
    ASSERT_GE(lookalikes, 10) << "job " << jobID.toStdString();
    EXPECT_EQ(documentsOfJob(), jobDocuments);
    for (qsizetype i = 0; i < screens.size(); ++i)
        EXPECT_EQ(statementsOf(screens.at(i).open), forTen.at(i)) << screens.at(i).name;
}

} // namespace
