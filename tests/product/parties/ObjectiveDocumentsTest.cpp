/*
 * Checks how an objective over the sample project and opportunity lists its documents: which
 * belong, how they split by type, how date bounds filter them, and which quotes count as won.
 * SetUp adds an invoice whose estimate is linked to the opportunity, and a supplier order whose
 * estimate is not linked but whose document is tied to the opportunity afterwards. The document()
 * builder names each estimate "Document" plus its type code, so the expected "Document 2" is the
 * invoice type and "Document 5" the supplier order type. The free zvbr* functions over the
 * opportunity and the project are compared with the objective's methods.
 */
#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWProject+ZVBR.h"
#include "GWProject.h"
#include "ZVBRDocument.h"
#include "ZVBRObjective.h"

namespace {

// Day d of one fixed month at noon UTC, so a test picks a creation date by its day number alone.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 5, d), QTime(12, 0), Qt::UTC);
}

class ObjectiveDocumentsTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // The sample quote was made on 1 March.
        invoice = document(ZVBRDocument::Invoice, day(10), "draft", true);
        // The supplier order is dated before the invoice and its estimate is not linked. It
        // reaches the opportunity only through the document's own setOpportunity and the save that
        // follows.
        supplierOrder = document(ZVBRDocument::SupplierOrder, day(5), "draft", false);
        supplierOrder->setOpportunity(db->opportunity);
        save();
    }

    // Only when linked is the estimate tied to the sample opportunity. The status string is stored
    // on the document, and it is saved twice, before and after wrapping.
    std::shared_ptr<ZVBRDocument> document(unsigned type, const QDateTime &created, const char *status, bool linked)
    {
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Document %1").arg(type));
        estimate->setCreateDate(created);
        if (linked)
            estimate->setOpportunity(db->opportunity);
        save();
        auto made = ZVBRDocument::initWithEstimate(estimate);
        made->setDocumentTypeCode(type);
        made->setStatusString(QString::fromLatin1(status));
        save();
        return made;
    }

    // Turns documents into their estimate names, so list order is part of each comparison.
    static QStringList names(const QList<std::shared_ptr<ZVBRDocument>> &documents)
    {
        QStringList list;
        for (const auto &d : documents)
            list << d->nativeEstimate()->name();
        return list;
    }

    std::shared_ptr<ZVBRDocument> invoice;
    std::shared_ptr<ZVBRDocument> supplierOrder;
};

} // namespace

TEST_F(ObjectiveDocumentsTest, DocumentsIncludeSupplierOrdersMadeForTheOpportunity)
{
    auto objective = ZVBRObjective::initForProject(db->project);
    // Listed by creation date: the sample quote first, then the supplier order on day 5, then the
    // invoice on day 10.
    EXPECT_EQ(names(objective->documents()), QStringList({"Quote for kitchen", "Document 5", "Document 2"}));
    EXPECT_EQ(objective->documentCount(), 3);
    // The count over the opportunity sees only estimates linked to it, so the supplier order is
    // missed, yet the opportunity's document list still matches the objective's three.
    EXPECT_EQ(zvbrDocumentCount(*db->opportunity), 2) << "the opportunity's host estimates only";
    EXPECT_EQ(zvbrDocumentCount(*db->project), 2);
    EXPECT_EQ(names(zvbrDocuments(*db->opportunity)), names(objective->documents()));

    EXPECT_EQ(names(objective->quotes()), QStringList({"Quote for kitchen"}));
    EXPECT_EQ(names(objective->invoices()), QStringList({"Document 2"}));
    EXPECT_EQ(names(objective->supplierOrders()), QStringList({"Document 5"}));
    EXPECT_EQ(names(zvbrInvoices(*db->project)), QStringList({"Document 2"}));
    EXPECT_EQ(names(zvbrSupplierOrders(*db->opportunity)), QStringList({"Document 5"}));
}

TEST_F(ObjectiveDocumentsTest, DatesFilterOnlyWhenBothAreGivenAndIncludeTheBounds)
{
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    // A second invoice, also named "Document 2", is added on day 20 with status "sent"; the first
    // invoice is a draft.
    document(ZVBRDocument::Invoice, day(20), "sent", true);
    const struct
    {
        const char *name;
        QDateTime start, end;
        QStringList expected;
    } cases[] = {
        {"no dates", {}, {}, {"Document 2", "Document 2"}},
        {"start only", day(15), {}, {"Document 2", "Document 2"}},
        {"end only", {}, day(15), {"Document 2", "Document 2"}},
        {"both, exact bounds", day(10), day(20), {"Document 2", "Document 2"}},
        {"both, first only", day(10), day(19), {"Document 2"}},
        {"both, none between", day(11), day(19), {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(names(objective->documentsForDocumentType(ZVBRDocument::Invoice, c.start, c.end, true)), c.expected)
            << c.name;
        // Passing false as the last argument lists the same documents, so the draft invoice is
        // never dropped here.
        EXPECT_EQ(names(objective->documentsForDocumentType(ZVBRDocument::Invoice, c.start, c.end, false)), c.expected)
            << c.name << ": drafts are listed either way";
    }
}

TEST_F(ObjectiveDocumentsTest, WonQuotesNeedTheExactStatus)
{
    // Only status "won" on a quote counts: "Won" differs in case, and the "won" invoice is not a
    // quote. The opportunity and the project give the same single won quote.
    document(ZVBRDocument::Quote, day(2), "won", true);
    document(ZVBRDocument::Quote, day(3), "Won", true);
    document(ZVBRDocument::Invoice, day(4), "won", true);
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    EXPECT_EQ(objective->wonQuotes().size(), 1);
    EXPECT_EQ(zvbrWonQuotes(*db->opportunity).size(), 1);
    EXPECT_EQ(zvbrWonQuotes(*db->project).size(), 1);
}

TEST_F(ObjectiveDocumentsTest, ProjectWithoutOpportunityHasNoDocumentsAndMakesNoOpportunity)
{
    // A saved project with no opportunity lists nothing, and reading its documents does not create
    // an opportunity for it.
    auto project = context().create<GWProject>(QStringLiteral("Project"));
    save();
    EXPECT_EQ(zvbrDocumentCount(*project), 0);
    EXPECT_TRUE(zvbrDocuments(*project).isEmpty());
    EXPECT_TRUE(zvbrInvoices(*project).isEmpty());
    EXPECT_FALSE(project->opportunity());
}

TEST_F(ObjectiveDocumentsTest, ObjectiveAnswersByKey)
{
    auto objective = ZVBRObjective::initForProject(db->project);
    // Key-value reads match the typed getters: counts come back as qint64, "@count" works through
    // a key path, an unset client order number is an empty string, and warehouseID and unknown
    // keys give an invalid QVariant.
    EXPECT_EQ(objective->valueForKey("name"), "Kitchen refit works");
    EXPECT_EQ(objective->valueForKey("documentCount"), QVariant(qint64(3)));
    EXPECT_EQ(KVC::valueForKeyPath(KVC::wrap(objective), "invoices.@count"), QVariant(qint64(1)));
    EXPECT_EQ(objective->valueForKey("currencyCode"), "AUD");
    EXPECT_EQ(objective->valueForKey("clientOrderNumber"), "");
    EXPECT_FALSE(objective->valueForKey("warehouseID").isValid()) << "stock control off";
    EXPECT_EQ(KVC::unwrap<DLPObject>(objective->valueForKey("model")), db->project);
    EXPECT_FALSE(objective->valueForKey("noSuchKey").isValid());
}
