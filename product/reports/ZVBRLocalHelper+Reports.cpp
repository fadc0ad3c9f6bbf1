#include "ZVBRLocalHelper.h"
#include "ZVBRLocalHelper+Reports.h"

#include "CalendarDay.h"
#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "GWSourceList.h"
#include "KeyValueCoding.h"
#include "Logging.h"
#include "MiscMergeEngine.h"
#include "NSDate+ZVKF.h"
#include "ReferenceDate.h"
#include "ZVBRBalanceSum.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+ReadAhead.h"
#include "ZVBRLineItem.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRProductService.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRoundingHandler.h"
#include "ZVKFReadSnapshot.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

namespace {

const QStringList &ageKeys()
{
    static const QStringList keys {QStringLiteral("notYetDue"), QStringLiteral("0-30"), QStringLiteral("31-60"),
                                   QStringLiteral("61-90"), QStringLiteral("over90")};
    return keys;
}

Decimal decimalOf(const QVariant &value)
{
    return decimalFromVariant(value).value_or(Decimal());
}

// The rate of a currency when it can divide: a currency without a rate, or with a zero
// rate, would make every amount in it meaningless.
std::optional<Decimal> usableRate(const QString &currencyCode)
{
    const auto rate = ZVBRCurrency::rateForCurrencyCode(currencyCode);
    if (!rate || rate->isZero() || rate->isNegative())
        return std::nullopt;
    return rate;
}

// Converts amounts of one currency into the primary one, each rounded to 2 places.
class PrimaryConverter
{
public:
    explicit PrimaryConverter(const std::optional<Decimal> &rate)
        : m_rate(rate)
    { }
    Decimal operator()(const Decimal &amount) const
    {
        const auto rounding = ZVBRLocalHelper::defaultRoundingHandler();
        return m_rate ? rounding.divide(amount, *m_rate) : rounding.round(amount);
    }

private:
    std::optional<Decimal> m_rate; // none: already in the primary currency
};

QString nameOf(const std::shared_ptr<DLPObject> &object)
{
    return object ? object->valueForKey(QStringLiteral("name")).toString() : QString();
}

void addAged(QVariantMap &group, const Decimal &amount, const QDateTime &date)
{
    const QString key = ZVBRLocalHelper::ageKeyForDays(zvbrDaysSinceDate(date));
    group.insert(key, toVariant(decimalOf(group.value(key)) + amount));
    group.insert(QStringLiteral("balance"), toVariant(decimalOf(group.value(QStringLiteral("balance"))) + amount));
}

// Amounts of a group in currencies without a rate, by currency code.
const QString UnconvertedKey = QStringLiteral("unconverted");

// "balanceString": the group's balance in the primary currency followed by what it owes in
// currencies without a rate; "unconvertedString": only what follows, for a total's line.
void addBalanceStrings(QVariantMap &group, const QString &primaryCode)
{
    QMap<QString, Decimal> unconverted;
    const QVariantMap kept = group.value(UnconvertedKey).toMap();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        unconverted.insert(it.key(), decimalOf(it.value()));
    const QString balance
        = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(primaryCode)
              .stringFromNumber(decimalOf(group.value(QStringLiteral("balance"))));
    group.insert(QStringLiteral("balanceString"),
                 ZVBRBalanceSum::stringWithUnconverted(balance, unconverted));
    group.insert(QStringLiteral("unconvertedString"),
                 ZVBRBalanceSum::stringWithUnconverted(QString(), unconverted));
}

QDateTime endOfToday()
{
    return CalendarDay::endOf(CalendarDay::dayOf(Clock::current().now()));
}

// The records of a saved list, given by primary key; none for an unknown list.
QList<DLPObjectPtr> objectsOfSourceList(DLPObjectContext &context, const QVariant &sourceListID)
{
    auto list = std::dynamic_pointer_cast<GWSourceList>(
        context.objectForEntityNamed(QStringLiteral("SourceList"), sourceListID));
    return list ? list->objects() : QList<DLPObjectPtr>();
}

bool isAllRecords(const QVariant &sourceListID)
{
    return !sourceListID.isValid() || sourceListID.isNull() || sourceListID.toLongLong() == 0;
}

// A supplier order names its job in its own data, which is read one job at a time: the jobs
// are read in one statement first, so that under the report's read snapshot each order
// finds its job in memory.
void readJobsAtOnce(DLPObjectContext *context)
{
    if (context)
        context->objects<GWOpportunity>(QStringLiteral("Opportunity"));
}

// The job's own documents of the type (its estimates), read with the relationship, which a
// read snapshot batches over many jobs; the supplier orders merely made for the job (which
// a job's document list also looks for, one search a job) are never among them.
QList<std::shared_ptr<ZVBRDocument>> jobDocuments(const std::shared_ptr<GWOpportunity> &job,
                                                  std::optional<unsigned> typeCode = std::nullopt)
{
    QList<std::shared_ptr<ZVBRDocument>> documents;
    if (!job)
        return documents;
    for (const auto &estimate : job->estimates()) {
        auto document = ZVBRDocument::initWithEstimate(estimate);
        if (document && (!typeCode || document->documentTypeCode() == *typeCode))
            documents.append(document);
    }
    return documents;
}

// Called from a report page's merge that was stopped (the user went elsewhere): what is
// still to read would go nowhere.
bool mergeStopped()
{
    return MiscMergeEngine::currentMergeIsAborted();
}

} // namespace

QVariantList ZVBRLocalHelper::agedDebtorsReportData()
{
    return agedReportDataForDocumentType(ZVBRDocument::Invoice);
}

QVariantList ZVBRLocalHelper::agedCreditorsReportData()
{
    return agedReportDataForDocumentType(ZVBRDocument::SupplierOrder);
}

QString ZVBRLocalHelper::ageKeyForDays(qint64 days)
{
    if (days < 0)
        return ageKeys().at(0);
    if (days <= 30)
        return ageKeys().at(1);
    if (days <= 60)
        return ageKeys().at(2);
    if (days <= 90)
        return ageKeys().at(3);
    return ageKeys().at(4);
}

QVariantList ZVBRLocalHelper::agedReportDataForDocumentType(unsigned documentTypeCode)
{
    return zvbrAgedReportData(documentTypeCode, nullptr);
}

struct ZVBRAgedGroups::Private
{
    // The documents of one party (or of none), in the order read.
    struct Party
    {
        QString key;
        std::shared_ptr<DLPObject> contact;
        // The group's name: the party's own (invalid when it has none), or the unlinked key.
        QVariant name;
        QList<std::shared_ptr<ZVBRDocument>> documents;
    };

    // First, so that it goes last: the documents below were read under it.
    ZVKFReadSnapshot snapshot;
    ZVBRAgedFigures *figures = nullptr;
    QString primaryCode;
    QList<Party> parties;
    qsizetype nextParty = 0;
    // Every document in the order weighed, and how many of them have been read together.
    QList<std::shared_ptr<ZVBRDocument>> inOrder;
    qsizetype readTogether = 0;
    qsizetype weighed = 0;

    void readAhead();

    // Adds the document to its party's group when it has money outstanding.
    void age(const Party &party, const std::shared_ptr<ZVBRDocument> &documentPtr, QVariantMap &group);
};

ZVBRAgedGroups::ZVBRAgedGroups(unsigned documentTypeCode, ZVBRAgedFigures *figures)
    : d(std::make_unique<Private>())
{
    d->figures = figures;
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (documentTypeCode == ZVBRDocument::SupplierOrder)
        readJobsAtOnce(context);
    d->primaryCode = ZVBRCurrency::primaryCurrencyCode();
    const auto documents = ZVBRDocument::documentsForDocumentType(documentTypeCode);
    zvbrReadPartiesOfDocuments(documents);
    // The groups are listed by their party's name (and, for one name, by the party's
    // reference), each with its documents in the order read; a group takes its party from
    // its first document.
    QHash<QString, qsizetype> partyOfKey;
    for (const auto &document : documents) {
        const auto contact = document->accountingContact();
        const QString reference = contact ? contact->stringReferenceIdentifier() : QString();
        const QString key = reference.isEmpty() ? QString::fromLatin1(ZVBRLocalHelper::UnlinkedGroupKey) : reference;
        auto found = partyOfKey.constFind(key);
        if (found == partyOfKey.cend()) {
            QVariant name = QString::fromLatin1(ZVBRLocalHelper::UnlinkedGroupKey);
            if (contact) {
                name = contact->valueForKey(QStringLiteral("name"));
                if (name.isNull())
                    name = QVariant();
            }
            found = partyOfKey.insert(key, d->parties.size());
            d->parties.append({key, contact, name, {}});
        }
        d->parties[*found].documents.append(document);
    }
    std::sort(d->parties.begin(), d->parties.end(), [](const Private::Party &a, const Private::Party &b) {
        const QString nameA = a.name.toString();
        const QString nameB = b.name.toString();
        return nameA != nameB ? nameA < nameB : a.key < b.key;
    });
    d->inOrder.reserve(documents.size());
    for (const auto &party : std::as_const(d->parties))
        d->inOrder.append(party.documents);
}

ZVBRAgedGroups::~ZVBRAgedGroups() = default;

std::optional<QVariantMap> ZVBRAgedGroups::next()
{
    while (d->nextParty < d->parties.size()) {
        // Each party's documents are let go once weighed: the group keeps those it lists.
        Private::Party &party = d->parties[d->nextParty++];
        const QList<std::shared_ptr<ZVBRDocument>> documents = std::exchange(party.documents, {});
        QVariantMap group;
        for (const auto &document : documents) {
            if (mergeStopped())
                return std::nullopt;
            if (d->weighed == d->readTogether)
                d->readAhead();
            d->age(party, document, group);
            d->inOrder[d->weighed++] = nullptr;
        }
        if (!group.isEmpty()) {
            addBalanceStrings(group, d->primaryCode);
            return group;
        }
    }
    return std::nullopt;
}

// The documents' lines, data rows and allocations are read a batch of the next documents to
// weigh at a time, not of every document read alongside them (quotes and orders have as many
// lines again) nor of the documents that come next by key. A list longer than a batch begins
// with a short one, so that its first groups are made (and a page's first rows written)
// without waiting for the lines of a thousand documents; a shorter list is read in one.
void ZVBRAgedGroups::Private::readAhead()
{
    constexpr qsizetype FirstBatch = 200;
    constexpr qsizetype Batch = 1000;
    const qsizetype size = readTogether == 0 && inOrder.size() > Batch ? FirstBatch : Batch;
    zvbrReadDocumentsTogether(inOrder.mid(readTogether, size));
    readTogether += size;
}

void ZVBRAgedGroups::Private::age(const Party &party, const std::shared_ptr<ZVBRDocument> &documentPtr,
                                  QVariantMap &group)
{
    ZVBRDocument &document = *documentPtr;
    // Taken before the reading: a change made while reading tells that it may not hold.
    const auto estimate = document.estimate();
    DLPObjectContext *documentContext = estimate ? estimate->objectContext() : nullptr;
    const quint64 generation = documentContext ? documentContext->readGeneration() : 0;
    const bool keepsFigures = figures && documentContext;
    ZVBRDocument::LineReading lines;
    // The lines are kept for this document's rate too, which would otherwise read them again.
    const auto balance = document.balance(ZVBRDocument::BalanceReading::Plain, &lines);
    if (!(balance.outstandingBalance > Decimal())) {
        // Most invoices of a few years are paid: their lines are not asked again, and
        // holding them all to the end made the report's memory grow with the years.
        zvbrForgetLinesRead(document);
        return;
    }
    const QString currencyCode = document.currencyCode();
    std::optional<Decimal> rate;
    if (currencyCode != primaryCode) {
        // The document's own rate: its currency's, the last one when it went out of use.
        rate = document.primaryConversionRate(balance, &lines);
    }
    const PrimaryConverter toPrimary(rate);

    if (group.isEmpty()) {
        group.insert(QStringLiteral("key"), party.key);
        group.insert(QStringLiteral("invoices"), QVariantList());
        for (const QString &ageKey : ageKeys())
            group.insert(ageKey, toVariant(Decimal()));
        group.insert(QStringLiteral("balance"), toVariant(Decimal()));
        if (party.contact)
            group.insert(QStringLiteral("contact"), KVC::wrap(party.contact));
        if (party.name.isValid())
            group.insert(QStringLiteral("contactName"), party.name.toString());
    }
    QVariantList invoices = group.value(QStringLiteral("invoices")).toList();
    invoices.append(KVC::wrap(documentPtr));
    group.insert(QStringLiteral("invoices"), invoices);
    if (keepsFigures)
        figures->insert(&document, {balance, std::move(lines), generation});
    if (currencyCode != primaryCode && !rate) {
        // No rate to age it in the primary currency with: the group lists it and shows its
        // balance in its own currency beside the figures, never read as the primary one.
        QVariantMap unconverted = group.value(UnconvertedKey).toMap();
        unconverted.insert(
            currencyCode,
            toVariant(decimalOf(unconverted.value(currencyCode)) + balance.outstandingBalance));
        group.insert(UnconvertedKey, unconverted);
        return;
    }

    const QDateTime dueDate = document.dueDate().isValid() ? document.dueDate() : endOfToday();
    const QVariantList plan = document.paymentPlanData();
    if (!plan.isEmpty()) {
        Decimal paid = toPrimary(balance.paymentTotal);
        Decimal rest = toPrimary(balance.total);
        for (const QVariant &entry : plan) {
            const QVariantMap instalment = entry.toMap();
            const Decimal amount = toPrimary(decimalOf(instalment.value(QStringLiteral("amount"))));
            Decimal unpaid;
            if (paid >= amount) {
                paid -= amount;
            } else if (paid > Decimal()) {
                unpaid = amount - paid;
                paid = Decimal();
            } else {
                unpaid = amount;
            }
            rest -= amount;
            if (unpaid > Decimal()) {
                const QDateTime date = ReferenceDate::dateFromWholeSeconds(
                    qint32(instalment.value(QStringLiteral("date")).toLongLong()));
                addAged(group, unpaid, date.isValid() ? date : dueDate);
            }
        }
        // What was paid beyond the instalments settles the part they do not cover, so
        // the aged amounts come to the outstanding balance, as for a document without
        // a plan.
        rest -= paid;
        if (rest > Decimal())
            addAged(group, rest, dueDate);
    } else {
        addAged(group, toPrimary(balance.outstandingBalance), dueDate);
    }
}

QVariantList zvbrAgedReportData(unsigned documentTypeCode, ZVBRAgedFigures *figures)
{
    ZVBRAgedGroups groups(documentTypeCode, figures);
    QVariantList result;
    while (auto group = groups.next())
        result.append(std::move(*group));
    if (mergeStopped())
        return {};
    return result;
}

QVariantList ZVBRLocalHelper::supplierOrderLineItemsDataWithStartDate(const QDateTime &startDate,
                                                                      const QDateTime &endDate)
{
    QVariantList rows;
    DLPObjectContext *context = objectContext();
    if (!context || !startDate.isValid() || !endDate.isValid())
        return rows;
    const ZVKFReadSnapshot snapshot(context);
    const ZVBRProductService::ConnectorMapIndexScope products(*context);
    readJobsAtOnce(context);
    // An order with no due date stored is due when its default says (reading it stores none).
    const auto estimates = context->objects<GWEstimate>(
        QStringLiteral("Estimate"), QStringLiteral("(dueDate >= $start and dueDate <= $end) or dueDate == nil"),
        {{QStringLiteral("start"), CalendarDay::queryStart(startDate)},
         {QStringLiteral("end"), CalendarDay::queryEnd(endDate)}});
    QList<std::shared_ptr<ZVBRDocument>> orders;
    for (const auto &estimate : estimates) {
        if (mergeStopped())
            return {};
        if (estimate->dueDate().isValid() ? !CalendarDay::inPeriod(estimate->dueDate(), startDate, endDate)
                                          : estimate->connectorMaps().isEmpty()) // no order of ours
            continue;
        const auto document = ZVBRDocument::initWithEstimate(estimate);
        if (document && document->documentTypeCode() == ZVBRDocument::SupplierOrder
            && CalendarDay::inPeriod(document->dueDate(), startDate, endDate))
            orders.append(document);
    }
    // The orders' lines and suppliers a batch of orders at a time, leaving out the lines
    // of the period's other documents.
    zvbrReadDocumentsTogether(orders);
    zvbrReadPartiesOfDocuments(orders);
    for (const auto &document : std::as_const(orders)) {
        if (mergeStopped())
            return {};
        const QString supplierName = nameOf(document->primaryContact());
        const QString objectiveName = nameOf(document->primaryObjective());
        const QDateTime dueDate = document->dueDate();
        for (const auto &line : document->lineItems()) {
            rows.append(QVariantMap {
                {QStringLiteral("supplierName"), supplierName},
                {QStringLiteral("objectiveName"), objectiveName},
                {QStringLiteral("dueDate"), dueDate},
                {QStringLiteral("idCode"), line->idCode()},
                {QStringLiteral("units"), toVariant(line->units())},
                {QStringLiteral("pendingQuantity"), toVariant(line->pendingQuantity())},
            });
        }
        zvbrForgetLinesRead(*document);
    }
    return rows;
}

QVariantList ZVBRLocalHelper::wonQuoteLineItemsDataWithStartDate(const QDateTime &startDate,
                                                                 const QDateTime &endDate)
{
    QVariantList rows;
    const ZVKFReadSnapshot snapshot;
    QList<std::shared_ptr<ZVBRDocument>> won;
    for (const auto &quote : ZVBRDocument::documentsForDocumentType(ZVBRDocument::Quote, startDate, endDate)) {
        if (quote->statusString() == QLatin1String("won"))
            won.append(quote);
    }
    // The won quotes' lines and customers a batch of quotes at a time, leaving out the
    // lines of the period's other documents.
    zvbrReadDocumentsTogether(won);
    zvbrReadPartiesOfDocuments(won);
    for (const auto &quote : std::as_const(won)) {
        if (mergeStopped())
            return {};
        const QString customerName = nameOf(quote->primaryContact());
        const auto objective = quote->primaryObjective();
        for (const auto &line : quote->lineItems()) {
            QVariantMap row {
                {QStringLiteral("customerName"), customerName},
                {QStringLiteral("date"), quote->createDate()},
                {QStringLiteral("idCode"), line->idCode()},
                {QStringLiteral("units"), toVariant(line->units())},
                {QStringLiteral("documentNumber"), quote->estimateNumber()},
            };
            if (objective)
                row.insert(QStringLiteral("objective"), KVC::wrap(objective));
            rows.append(row);
        }
        zvbrForgetLinesRead(*quote);
    }
    return rows;
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRLocalHelper::salesSummaryDataWithSourceListID(const QVariant &sourceListID,
                                                                                       const QDateTime &startDate,
                                                                                       const QDateTime &endDate)
{
    QList<std::shared_ptr<ZVBRDocument>> invoices;
    DLPObjectContext *context = objectContext();
    if (!context)
        return invoices;
    const ZVKFReadSnapshot snapshot(context);
    QList<std::shared_ptr<ZVBRObjective>> objectives;
    if (isAllRecords(sourceListID)) {
        objectives = ZVBRObjective::allObjectives();
    } else {
        for (const DLPObjectPtr &object : objectsOfSourceList(*context, sourceListID)) {
            if (auto objective = ZVBRObjective::objectiveForObject(object))
                objectives.append(objective);
        }
    }
    for (const auto &objective : objectives) {
        if (mergeStopped())
            return {};
        // A project without an opportunity has no documents; asking the objective for them
        // would make it one, and a report must not write records.
        if (objective->project() && !objective->project()->opportunity())
            continue;
        const bool byDate = startDate.isValid() && endDate.isValid();
        for (const auto &invoice : jobDocuments(objective->opportunity(), ZVBRDocument::Invoice)) {
            const QDateTime created = invoice->createDate();
            if (!byDate || CalendarDay::inPeriod(created, startDate, endDate))
                invoices.append(invoice);
        }
    }
    std::stable_sort(invoices.begin(), invoices.end(),
                     [](const auto &a, const auto &b) { return a->createDate() < b->createDate(); });
    return invoices;
}

QVariantList ZVBRLocalHelper::projectStatusDataWithSourceListID(const QVariant &sourceListID)
{
    QVariantList rows;
    DLPObjectContext *context = objectContext();
    if (!context)
        return rows;
    const ZVKFReadSnapshot snapshot(context);
    QList<std::shared_ptr<GWProject>> projects;
    if (isAllRecords(sourceListID)) {
        projects = context->objects<GWProject>(QStringLiteral("Project"));
    } else {
        for (const DLPObjectPtr &object : objectsOfSourceList(*context, sourceListID)) {
            if (auto project = std::dynamic_pointer_cast<GWProject>(object))
                projects.append(project);
        }
    }

    // Reading a job's currency stores the primary one for a job that has none yet: for all
    // the jobs in one write rather than one write (of every job's settings) a job.
    QList<std::shared_ptr<GWOpportunity>> jobs;
    for (const auto &project : std::as_const(projects)) {
        if (auto opportunity = project->opportunity())
            jobs.append(opportunity);
    }
    zvbrStoreDefaultSalesCurrencyCodes(jobs);

    // Each job's documents wrapped once, for its quotes and its invoices. The won quotes' and
    // the invoices' totals read their lines: a batch of those documents at a time, not of the
    // job's other documents read beside them.
    QList<QList<std::shared_ptr<ZVBRDocument>>> documentsOfProjects;
    QList<std::shared_ptr<ZVBRDocument>> summed;
    // A retainer's balance reads each payment drawn on it by key: those of every listed
    // retainer are read together first.
    QList<QList<std::shared_ptr<ZVBRRetainerPayment>>> retainersOfProjects;
    QList<qint64> drawnPaymentIDs;
    for (const auto &project : std::as_const(projects)) {
        if (mergeStopped())
            return {};
        documentsOfProjects.append(jobDocuments(project->opportunity()));
        for (const auto &document : std::as_const(documentsOfProjects.last())) {
            const unsigned type = document->documentTypeCode();
            if (type == ZVBRDocument::Invoice
                || (type == ZVBRDocument::Quote && document->statusString() == QLatin1String("won")))
                summed.append(document);
        }
        retainersOfProjects.append(zvbrRetainerPayments(*project));
        for (const auto &retainer : std::as_const(retainersOfProjects.last()))
            drawnPaymentIDs += retainer->paymentIDs();
    }
    zvbrReadDocumentsTogether(summed);
    context->prefetchObjectsForEntityNamed(QStringLiteral("ConnectorMap"), drawnPaymentIDs);

    const QString primaryCode = ZVBRCurrency::primaryCurrencyCode();
    for (qsizetype index = 0; index < projects.size(); ++index) {
        if (mergeStopped())
            return {};
        const auto &project = projects.at(index);
        std::shared_ptr<ZVBRCurrency> currency;
        if (auto opportunity = project->opportunity())
            currency = ZVBRCurrency::currencyWithCode(zvbrSalesCurrencyCode(*opportunity));
        QString projectCode = currency ? currency->currencyCode() : primaryCode;
        std::optional<Decimal> projectRate = usableRate(projectCode);
        if (!projectRate && projectCode != primaryCode) {
            HLOG(QStringLiteral("Project status of \"%1\" is shown in %2: currency %3 has no rate")
                     .arg(project->name(), primaryCode, projectCode));
            projectCode = primaryCode;
            projectRate = usableRate(primaryCode);
        }
        const Decimal projectRateValue = projectRate.value_or(Decimal::fromInt64(1));

        // A column's figure in the project's currency, with what cannot be converted kept in
        // its own currency beside it.
        struct Column
        {
            Decimal amount;
            QMap<QString, Decimal> unconverted;
        };
        // An amount of its own currency in the project's: at the document's own rate (the
        // one its lines were priced at when its currency has none), else its currency's.
        auto add = [&](Column &column, const Decimal &amount, const QString &code,
                       ZVBRDocument *document = nullptr) {
            const QString from = code.isEmpty() ? projectCode : code;
            const std::optional<Decimal> converted = ZVBRCurrency::convertedAmount(
                amount, from, projectCode,
                document && from != projectCode ? document->primaryConversionRate() : std::nullopt);
            if (converted)
                column.amount += *converted;
            else
                column.unconverted[from] += amount;
        };
        Column wonQuotes, invoiced, outstanding, retainerAmount, retainerBalance;
        const auto &documents = documentsOfProjects.at(index);
        for (const auto &quote : documents) {
            if (quote->documentTypeCode() != ZVBRDocument::Quote || quote->statusString() != QLatin1String("won"))
                continue;
            add(wonQuotes, quote->total(), quote->currencyCode(), quote.get());
        }
        for (const auto &invoice : documents) {
            if (invoice->documentTypeCode() != ZVBRDocument::Invoice)
                continue;
            const QString code = invoice->currencyCode();
            // Total and balance from one reading of the lines.
            const auto figures = invoice->balance();
            add(invoiced, figures.total, code, invoice.get());
            add(outstanding, figures.outstandingBalance, code, invoice.get());
        }
        for (const auto &retainer : std::as_const(retainersOfProjects.at(index))) {
            const QString code = retainer->currencyCode();
            add(retainerAmount, retainer->paymentAmount(), code);
            add(retainerBalance, retainer->unallocatedAmount(), code);
        }
        Column overallBalance {outstanding.amount - retainerBalance.amount,
                               outstanding.unconverted};
        for (auto it = retainerBalance.unconverted.cbegin();
             it != retainerBalance.unconverted.cend(); ++it)
            overallBalance.unconverted[it.key()] -= it.value();
        const Decimal nativeOverallBalance = overallBalance.amount / projectRateValue;
        const auto formatter = numberFormatterForCurrencyCode(projectCode, 2);
        auto text = [&formatter](const Column &column) {
            return ZVBRBalanceSum::stringWithUnconverted(formatter.stringFromNumber(column.amount),
                                                         column.unconverted);
        };
        rows.append(QVariantMap {
            {QStringLiteral("project"), KVC::wrap(project)},
            {QStringLiteral("totalWonQuotesString"), text(wonQuotes)},
            {QStringLiteral("totalInvoicedString"), text(invoiced)},
            {QStringLiteral("totalOutstandingString"), text(outstanding)},
            {QStringLiteral("totalRetainerAmountString"), text(retainerAmount)},
            {QStringLiteral("totalRetainerBalanceString"), text(retainerBalance)},
            {QStringLiteral("overallBalanceString"), text(overallBalance)},
            {QStringLiteral("nativeOverallBalance"), toVariant(nativeOverallBalance)},
            {QStringLiteral("nativeOverallBalanceString"),
             ZVBRBalanceSum::stringWithUnconverted(numberFormatterForCurrencyCode(primaryCode, 2)
                                                       .stringFromNumber(nativeOverallBalance),
                                                   overallBalance.unconverted)},
        });
    }
    return rows;
}
