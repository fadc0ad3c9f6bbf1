/*
 * Builds documents for several user processes to pay and reads back what the payments left.
 * documents() creates and saves each estimate, then wraps it and sets its type, contact and AUD
 * currency. It gives each document one custom line with no tax, whose sale price and cost both
 * equal the amount, saves again and checks the total against the amount. settlement() then sums
 * what each document lists as paid, and counts and totals every payment and every allocation the
 * context holds.
 */
#include "SharedPaymentsFixture.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"

QStringList SharedPaymentsFixture::documents(int count, const char *amount, int typeCode)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Document %1").arg(i + 1));
        save();
        auto document = ZVBRDocument::initWithEstimate(estimate);
        document->setDocumentTypeCode(typeCode);
        // A supplier order takes the sample person as its primary contact; every other type bills
        // it.
        if (typeCode == ZVBRDocument::SupplierOrder)
            document->setPrimaryContact(db->person);
        else
            document->setBillingContact(db->person);
        document->setCurrencyCode(QStringLiteral("AUD"));
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        line->setTaxID(QVariant());
        EXPECT_TRUE(line->setSalesCurrencyCode(QStringLiteral("AUD")));
        EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(QStringLiteral("AUD")));
        line->setSalePrice(dec(amount));
        line->setCostOfGoods(dec(amount));
        save();
        EXPECT_EQ(document->total(), dec(amount));
        ids << estimate->estimateID().toString();
    }
    return ids;
}

QStringList SharedPaymentsFixture::invoices(int count, const char *amount)
{
    return documents(count, amount, ZVBRDocument::Invoice);
}

SharedPaymentsFixture::Settlement SharedPaymentsFixture::settlement(const QStringList &ids)
{
    Settlement result;
    for (const QString &id : ids) {
        const auto document = ZVBRDocument::initWithEstimateID(id.toLongLong());
        // A document that cannot be found is entered as -1, which keeps the list aligned with
        // `ids` and tells it apart from a document with nothing paid.
        result.allocatedPerInvoice << (document ? document->paymentTotal() : Decimal(-1));
        if (document)
            result.listedAllocations += int(document->paymentAllocationIDs().size());
    }
    for (const auto &payment : ZVBRPayment::allPayments()) {
        ++result.payments;
        if (payment->paymentAmount() > Decimal(0))
            ++result.paymentsWithAnAmount;
        result.received += payment->paymentAmount();
    }
    for (const auto &allocation : ZVBRPaymentAllocation::allPaymentAllocations()) {
        ++result.allocations;
        result.allocated += allocation->allocatedAmount();
    }
    return result;
}

Decimal SharedPaymentsFixture::dec(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}
