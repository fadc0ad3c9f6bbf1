/*
 * Wraps a connector-map row as a retainer: a sum held for one party (a contact or an organization,
 * linked on the row), optionally on a project, that payments are drawn on. Drawn payments are kept
 * as an ID list under "paymentIDs". addToPayments and removeFromPayments keep that list and each
 * payment's retainer ID in step, and the allocated amount is the sum of the drawn payments'
 * amounts. Changing the amount or the currency locks the row in one transaction and rereads what
 * is drawn before deciding, so a draw made meanwhile is seen. Finders sort by payment date, and
 * deletion removes the drawn payments before the row through zvbrDeleteWithDependants.
 */
#include "ZVBRRetainerPayment.h"

#include "Alert+ZVBR.h"
#include "CalendarDay.h"
#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "ReferenceDate.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRRecordDeletion.h"

#include <algorithm>

namespace {

// Keys of the stored values. The payment date is stored as whole seconds through ReferenceDate,
// and the drawn payments as an ID list.
const QString PaymentDateKey = QStringLiteral("paymentDate");
const QString PaymentAmountKey = QStringLiteral("paymentAmount");
const QString CurrencyCodeKey = QStringLiteral("currencyCode");
const QString PaymentIDsKey = QStringLiteral("paymentIDs");
const QString PaymentMethodIDKey = QStringLiteral("paymentMethodID");
const QString DescriptionKey = QStringLiteral("descriptionTextString");

QString entityType()
{
    return QString::fromLatin1(ZVBRRetainerPayment::EntityType);
}

// Keeps rows of the retainer type. With projectlessOnly, rows linked to any project are skipped,
// so only a party's retainers on no project are taken.
QList<std::shared_ptr<ZVBRRetainerPayment>>
retainersOfRows(const QList<std::shared_ptr<GWConnectorMap>> &rows, bool projectlessOnly)
{
    QList<std::shared_ptr<ZVBRRetainerPayment>> retainers;
    for (const auto &row : ZVBRConnectorMapRecord::rowsOfEntityType(rows, entityType())) {
        if (projectlessOnly && row->project())
            continue;
        if (auto retainer = ZVBRRetainerPayment::initForConnectorMap(row))
            retainers.append(retainer);
    }
    return retainers;
}

} // namespace

ZVBRRetainerPayment::ZVBRRetainerPayment(const QVariantMap &objectData)
    : ZVBRConnectorMapRecord(entityType(), objectData, nullptr)
{ }

ZVBRRetainerPayment::ZVBRRetainerPayment(const QVariantMap &objectData,
                                         const std::shared_ptr<GWConnectorMap> &row)
    : ZVBRConnectorMapRecord(entityType(), objectData, row)
{ }

std::shared_ptr<ZVBRRetainerPayment>
ZVBRRetainerPayment::initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row)
{
    if (!isRowOfEntityType(row.get(), entityType()))
        return nullptr;
    return std::shared_ptr<ZVBRRetainerPayment>(
        new ZVBRRetainerPayment(zvbrJSONDictionaryForForeignID(*row), row));
}

QList<std::shared_ptr<ZVBRRetainerPayment>>
ZVBRRetainerPayment::retainerPaymentsForObject(const std::shared_ptr<DLPObject> &object,
                                               bool exclusive)
{
    // A null object gives an empty list.
    if (!object)
        return {};
    QList<std::shared_ptr<ZVBRRetainerPayment>> retainers
        = retainersOfRows(object->connectorMaps(), false);
    // Unless exclusive, a project also gathers the project-less retainers of its organizations and
    // contacts; any other object gives only its own rows.
    if (!exclusive) {
        if (auto project = std::dynamic_pointer_cast<GWProject>(object)) {
            for (const auto &organization : project->organizations())
                retainers += retainersOfRows(organization->connectorMaps(), true);
            for (const auto &person : project->contacts())
                retainers += retainersOfRows(person->connectorMaps(), true);
        }
    }
    // Dates are read once each: reading an unset date stamps it.
    QList<std::pair<QDateTime, std::shared_ptr<ZVBRRetainerPayment>>> dated;
    for (const auto &retainer : retainers)
        dated.append({retainer->paymentDate(), retainer});
    // stable_sort keeps the gathering order among equal dates: the object's own retainers first,
    // then the organizations', then the contacts'.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    retainers.clear();
    for (const auto &entry : dated)
        retainers.append(entry.second);
    return retainers;
}

QList<std::shared_ptr<ZVBRRetainerPayment>> ZVBRRetainerPayment::allRetainerPayments()
{
    return retainersOfRows(allRowsOfEntityType(entityType()), false);
}

std::shared_ptr<ZVBRRetainerPayment>
ZVBRRetainerPayment::retainerPaymentWithID(const QVariant &retainerPaymentID)
{
    return initForConnectorMap(rowWithID(retainerPaymentID, entityType()));
}

std::shared_ptr<ZVBRRetainerPayment>
ZVBRRetainerPayment::createRetainerPaymentForContact(const std::shared_ptr<DLPObject> &contact,
                                                     const std::shared_ptr<GWProject> &project)
{
    auto retainer = std::make_shared<ZVBRRetainerPayment>();
    std::shared_ptr<DLPObject> party = contact;
    // The given contact is preferred; without one, the project's billing contact is used.
    if (!party && project)
        party = zvbrBillingContact(*project);
    retainer->setContact(party);
    retainer->setProject(project);
    // The retainer is returned only if the final save succeeds and it then has an ID; otherwise
    // the caller gets nullptr.
    if (!retainer->saveChanges() || !retainer->retainerPaymentID().isValid())
        return nullptr;
    return retainer;
}

std::shared_ptr<DLPObject> ZVBRRetainerPayment::contact() const
{
    const auto row = cMap();
    if (!row)
        return nullptr;
    // On the row, the organization wins over the contact; without a row the result is nullptr.
    if (auto organization = row->organization())
        return organization;
    return row->contact();
}

QString ZVBRRetainerPayment::contactStringReferenceIdentifier() const
{
    const auto party = contact();
    return party ? party->stringReferenceIdentifier() : QString();
}

void ZVBRRetainerPayment::setContact(const std::shared_ptr<DLPObject> &contact)
{
    auto person = std::dynamic_pointer_cast<GWContact>(contact);
    auto organization = std::dynamic_pointer_cast<GWOrganization>(contact);
    // Only a GWContact or a GWOrganization is accepted; anything else, including nullptr, changes
    // nothing.
    if (!person && !organization)
        return;
    // The ID must be valid before cMap() is dereferenced below.
    if (!recordID().isValid())
        return;
    // One party per retainer: the other link is let go.
    cMap()->setContact(person);
    cMap()->setOrganization(organization);
    saveChanges();
}

std::shared_ptr<GWProject> ZVBRRetainerPayment::project() const
{
    return cMap() ? cMap()->project() : nullptr;
}

void ZVBRRetainerPayment::setProject(const std::shared_ptr<GWProject> &project)
{
    // A null project leaves any existing project link unchanged, so this cannot clear it.
    if (!project || !recordID().isValid())
        return;
    cMap()->setProject(project);
    saveChanges();
}

QDateTime ZVBRRetainerPayment::paymentDate()
{
    // An unset date (0) is stamped with the current moment and saved on the first read, so this
    // getter writes. valueForKey reads the raw value instead.
    if (intValue(PaymentDateKey, 0) == 0)
        setPaymentDate(Clock::current().now());
    // The stored seconds are narrowed to qint32 before conversion.
    return ReferenceDate::dateFromWholeSeconds(qint32(intValue(PaymentDateKey, 0)));
}

bool ZVBRRetainerPayment::setPaymentDate(const QDateTime &date)
{
    // The day the money came, the same day in every zone; "now" or a picked day's moment is
    // another day far from here.
    const QDateTime day = CalendarDay::storedDay(date);
    return setValueAndSave(PaymentDateKey, qint64(ReferenceDate::wholeSecondsFromDate(day)));
}

std::shared_ptr<ZVBRPaymentMethod> ZVBRRetainerPayment::paymentMethod() const
{
    const QVariant stored = value(PaymentMethodIDKey);
    // An absent value and a null value both mean there is no method.
    if (!stored.isValid() || stored.isNull())
        return nullptr;
    return ZVBRPaymentMethod::paymentMethodWithID(stored);
}

bool ZVBRRetainerPayment::setPaymentMethod(const ZVBRPaymentMethod *method)
{
    // A method without an ID clears the stored method, the same as nullptr.
    return setValueAndSave(PaymentMethodIDKey,
                    method && method->paymentMethodID() ? QVariant(*method->paymentMethodID())
                                                        : QVariant());
}

Decimal ZVBRRetainerPayment::paymentAmount() const
{
    // A missing or non-decimal stored value reads as 0.
    return decimalFromVariant(value(PaymentAmountKey)).value_or(Decimal());
}

void ZVBRRetainerPayment::setPaymentAmount(const std::optional<Decimal> &amount)
{
    // Zero or an empty amount removes the key; unlike an allocation's amount, a negative amount is
    // stored.
    setValueAndSave(PaymentAmountKey,
                    amount && !amount->isZero() ? toVariant(*amount) : QVariant());
}

Decimal ZVBRRetainerPayment::recordPaymentAmount(const Decimal &amount)
{
    // Up to what the user sees drawn, silently: the editor shows it.
    Decimal wanted = amount;
    // First clamps to what this wrapper reads as drawn, with no alert; for example, asking for 100
    // with 150 drawn stores 150.
    const Decimal drawnSeen = allocatedAmount();
    if (wanted < drawnSeen)
        wanted = drawnSeen;
    DLPObjectContext *context = objectContext();
    // A record not yet stored has no row to lock, so the clamped amount is simply saved.
    if (!context || !cMap() || !cMap()->hasPrimaryKey()) {
        setPaymentAmount(wanted);
        return paymentAmount();
    }
    bool keptHigher = false;
    // Drawing on the retainer locks it too, so what is drawn cannot change until this is saved.
    const bool saved = context->performAsOneTransaction([&](QString *error) {
        if (!lockRow(error))
            return false;
        // What is drawn is read again under the lock. If it grew past wanted since the first
        // check, wanted is raised and the user is told after the commit.
        const Decimal drawn = allocatedAmount();
        if (wanted < drawn) {
            wanted = drawn;
            keptHigher = true;
        }
        // A zero amount removes the key, as setPaymentAmount does.
        setValue(PaymentAmountKey, wanted.isZero() ? QVariant() : toVariant(wanted));
        return saveChanges();
    });
    if (!saved) {
        // On a refused save the wrapper reloads its stored values, so the amount returned is the
        // stored one.
        refreshObjectData();
        zvbrRunAlert(zvbrAlertWithMessage(refusedSaveMessage()));
    } else if (keptHigher)
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("The retainer is kept at %1: meanwhile another payment was drawn on it, "
                           "and it holds no less than is drawn.")
                .arg(paymentAmountString())));
    return paymentAmount();
}

QString ZVBRRetainerPayment::currencyCode() const
{
    const QString code = value(CurrencyCodeKey).toString();
    // An unset code reads as whatever the primary currency is at the time of reading.
    return code.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : code;
}

bool ZVBRRetainerPayment::keepCurrencyCode(const QString &primaryCodeInForce)
{
    // When no code is stored, the primary code now in force is written, so a later change of
    // primary currency does not move this retainer. A stored code or an empty argument leaves
    // things as they are and returns true.
    if (!value(CurrencyCodeKey).toString().isEmpty() || primaryCodeInForce.isEmpty())
        return true;
    return setValueAndSave(CurrencyCodeKey, primaryCodeInForce);
}

bool ZVBRRetainerPayment::setCurrencyCode(const QString &currencyCode)
{
    return setValueAndSave(CurrencyCodeKey, currencyCode.isEmpty() ? QVariant() : QVariant(currencyCode));
}

ZVBRRetainerPayment::GuardedChange ZVBRRetainerPayment::changeCurrencyCode(const QString &currencyCode)
{
    DLPObjectContext *context = objectContext();
    if (!context || !cMap() || !cMap()->hasPrimaryKey()) {
        // Held while any payment is drawn, because a drawn payment's amounts are in the retainer's
        // currency. An unstored record is checked without a lock.
        if (!paymentIDs().isEmpty())
            return GuardedChange::Held;
        return setCurrencyCode(currencyCode) ? GuardedChange::Changed : GuardedChange::Refused;
    }
    bool held = false;
    const bool changed = context->performAsOneTransaction([&](QString *error) {
        if (!lockRow(error))
            return false;
        // Checked again under the row lock, so a draw made meanwhile blocks the change. held tells
        // that case apart from a failed lock or save, which gives Refused.
        if (!paymentIDs().isEmpty()) {
            held = true;
            return false;
        }
        return setCurrencyCode(currencyCode);
    });
    if (changed)
        return GuardedChange::Changed;
    // Reloads after Held or Refused so that the wrapper matches what is stored.
    refreshObjectData();
    return held ? GuardedChange::Held : GuardedChange::Refused;
}

std::shared_ptr<ZVBRCurrency> ZVBRRetainerPayment::currency() const
{
    return ZVBRCurrency::currencyWithCode(currencyCode());
}

void ZVBRRetainerPayment::setCurrency(const ZVBRCurrency *currency)
{
    // nullptr clears the stored code, so the retainer falls back to the primary currency.
    setCurrencyCode(currency ? currency->currencyCode() : QString());
}

QList<qint64> ZVBRRetainerPayment::paymentIDs() const
{
    return idList(PaymentIDsKey);
}

QList<std::shared_ptr<ZVBRPayment>> ZVBRRetainerPayment::payments() const
{
    QList<std::shared_ptr<ZVBRPayment>> drawn;
    // IDs whose payment is gone are skipped, so allocatedAmount counts only payments that still
    // resolve.
    for (qint64 id : paymentIDs()) {
        if (auto payment = ZVBRPayment::paymentWithID(id))
            drawn.append(payment);
    }
    return drawn;
}

void ZVBRRetainerPayment::addToPayments(ZVBRPayment *payment)
{
    if (payment) {
        const QVariant paymentID = payment->paymentID();
        const QVariant ownID = recordID();
        QList<qint64> ids = paymentIDs();
        // Added only when both sides have IDs and the payment is not yet listed; then the payment
        // is pointed back at this retainer.
        if (paymentID.isValid() && ownID.isValid() && !ids.contains(paymentID.toLongLong())) {
            ids.append(paymentID.toLongLong());
            setIDList(PaymentIDsKey, ids);
            payment->setRetainerPaymentID(ownID);
        }
    }
    // Saved in every case, even when nothing changed or the payment is nullptr.
    saveChanges();
}

void ZVBRRetainerPayment::removeFromPayments(ZVBRPayment *payment)
{
    if (payment && payment->cMap() && payment->cMap()->hasPrimaryKey()) {
        QList<qint64> ids = paymentIDs();
        // Matched by the payment row's primary key; the payment's retainer ID is cleared only when
        // the payment was listed.
        if (ids.removeAll(payment->cMap()->primaryKey())) {
            setIDList(PaymentIDsKey, ids);
            payment->setRetainerPaymentID({});
        }
    }
    saveChanges();
}

Decimal ZVBRRetainerPayment::allocatedAmount() const
{
    Decimal sum;
    // For example, drawn payments of 40 and 25 give 65; with a paymentAmount of 100,
    // unallocatedAmount is 35.
    for (const auto &payment : payments())
        sum += payment->paymentAmount();
    return sum;
}

Decimal ZVBRRetainerPayment::unallocatedAmount() const
{
    return paymentAmount() - allocatedAmount();
}

QString ZVBRRetainerPayment::paymentAmountString() const
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode())
        .stringFromNumber(paymentAmount());
}

QString ZVBRRetainerPayment::unallocatedAmountString() const
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode())
        .stringFromNumber(unallocatedAmount());
}

QString ZVBRRetainerPayment::descriptionTextString() const
{
    const QString stored = value(DescriptionKey).toString();
    // A stored description wins. Otherwise one is built around the unallocated amount, so the
    // default text changes as payments are drawn.
    if (!stored.isEmpty())
        return stored;
    if (const auto held = project())
        return QStringLiteral("Retainer Payment for %1 - %2")
            .arg(held->name(), unallocatedAmountString());
    return QStringLiteral("Retainer Payment - %1").arg(unallocatedAmountString());
}

void ZVBRRetainerPayment::setDescriptionTextString(const QString &text)
{
    setValueAndSave(DescriptionKey, text.isEmpty() ? QVariant() : QVariant(text));
}

void ZVBRRetainerPayment::deleteRetainerPayment()
{
    // Each drawn payment is deleted first, and then the row goes; a stored record does this inside
    // its locked transaction.
    zvbrDeleteWithDependants(*this, QStringLiteral("retainer"), [this] {
        for (const auto &payment : payments())
            payment->deletePayment();
        // The payments took themselves off the stored list; this wrapper reads it again.
        refreshObjectData();
    });
}

QVariant ZVBRRetainerPayment::valueForKey(const QString &key) const
{
    if (key == QLatin1String("retainerPaymentID"))
        return cMap() ? cMap()->connectorMapID() : QVariant();
    if (key == QLatin1String("contact"))
        return KVC::wrap(contact());
    if (key == QLatin1String("project"))
        return KVC::wrap(project());
    // Read raw here, unlike paymentDate(), so a key-value read never stamps and saves a date.
    if (key == PaymentDateKey)
        return ReferenceDate::dateFromWholeSeconds(qint32(intValue(PaymentDateKey, 0)));
    if (key == PaymentAmountKey)
        return toVariant(paymentAmount());
    if (key == CurrencyCodeKey)
        return currencyCode();
    if (key == QLatin1String("allocatedAmount"))
        return toVariant(allocatedAmount());
    if (key == QLatin1String("unallocatedAmount"))
        return toVariant(unallocatedAmount());
    if (key == QLatin1String("paymentAmountString"))
        return paymentAmountString();
    if (key == QLatin1String("unallocatedAmountString"))
        return unallocatedAmountString();
    if (key == DescriptionKey)
        return descriptionTextString();
    return ZVBRConnectorMapRecord::valueForKey(key);
}
