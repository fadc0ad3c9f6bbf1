#include "ProductTestSupport.h"

#include "DLPObjectContext.h"
#include "DemoData.h"
#include "FakeClock.h"
#include "GWOpportunity.h"
#include "ScriptedInteraction.h"
#include "TestDatabase.h"
#include "ZVBRDemoRecords.h"
#include "ZVBRDemoSettings.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRPayment.h"
#include "ZVBRProductService.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRStocktake.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRTimedActivity.h"
#include "ZVBRWarehouse.h"

#include <QTimeZone>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

// Test names and messages show the day the program starts on.
inline void PrintTo(const QDate &date, std::ostream *out)
{
    *out << date.toString(Qt::ISODate).toStdString();
}

namespace {

using Documents = QList<std::shared_ptr<ZVBRDocument>>;

// The program's own demo database, signed in the first time: the plug-in records
// its demo settings and records, as at a real first start.
class DemoRecords : public ::testing::TestWithParam<QDate>
{
protected:
    void SetUp() override
    {
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
        db = std::make_unique<TestDatabase>(TestDatabase::Contents::UserOnly);
        QString error;
        ASSERT_TRUE(DemoData::populate(db->context(), &error, DemoData::Purpose::Showcase)) << error.toStdString();
        plugin = makePlugin();
        plugin->setObjectContext(&db->context());
        ASSERT_TRUE(ZVBRDemoSettings::recordIfDemoDatabase());
        ASSERT_TRUE(ZVBRDemoRecords::areWanted());
        plugin->updateUserRights();
        EXPECT_TRUE(ZVBRDemoRecords::record());
        plugin->updateUserRights();
    }
    void TearDown() override
    {
        plugin->setObjectContext(nullptr);
        plugin.reset();
        db.reset();
        QLocale::setDefault(m_savedLocale);
    }

    static Documents ofType(unsigned type) { return ZVBRDocument::documentsForDocumentType(type); }
    static bool any(const Documents &documents, const std::function<bool(ZVBRDocument &)> &test)
    {
        return std::any_of(documents.begin(), documents.end(), [&](const auto &document) { return test(*document); });
    }
    static bool anyLine(const Documents &documents, const std::function<bool(ZVBRLineItem &)> &test)
    {
        return any(documents, [&](ZVBRDocument &document) {
            const auto lines = document.lineItems();
            return std::any_of(lines.begin(), lines.end(), [&](const auto &line) { return test(*line); });
        });
    }

    FakeClock clock {QDateTime(GetParam(), QTime(9, 0), QTimeZone::utc())};
    ScriptedInteraction interaction;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ZVDayliteBidrell> plugin;

private:
    QLocale m_savedLocale;
};

} // namespace

// Each side-bar item and report page, and each module of the plug-in, has something to show.
TEST_P(DemoRecords, EveryModuleHasDataOnTheFirstStart)
{
    EXPECT_TRUE(interaction.alerts().isEmpty()) << "made without asking anything";
    const auto warehouses = ZVBRWarehouse::activeWarehouses();
    ASSERT_GE(warehouses.size(), 2);
    const QVariant workshop = QVariant::fromValue(*warehouses.at(0)->warehouseID());
    const QVariant store = QVariant::fromValue(*warehouses.at(1)->warehouseID());
    const auto products = ZVBRProductService::allProductServices();
    const auto timedActivities = ZVBRTimedActivity::timedActivities();
    const auto invoices = ofType(ZVBRDocument::Invoice);
    const QDate today = clock.now().toLocalTime().date();
    const auto windowsJob = db->context()
                                .objects<GWOpportunity>(QStringLiteral("Opportunity"), QStringLiteral("name == $name"),
                                                        {{QStringLiteral("name"),
                                                          QLatin1String(ZVBRDemoRecords::WindowsJobName)}})
                                .value(0);
    ASSERT_TRUE(windowsJob);

    const struct
    {
        const char *what;
        std::function<bool()> shown;
    } cases[] = {
        {"stock control on", [&] { return plugin->stockControlEnabled(); }},
        {"suppliers named by their category",
         [&] {
             const QVariant chosen = ZVBRLocalHelper::supplierCategoryID();
             const auto category = db->context().objectForEntityNamed(QStringLiteral("Category"), chosen);
             return category && category->valueForKey(QStringLiteral("name")) == DemoData::supplierCategoryName();
         }},
        {"stock at both warehouses with shelf locations",
         [&] {
             return std::any_of(products.begin(), products.end(), [&](const auto &product) {
                 return product->stockQuantityAtWarehouseID(workshop) > Decimal(0)
                     && product->stockQuantityAtWarehouseID(store) > Decimal(0)
                     && !product->warehouseLocationForWarehouseID(workshop).isEmpty()
                     && !product->warehouseLocationForWarehouseID(store).isEmpty();
             });
         }},
        {"stored stock agrees with its movements",
         [&] {
             return std::all_of(products.begin(), products.end(), [&](const auto &product) {
                 return product->totalStockQuantity() == product->calculatedTotalStockQuantity();
             });
         }},
        {"a product below its reorder threshold",
         [&] { return std::any_of(products.begin(), products.end(), [](const auto &p) { return p->hasStockAlert(); }); }},
        {"a product to reorder over all warehouses (the reorder list's first view)",
         [&] {
             return std::any_of(products.begin(), products.end(), [](const auto &p) {
                 return p->isInventoried()
                     && p->thresholdQuantity()
                            > p->totalStockQuantity() + p->pendingSupplierOrderQuantity() - p->pendingSalesQuantity();
             });
         }},
        {"hours this month (the activity summary's first range)",
         [&] {
             return std::any_of(timedActivities.begin(), timedActivities.end(), [&](const auto &a) {
                 const QDate done = a->date().toLocalTime().date();
                 return done.month() == today.month() && done.year() == today.year() && done <= today;
             });
         }},
        {"a stocktake in progress, partly counted",
         [&] {
             const auto active = ZVBRStocktake::activeStocktakes();
             if (active.isEmpty())
                 return false;
             int counted = 0;
             const QVariantMap sheet = active.first()->stocktakeData();
             for (const QVariant &entry : sheet)
                 counted += entry.toMap().contains(QStringLiteral("counted"));
             return counted > 0 && counted < sheet.size();
         }},
        {"a draft quote", [&] { return any(ofType(ZVBRDocument::Quote), [](auto &d) { return d.statusString() == "draft"; }); }},
        {"a sent quote", [&] { return any(ofType(ZVBRDocument::Quote), [](auto &d) { return d.statusString() == "sent"; }); }},
        {"a won quote", [&] { return any(ofType(ZVBRDocument::Quote), [](auto &d) { return d.statusString() == "won"; }); }},
        {"a proforma invoice", [&] { return !ofType(ZVBRDocument::Proforma).isEmpty(); }},
        {"an order acknowledgement", [&] { return !ofType(ZVBRDocument::OrderAcknowledgement).isEmpty(); }},
        {"a packing slip", [&] { return !ofType(ZVBRDocument::PackingSlip).isEmpty(); }},
        {"a draft invoice", [&] { return any(invoices, [](auto &d) { return d.statusString() == "draft"; }); }},
        {"a paid invoice", [&] { return any(invoices, [](auto &d) { return d.paymentStatus() == ZVBRDocument::Paid; }); }},
        {"a part-paid invoice",
         [&] { return any(invoices, [](auto &d) { return d.paymentStatus() == ZVBRDocument::PartPaid; }); }},
        {"an overdue invoice", [&] { return any(invoices, [](auto &d) { return d.paymentStatusString() == "Overdue"; }); }},
        {"a sales order part invoiced",
         [&] {
             return anyLine(ofType(ZVBRDocument::SalesOrder), [](ZVBRLineItem &line) {
                 return line.fulfilledQuantity() > Decimal(0) && line.pendingQuantity() > Decimal(0);
             });
         }},
        {"a supplier order part received",
         [&] {
             const auto orders = ofType(ZVBRDocument::SupplierOrder);
             return any(orders, [](auto &d) { return d.statusString() == "partReceived"; })
                 && anyLine(orders, [](ZVBRLineItem &line) {
                        return line.fulfilledQuantity() > Decimal(0) && line.pendingQuantity() > Decimal(0);
                    });
         }},
        {"sales waiting for stock", [&] {
             return std::any_of(products.begin(), products.end(),
                                [](const auto &p) { return p->pendingSalesQuantity() > Decimal(0); });
         }},
        {"every payment with its method or its retainer",
         [&] {
             const auto payments = ZVBRPayment::allPayments();
             return payments.size() >= 3 && std::all_of(payments.begin(), payments.end(), [](const auto &payment) {
                        return payment->paymentMethod() != nullptr;
                    });
         }},
        {"a retainer drawn on",
         [&] {
             const auto retainers = ZVBRRetainerPayment::allRetainerPayments();
             return std::any_of(retainers.begin(), retainers.end(), [](const auto &r) { return !r->payments().isEmpty(); });
         }},
        {"billed hours",
         [&] {
             return std::any_of(timedActivities.begin(), timedActivities.end(),
                                [](const auto &a) { return a->billingStatus() == ZVBRTimedActivity::Billed; });
         }},
        {"unbilled hours with a price",
         [&] {
             return std::any_of(timedActivities.begin(), timedActivities.end(), [](const auto &a) {
                 return a->billingStatus() == ZVBRTimedActivity::Unbilled && a->total().value_or(Decimal(0)) > Decimal(0);
             });
         }},
        {"a job priced with window quoting",
         [&] { return ZVBRLumafenObjectiveStatistics::initForModel(windowsJob)->numberOfWindows() > Decimal(0); }},
        {"the window job's framing, glazing, energy rating and bushfire level chosen",
         [&] {
             const auto job = ZVBRLumafenObjectiveStatistics::initForModel(windowsJob);
             return job->framingSystem() && job->glazingSystem() && job->energySystem() && job->bushfireSystem();
         }},
        {"sent invoices this month",
         [&] {
             return any(invoices, [&](auto &d) {
                 const QDate made = d.createDate().toLocalTime().date();
                 return d.statusString() == "sent" && made.month() == today.month() && made.year() == today.year();
             });
         }},
        {"invoices in each of the three months before",
         [&] {
             for (int back = 1; back <= 3; ++back) {
                 const QDate month = today.addMonths(-back);
                 if (!any(invoices, [&](auto &d) {
                         const QDate made = d.createDate().toLocalTime().date();
                         return made.month() == month.month() && made.year() == month.year();
                     }))
                     return false;
             }
             return true;
         }},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(c.shown()) << c.what << " on " << GetParam().toString(Qt::ISODate).toStdString();
}

// The demo's standard terms said quotes were valid for 30 days while the quotes it made, and
// every new one, were valid for 14: a printed quote contradicted itself. Every quote of the
// demo is valid for as long as its terms say, and so is the next one made.
TEST_P(DemoRecords, QuotesAreValidForAsLongAsTheTermsSay)
{
    const auto terms = ZVBRTermsAndConditions::activeTermsAndConditions();
    ASSERT_EQ(terms.size(), 1);
    const QString text = terms.first()->termsAndConditionsString().value_or(QTextDocumentFragment()).toPlainText();
    const int days = ZVBRLocalHelper::defaultValidToDaysForDocumentType(ZVBRDocument::Quote);
    EXPECT_TRUE(text.contains(QStringLiteral("Quotes are valid for %1 days.").arg(days))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Invoices are due within %1 days.")
                                  .arg(ZVBRLocalHelper::defaultValidToDaysForDocumentType(ZVBRDocument::Invoice))))
        << text.toStdString();

    auto made = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, nullptr, nullptr);
    ASSERT_TRUE(made);
    Documents quotes = ofType(ZVBRDocument::Quote);
    ASSERT_GE(quotes.size(), 3);
    quotes.append(made);
    for (const auto &quote : quotes) {
        EXPECT_EQ(quote->createDate().daysTo(quote->dueDate()), days)
            << quote->name().toStdString() << " (" << quote->statusString().toStdString() << ")";
    }
}

// Mid-month, and early in a month, when this month has had few days of work.
INSTANTIATE_TEST_SUITE_P(FirstStarts, DemoRecords, ::testing::Values(QDate(2026, 6, 17), QDate(2026, 6, 2)),
                         [](const ::testing::TestParamInfo<QDate> &info) {
                             return info.param.toString(QStringLiteral("'on'yyyyMMdd")).toStdString();
                         });
