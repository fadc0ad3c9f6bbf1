// How a payment's money is applied to what its documents owe and what its retainer holds. Users
// of one database may apply money to the same document, from the same payment or on the same
// retainer at the same moment: each works the amounts out when the payment is saved, under the
// locks of the rows it reads (the payment's, then its documents' in key order, then the
// retainer's: every user takes them in that order), from what is stored then. What falls short
// of what the user saw a moment before is said, with its true cause.
#include "ZVBRPayment.h"

#include "Alert+ZVBR.h"
#include "Logging.h"
#include "ZVBRRefusedSave.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRoundingHandler.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace {

const QString PaymentAmountKey = QStringLiteral("paymentAmount");

Decimal smaller(const Decimal &a, const Decimal &b)
{
    return a < b ? a : b;
}

Decimal notBelowZero(const Decimal &amount)
{
    return amount > Decimal(0) ? amount : Decimal();
}

Decimal rounded(const Decimal &amount, const ZVBRPayment &payment)
{
    return ZVBRLocalHelper::roundingHandlerForCurrencyCode(payment.amountCurrencyCode()).round(amount);
}

} // namespace

void ZVBRPayment::setPaymentAmount(const std::optional<Decimal> &amount)
{
    applyPaymentAmount(amount, false);
}

Decimal ZVBRPayment::recordPaymentAmount(const Decimal &amount)
{
    return applyPaymentAmount(amount, true);
}

bool ZVBRPayment::lockWithDocuments(QList<std::shared_ptr<ZVBRDocument>> *locked, QString *error)
{
    if (!lockRow(error))
        return false;
    QList<std::shared_ptr<ZVBRDocument>> documents;
    for (const auto &allocation : paymentAllocations()) {
        if (auto document = allocation->document())
            documents.append(document);
    }
    std::sort(documents.begin(), documents.end(), [](const auto &a, const auto &b) {
        return a->estimateID().toLongLong() < b->estimateID().toLongLong();
    });
    for (const auto &document : std::as_const(documents)) {
        if (!document->lockDataRow(error))
            return false;
    }
    *locked = documents;
    return true;
}

Decimal ZVBRPayment::applyPaymentAmount(const std::optional<Decimal> &amount, bool withinRetainer,
                                        bool acceptingOffer)
{
    const std::shared_ptr<ZVBRRetainerPayment> retainer
        = withinRetainer ? retainerPayment() : nullptr;
    std::optional<Decimal> wanted = amount;
    // An amount confirmed for a new payment: its user expects it applied as far as the document
    // owed when the payment was offered.
    const std::shared_ptr<const Decimal> offered = std::exchange(m_offeredAmount, nullptr);
    // A drawn payment takes no more than the retainer holds as the user sees it, silently: the
    // editor shows what is left on it.
    const Decimal ceilingSeen
        = retainer ? paymentAmount() + retainer->unallocatedAmount() : Decimal();
    if (retainer && wanted && !acceptingOffer && *wanted > ceilingSeen)
        wanted = ceilingSeen;
    setValue(PaymentAmountKey, wanted ? toVariant(*wanted) : QVariant());
    DLPObjectContext *context = objectContext();
    // A payment not stored yet has no allocations to spread over (each names a stored payment).
    if (!context || !cMap() || !cMap()->hasPrimaryKey()) {
        saveChanges();
        return paymentAmount();
    }
    // What the allocations would take as the documents read now, before anything is locked:
    // what the user expects to see applied.
    Decimal expected = spreadAmountOverAllocations({}, false);
    if (offered && wanted && !paymentAllocations().isEmpty()) {
        const Decimal offeredApplied = notBelowZero(rounded(smaller(*wanted, *offered), *this));
        if (expected < offeredApplied)
            expected = offeredApplied;
    }
    Decimal applied;
    bool drawnShort = false;
    const bool stored = context->performAsOneTransaction([&](QString *error) {
        QList<std::shared_ptr<ZVBRDocument>> documents;
        if (!lockWithDocuments(&documents, error))
            return false;
        if (retainer) {
            if (!retainer->lockRow(error))
                return false;
            // What the retainer holds less what its other payments draw, each read again now:
            // the amounts this process read before may be another user's since.
            Decimal drawnByOthers;
            for (const auto &other : retainer->payments()) {
                if (other->paymentID() != paymentID())
                    drawnByOthers += other->paymentAmount();
            }
            const Decimal ceiling = retainer->paymentAmount() - drawnByOthers;
            if (wanted && *wanted > ceiling) {
                wanted = notBelowZero(ceiling);
                drawnShort = true;
            }
        }
        setValue(PaymentAmountKey, wanted ? toVariant(*wanted) : QVariant());
        applied = spreadAmountOverAllocations(documents);
        return saveChanges();
    });
    if (!stored) {
        refreshObjectData();
        // Nothing was confirmed: the amount offered is still on offer.
        m_offeredAmount = offered;
        zvbrRunAlert(zvbrAlertWithMessage(refusedSaveMessage()));
    }
    if (stored && drawnShort)
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral(
                "This payment could only be made %1: meanwhile another payment was drawn on "
                "its retainer, which holds no more.")
                .arg(amountString(paymentAmount()))));
    // Both can be true: a retainer that held less, of which the documents took less still.
    if (stored && applied < smaller(expected, paymentAmount()))
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral(
                "Only %1 of this payment could be applied: meanwhile another payment was "
                "applied to its documents. The rest stays unallocated.")
                .arg(amountString(applied))));
    return paymentAmount();
}

namespace {

// An allocation and what it takes of an amount spread over the payment's allocations; nullopt
// for one reached once nothing is left, which goes.
using Take = std::pair<std::shared_ptr<ZVBRPaymentAllocation>, std::optional<Decimal>>;

// How the amount spreads over the payment's allocations in their order, each up to what its
// document can still take: its own amount plus what the document owes, read from the wrapper
// among `locked` when one is there, less what earlier allocations to the same document take
// beyond their own.
QList<Take> spreadOver(const ZVBRPayment &payment, const Decimal &amount,
                       const QList<std::shared_ptr<ZVBRDocument>> &locked)
{
    QList<Take> takes;
    QHash<qint64, Decimal> takenBeyond;
    Decimal remaining = amount;
    for (const auto &allocation : payment.paymentAllocations()) {
        // A negative remainder is as used up as a zero one: the later allocations go.
        if (!(remaining > Decimal(0))) {
            takes.append({allocation, std::nullopt});
            continue;
        }
        // The locked wrapper of the document when there is one: it has the current list.
        std::shared_ptr<ZVBRDocument> document;
        for (const auto &candidate : locked) {
            if (candidate->estimateID() == allocation->documentID())
                document = candidate;
        }
        if (!document)
            document = allocation->document();
        const qint64 documentID = allocation->documentID().toLongLong();
        const Decimal cap = allocation->allocatedAmount()
            + (document ? document->outstandingBalance() : Decimal()) - takenBeyond[documentID];
        const Decimal taken = notBelowZero(rounded(smaller(remaining, cap), payment));
        takenBeyond[documentID] += taken - allocation->allocatedAmount();
        remaining -= taken;
        takes.append({allocation, taken});
    }
    return takes;
}

} // namespace

Decimal ZVBRPayment::spreadAmountOverAllocations(const QList<std::shared_ptr<ZVBRDocument>> &locked,
                                                 bool write)
{
    Decimal applied;
    for (const auto &[allocation, amount] : spreadOver(*this, paymentAmount(), locked)) {
        if (!amount) {
            // Inside the amount's own action: its save fails and is told as well.
            if (write && !allocation->deleteAllocation(this))
                HLOG(QStringLiteral("error: an allocation reached by nothing was not deleted"));
            continue;
        }
        if (!write) {
            applied += *amount;
            continue;
        }
        allocation->setAllocatedAmount(*amount);
        applied += allocation->allocatedAmount();
    }
    return applied;
}

QHash<qint64, Decimal> ZVBRPayment::offeredAllocations() const
{
    QHash<qint64, Decimal> offered;
    if (!m_offeredAmount)
        return offered;
    for (const auto &[allocation, amount] : spreadOver(*this, rounded(*m_offeredAmount, *this), {})) {
        if (allocation->cMap() && allocation->cMap()->hasPrimaryKey())
            offered.insert(allocation->cMap()->primaryKey(), amount.value_or(Decimal()));
    }
    return offered;
}

std::shared_ptr<ZVBRPaymentAllocation>
ZVBRPayment::allocateToDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    if (!document)
        return nullptr;
    // What the user saw before anything is locked.
    const Decimal leftSeen = notBelowZero(unallocatedAmount());
    const Decimal owedSeen = notBelowZero(document->outstandingBalance());
    // A payment not stored yet is stored first, so that its allocation is taken under the locks
    // as every other one is.
    if (!cMap() || !cMap()->hasPrimaryKey())
        paymentID();
    DLPObjectContext *context = objectContext();
    if (!context || !cMap() || !cMap()->hasPrimaryKey())
        return nullptr;
    std::shared_ptr<ZVBRPaymentAllocation> made;
    Decimal left;
    Decimal owed;
    QString error;
    const bool stored = context->performAsOneTransaction([&](QString *error) {
        // This payment first, then the document: the order every user takes them in.
        if (!lockRow(error) || !document->lockDataRow(error))
            return false;
        left = notBelowZero(unallocatedAmount());
        owed = notBelowZero(document->outstandingBalance());
        made = ZVBRPaymentAllocation::createAllocationForPayment(this, document);
        if (!made)
            return false;
        made->setAllocatedAmount(smaller(left, owed));
        return true;
    }, &error);
    if (!stored) {
        refreshObjectData();
        if (error.isEmpty())
            error = context->lastError();
        zvbrTellRefusedSave(QStringLiteral("The payment could not be allocated."), error);
        return nullptr;
    }
    const Decimal applied = made->allocatedAmount();
    if (applied < rounded(smaller(leftSeen, owedSeen), *this)) {
        const QString cause = owed < owedSeen
            ? QStringLiteral("meanwhile another payment was applied to the document")
            : QStringLiteral("meanwhile more of this payment was allocated to other documents");
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Only %1 of this payment could be applied to %2: %3.")
                .arg(amountString(applied), document->displayName(), cause)));
    }
    return made;
}
