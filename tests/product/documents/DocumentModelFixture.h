/*
 * Shared helpers for the document tests: they activate currencies at given rates, switch stock
 * control, and make documents and lines that are saved as they are made. Because the line helpers
 * save at once, a test can build fresh wrappers over the stored estimate or line with reread. It
 * can also compare recordCounts before and after an action to see what that action stored.
 */
#pragma once

#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWLineItem.h"
#include "GWOrganization.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRProductService.h"

#include <QDateTime>
#include <QVariantMap>

// The create-PDF options with every layout element shown.
inline QVariantMap allOptionsOn()
{
    // Every key starts on; changeHeaderText is taken out so the document's own title prints unless
    // a test turns header text on.
    QVariantMap options;
    for (const QString &key : ZVBRDocument::layoutOptionKeys())
        options.insert(key, true);
    options.remove(QStringLiteral("changeHeaderText"));
    return options;
}

// The documents fixture with the helpers the creation, conversion and set cases share:
// currencies with rates, stock control, documents of a type and counts of stored records.
class DocumentModelFixture : public DocumentsFixture
{
protected:
    static Decimal D(const char *text) { return *Decimal::fromString(QString::fromLatin1(text)); }

    // ASSERT_* in a void helper returns only from the helper, so the calling test carries on after
    // a failure here.
    void useRate(const char *code, const char *rate)
    {
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        ASSERT_TRUE(currency);
        currency->setActive(true);
        ASSERT_TRUE(currency->setRate(D(rate)));
        ASSERT_TRUE(currency->saveChanges());
    }
    void enableStockControl(bool enabled)
    {
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(enabled));
        ASSERT_TRUE(plugin->setStockControlEnabled(enabled));
    }
    // The document is returned unsaved; onOpportunity is passed straight to newEstimate.
    std::shared_ptr<ZVBRDocument> documentOfType(unsigned type, bool onOpportunity = false)
    {
        auto document = ZVBRDocument::initWithEstimate(newEstimate(onOpportunity));
        EXPECT_TRUE(document);
        document->setDocumentTypeCode(type);
        return document;
    }
    // Units default to one; the line is saved before it is returned, so reread sees it.
    std::shared_ptr<ZVBRLineItem> customLine(const std::shared_ptr<ZVBRDocument> &document, const char *price,
                                             const char *units = "1")
    {
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        EXPECT_TRUE(line);
        line->setUnits(D(units));
        line->setSalePrice(D(price));
        EXPECT_TRUE(save());
        return line;
    }
    // No price is set: the line keeps whatever the product gives it.
    std::shared_ptr<ZVBRLineItem> productLine(const std::shared_ptr<ZVBRDocument> &document, const char *units)
    {
        auto line = ZVBRLineItem::createLineItemForDocument(document, ZVBRProductService::initWithProductService(db->product));
        EXPECT_TRUE(line);
        line->setUnits(D(units));
        EXPECT_TRUE(save());
        return line;
    }
    // A payment from the sample organisation with `amount` of it allocated to the document.
    std::shared_ptr<ZVBRPaymentAllocation> allocate(ZVBRDocument &document, const char *amount,
                                                    const QDateTime &paid = at(2030, 1, 1))
    {
        auto payment = ZVBRPayment::createPaymentForContact(db->organization, 1);
        EXPECT_TRUE(payment);
        payment->setPaymentDate(paid);
        // The allocation is linked to both the payment and the document, and nothing is saved
        // here; the caller saves when it needs the records stored.
        auto allocation = std::make_shared<ZVBRPaymentAllocation>();
        allocation->setPayment(payment.get());
        allocation->setEstimate(document.estimate());
        allocation->setAllocatedAmount(D(amount));
        payment->addToPaymentAllocations(*allocation);
        document.addToPaymentAllocations(*allocation);
        return allocation;
    }
    // A fresh wrapper, reading what is stored.
    static std::shared_ptr<ZVBRLineItem> reread(const ZVBRLineItem &line)
    {
        return ZVBRLineItem::initWithLineItem(line.lineItem());
    }
    static std::shared_ptr<ZVBRDocument> reread(const ZVBRDocument &document)
    {
        return ZVBRDocument::initWithEstimate(document.estimate());
    }
    // Counts every object of the entity in the fixture's context.
    qsizetype countOf(const char *entity) const
    {
        return db->context().objectsForEntityNamed(QString::fromLatin1(entity)).size();
    }
    // Estimates, lines, connector-map rows, projects and file records, to compare before and after.
    QList<qsizetype> recordCounts() const
    {
        // The order of the counts is fixed, so two calls compare element by element.
        return {countOf("Estimate"), countOf("LineItem"), countOf("ConnectorMap"), countOf("Project"),
                countOf("FileStorage")};
    }
};
