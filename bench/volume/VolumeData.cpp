#include "VolumeData.h"
#include "VolumeStock.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "SqlStore.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRProductService.h"
#include "ZVBRTax.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace VolumeData {

namespace {

const QStringList &foreignCurrencies()
{
    static const QStringList codes{QStringLiteral("USD"), QStringLiteral("NZD"), QStringLiteral("EUR")};
    return codes;
}

bool save(DLPObjectContext &context, QString *error)
{
    QString message;
    if (context.saveChanges(&message))
        return true;
    if (error)
        *error = message;
    return false;
}

// What every made document draws on: parties, products, currencies and taxes.
struct Maker
{
    DLPObjectContext &context;
    QRandomGenerator random;
    QStringList currencies;
    QList<QVariant> taxes;
    const QList<std::shared_ptr<GWOrganization>> *organizations = nullptr;
    const QList<std::shared_ptr<GWContact>> *people = nullptr;
    QList<std::shared_ptr<ZVBRProductService>> products;
    int serial = 0;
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
        const qint64 cents = 100 + qint64(random.bounded(most * 100));
        return Decimal::fromString(QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')))
            .value_or(Decimal());
    }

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
            line->setUnits(Decimal(qint64(1 + random.bounded(20))));
            line->setLineItemOrder(i);
            line->setTaxID(taxes.at(int(random.bounded(qsizetype(taxes.size())))));
            ++lineCount;
        }
        if (!save(context, error))
            return nullptr;
        return made;
    }

    // 1-50 lines, most of them few.
    int lineCountFor(int maximum)
    {
        const double r = random.generateDouble();
        return 1 + int(std::floor(r * r * r * (maximum - 1)));
    }

    unsigned typeFor()
    {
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

} // namespace

Volume Volume::scaled(double factor)
{
    Volume v;
    auto scale = [factor](int count) { return std::max(1, int(std::lround(count * factor))); };
    v.documents = scale(v.documents);
    v.products = scale(v.products);
    v.parties = scale(v.parties);
    v.jobs = scale(v.jobs);
    v.payments = scale(v.payments);
    return v;
}

double Volume::scaleFromEnvironment(double fallback)
{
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
    if (!activateCurrencies(error))
        return false;
    Maker maker(context, volume.seed);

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
    if (!save(context, error))
        return false;
    maker.organizations = &world->organizations;
    maker.people = &world->people;
    // A few hundred products turn up on lines: a business sells some of its catalogue often.
    for (int i = 0; i < std::min<qsizetype>(300, world->products.size()); ++i) {
        if (auto product = ZVBRProductService::initWithProductService(world->products.at(i * 7 % world->products.size())))
            maker.products << product;
    }

    world->largeJob = world->jobs.first();
    const qint64 spanDays = qint64(365) * volume.years;
    auto dateOf = [&](int index) {
        return volume.firstDate.addDays(index * spanDays / std::max(1, volume.documents));
    };
    QList<std::shared_ptr<ZVBRDocument>> invoices;
    int made = 0;
    auto keep = [&](const std::shared_ptr<ZVBRDocument> &document, unsigned type) {
        ++made;
        if (type == ZVBRDocument::Invoice)
            invoices << document;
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
    // Payments against invoices, most of them paid.
    int payments = 0;
    for (const auto &invoice : std::as_const(invoices)) {
        if (payments >= volume.payments || maker.random.bounded(5) == 0)
            continue;
        if (ZVBRPayment::createPaymentForDocument(invoice, nullptr))
            ++payments;
    }
    if (!save(context, error))
        return false;
    world->documentCount = made;
    world->lineCount = maker.lineCount;
    world->paymentCount = payments;
    return fillStock(context, volume, *world, error);
}

QList<std::shared_ptr<ZVBRDocument>> addDocuments(DLPObjectContext &context, const std::shared_ptr<GWOpportunity> &job,
                                                  unsigned typeCode, int count, int lines, const QDateTime &first,
                                                  QString *error)
{
    Maker maker(context, 34);
    QList<std::shared_ptr<ZVBRDocument>> documents;
    for (int i = 0; i < count; ++i) {
        auto document = maker.document(job, typeCode, lines, first.addDays(i), error);
        if (!document)
            return {};
        documents << document;
    }
    return documents;
}

qint64 statementsOfSecondRun(DLPObjectContext &context, const std::function<void()> &open)
{
    open();
    SqlStore &store = context.store();
    store.setCountsStatements(true);
    open();
    const qint64 statements = store.statementCount();
    store.setCountsStatements(false);
    return statements;
}

} // namespace VolumeData
