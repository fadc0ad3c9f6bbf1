#pragma once

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"

#include <gtest/gtest.h>

namespace FinanceTest {

// A saved document of the type over a new estimate (of the opportunity when one is given),
// with the sample party as primary and billing party and one untaxed line selling for
// `amount` in the currency (costing `amount` on a supplier order).
inline std::shared_ptr<ZVBRDocument>
documentWithOneLine(DLPObjectContext &context, unsigned type, const QString &name,
                    const QDateTime &created, const std::shared_ptr<DLPObject> &party,
                    const std::shared_ptr<GWOpportunity> &opportunity, const char *currency,
                    const char *amount)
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
    const Decimal price = *Decimal::fromString(QString::fromLatin1(amount));
    // A supplier order is worth what its lines cost.
    if (type == ZVBRDocument::SupplierOrder)
        line->setCostOfGoods(price);
    line->setSalePrice(price);
    save();
    return made;
}

// An accounting connector that answers everything and counts what it was sent.
class Connector : public ZVBRAccountingConnector
{
public:
    bool sentStatusForEstimate(const std::shared_ptr<GWEstimate> &) override { return false; }
    bool respondsToSendDocument() const override { return takesDocuments; }
    void sendDocument(const std::shared_ptr<ZVBRDocument> &document) override
    {
        documents.append(document->estimateID());
    }
    void sendEstimate(const std::shared_ptr<GWEstimate> &) override { ++estimates; }
    bool respondsToSendPayment() const override { return true; }
    void sendPayment(const std::shared_ptr<ZVBRPayment> &payment) override
    {
        payments.append(payment);
    }
    bool respondsToSessionStatusString() const override { return true; }
    QString sessionStatusString() const override { return status; }
    bool respondsToDisconnectCurrentSession() const override { return true; }
    void disconnectCurrentSession() override { status = QStringLiteral("Not connected"); }

    bool takesDocuments = true;
    QVariantList documents;
    int estimates = 0;
    QList<std::shared_ptr<ZVBRPayment>> payments;
    QString status = QStringLiteral("Connected to Books");
};

} // namespace FinanceTest
