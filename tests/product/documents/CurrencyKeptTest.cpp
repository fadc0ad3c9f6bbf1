// An amount keeps its currency: whatever becomes of a currency (made inactive, removed in the
// Currencies panel, left without a rate), no read, conversion, copy or set reads an amount in
// it as the primary currency, and records keep converting at the rate they had.
#include "DocumentModelFixture.h"

#include "GWConnectorMap+ZVKF.h"
#include "GWContact+ZVBR.h"
#include "GWContact.h"
#include "GWEstimate+ZVBRReportAccessors.h"
#include "GWLineItem.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization+ZVBR.h"
#include "GWProductService+ZVBR.h"
#include "GWProductService.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "KeyValueCoding.h"
#include "ScriptedInteraction.h"
#include "ZVBRContact.h"
#include "ZVBRCurrenciesPreferencePanel.h"
#include "ZVBRFinancialTableViewController.h"
#include "ZVBRLineItemSet.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentSummaryViewController.h"
#include "ZVBRProductListLoader.h"
#include "ZVBRProductSummaryViewController.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRStockValuationViewController.h"
#include "ZVBRTax.h"

#include <QLineEdit>
#include <QTableView>
#include <functional>

namespace {

enum class Gone { MadeInactive, RemovedInPanel, RateLost };

const char *nameOf(Gone how)
{
    switch (how) {
    case Gone::MadeInactive:
        return "made inactive";
    case Gone::RemovedInPanel:
        return "removed in the Currencies panel";
    case Gone::RateLost:
        return "left without a rate";
    }
    return "";
}

class CurrencyKeptTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD");
        useRate("USD", "0.5");
        useRate("EUR", "0.8");
        useRate("NZD", "1.5");
    }

    // An invoice in the currency on the sample job, billed to the contact, with one custom
    // line selling at `price`.
    std::shared_ptr<ZVBRDocument> invoice(const char *code, const char *price,
                                          const std::shared_ptr<DLPObject> &contact)
    {
        auto document = documentOfType(ZVBRDocument::Invoice, true);
        document->setBillingContact(contact);
        EXPECT_TRUE(document->setCurrencyCode(QString::fromLatin1(code)));
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        EXPECT_TRUE(line);
        line->setTaxID(QVariant());
        line->setSalePrice(D(price));
        EXPECT_TRUE(save());
        return document;
    }

    // Takes the currency out of use as the user would. `unpaid`: the invoices the panel
    // names when asked to remove it (none: it does not ask).
    void goneOutOfUse(const char *code, Gone how, int unpaid = 0)
    {
        const QString currencyCode = QString::fromLatin1(code);
        auto currency = ZVBRCurrency::currencyWithCode(currencyCode);
        switch (how) {
        case Gone::MadeInactive:
            currency->setActive(false);
            ASSERT_TRUE(currency->saveChanges());
            break;
        case Gone::RemovedInPanel: {
            ZVBRCurrenciesPreferencePanel panel;
            panel.view()->resize(540, 360);
            int row = -1;
            for (int i = 0; i < panel.tableData().size(); ++i) {
                if (panel.tableData().at(i)->currencyCode() == currencyCode)
                    row = i;
            }
            ASSERT_GE(row, 0);
            panel.tableView()->selectRow(row);
            ScriptedInteraction script;
            if (unpaid > 0)
                script.pressButton(QStringLiteral("Remove"));
            panel.tableControlAction(1);
            if (unpaid > 0) {
                ASSERT_EQ(script.alerts().size(), 1);
                const QString told = said(script.alerts().first());
                EXPECT_TRUE(told.contains(unpaid == 1
                                              ? QStringLiteral("1 unpaid invoice")
                                              : QStringLiteral("%1 unpaid invoices").arg(unpaid)))
                    << told.toStdString();
                EXPECT_TRUE(told.contains(QStringLiteral("last rate"))) << told.toStdString();
            }
            break;
        }
        case Gone::RateLost:
            currency->setRate(std::nullopt);
            ASSERT_TRUE(currency->saveChanges());
            break;
        }
        auto reread = ZVBRCurrency::currencyWithCode(currencyCode);
        EXPECT_FALSE(reread->isOfferedForNewAmounts()) << nameOf(how);
        for (const auto &offered : ZVBRCurrency::offeredCurrencies())
            EXPECT_NE(offered->currencyCode(), currencyCode) << "not offered for a new amount";
    }

    static QString said(const ScriptedInteraction::Question &question)
    {
        return question.alert.messageText + QLatin1Char(' ') + question.alert.informativeText;
    }

    static QString figure(const std::optional<Decimal> &value)
    {
        return value ? value->toString() : QStringLiteral("none");
    }
    static QString figure(const Decimal &value) { return value.toString(); }

    static QString money(const char *code, const char *amount)
    {
        return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(QString::fromLatin1(code))
            .stringFromNumber(D(amount));
    }
    static QString unitPrice(const char *code, const char *amount)
    {
        return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(QString::fromLatin1(code))
            .stringFromNumber(D(amount));
    }
};

} // namespace

// Every place that converts an amount between currencies, read before and after the amount's
// currency goes out of use in each way: the figures stay, and no currency is rewritten.
class CurrencyKeptTable : public CurrencyKeptTest, public ::testing::WithParamInterface<Gone>
{
};

TEST_P(CurrencyKeptTable, EveryPlaceThatConvertsKeepsTheAmountsCurrency)
{
    const Gone how = GetParam();
    {
        auto usdInvoice = invoice("USD", "500", db->organization);
        auto audInvoice = invoice("AUD", "100", db->person);
        auto line = usdInvoice->lineItems().first();
        EXPECT_TRUE(line->setCostOfGoods(D("8"), QStringLiteral("USD")));
        EXPECT_TRUE(line->setFreightCurrencyCode(QStringLiteral("EUR")));
        line->setFreight(D("4"));
        line->setSalePrice(D("500"));
        auto quote = documentOfType(ZVBRDocument::Quote, true);
        EXPECT_TRUE(quote->setCurrencyCode(QStringLiteral("USD")));
        auto quoteLine = customLine(quote, "200");
        auto product = ZVBRProductService::initWithProductService(db->product);
        product->setCurrencyCode(QStringLiteral("USD"));
        product->setBuyPrice(D("8"));
        product->setSalesMarkupPercentage(D("25"));
        ASSERT_TRUE(save());

        // A product made of two of it (its line is read below, with the new amounts), a
        // payment and a retainer of the organisation in USD, and a tax in AUD on the USD quote.
        auto kit = ZVBRProductService::newProductService();
        ASSERT_TRUE(kit);
        kit->setIsBuiltProduct(true);
        ASSERT_TRUE(kit->setBuiltProductData(QVariantList {
            QVariantMap {{"productID", product->productServiceID()}, {"quantity", qint64(2)}}}));
        auto payment
            = ZVBRPayment::createPaymentForContact(db->organization, ZVBRPayment::Incoming);
        ASSERT_TRUE(payment);
        ASSERT_TRUE(payment->setCurrencyCode(QStringLiteral("USD")));
        payment->setPaymentAmount(D("50"));
        ASSERT_TRUE(payment->saveChanges());
        auto retainer
            = ZVBRRetainerPayment::createRetainerPaymentForContact(db->organization, db->project);
        ASSERT_TRUE(retainer);
        ASSERT_TRUE(retainer->setCurrencyCode(QStringLiteral("USD")));
        retainer->setPaymentAmount(D("40"));
        auto gst = std::make_shared<ZVBRTax>();
        gst->setName(QStringLiteral("GST"));
        gst->setRate(D("0.1"));
        gst->setCurrencyCode(QStringLiteral("AUD"));
        gst->setActive(true);
        ASSERT_TRUE(gst->saveChanges());
        quoteLine->setTaxID(QVariant::fromValue(*gst->taxID()));
        ASSERT_TRUE(save());

        using Read = std::function<QString()>;
        // What the place shows once the currency has no rate at all, from what it showed
        // before: the amount in its own currency, or nothing (refused); unset: as before,
        // the record having kept the rate it was priced at.
        using WithoutRate = std::function<QString(const QString &before)>;
        struct Place
        {
            const char *name;
            Read read;
            WithoutRate withoutRate = {};
        };
        const WithoutRate refused = [](const QString &) { return QStringLiteral("none"); };
        auto reproduct = [&] { return ZVBRProductService::initWithProductService(db->product); };
        ZVBRProductSummaryViewController productList;
        ZVBRStockValuationViewController stockValuation;
        auto row = [&](ZVBRProductListLoader::Kind kind) {
            ZVBRProductListLoader::Request request;
            request.kind = kind;
            request.currencyCode = QStringLiteral("AUD");
            return ZVBRProductListLoader::rowForProduct(*reproduct(), request);
        };
        auto financeTab = [&] {
            auto tab = ZVBRIncomingPaymentSummaryViewController::initWithBridgingObject(
                ZVBRContact::contactForObject(db->organization));
            tab->view()->resize(1000, 520);
            tab->view()->show(); // appearing fills the balances
            const auto &table = *tab->financialTable();
            return QStringList {table.documentBalanceTextField()->text(),
                                table.paymentBalanceTextField()->text(),
                                table.totalBalanceTextField()->text()};
        };
        auto projectStatus = [&] {
            QStringList shown;
            for (const QVariant &row : ZVBRLocalHelper::projectStatusDataWithSourceListID(0)) {
                const QVariantMap map = row.toMap();
                if (KVC::unwrap<GWProject>(map.value("project")) != db->project)
                    continue;
                for (const char *key : {"totalOutstandingString", "totalRetainerAmountString",
                                        "totalRetainerBalanceString", "overallBalanceString",
                                        "nativeOverallBalanceString"})
                    shown << map.value(QString::fromLatin1(key)).toString();
            }
            return shown;
        };
        const std::vector<Place> places {
            {"line total in primary",
             [&] { return reread(*line)->totalInPrimaryCurrency().toString(); }},
            {"line cost in primary",
             [&] { return reread(*line)->costOfGoodsTotalInPrimaryCurrency().toString(); }},
            {"line freight in primary",
             [&] { return reread(*line)->freightInPrimaryCurrency().toString(); }},
            {"line freight in its sales currency",
             [&] { return reread(*line)->freightInSalesCurrency().toString(); }},
            {"line currencies",
             [&] {
                 auto l = reread(*line);
                 return l->costOfGoodsCurrencyCode() + l->salesCurrencyCode()
                     + l->freightCurrencyCode() + l->costOfGoodsCurrency()->currencyCode()
                     + l->salesCurrency()->currencyCode();
             }},
            {"line cost set again",
             [&] {
                 auto l = reread(*line);
                 l->setCostOfGoods(l->costOfGoods());
                 return l->costOfGoodsCurrencyCode() + l->lineItem()->costOfGoods().toString();
             }},
            {"line markup set again",
             [&] {
                 auto l = reread(*line);
                 l->setMarkup(l->markup());
                 return l->salesCurrencyCode() + l->salePrice().toString();
             }},
            {"line sale price set again",
             [&] {
                 auto l = reread(*line);
                 l->setSalePrice(l->salePrice());
                 return l->salesCurrencyCode() + l->subtotalInPrimaryCurrency().toString();
             }},
            {"document total in primary",
             [&] { return reread(*usdInvoice)->totalInPrimaryCurrency().toString(); }},
            {"document balance in primary",
             [&] { return figure(reread(*usdInvoice)->outstandingBalanceInPrimaryCurrency()); }},
            {"sales summary in primary",
             [&] {
                 QVariantList rows;
                 for (const auto &d : ZVBRLocalHelper::salesSummaryDataWithSourceListID(0, {}, {}))
                     rows.append(KVC::wrap(d));
                 return figure(decimalFromVariant(KVC::valueForKeyPath(
                     QVariant(rows), QStringLiteral("@sum.outstandingBalanceInPrimaryCurrency"))));
             }},
            {"aged debtors",
             [&] {
                 QStringList groups;
                 for (const QVariant &group : ZVBRLocalHelper::agedDebtorsReportData())
                     groups << group.toMap().value("contactName").toString() + "="
                             + figure(decimalFromVariant(group.toMap().value("balance")));
                 return groups.join(',');
             }},
            {"job balance",
             [&] { return figure(zvbrOutstandingSaleBalance(*db->opportunity)); }},
            {"objective balance",
             [&] {
                 return figure(
                     ZVBRObjective::initForOpportunity(db->opportunity)->outstandingSaleBalance());
             }},
            {"organisation balance",
             [&] { return figure(zvbrOutstandingSaleBalance(*db->organization)); }},
            {"organisation's finance tab: invoices, unallocated payments, total",
             [&] { return financeTab().join('|'); },
             [&](const QString &before) {
                 const QStringList shown = before.split('|');
                 // The invoices less the payment, which stays in USD.
                 return QStringList {shown.at(0), money("AUD", "0") + " + " + money("USD", "50"),
                                     shown.at(0) + " - " + money("USD", "50")}
                     .join('|');
             }},
            {"project status: outstanding, retainers, overall balance",
             [&] { return projectStatus().join('|'); },
             [&](const QString &before) {
                 const QStringList shown = before.split('|');
                 const QString retainers = money("AUD", "0") + " + " + money("USD", "40");
                 // The overall balance is what is outstanding less the retainer, kept in USD.
                 return QStringList {shown.at(0), retainers, retainers,
                                     shown.at(0) + " - " + money("USD", "40"),
                                     shown.at(0) + " - " + money("USD", "40")}
                     .join('|');
             }},
            {"quote line copied",
             [&] { return reread(*quoteLine)->totalInPrimaryCurrency().toString(); }},
            {"document's tax figures in the tax's currency",
             [&] {
                 const auto estimate = reread(*quote)->estimate();
                 return zvbrSubtotalStringInTaxCurrencyForTax(estimate, *gst) + '|'
                     + zvbrTaxTotalStringInTaxCurrencyForTax(estimate, *gst) + '|'
                     + zvbrTaxCalculationStringForTax(estimate, *gst);
             }},
            {"product buy price in primary",
             [&] { return figure(reproduct()->buyPriceInDefaultCurrency()); }, refused},
            {"product cost in primary",
             [&] {
                 return figure(zvbrCostOfGoodsInPrimaryCurrencyForQuantity(db->product, D("1")));
             },
             refused},
            {"product sale price in primary",
             [&] { return figure(reproduct()->salePriceInPrimaryCurrencyForQuantity(D("1"))); },
             refused},
            {"product sale price in NZD",
             [&] {
                 return figure(reproduct()->salePriceForCurrencyCode(QStringLiteral("NZD"))) + '|'
                     + figure(
                            zvbrSalesPriceForQuantity(db->product, D("1"), QStringLiteral("NZD")));
             },
             [](const QString &) { return QStringLiteral("none|none"); }},
            {"product list's sale price",
             [&] {
                 return productList.displayText(row(ZVBRProductListLoader::Kind::ProductSummary),
                                                QStringLiteral("convertedSalePrice"));
             },
             [](const QString &) { return unitPrice("USD", "10"); }},
            {"stock valuation's unit cost",
             [&] {
                 return stockValuation.displayText(row(ZVBRProductListLoader::Kind::StockValuation),
                                                   QStringLiteral("convertedBuyPrice"));
             },
             [](const QString &) { return unitPrice("USD", "8"); }},
        };
        std::vector<QString> before;
        for (const auto &place : places)
            before.push_back(place.read());
        ASSERT_TRUE(save());

        goneOutOfUse("USD", how, how == Gone::RemovedInPanel ? 1 : 0);
        goneOutOfUse("EUR", how);

        for (std::size_t i = 0; i < places.size(); ++i) {
            const Place &place = places[i];
            const QString expected = how == Gone::RateLost && place.withoutRate
                ? place.withoutRate(before[i])
                : before[i];
            EXPECT_EQ(place.read().toStdString(), expected.toStdString()) << place.name;
        }

        // New amounts: a currency made inactive or removed still converts at its last rate;
        // one without a rate is refused with the reason, and nothing is made.
        ScriptedInteraction script;
        // The product, and one made of two of it: each line at the last rate, or refused.
        for (const auto &[made, cost] : {std::pair {product, "16"}, std::pair {kit, "32"}}) {
            const QString name = made == kit ? QStringLiteral("a product made of it")
                                             : QStringLiteral("the product");
            if (how == Gone::RateLost)
                script.acknowledge();
            auto fromProduct = ZVBRLineItem::createLineItemForDocument(audInvoice, made);
            if (how == Gone::RateLost) {
                EXPECT_FALSE(fromProduct) << name.toStdString() << ": no rate to price it";
                ASSERT_FALSE(script.alerts().isEmpty());
                EXPECT_TRUE(said(script.alerts().last()).contains("USD has no exchange rate"));
                continue;
            }
            ASSERT_TRUE(fromProduct) << name.toStdString();
            EXPECT_EQ(fromProduct->lineItem()->costOfGoods(), D(cost)) << name.toStdString();
            if (made == product) {
                EXPECT_EQ(fromProduct->costOfGoodsCurrencyCode(), "USD");
            }
        }
        if (how == Gone::RateLost) {
            EXPECT_EQ(script.alerts().size(), 2);
        }
        auto custom = customLine(audInvoice, "1");
        EXPECT_EQ(custom->setCostOfGoodsCurrencyCode(QStringLiteral("USD")), how != Gone::RateLost);
        EXPECT_EQ(custom->setFreightCurrencyCode(QStringLiteral("EUR")), how != Gone::RateLost);
        if (how == Gone::RateLost) {
            EXPECT_EQ(custom->costOfGoodsCurrencyCode(), "AUD") << "kept, never another";
            EXPECT_FALSE(custom->setCostOfGoods(D("5000"), QStringLiteral("USD")));
            EXPECT_FALSE(custom->lineItem()->costOfGoods() == D("5000"));
        }

        // A copy keeps the currencies of what it copies.
        auto made
            = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, db->opportunity, quote);
        ASSERT_TRUE(made);
        ASSERT_EQ(made->lineItems().size(), 1);
        auto copy = reread(*made->lineItems().first());
        EXPECT_EQ(made->currencyCode(), "USD");
        EXPECT_EQ(copy->salesCurrencyCode(), "USD");
        EXPECT_EQ(copy->cachedSalesCurrencyRate(), D("0.5"));
        EXPECT_EQ(copy->totalInPrimaryCurrency(), reread(*quoteLine)->totalInPrimaryCurrency());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, CurrencyKeptTable,
                         ::testing::Values(Gone::MadeInactive, Gone::RemovedInPanel,
                                           Gone::RateLost),
                         [](const ::testing::TestParamInfo<Gone> &info) {
                             switch (info.param) {
                             case Gone::MadeInactive:
                                 return std::string("MadeInactive");
                             case Gone::RemovedInPanel:
                                 return std::string("RemovedInPanel");
                             case Gone::RateLost:
                                 return std::string("RateLost");
                             }
                             return std::string();
                         });

// The case: a USD invoice of 100 at rate 0.5, USD removed in the Currencies panel.
// Its balance in primary is what its total is, 200, and the panel told the user first.
TEST_F(CurrencyKeptTest, AnInvoiceKeepsItsRateWhenItsCurrencyIsRemoved)
{
    auto document = invoice("USD", "100", db->person);
    ASSERT_EQ(document->totalInPrimaryCurrency(), D("200"));
    goneOutOfUse("USD", Gone::RemovedInPanel, 1);
    auto stored = reread(*document);
    EXPECT_EQ(stored->totalInPrimaryCurrency(), D("200"));
    EXPECT_EQ(stored->outstandingBalanceInPrimaryCurrency(), D("200"));
    Decimal summary;
    for (const auto &row : ZVBRLocalHelper::salesSummaryDataWithSourceListID(0, {}, {}))
        if (row->estimateID() == stored->estimateID())
            summary += row->outstandingBalanceInPrimaryCurrency().value_or(Decimal());
    EXPECT_EQ(summary, D("200"));
}

// An invoice of 100 USD sent at 0.5 (200 AUD), then the rate of USD edited to 0.25: the invoice
// owes what it went out with, 200 AUD, in its figures and in Aged Debtors; a draft follows the
// rate of today.
TEST_F(CurrencyKeptTest, AnInvoiceThatWentOutKeepsItsRateWhenTheRateIsEdited)
{
    auto sent = invoice("USD", "100", db->organization);
    sent->setStatusString(QStringLiteral("sent"));
    ASSERT_TRUE(save());
    auto draft = invoice("USD", "100", db->person);
    {
        // Typed into the Currencies list, which says the invoice keeps its rate.
        ZVBRCurrenciesPreferencePanel panel;
        panel.view()->resize(540, 360);
        int row = -1;
        for (int i = 0; i < panel.tableData().size(); ++i) {
            if (panel.tableData().at(i)->currencyCode() == "USD")
                row = i;
        }
        ASSERT_GE(row, 0);
        QAbstractItemModel *model = panel.tableView()->model();
        ScriptedInteraction script;
        script.acknowledge();
        ASSERT_TRUE(model->setData(model->index(row, 2), QStringLiteral("0.25")));
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(said(script.alerts().first())
                        .contains(ZVBRCurrenciesPreferencePanel::documentsKeepingRateMessage(
                            "USD", 1)))
            << said(script.alerts().first()).toStdString();
        ASSERT_EQ(ZVBRCurrency::rateForCurrencyCode("USD"), std::optional<Decimal>(D("0.25")));
    }

    auto stored = reread(*sent);
    EXPECT_EQ(stored->total(), D("100"));
    EXPECT_EQ(stored->totalInPrimaryCurrency(), D("200"));
    EXPECT_EQ(stored->outstandingBalanceInPrimaryCurrency(), std::optional<Decimal>(D("200")));
    QMap<QString, Decimal> owed;
    for (const QVariant &group : ZVBRLocalHelper::agedDebtorsReportData())
        owed.insert(group.toMap().value("contactName").toString(),
                    decimalFromVariant(group.toMap().value("balance")).value_or(Decimal()));
    EXPECT_EQ(owed.value(db->organization->valueForKey("name").toString()), D("200"));
    for (const auto &row : ZVBRLocalHelper::salesSummaryDataWithSourceListID(0, {}, {})) {
        if (row->estimateID() == stored->estimateID()) {
            EXPECT_EQ(row->outstandingBalanceInPrimaryCurrency(), std::optional<Decimal>(D("200")));
        }
    }
    EXPECT_EQ(reread(*draft)->outstandingBalanceInPrimaryCurrency(),
              std::optional<Decimal>(D("400")));
}

// Unpaid invoices of 100 AUD and 500 USD at 0.5: USD removed as the panel does it, Aged
// Debtors still lists the overseas customer, owing 1000 AUD.
TEST_F(CurrencyKeptTest, AgedDebtorsKeepTheOverseasCustomer)
{
    invoice("AUD", "100", db->person);
    invoice("USD", "500", db->organization);
    goneOutOfUse("USD", Gone::RemovedInPanel, 1);
    QMap<QString, Decimal> owed;
    for (const QVariant &group : ZVBRLocalHelper::agedDebtorsReportData())
        owed.insert(group.toMap().value("contactName").toString(),
                    decimalFromVariant(group.toMap().value("balance")).value_or(Decimal()));
    EXPECT_EQ(owed.value(db->organization->valueForKey("name").toString()), D("1000"));
    EXPECT_EQ(owed.value(db->person->valueForKey("name").toString()), D("100"));
}

// An invoice owing NZD 110.01, NZD then made inactive: the job's balance still counts it.
TEST_F(CurrencyKeptTest, TheJobsBalanceCountsAnInvoiceWhoseCurrencyWasMadeInactive)
{
    invoice("NZD", "110.01", db->person);
    const QString owed = zvbrOutstandingSaleBalanceString(*db->opportunity);
    goneOutOfUse("NZD", Gone::MadeInactive);
    EXPECT_NE(zvbrOutstandingSaleBalanceString(*db->opportunity), "$0.00");
    EXPECT_EQ(zvbrOutstandingSaleBalanceString(*db->opportunity), owed);
    EXPECT_EQ(ZVBRObjective::initForOpportunity(db->opportunity)->outstandingSaleBalance(),
              D("73.34"));
}

// A set saved from a line costing 8 USD (markup 25 %, price 20 AUD, freight 4 EUR), then
// USD and EUR removed: the set added to a new quote gives the same line.
TEST_F(CurrencyKeptTest, ASetKeepsTheCurrenciesOfItsLines)
{
    auto source = documentOfType(ZVBRDocument::Quote);
    auto line = ZVBRLineItem::createCustomLineItemForDocument(source);
    ASSERT_TRUE(line->setCostOfGoods(D("8"), QStringLiteral("USD")));
    line->setMarkup(D("0.25"));
    ASSERT_TRUE(line->setFreightCurrencyCode(QStringLiteral("EUR")));
    line->setFreight(D("4"));
    ASSERT_EQ(line->salePrice(), D("20"));
    auto set = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Frames"), {line});
    ASSERT_TRUE(set);
    goneOutOfUse("USD", Gone::RemovedInPanel);
    goneOutOfUse("EUR", Gone::RemovedInPanel);

    auto target = documentOfType(ZVBRDocument::Quote);
    const auto added = set->addLineItemSetToDocument(target);
    ASSERT_EQ(added.size(), 1);
    auto made = reread(*added.first());
    EXPECT_EQ(made->costOfGoods(), D("8"));
    EXPECT_EQ(made->costOfGoodsCurrencyCode(), "USD");
    EXPECT_EQ(made->salePrice(), D("20"));
    EXPECT_EQ(made->freight(), D("4"));
    EXPECT_EQ(made->freightCurrencyCode(), "EUR");
    EXPECT_EQ(made->freightInSalesCurrency(), D("5"));
}

// A set whose currency has no rate any more is not added in part: the user is told why.
TEST_F(CurrencyKeptTest, ASetInACurrencyWithoutARateIsRefusedWithTheReason)
{
    auto source = documentOfType(ZVBRDocument::Quote);
    auto line = ZVBRLineItem::createCustomLineItemForDocument(source);
    ASSERT_TRUE(line->setCostOfGoods(D("8"), QStringLiteral("USD")));
    auto set = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Frames"), {line});
    goneOutOfUse("USD", Gone::RateLost);
    auto target = documentOfType(ZVBRDocument::Quote);
    ScriptedInteraction script;
    script.acknowledge();
    EXPECT_TRUE(set->addLineItemSetToDocument(target).isEmpty());
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_TRUE(said(script.alerts().first()).contains("USD has no exchange rate"));
    EXPECT_TRUE(reread(*target)->lineItems().isEmpty());
}

// A quote in USD whose currency was removed, converted: the invoice's line is in USD at the
// quote's rate, and reads in the same currency as the invoice's total.
TEST_F(CurrencyKeptTest, AQuoteConvertedAfterItsCurrencyWasRemovedKeepsIt)
{
    auto quote = documentOfType(ZVBRDocument::Quote, true);
    ASSERT_TRUE(quote->setCurrencyCode(QStringLiteral("USD")));
    auto line = customLine(quote, "200");
    line->setTaxID(QVariant());
    ASSERT_TRUE(save());
    goneOutOfUse("USD", Gone::RemovedInPanel);

    ScriptedInteraction quiet;
    auto made = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, db->opportunity, quote);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->lineItems().size(), 1);
    auto copy = reread(*made->lineItems().first());
    EXPECT_EQ(made->currencyCode(), "USD");
    EXPECT_EQ(copy->salesCurrencyCode(), "USD");
    EXPECT_EQ(copy->cachedSalesCurrencyRate(), D("0.5"));
    EXPECT_EQ(copy->totalString(),
              ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(made->currencyCode())
                  .stringFromNumber(copy->total()))
        << "read in the invoice's currency";
    EXPECT_EQ(copy->totalInPrimaryCurrency(), D("400"));
}

// JPY active with no rate: not offered for a new amount, a line cannot be priced in it, and a
// product priced 5000 JPY with 20 % markup gives no line, with the reason.
TEST_F(CurrencyKeptTest, ACurrencyWithoutARateIsNotTakenForANewAmount)
{
    auto jpy = ZVBRCurrency::currencyWithCode(QStringLiteral("JPY"));
    jpy->setActive(true);
    ASSERT_TRUE(jpy->saveChanges());
    ASSERT_FALSE(ZVBRCurrency::rateForCurrencyCode(QStringLiteral("JPY")));
    QStringList offered;
    for (const auto &currency : ZVBRCurrency::offeredCurrencies())
        offered << currency->currencyCode();
    EXPECT_FALSE(offered.contains("JPY"));
    EXPECT_TRUE(offered.contains("USD"));

    auto quote = documentOfType(ZVBRDocument::Quote);
    auto line = customLine(quote, "10");
    EXPECT_FALSE(line->setCostOfGoodsCurrencyCode(QStringLiteral("JPY")));
    line->setCostOfGoods(D("5000"));
    EXPECT_EQ(line->costOfGoodsCurrencyCode(), "AUD") << "the line's own, not JPY read as AUD";

    auto product = ZVBRProductService::initWithProductService(db->product);
    product->setCurrencyCode(QStringLiteral("JPY"));
    product->setBuyPrice(D("5000"));
    product->setSalesMarkupPercentage(D("20"));
    ASSERT_TRUE(save());
    const auto lines = quote->lineItems().size();
    ScriptedInteraction script;
    script.acknowledge();
    EXPECT_FALSE(ZVBRLineItem::createLineItemForDocument(quote, product));
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_TRUE(said(script.alerts().first()).contains("JPY has no exchange rate"));
    EXPECT_EQ(reread(*quote)->lineItems().size(), lines);

    script.acknowledge();
    EXPECT_FALSE(quote->setCurrencyCode(QStringLiteral("JPY")));
    EXPECT_NE(quote->currencyCode(), "JPY");
}

// An invoice of 1 JPY at 1000 to the dollar comes to nothing in AUD; JPY then loses its rate.
// Its balance is never read as 1 AUD: it has no figure in AUD, and Aged Debtors lists the
// customer with the yen beside the figure.
TEST_F(CurrencyKeptTest, ABalanceWithoutARateIsNeverReadAsThePrimaryCurrency)
{
    useRate("JPY", "1000");
    auto document = invoice("JPY", "1", db->organization);
    ASSERT_EQ(document->totalInPrimaryCurrency(), D("0"));
    goneOutOfUse("JPY", Gone::RateLost);

    auto stored = reread(*document);
    EXPECT_EQ(figure(stored->outstandingBalanceInPrimaryCurrency()).toStdString(), "none");
    EXPECT_FALSE(
        stored->valueForKey(QStringLiteral("outstandingBalanceInPrimaryCurrency")).isValid());

    const QString name = db->organization->valueForKey("name").toString();
    QVariantMap group;
    for (const QVariant &each : ZVBRLocalHelper::agedDebtorsReportData())
        if (each.toMap().value("contactName").toString() == name)
            group = each.toMap();
    ASSERT_FALSE(group.isEmpty()) << "the customer is listed";
    EXPECT_EQ(group.value("invoices").toList().size(), 1);
    EXPECT_EQ(decimalFromVariant(group.value("balance")), D("0")) << "nothing read as AUD";
    EXPECT_EQ(group.value("balanceString").toString().toStdString(),
              (money("AUD", "0") + " + " + money("JPY", "1")).toStdString());
}

// An invoice of 1 JPY (at 1000 to the dollar, nothing in AUD) beside one of AUD 100 on the job,
// JPY then without a rate: the job's finance tab shows the yen beside the figure, as the
// job's balance string does, never a figure that leaves it out.
TEST_F(CurrencyKeptTest, TheJobsFinanceTabShowsWhatItCannotConvertBesideTheFigure)
{
    useRate("JPY", "1000");
    invoice("AUD", "100", db->person);
    invoice("JPY", "1", db->person);
    goneOutOfUse("JPY", Gone::RateLost);
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    const QString owed = money("AUD", "100") + " + " + money("JPY", "1");
    ASSERT_EQ(objective->outstandingSaleBalanceString().toStdString(), owed.toStdString());

    auto tab = ZVBRIncomingPaymentSummaryViewController::initWithBridgingObject(objective);
    tab->view()->resize(1000, 520);
    tab->view()->show();
    const auto &table = *tab->financialTable();
    EXPECT_EQ(table.documentBalanceTextField()->text().toStdString(), owed.toStdString());
    EXPECT_EQ(table.paymentBalanceTextField()->text().toStdString(),
              money("AUD", "0").toStdString());
    EXPECT_EQ(table.totalBalanceTextField()->text().toStdString(), owed.toStdString());
}

// A line stored before lines kept their rates (none in its data), priced 100 USD with a cost
// of 40 USD and 4 USD of freight at 0.5, USD then without a rate: the line's figures in the
// primary currency are those it was priced at (its own figures over the host's primary ones),
// never its US dollars read as Australian ones.
TEST_F(CurrencyKeptTest, ALineStoredWithoutARateKeepsTheRateItWasPricedAt)
{
    auto document = documentOfType(ZVBRDocument::Invoice, true);
    ASSERT_TRUE(document->setCurrencyCode(QStringLiteral("USD")));
    auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
    ASSERT_TRUE(line);
    line->setTaxID(QVariant());
    ASSERT_TRUE(line->setCostOfGoodsCurrencyCode(QStringLiteral("USD")));
    line->setCostOfGoods(D("40"));
    line->setSalePrice(D("100"));
    ASSERT_TRUE(line->setFreightCurrencyCode(QStringLiteral("USD")));
    line->setFreight(D("4"));
    ASSERT_TRUE(save());
    ASSERT_EQ(line->lineItem()->salePrice(), D("200"));
    QVariantMap old = zvbrJSONDictionaryForForeignDatabase(*line->connectorMap());
    for (const char *key :
         {"cachedCostOfGoodsCurrencyRate", "cachedSalesCurrencyRate", "cachedFreightCurrencyRate"})
        ASSERT_TRUE(old.remove(QString::fromLatin1(key))) << key;
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignDatabase(*line->connectorMap(), old));
    ASSERT_TRUE(save());
    goneOutOfUse("USD", Gone::RateLost);

    auto reread = ZVBRLineItem::initWithLineItem(line->lineItem());
    EXPECT_EQ(reread->salePrice(), D("100"));
    EXPECT_EQ(reread->subtotalInPrimaryCurrency(), D("200"));
    EXPECT_EQ(reread->costOfGoodsTotalInPrimaryCurrency(), D("80"));
    EXPECT_EQ(reread->freightInPrimaryCurrency(), D("8"));
    EXPECT_EQ(reread->totalInPrimaryCurrency(), D("208"));
    auto invoiceRead = ZVBRDocument::initWithEstimate(document->estimate());
    ASSERT_TRUE(invoiceRead);
    EXPECT_EQ(invoiceRead->total(), D("104"));
    EXPECT_EQ(invoiceRead->totalInPrimaryCurrency(), D("208"));
    EXPECT_EQ(invoiceRead->outstandingBalanceInPrimaryCurrency(), std::optional<Decimal>(D("208")));
    EXPECT_FALSE(db->context().hasChanges()) << "reading wrote nothing";
}

// A job owing 100 AUD and 1 JPY, JPY then without a rate: the job's, its project's and its
// customer's balance figures give none, in code and to report templates, never the 100 AUD
// alone; a job in a currency without a rate gives none either, never the AUD sum as its own.
TEST_F(CurrencyKeptTest, AJobsBalanceFiguresNeverLeaveOutWhatCannotBeConverted)
{
    useRate("JPY", "1000");
    invoice("AUD", "100", db->person);
    invoice("JPY", "1", db->person);
    goneOutOfUse("JPY", Gone::RateLost);
    ASSERT_EQ(db->project->opportunity(), db->opportunity);

    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    auto contact = ZVBRContact::contactForObject(db->person);
    EXPECT_EQ(figure(zvbrOutstandingSaleBalance(*db->opportunity)).toStdString(), "none");
    EXPECT_EQ(figure(zvbrOutstandingSaleBalance(*db->project)).toStdString(), "none");
    EXPECT_EQ(figure(objective->outstandingSaleBalance()).toStdString(), "none");
    EXPECT_EQ(figure(contact->outstandingSaleBalance()).toStdString(), "none");
    EXPECT_EQ(figure(zvbrOutstandingSaleBalance(*db->person)).toStdString(), "none");
    EXPECT_EQ(figure(zvbrOutstandingPurchaseBalance(*db->opportunity)).toStdString(), "0");
    const QString key = QStringLiteral("zvbrOutstandingSaleBalance");
    const std::vector<std::pair<const char *, QVariant>> readByKey {
        {"job", db->opportunity->valueForKey(key)},
        {"project", db->project->valueForKey(key)},
        {"person", db->person->valueForKey(key)},
    };
    for (const auto &[name, read] : readByKey)
        EXPECT_FALSE(read.isValid()) << name << " gives " << read.toString().toStdString();
    for (const KeyValueCoding *reader :
         std::initializer_list<const KeyValueCoding *> {objective.get(), contact.get()}) {
        EXPECT_FALSE(reader->valueForKey(QStringLiteral("outstandingSaleBalance")).isValid());
        EXPECT_EQ(decimalFromVariant(reader->valueForKey(QStringLiteral("outstandingPurchaseBalance"))),
                  std::optional<Decimal>(Decimal(0)));
    }

    // Every invoice converts again, but the job is in a currency without a rate: its figure
    // is not the AUD sum read as that currency.
    useRate("JPY", "1000");
    goneOutOfUse("NZD", Gone::RateLost);
    ASSERT_TRUE(setZvbrSalesCurrencyCode(*db->opportunity, QStringLiteral("NZD")));
    ASSERT_TRUE(save());
    auto jobInNZD = ZVBRObjective::initForOpportunity(db->opportunity);
    ASSERT_EQ(jobInNZD->currencyCode(), "NZD");
    EXPECT_EQ(figure(jobInNZD->outstandingSaleBalance()).toStdString(), "none");
    EXPECT_EQ(figure(zvbrOutstandingSaleBalance(*db->opportunity)).toStdString(), "none");
    EXPECT_EQ(figure(jobInNZD->outstandingPurchaseBalance()).toStdString(), "0") << "nothing owed";
    EXPECT_EQ(contact->outstandingSaleBalance(), std::optional<Decimal>(D("100")));
}

// A customer owing 100 AUD who paid 50 JPY not yet allocated, JPY then without a rate: the
// figures that would leave the yen out give none, in code and to report templates, and the
// texts carry it beside the figure.
TEST_F(CurrencyKeptTest, AContactsFiguresNeverLeaveOutWhatCannotBeConverted)
{
    useRate("JPY", "100");
    invoice("AUD", "100", db->organization);
    auto payment = ZVBRPayment::createPaymentForContact(db->organization, ZVBRPayment::Incoming);
    ASSERT_TRUE(payment);
    ASSERT_TRUE(payment->setCurrencyCode(QStringLiteral("JPY")));
    payment->setPaymentAmount(D("50"));
    ASSERT_TRUE(payment->saveChanges());
    goneOutOfUse("JPY", Gone::RateLost);

    auto contact = ZVBRContact::contactForObject(db->organization);
    EXPECT_EQ(figure(contact->outstandingIncomingPaymentBalance()).toStdString(), "none");
    EXPECT_EQ(figure(contact->outstandingSaleTotal()).toStdString(), "none");
    EXPECT_EQ(figure(contact->outstandingPurchaseTotal()).toStdString(), "0");
    const QString total = money("AUD", "100") + " - " + money("JPY", "50");
    const QString paid = money("AUD", "0") + " + " + money("JPY", "50");
    struct Key
    {
        const char *key;
        QVariant expected;
    };
    const std::vector<Key> keys {
        {"outstandingSaleTotal", QVariant()},
        {"outstandingIncomingPaymentBalance", QVariant()},
        {"outstandingSaleBalance", toVariant(D("100"))},
        {"outstandingSaleTotalString", total},
        {"outstandingIncomingPaymentBalanceString", paid},
        {"outstandingSaleBalanceString", money("AUD", "100")},
    };
    for (const auto &[key, expected] : keys) {
        const QString name = QString::fromLatin1(key);
        const QString hostKey = "zvbr" + name.left(1).toUpper() + name.mid(1);
        for (const QVariant &read :
             {contact->valueForKey(name), db->organization->valueForKey(hostKey)}) {
            if (!expected.isValid())
                EXPECT_FALSE(read.isValid())
                    << key << " gives no figure: " << read.toString().toStdString();
            else if (expected.typeId() == QMetaType::QString)
                EXPECT_EQ(read.toString().toStdString(), expected.toString().toStdString()) << key;
            else
                EXPECT_EQ(decimalFromVariant(read), decimalFromVariant(expected)) << key;
        }
    }
}

// A product made of a part costing 10 AUD and two costing 8 USD (at 0.5), USD then without a
// rate: its cost cannot be given, and is never shown as that of the AUD part alone.
TEST_F(CurrencyKeptTest, AProductMadeOfProductsShowsNoCostThatLeavesAPartOut)
{
    auto usdPart = ZVBRProductService::initWithProductService(db->product);
    usdPart->setCurrencyCode(QStringLiteral("USD"));
    usdPart->setBuyPrice(D("8"));
    auto audPart = ZVBRProductService::newProductService();
    ASSERT_TRUE(audPart);
    audPart->setBuyPrice(D("10"));
    ASSERT_TRUE(save());
    auto kit = ZVBRProductService::newProductService();
    ASSERT_TRUE(kit);
    kit->setIsBuiltProduct(true);
    ASSERT_TRUE(kit->setBuiltProductData(QVariantList {
        QVariantMap {{"productID", audPart->productServiceID()}, {"quantity", qint64(1)}},
        QVariantMap {{"productID", usdPart->productServiceID()}, {"quantity", qint64(2)}}}));
    ASSERT_TRUE(save());
    ASSERT_EQ(kit->buyPriceString().toStdString(), unitPrice("AUD", "42").toStdString());
    goneOutOfUse("USD", Gone::RateLost);

    EXPECT_EQ(kit->buyPriceString().toStdString(), "") << "no cost rather than the AUD part's";
    EXPECT_FALSE(kit->valueForKey(QStringLiteral("buyPrice")).isValid());
    EXPECT_EQ(figure(kit->buyPriceInDefaultCurrency()).toStdString(), "none");
}
