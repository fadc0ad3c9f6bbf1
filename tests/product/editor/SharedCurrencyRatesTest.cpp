// The Line Item Currency Rates window of a quote while another user, in a process of their
// own on the same database, sends the quote or prices its line.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "MCReportLocator.h"
#include "ProductFixture.h"
#include "ScriptedInteraction.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemCurrencyRateViewController.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

using Rates = ZVBRLineItemCurrencyRateViewController;

class SharedCurrencyRates : public SharedDatabaseFixture
{
protected:
    static void useRate(const char *code, const char *rate)
    {
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        ASSERT_TRUE(currency);
        currency->setActive(true);
        ASSERT_TRUE(currency->setRate(D(rate)));
        ASSERT_TRUE(currency->saveChanges());
    }

    // A quote with one line costing in Australian dollars and selling at US$100, the US dollar
    // at 1.00 then; now it is at 1.10.
    std::shared_ptr<ZVBRDocument> quoteSellingInUSD()
    {
        useRate("USD", "1.00");
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Export"));
        EXPECT_TRUE(save());
        auto quote = ZVBRDocument::initWithEstimate(estimate);
        quote->setDocumentTypeCode(ZVBRDocument::Quote);
        auto line = ZVBRLineItem::createCustomLineItemForDocument(quote);
        EXPECT_TRUE(line);
        line->setName(QStringLiteral("Cabinet"));
        EXPECT_TRUE(line->setSalesCurrencyCode(QStringLiteral("USD")));
        line->setSalePrice(Decimal(100));
        EXPECT_TRUE(save());
        useRate("USD", "1.10");
        return ZVBRDocument::initWithEstimate(estimate);
    }

    // The line as another connection reads it: its sale price in US dollars.
    Decimal storedSalePrice(const std::shared_ptr<ZVBRDocument> &quote)
    {
        auto other = db->openAnotherContext();
        EXPECT_TRUE(other);
        if (!other)
            return Decimal();
        DLPObjectContext *mine = plugin->objectContext();
        plugin->setObjectContext(other.get());
        const auto stored = ZVBRDocument::initWithEstimateID(quote->estimateID());
        const Decimal price = stored && !stored->lineItems().isEmpty()
            ? stored->lineItems().first()->salePrice()
            : Decimal(-1);
        plugin->setObjectContext(mine);
        return price;
    }
};

// What the other user does while the window is open.
void otherUsersStep(const QString &step, const QVariant &estimateID)
{
    UserSession me;
    ASSERT_TRUE(me.isOpen());
    const auto document = ZVBRDocument::initWithEstimateID(estimateID);
    ASSERT_TRUE(document);
    if (step == QLatin1String("send")) {
        QTemporaryDir templates;
        MCReportLocator::sharedReportLocator().setUserTemplatesFolder(templates.path());
        EXPECT_TRUE(document->createPDFForReportWrapper(nullptr, {}, false));
    } else {
        document->lineItems().first()->setSalePrice(Decimal(150));
    }
    EXPECT_TRUE(me.context().saveChanges());
}


} // namespace

// Sent by the other user while the window is open: Recalculate stores nothing over the sent
// quote and says why. Priced by the other user at US$150: Recalculate at 1.10 reprices their
// price, US$165, not the US$100 the window read.
TEST_F(SharedCurrencyRates, RecalculateRepricesTheLineAsStoredAndNeverASentQuote)
{
    for (const char *step : {"send", "price"}) {
        if (UserProcesses::isUser()) {
            if (UserProcesses::arguments().value(1) == QLatin1String(step))
                otherUsersStep(QString::fromLatin1(step), UserProcesses::arguments().constFirst().toLongLong());
            continue;
        }
        SCOPED_TRACE(step);
        const auto quote = quoteSellingInUSD();
        auto rates = Rates::initForDocument(quote);
        auto dialog = ZVBRDialogController::create(rates);
        dialog->runWindow({});
        ASSERT_TRUE(rates->recalculateButton()->isEnabled());

        ASSERT_EQ(UserProcesses::run(1, db->storeUrl(),
                                     {quote->estimateID().toString(), QString::fromLatin1(step)})
                      .failed,
                  0);

        ScriptedInteraction script;
        if (QLatin1String(step) == QLatin1String("send"))
            script.acknowledge();
        rates->tableView()->selectRow(0);
        rates->recalculateButton()->click();
        if (QLatin1String(step) == QLatin1String("send")) {
            EXPECT_EQ(storedSalePrice(quote), Decimal(100)) << "the sent quote is as its PDF shows it";
            ASSERT_EQ(script.alerts().size(), 1) << "told why nothing was recalculated";
            EXPECT_FALSE(rates->recalculateButton()->isEnabled());
        } else {
            EXPECT_TRUE(script.alerts().isEmpty());
            EXPECT_EQ(storedSalePrice(quote), Decimal(165))
                << storedSalePrice(quote).toString().toStdString();
        }
        dialog->close();
    }
}
