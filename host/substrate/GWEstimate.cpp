/*
 * Implements the estimate's relationships, its addressee and its total. The addressee is kept in
 * two mutually exclusive to-one links. The total is summed from the line items, and both sendTo
 * and total are exposed through key-value access.
 */
#include "GWEstimate.h"

#include "GWFileStorage.h"
#include "GWLargeData.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"

DLP_TO_ONE_IMPL(GWEstimate, GWLargeData, terms, setTerms, "terms")
DLP_TO_ONE_IMPL(GWEstimate, GWFileStorage, estimatePDF, setEstimatePDF, "estimatePDF")
DLP_TO_ONE_IMPL(GWEstimate, GWOpportunity, opportunity, setOpportunity, "opportunity")
DLP_TO_MANY_IMPL(GWEstimate, GWLineItem, lineItems, "lineItems")

DLPObjectPtr GWEstimate::sendTo() const
{
    // If both links are set, the contact takes precedence over the organisation.
    if (DLPObjectPtr person = toOneObject(QStringLiteral("sendToContact")))
        return person;
    return toOneObject(QStringLiteral("sendToOrg"));
}

bool GWEstimate::setSendTo(const DLPObjectPtr &party)
{
    // A null party clears both links and counts as success.
    if (!party) {
        setToOneObject(QStringLiteral("sendToContact"), nullptr);
        setToOneObject(QStringLiteral("sendToOrg"), nullptr);
        return true;
    }
    // The other link is cleared first. The result is that of setting the chosen link.
    if (party->entityName() == QLatin1String("Contact")) {
        setToOneObject(QStringLiteral("sendToOrg"), nullptr);
        return setToOneObject(QStringLiteral("sendToContact"), party);
    }
    if (party->entityName() == QLatin1String("Organization")) {
        setToOneObject(QStringLiteral("sendToContact"), nullptr);
        return setToOneObject(QStringLiteral("sendToOrg"), party);
    }
    // Any other entity leaves both links untouched.
    return false;
}

void GWEstimate::addToLineItems(const std::shared_ptr<GWLineItem> &lineItem)
{
    addObjectToRelationship(QStringLiteral("lineItems"), lineItem);
}

void GWEstimate::removeFromLineItems(const std::shared_ptr<GWLineItem> &lineItem)
{
    removeObjectFromRelationship(QStringLiteral("lineItems"), lineItem);
}

Decimal GWEstimate::total() const
{
    Decimal sum;
    // Uses each line item's own total, so its discount is already subtracted.
    for (const auto &line : lineItems())
        sum += line->total();
    return sum;
}

QVariant GWEstimate::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    if (key == QLatin1String("sendTo"))
        return KVC::wrap(sendTo());
    if (key == QLatin1String("total"))
        return QVariant::fromValue(total());
    return DLPObject::derivedValueForKey(key, handled);
}

bool GWEstimate::setDerivedValueForKey(const QVariant &value, const QString &key, bool *handled)
{
    if (key == QLatin1String("sendTo")) {
        *handled = true;
        // An invalid or null value clears the addressee. A value that does not unwrap to an object
        // returns false and changes nothing.
        if (!value.isValid() || value.isNull())
            return setSendTo(nullptr);
        const auto party = KVC::unwrap<DLPObject>(value);
        return party && setSendTo(party);
    }
    return DLPObject::setDerivedValueForKey(value, key, handled);
}
