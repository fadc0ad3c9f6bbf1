// What a change of the primary currency does to the records that keep figures in it: lines
// hold their host figures in the primary currency and their rates against it, and documents,
// payments and retainers without a currency of their own read the primary one.
#include "ZVBRDocument.h"

#include "DLPObjectContext.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWProductService.h"
#include "GWUser+ZVBR.h"
#include "Logging.h"
#include "ZVBRCurrency.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPayment.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRTax.h"

namespace {

const QString ApprovalValueThresholdKey = QStringLiteral("approvalValueThreshold");

QString withoutRateReason(const ZVBRCurrency::PrimaryCurrencyChange &change)
{
    return QStringLiteral("%1 has no rate against %2, so the figures kept in %2 could not be "
                          "re-expressed in it. Enter how many %1 one %2 buys.")
        .arg(change.newCode, change.formerCode);
}

bool rebaseRecords(const ZVBRCurrency::PrimaryCurrencyChange &change, QString *reason)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return true;
    const QString &former = change.formerCode;
    const std::optional<Decimal> &rate = change.newPerFormer;
    QList<DLPObjectPtr> touched;

    // Documents first: a line without a currency of its own reads its document's.
    for (const DLPObjectPtr &object : context->objectsForEntityNamed(QStringLiteral("Estimate"))) {
        auto estimate = std::dynamic_pointer_cast<GWEstimate>(object);
        auto document = estimate ? ZVBRDocument::initWithEstimate(estimate) : nullptr;
        // Read while the former primary is still in force: what it has always read.
        if (document && document->keepCurrencyCode())
            touched.append(estimate);
    }
    for (const DLPObjectPtr &object : context->objectsForEntityNamed(QStringLiteral("LineItem"))) {
        auto host = std::dynamic_pointer_cast<GWLineItem>(object);
        auto line = host ? ZVBRLineItem::initWithLineItem(host) : nullptr;
        if (!line)
            continue;
        if (line->keepsRatesAgainstPrimaryCurrency() && !rate) {
            if (reason)
                *reason = withoutRateReason(change);
            return false;
        }
        line->rebaseToPrimaryCurrency(former, rate);
        touched.append(host);
    }
    // Every amount the schema keeps in the database's currency, whichever record holds it:
    // converted here, so that no figure is left read in a currency it was not kept in.
    for (const EntityDescription *entity : EntitySchema::standard().entities()) {
        QStringList amounts;
        for (const AttributeDescription &attribute : entity->attributes()) {
            if (attribute.amount)
                amounts << attribute.name;
        }
        if (amounts.isEmpty())
            continue;
        for (const DLPObjectPtr &record : context->objectsForEntityNamed(entity->name())) {
            bool changed = false;
            for (const QString &name : std::as_const(amounts)) {
                const Decimal value = record->decimalValue(name);
                if (value.isZero())
                    continue;
                if (!rate) {
                    if (reason)
                        *reason = withoutRateReason(change);
                    return false;
                }
                changed = record->setStoredValue(name, QVariant::fromValue(value * *rate)) || changed;
            }
            if (changed && !touched.contains(record))
                touched.append(record);
        }
    }
    QString refusal;
    if (!touched.isEmpty() && !context->saveChanges(touched, &refusal)) {
        HLOG(QStringLiteral("error: %1").arg(refusal));
        if (reason)
            *reason = ZVBRCurrency::changeRefusedMessage(change.newCode);
        return false;
    }

    for (const auto &payment : ZVBRPayment::allPayments()) {
        if (!payment->keepCurrencyCode(former)) {
            if (reason)
                *reason = ZVBRPayment::refusedSaveMessage();
            return false;
        }
    }
    for (const auto &retainer : ZVBRRetainerPayment::allRetainerPayments()) {
        if (!retainer->keepCurrencyCode(former)) {
            if (reason)
                *reason = ZVBRRetainerPayment::refusedSaveMessage();
            return false;
        }
    }

    // "Exempt" is kept in the primary currency: moved with it here, so that the first reading
    // of the taxes after the change does not write it.
    for (const auto &tax : ZVBRTax::allTaxes()) {
        if (tax->name() != QLatin1String(ZVBRTax::ExemptTaxName) || tax->currencyCode() != former)
            continue;
        tax->setCurrencyCode(change.newCode);
        if (!tax->saveChanges()) {
            if (reason)
                *reason = QStringLiteral("The tax \"%1\" could not be saved.").arg(tax->name());
            return false;
        }
    }

    // Settings kept as bare figures in the primary currency.
    const std::optional<Decimal> threshold = ZVBRLocalHelper::approvalValueThreshold();
    const bool hasRates = zvbrHasHourlyRates();
    if ((threshold || hasRates) && !rate) {
        if (reason)
            *reason = withoutRateReason(change);
        return false;
    }
    if (threshold
        && !ZVBRLocalHelper::setPreferenceValue(ApprovalValueThresholdKey,
                                                toVariant(*threshold * *rate))) {
        if (reason)
            *reason = QStringLiteral("The approval value threshold could not be saved.");
        return false;
    }
    if (hasRates && !zvbrRebaseHourlyRates(*rate)) {
        if (reason)
            *reason = QStringLiteral("The hourly rates could not be saved.");
        return false;
    }
    return true;
}

} // namespace

void zvbrInstallPrimaryCurrencyChange()
{
    ZVBRCurrency::setPrimaryCurrencyChangeStep(QStringLiteral("records"), rebaseRecords);
}
