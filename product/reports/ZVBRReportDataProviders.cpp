#include "ZVBRReportDataProviders.h"

#include "CalendarDay.h"
#include "Clock.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWProject.h"
#include "KeyValueCoding.h"
#include "MCReportWrapper+ZVKF.h"
#include "MCReportWrapper.h"
#include "MCUserDefaults.h"
#include "MiscMergeEngine.h"
#include "NSDate+ZVKF.h"
#include "ReferenceDate.h"
#include "ZVBRBalanceSum.h"
#include "ZVBRConnectorMapRecord.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument+ReadAhead.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper+Reports.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRReportValueFormatter.h"
#include "ZVBRRetainerPayment.h"
#include "ZVKFReadSnapshot.h"

#include <QDateTime>
#include <QMutex>
#include <QTime>

namespace {

constexpr qint64 DefaultTimeframeSeconds = 14 * 24 * 3600;

QString moneyString(const Decimal &amount, const QString &currencyCode)
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode).stringFromNumber(amount);
}

QVariantMap recordReference(const std::shared_ptr<DLPObject> &record)
{
    if (!record)
        return {};
    return {
        {QStringLiteral("name"), record->valueForKey(QStringLiteral("name")).toString()},
        {QStringLiteral("entity"), record->entityName()},
        {QStringLiteral("id"), record->primaryKey()},
        {QStringLiteral("link"), zvbrShowObjectLink(record->entityName(), record->primaryKey())},
    };
}

// `known`: the document's figures with the primary currency as worked out already in this
// reading; read from its lines otherwise.
QVariantMap documentRow(ZVBRDocument &document, const ZVBRDocument::Balance *known = nullptr)
{
    const QString currencyCode = document.currencyCode();
    const auto estimate = document.estimate();
    const auto figures = known ? *known : document.balance(ZVBRDocument::BalanceReading::WithPrimaryCurrency);
    const auto formatter = document.currencyFormatter();
    QVariantMap row {
        {QStringLiteral("id"), estimate ? estimate->primaryKey() : 0},
        {QStringLiteral("link"), estimate ? zvbrShowObjectLink(estimate->entityName(), estimate->primaryKey()) : QString()},
        {QStringLiteral("documentNumber"), document.estimateNumber()},
        {QStringLiteral("name"), document.name()},
        {QStringLiteral("documentType"), document.documentTypeDisplayString()},
        {QStringLiteral("statusString"), document.statusString()},
        {QStringLiteral("createDate"), document.createDate()},
        {QStringLiteral("dueDate"), document.dueDate()},
        {QStringLiteral("currencyCode"), currencyCode},
        {QStringLiteral("total"), toVariant(figures.total)},
        {QStringLiteral("totalString"), formatter.stringFromNumber(figures.total)},
        {QStringLiteral("paymentTotalString"), formatter.stringFromNumber(figures.paymentTotal)},
        {QStringLiteral("outstandingBalance"), toVariant(figures.outstandingBalance)},
        {QStringLiteral("outstandingBalanceString"), formatter.stringFromNumber(figures.outstandingBalance)},
        {QStringLiteral("contact"), recordReference(document.accountingContact())},
        {QStringLiteral("objective"), recordReference(document.primaryObjective())},
    };
    // Sums over documents of several currencies are made in the primary one; a currency
    // without a usable rate has no such amount.
    if (figures.totalInPrimaryCurrency) {
        try {
            row.insert(QStringLiteral("totalInPrimaryCurrency"), toVariant(*figures.totalInPrimaryCurrency));
            if (const auto balance
                = document.outstandingBalanceInPrimaryCurrency(figures.outstandingBalance))
                row.insert(QStringLiteral("outstandingBalanceInPrimaryCurrency"),
                           toVariant(*balance));
        } catch (const DecimalError &) {
        }
    }
    // An amount with no figure in the primary currency is shown beside a sum of such figures,
    // in its own currency, rather than left out of it.
    if (!row.contains(QStringLiteral("totalInPrimaryCurrency")))
        row.insert(
            QStringLiteral("totalBesidePrimaryString"),
            ZVBRBalanceSum::stringWithUnconverted(QString(), {{currencyCode, figures.total}}));
    if (!row.contains(QStringLiteral("outstandingBalanceInPrimaryCurrency")))
        row.insert(QStringLiteral("outstandingBalanceBesidePrimaryString"),
                   ZVBRBalanceSum::stringWithUnconverted(
                       QString(), {{currencyCode, figures.outstandingBalance}}));
    return row;
}

// A record travelling in the page data is turned into its reference; the rest stays.
QVariantMap withReferences(QVariantMap row, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (auto record = KVC::unwrap<DLPObject>(row.value(key)))
            row.insert(key, recordReference(record));
    }
    return row;
}

std::optional<QDateTime> dateArgument(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime().toUTC();
    if (value.metaType().id() == QMetaType::QDate && value.toDate().isValid())
        return CalendarDay::startOf(value.toDate());
    if (value.metaType().id() == QMetaType::QString) {
        const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (parsed.isValid())
            return parsed.toUTC();
    }
    const QDateTime stored = ReferenceDate::dateFromValue(value);
    if (stored.isValid())
        return stored;
    return std::nullopt;
}

// Checks the arguments of a call; false with the error set when they will not do.
bool expectArguments(const QVariantList &arguments, qsizetype count, QString *error)
{
    if (arguments.size() == count)
        return true;
    *error = QStringLiteral("takes %1 argument(s), not %2").arg(count).arg(arguments.size());
    return false;
}

bool datesArguments(const QVariantList &arguments, qsizetype first, QDateTime *start, QDateTime *end,
                    QString *error)
{
    const auto a = dateArgument(arguments.value(first));
    const auto b = dateArgument(arguments.value(first + 1));
    if (!a || !b) {
        *error = QStringLiteral("needs a start and an end date");
        return false;
    }
    *start = *a;
    *end = *b;
    return true;
}

QVariant sourceListArgument(const QVariant &value)
{
    if (const auto number = decimalFromVariant(value))
        return number->toInt64().value_or(0);
    bool ok = false;
    const qint64 id = value.toString().toLongLong(&ok);
    return ok ? id : 0;
}

// The figures the ageing found for the document, while nothing has changed since it read
// them; none otherwise.
std::optional<ZVBRDocument::Balance> agedFigures(ZVBRDocument &document, const ZVBRAgedFigures &figures)
{
    const auto found = figures.constFind(&document);
    if (found == figures.cend())
        return std::nullopt;
    const auto estimate = document.estimate();
    DLPObjectContext *context = estimate ? estimate->objectContext() : nullptr;
    if (!context || context->readGeneration() != found->readGeneration)
        return std::nullopt;
    ZVBRDocument::Balance balance = found->balance;
    balance.totalInPrimaryCurrency = document.totalInPrimaryCurrency(found->lines);
    return balance;
}

// An aged group as a page shows it, with its documents' rows; each row's figures are those
// the ageing worked out, which the page reads with nothing stored in between.
QVariantMap agedPageGroup(const QVariantMap &entry, ZVBRAgedFigures &figures)
{
    QVariantMap group = withReferences(entry, {QStringLiteral("contact")});
    QVariantList invoices;
    for (const QVariant &wrapped : group.value(QStringLiteral("invoices")).toList()) {
        if (auto document = KVC::unwrap<ZVBRDocument>(wrapped)) {
            const auto known = agedFigures(*document, figures);
            invoices.append(documentRow(*document, known ? &*known : nullptr));
            figures.remove(document.get());
        }
    }
    group.insert(QStringLiteral("invoices"), invoices);
    return group;
}

// The aged groups of the type, each made (its documents weighed) as the page comes to it: the
// first rows are written, and shown by a viewer that takes the page in parts, before the last
// documents are read.
QVariant agedPageData(unsigned documentTypeCode)
{
    struct Reading
    {
        ZVBRAgedFigures figures;
        std::optional<ZVBRAgedGroups> groups; // after the figures it fills, so that it goes first
    };
    auto reading = std::make_shared<Reading>();
    reading->groups.emplace(documentTypeCode, &reading->figures);
    return QVariant::fromValue(std::make_shared<KVC::LazyList>([reading]() -> std::optional<QVariant> {
        const auto group = reading->groups->next();
        if (!group)
            return std::nullopt;
        return agedPageGroup(*group, reading->figures);
    }));
}

QVariantMap retainerPageData(ZVBRRetainerPayment &retainer)
{
    // A retainer's payments and their allocations name one another by key: the rows of both
    // kinds are read in a statement each first, and then found in memory under the snapshot.
    const ZVKFReadSnapshot snapshot;
    ZVBRConnectorMapRecord::allRowsOfEntityType(QString::fromLatin1(ZVBRPayment::EntityType));
    ZVBRConnectorMapRecord::allRowsOfEntityType(QString::fromLatin1(ZVBRPaymentAllocation::EntityType));
    const QString currencyCode = retainer.currencyCode();
    const auto drawn = retainer.payments();
    // The allocated documents too, in one statement, so that their lines and data rows are
    // then read a batch at a time.
    QVariantList estimateIDs;
    for (const auto &payment : drawn) {
        for (const auto &allocation : payment->paymentAllocations()) {
            if (const QVariant id = allocation->documentID(); id.isValid())
                estimateIDs.append(id);
        }
    }
    if (DLPObjectContext *context = ZVBRHelper::objectContext(); context && !estimateIDs.isEmpty())
        context->objects<GWEstimate>(QStringLiteral("Estimate"), QStringLiteral("estimateID IN $ids"),
                                     {{QStringLiteral("ids"), estimateIDs}});
    QVariantList payments;
    QVariantList allocations;
    for (const auto &payment : drawn) {
        QVariantList paymentAllocations;
        for (const auto &allocation : payment->paymentAllocations()) {
            const auto estimate = allocation->estimate();
            auto document = estimate ? ZVBRDocument::initWithEstimate(estimate) : nullptr;
            QVariantMap row {
                {QStringLiteral("date"), payment->paymentDate()},
                {QStringLiteral("amount"), toVariant(allocation->allocatedAmount())},
                {QStringLiteral("amountString"), allocation->allocatedAmountString()},
            };
            if (document)
                row.insert(QStringLiteral("document"), documentRow(*document));
            paymentAllocations.append(row);
            allocations.append(row);
        }
        payments.append(QVariantMap {
            {QStringLiteral("date"), payment->paymentDate()},
            {QStringLiteral("amount"), toVariant(payment->paymentAmount())},
            {QStringLiteral("amountString"), payment->paymentAmountString()},
            {QStringLiteral("allocations"), paymentAllocations},
        });
    }
    return {
        {QStringLiteral("date"), retainer.paymentDate()},
        {QStringLiteral("contact"), recordReference(retainer.contact())},
        {QStringLiteral("project"), recordReference(retainer.project())},
        {QStringLiteral("currencyCode"), currencyCode},
        {QStringLiteral("amount"), toVariant(retainer.paymentAmount())},
        {QStringLiteral("amountString"), retainer.paymentAmountString()},
        {QStringLiteral("allocatedAmountString"), moneyString(retainer.allocatedAmount(), currencyCode)},
        {QStringLiteral("unallocatedAmount"), toVariant(retainer.unallocatedAmount())},
        {QStringLiteral("unallocatedAmountString"), retainer.unallocatedAmountString()},
        {QStringLiteral("description"), retainer.descriptionTextString()},
        {QStringLiteral("payments"), payments},
        {QStringLiteral("allocations"), allocations},
    };
}

QMutex &probeMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const QString &)> &probe()
{
    static std::function<void(const QString &)> installed;
    return installed;
}

void registerProvider(const char *name, MiscMergeEngine::Function function)
{
    // A provider reads on the merging thread, through the context that thread has in scope:
    // the merge operation's own, or on the window thread the signed-in one. Another thread
    // with none must not reach into the window thread's records.
    MiscMergeEngine::registerFunction(
        QString::fromLatin1(name),
        [name = QString::fromLatin1(name), function = std::move(function)](const QVariantList &arguments,
                                                                          QString *error) -> QVariant {
            std::function<void(const QString &)> observe;
            {
                const QMutexLocker locker(&probeMutex());
                observe = probe();
            }
            if (observe)
                observe(name);
            if (!ZVBRObjectContextScope::isMainThread() && !ZVBRObjectContextScope::current()) {
                *error = QStringLiteral("reads the database only in a merge that has an object context");
                return {};
            }
            // A page's rows read their documents' totals, payments and parties: under one
            // read snapshot for the whole call, a batch of records at a time rather than
            // one by one.
            const ZVKFReadSnapshot snapshot;
            return function(arguments, error);
        },
        MiscMergeEngine::FunctionThread::Caller);
}

} // namespace

void zvbrSetReportDataProviderProbe(std::function<void(const QString &name)> observe)
{
    const QMutexLocker locker(&probeMutex());
    probe() = std::move(observe);
}

QString zvbrShowObjectLink(const QString &entityName, qint64 primaryKey)
{
    return QStringLiteral("daylite://Command=ShowObject&Entity=%1&ID=%2").arg(entityName).arg(primaryKey);
}

void zvbrRegisterReportDataProviders()
{
    registerProvider("agedDebtorsReportData", [](const QVariantList &arguments, QString *error) -> QVariant {
        if (!expectArguments(arguments, 0, error))
            return {};
        return agedPageData(ZVBRDocument::Invoice);
    });
    registerProvider("agedCreditorsReportData", [](const QVariantList &arguments, QString *error) -> QVariant {
        if (!expectArguments(arguments, 0, error))
            return {};
        return agedPageData(ZVBRDocument::SupplierOrder);
    });
    registerProvider("agedReportDataForDocumentType", [](const QVariantList &arguments, QString *error) -> QVariant {
        if (!expectArguments(arguments, 1, error))
            return {};
        const auto type = decimalFromVariant(arguments.first());
        if (!type || type->isNegative()) {
            *error = QStringLiteral("needs a document type code");
            return {};
        }
        return agedPageData(unsigned(type->toInt64().value_or(0)));
    });
    // Reads no records: any thread, no context needed.
    MiscMergeEngine::registerFunction(QStringLiteral("ageKeyForDays"), [](const QVariantList &arguments, QString *error) -> QVariant {
        if (!expectArguments(arguments, 1, error))
            return {};
        const auto days = decimalFromVariant(arguments.first());
        if (!days) {
            *error = QStringLiteral("needs a number of days");
            return {};
        }
        return ZVBRLocalHelper::ageKeyForDays(days->toInt64().value_or(0));
    });
    registerProvider("supplierOrderLineItemsDataWithStartDate", [](const QVariantList &arguments, QString *error) -> QVariant {
        QDateTime start, end;
        if (!expectArguments(arguments, 2, error) || !datesArguments(arguments, 0, &start, &end, error))
            return {};
        return ZVBRLocalHelper::supplierOrderLineItemsDataWithStartDate(start, end);
    });
    registerProvider("wonQuoteLineItemsDataWithStartDate", [](const QVariantList &arguments, QString *error) -> QVariant {
        QDateTime start, end;
        if (!expectArguments(arguments, 2, error) || !datesArguments(arguments, 0, &start, &end, error))
            return {};
        QVariantList rows;
        for (const QVariant &row : ZVBRLocalHelper::wonQuoteLineItemsDataWithStartDate(start, end))
            rows.append(withReferences(row.toMap(), {QStringLiteral("objective")}));
        return rows;
    });
    registerProvider("salesSummaryDataWithSourceListID", [](const QVariantList &arguments, QString *error) -> QVariant {
        QDateTime start, end;
        if (!expectArguments(arguments, 3, error) || !datesArguments(arguments, 1, &start, &end, error))
            return {};
        const auto invoices = ZVBRLocalHelper::salesSummaryDataWithSourceListID(sourceListArgument(arguments.first()),
                                                                                start, end);
        // Each row reads its invoice's lines, allocations and billing party: a batch of the
        // listed invoices at a time, not of every document of their jobs.
        zvbrReadDocumentsTogether(invoices);
        zvbrReadPartiesOfDocuments(invoices);
        // Each row is made as the page comes to it, in the order listed, under a read snapshot
        // that lasts until the last is made: the batches read are those of making them all here.
        auto snapshot = std::make_shared<ZVKFReadSnapshot>();
        return QVariant::fromValue(std::make_shared<KVC::LazyList>(
            [rest = invoices, snapshot, next = qsizetype(0)]() mutable -> std::optional<QVariant> {
                if (next == rest.size())
                    return std::nullopt;
                // Let go once its row is made.
                const auto invoice = std::exchange(rest[next++], nullptr);
                QVariantMap row = documentRow(*invoice);
                zvbrForgetLinesRead(*invoice);
                return row;
            }));
    });
    registerProvider("projectStatusDataWithSourceListID", [](const QVariantList &arguments, QString *error) -> QVariant {
        if (!expectArguments(arguments, 1, error))
            return {};
        QVariantList rows;
        for (const QVariant &row :
             ZVBRLocalHelper::projectStatusDataWithSourceListID(sourceListArgument(arguments.first())))
            rows.append(withReferences(row.toMap(), {QStringLiteral("project")}));
        return rows;
    });
    // The retainer a retainer page shows: the first of the objects given (the viewer's
    // "selectedObjects"); nothing when it is not a retainer.
    registerProvider("retainerPaymentReportData", [](const QVariantList &arguments, QString *error) -> QVariant {
        if (!expectArguments(arguments, 1, error))
            return {};
        QVariant object = arguments.first();
        if (object.metaType().id() == QMetaType::QVariantList)
            object = object.toList().value(0);
        auto retainer = KVC::unwrap<ZVBRRetainerPayment>(object);
        if (!retainer)
            return {};
        return retainerPageData(*retainer);
    });
}

void zvbrAddReportDataProviders(QVariantMap &mergeObject, const std::shared_ptr<MCReportWrapper> &wrapper)
{
    zvbrRegisterReportDataProviders();
    QVariantMap defaults;
    if (wrapper) {
        if (MCUserDefaults *userDefaults = ZVBRLocalHelper::mcUserDefaults())
            defaults = userDefaults->dictionaryForKey(QStringLiteral("ZVKFReportDefaults_") + wrapper->uniqueURLName());
    }
    const QDateTime now = Clock::current().now();
    QVariantMap timeframe;
    qint64 mode = defaults.value(QStringLiteral("timeframeMode")).toLongLong();
    const bool needsTimeframe = wrapper && zvbrNeedsTimeframe(*wrapper);
    if (mode == 0 && needsTimeframe)
        mode = 1;
    auto start = dateArgument(defaults.value(QStringLiteral("startDate")));
    auto end = dateArgument(defaults.value(QStringLiteral("endDate")));
    // Nothing stored yet: the viewer starts a report that needs a period with the last 14
    // days, and so do the pages. A stored period keeps its days in whatever zone it was chosen.
    const QDate firstDay = start ? zvbrDayOfPeriodStart(*start)
                                 : CalendarDay::dayOf(now.addSecs(-DefaultTimeframeSeconds));
    const QDate lastDay = end ? zvbrDayOfPeriodEnd(*end) : firstDay.addDays(DefaultTimeframeSeconds / 86400);
    const QDateTime startOfDay = CalendarDay::startOf(firstDay);
    const QDateTime endOfDay = CalendarDay::endOf(lastDay);
    timeframe.insert(QStringLiteral("mode"), mode);
    timeframe.insert(QStringLiteral("hasTimeframe"), mode != 0);
    timeframe.insert(QStringLiteral("startDate"), startOfDay);
    timeframe.insert(QStringLiteral("endDate"), endOfDay);
    timeframe.insert(QStringLiteral("sourceListID"), sourceListArgument(defaults.value(QStringLiteral("sourceListID"))));

    const QString primaryCode = ZVBRCurrency::primaryCurrencyCode();
    mergeObject.insert(QStringLiteral("defaults"), defaults);
    mergeObject.insert(QStringLiteral("timeframe"), timeframe);
    mergeObject.insert(QStringLiteral("today"), now);
    mergeObject.insert(QStringLiteral("primaryCurrencyCode"), primaryCode);
    mergeObject.insert(QStringLiteral("primaryCurrencyFormatter"),
                       ZVBRReportValueFormatter::wrap(ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(primaryCode)));
    mergeObject.insert(QStringLiteral("quantityFormatter"),
                       ZVBRReportValueFormatter::wrap(ZVBRLocalHelper::quantityNumberFormatter()));
}
