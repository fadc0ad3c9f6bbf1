/*
 * Gives the records of a filled world their stock side, step by step: supplier orders and stock
 * control switched on, three warehouses ensured, four products in five stocked, the
 * stock-controlled lines of older supplier orders and invoices fulfilled, the quotes of won jobs
 * marked won, then projects and retainers. One generator, seeded with the volume's seed plus one,
 * is shared by the product step and the retainer step, so adding or dropping a draw anywhere
 * shifts every later figure. fillStock needs the products, organisations and jobs already in the
 * world; addStockedProducts stands apart for tests.
 */
#include "VolumeStock.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRPluginServices.h"
#include "ZVBRProductService.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRWarehouse.h"
#include "ZVKFReadSnapshot.h"

#include <QRandomGenerator>
#include <algorithm>

namespace VolumeData {

namespace {

// Number of changes between intermediate saves in the long loops; at scale 1 the 20,000 products
// give 40 of them before the final save.
constexpr int SaveEvery = 500;

// Sets the message only when a place for it was given, and always returns false, so callers can
// write `return fail(...)`.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool enableStockControl(QString *error)
{
    // Short-circuit order: if supplier orders cannot be switched on, stock control is not tried; a
    // missing plugin fails the same way.
    ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    if (!plugin || !plugin->setSupplierOrdersEnabled(true) || !plugin->setStockControlEnabled(true))
        return fail(error, QStringLiteral("stock control could not be switched on"));
    return true;
}

// The default warehouse and two more, as a business with a shop and two stores has them.
bool makeWarehouses(QString *error)
{
    const QStringList names{QStringLiteral("North Store"), QStringLiteral("South Store")};
    const QStringList codes{QStringLiteral("NTH"), QStringLiteral("STH")};
    // Counts any active warehouses, not these names, so a second run on a kept store adds none
    // once three exist.
    if (ZVBRWarehouse::activeWarehouses().size() >= 3)
        return true;
    // The result is discarded; the call only has to run before the two new warehouses are saved.
    ZVBRWarehouse::allWarehouses(); // seeds the default one
    for (int i = 0; i < names.size(); ++i) {
        ZVBRWarehouse warehouse;
        warehouse.setName(names.at(i));
        warehouse.setWarehouseCode(codes.at(i));
        warehouse.setActive(true);
        // North Store gets display order 1 and South Store 2.
        warehouse.setDisplayOrder(i + 1);
        if (!warehouse.saveChanges())
            return fail(error, QStringLiteral("warehouse %1 could not be saved").arg(names.at(i)));
    }
    return true;
}

Decimal quantity(int units)
{
    return Decimal(qint64(units));
}

// Stock, a shelf, a threshold and a supplier for one product; about one in eight ends up
// below its threshold at some warehouse.
void stockProduct(ZVBRProductService &product, const QList<qint64> &warehouses, QRandomGenerator &random,
                  const QList<std::shared_ptr<GWOrganization>> &suppliers)
{
    product.setIsInventoried(true);
    QVariantMap stock, thresholds, locations;
    // Drawn once per product, so about one product in eight is made low, and only at the first
    // warehouse.
    const bool low = random.bounded(8) == 0;
    for (int w = 0; w < warehouses.size(); ++w) {
        // Stock, threshold and shelf maps are keyed by the warehouse ID written as a decimal
        // string.
        const QString key = QString::number(warehouses.at(w));
        // The shop holds most; a store sometimes holds none of a product.
        const int threshold = w == 0 ? 5 + int(random.bounded(20)) : (random.bounded(3) == 0 ? 0 : 2 + int(random.bounded(10)));
        // Outside the first warehouse, one time in four nothing is on hand; otherwise on hand is
        // threshold + 5 to threshold + 154, never below the threshold.
        int onHand = w != 0 && random.bounded(4) == 0 ? 0 : threshold + 5 + int(random.bounded(150));
        // A low product gets 0 to threshold - 1 at the first warehouse, e.g. threshold 12 gives 0
        // to 11; that threshold is at least 5, so bounded() never gets zero.
        if (low && w == 0)
            onHand = int(random.bounded(quint32(threshold)));
        stock.insert(key, toVariant(quantity(onHand)));
        // A zero threshold is left out of the map, so that warehouse has no threshold entry at
        // all.
        if (threshold > 0)
            thresholds.insert(key, toVariant(quantity(threshold)));
        // Letter A to H, then 1 to 40, then 1 to 6, e.g. "C-17-4".
        locations.insert(key, QStringLiteral("%1-%2-%3")
                                  .arg(QChar(u'A' + int(random.bounded(8))))
                                  .arg(1 + random.bounded(40))
                                  .arg(1 + random.bounded(6)));
    }
    product.setStockData(stock);
    product.setWarehouseThresholdData(thresholds);
    product.setWarehouseLocationData(locations);
    // With no organisations the supplier stays unset and no draw is made, which changes the draws
    // that follow.
    if (!suppliers.isEmpty())
        product.setSupplierOrgID(suppliers.at(int(random.bounded(qsizetype(suppliers.size()))))->primaryKey());
    // 6 × (0 to 4) gives 0, 6, 12, 18 or 24, and max turns the 0 into 1.
    product.setReorderQty(quantity(std::max(1, 6 * int(random.bounded(5)))));
}

// Delivers (invoices) or receives (supplier orders) the stock-controlled lines of the
// documents made before `cutoff`; later ones stay pending, as the newest orders are.
bool moveStock(DLPObjectContext &context, const QDateTime &cutoff, QString *error)
{
    int moved = 0;
    // Supplier orders are handled before invoices; a save can happen in the middle of either type,
    // since the counter runs across both.
    for (const unsigned type : {unsigned(ZVBRDocument::SupplierOrder), unsigned(ZVBRDocument::Invoice)}) {
        QList<std::shared_ptr<ZVBRDocument>> documents;
        {
            // The read snapshot covers only the query and is gone before any line is changed.
            const ZVKFReadSnapshot snapshot(&context);
            documents = ZVBRDocument::documentsForDocumentType(type, {}, cutoff);
        }
        for (const auto &document : std::as_const(documents)) {
            for (const auto &line : document->lineItems()) {
                if (!line->requiresStockControl())
                    continue;
                // Each stock-controlled line is fulfilled for its full units; the first refusal
                // stops the run, and changes saved in earlier batches stay saved.
                if (!line->setFulfilledQuantity(line->units()))
                    return fail(error, QStringLiteral("a line of %1 could not move stock").arg(document->estimateNumber()));
                if (++moved % SaveEvery == 0 && !save(context, error))
                    return false;
            }
        }
    }
    return save(context, error);
}

// A project for every third job, a retainer on every tenth project, and one retainer on the
// large job's project drawn by its unpaid invoices (the retainer report's large case).
bool makeProjectsAndRetainers(DLPObjectContext &context, World &world, QRandomGenerator &random, QString *error)
{
    QList<std::shared_ptr<GWProject>> projects;
    // Jobs 0, 3, 6 and so on get a project, so project i belongs to job i × 3; 3,000 jobs give
    // 1,000 projects.
    for (int i = 0; i < world.jobs.size(); i += 3) {
        auto project = context.create<GWProject>(QStringLiteral("Project"));
        project->setName(QStringLiteral("Project of %1").arg(world.jobs.at(i)->name()));
        project->setOpportunity(world.jobs.at(i));
        projects << project;
    }
    // The projects are saved before any retainer is made against them.
    if (!save(context, error))
        return false;
    for (int i = 0; i < projects.size(); ++i) {
        // Projects 0, 10, 20 and so on get a retainer; 1,000 projects give 100.
        if (i != 0 && i % 10 != 0)
            continue;
        // A random organisation holds the retainer; a null party when there are none, in which
        // case no draw is made.
        const auto party = world.organizations.isEmpty()
            ? std::shared_ptr<DLPObject>()
            : std::shared_ptr<DLPObject>(world.organizations.at(int(random.bounded(qsizetype(world.organizations.size())))));
        auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(party, projects.at(i));
        if (!retainer)
            return fail(error, QStringLiteral("a retainer could not be made"));
        // The first retainer is 10,000,000; the others are 1,000 to 20,999.
        retainer->setPaymentAmount(i == 0 ? Decimal(qint64(10000000)) : Decimal(qint64(1000 + random.bounded(20000))));
        // Dated on the creation date of the project's own job, found as i × 3.
        retainer->setPaymentDate(world.jobs.at(i * 3)->createDate());
        if (!retainer->saveChanges())
            return fail(error, QStringLiteral("a retainer could not be saved"));
        // Only the first retainer goes on to pay invoices.
        if (i != 0)
            continue;
        for (const auto &invoice : ZVBRDocument::documentsForOpportunity(world.largeJob)) {
            // Only invoices of world.largeJob with an outstanding balance above zero are paid from
            // the retainer.
            if (invoice->documentTypeCode() != ZVBRDocument::Invoice || !(invoice->outstandingBalance() > Decimal()))
                continue;
            // The job's client holds the retainer and pays in its currency.
            invoice->setBillingContact(party);
            invoice->setCurrencyCode(retainer->currencyCode());
            const auto payment = ZVBRPayment::createPaymentForDocument(invoice, retainer);
            if (!payment)
                return fail(error, QStringLiteral("the retainer could not pay %1").arg(invoice->estimateNumber()));
            // Each retainer payment is dated a day after its invoice was created.
            if (!datePayment(payment, invoice->createDate().addDays(1), error))
                return false;
        }
    }
    return save(context, error);
}

// The quotes of the won jobs were won.
bool markWonQuotes(DLPObjectContext &context, QString *error)
{
    QList<std::shared_ptr<ZVBRDocument>> quotes;
    {
        const ZVKFReadSnapshot snapshot(&context);
        quotes = ZVBRDocument::documentsForDocumentType(ZVBRDocument::Quote);
    }
    int marked = 0;
    for (const auto &quote : std::as_const(quotes)) {
        const auto job = quote->opportunity();
        // Quotes with no job, or whose job is not won, keep their status.
        if (!job || job->opportunityStateType() != GWOpportunity::Won)
            continue;
        quote->setStatusString(QStringLiteral("won"));
        if (++marked % SaveEvery == 0 && !save(context, error))
            return false;
    }
    return save(context, error);
}

} // namespace

QList<qint64> stockWarehouseIDs()
{
    QList<qint64> ids;
    // The order is whatever activeWarehouses gives; a warehouse without an ID is skipped.
    for (const auto &warehouse : ZVBRWarehouse::activeWarehouses()) {
        if (const auto id = warehouse->warehouseID())
            ids << *id;
    }
    return ids;
}

bool fillStock(DLPObjectContext &context, const Volume &volume, World &world, QString *error)
{
    if (!enableStockControl(error) || !makeWarehouses(error))
        return false;
    const QList<qint64> warehouses = stockWarehouseIDs();
    QRandomGenerator random(volume.seed + 1);
    // A few dozen organisations supply the catalogue.
    const auto suppliers = world.organizations.mid(0, std::min<qsizetype>(40, world.organizations.size()));
    // Four products in five are stocked; the rest are made to order.
    const auto rows = ZVBRProductService::connectorMapIndex(context);
    int stocked = 0;
    for (const auto &record : std::as_const(world.products)) {
        auto product = ZVBRProductService::initWithProductService(record, rows);
        if (!product)
            return fail(error, QStringLiteral("product %1 could not be read").arg(record->name()));
        // One product in five is made to order; this draw comes before stockProduct's draws for
        // the same product.
        if (random.bounded(5) == 0)
            product->setIsInventoried(false);
        else
            stockProduct(*product, warehouses, random, suppliers);
        if (++stocked % SaveEvery == 0 && !save(context, error))
            return false;
    }
    if (!save(context, error))
        return false;
    // The last two months of the span are still open: ordered, not yet delivered or received.
    const QDateTime cutoff = volume.firstDate.addDays(qint64(365) * volume.years - 60);
    if (!moveStock(context, cutoff, error))
        return false;
    // Won quotes are marked before projects are made; a failure in the first skips the second.
    return markWonQuotes(context, error) && makeProjectsAndRetainers(context, world, random, error);
}

QList<std::shared_ptr<GWProductService>> addStockedProducts(DLPObjectContext &context, int count,
                                                           const QString &namePrefix, int onHand, int threshold,
                                                           const std::shared_ptr<GWOrganization> &supplier,
                                                           QString *error)
{
    const auto warehouse = ZVBRWarehouse::defaultWarehouse();
    // Without a default warehouse that has an ID, nothing is made and the list is empty.
    if (!warehouse || !warehouse->warehouseID()) {
        fail(error, QStringLiteral("there is no warehouse"));
        return {};
    }
    const QVariant warehouseID(*warehouse->warehouseID());
    QList<std::shared_ptr<GWProductService>> records;
    for (int i = 0; i < count; ++i) {
        auto record = context.create<GWProductService>(QStringLiteral("ProductService"));
        // The number is padded to five digits in the name but not in the code: prefix "Bolt" and i
        // = 6 give "Bolt 00007" and "Bolt-7".
        record->setName(QStringLiteral("%1 %2").arg(namePrefix).arg(i + 1, 5, 10, QLatin1Char('0')));
        record->setIdCode(QStringLiteral("%1-%2").arg(namePrefix).arg(i + 1));
        record->setTypeCode(2);
        records << record;
    }
    // The records must be saved before they are read back as stock products below.
    if (!save(context, error))
        return {};
    for (const auto &record : std::as_const(records)) {
        auto product = ZVBRProductService::initWithProductService(record);
        if (!product) {
            fail(error, QStringLiteral("product %1 could not be read").arg(record->name()));
            return {};
        }
        product->setIsInventoried(true);
        product->setStockForWarehouseID(warehouseID, quantity(onHand));
        product->setThresholdQuantity(quantity(threshold), warehouseID);
        product->setWarehouseLocation(QStringLiteral("A-1-1"), warehouseID);
        if (supplier)
            product->setSupplierOrgID(supplier->primaryKey());
    }
    // On a failing second save the products from the first save stay stored, yet the list is
    // empty.
    if (!save(context, error))
        return {};
    return records;
}

} // namespace VolumeData
