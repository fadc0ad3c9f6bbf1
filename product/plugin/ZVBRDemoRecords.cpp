/*
 * Fills a showcase database with demo records through the live document and stock classes. It
 * turns features on for everyone and records the time, window-quoting and supplier-category
 * settings. It then makes products with stock per warehouse, a stocktake, the bakery fit-out's
 * chain of documents with payments and billed hours, other customers' documents and a measured
 * window job. The anonymous Builder holds the object context, the current time, the first two
 * warehouse IDs and an ok flag; every helper reports failures through check, which logs the
 * failure and clears ok but lets the run go on. Organizations, contacts, jobs and users are only
 * looked up by name, and any that are missing are skipped along with the records that need them.
 */
#include "ZVBRDemoRecords.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "DemoData.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "Logging.h"
#include "MCReportWrapper.h"
#include "MCUserDefaults.h"
#include "ZVBRBankAccount.h"
#include "ZVBRDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRLumafenInstallationSystem.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRProductService.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRStocktake.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRTimedActivity.h"
#include "ZVBRWarehouse.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace {

using Document = std::shared_ptr<ZVBRDocument>;
using Product = std::shared_ptr<ZVBRProductService>;

// Every literal passed here must parse as a decimal, such as "6.50", because the result of
// fromString is dereferenced.
Decimal number(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

struct Builder
{
    explicit Builder(DLPObjectContext &objectContext)
        : context(objectContext)
        , now(objectContext.now())
    {}

    DLPObjectContext &context;
    QDateTime now;
    // Starts true and is only ever set false, so a single failed step marks the whole run as
    // partial.
    bool ok = true;
    // record sets these from the first and second active warehouses. They stay invalid QVariants
    // when there are fewer warehouses, and stock skips an invalid one.
    QVariant workshop;
    QVariant store;

    // Returns done, so a call can sit inside a condition. A failure is logged with what and clears
    // ok, and the caller carries on.
    bool check(bool done, const QString &what)
    {
        if (!done) {
            ok = false;
            HLOG(QStringLiteral("error: the demo records could not store %1").arg(what));
        }
        return done;
    }

    bool save(const QString &what)
    {
        QString error;
        // The save's error text is added in parentheses to the logged description of what failed.
        return check(context.saveChanges(&error), QStringLiteral("%1 (%2)").arg(what, error));
    }

    // Days from today, stored as days.
    QDateTime day(int offset) const
    {
        // Offsets count calendar days from today's day: day(0) is today and day(-9) is nine days
        // ago, returned as stored day values.
        return CalendarDay::storedDate(CalendarDay::dayOf(now).addDays(offset));
    }

    // The offset from today of a day of an earlier month, so that each month has its share
    // whatever the day today.
    int dayOfMonthBefore(int monthsBack, int dayOfMonth) const
    {
        const QDate today = CalendarDay::dayOf(now);
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-monthsBack);
        // Steps back from the first of this month, then forward. If today is the 10th and last
        // month had 30 days, dayOfMonthBefore(1, 24) reaches the first of last month 39 days back,
        // then 23 days on, giving -16; dayOfMonthBefore(0, 1) gives -9.
        return int(today.daysTo(month.addDays(dayOfMonth - 1)));
    }

    template<class T>
    std::shared_ptr<T> named(const char *entity, const QString &name)
    {
        // Scans every record of the entity and returns the first whose name matches exactly, or
        // null when none does, so callers test the result.
        for (const auto &record : context.objects<T>(QLatin1String(entity))) {
            if (record->name() == name)
                return record;
        }
        return nullptr;
    }

    std::shared_ptr<GWOrganization> organization(const char *name)
    {
        return named<GWOrganization>("Organization", QLatin1String(name));
    }

    // ---- Stock

    Product product(const char *name, const char *code, const char *details, const char *unit, const char *cost,
                    const char *price)
    {
        // An existing product of that name is reused, and only a newly created one is saved here.
        // The units, prices and flags below are set on the wrapper on every run and are left for
        // later saves.
        auto record = named<GWProductService>("ProductService", QLatin1String(name));
        if (!record) {
            record = context.create<GWProductService>(QStringLiteral("ProductService"));
            record->setName(QLatin1String(name));
            record->setIdCode(QLatin1String(code));
            record->setDetails(QLatin1String(details));
            record->setTypeCode(GWProductService::Product);
            record->setCostOfGoods(number(cost));
            if (!save(QLatin1String(name)))
                return nullptr;
        }
        // A null wrapper fails the check and the product comes back as null, which every later
        // helper skips.
        auto product = ZVBRProductService::initWithProductService(record);
        if (!check(product != nullptr, QLatin1String(name)))
            return nullptr;
        product->setSellingUnit(QLatin1String(unit));
        product->setBuyingUnit(QLatin1String(unit));
        product->setBuyPrice(number(cost));
        product->setSalePrice(number(price));
        product->setIsBought(true);
        product->setIsSold(true);
        return product;
    }

    // Opening stock at each warehouse (booked as received five months ago), where it
    // sits, and the level below which it is reordered.
    void stock(const Product &product, const std::shared_ptr<GWOrganization> &supplier, const char *reorder,
               std::initializer_list<std::tuple<QVariant, const char *, const char *, const char *>> places)
    {
        if (!product)
            return;
        product->setIsInventoried(true);
        product->setSupplierOrg(supplier);
        product->setReorderQty(number(reorder));
        for (const auto &[warehouse, opening, shelf, threshold] : places) {
            // An invalid warehouse, such as the store when only one warehouse exists, is skipped
            // together with its shelf, threshold and opening stock.
            if (!warehouse.isValid())
                continue;
            product->setWarehouseLocation(QLatin1String(shelf), warehouse);
            product->setThresholdQuantity(number(threshold), warehouse);
            product->setStockForWarehouseID(warehouse, number(opening));
            auto adjustment = ZVBRStockAdjustment::createStockAdjustmentForProduct(
                product, ZVBRWarehouse::warehouseWithID(warehouse), ZVBRStockAdjustment::StockIn, number(opening),
                QStringLiteral("Opening stock"));
            if (check(adjustment != nullptr, product->name() + QStringLiteral(" opening stock"))) {
                // Dated the first of the month five months back, earlier than every other date
                // used below; the earliest of those falls in the month four back.
                adjustment->setAdjustmentDate(day(dayOfMonthBefore(5, 1)));
                check(adjustment->saveChanges(), product->name() + QStringLiteral(" opening stock"));
            }
        }
        check(product->saveToConnectorMap(), product->name());
    }

    // ---- Documents

    // A draft of the type, made on the day, for the party and job (none for a supplier
    // order's own business), from the parent when one is given.
    Document document(unsigned type, int madeOn, const std::shared_ptr<DLPObject> &party,
                      const std::shared_ptr<GWOpportunity> &job, const Document &parent = nullptr)
    {
        // Without a job given, so that no project tab is opened while the user signs in.
        auto made = ZVBRDocument::createDocumentWithType(type, nullptr, parent);
        // A failed creation is logged under the type's display name and yields null.
        if (!check(made != nullptr, ZVBRDocument::documentTypeDisplayString(type)))
            return nullptr;
        made->setCreateDate(day(madeOn));
        // Documents made from a parent get no contacts, job or warehouse here; only top-level ones
        // do. A supplier order gets the party as primary contact only, with no billing contact.
        if (party && !parent) {
            made->setPrimaryContact(party);
            if (type != ZVBRDocument::SupplierOrder)
                made->setBillingContact(party);
        }
        if (job && !parent)
            made->setOpportunity(job);
        if (!parent)
            made->setWarehouseID(workshop);
        // The draft is returned even when this save fails, so lines can still be added to it.
        save(made->documentTypeDisplayString());
        return made;
    }

    std::shared_ptr<ZVBRLineItem> line(const Document &document, const Product &product, const char *units)
    {
        if (!document || !product)
            return nullptr;
        // A null document or product gives no line, and units are set only on a line that was
        // created.
        auto line = ZVBRLineItem::createLineItemForDocument(document, product);
        if (check(line != nullptr, product->name()))
            line->setUnits(number(units));
        return line;
    }

    std::shared_ptr<ZVBRLineItem> customLine(const Document &document, const char *name, const char *units,
                                             const char *price)
    {
        if (!document)
            return nullptr;
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        if (check(line != nullptr, QLatin1String(name))) {
            line->setName(QLatin1String(name));
            line->setUnits(number(units));
            line->setSalePrice(number(price));
        }
        return line;
    }

    // Its PDF, as the create-PDF dialog makes it (numbered, then sent). Without a period of its
    // own, a document is due when its type's setting says, as the demo's terms state it.
    void send(const Document &document, std::optional<int> dueIn = std::nullopt)
    {
        if (!document)
            return;
        const int days = dueIn.value_or(
            ZVBRLocalHelper::defaultValidToDaysForDocumentType(int(document->documentTypeCode())));
        // The due date is the creation date plus dueIn days, or plus the type's default when dueIn
        // is absent; a dueIn of 0 makes the document due on the day it was made.
        document->setDueDate(document->createDate().addDays(days));
        save(document->documentTypeDisplayString());
        QVariantMap options;
        // Every layout option is switched on in the loop, and changeHeaderText is then removed
        // again.
        for (const QString &key : ZVBRDocument::layoutOptionKeys())
            options.insert(key, true);
        options.remove(QStringLiteral("changeHeaderText"));
        // The first active bank account and the first active terms are chosen, and an ID that is
        // absent is stored as 0. With none active, the option is left out.
        if (const auto accounts = ZVBRBankAccount::activeBankAccounts(); !accounts.isEmpty())
            options.insert(QString::fromLatin1(ZVBRDocument::BankAccountOption),
                           QVariant::fromValue(accounts.first()->bankAccountID().value_or(0)));
        if (const auto terms = ZVBRTermsAndConditions::activeTermsAndConditions(); !terms.isEmpty())
            options.insert(QString::fromLatin1(ZVBRDocument::TermsAndConditionsOption),
                           QVariant::fromValue(terms.first()->termsAndConditionsID().value_or(0)));
        const auto templates = document->availableReportWrappers();
        // Only the first available report template is used. Having no templates counts as a
        // failure, and the PDF call is then never made.
        check(!templates.isEmpty() && document->createPDFForReportWrapper(templates.first(), options, false),
              document->displayName() + QStringLiteral(" PDF"));
    }

    // Matches an active method by exact name. When none matches it returns an invalid QVariant,
    // which is still set as the payment's method ID.
    QVariant paymentMethod(const char *name) const
    {
        for (const auto &method : ZVBRPaymentMethod::activePaymentMethods()) {
            if (method->name() == QLatin1String(name))
                return QVariant::fromValue(method->paymentMethodID().value_or(0));
        }
        return QVariant();
    }

    // A payment received on the day, allocated to the invoice; its whole balance without an
    // amount.
    void pay(const Document &invoice, int paidOn, const char *method, const char *amount = nullptr,
             const std::shared_ptr<ZVBRRetainerPayment> &retainer = nullptr)
    {
        if (!invoice)
            return;
        std::shared_ptr<ZVBRPayment> payment;
        // With an amount, a payment from the invoice's billing contact is allocated to the
        // invoice. Without one, createPaymentForDocument makes the payment and is passed the
        // retainer, if any.
        if (amount) {
            payment = ZVBRPayment::createPaymentForContact(invoice->billingContact(), ZVBRPayment::Incoming);
            if (!check(payment != nullptr, QStringLiteral("a payment")))
                return;
            payment->setPaymentAmount(number(amount));
            // Taken as a user's allocation is: under the invoice's lock, from what it owes then.
            check(payment->allocateToDocument(invoice) != nullptr, QStringLiteral("an allocation"));
        } else {
            payment = ZVBRPayment::createPaymentForDocument(invoice, retainer);
            if (!check(payment != nullptr, QStringLiteral("a payment")))
                return;
        }
        payment->setPaymentDate(day(paidOn));
        // A payment made with a retainer keeps whatever method createPaymentForDocument gave it,
        // so method is unused in that case.
        if (!retainer)
            payment->setPaymentMethodID(paymentMethod(method));
        check(payment->saveChanges(), QStringLiteral("a payment"));
    }

    // ---- Hours

    std::shared_ptr<GWTask> hours(const char *name, const std::shared_ptr<GWUser> &worker, qint64 minutes, int doneOn,
                                  const std::shared_ptr<GWProject> &project)
    {
        // The task is linked to the project only when its save succeeded, and it is returned
        // either way.
        auto task = context.create<GWTask>(QStringLiteral("Task"));
        task->setName(QLatin1String(name));
        task->setAssignedTo(worker);
        // Minutes become seconds: 150 minutes is stored as 9000 seconds.
        task->setDurationSeconds(minutes * 60);
        task->setCompleteDate(day(doneOn));
        task->setStatusCode(1);
        if (save(QLatin1String(name)) && project)
            context.linkObject(task, project);
        return task;
    }
};

// Work on tasks and appointments counts as billable time, at each demo user's rates.
void recordTimeSettings(Builder &b)
{
    MCUserDefaults &defaults = b.context.userDefaults();
    // Through the shared settings, whose cache the activities read.
    ZVBRDefaults *settings = ZVBRDefaults::sharedDefaults();
    // Stops before any setting is written when the shared settings object is missing.
    if (!b.check(settings != nullptr, QStringLiteral("the timed-activity settings")))
        return;
    // Only what nobody stored yet (the registered defaults say no).
    const QStringList stored = defaults.storedKeys();
    // A key that is already stored, even as false, is left alone, so a user's own choice survives
    // a rerun.
    if (!stored.contains(QString::fromLatin1(ZVBRDefaults::AllowTasksKey)))
        b.check(settings->setAllowTasksAsTimedActivities(true), QStringLiteral("the tasks setting"));
    if (!stored.contains(QString::fromLatin1(ZVBRDefaults::AllowTimeblocksKey)))
        b.check(settings->setAllowTimeblocksAsTimedActivities(true), QStringLiteral("the appointments setting"));
    // Any stored rate data means rates were chosen already, so no rates are written.
    if (!defaults.dictionaryForKey(QStringLiteral("ZVBRTimedActivityRateData")).isEmpty())
        return;
    const struct
    {
        const char *name, *cost, *charge;
    } rates[] = {{"Alex Morgan", "55", "95"}, {"Sam Taylor", "45", "85"}, {"Jordan Lee", "42", "80"}};
    for (const auto &rate : rates) {
        if (const auto user = b.named<GWUser>("User", QLatin1String(rate.name))) {
            // Because of &&, the charge rate is set only when the cost rate succeeded. A user who
            // is not found is skipped without a failure.
            b.check(setZvbrHourlyCostRate(*user, number(rate.cost))
                        && setZvbrDefaultHourlyChargeRate(*user, number(rate.charge)),
                    QStringLiteral("the rates of ") + QLatin1String(rate.name));
        }
    }
}

void recordWindowQuotingSettings()
{
    QVariantMap data = ZVBRLumafenHelper::lumafenPreferenceData();
    // Existing window-quoting data is kept whole; the two values are written only into an empty
    // map.
    if (!data.isEmpty())
        return;
    data.insert(QString::fromLatin1(ZVBRLumafenHelper::QuoteMarkupPercentageKey), QVariant::fromValue(number("0.35")));
    data.insert(QString::fromLatin1(ZVBRLumafenHelper::MinimumFrameInstallationValueKey),
                QVariant::fromValue(number("450")));
    ZVBRLumafenHelper::setLumafenPreferenceData(data);
}

// Supplier orders list the organisations of the supplier category: the demo's own, unless
// one is chosen already.
void recordSupplierCategory(Builder &b)
{
    const QVariant chosen = ZVBRLocalHelper::supplierCategoryID();
    // A category counts as chosen only when its ID is valid and is not an empty string.
    if (chosen.isValid() && !chosen.toString().isEmpty())
        return;
    const auto category = b.named<GWCategory>("Category", DemoData::supplierCategoryName());
    if (b.check(category != nullptr, QStringLiteral("the supplier category")))
        b.check(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"), category->categoryID()),
                QStringLiteral("the supplier category"));
}

// The framing and glazing systems, energy rating and bushfire attack level a window job
// chooses from, one of each kind (none made when some exist already); the one of each kind
// the demo's job uses, by kind.
QHash<QString, std::shared_ptr<ZVBRLumafenInstallationSystem>> recordInstallationSystems(Builder &b)
{
    QHash<QString, std::shared_ptr<ZVBRLumafenInstallationSystem>> chosen;
    // When any installation system exists, nothing is made and the returned map is empty.
    if (!ZVBRLumafenInstallationSystem::allInstallationSystems().isEmpty())
        return chosen;
    const struct
    {
        const char *type, *name;
    } systems[] = {
        {ZVBRLumafenInstallationSystem::FramingTypeCode, "Timber sash, hardwood"},
        {ZVBRLumafenInstallationSystem::GlazingTypeCode, "Double glazed, low-E"},
        {ZVBRLumafenInstallationSystem::EnergyTypeCode, "5 star energy rating"},
        {ZVBRLumafenInstallationSystem::BushfireTypeCode, "BAL-12.5"},
    };
    for (const auto &made : systems) {
        auto system = std::make_shared<ZVBRLumafenInstallationSystem>();
        system->setName(QLatin1String(made.name));
        system->setTypeCode(QLatin1String(made.type));
        system->setActive(true);
        // Only systems that saved go into the map, keyed by their type code.
        if (b.check(system->saveChanges(), QLatin1String(made.name)))
            chosen.insert(QLatin1String(made.type), system);
    }
    return chosen;
}

} // namespace

bool ZVBRDemoRecords::areWanted()
{
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    // False without an object context, so nothing is recorded then.
    return context && DemoData::isShowcaseDatabase(*context);
}

bool ZVBRDemoRecords::record()
{
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (!context)
        return false;
    Builder b(*context);

    // Supplier orders and stock control, order acknowledgements and window quoting: on for
    // everyone, as a business that uses them has them.
    for (const char *feature : {"ZVBR_SupplierOrders", "ZVBR_StockControl", "ZVBR_OrderAcknowledgement",
                                ZVBRLumafenHelper::LumafenFeatureID}) {
        // A feature ID the host does not know fails the check just as a failed activation does;
        // the && stops a null pointer from being used.
        ZVBRFeature *found = ZVBRFeature::featureForID(QString::fromLatin1(feature));
        b.check(found && found->setActiveForAllUsers(true), QString::fromLatin1(feature));
    }
    recordSupplierCategory(b);
    recordTimeSettings(b);
    recordWindowQuotingSettings();

    const auto warehouses = ZVBRWarehouse::activeWarehouses();
    // The first active warehouse becomes the workshop and the second the store. With only one,
    // every store entry below is skipped.
    if (!warehouses.isEmpty())
        b.workshop = QVariant::fromValue(warehouses.first()->warehouseID().value_or(0));
    if (warehouses.size() > 1)
        b.store = QVariant::fromValue(warehouses.at(1)->warehouseID().value_or(0));

    const auto bakery = b.organization("Harbour Street Bakery");
    const auto architects = b.organization("Bluegum Architects");
    const auto timber = b.organization("Northwind Timber Supplies");
    const auto seaview = b.organization("Seaview Body Corporate");
    // The first contact whose last name is Williams; value(0) on an empty list gives null.
    const auto noah = b.context.objects<GWContact>(QStringLiteral("Contact"), QStringLiteral("lastName == $last"),
                                                   {{QStringLiteral("last"), QStringLiteral("Williams")}})
                          .value(0);
    const auto fitOut = b.named<GWOpportunity>("Opportunity", QLatin1String(FitOutJobName));
    const auto windowsJob = b.named<GWOpportunity>("Opportunity", QLatin1String(WindowsJobName));
    const auto studio = b.named<GWOpportunity>("Opportunity", QStringLiteral("Studio shelving"));
    const auto fitOutProject = b.named<GWProject>("Project", QLatin1String(FitOutJobName));
    const auto alex = b.named<GWUser>("User", QStringLiteral("Alex Morgan"));
    const auto jordan = b.named<GWUser>("User", QStringLiteral("Jordan Lee"));

    // ---- Products and their stock at the workshop and the store.
    const Product shelf = b.product("Oak shelf unit", "SH-OAK-90", "", "ea", "180", "320");
    const Product bracket = b.product("Steel wall bracket", "BR-STL-01", "", "ea", "6.50", "14");
    const Product benchtop = b.product("Hardwood benchtop", "BT-HW-40", "Tasmanian oak benchtop, 40 mm, per metre",
                                       "m", "210", "395");
    const Product hinge = b.product("Soft-close hinge", "HW-HNG-SC", "Concealed soft-close cabinet hinge", "ea",
                                    "4.20", "11.50");
    const Product glass = b.product("Glass shelf 6 mm", "GL-SH-06", "Toughened clear glass shelf, 600 x 300 mm",
                                    "ea", "28", "59");
    // Installation labour is only looked up, never created, so its lines are skipped when the
    // database has no such product.
    const Product labour = [&]() -> Product {
        const auto record = b.named<GWProductService>("ProductService", QStringLiteral("Installation labour"));
        return record ? ZVBRProductService::initWithProductService(record) : nullptr;
    }();
    // Shelf location, opening stock and threshold per warehouse; hinges run low at the
    // workshop and brackets at both, so the brackets are on the reorder list of all
    // warehouses and each warehouse's list has its own.
    b.stock(shelf, timber, "10", {{b.workshop, "14", "Bay A-1", "4"}, {b.store, "6", "Front rack", "2"}});
    // Brackets open below their threshold at both places: 30 against 40 at the workshop and 6
    // against 20 at the store. Hinges open below at the workshop (12 against 50) but not at the
    // store (80 against 30).
    b.stock(bracket, timber, "100", {{b.workshop, "30", "Bin B-4", "40"}, {b.store, "6", "Bin 2", "20"}});
    b.stock(benchtop, timber, "12", {{b.workshop, "18", "Timber rack 1", "6"}});
    b.stock(hinge, timber, "200", {{b.workshop, "12", "Bin C-2", "50"}, {b.store, "80", "Bin 5", "30"}});
    b.stock(glass, nullptr, "20", {{b.workshop, "24", "Glass rack", "8"}, {b.store, "10", "Back room", "4"}});
    b.save(QStringLiteral("the products"));

    // A stocktake of the store, half counted.
    if (b.store.isValid()) {
        // Counts are set only for shelves and hinges: 6 shelves matches the store's opening 6, and
        // 76 hinges is 4 fewer than the 80 booked. Glass and brackets stay uncounted.
        auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(b.store);
        if (b.check(stocktake != nullptr, QStringLiteral("a stocktake"))) {
            stocktake->setCreateDate(b.day(-1));
            if (shelf)
                stocktake->setCountedQuantity(shelf->productServiceID(), number("6"));
            if (hinge)
                stocktake->setCountedQuantity(hinge->productServiceID(), number("76"));
            b.check(stocktake->saveChanges(), QStringLiteral("a stocktake"));
        }
    }

    // ---- The bakery fit-out: a won quote, its sales order, an invoice for part of it (paid
    // from the deposit retainer and a transfer), its packing slip and the supplier order for
    // the timber, part received.
    const int quoted = b.dayOfMonthBefore(4, 5);
    const int invoiced = b.dayOfMonthBefore(2, 6);
    const int hoursBilled = b.dayOfMonthBefore(1, 24);
    const Document quote = b.document(ZVBRDocument::Quote, quoted, bakery, fitOut);
    b.line(quote, shelf, "6");
    b.line(quote, benchtop, "4");
    b.line(quote, hinge, "24");
    b.line(quote, labour, "16");
    b.send(quote);
    if (quote)
        quote->setStatusString(QStringLiteral("won"));

    // The acknowledgement and the sales order take the quote as parent, six and seven days after
    // it, so document gives them no contacts, job or warehouse of their own.
    const Document acknowledgement = b.document(ZVBRDocument::OrderAcknowledgement, quoted + 6, nullptr, nullptr, quote);
    // Due on the same day it was made.
    b.send(acknowledgement, 0);
    const Document salesOrder = b.document(ZVBRDocument::SalesOrder, quoted + 7, nullptr, nullptr, quote);
    b.send(salesOrder, 60);

    std::shared_ptr<ZVBRRetainerPayment> deposit;
    if (bakery && fitOutProject) {
        // A retainer needs both the bakery and its project. Without either, deposit stays null,
        // and the first payment below becomes a plain bank-transfer payment of the whole balance.
        deposit = ZVBRRetainerPayment::createRetainerPaymentForContact(bakery, fitOutProject);
        if (b.check(deposit != nullptr, QStringLiteral("a retainer"))) {
            deposit->setPaymentAmount(number("2500"));
            deposit->setPaymentDate(b.day(quoted + 9));
            deposit->setDescriptionTextString(QStringLiteral("Deposit for the shop fit-out"));
            const auto transfer = ZVBRPaymentMethod::paymentMethodWithID(b.paymentMethod("Bank transfer"));
            deposit->setPaymentMethod(transfer.get());
            b.check(deposit->saveChanges(), QStringLiteral("a retainer"));
        }
    }

    // Half the shelving, the benchtops and half the hours invoiced and delivered.
    const Document firstInvoice = b.document(ZVBRDocument::Invoice, invoiced, nullptr, nullptr, salesOrder);
    if (firstInvoice) {
        firstInvoice->setName(QStringLiteral("Fit-out: first stage"));
        for (const auto &line : firstInvoice->lineItems()) {
            // Lines are matched by name: a shelf line of 6 units becomes 3 and a labour line of 16
            // becomes 8, the hinge line is deleted, and the benchtop line keeps its units.
            if (line->name() == QLatin1String("Oak shelf unit") || line->name() == QLatin1String("Installation labour"))
                line->setUnits(line->units() / Decimal(2));
            else if (line->name() == QLatin1String("Soft-close hinge"))
                b.check(line->deleteLineItem(), QStringLiteral("the hinge line's removal"));
        }
        b.save(QStringLiteral("the first invoice"));
        // Runs after the save, so the halved units are stored first. Only stock-controlled lines
        // with more than zero units are marked delivered in full.
        for (const auto &line : firstInvoice->lineItems()) {
            if (line->requiresStockControl() && line->units() > Decimal(0))
                b.check(line->setFulfilledQuantity(line->units()), line->name() + QStringLiteral(" delivered"));
        }
    }
    b.send(firstInvoice);
    // The retainer payment comes first. The transfer four days later has no amount, so it pays
    // whatever balance is left.
    b.pay(firstInvoice, invoiced + 8, "Bank transfer", nullptr, deposit);
    b.pay(firstInvoice, invoiced + 12, "Bank transfer");
    // Made from the invoice, dated the day after it and due that same day.
    const Document packingSlip = b.document(ZVBRDocument::PackingSlip, invoiced + 1, nullptr, nullptr, firstInvoice);
    b.send(packingSlip, 0);

    // Ordered two months back and due last week (the due-lines report's first period), with
    // half the hinges still to come.
    const int ordered = b.dayOfMonthBefore(2, 20);
    const Document supplierOrder = b.document(ZVBRDocument::SupplierOrder, ordered, timber, fitOut);
    b.line(supplierOrder, shelf, "10");
    b.line(supplierOrder, hinge, "200");
    b.line(supplierOrder, benchtop, "6");
    // dueIn is chosen so that the due date falls four days before today: for an order made 70 days
    // back, dueIn is -4 + 70 = 66, and -70 + 66 = -4.
    b.send(supplierOrder, -4 - ordered);
    if (supplierOrder) {
        // The shelving came in full, half the hinges so far.
        for (const auto &line : supplierOrder->lineItems()) {
            // Matched by name: all 10 shelves are received and 100 of the 200 hinges, while the
            // benchtops stay unreceived.
            if (line->name() == QLatin1String("Oak shelf unit"))
                b.check(line->setFulfilledQuantity(line->units()), QStringLiteral("shelving received"));
            else if (line->name() == QLatin1String("Soft-close hinge"))
                b.check(line->setFulfilledQuantity(number("100")), QStringLiteral("hinges received"));
        }
        supplierOrder->setStatusString(QStringLiteral("partReceived"));
    }

    // The hours on the fit-out: those of the first stage billed, the rest not yet, done this
    // month (the activity summary's first range) whatever the day today.
    const int thisMonth = b.dayOfMonthBefore(0, 1);
    if (fitOutProject) {
        const Document hoursInvoice = b.document(ZVBRDocument::Invoice, hoursBilled, bakery, fitOut);
        if (hoursInvoice)
            hoursInvoice->setName(QStringLiteral("Fit-out: site hours"));
        // std::max keeps the two unbilled tasks inside this month. On the 3rd, thisMonth is -2 and
        // both fall on day -2; on the 20th it is -19, so they fall 6 and 2 days back.
        for (const auto &[name, worker, minutes, doneOn, billed] :
             {std::tuple{"Measure the shop floor", alex, 150, quoted - 4, true},
              std::tuple{"Counter templates", jordan, 240, invoiced - 10, true},
              std::tuple{"Fit shelving, front wall", jordan, 390, hoursBilled - 5, true},
              std::tuple{"Fit benchtops", jordan, 300, std::max(-6, thisMonth), false},
              std::tuple{"Snag list walk-through", alex, 60, std::max(-2, thisMonth), false}}) {
            // Each task is linked to the fit-out project and wrapped as a timed activity. Tasks
            // marked billed are invoiced onto the site-hours invoice, and the other two stay
            // unbilled.
            const auto task = b.hours(name, worker, minutes, doneOn, fitOutProject);
            const auto activity = ZVBRTimedActivity::initWithModel(task);
            b.check(activity != nullptr, QLatin1String(name));
            if (activity && billed && hoursInvoice)
                b.check(activity->invoiceOnDocument(hoursInvoice) != nullptr, QLatin1String(name));
        }
        b.save(QStringLiteral("the hours"));
        // Sent only after the hours are saved, due 30 days after its date.
        b.send(hoursInvoice, 30);
    }

    // ---- Other customers: an overdue invoice, a part-paid one, a proforma, quotes won and
    // sent, an invoice and drafts of the last days (the reports' first period is the two
    // weeks before today).
    const Document overdue = b.document(ZVBRDocument::Invoice, b.dayOfMonthBefore(3, 14), seaview, nullptr);
    // Made on the 14th of the month three back and due 14 days later, so its due date has passed
    // whatever today's date is; it gets no payment.
    if (overdue)
        overdue->setName(QStringLiteral("Common room door repairs"));
    b.customLine(overdue, "Rehang and plane fire doors", "3", "240");
    b.line(overdue, hinge, "12");
    b.send(overdue, 14);

    const int partInvoiced = b.dayOfMonthBefore(1, 9);
    const Document partPaid = b.document(ZVBRDocument::Invoice, partInvoiced, architects, nullptr);
    if (partPaid)
        partPaid->setName(QStringLiteral("Studio sample boards"));
    b.line(partPaid, glass, "8");
    b.customLine(partPaid, "Sample board, oak veneer", "6", "65");
    b.send(partPaid, 30);
    // 300 is paid by credit card ten days after the invoice, allocated under the invoice's lock,
    // and the rest stays owing.
    b.pay(partPaid, partInvoiced + 10, "Credit card", "300");

    // From here the dates are plain day offsets (nine, five, two and one days back, and today)
    // rather than month-based ones.
    const Document proforma = b.document(ZVBRDocument::Proforma, -9, seaview, windowsJob);
    b.customLine(proforma, "Window frame survey", "1", "380");
    b.send(proforma, 7);

    const Document lobbyQuote = b.document(ZVBRDocument::Quote, -5, seaview, windowsJob);
    if (lobbyQuote)
        lobbyQuote->setName(QStringLiteral("Window frame repairs: stage one"));
    b.customLine(lobbyQuote, "Replace rotten sill, timber window", "6", "420");
    b.customLine(lobbyQuote, "Reglaze sash", "4", "180");
    b.send(lobbyQuote);
    if (lobbyQuote)
        lobbyQuote->setStatusString(QStringLiteral("won"));

    const Document makeSafe = b.document(ZVBRDocument::Invoice, 0, seaview, windowsJob);
    if (makeSafe)
        makeSafe->setName(QStringLiteral("Lobby window made safe"));
    b.customLine(makeSafe, "Board up and reglaze broken lobby window, call-out", "1", "560");
    b.send(makeSafe, 14);

    const Document shelvingQuote = b.document(ZVBRDocument::Quote, -2, architects, studio);
    if (shelvingQuote)
        shelvingQuote->setName(QStringLiteral("Studio shelving"));
    b.line(shelvingQuote, shelf, "8");
    b.line(shelvingQuote, bracket, "16");
    b.line(shelvingQuote, labour, "10");
    b.send(shelvingQuote);

    // The two drafts are only saved, never sent, so they get no due date and no PDF.
    const Document draftQuote = b.document(ZVBRDocument::Quote, -1, noah, nullptr);
    if (draftQuote)
        draftQuote->setName(QStringLiteral("Kitchen shelving"));
    b.line(draftQuote, glass, "4");
    b.line(draftQuote, bracket, "8");
    const Document draftInvoice = b.document(ZVBRDocument::Invoice, 0, noah, nullptr);
    if (draftInvoice)
        draftInvoice->setName(QStringLiteral("Shelf brackets"));
    b.line(draftInvoice, bracket, "4");
    b.save(QStringLiteral("the drafts"));

    // ---- The window job, measured and priced with the window-quoting module.
    if (windowsJob) {
        // Only reached when the window job exists. The figures and systems are set on one
        // statistics record and saved together.
        auto statistics = ZVBRLumafenObjectiveStatistics::initForModel(windowsJob);
        if (b.check(statistics != nullptr, QStringLiteral("the window job"))) {
            statistics->setNumberOfWindows(number("12"));
            statistics->setFrameArea(number("18.6"));
            statistics->setNumberOfGlassPanels(number("16"));
            statistics->setGlassArea(number("14.2"));
            statistics->setDoubleGlazedArea(number("9.4"));
            statistics->setAluminiumCostValue(number("2860"));
            statistics->setGlassSupplyCostValue(number("1940"));
            statistics->setHardwareCostValue(number("420"));
            statistics->setFactoryLabourHours(number("22"));
            statistics->setMarginPercentage(number("35"));
            // Installation systems are made only here, once the job is found; QHash::value gives
            // null for any kind missing from the map.
            const auto systems = recordInstallationSystems(b);
            statistics->setFramingSystem(systems.value(QLatin1String(ZVBRLumafenInstallationSystem::FramingTypeCode)));
            statistics->setGlazingSystem(systems.value(QLatin1String(ZVBRLumafenInstallationSystem::GlazingTypeCode)));
            statistics->setEnergySystem(systems.value(QLatin1String(ZVBRLumafenInstallationSystem::EnergyTypeCode)));
            statistics->setBushfireSystem(systems.value(QLatin1String(ZVBRLumafenInstallationSystem::BushfireTypeCode)));
            b.check(statistics->saveChanges(), QStringLiteral("the window job"));
        }
    }
    // A last context save stores any change made since the previous save.
    b.save(QStringLiteral("the demo records"));
    HLOG(b.ok ? QStringLiteral("recorded the demo records") : QStringLiteral("recorded the demo records in part"));
    // False if any step failed, although every record that did succeed stays stored.
    return b.ok;
}
