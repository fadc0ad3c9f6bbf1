#include "ZVBRLumafenObjectiveStatistics.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "Logging.h"
#include "NSString+ZVKF.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRTax.h"

namespace {

const QStringList &scopeTitles()
{
    static const QStringList titles = {
        QString::fromLatin1(ZVBRLumafenObjectiveStatistics::SupplyOnlyScope),
        QString::fromLatin1(ZVBRLumafenObjectiveStatistics::SupplyOnlyWithFlyscreensScope),
        QString::fromLatin1(ZVBRLumafenObjectiveStatistics::SupplyAndInstallScope),
        QString::fromLatin1(ZVBRLumafenObjectiveStatistics::SupplyAndInstallWithFlyscreensScope),
    };
    return titles;
}

// Whatever closes the alert, the pop-up's choice is the scope (the first one untouched).
QString askForScope()
{
    Interaction::Alert alert = zvbrAlertWithMessage(QStringLiteral("Message"));
    alert.accessory.kind = Interaction::AccessoryKind::PopUp;
    alert.accessory.popUpTitles = scopeTitles();
    alert.accessory.initialIndex = 0;
    const Interaction::AlertAnswer answer = zvbrRunAlert(alert);
    const int index = answer.popUpIndex;
    return index >= 0 && index < scopeTitles().size() ? scopeTitles().at(index)
                                                      : scopeTitles().first();
}

// A line of the configured product or service, named as given when there is none.
std::shared_ptr<ZVBRLineItem> addLine(const std::shared_ptr<ZVBRDocument> &document,
                                      const std::shared_ptr<ZVBRProductService> &product,
                                      const char *fallbackName)
{
    auto line = ZVBRLineItem::createLineItemForDocument(document, product);
    if (line && !product)
        line->setName(QString::fromUtf8(fallbackName));
    return line;
}

} // namespace

void ZVBRLumafenObjectiveStatistics::createAndAddLineItemsForDocument(
    const std::shared_ptr<ZVBRDocument> &document)
{
    if (!document || !document->estimate())
        return;
    // The lines need the estimate's key.
    if (!document->estimate()->hasPrimaryKey() && !zvbrSaveDocumentEdits(*document))
        return;
    createAndAddLineItemsForDocument(document, askForScope());
}

void ZVBRLumafenObjectiveStatistics::createAndAddLineItemsForDocument(
    const std::shared_ptr<ZVBRDocument> &document, const QString &scope)
{
    if (!document || !document->estimate())
        return;
    if (!document->estimate()->hasPrimaryKey() && !zvbrSaveDocumentEdits(*document))
        return;

    using H = ZVBRLumafenHelper;
    // The job's money is entered in the primary currency: a cost taken from it keeps that
    // currency, whatever the currency of the line's product.
    const QString jobCurrency = ZVBRCurrency::primaryCurrencyCode();
    // Materials carry the costs entered for the job.
    const struct
    {
        std::shared_ptr<ZVBRProductService> product;
        const char *name;
        Decimal cost;
    } materials[] = {
        {H::aluminiumProduct(), "Aluminium", aluminiumCostValue()},
        {H::glassSupplyProduct(), "Glass Supply", glassSupplyCostValue()},
        {H::hardwareProduct(), "Hardware / Components", hardwareCostValue()},
    };
    for (const auto &material : materials) {
        if (auto line = addLine(document, material.product, material.name)) {
            line->setUnits(Decimal(1));
            (void)line->setCostOfGoods(material.cost, jobCurrency); // the primary has a rate
        }
    }

    // Labour and services keep the cost the service gives them.
    const struct
    {
        std::shared_ptr<ZVBRProductService> service;
        const char *name;
        Decimal units;
    } services[] = {
        {H::factoryLabourRateService(), "Factory Labour", factoryLabourHours()},
        {H::singleGlazingRateService(), "Site Glazing - Single Glazed", singleGlazedArea()},
        {H::doubleGlazingRateService(), "Site Glazing - Double Glazed", doubleGlazedArea()},
        {H::commissioningService(), "Commissioning", Decimal(1)},
        {H::deliveryService(), "Delivery", Decimal(1)},
        {H::glassDeliveryService(), "Glass Delivery", Decimal(1)},
        {H::siteMeasureService(), "Site Measure", Decimal(1)},
    };
    for (const auto &service : services) {
        if (auto line = addLine(document, service.service, service.name))
            line->setUnits(service.units);
    }

    auto addRows = [&](const QVariantList &rows) {
        for (const QVariant &row : rows) {
            const QVariantMap values = row.toMap();
            auto product = ZVBRProductService::initWithProductServiceID(
                values.value(QStringLiteral("productServiceID")));
            auto line = ZVBRLineItem::createLineItemForDocument(document, product);
            if (!line)
                continue;
            (void)line->setCostOfGoods(rowUnitCost(values), jobCurrency);
            line->setUnits(
                decimalFromVariant(values.value(QStringLiteral("units"))).value_or(Decimal()));
        }
    };
    addRows(additionalLineItemData());
    if (containsSubstring(scope, QStringLiteral("flyscreens")))
        addRows(flyscreenLineItemData());

    if (containsSubstring(scope, QStringLiteral("install"))) {
        // The line carries the budget's frame installation cost, so the quote and the budget
        // agree: the frame area at the service's rate while that is above the minimum,
        // otherwise the minimum once.
        const Decimal cost = frameInstallationCostValue();
        const Decimal area = frameArea();
        const auto service = H::frameInstallationRateService();
        if (auto line = addLine(document, service, "Frame Installation")) {
            // The service's own rate, in its currency, when that is what the budget counted.
            const std::optional<Decimal> rate
                = service ? std::optional(service->costOfGoodsPerSellingUnit()) : std::nullopt;
            const QString rateCode = service && !service->currencyCode().isEmpty()
                ? service->currencyCode()
                : jobCurrency;
            const std::optional<Decimal> counted
                = rate ? ZVBRCurrency::convertedAmount(*rate, rateCode, jobCurrency) : std::nullopt;
            if (counted && area.sign() > 0 && *counted * area == cost) {
                line->setCostOfGoods(*rate);
                line->setUnits(area);
            } else {
                (void)line->setCostOfGoods(cost, jobCurrency);
                line->setUnits(Decimal(1));
            }
        }
    }

    // The job's margin becomes each line's markup on its cost.
    const Decimal markup = marginPercentage() / Decimal(100);
    const auto jobTax = tax();
    const QVariant taxID = jobTax && jobTax->taxID() ? QVariant(*jobTax->taxID()) : QVariant();
    const Decimal discount = discountPercentage();
    for (const auto &line : document->lineItems()) {
        line->setMarkup(markup);
        line->setTaxID(taxID);
        line->setDiscount(discount);
    }
    // Refused, the user is told and the lines are taken back: the quote shows what is stored.
    (void)zvbrSaveDocumentEdits(*document);
}

std::shared_ptr<ZVBRDocument> ZVBRLumafenObjectiveStatistics::createQuoteFromJobStatistics(
    const std::shared_ptr<GWOpportunity> &opportunity)
{
    if (!opportunity)
        return nullptr;
    auto quote = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, opportunity, nullptr);
    if (!quote)
        return nullptr;
    if (auto statistics = initForModel(opportunity))
        statistics->createAndAddLineItemsForDocument(quote);
    return quote;
}
