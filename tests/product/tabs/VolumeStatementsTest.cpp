#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "TestDatabase.h"
#include "VolumeData.h"
#include "ZVBRDocument.h"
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
#include <QTimeZone>
#include <functional>

// A screen's cost follows what it shows, not what the database holds: opening it over 10
// and over 1,000 matching records sends the same number of SQL statements (what it reads
// per record, it reads for the whole list at once).

namespace {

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
};

// Every other invoice is paid (a payment and an allocation each) and the job has as many
// timed activities as invoices, a third of them billed.
TEST_F(VolumeStatementsTest, ScreensSendTheSameStatementsForTenAndAThousandDocuments)
{
    addCurrency("USD", "0.65");
    const auto job = db->opportunity;
    const QDateTime start = day(0);
    const QDateTime end = day(2000);
    struct Screen
    {
        const char *name;
        std::function<void()> open;
    };
    const QList<Screen> screens{
        {"job documents tab",
         [&] {
             ZVBRObjectiveDocumentsModel model;
             model.setDocuments(ZVBRDocument::documentsForOpportunity(job));
             ASSERT_GE(model.rowCount(), 10);
         }},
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
        {"job finance tab",
         [&] {
             auto tab = ZVBRIncomingPaymentSummaryViewController::initWithBridgingObject(
                 ZVBRObjective::objectiveForObject(job));
             tab->view()->resize(1000, 520);
             tab->view()->show();
             // Each invoice and the allocations of those paid.
             ASSERT_GE(tab->financialTable()->tableData().size(), 15);
             tab->view()->grab();
             QCoreApplication::processEvents();
         }},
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

} // namespace
