// Several users working on the same documents at once, each in a process (or on a
// connection) of their own on one database, and users killed in the middle of an action.
#include "UserProcesses.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOrganization.h"
#include "MCReportLocator.h"
#include "ScriptedInteraction.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRNumberingManager.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

using Role = ZVBRDocument::AddressRole;
using Field = ZVBRDocument::AddressField;

constexpr int Users = 4;
const Field UserFields[Users] = {Field::Street, Field::City, Field::State, Field::Postcode};

class SharedDocuments : public SharedDatabaseFixture
{
protected:
    // A saved quote on the sample opportunity with one line.
    std::shared_ptr<ZVBRDocument> quote(const QString &name = QStringLiteral("Fit-out"))
    {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(name);
        estimate->setOpportunity(db->opportunity);
        save();
        auto made = ZVBRDocument::initWithEstimate(estimate);
        made->setDocumentTypeCode(ZVBRDocument::Quote);
        auto line = ZVBRLineItem::createCustomLineItemForDocument(made);
        line->setTaxID(QVariant());
        line->setSalePrice(Decimal(250));
        line->setCostOfGoods(Decimal(100));
        save();
        return made;
    }

    // A saved invoice on the sample opportunity, with nothing else stored: no name, due
    // date or parties yet.
    std::shared_ptr<ZVBRDocument> bareInvoice()
    {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setOpportunity(db->opportunity);
        save();
        auto made = ZVBRDocument::initWithEstimate(estimate);
        made->setDocumentTypeCode(ZVBRDocument::Invoice);
        save();
        return made;
    }
    // The document as read through another connection.
    static std::shared_ptr<ZVBRDocument> readIn(DLPObjectContext &other, const QVariant &estimateID)
    {
        const auto estimate = std::dynamic_pointer_cast<GWEstimate>(
            other.objectForEntityNamed(QStringLiteral("Estimate"), estimateID));
        return estimate ? ZVBRDocument::initWithEstimate(estimate) : nullptr;
    }

    // The document as another user reads it now.
    std::shared_ptr<ZVBRDocument> reread(const std::shared_ptr<ZVBRDocument> &document)
    {
        return ZVBRDocument::initWithEstimateID(document->estimateID());
    }

    // A saved document of the type on the sample opportunity, in the warehouse, with one line
    // of the product.
    std::shared_ptr<ZVBRLineItem> lineOfType(int type, const QVariant &warehouseID,
                                             const std::shared_ptr<ZVBRProductService> &product, int units)
    {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Document"));
        estimate->setOpportunity(db->opportunity);
        save();
        auto document = ZVBRDocument::initWithEstimate(estimate);
        document->setDocumentTypeCode(type);
        document->setWarehouseID(warehouseID);
        auto line = ZVBRLineItem::createLineItemForDocument(document, product);
        if (line)
            line->setUnits(Decimal(units));
        save();
        return line;
    }

    QString nextQuoteNumber()
    {
        return ZVBRNumberingManager(&context()).nextNumberForTypeString(QStringLiteral("1"));
    }

    // The numbering configuration rows, as stored.
    static QList<std::shared_ptr<GWConnectorMap>> numberingRows(DLPObjectContext &context)
    {
        return context.objects<GWConnectorMap>(
            QStringLiteral("ConnectorMap"), QStringLiteral("foreignAppName = $app AND foreignEntityType = $type"),
            {{QStringLiteral("app"), QString::fromLatin1(ZVBRNumberingManager::ForeignAppName)},
             {QStringLiteral("type"), QString::fromLatin1(ZVBRNumberingManager::ForeignEntityType)}});
    }

    // Stock control on and the sample product in stock at the default warehouse, whose ID it gives.
    void stockTheSampleProduct(QVariant *warehouseID)
    {
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
        ASSERT_TRUE(plugin->setStockControlEnabled(true));
        const auto warehouse = ZVBRWarehouse::defaultWarehouse();
        ASSERT_TRUE(warehouse && warehouse->warehouseID());
        *warehouseID = *warehouse->warehouseID();
        auto product = ZVBRProductService::initWithProductService(db->product);
        ASSERT_TRUE(product && product->isInventoried());
        product->addStockToWarehouseID(*warehouseID, Decimal(1000));
        ASSERT_TRUE(save());
    }

    int estimateCount() { return int(context().objectsForEntityNamed(QStringLiteral("Estimate")).size()); }
};

// A user's PDF step with the built-in templates only.
bool sendQuote(qint64 estimateID)
{
    QTemporaryDir templates;
    MCReportLocator::sharedReportLocator().setUserTemplatesFolder(templates.path());
    const auto document = ZVBRDocument::initWithEstimateID(estimateID);
    return document && document->createPDFForReportWrapper(nullptr, {}, false);
}

} // namespace

TEST_F(SharedDocuments, UsersChangingDifferentKeysOfOneDocumentAllKeepTheirChanges)
{
    const int Rounds = UserProcesses::rounds(50);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const int user = UserProcesses::userIndex();
        // Opened once, as an editor would be, and saved again and again.
        const auto document = ZVBRDocument::initWithEstimateID(UserProcesses::arguments().constFirst().toLongLong());
        ASSERT_TRUE(document);
        for (int round = 1; round <= Rounds; ++round) {
            document->setCustomAddress(Role::Billing, UserFields[user], QStringLiteral("user %1 round %2").arg(user).arg(round));
            QString error;
            ASSERT_TRUE(me.context().saveChanges(&error)) << error.toStdString();
        }
        return;
    }
    const auto shared = quote();
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), {shared->estimateID().toString()}).failed, 0);
    const auto after = reread(shared);
    for (int user = 0; user < Users; ++user)
        EXPECT_EQ(after->customAddress(Role::Billing, UserFields[user]),
                  QStringLiteral("user %1 round %2").arg(user).arg(Rounds))
            << "user " << user;
    EXPECT_EQ(after->documentTypeCode(), unsigned(ZVBRDocument::Quote));
}

// Each user changes a key of their own in one line's data, saving after every change.
TEST_F(SharedDocuments, UsersChangingDifferentKeysOfOneLineAllKeepTheirChanges)
{
    const int Rounds = UserProcesses::rounds(50);
    auto mark = [](int user, int round) { return QStringLiteral("user %1 round %2").arg(user).arg(round); };
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const int user = UserProcesses::userIndex();
        const auto line = ZVBRLineItem::initWithLineItemID(UserProcesses::arguments().constFirst().toLongLong());
        ASSERT_TRUE(line);
        for (int round = 1; round <= Rounds; ++round) {
            switch (user) {
            case 0: line->setNotes(mark(user, round)); break;
            case 1: line->setDerivedActivityID(mark(user, round)); break;
            case 2: line->setSerialNumberData({mark(user, round)}); break;
            default: line->setLineItemOrder(round); break;
            }
            QString error;
            ASSERT_TRUE(me.context().saveChanges(&error)) << error.toStdString();
        }
        return;
    }
    const auto shared = quote()->lineItems().constFirst();
    const Decimal price = shared->salePrice();
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), {shared->lineItemID().toString()}).failed, 0);
    const auto after = ZVBRLineItem::initWithLineItemID(shared->lineItemID());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->notes(), mark(0, Rounds));
    EXPECT_EQ(after->derivedActivityID(), mark(1, Rounds));
    EXPECT_EQ(after->serialNumberData(), QVariantList{mark(2, Rounds)});
    EXPECT_EQ(after->lineItemOrder(), Rounds);
    EXPECT_EQ(after->salePrice(), price) << "what no user changed stays";
}

// Two users' copies of one line, each read before the other saved: each keeps its change,
// and invoice lines added to the line's list by both are all listed.
TEST_F(SharedDocuments, ASaveOfALineFromAStaleCopyKeepsWhatAnotherUserSavedMeanwhile)
{
    const auto mine = quote()->lineItems().constFirst();
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto theirLine = std::dynamic_pointer_cast<GWLineItem>(
        other->objectForEntityNamed(QStringLiteral("LineItem"), mine->lineItemID()));
    const auto theirs = ZVBRLineItem::initWithLineItem(theirLine);
    ASSERT_TRUE(theirs);

    mine->setNotes(QStringLiteral("Order from Tasman"));
    mine->addToInvoiceLineItemIDs(101);
    ASSERT_TRUE(save());
    theirs->setSerialNumberData({QStringLiteral("SN-1")});
    theirs->addToInvoiceLineItemIDs(202);
    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

    const auto after = ZVBRLineItem::initWithLineItemID(mine->lineItemID());
    EXPECT_EQ(after->notes(), QStringLiteral("Order from Tasman"));
    EXPECT_EQ(after->serialNumberData(), QVariantList{QStringLiteral("SN-1")});
    EXPECT_EQ(after->invoiceLineItemIDs(), (QVariantList{qint64(101), qint64(202)}));

    // One removes an ID while the other adds one: both happen.
    mine->removeFromInvoiceLineItemIDs(202);
    theirs->addToInvoiceLineItemIDs(303);
    ASSERT_TRUE(save());
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(ZVBRLineItem::initWithLineItemID(mine->lineItemID())->invoiceLineItemIDs(),
              (QVariantList{qint64(101), qint64(303)}));

    // Of a key both changed, the later save wins.
    mine->setNotes(QStringLiteral("mine"));
    theirs->setNotes(QStringLiteral("theirs"));
    ASSERT_TRUE(save());
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(ZVBRLineItem::initWithLineItemID(mine->lineItemID())->notes(), QStringLiteral("theirs"));
}

TEST_F(SharedDocuments, ASaveFromAStaleCopyKeepsWhatAnotherUserSavedMeanwhile)
{
    const auto invoice = quote();
    invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
    invoice->setRecipientReferenceNumber(QStringLiteral("PO-1"));
    ASSERT_TRUE(save());

    // B opens the invoice on a connection of their own before A sends it.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto bEstimate = other->objectForEntityNamed(QStringLiteral("Estimate"), invoice->estimateID());
    const auto b = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(bEstimate));
    ASSERT_TRUE(b);

    invoice->setEstimateNumber(QStringLiteral("INV-7"));
    invoice->setStatusString(QStringLiteral("sent"));
    invoice->setRecipientReferenceNumber(QStringLiteral("PO-2"));
    ASSERT_TRUE(save());

    b->setDeliveryReference(QStringLiteral("DEL-9"));
    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

    const auto after = reread(invoice);
    EXPECT_EQ(after->statusString(), QStringLiteral("sent")) << "a sent invoice never reads as a draft again";
    EXPECT_EQ(after->estimateNumber(), QStringLiteral("INV-7"));
    EXPECT_EQ(after->recipientReferenceNumber(), QStringLiteral("PO-2"));
    EXPECT_EQ(after->deliveryReference(), QStringLiteral("DEL-9"));
    EXPECT_EQ(b->deliveryReference(), QStringLiteral("DEL-9"));
    EXPECT_EQ(after->documentTypeCode(), unsigned(ZVBRDocument::Invoice));

    // Of a key both changed, the later save wins.
    b->setRecipientReferenceNumber(QStringLiteral("PO-3"));
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(reread(invoice)->recipientReferenceNumber(), QStringLiteral("PO-3"));
    EXPECT_EQ(reread(invoice)->statusString(), QStringLiteral("sent"));
}

TEST_F(SharedDocuments, UsersSendingQuotesOfOneDealAtOnceNumberThemGapFreeWithOneSummaryLine)
{
    const int Rounds = UserProcesses::rounds(3);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList ids = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round)
            EXPECT_TRUE(sendQuote(ids.at(UserProcesses::userIndex() * Rounds + round).toLongLong()));
        return;
    }
    QStringList ids;
    QList<std::shared_ptr<ZVBRDocument>> quotes;
    for (int i = 0; i < Users * Rounds; ++i) {
        quotes << quote(QStringLiteral("Quote %1").arg(i + 1));
        ids << quotes.last()->estimateID().toString();
    }
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), ids).failed, 0);

    QSet<QString> numbers;
    for (const auto &each : quotes) {
        const auto after = reread(each);
        EXPECT_EQ(after->statusString(), QStringLiteral("sent"));
        numbers.insert(after->estimateNumber());
    }
    QSet<QString> expected;
    for (int n = 1; n <= Users * Rounds; ++n)
        expected.insert(QString::number(n));
    EXPECT_EQ(numbers, expected) << "unique and gap-free";
    EXPECT_EQ(nextQuoteNumber(), QString::number(Users * Rounds + 1));
    EXPECT_EQ(db->opportunity->lineItems().size(), 1) << "one summary line on the deal";
}

// A user killed at each point of the PDF step leaves the quote unsent and unnumbered, and
// the counter where it was.
TEST_F(SharedDocuments, AUserKilledWhileSendingAQuoteUsesUpNoNumber)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        sendQuote(UserProcesses::arguments().constFirst().toLongLong());
        return;
    }
    const auto sent = quote();
    const QStringList ids{sent->estimateID().toString()};
    const int linesBefore = int(db->opportunity->lineItems().size());
    for (const char *point : {"pdf.afterNumber", "pdf.beforeSave", "pdf.beforeCommit"}) {
        QProcessEnvironment crash;
        crash.insert(QStringLiteral("VENDAMO_CRASH_AT"), QString::fromLatin1(point));
        EXPECT_EQ(UserProcesses::run(1, db->storeUrl(), ids, crash).killed, 1) << point;
        const auto after = reread(sent);
        EXPECT_TRUE(after->estimateNumber().isEmpty()) << point;
        EXPECT_NE(after->statusString(), QStringLiteral("sent")) << point;
        EXPECT_FALSE(after->estimate()->estimatePDF()) << point;
        EXPECT_EQ(nextQuoteNumber(), QStringLiteral("1")) << point << ": no number used up";
        EXPECT_EQ(db->opportunity->lineItems().size(), linesBefore) << point;
    }
    ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), ids).failed, 0);
    const auto after = reread(sent);
    EXPECT_EQ(after->estimateNumber(), QStringLiteral("1"));
    EXPECT_EQ(after->statusString(), QStringLiteral("sent"));
    EXPECT_EQ(nextQuoteNumber(), QStringLiteral("2"));
}

// A send that fails after the PDF was put on the document (here: another user deleted the
// document meanwhile) leaves the user's session as it was: nothing of it waits for the next
// save, which would store it or fail again and again.
TEST_F(SharedDocuments, AFailedSendLeavesNothingPendingForTheNextSave)
{
    const auto sent = quote();
    const qint64 files = context().resultCountForEntityNamed(QStringLiteral("FileStorage"));
    const auto linesBefore = db->opportunity->lineItems().size();
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    other->deleteObject(other->objectForEntityNamed(QStringLiteral("Estimate"), sent->estimateID()), true);
    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

    QTemporaryDir templates;
    MCReportLocator::sharedReportLocator().setUserTemplatesFolder(templates.path());
    ScriptedInteraction script;
    script.acknowledge();
    EXPECT_FALSE(sent->createPDFForReportWrapper(nullptr, {}, false));
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("deleted by another user")))
        << script.alerts().first().alert.informativeText.toStdString();
    EXPECT_FALSE(context().hasChanges()) << "nothing of the failed send is pending";
    EXPECT_NE(sent->statusString(), QStringLiteral("sent"));

    // The user's next save stores only what the user does next.
    db->opportunity->setName(QStringLiteral("Renamed after the failed send"));
    ASSERT_TRUE(save());
    EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("FileStorage")), files);
    EXPECT_EQ(db->opportunity->lineItems().size(), linesBefore) << "no summary line of the failed send";
    EXPECT_EQ(nextQuoteNumber(), QStringLiteral("1")) << "no number used up";
}

// Killed at each point of making a quote, a user leaves no estimate, never an empty draft.
TEST_F(SharedDocuments, AUserKilledWhileMakingAQuoteLeavesNoneOfIt)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(
            me.context().objectForEntityNamed(QStringLiteral("Opportunity"), UserProcesses::arguments().constFirst()));
        ASSERT_TRUE(opportunity);
        EXPECT_TRUE(ZVBRDocument::createQuoteForOpportunity(opportunity));
        return;
    }
    const int estimates = estimateCount();
    const QStringList ids{db->opportunity->primaryKeyValue().toString()};
    for (const char *point : {"document.afterEstimate", "document.beforeCommit"}) {
        QProcessEnvironment crash;
        crash.insert(QStringLiteral("VENDAMO_CRASH_AT"), QString::fromLatin1(point));
        EXPECT_EQ(UserProcesses::run(1, db->storeUrl(), ids, crash).killed, 1) << point;
        EXPECT_EQ(estimateCount(), estimates) << point;
    }
    ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), ids).failed, 0);
    ASSERT_EQ(estimateCount(), estimates + 1);
    const auto made = ZVBRDocument::allDocuments();
    bool found = false;
    for (const auto &document : made) {
        if (document->estimate()->opportunity() == db->opportunity && document->statusString() == QStringLiteral("draft")
            && document->documentTypeCode() == unsigned(ZVBRDocument::Quote))
            found = true;
    }
    EXPECT_TRUE(found) << "the quote with its data and parties";
}

// A quote another user process deleted, then "New invoice" from the copy this user still
// holds: a deleted record is never the parent of anything new. The user is told, and no
// invoice (nor an empty draft) is stored.
TEST_F(SharedDocuments, NothingIsMadeFromAQuoteAnotherUserDeleted)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const auto stale = ZVBRDocument::initWithEstimateID(UserProcesses::arguments().constFirst().toLongLong());
        ASSERT_TRUE(stale);
        ASSERT_EQ(stale->lineItems().size(), 1);
        if (UserProcesses::userIndex() == 1) {
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("read")));
            EXPECT_TRUE(stale->deleteDocument());
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("deleted")));
            return;
        }
        ASSERT_TRUE(UserProcesses::meet(QStringLiteral("read")));
        ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("deleted")));
        EXPECT_FALSE(ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, stale->opportunity(), stale));
        EXPECT_EQ(me.alertsContaining(QStringLiteral("deleted by another user")), 1)
            << me.alerts().join(QLatin1Char('\n')).toStdString();
        return;
    }
    const auto made = quote();
    const int estimates = estimateCount();
    ASSERT_EQ(UserProcesses::run(2, db->storeUrl(), {made->estimateID().toString()}).failed, 0);
    EXPECT_EQ(estimateCount(), estimates - 1) << "the quote gone, no invoice made from it";
}

// Users numbering the first documents of a new database at once make one numbering row
// between them, whoever comes first; the others use it.
TEST_F(SharedDocuments, UsersNumberingTheFirstDocumentsOfANewDatabaseAtOnceMakeOneNumberingRow)
{
    const int Rounds = UserProcesses::rounds(20);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        for (int round = 0; round < Rounds; ++round) {
            // The database made new again: no numbering row.
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("clear-%1").arg(round)));
            if (UserProcesses::userIndex() == 0) {
                for (const auto &row : numberingRows(me.context()))
                    me.context().deleteObject(row, true);
                QString error;
                ASSERT_TRUE(me.context().saveChanges(&error)) << error.toStdString();
            }
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("number-%1").arg(round)));
            ZVBRNumberingManager numbering(&me.context());
            EXPECT_EQ(numbering.nextNumberForTypeString(QStringLiteral("1")), QStringLiteral("1"));
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("count-%1").arg(round)));
            EXPECT_EQ(numberingRows(me.context()).size(), 1) << "round " << round + 1;
        }
        return;
    }
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);
    EXPECT_EQ(numberingRows(context()).size(), 1);
}

// Users delivering on one invoice line at once, each from a copy read before the others
// delivered: the stock moves once, by the line's units.
TEST_F(SharedDocuments, UsersDeliveringOnOneLineAtOnceMoveItsStockOnce)
{
    const int Rounds = UserProcesses::rounds(20);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        for (int round = 0; round < Rounds; ++round) {
            const auto line = ZVBRLineItem::initWithLineItemID(UserProcesses::arguments().at(round).toLongLong());
            ASSERT_TRUE(line);
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("deliver-%1").arg(round)));
            EXPECT_TRUE(line->setFulfilledQuantity(Decimal(4)));
        }
        return;
    }
    QVariant warehouseID;
    ASSERT_NO_FATAL_FAILURE(stockTheSampleProduct(&warehouseID));
    const auto product = ZVBRProductService::initWithProductService(db->product);
    const Decimal before = product->stockQuantityAtWarehouseID(warehouseID);
    QStringList lines;
    for (int round = 0; round < Rounds; ++round) {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Invoice %1").arg(round + 1));
        estimate->setOpportunity(db->opportunity);
        save();
        auto invoice = ZVBRDocument::initWithEstimate(estimate);
        invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
        invoice->setWarehouseID(warehouseID);
        auto line = ZVBRLineItem::createLineItemForDocument(invoice, product);
        ASSERT_TRUE(line);
        line->setUnits(Decimal(4));
        save();
        lines << line->lineItemID().toString();
    }
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), lines).failed, 0);

    for (const QString &id : lines)
        EXPECT_EQ(ZVBRLineItem::initWithLineItemID(id.toLongLong())->fulfilledQuantity(), Decimal(4)) << "line " << id.toStdString();
    EXPECT_EQ(ZVBRProductService::initWithProductService(db->product)->stockQuantityAtWarehouseID(warehouseID),
              before - Decimal(4 * Rounds))
        << "each line's stock moved once";
}

// One user deleting invoices, or their lines, while another delivers on those lines at the
// same moment: a delivery that is made keeps its invoice and its line, and what was deleted
// had nothing delivered.
TEST_F(SharedDocuments, AnInvoiceOrItsLineIsNotDeletedWhileAnotherUserDeliversOnIt)
{
    const int Rounds = UserProcesses::rounds(50);
    const QString DeleteInvoice = QStringLiteral("invoice");
    const QString DeleteLine = QStringLiteral("line");
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList args = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round) {
            const QStringList ids = args.at(round).split(QLatin1Char('/'));
            // Both read the invoice before either acts.
            const auto invoice = ZVBRDocument::initWithEstimateID(ids.at(0).toLongLong());
            const auto line = ZVBRLineItem::initWithLineItemID(ids.at(1).toLongLong());
            ASSERT_TRUE(invoice && line);
            ASSERT_FALSE(invoice->hasFulfilledLineItems());
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("round-%1").arg(round)));
            // Either user may come first and the other be refused: what is stored is checked below.
            if (UserProcesses::userIndex() == 0 && ids.at(2) == DeleteInvoice)
                (void)invoice->deleteDocument();
            else if (UserProcesses::userIndex() == 0)
                (void)line->deleteLineItem();
            else
                line->setFulfilledQuantity(Decimal(4));
        }
        return;
    }
    QVariant warehouseID;
    ASSERT_NO_FATAL_FAILURE(stockTheSampleProduct(&warehouseID));
    const auto product = ZVBRProductService::initWithProductService(db->product);
    const Decimal before = product->stockQuantityAtWarehouseID(warehouseID);

    QStringList rounds;
    for (int round = 0; round < Rounds; ++round) {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Invoice %1").arg(round + 1));
        save();
        const auto invoice = ZVBRDocument::initWithEstimate(estimate);
        invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
        invoice->setWarehouseID(warehouseID);
        auto line = ZVBRLineItem::createLineItemForDocument(invoice, product);
        ASSERT_TRUE(line);
        line->setUnits(Decimal(4));
        ASSERT_TRUE(save());
        rounds << QStringLiteral("%1/%2/%3").arg(invoice->estimateID().toString(), line->lineItemID().toString(),
                                                 round % 2 ? DeleteLine : DeleteInvoice);
    }
    ASSERT_EQ(UserProcesses::run(2, db->storeUrl(), rounds).failed, 0);

    // What the database holds now, as a new user reads it.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    Decimal delivered;
    for (const QString &round : rounds) {
        const QStringList ids = round.split(QLatin1Char('/'));
        SCOPED_TRACE(round.toStdString());
        const auto estimate = std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), ids.at(0).toLongLong()));
        const auto line = other->objectForEntityNamed(QStringLiteral("LineItem"), ids.at(1).toLongLong());
        if (!estimate || !line) {
            EXPECT_FALSE(line) << "a deleted invoice takes its line";
            continue;
        }
        delivered += ZVBRLineItem::initWithLineItem(std::dynamic_pointer_cast<GWLineItem>(line))->storedFulfilledQuantity();
    }
    EXPECT_EQ(ZVBRProductService::initWithProductService(db->product)->stockQuantityAtWarehouseID(warehouseID),
              before - delivered)
        << "the stock moved by what the invoices kept say was delivered";
}

// Users delivering and receiving on different lines of one product at once, each having read
// the product's stock before the others moved it: every line's move counts.
TEST_F(SharedDocuments, UsersMovingStockOfOneProductOnDifferentLinesAtOnceKeepEveryMove)
{
    const int Rounds = UserProcesses::rounds(10);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList ids = UserProcesses::arguments();
        for (int round = 0; round < Rounds; ++round) {
            const auto line = ZVBRLineItem::initWithLineItemID(ids.at(round * Users + UserProcesses::userIndex()).toLongLong());
            ASSERT_TRUE(line);
            // The stock as a list shows it, read before the others deliver.
            const auto product = line->productService();
            ASSERT_TRUE(product);
            product->totalStockQuantity();
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("move-%1").arg(round)));
            EXPECT_TRUE(line->setFulfilledQuantity(Decimal(4)));
        }
        return;
    }
    QVariant warehouseID;
    ASSERT_NO_FATAL_FAILURE(stockTheSampleProduct(&warehouseID));
    auto product = ZVBRProductService::initWithProductService(db->product);
    product->setUnitConversionValue(Decimal(3));
    ASSERT_TRUE(save());
    const Decimal before = product->stockQuantityAtWarehouseID(warehouseID);
    Decimal expected = before;
    QStringList lines;
    for (int round = 0; round < Rounds; ++round) {
        for (int user = 0; user < Users; ++user) {
            // Even users deliver on invoices, odd ones receive on supplier orders.
            const bool receives = user % 2 == 1;
            auto line = lineOfType(receives ? ZVBRDocument::SupplierOrder : ZVBRDocument::Invoice, warehouseID, product, 4);
            ASSERT_TRUE(line);
            lines << line->lineItemID().toString();
            expected += receives ? Decimal(4 * 3) : Decimal(-4);
        }
    }
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), lines).failed, 0);

    EXPECT_EQ(ZVBRProductService::initWithProductService(db->product)->stockQuantityAtWarehouseID(warehouseID),
              expected)
        << "every delivery and receipt moved the stock";
}

// A user working on a product from a copy read before another user delivered some of it
// (its editor open): what the user does is kept, and so is the delivery.
TEST_F(SharedDocuments, WorkOnAProductFromAStaleCopyKeepsAnotherUsersStockMove)
{
    enum Action { EditAField, WriteOffStock };
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList ids = UserProcesses::arguments();
        const QString round = ids.at(3);
        if (UserProcesses::userIndex() == 0) {
            const auto product = ZVBRProductService::initWithProductServiceID(ids.at(0).toLongLong());
            ASSERT_TRUE(product);
            product->totalStockQuantity();
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("read-") + round));
            ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("delivered-") + round));
            if (ids.at(2).toInt() == EditAField) {
                product->setBuyingUnit(QStringLiteral("box"));
                QString error;
                EXPECT_TRUE(me.context().saveChanges(&error)) << error.toStdString();
            } else {
                EXPECT_TRUE(ZVBRStockAdjustment::moveStock(product, ZVBRWarehouse::defaultWarehouse(), nullptr,
                                                           Decimal(10), QStringLiteral("Write off")));
            }
        } else {
            ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("read-") + round));
            const auto line = ZVBRLineItem::initWithLineItemID(ids.at(1).toLongLong());
            ASSERT_TRUE(line);
            EXPECT_TRUE(line->setFulfilledQuantity(Decimal(4)));
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("delivered-") + round));
        }
        return;
    }
    QVariant warehouseID;
    ASSERT_NO_FATAL_FAILURE(stockTheSampleProduct(&warehouseID));
    const auto product = ZVBRProductService::initWithProductService(db->product);
    struct Case
    {
        Action action;
        Decimal userMoved;
    };
    int round = 0;
    for (const Case &c : {Case {EditAField, Decimal(0)}, Case {WriteOffStock, Decimal(-10)}}) {
        SCOPED_TRACE(int(c.action));
        const Decimal before = ZVBRProductService::initWithProductService(db->product)->stockQuantityAtWarehouseID(warehouseID);
        auto line = lineOfType(ZVBRDocument::Invoice, warehouseID, product, 4);
        ASSERT_TRUE(line);
        ASSERT_EQ(UserProcesses::run(2, db->storeUrl(),
                                     {product->productServiceID().toString(), line->lineItemID().toString(),
                                      QString::number(c.action), QString::number(++round)})
                      .failed,
                  0);

        const auto stored = ZVBRProductService::initWithProductService(db->product);
        if (c.action == EditAField) {
            EXPECT_EQ(stored->buyingUnit(), QStringLiteral("box"));
        }
        EXPECT_EQ(stored->stockQuantityAtWarehouseID(warehouseID), before - Decimal(4) + c.userMoved)
            << "the delivery is kept";
    }
}

// A user moving a delivered line to another warehouse from a copy read before another user
// moved it: the stock leaves the warehouse the line is in now, and every warehouse's figure
// matches where the line's delivery stands.
TEST_F(SharedDocuments, AWarehouseChangeFromAStaleCopyMovesTheStockFromWhereItIsNow)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList ids = UserProcesses::arguments();
        const auto line = ZVBRLineItem::initWithLineItemID(ids.at(0).toLongLong());
        ASSERT_TRUE(line);
        line->warehouseID();
        if (UserProcesses::userIndex() == 0) {
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("read-") + ids.at(4)));
            ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("moved-") + ids.at(4)));
            EXPECT_TRUE(line->setWarehouseID(ids.at(3).toLongLong()));
        } else {
            ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("read-") + ids.at(4)));
            EXPECT_TRUE(line->setWarehouseID(ids.at(2).toLongLong()));
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("moved-") + ids.at(4)));
        }
        return;
    }
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    QList<QVariant> warehouses {*ZVBRWarehouse::defaultWarehouse()->warehouseID()};
    for (const QString &name : {QStringLiteral("North"), QStringLiteral("South")}) {
        auto warehouse = std::make_shared<ZVBRWarehouse>();
        warehouse->setName(name);
        ASSERT_TRUE(warehouse->saveChanges());
        warehouses << *warehouse->warehouseID();
    }
    auto product = ZVBRProductService::initWithProductService(db->product);
    ASSERT_TRUE(product && product->isInventoried());
    product->setUnitConversionValue(Decimal(3));
    for (const QVariant &warehouse : warehouses)
        product->addStockToWarehouseID(warehouse, Decimal(100));
    ASSERT_TRUE(save());
    struct Case
    {
        int type;
        Decimal moved; // stock the line's 5 fulfilled units stand for
    };
    for (const Case &c : {Case {ZVBRDocument::Invoice, Decimal(-5)}, Case {ZVBRDocument::SupplierOrder, Decimal(15)}}) {
        SCOPED_TRACE(c.type);
        const auto before = ZVBRProductService::initWithProductService(db->product);
        QList<Decimal> levels;
        for (const QVariant &warehouse : warehouses)
            levels << before->stockQuantityAtWarehouseID(warehouse);
        auto line = lineOfType(c.type, warehouses.at(0), product, 5);
        ASSERT_TRUE(line);
        ASSERT_TRUE(line->setFulfilledQuantity(Decimal(5)));
        ASSERT_EQ(UserProcesses::run(2, db->storeUrl(),
                                     {line->lineItemID().toString(), warehouses.at(0).toString(),
                                      warehouses.at(1).toString(), warehouses.at(2).toString(), QString::number(c.type)})
                      .failed,
                  0);

        EXPECT_EQ(ZVBRLineItem::initWithLineItemID(line->lineItemID())->warehouseID(), warehouses.at(2));
        const auto after = ZVBRProductService::initWithProductService(db->product);
        EXPECT_EQ(after->stockQuantityAtWarehouseID(warehouses.at(0)), levels.at(0)) << "delivered from there no more";
        EXPECT_EQ(after->stockQuantityAtWarehouseID(warehouses.at(1)), levels.at(1)) << "passed through only";
        EXPECT_EQ(after->stockQuantityAtWarehouseID(warehouses.at(2)), levels.at(2) + c.moved) << "where the line is";
    }
}

// This user's copy of an invoice line read before another user changed it: a delivery is made
// from the warehouse the line is in now, and moving the line asks about the stock delivered
// meanwhile. Case 1: 5 delivered from the first warehouse; the other user moves the line to
// North (the 5 go back); this user sets 7 delivered: 7 leave North, none the first warehouse.
// Case 2: nothing delivered in this copy; the other user delivers 5; this user moves the line
// to North: asked first, and the 5 move with the line.
TEST_F(SharedDocuments, StockMovesFromAStaleCopyOfALineFollowWhatAnotherUserStoredMeanwhile)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList ids = UserProcesses::arguments();
        const auto line = ZVBRLineItem::initWithLineItemID(ids.at(0).toLongLong());
        ASSERT_TRUE(line);
        if (ids.at(2) == QLatin1String("move"))
            EXPECT_TRUE(line->setWarehouseID(ids.at(1).toLongLong()));
        else
            EXPECT_TRUE(line->setFulfilledQuantity(Decimal(5)));
        return;
    }
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    const QVariant first = *ZVBRWarehouse::defaultWarehouse()->warehouseID();
    auto north = std::make_shared<ZVBRWarehouse>();
    north->setName(QStringLiteral("North"));
    ASSERT_TRUE(north->saveChanges());
    const QVariant northID = *north->warehouseID();
    auto product = ZVBRProductService::initWithProductService(db->product);
    ASSERT_TRUE(product && product->isInventoried());
    const auto stockAt = [&](const QVariant &warehouse) {
        return ZVBRProductService::initWithProductService(db->product)->stockQuantityAtWarehouseID(warehouse);
    };

    {
        SCOPED_TRACE("delivered more from a copy read before the line moved");
        product->setStockData({});
        product->addStockToWarehouseID(first, Decimal(100));
        product->addStockToWarehouseID(northID, Decimal(100));
        ASSERT_TRUE(save());
        auto line = lineOfType(ZVBRDocument::Invoice, first, product, 10);
        ASSERT_TRUE(line);
        ASSERT_TRUE(line->setFulfilledQuantity(Decimal(5)));
        ASSERT_EQ(stockAt(first), Decimal(95));
        ASSERT_EQ(UserProcesses::run(1, db->storeUrl(),
                                     {line->lineItemID().toString(), northID.toString(), QStringLiteral("move")})
                      .failed,
                  0);
        ASSERT_TRUE(line->setFulfilledQuantity(Decimal(7)));
        EXPECT_EQ(stockAt(first), Decimal(100)) << "the 5 came back; nothing more left from there";
        EXPECT_EQ(stockAt(northID), Decimal(93));
        const auto stored = ZVBRLineItem::initWithLineItemID(line->lineItemID());
        EXPECT_EQ(stored->warehouseID(), northID);
        EXPECT_EQ(stored->fulfilledQuantity(), Decimal(7));
    }
    {
        SCOPED_TRACE("moved from a copy read before another user delivered");
        product = ZVBRProductService::initWithProductService(db->product);
        product->setStockData({});
        product->addStockToWarehouseID(first, Decimal(100));
        product->addStockToWarehouseID(northID, Decimal(100));
        ASSERT_TRUE(save());
        auto line = lineOfType(ZVBRDocument::Invoice, first, product, 10);
        ASSERT_TRUE(line);
        ASSERT_EQ(line->warehouseID(), first);
        ASSERT_EQ(UserProcesses::run(1, db->storeUrl(),
                                     {line->lineItemID().toString(), first.toString(), QStringLiteral("deliver")})
                      .failed,
                  0);
        ASSERT_EQ(stockAt(first), Decimal(95));
        ScriptedInteraction script;
        script.pressButton(0);
        EXPECT_TRUE(line->setWarehouseID(northID));
        ASSERT_EQ(script.alerts().size(), 1) << "asked about the stock delivered meanwhile";
        EXPECT_TRUE(script.alerts().first().alert.informativeText.startsWith(
            QStringLiteral("Existing fulfilled stock")));
        EXPECT_EQ(stockAt(first), Decimal(100));
        EXPECT_EQ(stockAt(northID), Decimal(95));
    }
}

// Another user's list reads a new document's name and due date before its user has given
// them: the defaults it shows are only read, never written over the name and due date the
// document's user saved meanwhile, nor stored by that user's unrelated save.
TEST_F(SharedDocuments, DefaultsAnotherUserReadFirstDoNotReplaceWhatTheDocumentsUserSaved)
{
    const auto mine = bareInvoice();

    // B's list shows the new invoice as it reads: its default name and due date.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto theirs = readIn(*other, mine->estimateID());
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->name().startsWith(QStringLiteral("Invoice")));
    EXPECT_TRUE(theirs->dueDate().isValid());

    // A names the invoice and gives it a due date; then B saves something of their own.
    const QDateTime due(QDate(2031, 3, 15), QTime(12, 0), QTimeZone::utc());
    mine->setName(QStringLiteral("Kitchen refit"));
    mine->setDueDate(due);
    ASSERT_TRUE(save());
    theirs->setDeliveryReference(QStringLiteral("DEL-4"));
    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

    auto third = db->openAnotherContext();
    ASSERT_TRUE(third);
    const auto stored = std::dynamic_pointer_cast<GWEstimate>(
        third->objectForEntityNamed(QStringLiteral("Estimate"), mine->estimateID()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), QStringLiteral("Kitchen refit"));
    EXPECT_EQ(stored->dueDate(), CalendarDay::storedDay(due));
    EXPECT_EQ(ZVBRDocument::initWithEstimate(stored)->deliveryReference(), QStringLiteral("DEL-4"));

    // A default read where nothing is stored yet is only read: the reader's unrelated save
    // stores none of it.
    auto fresh = context().create<GWEstimate>(QStringLiteral("Estimate"));
    ASSERT_TRUE(save());
    const auto unnamed = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(
        other->objectForEntityNamed(QStringLiteral("Estimate"), fresh->estimateID())));
    EXPECT_FALSE(unnamed->name().isEmpty());
    EXPECT_TRUE(unnamed->dueDate().isValid());
    theirs->setDeliveryReference(QStringLiteral("DEL-5"));
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    const auto kept = std::dynamic_pointer_cast<GWEstimate>(
        third->objectForEntityNamed(QStringLiteral("Estimate"), fresh->estimateID()));
    EXPECT_TRUE(kept->name().isEmpty());
    EXPECT_FALSE(kept->dueDate().isValid());
}

// A party a reader takes from the job (the customer, the billing or shipping party) is stored
// by the reader's write of the document only where the document has none stored: a party the document's user
// chose meanwhile stays, in each role.
TEST_F(SharedDocuments, PartiesAnotherUserTookFromTheJobDoNotReplaceThoseTheDocumentsUserChose)
{
    setZvbrPrimaryContact(*db->opportunity, db->organization);
    setZvbrBillingContact(*db->opportunity, db->organization);
    setZvbrShippingContact(*db->opportunity, db->organization);
    ASSERT_TRUE(save());
    using Getter = std::shared_ptr<DLPObject> (ZVBRDocument::*)();
    using Setter = void (ZVBRDocument::*)(const std::shared_ptr<DLPObject> &);
    const struct
    {
        const char *role;
        Getter get;
        Setter set;
        const char *key;
    } roles[] = {
        {"customer", &ZVBRDocument::primaryContact, &ZVBRDocument::setPrimaryContact, "primaryContactStringID"},
        {"billing", &ZVBRDocument::billingContact, &ZVBRDocument::setBillingContact, "billingContactStringID"},
        {"shipping", &ZVBRDocument::shippingContact, &ZVBRDocument::setShippingContact, "shippingContactStringID"},
    };
    for (const auto &role : roles) {
        SCOPED_TRACE(role.role);
        const auto mine = bareInvoice();

        // B reads the party: the job's, as nothing is stored yet.
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        const auto theirs = readIn(*other, mine->estimateID());
        ASSERT_TRUE(theirs);
        const auto taken = ((*theirs).*role.get)();
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->stringReferenceIdentifier(), db->organization->stringReferenceIdentifier());

        // A chooses the person; then B saves something of their own.
        ((*mine).*role.set)(db->person);
        ASSERT_TRUE(save());
        theirs->setDeliveryReference(QStringLiteral("DEL-7"));
        QString error;
        ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

        auto third = db->openAnotherContext();
        ASSERT_TRUE(third);
        const auto stored = readIn(*third, mine->estimateID());
        ASSERT_TRUE(stored);
        const auto party = ((*stored).*role.get)();
        ASSERT_TRUE(party);
        EXPECT_EQ(party->stringReferenceIdentifier(), db->person->stringReferenceIdentifier());
        EXPECT_EQ(stored->deliveryReference(), QStringLiteral("DEL-7"));

        // Where nothing is stored, reading stores nothing, not even with an unrelated save;
        // the reader's own write of the document stores the job's party it showed.
        const auto fresh = bareInvoice();
        const auto unset = readIn(*other, fresh->estimateID());
        ASSERT_TRUE(((*unset).*role.get)());
        EXPECT_FALSE(other->hasChanges()) << "reading leaves nothing to save";
        db->opportunity->setName(QStringLiteral("Kitchen refit, %1").arg(QLatin1String(role.role)));
        ASSERT_TRUE(save());
        EXPECT_FALSE(readIn(*db->openAnotherContext(), fresh->estimateID())
                         ->objectData()
                         .contains(QString::fromLatin1(role.key)));
        unset->setDeliveryReference(QStringLiteral("DEL-8"));
        ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
        const auto kept = readIn(*db->openAnotherContext(), fresh->estimateID());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->objectData().value(QString::fromLatin1(role.key)).toString(),
                  db->organization->stringReferenceIdentifier());
        EXPECT_EQ(kept->deliveryReference(), QStringLiteral("DEL-8"));
    }
}
