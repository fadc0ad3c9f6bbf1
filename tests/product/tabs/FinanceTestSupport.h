#pragma once

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"

#include <gtest/gtest.h>

namespace FinanceTest {

// A saved document of the type over a new estimate (of the opportunity when one is given),
// with the sample party as primary and billing party and one untaxed line selling for
// `amount` in the currency.
inline std::shared_ptr<ZVBRDocument> documentWithOneLine(DLPObjectContext &context, unsigned type,
                                                         const QString &name, const QDateTime &created,
                                                         const std::shared_ptr<DLPObject> &party,
                                                         const std::shared_ptr<GWOpportunity> &opportunity,
                                                         const char *currency, const char *amount)
{
    auto save = [&context] {
        QString error;
        EXPECT_TRUE(context.saveChanges(&error)) << error.toStdString();
    };
    auto estimate = context.create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setName(name);
    estimate->setCreateDate(created);
    if (opportunity)
        estimate->setOpportunity(opportunity);
    save();
    auto made = ZVBRDocument::initWithEstimate(estimate);
    made->setDocumentTypeCode(type);
    made->setPrimaryContact(party);
    made->setBillingContact(party);
    made->setCurrencyCode(QString::fromLatin1(currency));
    auto line = ZVBRLineItem::createCustomLineItemForDocument(made);
    line->setTaxID(QVariant());
    line->setSalePrice(*Decimal::fromString(QString::fromLatin1(amount)));
    save();
    return made;
}

} // namespace FinanceTest
