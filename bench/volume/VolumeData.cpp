/*
 * Fills a store with a seeded, randomly varied business data set, and finds such a fill again in a
 * kept store. fill() creates organisations, people, jobs and products. A Maker, which holds the
 * random generator, currencies, taxes, parties, products and workers, then makes documents with
 * lines, timed activities on jobs, payments and, through fillStock, stock. Each stage saves before
 * the next one uses what it made. locate() rebuilds the same World from an earlier fill, finding
 * the large job and document by the names fill() gives them and counting lines, activities and
 * payments in the store. Smaller helpers add documents, activities or payments for single cases,
 * read the scale from the environment and count the statements of a repeated open while the clock
 * stands still.
 */
#include "VolumeData.h"
#include "VolumeStock.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "SqlStore.h"
#include "ZVBRCurrency.h"
#include "ZVBRDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditLineItemsViewController.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRProductService.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRTax.h"
#include "ZVBRTimedActivity.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace VolumeData {

// Turns saveChanges into a bool, handing out the store's message only when the caller passes a
// place for it; a null error is allowed.
bool save(DLPObjectContext &context, QString *error)
{
    QString message;
    if (context.saveChanges(&message))
        return true;
    if (error)
        *error = message;
    return false;
}

// Sets the date and saves through the payment itself; on failure the caller gets a fixed message
// rather than the store's.
bool datePayment(const std::shared_ptr<ZVBRPayment> &payment, const QDateTime &date, QString *error)
{
    payment->setPaymentDate(date);
    if (payment->saveChanges())
        return true;
    if (error)
        *error = QStringLiteral("a payment could not be dated");
    return false;
}

namespace {

// The order matters: activateCurrencies pairs index i of this list with index i of its rate table.
const QStringList &foreignCurrencies()
{
    static const QStringList codes{QStringLiteral("USD"), QStringLiteral("NZD"), QStringLiteral("EUR")};
    return codes;
}

// What every made document draws on: parties, products, currencies and taxes.
struct Maker
{
    DLPObjectContext &context;
    // Every random choice is drawn from this generator, so the same seed and the same sequence of
    // calls give the same data.
    QRandomGenerator random;
    // The primary currency first, plus the listed foreign currencies that are active when the
    // Maker is built. fill() activates them before constructing its Maker, so they are included.
    QStringList currencies;
    // Tax IDs of the active sales taxes plus one empty QVariant. Each entry is equally likely, so
    // with two taxes a third of lines are untaxed.
    QList<QVariant> taxes;
    // Null until fill() points them at the saved parties; with neither list set, document() gives
    // its documents no contact.
    const QList<std::shared_ptr<GWOrganization>> *organizations = nullptr;
    const QList<std::shared_ptr<GWContact>> *people = nullptr;
    QList<std::shared_ptr<ZVBRProductService>> products;
    QList<std::shared_ptr<GWUser>> workers;
    // Numbers documents from 1, so the first document a Maker makes is "V000001", the number
    // locate() looks for.
    int serial = 0;
    int activitySerial = 0;
    // Lines made by document(), plus time-based lines added when activities are invoiced.
    int lineCount = 0;

    Maker(DLPObjectContext &c, quint32 seed)
        : context(c)
        , random(seed)
    {
        currencies << ZVBRCurrency::primaryCurrencyCode();
        for (const QString &code : foreignCurrencies()) {
            if (auto currency = ZVBRCurrency::currencyWithCode(code); currency && currency->active())
                currencies << code;
        }
        for (const auto &tax : ZVBRTax::activeSalesTaxes()) {
            if (const auto id = tax->taxID())
                taxes << QVariant::fromValue(*id);
        }
        taxes << QVariant(); // untaxed lines too
    }

    // A few cents to a few thousand dollars, with two decimals.
    Decimal amount(int most)
    {
        // Gives 1.00 up to most + 0.99. Example: most 500, draw 12345, cents 12445, text "124.45".
        // The remainder is padded, so 1205 cents gives "12.05" rather than "12.5".
        const qint64 cents = 100 + qint64(random.bounded(most * 100));
        return Decimal::fromString(QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')))
            .value_or(Decimal());
    }

    // Makes a document on `job` with `lines` lines, then saves once after all of them. Any failure
    // returns nullptr with a message naming the document number.
    std::shared_ptr<ZVBRDocument> document(const std::shared_ptr<GWOpportunity> &job, unsigned typeCode, int lines,
                                           const QDateTime &created, QString *error)
    {
        const int number = ++serial;
        auto estimate = context.create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("%1 %2").arg(ZVBRDocument::documentTypeDisplayString(typeCode)).arg(number));
        estimate->setEstimateNumber(QStringLiteral("V%1").arg(number, 6, 10, QLatin1Char('0')));
        estimate->setCreateDate(created);
        estimate->setDueDate(created.addDays(30));
        auto made = ZVBRDocument::initWithEstimate(estimate); // saves the estimate and its data row
        if (!made) {
            if (error)
                *error = QStringLiteral("document %1 could not be made").arg(number);
            return nullptr;
        }
        made->setDocumentTypeCode(typeCode);
        made->setOpportunity(job);
        made->setCurrencyCode(currencies.at(int(random.bounded(qsizetype(currencies.size())))));
        std::shared_ptr<DLPObject> party;
        // Two in three documents go to an organisation when there are any; the rest, or all when
        // there are none, go to a person. The same party is primary and billing contact.
        if (organizations && !organizations->isEmpty() && random.bounded(3) != 0)
            party = organizations->at(int(random.bounded(qsizetype(organizations->size()))));
        else if (people && !people->isEmpty())
            party = people->at(int(random.bounded(qsizetype(people->size()))));
        if (party) {
            made->setPrimaryContact(party);
            made->setBillingContact(party);
        }
        made->setStatusString(random.bounded(4) == 0 ? QStringLiteral("draft") : QStringLiteral("sent"));
        for (int i = 0; i < lines; ++i) {
            std::shared_ptr<ZVBRLineItem> line;
            // One line in three uses a catalogue product when the Maker has any. The others are
            // custom lines with their own name and random cost and price.
            if (!products.isEmpty() && random.bounded(3) == 0) {
                line = ZVBRLineItem::createLineItemForDocument(
                    made, products.at(int(random.bounded(qsizetype(products.size())))));
            } else {
                line = ZVBRLineItem::createCustomLineItemForDocument(made);
                if (line) {
                    line->setName(QStringLiteral("Item %1.%2").arg(number).arg(i + 1));
                    line->setCostOfGoods(amount(500));
                    line->setSalePrice(amount(900));
                }
            }
            if (!line) {
                if (error)
                    *error = QStringLiteral("a line of document %1 could not be made").arg(number);
                return nullptr;
            }
            // Units are 1 to 20; the tax is drawn from `taxes`, the empty entry included.
            line->setUnits(Decimal(qint64(1 + random.bounded(20))));
            line->setLineItemOrder(i);
            line->setTaxID(taxes.at(int(random.bounded(qsizetype(taxes.size())))));
            ++lineCount;
        }
        if (!save(context, error))
            return nullptr;
        return made;
    }

    // Workers charging 40, 50, 60... an hour and costing 25, 30, 35...; tasks and appointments
    // count as timed activities, as a business billing its time sets them to.
    bool makeWorkers(int count, QString *error)
    {
        // Both timed-activity settings are stored before any worker exists; without shared
        // defaults this step is skipped.
        ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
        if (defaults
            && !(defaults->setAllowTasksAsTimedActivities(true)
                 && defaults->setAllowTimeblocksAsTimedActivities(true))) {
            if (error)
                *error = QStringLiteral("the timed-activity settings could not be stored");
            return false;
        }
        // Numbering continues from workers already made, so a second call with count 5 after a
        // first one makes "Worker 6" to "Worker 10".
        const int first = int(workers.size());
        for (int i = first; i < first + count; ++i) {
            auto person = context.create<GWContact>(QStringLiteral("Contact"));
            person->setFirstName(QStringLiteral("Worker"));
            person->setLastName(QString::number(i + 1));
            auto user = context.create<GWUser>(QStringLiteral("User"));
            user->setName(QStringLiteral("Worker %1").arg(i + 1));
            user->setActive(true);
            user->setContact(person);
            workers << user;
        }
        if (!save(context, error))
            return false;
        // The rates are set only after the users are saved. Example: worker index 7 gives 7 % 5 =
        // 2, so it charges 40 + 20 = 60 and costs 25 + 10 = 35.
        for (int i = first; i < first + count; ++i) {
            if (!setZvbrDefaultHourlyChargeRate(*workers.at(i), Decimal(qint64(40 + 10 * (i % 5))))
                || !setZvbrHourlyCostRate(*workers.at(i), Decimal(qint64(25 + 5 * (i % 5))))) {
                if (error)
                    *error = QStringLiteral("the workers' rates could not be stored");
                return false;
            }
        }
        return true;
    }

    // A task (two in three) or an appointment done on `done` by one of the workers, a quarter
    // hour to four hours long; not saved, not yet linked.
    std::shared_ptr<DLPObject> activity(const QDateTime &done)
    {
        const int number = ++activitySerial;
        // Needs at least one worker, so makeWorkers must have run on this Maker first.
        const auto worker = workers.at(int(random.bounded(qsizetype(workers.size()))));
        // Whole quarter hours: 900 × 1 to 900 × 16 seconds, that is 15 minutes to 4 hours.
        const qint64 seconds = 900 * qint64(1 + random.bounded(16));
        if (random.bounded(3) != 0) {
            auto task = context.create<GWTask>(QStringLiteral("Task"));
            task->setName(QStringLiteral("Work %1").arg(number));
            task->setDurationSeconds(seconds);
            task->setAssignedTo(worker);
            task->setCreateDate(done.addDays(-2));
            task->setCompleteDate(done);
            return task;
        }
        auto appointment = context.create<GWTimeblock>(QStringLiteral("Timeblock"));
        appointment->setName(QStringLiteral("Visit %1").arg(number));
        appointment->setStartDate(done);
        appointment->setEndDate(done.addSecs(seconds));
        appointment->setCreateDate(done.addDays(-7));
        appointment->setOwner(worker);
        appointment->addMeetingAttendee(worker, GWTimeblock::Accepted);
        return appointment;
    }

    // 1-50 lines, most of them few.
    int lineCountFor(int maximum)
    {
        // Cubing a uniform draw skews the count low. With maximum 50, r = 0.5 gives 1 +
        // floor(0.125 × 49) = 7, and r = 0.9 gives 1 + floor(0.729 × 49) = 36; maximum 1 always
        // gives 1.
        const double r = random.generateDouble();
        return 1 + int(std::floor(r * r * r * (maximum - 1)));
    }

    unsigned typeFor()
    {
        // Out of 100 draws, 35 are quotes, 30 invoices, 15 sales orders, 10 supplier orders and 10
        // proformas.
        const int r = int(random.bounded(100));
        if (r < 35)
            return ZVBRDocument::Quote;
        if (r < 65)
            return ZVBRDocument::Invoice;
        if (r < 80)
            return ZVBRDocument::SalesOrder;
        if (r < 90)
            return ZVBRDocument::SupplierOrder;
        return ZVBRDocument::Proforma;
    }
};

// Activates the foreign currencies with their paired rates. A currency the store doesn't know is
// skipped; one that cannot be rated or saved stops the fill.
bool activateCurrencies(QString *error)
{
    const char *rates[] = {"0.65", "1.08", "0.60"};
    for (int i = 0; i < foreignCurrencies().size(); ++i) {
        auto currency = ZVBRCurrency::currencyWithCode(foreignCurrencies().at(i));
        if (!currency)
            continue;
        currency->setActive(true);
        if (!currency->setRate(Decimal::fromString(QString::fromLatin1(rates[i]))) || !currency->saveChanges()) {
            if (error)
                *error = QStringLiteral("currency %1 could not be set up").arg(foreignCurrencies().at(i));
            return false;
        }
    }
    return true;
}

// Timed activities on the jobs, the large job's first; the older ones mostly billed onto an
// invoice of their job (a time-based line each), some non-billable, the rest unbilled.
bool addActivitiesTo(Maker &maker, const Volume &volume, World *world,
                     const QHash<const GWOpportunity *, QList<std::shared_ptr<ZVBRDocument>>> &invoicesOfJob,
                     QString *error)
{
    // Without activities asked for, or without jobs, nothing is made; not even workers.
    if (volume.activities <= 0 || world->jobs.isEmpty())
        return true;
    if (!maker.makeWorkers(5, error))
        return false;
    const qint64 spanDays = qint64(365) * volume.years;
    const QDateTime lastDate = volume.firstDate.addDays(spanDays);
    // Records are made 500 at a time. Each batch is saved, linked to its jobs, saved again, and
    // only then read as timed activities, billed and saved once more.
    constexpr int Batch = 500;
    for (int first = 0; first < volume.activities; first += Batch) {
        QList<std::pair<std::shared_ptr<DLPObject>, std::shared_ptr<GWOpportunity>>> batch;
        for (int i = first; i < std::min(volume.activities, first + Batch); ++i) {
            // The first largeJobActivities records go to the large job (jobs[0]). Each later one
            // goes to a random other job, index 1 to size − 1; with fewer than two jobs, all go to
            // the large job.
            const auto job = i < volume.largeJobActivities || world->jobs.size() < 2
                ? world->largeJob
                : world->jobs.at(1 + int(maker.random.bounded(qsizetype(world->jobs.size() - 1))));
            // A whole hour inside the span. Example: 3 years gives 1095 days, so one of 26,280
            // hours after firstDate.
            const QDateTime done = volume.firstDate.addSecs(qint64(maker.random.bounded(quint32(spanDays * 24))) * 3600);
            batch.append({maker.activity(done), job});
        }
        if (!save(maker.context, error))
            return false;
        for (const auto &[record, job] : std::as_const(batch))
            maker.context.linkObject(record, job);
        if (!save(maker.context, error))
            return false;
        for (const auto &[record, job] : std::as_const(batch)) {
            auto activity = ZVBRTimedActivity::initWithModel(record);
            if (!activity) {
                if (error)
                    *error = QStringLiteral("an activity does not count as timed activity");
                return false;
            }
            // Draws 0-9 make an activity non-billable. Draws 10-84 bill it when it is more than
            // 120 days before the span's end: onto a random invoice of its job, or just marked
            // Billed when the job has none. Recent activities and draws from 85 up stay unbilled.
            const int r = int(maker.random.bounded(100));
            const bool old = activity->date().daysTo(lastDate) > 120;
            if (r < 10) {
                activity->setBillingStatus(ZVBRTimedActivity::NonBillable);
            } else if (old && r < 85) {
                const auto &jobInvoices = invoicesOfJob.value(job.get());
                if (jobInvoices.isEmpty()) {
                    activity->setBillingStatus(ZVBRTimedActivity::Billed);
                } else {
                    const auto invoice = jobInvoices.at(int(maker.random.bounded(qsizetype(jobInvoices.size()))));
                    if (!activity->invoiceOnDocument(invoice)) {
                        if (error)
                            *error = QStringLiteral("an activity could not be invoiced");
                        return false;
                    }
                    ++maker.lineCount;
                }
            }
            ++world->activityCount;
        }
        if (!save(maker.context, error))
            return false;
    }
    return true;
}

// Payments of every kind the model has, to the payment count (payments, retainers and
// allocations together): retainers taken from a customer and drawn on one of its invoices
// (some left with money on them), most other invoices and supplier orders paid in full, often
// in instalments, and payments received that nobody allocated yet. The model has no refunds.
bool addPayments(Maker &maker, const Volume &volume, World *world, const QList<std::shared_ptr<ZVBRDocument>> &invoices,
                 const QList<std::shared_ptr<ZVBRDocument>> &supplierOrders, QString *error)
{
    // A reference to the world's figure: every payment, allocation and retainer added here raises
    // it directly. full() compares it with the asked count.
    int &count = world->paymentCount;
    auto full = [&] { return count >= volume.payments; };
    QSet<const ZVBRDocument *> paid;
    // Example: 600 payments give 20 attempts. An attempt is skipped when the drawn invoice has no
    // billing contact or was already paid, so fewer retainers may result.
    const int retainers = std::max(1, volume.payments / 30);
    for (int i = 0; i < retainers && !invoices.isEmpty() && !full(); ++i) {
        const auto &invoice = invoices.at(int(maker.random.bounded(qsizetype(invoices.size()))));
        const auto party = invoice->billingContact();
        if (!party || paid.contains(invoice.get()))
            continue;
        auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(party, nullptr);
        if (!retainer) {
            if (error)
                *error = QStringLiteral("a retainer could not be made");
            return false;
        }
        // Two in three cover the invoice; the others leave money on the retainer.
        const Decimal outstanding = invoice->outstandingBalance();
        retainer->setCurrencyCode(invoice->currencyCode());
        // One retainer in three carries up to 2000.99 more than the invoice owes; the rest carry
        // exactly what it owes.
        retainer->setPaymentAmount(maker.random.bounded(3) == 0 ? outstanding + maker.amount(2000) : outstanding);
        retainer->setPaymentDate(invoice->createDate().addDays(-10));
        if (!retainer->saveChanges()) {
            if (error)
                *error = QStringLiteral("a retainer could not be saved");
            return false;
        }
        ++world->retainerCount;
        ++count;
        // Drawing the retainer onto the invoice adds a payment and its allocation, counted as 2.
        // When none can be made, the retainer still counts and the invoice stays open for the plan
        // below.
        if (auto payment = ZVBRPayment::createPaymentForDocument(invoice, retainer)) {
            if (!datePayment(payment, invoice->createDate().addDays(1), error))
                return false;
            paid.insert(invoice.get());
            count += 2;
        }
    }
    // Which documents get paid, and from when, is drawn first; how many payments each takes
    // then follows from what is left of the count once the unallocated payments have theirs.
    struct Planned
    {
        std::shared_ptr<ZVBRDocument> document;
        QDateTime firstPaid;
    };
    QList<Planned> planned;
    // Planning starts from what the retainers already used, and adds 2 for each document planned.
    int plannedCount = count;
    // Walks the documents in order, stopping once the plan reaches the asked count. Documents
    // already paid are skipped; each other one is taken with `percent` chance and first paid 5 to
    // 59 days after creation.
    auto plan = [&](const QList<std::shared_ptr<ZVBRDocument>> &documents, int percent) {
        for (const auto &document : documents) {
            if (plannedCount >= volume.payments)
                break;
            if (paid.contains(document.get()) || int(maker.random.bounded(100)) >= percent)
                continue;
            planned.append({document, document->createDate().addDays(5 + int(maker.random.bounded(55)))});
            plannedCount += 2; // the payment and its allocation
        }
    };
    plan(invoices, 80);
    plan(supplierOrders, 70);
    const int unallocated = std::max(1, volume.payments / 20);
    // A deposit, progress payments, the rest: each further instalment is one more payment and
    // allocation. Spread over the paid documents at random, from a generator of their own so
    // that the rest of the data stays as it was.
    int extra = std::max(0, (volume.payments - unallocated - plannedCount) / 2);
    // A separately seeded generator, so the Maker's draws, and all data made after this, do not
    // depend on how instalments fall.
    QRandomGenerator instalmentRandom(35);
    for (qsizetype i = 0; i < planned.size(); ++i) {
        const qsizetype left = planned.size() - i;
        // Each document gets floor or ceiling of the remaining extra over the remaining documents,
        // and the shares sum to exactly extra. Example: 35 over 10 gives 3 each, plus one with
        // chance 5/10 drawn against the remainder.
        int more = int(extra / left);
        if (qint64(instalmentRandom.bounded(quint32(left))) < extra % left)
            ++more;
        extra -= more;
        const auto &[document, firstPaid] = planned.at(i);
        // Up to more + 1 payments for a document; a document for which no payment can be made
        // simply stops.
        for (int k = 0; k <= more; ++k) {
            auto payment = ZVBRPayment::createPaymentForDocument(document, nullptr);
            if (!payment)
                break;
            // Each instalment but the last pays an even share of what is still owed.
            const Decimal owed = payment->paymentAmount();
            const Decimal share = (owed / Decimal(more - k + 1)).rounded(2);
            const bool last = k == more || !(share > Decimal(0)) || !(share < owed);
            if (!last)
                payment->setPaymentAmount(share);
            // Instalments are three weeks apart, starting from the planned first date.
            if (!datePayment(payment, firstPaid.addDays(21 * k), error))
                return false;
            count += 2;
            if (last)
                break;
        }
    }
    // Unallocated incoming payments fill what is left of the count, to a random organisation or to
    // no party. Their amounts are 1.00 to 3000.99 in the primary currency, dated within the span.
    for (int i = 0; i < unallocated && !full(); ++i) {
        std::shared_ptr<DLPObject> party;
        if (!world->organizations.isEmpty())
            party = world->organizations.at(int(maker.random.bounded(qsizetype(world->organizations.size()))));
        auto payment = ZVBRPayment::createPaymentForContact(party, ZVBRPayment::Incoming);
        if (!payment) {
            if (error)
                *error = QStringLiteral("a payment could not be made");
            return false;
        }
        payment->setCurrencyCode(ZVBRCurrency::primaryCurrencyCode());
        payment->setPaymentAmount(maker.amount(3000));
        if (!datePayment(payment, volume.firstDate.addDays(qint64(maker.random.bounded(quint32(365 * volume.years)))), error))
            return false;
        ++count;
    }
    return save(maker.context, error);
}

// What the store holds, as the figures printed for a fill and for a kept store read back.
void countPayments(World *world)
{
    // The figures come from the store rather than from what this file made, so they include
    // anything fillStock added. paymentCount is payments plus allocations plus retainers.
    world->retainerCount = int(ZVBRRetainerPayment::allRetainerPayments().size());
    world->paymentCount = int(ZVBRPayment::allPayments().size() + ZVBRPaymentAllocation::allPaymentAllocations().size())
                          + world->retainerCount;
}

} // namespace

Volume Volume::scaled(double factor)
{
    Volume v;
    // Rounds to the nearest count and never gives 0. Example: 2000 at 0.05 gives 100, and 10 at
    // 0.05 gives lround(0.5) = 1.
    auto scale = [factor](int count) { return std::max(1, int(std::lround(count * factor))); };
    v.documents = scale(v.documents);
    v.products = scale(v.products);
    v.parties = scale(v.parties);
    v.jobs = scale(v.jobs);
    v.payments = scale(v.payments);
    // Never below the large job's share, so the large job keeps its activities at any scale.
    // Counts not listed here are not scaled.
    v.activities = std::max(v.largeJobActivities, scale(v.activities));
    return v;
}

double Volume::scaleFromEnvironment(double fallback)
{
    // "5%" gives 0.05 and "0.2" gives 0.2. "150%", zero, negatives and text that is not a number
    // all give `fallback`.
    QString text = qEnvironmentVariable("VENDAMO_VOLUME_SCALE").trimmed();
    if (text.isEmpty())
        return fallback;
    double divisor = 1;
    if (text.endsWith(QLatin1Char('%'))) {
        text.chop(1);
        divisor = 100;
    }
    bool ok = false;
    const double value = text.toDouble(&ok) / divisor;
    return ok && value > 0 && value <= 1 ? value : fallback;
}

bool fill(DLPObjectContext &context, const Volume &volume, World *world, QString *error)
{
    // Currencies are activated before the Maker is built, so it picks up the foreign ones.
    if (!activateCurrencies(error))
        return false;
    // Every line made reads the same settings (locations, currencies, rates): read once, not
    // parsed again a hundred thousand times. What the fill writes itself shows at once.
    MCUserDefaults::ReadSnapshot settings(context.userDefaults());
    Maker maker(context, volume.seed);

    // A third of the parties are organisations, the rest people, each at least one, with people
    // spread round the organisations. Example: 10 parties give 3 organisations, and person i
    // belongs to organisation i % 3.
    const int organizationCount = std::max(1, volume.parties / 3);
    for (int i = 0; i < organizationCount; ++i) {
        auto organization = context.create<GWOrganization>(QStringLiteral("Organization"));
        organization->setName(QStringLiteral("Organisation %1").arg(i + 1));
        world->organizations << organization;
    }
    for (int i = 0; i < std::max(1, volume.parties - organizationCount); ++i) {
        auto person = context.create<GWContact>(QStringLiteral("Contact"));
        person->setFirstName(QStringLiteral("Person"));
        person->setLastName(QString::number(i + 1));
        person->setOrganization(world->organizations.at(i % world->organizations.size()));
        world->people << person;
    }
    for (int i = 0; i < volume.jobs; ++i) {
        auto job = context.create<GWOpportunity>(QStringLiteral("Opportunity"));
        job->setName(QStringLiteral("Job %1").arg(i + 1));
        job->setOpportunityStateType(maker.random.bounded(3) == 0 ? GWOpportunity::Won : GWOpportunity::Open);
        // Job dates spread evenly over the span: job i starts i × 365 × years / jobs days after
        // firstDate.
        job->setCreateDate(volume.firstDate.addDays(i * 365 * volume.years / std::max(1, volume.jobs)));
        world->jobs << job;
    }
    for (int i = 0; i < volume.products; ++i) {
        auto product = context.create<GWProductService>(QStringLiteral("ProductService"));
        product->setName(QStringLiteral("Product %1").arg(i + 1, 6, 10, QLatin1Char('0')));
        product->setIdCode(QStringLiteral("P-%1").arg(i + 1));
        product->setTypeCode(2);
        product->setCostOfGoods(maker.amount(200));
        product->setUnits(maker.amount(400));
        world->products << product;
    }
    // Parties, jobs and products are saved before products are wrapped and before the Maker draws
    // on the parties.
    if (!save(context, error))
        return false;
    maker.organizations = &world->organizations;
    maker.people = &world->people;
    // A few hundred products turn up on lines: a business sells some of its catalogue often.
    for (int i = 0; i < std::min<qsizetype>(300, world->products.size()); ++i) {
        // Up to 300 products, taken at index i × 7 modulo the count. Example: with 10 products
        // that visits 0, 7, 4, 1, 8, 5, 2, 9, 6, 3.
        if (auto product = ZVBRProductService::initWithProductService(world->products.at(i * 7 % world->products.size())))
            maker.products << product;
    }

    // The large job is "Job 1", the name locate() searches for.
    world->largeJob = world->jobs.first();
    const qint64 spanDays = qint64(365) * volume.years;
    // Documents are dated by their position among those made, evenly over the span.
    auto dateOf = [&](int index) {
        return volume.firstDate.addDays(index * spanDays / std::max(1, volume.documents));
    };
    QList<std::shared_ptr<ZVBRDocument>> invoices;
    QList<std::shared_ptr<ZVBRDocument>> supplierOrders;
    QHash<const GWOpportunity *, QList<std::shared_ptr<ZVBRDocument>>> invoicesOfJob;
    int made = 0;
    // Counts every document made, and keeps invoices and supplier orders for payments and invoices
    // by job for billing activities.
    auto keep = [&](const std::shared_ptr<ZVBRDocument> &document, unsigned type) {
        ++made;
        if (type == ZVBRDocument::Invoice) {
            invoices << document;
            if (const auto job = document->opportunity())
                invoicesOfJob[job.get()] << document;
        } else if (type == ZVBRDocument::SupplierOrder) {
            supplierOrders << document;
        }
    };
    // The giants first: a job with its many documents, one of them long.
    for (int i = 0; i < volume.largeJobDocuments; ++i) {
        const unsigned type = maker.typeFor();
        const int lines = i == 0 ? volume.largeDocumentLines : maker.lineCountFor(10);
        auto document = maker.document(world->largeJob, i == 0 ? ZVBRDocument::Quote : type, lines, dateOf(made), error);
        if (!document)
            return false;
        if (i == 0)
            world->largeDocument = document;
        keep(document, i == 0 ? unsigned(ZVBRDocument::Quote) : type);
    }
    // Then 1-5 documents a job (a tenth of them on no job), to the document count.
    int jobIndex = 1;
    while (made < volume.documents) {
        // One draw in ten gives no job. The rest cycle in order through jobs 1 to size − 1, never
        // the large job. Example: with 5 jobs, jobIndex 1 to 4 gives jobs 2, 3, 4, 1.
        const auto job = maker.random.bounded(10) == 0 || world->jobs.size() < 2
            ? std::shared_ptr<GWOpportunity>()
            : world->jobs.at(1 + (jobIndex++ % (world->jobs.size() - 1)));
        const int count = 1 + int(maker.random.bounded(5));
        for (int i = 0; i < count && made < volume.documents; ++i) {
            const unsigned type = maker.typeFor();
            auto document = maker.document(job, type, maker.lineCountFor(volume.maximumLines), dateOf(made), error);
            if (!document)
                return false;
            keep(document, type);
        }
    }
    if (!addActivitiesTo(maker, volume, world, invoicesOfJob, error))
        return false;
    // documentCount and lineCount are read after activities, so lineCount includes the lines of
    // invoiced activities.
    world->documentCount = made;
    world->lineCount = maker.lineCount;
    if (!addPayments(maker, volume, world, invoices, supplierOrders, error))
        return false;
    if (!fillStock(context, volume, *world, error))
        return false;
    countPayments(world); // the stock's projects add retainers and draw on them
    return true;
}

// Has a Maker with seed 34 and no parties or catalogue, so lines are all custom and there is no
// contact unless `party` is given. That party is then set and saved once more. Any failure returns
// an empty list, even after some documents were saved.
QList<std::shared_ptr<ZVBRDocument>> addDocuments(DLPObjectContext &context, const std::shared_ptr<GWOpportunity> &job,
                                                  unsigned typeCode, int count, int lines, const QDateTime &first,
                                                  QString *error, const std::shared_ptr<DLPObject> &party)
{
    Maker maker(context, 34);
    QList<std::shared_ptr<ZVBRDocument>> documents;
    for (int i = 0; i < count; ++i) {
        auto document = maker.document(job, typeCode, lines, first.addDays(i), error);
        if (!document)
            return {};
        if (party) {
            document->setPrimaryContact(party);
            document->setBillingContact(party);
        }
        documents << document;
    }
    if (party && !save(context, error))
        return {};
    return documents;
}

// Adds one new worker, then count one-hour tasks completed a day apart. Tasks 0, 3, 6 and so on
// are linked and marked Billed; the rest are only linked to the job.
bool addActivities(DLPObjectContext &context, const std::shared_ptr<GWOpportunity> &job, int count,
                   const QDateTime &first, QString *error)
{
    Maker maker(context, 34);
    if (!maker.makeWorkers(1, error))
        return false;
    QList<std::shared_ptr<DLPObject>> records;
    for (int i = 0; i < count; ++i) {
        auto task = context.create<GWTask>(QStringLiteral("Task"));
        task->setName(QStringLiteral("Work %1").arg(i + 1));
        task->setDurationSeconds(3600);
        task->setAssignedTo(maker.workers.first());
        task->setCompleteDate(first.addDays(i));
        records << task;
    }
    if (!save(context, error))
        return false;
    for (int i = 0; i < count; ++i) {
        context.linkObject(records.at(i), job);
        if (i % 3 == 0) {
            if (auto activity = ZVBRTimedActivity::initWithModel(records.at(i)))
                activity->setBillingStatus(ZVBRTimedActivity::Billed);
        }
    }
    return save(context, error);
}

// Each document gets one payment with no retainer, dated the day after its creation; the first
// failure stops the rest.
bool payInFull(const QList<std::shared_ptr<ZVBRDocument>> &documents, QString *error)
{
    for (const auto &document : documents) {
        auto payment = ZVBRPayment::createPaymentForDocument(document, nullptr);
        if (!payment) {
            if (error)
                *error = QStringLiteral("%1 could not be paid").arg(document->name());
            return false;
        }
        if (!datePayment(payment, document->createDate().addDays(1), error))
            return false;
    }
    return true;
}

// Rebuilds the World of an earlier fill from the store. Only contacts named "Person" count as
// people, so workers and the signed-in user are left out.
bool locate(DLPObjectContext &context, World *world, QString *error)
{
    for (const auto &organization : context.objects<GWOrganization>(QStringLiteral("Organization")))
        world->organizations << organization;
    for (const auto &person : context.objects<GWContact>(QStringLiteral("Contact"))) {
        if (person->firstName() == QLatin1String("Person"))
            world->people << person;
    }
    for (const auto &job : context.objects<GWOpportunity>(QStringLiteral("Opportunity"))) {
        world->jobs << job;
        if (job->name() == QLatin1String("Job 1"))
            world->largeJob = job;
    }
    for (const auto &product : context.objects<GWProductService>(QStringLiteral("ProductService")))
        world->products << product;
    const auto estimates = context.objectsForEntityNamed(QStringLiteral("Estimate"));
    world->documentCount = int(estimates.size());
    for (const auto &record : estimates) {
        const auto estimate = std::dynamic_pointer_cast<GWEstimate>(record);
        if (estimate && estimate->estimateNumber() == QLatin1String("V000001"))
            world->largeDocument = ZVBRDocument::initWithEstimate(estimate);
    }
    // Counted by the store: reading 140,000 lines only to count them left their memory with
    // the process, and every case after ran on memory already faulted in.
    auto rows = [&context](const char *table) {
        const QString from = QStringLiteral("FROM ") + SqlStore::quote(QString::fromLatin1(table));
        return int(context.store().count(from, {}, nullptr).value_or(0));
    };
    world->lineCount = rows("LineItem");
    world->activityCount = rows("Task") + rows("Timeblock");
    countPayments(world);
    // Succeeds only when both the large job and the large document were found.
    if (world->largeJob && world->largeDocument)
        return true;
    if (error)
        *error = QStringLiteral("the store holds no volume made before (no \"Job 1\" with document V000001)");
    return false;
}

// The first tab that is a line-items controller, or null when the editor has none.
std::shared_ptr<ZVBRDocumentEditLineItemsViewController> lineItemsTab(const ZVBRDocumentEditViewController &editor)
{
    for (const auto &tab : editor.tabViewControllers()) {
        if (auto found = std::dynamic_pointer_cast<ZVBRDocumentEditLineItemsViewController>(tab))
            return found;
    }
    return nullptr;
}

// Records the current time and installs itself as the clock, keeping the one it replaced.
StillClock::StillClock()
    : m_now(Clock::current().now())
    , m_previous(Clock::setCurrent(this))
{
}

// Puts back the clock that was current at construction, so nested still clocks must end in reverse
// order.
StillClock::~StillClock()
{
    Clock::setCurrent(m_previous);
}

// Runs `open` twice under a still clock, so both runs see the same time. Only the second run's
// statements are counted and returned.
qint64 statementsOfSecondRun(DLPObjectContext &context, const std::function<void()> &open)
{
    const StillClock still;
    open();
    SqlStore &store = context.store();
    store.setCountsStatements(true);
    open();
    const qint64 statements = store.statementCount();
    store.setCountsStatements(false);
    return statements;
}

} // namespace VolumeData
