#pragma once

#include "DLPObjectAccessors.h"

class GWFileStorage;
class GWLargeData;
class GWLineItem;
class GWOpportunity;

// An estimate: the host record behind every sales document.
class GWEstimate : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(estimateID, "estimateID")
    DLP_TEXT(name, setName, "name")
    DLP_TEXT(estimateNumber, setEstimateNumber, "estimateNumber")
    DLP_TEXT(comment, setComment, "comment")
    DLP_DATE(createDate, setCreateDate, "createDate")
    DLP_DATE(dueDate, setDueDate, "dueDate")
    DLP_DECIMAL(cachedTotal, setCachedTotal, "cachedTotal")

    DLP_TO_ONE_DECL(GWLargeData, terms, setTerms)
    DLP_TO_ONE_DECL(GWFileStorage, estimatePDF, setEstimatePDF)
    DLP_KEY(opportunityID, "opportunityID")
    DLP_TO_ONE_DECL(GWOpportunity, opportunity, setOpportunity)

    // The party the estimate is addressed to: a person (sendToContactID) or an
    // organisation (sendToOrgID); setting one clears the other. false for another kind.
    DLPObjectPtr sendTo() const;
    bool setSendTo(const DLPObjectPtr &party);
    DLP_KEY(sendToContactID, "sendToContactID")
    DLP_KEY(sendToOrgID, "sendToOrgID")

    DLP_TO_MANY_DECL(GWLineItem, lineItems)
    void addToLineItems(const std::shared_ptr<GWLineItem> &lineItem);
    void removeFromLineItems(const std::shared_ptr<GWLineItem> &lineItem);
    // The sum of the line items' totals.
    Decimal total() const;

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    bool setDerivedValueForKey(const QVariant &value, const QString &key, bool *handled) override;
};

using GWEstimatePtr = std::shared_ptr<GWEstimate>;
