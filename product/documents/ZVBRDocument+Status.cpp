// Payment, stock and accounting status of a document.
#include "ZVBRDocument.h"

#include <algorithm>

#include "GWConnectorMap+ZVKF.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWEstimate.h"
#include "KeyValueCoding.h"
#include "Logging.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRCurrency.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRoundingHandler.h"
#include "ZVBRPluginServices.h"
#include "ZVBRPlugin.h"

namespace {

const QString PaymentAllocationIDsKey = QStringLiteral("paymentAllocationIDs");
const QString AccountingStatusOverrideKey = QStringLiteral("accountingStatusOverride");

std::shared_ptr<ZVBRAccountingConnector> &installedConnector()
{
    static std::shared_ptr<ZVBRAccountingConnector> connector;
    return connector;
}

ZVBRDocument::PreviewPresenter &previewPresenter()
{
    static ZVBRDocument::PreviewPresenter presenter;
    return presenter;
}

// IDs compare by value whether stored as numbers or as text.
bool sameID(const QVariant &a, const QVariant &b)
{
    const auto x = decimalFromVariant(a);
    const auto y = decimalFromVariant(b);
    if (x && y)
        return *x == *y;
    return a.toString() == b.toString();
}

qsizetype indexOfID(const QVariantList &ids, const QVariant &id)
{
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (sameID(ids.at(i), id))
            return i;
    }
    return -1;
}

} // namespace

// ---- Payments

QList<std::shared_ptr<ZVBRPaymentAllocation>> ZVBRDocument::paymentAllocations() const
{
    return ZVBRPaymentAllocation::paymentAllocationsForDocument(*this);
}

QVariantList ZVBRDocument::paymentAllocationIDs() const
{
    const QVariant stored = m_objectData.value(PaymentAllocationIDsKey);
    return stored.metaType().id() == QMetaType::QVariantList ? stored.toList() : QVariantList();
}

void ZVBRDocument::addToPaymentAllocations(ZVBRPaymentAllocation &allocation)
{
    const QVariant id = allocation.allocationID();
    if (!id.isValid() || id.isNull())
        return;
    // Paid, the document keeps the figures it was paid at; saved with the allocation's ID.
    keepTaxRates();
    editPaymentAllocationIDs(id, true);
    saveContext();
}

void ZVBRDocument::removeFromPaymentAllocations(ZVBRPaymentAllocation *allocation)
{
    if (!allocation || indexOfID(paymentAllocationIDs(), allocation->allocationID()) < 0)
        return;
    editPaymentAllocationIDs(allocation->allocationID(), false);
    saveContext();
}

// Users allocating to one document at once each add their allocation: the ID goes into the
// list as stored at the save, so that no user's allocation drops out of it.
void ZVBRDocument::editPaymentAllocationIDs(const QVariant &id, bool add)
{
    auto edit = [id, add](QVariantMap &dictionary) {
        QVariantList ids = dictionary.value(PaymentAllocationIDsKey).toList();
        const qsizetype index = indexOfID(ids, id);
        if (add && index < 0)
            ids.append(id);
        else if (!add && index >= 0)
            ids.removeAt(index);
        else
            return;
        // An emptied list stays stored as an empty list, as the adder would start it.
        dictionary.insert(PaymentAllocationIDsKey, ids);
    };
    const auto row = dataRow();
    if (!row) {
        edit(m_objectData);
        return;
    }
    // The wrapper's other changes first, so that the list is the only key changed here.
    if (!saveToConnectorMap())
        return;
    if (const auto edited = zvbrEditForeignIDOnSave(*row, edit)) {
        m_objectData = *edited;
        m_baseData = *edited;
    }
}

Decimal ZVBRDocument::paymentTotal() const
{
    Decimal sum;
    // Its payments are in its currency (an allocation needs both to match); an allocation of
    // a document that stores none yet asks its payment.
    const QString code = stringForKey(QStringLiteral("salesCurrencyCode"));
    for (const auto &allocation : paymentAllocations()) {
        allocation->setAmountCurrencyCode(code);
        sum += allocation->allocatedAmount();
    }
    return sum;
}

Decimal ZVBRDocument::outstandingBalance()
{
    return balance().outstandingBalance;
}

std::optional<Decimal> ZVBRDocument::outstandingBalanceInPrimaryCurrency()
{
    return outstandingBalanceInPrimaryCurrency(outstandingBalance());
}

std::optional<Decimal> ZVBRDocument::outstandingBalanceInPrimaryCurrency(const Decimal &balance)
{
    const auto rate = primaryConversionRate();
    if (!rate)
        return std::nullopt;
    return ZVBRLocalHelper::defaultRoundingHandler().round(balance / *rate);
}

std::optional<Decimal> ZVBRDocument::primaryConversionRate()
{
    return primaryConversionRate(nullptr, nullptr);
}

std::optional<Decimal> ZVBRDocument::primaryConversionRate(const Balance &figures,
                                                           const LineReading *lines)
{
    return primaryConversionRate(&figures, lines);
}

std::optional<Decimal> ZVBRDocument::primaryConversionRate(const Balance *figures,
                                                           const LineReading *lines)
{
    const QString code = currencyCode();
    if (code == ZVBRCurrency::primaryCurrencyCode())
        return Decimal(1);
    // The rate the lines were priced at: the total over the total in the primary currency.
    auto pricedAt = [&]() -> std::optional<Decimal> {
        const Decimal documentTotal = figures ? figures->total : total();
        const std::optional<Decimal> primaryTotal
            = lines ? totalInPrimaryCurrency(*lines) : std::optional<Decimal>(totalInPrimaryCurrency());
        if (documentTotal.isZero() || !primaryTotal || primaryTotal->isZero())
            return std::nullopt;
        return documentTotal / *primaryTotal;
    };
    // A document that has gone out owes what it went out with: the rates its lines were priced
    // at, not a rate edited since. A draft follows today's rate.
    if (keepsTaxRates()) {
        if (const auto kept = pricedAt())
            return kept;
    }
    const auto rate = ZVBRCurrency::rateForCurrencyCode(code);
    if (rate && *rate > Decimal(0))
        return rate;
    return pricedAt();
}

QDateTime ZVBRDocument::lastPaymentDate() const
{
    QDateTime last;
    bool any = false;
    for (const auto &allocation : paymentAllocations()) {
        const QDateTime date = allocation->paymentDate();
        if (!any || (date.isValid() && (!last.isValid() || date >= last)))
            last = date;
        any = true;
    }
    return last;
}

unsigned ZVBRDocument::paymentStatus()
{
    const unsigned type = documentTypeCode();
    if (type != Invoice && type != SupplierOrder)
        return PaymentNotRequired;
    if (!(total() > Decimal(0)))
        return PaymentNotRequired;
    if (!(paymentTotal() > Decimal(0)))
        return Unpaid;
    return outstandingBalance() > Decimal(0) ? PartPaid : Paid;
}

QString ZVBRDocument::paymentStatusString()
{
    const unsigned type = documentTypeCode();
    if (type != Invoice && type != SupplierOrder)
        return QString();
    const unsigned status = paymentStatus();
    if (type == Invoice && (status == Unpaid || status == PartPaid)) {
        // Overdue once the due day has passed, as the finance tab shows it: due today is not
        // late yet.
        const QDate due = CalendarDay::dayOf(dueDate());
        if (due.isValid() && due < CalendarDay::today())
            return QStringLiteral("Overdue");
    }
    return ZVBRLocalHelper::displayStringForDocumentPaymentStatus(status);
}

// ---- Stock

bool ZVBRDocument::hasFulfilledLineItems() const
{
    for (const auto &line : lineItems()) {
        if (line->fulfilledQuantity() > Decimal(0))
            return true;
    }
    return false;
}

bool ZVBRDocument::hasPendingLineItems() const
{
    for (const auto &line : lineItems()) {
        if (line->pendingQuantity() > Decimal(0))
            return true;
    }
    return false;
}

namespace {
bool stockControlOn()
{
    return ZVBRPluginServices::isStockControlOn();
}
} // namespace

unsigned ZVBRDocument::stockFulfillmentStatus()
{
    const unsigned type = documentTypeCode();
    if (!stockControlOn() || (type != Invoice && type != SupplierOrder))
        return FulfillmentNotRequired;
    const bool fulfilled = hasFulfilledLineItems();
    const bool pending = hasPendingLineItems();
    if (!fulfilled && !pending)
        return FulfillmentNotRequired;
    if (fulfilled)
        return pending ? PartFulfilled : Fulfilled;
    return Unfulfilled;
}

QString ZVBRDocument::stockFulfillmentStatusString()
{
    const unsigned type = documentTypeCode();
    if (!stockControlOn() || (type != Invoice && type != SupplierOrder))
        return QString();
    return ZVBRLocalHelper::displayStringForStockFulfillmentStatus(stockFulfillmentStatus());
}

unsigned ZVBRDocument::stockAvailabilityStatus()
{
    const unsigned type = documentTypeCode();
    if (!stockControlOn() || (type != Invoice && type != SalesOrder))
        return 0;
    QList<int> statuses;
    for (const auto &line : lineItems())
        statuses.append(line->stockAvailabilityStatus());
    return stockAvailabilityStatus(statuses);
}

unsigned ZVBRDocument::stockAvailabilityStatus(const QList<int> &lineStatuses)
{
    const unsigned type = documentTypeCode();
    if (!stockControlOn() || (type != Invoice && type != SalesOrder))
        return 0;
    const auto shortLines = std::count_if(lineStatuses.cbegin(), lineStatuses.cend(),
                                          [](int status) { return status == 1 || status == 2; });
    if (shortLines == 0)
        return 3;
    return shortLines == lineStatuses.size() ? 1 : 2;
}

// ---- Accounting

bool ZVBRDocument::accountingStatusOverride() const
{
    return m_objectData.value(AccountingStatusOverrideKey).toBool();
}

void ZVBRDocument::setAccountingStatusOverride(bool sent)
{
    const auto row = dataRow();
    if (!row) {
        m_objectData.insert(AccountingStatusOverrideKey, sent);
        return;
    }
    // A mark set from a list is written on its own: an editor's unsaved changes are not saved
    // with it, and a mark the database refuses is neither shown nor carried in by a later save.
    const auto stored = zvbrEditForeignIDNow(*row, [sent](QVariantMap &dictionary) {
        dictionary.insert(AccountingStatusOverrideKey, sent);
    });
    if (!stored) {
        // The mark stays as stored; callers see that it did not change.
        HLOG(QStringLiteral("error: the sent mark could not be saved"));
        return;
    }
    const QVariant value = stored->value(AccountingStatusOverrideKey);
    for (QVariantMap *data : {&m_objectData, &m_baseData}) {
        if (value.isValid())
            data->insert(AccountingStatusOverrideKey, value);
        else
            data->remove(AccountingStatusOverrideKey);
    }
}

bool ZVBRDocument::accountingStatus()
{
    if (accountingStatusOverride())
        return true;
    const auto connector = accountingConnector();
    return connector && m_estimate && connector->sentStatusForEstimate(m_estimate);
}

void ZVBRDocument::sendToAccountingPlugin()
{
    if (!estimatePDF()) {
        if (const auto &present = previewPresenter())
            present(shared_from_this());
        return;
    }
    const auto connector = accountingConnector();
    if (!connector)
        return;
    if (connector->respondsToSendDocument())
        connector->sendDocument(shared_from_this());
    else
        connector->sendEstimate(m_estimate);
}

void ZVBRDocument::setAccountingConnector(std::shared_ptr<ZVBRAccountingConnector> connector)
{
    installedConnector() = std::move(connector);
}

std::shared_ptr<ZVBRAccountingConnector> ZVBRDocument::accountingConnector()
{
    return installedConnector();
}

void ZVBRDocument::setPreviewPresenter(PreviewPresenter presenter)
{
    previewPresenter() = std::move(presenter);
}

// ---- Key-value access

QVariant ZVBRDocument::statusValueForKey(const QString &key)
{
    if (key == QLatin1String("paymentAllocationIDs"))
        return paymentAllocationIDs();
    if (key == QLatin1String("paymentAllocations")) {
        QVariantList allocations;
        for (const auto &allocation : paymentAllocations())
            allocations.append(KVC::wrap(allocation));
        return allocations;
    }
    if (key == QLatin1String("paymentTotal"))
        return toVariant(paymentTotal());
    if (key == QLatin1String("outstandingBalance"))
        return toVariant(outstandingBalance());
    if (key == QLatin1String("outstandingBalanceInPrimaryCurrency")) {
        // No figure (a template shows none) rather than the balance read as the primary.
        const auto converted = outstandingBalanceInPrimaryCurrency();
        return converted ? toVariant(*converted) : QVariant();
    }
    if (key == QLatin1String("lastPaymentDate"))
        return lastPaymentDate();
    if (key == QLatin1String("paymentStatus"))
        return QVariant::fromValue(qint64(paymentStatus()));
    if (key == QLatin1String("paymentStatusString"))
        return paymentStatusString();
    if (key == QLatin1String("hasFulfilledLineItems"))
        return hasFulfilledLineItems();
    if (key == QLatin1String("hasPendingLineItems"))
        return hasPendingLineItems();
    if (key == QLatin1String("stockFulfillmentStatus"))
        return QVariant::fromValue(qint64(stockFulfillmentStatus()));
    if (key == QLatin1String("stockFulfillmentStatusString"))
        return stockFulfillmentStatusString();
    if (key == QLatin1String("stockAvailabilityStatus"))
        return QVariant::fromValue(qint64(stockAvailabilityStatus()));
    if (key == QLatin1String("accountingStatusOverride"))
        return accountingStatusOverride();
    if (key == QLatin1String("accountingStatus"))
        return accountingStatus();
    return QVariant();
}

bool ZVBRDocument::saveContext()
{
    DLPObjectContext *context = m_estimate ? m_estimate->objectContext() : nullptr;
    QString error;
    if (!context || !context->saveChanges(&error)) {
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return true;
}
