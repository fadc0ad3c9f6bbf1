/*
 * Wraps a payment stored as a connector-map row and manages its party, date, amount, currency,
 * method, retainer link and list of allocation IDs. planPayment works out a new payment from a
 * document, a retainer or both. It runs once on the records as read and once more under the row
 * locks of a transaction, so the amount reflects what other users took in the meantime.
 * createPaymentForDocument stores that amount at once; offerPaymentForDocument stores the payment
 * without an amount and keeps the offer until acceptOfferedAmount. Several getters fill in a
 * missing date, currency code or method and save it, which is why they are not const and why
 * valueForKey casts const away.
 */
#include "ZVBRPayment.h"

#include "Alert+ZVBR.h"
#include "ZVBRRefusedSave.h"
#include "Bundle.h"
#include "CalendarDay.h"
#include "Clock.h"
#include "CrashPoint.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "Logging.h"
#include "MCReportGenerator.h"
#include "MCReportLocator.h"
#include "ReferenceDate.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRRecordDeletion.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRoundingHandler.h"

#include <QDir>
#include <algorithm>

namespace {

// Keys of the payment's stored data; valueForKey also answers under these names.
const QString TypeCodeKey = QStringLiteral("typeCode");
const QString ContactKey = QStringLiteral("contactStringReferenceIdentifier");
const QString PaymentDateKey = QStringLiteral("paymentDate");
const QString PaymentAmountKey = QStringLiteral("paymentAmount");
const QString CurrencyCodeKey = QStringLiteral("currencyCode");
const QString AllocationIDsKey = QStringLiteral("paymentAllocationIDs");
const QString RetainerPaymentIDKey = QStringLiteral("retainerPaymentID");
const QString PaymentMethodIDKey = QStringLiteral("paymentMethodID");
const QString CreateErrorTitle = QStringLiteral("Error creating payment!");

// One presenter serves every payment and is built on first use; setEditorPresenter replaces it and
// showEditDialog calls it.
ZVBRPayment::EditorPresenter &editorPresenter()
{
    static ZVBRPayment::EditorPresenter presenter;
    return presenter;
}

void alertCreateError(const QString &message)
{
    zvbrRunAlert(zvbrAlertWithTitle(CreateErrorTitle, message));
}

// A missing object reads as key 0, so two missing objects compare equal.
qint64 keyOf(const std::shared_ptr<DLPObject> &object)
{
    return object ? object->primaryKey() : 0;
}

// A retainer pays an invoice only of its own party and currency and, when it is held for a
// project, of that project's opportunity.
bool retainerMayPay(ZVBRRetainerPayment &retainer, ZVBRDocument &document)
{
    if (!document.isInvoice() || document.currencyCode() != retainer.currencyCode())
        return false;
    const auto party = retainer.contact();
    // A retainer without a party pays nothing; parties are compared by primary key, not by
    // wrapper.
    if (!party || keyOf(document.billingContact()) != keyOf(party))
        return false;
    // When neither the project nor the document has an opportunity, both keys are 0 and the
    // invoice qualifies.
    if (const auto project = retainer.project())
        return keyOf(project->opportunity()) == keyOf(document.opportunity());
    return true;
}

QString entityType()
{
    return QString::fromLatin1(ZVBRPayment::EntityType);
}

} // namespace

// No row is attached, so the payment is not stored yet.
ZVBRPayment::ZVBRPayment(const QVariantMap &objectData)
    : ZVBRAccountedRecord(entityType(), objectData, nullptr)
{ }

ZVBRPayment::ZVBRPayment(const QVariantMap &objectData, const std::shared_ptr<GWConnectorMap> &row)
    : ZVBRAccountedRecord(entityType(), objectData, row)
{ }

// Null for a row that is not of the payment entity type; otherwise the data is read from the row's
// foreign-ID JSON and the row is attached.
std::shared_ptr<ZVBRPayment>
ZVBRPayment::initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row)
{
    if (!isRowOfEntityType(row.get(), entityType()))
        return nullptr;
    return std::shared_ptr<ZVBRPayment>(new ZVBRPayment(zvbrJSONDictionaryForForeignID(*row), row));
}

// Rows that do not wrap as a payment are skipped.
QList<std::shared_ptr<ZVBRPayment>> ZVBRPayment::allPayments()
{
    QList<std::shared_ptr<ZVBRPayment>> payments;
    for (const auto &row : allRowsOfEntityType(entityType())) {
        if (auto payment = initForConnectorMap(row))
            payments.append(payment);
    }
    return payments;
}

// Only the contact's own connector maps are searched; a null contact gives an empty list.
QList<std::shared_ptr<ZVBRPayment>>
ZVBRPayment::paymentsForContact(const std::shared_ptr<DLPObject> &contact)
{
    QList<std::shared_ptr<ZVBRPayment>> payments;
    if (!contact)
        return payments;
    for (const auto &row : rowsOfEntityType(contact->connectorMaps(), entityType())) {
        if (auto payment = initForConnectorMap(row))
            payments.append(payment);
    }
    return payments;
}

std::shared_ptr<ZVBRPayment> ZVBRPayment::paymentWithID(const QVariant &paymentID)
{
    return initForConnectorMap(rowWithID(paymentID, entityType()));
}

// The type code and the contact are each saved as they are set. If the ID is still invalid
// afterwards, the payment was not stored and null is returned.
std::shared_ptr<ZVBRPayment>
ZVBRPayment::createPaymentForContact(const std::shared_ptr<DLPObject> &contact, unsigned typeCode)
{
    auto payment = std::make_shared<ZVBRPayment>();
    payment->setTypeCode(typeCode);
    payment->setContact(contact);
    if (!payment->paymentID().isValid())
        return nullptr;
    return payment;
}

namespace {

// What a new payment for a document, a retainer or both is made of, worked out from the
// records as they are read now; `refusal` tells why none can be made.
struct PaymentPlan
{
    // The contact who pays or is paid: the retainer's party, the invoice's billing contact or the
    // supplier order's primary contact.
    std::shared_ptr<DLPObject> party;
    QString currencyCode;
    // With a retainer this is the smaller of what the retainer holds and what the document owes;
    // without one, it is what the document owes.
    Decimal amount;
    // Outgoing only for supplier orders; invoices and retainer draws stay incoming.
    unsigned type = ZVBRPayment::Incoming;
    // Null when the retainer may not pay the document or no document was given.
    std::shared_ptr<ZVBRDocument> allocateTo;
    // Empty when the plan may be carried out.
    QString refusal;
    // What the document owes and the retainer holds, of those the amount depends on.
    std::optional<Decimal> owed;
    // Set only when a retainer is given.
    std::optional<Decimal> left;
};

// Needs a document or a retainer, because with no retainer the document is dereferenced. A
// retainer holding 300 with an invoice of its party owing 120 gives amount 120, owed 120 and left
// 300; the same invoice owing 450 gives 300. Without a retainer, an invoice owing 80 gives an
// incoming payment of 80 from its billing contact.
PaymentPlan planPayment(const std::shared_ptr<ZVBRDocument> &document,
                        const std::shared_ptr<ZVBRRetainerPayment> &retainer)
{
    PaymentPlan plan;
    if (retainer) {
        const Decimal left = retainer->unallocatedAmount();
        // Drawing from an exhausted retainer would only drive it further below zero.
        if (!(left > Decimal(0))) {
            plan.refusal = QStringLiteral("Nothing is left to draw on this retainer.");
            return plan;
        }
        plan.party = retainer->contact();
        plan.currencyCode = retainer->currencyCode();
        plan.amount = left;
        plan.left = left;
        // An invoice the retainer may not pay is dropped, and the plan draws all that is left
        // without an allocation.
        if (document && retainerMayPay(*retainer, *document)) {
            plan.allocateTo = document;
            const Decimal outstanding = document->outstandingBalance();
            plan.amount = outstanding > left ? left : outstanding;
            plan.owed = outstanding;
        }
    } else {
        plan.currencyCode = document->currencyCode();
        // Without a retainer the amount is the balance as read, whatever its sign.
        plan.amount = document->outstandingBalance();
        plan.owed = plan.amount;
        if (document->isInvoice()) {
            plan.party = document->billingContact();
        } else if (document->isSupplierOrder()) {
            plan.party = document->primaryContact();
            plan.type = ZVBRPayment::Outgoing;
        } else {
            plan.refusal = QStringLiteral("Unsupported document type.");
            return plan;
        }
        plan.allocateTo = document;
    }
    // A party that cannot be found refuses the plan for every kind of payment.
    if (!plan.party)
        plan.refusal = QStringLiteral("Contact not found.");
    return plan;
}

} // namespace

// The plan is made twice: before the transaction, to learn what the user expects, and under the
// locks, to learn what is really left. For example, the user saw 500 left on the retainer, another
// draw took 200, so the payment is stored for 300 and the user is told why. A refusal from either
// plan is shown with the create-error title, and so is a shortfall, even though that payment was
// stored.
std::shared_ptr<ZVBRPayment>
ZVBRPayment::createPaymentForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                      const std::shared_ptr<ZVBRRetainerPayment> &retainer)
{
    if (!document && !retainer) {
        HLOG(QStringLiteral("[ZVBRPayment createPaymentForDocument:retainerPayment:] need at least "
                            "one argument..."));
        return nullptr;
    }
    // What the user asked for, as the records read before anything is locked.
    const PaymentPlan offered = planPayment(document, retainer);
    if (!offered.refusal.isEmpty()) {
        alertCreateError(offered.refusal);
        return nullptr;
    }
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return nullptr;
    std::shared_ptr<ZVBRPayment> payment;
    QString refusal;
    // The payment, its allocation and its place on the retainer are stored together or not
    // at all. Everyone allocating to this document or drawing on this retainer waits for the
    // others here, so the amount is worked out from what is left now and nothing is paid
    // twice.
    const bool stored = context->performAsOneTransaction([&](QString *error) {
        // The document is locked before the retainer, so users creating payments on both take the
        // locks in the same order.
        if (document && !document->lockDataRow(error))
            return false;
        // A retainer without a row has nothing to lock and is read as it is.
        if (retainer && retainer->cMap() && !retainer->lockRow(error))
            return false;
        // A document that owes nothing now still gets its payment (of what is left: nothing):
        // the other user's payment may yet be lowered, and an amount the user then types is
        // applied as far as the document owes when it is saved.
        const PaymentPlan plan = planPayment(document, retainer);
        if (!plan.refusal.isEmpty()) {
            refusal = plan.refusal;
            return false;
        }
        payment = createPaymentForContact(plan.party, plan.type);
        if (!payment)
            return false;
        payment->setCurrencyCode(plan.currencyCode);
        // The amount is applied outside the retainer because the plan already capped it under the
        // retainer's lock.
        payment->setPaymentAmount(plan.amount);
        if (retainer)
            retainer->addToPayments(payment.get());
        CrashPoint::reached("payment.beforeAllocation");
        if (plan.allocateTo) {
            // The allocation takes the payment's amount as read back, rounded to its currency. If
            // no allocation is created, the payment stays stored without one.
            if (auto allocation
                = ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), plan.allocateTo))
                allocation->setAllocatedAmount(payment->paymentAmount());
        }
        CrashPoint::reached("payment.beforeCommit");
        // Less than the user was offered: said with what took the rest.
        if (plan.amount < offered.amount) {
            // True when the new amount equals what the document owes now and that is less than it
            // owed before. For example, it owed 120 and now owes 80, with 300 on the retainer, so
            // the amount is 80. Otherwise the retainer is named as the cause.
            const bool documentPaid = plan.owed && offered.owed && plan.amount == *plan.owed
                && *plan.owed < *offered.owed;
            const QString meanwhile = documentPaid
                ? QStringLiteral("Meanwhile another payment was applied to the document")
                : QStringLiteral("Meanwhile another payment was drawn on the retainer");
            refusal
                = QStringLiteral("%1: this payment is for %2, what was left, rather than %3.")
                      .arg(meanwhile, payment->paymentAmountString(),
                           ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(plan.currencyCode)
                               .stringFromNumber(offered.amount));
        }
        return true;
    });
    if (!refusal.isEmpty())
        alertCreateError(refusal);
    // Null unless the transaction committed and the payment's row belongs to an object context.
    return stored && payment && payment->cMap() && payment->cMap()->objectContext() ? payment : nullptr;
}

// Stores the payment without an amount, adds it to the retainer, allocates it to the document and
// records what it would pay. Here a failed allocation undoes the whole transaction.
std::shared_ptr<ZVBRPayment>
ZVBRPayment::offerPaymentForDocument(const std::shared_ptr<ZVBRDocument> &document,
                                     const std::shared_ptr<ZVBRRetainerPayment> &retainer)
{
    if (!document && !retainer)
        return nullptr;
    const PaymentPlan seen = planPayment(document, retainer);
    if (!seen.refusal.isEmpty()) {
        alertCreateError(seen.refusal);
        return nullptr;
    }
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return nullptr;
    std::shared_ptr<ZVBRPayment> payment;
    Decimal offered;
    QString refusal;
    QString error;
    // The payment, its place on the retainer and its allocation (of nothing yet) are stored
    // together or not at all; the document's list of allocations and the retainer's list of
    // payments change under their locks, and what is offered is what the document owes and
    // the retainer holds then. Nothing of it is held against other users: the amount is taken
    // when its user confirms it.
    const bool stored = context->performAsOneTransaction([&](QString *error) {
        if (document && !document->lockDataRow(error))
            return false;
        if (retainer && retainer->cMap() && !retainer->lockRow(error))
            return false;
        const PaymentPlan plan = planPayment(document, retainer);
        if (!plan.refusal.isEmpty()) {
            refusal = plan.refusal;
            return false;
        }
        payment = createPaymentForContact(plan.party, plan.type);
        if (!payment)
            return false;
        payment->setCurrencyCode(plan.currencyCode);
        if (retainer)
            retainer->addToPayments(payment.get());
        CrashPoint::reached("payment.beforeAllocation");
        if (plan.allocateTo
            && !ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), plan.allocateTo))
            return false;
        // A document overpaid by 20 owes -20 and is offered 0.
        offered = plan.amount > Decimal(0) ? plan.amount : Decimal();
        CrashPoint::reached("payment.beforeCommit");
        return true;
    }, &error);
    // A plan's refusal is shown with the create-error title; any other failed store is reported
    // with the context's error text.
    if (!refusal.isEmpty())
        alertCreateError(refusal);
    else if (!stored)
        zvbrTellRefusedSave(refusedSaveMessage(), error);
    if (!stored || !payment || !payment->cMap() || !payment->cMap()->objectContext())
        return nullptr;
    // Set only after the commit, so a failed store leaves nothing on offer; applyPaymentAmount
    // takes the offer away when it applies an amount.
    payment->m_offeredAmount = std::make_shared<const Decimal>(offered);
    return payment;
}

// nullopt when no offer is held, including after an amount has been applied.
std::optional<Decimal> ZVBRPayment::offeredAmount() const
{
    return m_offeredAmount ? std::optional<Decimal>(*m_offeredAmount) : std::nullopt;
}

// Applies the offer within the retainer as an accepted offer, which skips the silent cap to what
// the retainer seemed to hold. Without an offer nothing happens.
void ZVBRPayment::acceptOfferedAmount()
{
    if (m_offeredAmount)
        applyPaymentAmount(*m_offeredAmount, true, true);
}

void ZVBRPayment::setEditorPresenter(EditorPresenter presenter)
{
    editorPresenter() = std::move(presenter);
}

// Without a payment or a presenter the completion still runs, with 0, so a caller waiting on it is
// answered.
void ZVBRPayment::showEditDialog(const std::shared_ptr<ZVBRPayment> &payment,
                                 std::function<void(qint64)> completion)
{
    if (payment && editorPresenter()) {
        editorPresenter()(payment, std::move(completion));
        return;
    }
    HLOG(QStringLiteral("error: no payment editor is installed"));
    if (completion)
        completion(0);
}

// Payments whose contact no longer resolves keep their rows as they are.
void ZVBRPayment::updateCMapLinks()
{
    for (const auto &payment : allPayments()) {
        if (auto contact = payment->contact())
            payment->linkRowToContact(contact);
    }
}

// A missing code reads as 0, and a negative one is clamped to 0.
unsigned ZVBRPayment::typeCode() const
{
    const qint64 code = intValue(TypeCodeKey, 0);
    return code < 0 ? 0u : unsigned(code);
}

// Saved at once.
void ZVBRPayment::setTypeCode(unsigned typeCode)
{
    setValueAndSave(TypeCodeKey, qint64(typeCode));
}

QString ZVBRPayment::contactStringReferenceIdentifier() const
{
    return value(ContactKey).toString();
}

// Found by its string reference in the payment's own object context; an empty reference or no
// context gives null.
std::shared_ptr<DLPObject> ZVBRPayment::contact() const
{
    const QString reference = contactStringReferenceIdentifier();
    DLPObjectContext *context = objectContext();
    if (reference.isEmpty() || !context)
        return nullptr;
    return context->objectForStringReferenceIdentifier(reference);
}

void ZVBRPayment::linkRowToContact(const std::shared_ptr<DLPObject> &contact)
{
    const auto row = cMap();
    if (!row)
        return;
    // A row points at one party only: changing the party must not leave it listed under the
    // previous one as well.
    auto person = std::dynamic_pointer_cast<GWContact>(contact);
    auto organization = std::dynamic_pointer_cast<GWOrganization>(contact);
    // A contact that is neither a person nor an organization leaves the row untouched.
    if (!person && !organization)
        return;
    // When only one cast succeeds, the other side is set to null, so linking an organization
    // removes a person linked before, and the reverse.
    if (row->contact() != person)
        row->setContact(person);
    if (row->organization() != organization)
        row->setOrganization(organization);
}

// A null contact clears the reference. An unsaved contact's context is saved first so the contact
// has a key to reference; if it still has none, false is returned.
bool ZVBRPayment::setContact(const std::shared_ptr<DLPObject> &contact)
{
    if (!contact)
        return setValueAndSave(ContactKey, {});
    if (!contact->hasPrimaryKey())
        saveContext(contact->objectContext());
    // A party that could not be stored has no reference to keep.
    if (!contact->hasPrimaryKey())
        return false;
    setValue(ContactKey, contact->stringReferenceIdentifier());
    // A payment without a row is saved once first, so linkRowToContact has a row to point at the
    // party.
    if (!cMap())
        saveChanges();
    linkRowToContact(contact);
    return saveChanges();
}

// Not const: a date never set (stored as 0) is stamped with now and saved, then read back from
// storage, so the caller gets the stored day rather than the moment.
QDateTime ZVBRPayment::paymentDate()
{
    const qint64 seconds = intValue(PaymentDateKey, 0);
    if (seconds == 0) {
        setPaymentDate(Clock::current().now());
        return ReferenceDate::dateFromWholeSeconds(qint32(intValue(PaymentDateKey, 0)));
    }
    return ReferenceDate::dateFromWholeSeconds(qint32(seconds));
}

bool ZVBRPayment::setPaymentDate(const QDateTime &date)
{
    // The day the money came, the same day in every zone; "now" or a picked day's moment is
    // another day far from here.
    const QDateTime day = CalendarDay::storedDay(date);
    return setValueAndSave(PaymentDateKey, qint64(ReferenceDate::wholeSecondsFromDate(day)));
}

// A missing or unreadable amount reads as zero; a stored amount is rounded on every read by the
// handler for amountCurrencyCode.
Decimal ZVBRPayment::paymentAmount() const
{
    const std::optional<Decimal> amount = decimalFromVariant(value(PaymentAmountKey));
    return amount ? ZVBRLocalHelper::roundingHandlerForCurrencyCode(amountCurrencyCode()).round(*amount)
                  : Decimal();
}

// Uses currencyCode(), which may store the primary code on a payment that has none.
QString ZVBRPayment::amountString(const Decimal &amount)
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode()).stringFromNumber(amount);
}

QString ZVBRPayment::paymentAmountString()
{
    return amountString(paymentAmount());
}

QString ZVBRPayment::unallocatedAmountString()
{
    return amountString(unallocatedAmount());
}

// A payment drawn on a retainer uses the retainer's method. Otherwise the stored method ID is
// used. With none stored, the first active method is saved on the payment and returned, and with
// no active method the result is null.
std::shared_ptr<ZVBRPaymentMethod> ZVBRPayment::paymentMethod()
{
    if (retainerPaymentID().isValid()) {
        if (auto retainer = retainerPayment())
            return retainer->paymentMethod();
    }
    const QVariant stored = value(PaymentMethodIDKey);
    if (stored.isValid() && !stored.isNull())
        return ZVBRPaymentMethod::paymentMethodWithID(stored);
    const auto active = ZVBRPaymentMethod::activePaymentMethods();
    if (active.isEmpty())
        return nullptr;
    setPaymentMethod(active.first().get());
    return active.first();
}

// Empty when there is no method or the method has no ID.
QVariant ZVBRPayment::paymentMethodID()
{
    const auto method = paymentMethod();
    if (!method || !method->paymentMethodID())
        return {};
    return *method->paymentMethodID();
}

// A null method, or one without an ID, clears the stored ID.
bool ZVBRPayment::setPaymentMethod(const ZVBRPaymentMethod *method)
{
    return setPaymentMethodID(method && method->paymentMethodID() ? QVariant(*method->paymentMethodID())
                                                           : QVariant());
}

bool ZVBRPayment::setPaymentMethodID(const QVariant &paymentMethodID)
{
    return setValueAndSave(PaymentMethodIDKey, paymentMethodID);
}

// Not const: a payment without a code gets the primary code, which is saved. When the primary code
// is empty too, nothing is stored and empty text is returned.
QString ZVBRPayment::currencyCode()
{
    const QString code = value(CurrencyCodeKey).toString();
    if (!code.isEmpty())
        return code;
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    if (!primary.isEmpty())
        setValueAndSave(CurrencyCodeKey, primary);
    return primary;
}

// Gives the same answer without writing, for const readers such as paymentAmount.
QString ZVBRPayment::amountCurrencyCode() const
{
    const QString code = value(CurrencyCodeKey).toString();
    return code.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : code;
}

// Pins the given primary code on a payment that has none, so its amounts keep reading in that
// currency if the primary currency changes. Returns true without writing when a code is already
// set or the given code is empty.
bool ZVBRPayment::keepCurrencyCode(const QString &primaryCodeInForce)
{
    if (!value(CurrencyCodeKey).toString().isEmpty() || primaryCodeInForce.isEmpty())
        return true;
    return setValueAndSave(CurrencyCodeKey, primaryCodeInForce);
}

// An empty code stores the current primary code instead.
bool ZVBRPayment::setCurrencyCode(const QString &currencyCode)
{
    return setValueAndSave(CurrencyCodeKey,
                           currencyCode.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : currencyCode);
}

// Runs change only while the payment is neither drawn on a retainer nor allocated. For a stored
// payment the test runs under the payment's row lock inside a transaction, so an allocation
// another user committed first is seen. A payment with no row is tested without a lock.
ZVBRPayment::GuardedChange ZVBRPayment::changeWhileFree(const std::function<bool()> &change)
{
    auto isHeld = [this] {
        return retainerPaymentID().isValid() || !paymentAllocations().isEmpty();
    };
    DLPObjectContext *context = objectContext();
    if (!context || !cMap() || !cMap()->hasPrimaryKey()) {
        if (isHeld())
            return GuardedChange::Held;
        return change() ? GuardedChange::Changed : GuardedChange::Refused;
    }
    bool held = false;
    const bool changed = context->performAsOneTransaction([&](QString *error) {
        if (!lockRow(error))
            return false;
        if (isHeld()) {
            held = true;
            return false;
        }
        return change();
    });
    if (changed)
        return GuardedChange::Changed;
    // The transaction rolled back, so the local copy is reloaded and drops what change set.
    refreshObjectData();
    return held ? GuardedChange::Held : GuardedChange::Refused;
}

ZVBRPayment::GuardedChange ZVBRPayment::changeContact(const std::shared_ptr<DLPObject> &contact)
{
    return changeWhileFree([&] { return setContact(contact); });
}

ZVBRPayment::GuardedChange ZVBRPayment::changeCurrencyCode(const QString &currencyCode)
{
    return changeWhileFree([&] { return setCurrencyCode(currencyCode); });
}

// A retainer link that no longer resolves is cleared and saved, and the payment falls back to its
// own code or to the primary one.
std::shared_ptr<ZVBRCurrency> ZVBRPayment::currency()
{
    if (retainerPaymentID().isValid()) {
        if (auto retainer = retainerPayment())
            return retainer->currency();
        setValueAndSave(RetainerPaymentIDKey, {});
    }
    const QString code = value(CurrencyCodeKey).toString();
    return ZVBRCurrency::currencyWithCode(code.isEmpty() ? ZVBRCurrency::primaryCurrencyCode()
                                                         : code);
}

void ZVBRPayment::setCurrency(const ZVBRCurrency *currency)
{
    setCurrencyCode(currency ? currency->currencyCode() : QString());
}

// The stored value is read as a decimal. A missing or unreadable value, or one that toInt64 cannot
// convert, gives an invalid QVariant, so callers test isValid(); a stored 17 gives 17.
QVariant ZVBRPayment::retainerPaymentID() const
{
    const std::optional<Decimal> id = decimalFromVariant(value(RetainerPaymentIDKey));
    if (!id || !id->toInt64())
        return {};
    return *id->toInt64();
}

void ZVBRPayment::setRetainerPaymentID(const QVariant &retainerPaymentID)
{
    setValueAndSave(RetainerPaymentIDKey, retainerPaymentID);
}

std::shared_ptr<ZVBRRetainerPayment> ZVBRPayment::retainerPayment() const
{
    return ZVBRRetainerPayment::retainerPaymentWithID(retainerPaymentID());
}

// The IDs as stored, stale ones included; paymentAllocations filters them.
QList<qint64> ZVBRPayment::paymentAllocationIDs() const
{
    return idList(AllocationIDsKey);
}

// A payment without a key owns no allocation; otherwise the allocation's payment ID must equal
// this row's key.
bool ZVBRPayment::ownsAllocation(const ZVBRPaymentAllocation &allocation) const
{
    return cMap() && cMap()->hasPrimaryKey()
        && allocation.paymentID() == QVariant(cMap()->primaryKey());
}

QList<std::shared_ptr<ZVBRPaymentAllocation>> ZVBRPayment::paymentAllocations() const
{
    QList<std::shared_ptr<ZVBRPaymentAllocation>> allocations;
    const QString code = amountCurrencyCode();
    for (qint64 id : paymentAllocationIDs()) {
        // A listed ID may be stale: its row gone, or its key reused by another payment's.
        auto allocation = ZVBRPaymentAllocation::paymentAllocationWithID(id);
        if (allocation && ownsAllocation(*allocation)) {
            // Each allocation rounds its amount in the payment's currency, as paymentAmount does.
            allocation->setAmountCurrencyCode(code);
            allocations.append(allocation);
        }
    }
    return allocations;
}

void ZVBRPayment::addToPaymentAllocations(ZVBRPaymentAllocation &allocation)
{
    // An allocation with no ID yet is ignored.
    const QVariant id = allocation.allocationID();
    if (!id.isValid())
        return;
    // Users allocating one payment at once each add their own: the list is edited as stored.
    editIDListAndSave(AllocationIDsKey, {id.toLongLong()}, {});
}

// Removed by key; an allocation that was never stored is not in the list.
void ZVBRPayment::removeFromPaymentAllocations(ZVBRPaymentAllocation &allocation)
{
    if (!allocation.cMap() || !allocation.cMap()->hasPrimaryKey())
        return;
    editIDListAndSave(AllocationIDsKey, {}, {allocation.cMap()->primaryKey()});
}

// Sums only the allocations the payment owns, so stale IDs add nothing.
Decimal ZVBRPayment::allocatedAmount() const
{
    Decimal sum;
    for (const auto &allocation : paymentAllocations())
        sum += allocation->allocatedAmount();
    return sum;
}

// Can be negative: a payment of 100 with allocations of 70 and 50 leaves -20.
Decimal ZVBRPayment::unallocatedAmount() const
{
    return paymentAmount() - allocatedAmount();
}

// One entry per owned allocation whose document is found, so a document allocated twice appears
// twice.
QList<std::shared_ptr<ZVBRDocument>> ZVBRPayment::documents() const
{
    QList<std::shared_ptr<ZVBRDocument>> list;
    for (const auto &allocation : paymentAllocations()) {
        if (auto document = allocation->document())
            list.append(document);
    }
    return list;
}

// The payment's current documents come first. After them come the contact's invoices that still
// owe something, are in the payment's currency and are not listed yet. A payment drawn on a
// retainer held for a project gets only invoices of that project's opportunity.
QList<std::shared_ptr<ZVBRDocument>> ZVBRPayment::availableDocuments()
{
    QList<std::shared_ptr<ZVBRDocument>> result = documents();
    QList<QVariant> listed;
    for (const auto &document : result)
        listed.append(document->estimateID());
    std::shared_ptr<GWOpportunity> onlyOpportunity;
    if (const auto retainer = retainerPayment()) {
        if (const auto project = retainer->project())
            onlyOpportunity = project->opportunity();
    }
    const auto own = currency();
    const QString code = own ? own->currencyCode() : currencyCode();
    for (const auto &candidate :
         ZVBRDocument::documentsForContact(contact(), ZVBRDocument::Invoice)) {
        if (!(candidate->outstandingBalance() > Decimal(0)))
            continue;
        // An invoice without an opportunity has key 0 and does not match the project's
        // opportunity.
        if (onlyOpportunity && keyOf(candidate->opportunity()) != onlyOpportunity->primaryKey())
            continue;
        if (candidate->currencyCode() != code || listed.contains(candidate->estimateID()))
            continue;
        listed.append(candidate->estimateID());
        result.append(candidate);
    }
    return result;
}

// The closure detaches the payment from its retainer and deletes its allocations as dependants of
// the payment's deletion.
void ZVBRPayment::deletePayment()
{
    zvbrDeleteWithDependants(*this, QStringLiteral("payment"), [this] {
        if (auto retainer = retainerPayment())
            retainer->removeFromPayments(this);
        // A refused delete fails the payment's own save after it, which is told.
        for (const auto &allocation : paymentAllocations())
            static_cast<void>(allocation->deleteAllocation(this));
    });
}

// A zero or negative amount deletes the payment. A payment with something allocated is saved. An
// unallocated one asks the user: button 0 saves, button 1 deletes, and any other answer leaves the
// payment as it is.
void ZVBRPayment::checkPaymentForSave()
{
    if (!(paymentAmount() > Decimal(0))) {
        deletePayment();
        return;
    }
    // A save the database refuses is told: the editor closes all the same, and its changes
    // wait in this copy for the next save that goes through.
    auto save = [this] {
        if (!saveChanges())
            zvbrRunAlert(zvbrAlertWithMessage(refusedSaveMessage()));
    };
    if (allocatedAmount() > Decimal(0)) {
        save();
        return;
    }
    const Interaction::AlertAnswer answer = zvbrRunAlert(
        zvbrAlertWithTitle(QStringLiteral("No payment allocations for payment"),
                           QStringLiteral("Do you want to save or delete this payment?"),
                           {QStringLiteral("Save"), QStringLiteral("Delete")}));
    if (answer.buttonIndex() == 0)
        save();
    else if (answer.buttonIndex() == 1)
        deletePayment();
}

// True when marked by hand or booked; otherwise only when every allocation is sent, so a payment
// without allocations counts as sent.
bool ZVBRPayment::sentToAccounting() const
{
    if (markedOrBooked())
        return true;
    for (const auto &allocation : paymentAllocations()) {
        if (!allocation->sentToAccounting())
            return false;
    }
    return true;
}

// Adds the plug-in bundle's template folder to the locator and renders the first single-print
// template for payments into Payment.pdf in the temp folder, the same file on every call. Returns
// nullopt when no template matches or rendering or writing fails; on success the PDF data comes
// from the generator.
std::optional<ZVBRPDFDocument> ZVBRPayment::pdfDocument()
{
    MCReportLocator &locator = MCReportLocator::sharedReportLocator();
    // The bundle's own templates, the receipt among them, are found first.
    if (const Bundle *bundle = zvbrPluginBundle())
        locator.addTemplateFolder(
            QDir(bundle->resourcePath()).filePath(QStringLiteral("Templates")));
    const auto wrappers = locator.reportWrappersMatchingBehaviors(
        {QStringLiteral("MCReportOnePrintBehavior")}, QStringLiteral("Payment"));
    if (wrappers.isEmpty()) {
        HLOG(QStringLiteral("no payment template found"));
        return std::nullopt;
    }
    // The template reads this very wrapper; it lives as long as the generation.
    const std::shared_ptr<ZVBRPayment> self(this, [](ZVBRPayment *) {});
    // The no-op deleter keeps the generator's reference from deleting this payment.
    auto generator = MCReportGenerator::reportGeneratorForReportWrapper(
        wrappers.first(), objectContext(), {KVC::wrap(self)}, {});
    const QString title = QStringLiteral("Payment");
    generator->setTitle(title);
    const QString path = QDir::temp().filePath(QStringLiteral("Payment.pdf"));
    QString error;
    if (!generator->generateReport(&error) || !generator->deliverToFile(path, &error)) {
        HLOG(QStringLiteral("error: the payment PDF could not be made: %1").arg(error));
        return std::nullopt;
    }
    return ZVBRPDFDocument {generator->pdfData(), title};
}

// Asks the contact's default email address value for its url key; empty when there is no contact
// or either value is missing.
QString ZVBRPayment::emailRecipientString() const
{
    const auto party = contact();
    if (!party)
        return {};
    const QVariant email = party->valueForKey(QStringLiteral("defaultEmailAddress"));
    return KVC::valueForKey(email, QStringLiteral("url")).toString();
}

// Before a plain save, allocation IDs that no longer load or that belong to another payment are
// collected. For a list of 5 and 9 where row 9 is gone, only 9 is removed. When any ID is stale,
// editIDListAndSave does the save and its result is returned.
bool ZVBRPayment::saveChanges()
{
    QList<qint64> stale;
    if (cMap() && cMap()->hasPrimaryKey()) {
        for (qint64 id : paymentAllocationIDs()) {
            const auto allocation = ZVBRPaymentAllocation::paymentAllocationWithID(id);
            if (!allocation || !ownsAllocation(*allocation))
                stale.append(id);
        }
    }
    // Only the stale IDs go: a whole list written back would drop what another user added.
    if (!stale.isEmpty())
        return editIDListAndSave(AllocationIDsKey, {}, stale);
    return ZVBRAccountedRecord::saveChanges();
}

// Key-value access for tables and templates: amounts come rounded and wrapped as variants, the
// currency code falls back to the primary one without storing it, and any other key goes to the
// base class.
QVariant ZVBRPayment::valueForKey(const QString &key) const
{
    // Answers with the row's connector-map ID rather than a stored value.
    if (key == QLatin1String("paymentID"))
        return cMap() ? cMap()->connectorMapID() : QVariant();
    if (key == TypeCodeKey)
        return qint64(typeCode());
    if (key == ContactKey)
        return contactStringReferenceIdentifier();
    if (key == QLatin1String("contact"))
        return KVC::wrap(contact());
    if (key == PaymentAmountKey)
        return toVariant(paymentAmount());
    if (key == QLatin1String("allocatedAmount"))
        return toVariant(allocatedAmount());
    if (key == QLatin1String("unallocatedAmount"))
        return toVariant(unallocatedAmount());
    if (key == CurrencyCodeKey) {
        const QString code = value(CurrencyCodeKey).toString();
        return code.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : code;
    }
    if (key == RetainerPaymentIDKey)
        return retainerPaymentID();
    // Texts and values the editors' tables and report templates show.
    auto *self = const_cast<ZVBRPayment *>(this);
    // A date never read is stamped now, as the getter does, so a receipt never shows none.
    if (key == PaymentDateKey)
        return self->paymentDate();
    if (key == QLatin1String("allocatedAmountString"))
        return self->amountString(allocatedAmount());
    if (key == QLatin1String("paymentAmountString"))
        return self->paymentAmountString();
    if (key == QLatin1String("unallocatedAmountString"))
        return self->unallocatedAmountString();
    if (key == QLatin1String("paymentMethodName")) {
        const auto method = self->paymentMethod();
        return method ? method->name() : QString();
    }
    if (key == QLatin1String("contactName")) {
        const auto party = contact();
        return party ? party->valueForKey(QStringLiteral("name")).toString() : QString();
    }
    if (key == QLatin1String("sentToAccounting"))
        return sentToAccounting();
    return ZVBRAccountedRecord::valueForKey(key);
}
