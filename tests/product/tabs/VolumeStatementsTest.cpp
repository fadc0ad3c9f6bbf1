#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "TestDatabase.h"
#include "VolumeData.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentSummaryViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjectiveDocumentsModel.h"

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
        {"aged debtors", [&] { ASSERT_FALSE(ZVBRLocalHelper::agedDebtorsReportData().isEmpty()); }},
        {"sales summary",
         [&] { ASSERT_GE(ZVBRLocalHelper::salesSummaryDataWithSourceListID(QVariant(), start, end).size(), 10); }},
    };

    QString error;
    ASSERT_EQ(VolumeData::addDocuments(context(), job, ZVBRDocument::Invoice, 10, 1, start, &error).size(), 10)
        << error.toStdString();
    QList<qint64> forTen;
    for (const Screen &screen : screens)
        forTen << statementsOf(screen.open);

    ASSERT_EQ(VolumeData::addDocuments(context(), job, ZVBRDocument::Invoice, 990, 1, day(10), &error).size(), 990)
        << error.toStdString();
    for (qsizetype i = 0; i < screens.size(); ++i)
        EXPECT_EQ(statementsOf(screens.at(i).open), forTen.at(i)) << screens.at(i).name;
}

} // namespace
