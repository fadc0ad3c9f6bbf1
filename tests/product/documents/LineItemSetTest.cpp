/*
 * Checks that line item sets are stored and used correctly. A set is a named list of saved line
 * components kept in the user defaults under ZVBRLineItemSetData. Sets must number themselves,
 * list in display order, delete cleanly and add their lines to a document with the values they
 * were saved with. The fixture fixes exchange rates against the primary AUD so that a set saved in
 * one currency can be added to documents in others. storedSet writes a set under a chosen ID, and
 * documentIn makes a quote in a given currency.
 */
#include "DocumentModelFixture.h"

#include "GWEstimate.h"
#include "MCUserDefaults.h"
#include "ZVBRLineItemSet.h"

namespace {

using Doc = ZVBRDocument;

class LineItemSetTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        // Rates count units of the currency per primary unit: 30 USD at 2 is 15 AUD, which is 22.5
        // NZD at 1.5.
        useRate("USD", "2");
        useRate("NZD", "1.5");
        useRate("EUR", "0.5");
    }
    // A display order of zero is left unset, so the stored set carries no displayOrder of its own;
    // the save is checked, but the set is returned either way.
    std::shared_ptr<ZVBRLineItemSet> storedSet(qint64 id, const char *name, qint64 displayOrder = 0)
    {
        auto set = std::make_shared<ZVBRLineItemSet>();
        set->setLineItemSetID(id);
        set->setName(QString::fromLatin1(name));
        if (displayOrder)
            set->setDisplayOrder(displayOrder);
        EXPECT_TRUE(set->saveChanges());
        return set;
    }
    // The quote is only in the requested currency if setCurrencyCode accepts the code, hence the
    // check.
    std::shared_ptr<Doc> documentIn(const char *currency)
    {
        auto document = documentOfType(Doc::Quote);
        EXPECT_TRUE(document->setCurrencyCode(QString::fromLatin1(currency)));
        return document;
    }
};

} // namespace

// The next ID is one more than the highest stored ID, or 0 when none is stored. With 0, 1 and 5
// stored it is 6. Deleting 1 leaves it at 6, and deleting 5 drops it to 1, since 0 is then the
// highest.
TEST_F(LineItemSetTest, IDsNeverReuseAnythingBelowTheHighest)
{
    EXPECT_EQ(ZVBRLineItemSet::nextLineItemSetID(), 0);
    auto first = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Kitchen"), {});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lineItemSetID(), 0);
    auto second = storedSet(1, "Bathroom");
    auto fifth = storedSet(5, "Laundry");
    EXPECT_EQ(ZVBRLineItemSet::nextLineItemSetID(), 6);
    EXPECT_TRUE(second->deleteObject());
    EXPECT_EQ(ZVBRLineItemSet::nextLineItemSetID(), 6) << "a gap below the highest stays unused";
    EXPECT_TRUE(fifth->deleteObject());
    EXPECT_EQ(ZVBRLineItemSet::nextLineItemSetID(), 1) << "the highest left counts";
    // A set that was never given an ID has nothing to delete and reports failure; afterwards only
    // the first set remains.
    EXPECT_FALSE(ZVBRLineItemSet().deleteObject()) << "a set without ID";
    EXPECT_EQ(ZVBRLineItemSet::lineItemSets().size(), 1);
}

// A null ID gives no set, but an unknown ID gives an empty set rather than none. Lookup also
// accepts the ID as text. Listing sorts by display order, not ID: ID 1 at order 2 comes before ID
// 0 at order 9. Deleting removes the user-defaults entry keyed by the ID's text.
TEST_F(LineItemSetTest, LookUpListAndDelete)
{
    EXPECT_EQ(ZVBRLineItemSet::initForLineItemSetID(QVariant()), nullptr);
    auto missing = ZVBRLineItemSet::initForLineItemSetID(QVariant(qint64(42)));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->name().isNull());
    EXPECT_TRUE(missing->componentData().isEmpty());

    storedSet(0, "Late", 9);
    storedSet(1, "Early", 2);
    auto found = ZVBRLineItemSet::lineItemSetWithID(QStringLiteral("1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name(), "Early");
    const auto sets = ZVBRLineItemSet::lineItemSets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets.at(0)->name(), "Early");
    EXPECT_EQ(sets.at(1)->name(), "Late");
    EXPECT_TRUE(found->deleteObject());
    EXPECT_EQ(ZVBRLineItemSet::lineItemSets().size(), 1);
    EXPECT_FALSE(db->context().userDefaults().dictionaryForKey("ZVBRLineItemSetData").contains("1"));
}

// A set made from a saved quote keeps each line's product, text, units, cost, price, discount and
// total. Adding it to another quote in the same currency recreates those lines in their original
// order.
TEST_F(LineItemSetTest, SavedLinesComeBackInTheSameOrder)
{
    auto source = documentIn("AUD");
    auto widget = productLine(source, "4");
    widget->setMarkup(D("0.5"));
    widget->setDiscount(D("10"));
    widget->setNotes(QStringLiteral("top shelf"));
    auto custom = customLine(source, "25", "2");
    custom->setName(QStringLiteral("Delivery"));
    custom->setDetails(QStringLiteral("Same day"));
    ASSERT_TRUE(save());

    auto set = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Standard"), source->lineItems());
    ASSERT_TRUE(set);
    const QVariantList components = ZVBRLineItemSet::lineItemSetWithID(QVariant::fromValue(*set->lineItemSetID()))->componentData();
    ASSERT_EQ(components.size(), 2);
    EXPECT_FALSE(components.at(1).toMap().contains("productServiceID")) << "a custom line names no product";
    EXPECT_FALSE(set->objectData().contains("displayOrder"));

    auto target = documentIn("AUD");
    const auto added = set->addLineItemSetToDocument(target);
    ASSERT_EQ(added.size(), 2);
    const auto lines = reread(*target)->lineItems();
    ASSERT_EQ(lines.size(), 2);
    const auto originals = source->lineItems();
    for (int i = 0; i < 2; ++i) {
        const auto &made = lines.at(i);
        const auto &original = originals.at(i);
        EXPECT_EQ(made->productServiceID(), original->productServiceID()) << i;
        EXPECT_EQ(made->name(), original->name()) << i;
        EXPECT_EQ(made->details(), original->details()) << i;
        EXPECT_EQ(made->notes(), original->notes()) << i;
        EXPECT_EQ(made->units(), original->units()) << i;
        EXPECT_EQ(made->costOfGoods(), original->costOfGoods()) << i;
        EXPECT_EQ(made->salePrice(), original->salePrice()) << i;
        EXPECT_EQ(made->discount(), original->discount()) << i;
        EXPECT_EQ(made->total(), original->total()) << i;
    }
}

// Components keep cost and freight in their own currencies and the price by its primary value, so
// each target currency re-expresses them. The uncosted 15 AUD reads as 30 USD or 22.5 NZD. The
// costed line at 8 USD plus 25 % is 10 USD, 5 AUD or 7.5 NZD. In every case the primary subtotal
// matches the source's.
TEST_F(LineItemSetTest, SalePricesKeepTheirValueAcrossCurrencies)
{
    // Saved from a USD document: a line without cost at 30 USD (15 AUD), freight in EUR.
    auto source = documentIn("USD");
    auto line = customLine(source, "30", "2");
    EXPECT_TRUE(line->setFreightCurrencyCode(QStringLiteral("EUR")));
    line->setFreight(D("4"));
    auto costed = customLine(source, "0");
    EXPECT_TRUE(costed->setCostOfGoodsCurrencyCode(QStringLiteral("USD")));
    costed->setCostOfGoods(D("8"));
    costed->setMarkup(D("0.25"));
    ASSERT_TRUE(save());
    auto set = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Export"), source->lineItems());
    ASSERT_TRUE(set);

    const struct
    {
        const char *currency;
        const char *price;       // the uncosted line
        const char *costedPrice; // 8 USD + 25 % = 10 USD
    } cases[] = {
        {"USD", "30", "10"},
        {"AUD", "15", "5"},
        {"NZD", "22.5", "7.5"},
    };
    for (const auto &c : cases) {
        auto target = documentIn(c.currency);
        set->addLineItemSetToDocument(target);
        const auto lines = reread(*target)->lineItems();
        ASSERT_EQ(lines.size(), 2) << c.currency;
        EXPECT_EQ(lines.at(0)->salePrice(), D(c.price)) << c.currency;
        EXPECT_EQ(lines.at(0)->freightCurrencyCode(), "EUR") << c.currency;
        EXPECT_EQ(lines.at(0)->freight(), D("4")) << c.currency << ": in its own currency";
        EXPECT_EQ(lines.at(1)->costOfGoodsCurrencyCode(), "USD") << c.currency;
        EXPECT_EQ(lines.at(1)->costOfGoods(), D("8")) << c.currency;
        EXPECT_EQ(lines.at(1)->salePrice(), D(c.costedPrice)) << c.currency;
        EXPECT_EQ(reread(*target)->subtotalInPrimaryCurrency(), reread(*source)->subtotalInPrimaryCurrency()) << c.currency;
    }
}

// A component with no currency, discount, freight or product still makes a line, with zeros and no
// product. An empty set adds nothing, and a set that was never saved can still add its components
// to a document.
TEST_F(LineItemSetTest, ComponentsWithoutValuesAndSeveralSets)
{
    QVariantMap bare{{"name", "Bare"}, {"units", 3}, {"salePrice", 7}};
    auto first = std::make_shared<ZVBRLineItemSet>();
    first->setName(QStringLiteral("Bare"));
    first->setComponentData({bare});
    ASSERT_TRUE(first->saveChanges());
    auto empty = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Nothing"), documentIn("AUD")->lineItems());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->componentData().isEmpty());

    auto target = documentIn("AUD");
    EXPECT_TRUE(empty->addLineItemSetToDocument(target).isEmpty());
    first->addLineItemSetToDocument(target);
    auto second = std::make_shared<ZVBRLineItemSet>();
    second->setComponentData({QVariantMap{{"name", "Second"}, {"units", 1}}});
    second->addLineItemSetToDocument(target);

    const auto lines = reread(*target)->lineItems();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0)->name(), "Bare");
    EXPECT_EQ(lines.at(0)->salePrice(), D("7")) << "a price saved without currency is a primary price";
    EXPECT_EQ(lines.at(0)->discount(), D("0"));
    EXPECT_EQ(lines.at(0)->freight(), D("0"));
    EXPECT_EQ(lines.at(0)->productServiceID().isValid(), false);
    EXPECT_EQ(lines.at(1)->name(), "Second");
}

// A set's stored components are read back from the database: an entry that is not a line's
// dictionary (text, a number, a list, a flag), left by a damaged store, adds no line, and the
// lines around it are added as saved.
TEST_F(LineItemSetTest, AStoredEntryThatIsNotALineAddsNoLine)
{
    // Each case puts one entry that is not a dictionary between two good ones.
    const struct
    {
        const char *name;
        QVariant entry;
    } cases[] = {
        {"text", QStringLiteral("Widget")},
        {"a number", qint64(42)},
        {"a list", QVariantList{QStringLiteral("Widget"), qint64(2)}},
        {"a flag", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZVBRLineItemSet set;
        set.setName(QStringLiteral("Damaged"));
        set.setComponentData({QVariantMap{{"name", "Before"}, {"units", 1}, {"salePrice", 5}}, c.entry,
                              QVariantMap{{"name", "After"}, {"units", 2}, {"salePrice", 7}}});
        // The set is saved and read back, so the damaged entry comes from the store rather than
        // from memory.
        ASSERT_TRUE(set.saveChanges());
        auto stored = ZVBRLineItemSet::lineItemSetWithID(QVariant::fromValue(*set.lineItemSetID()));
        ASSERT_TRUE(stored);
        auto target = documentIn("AUD");
        // Only the two dictionaries become lines, and they keep their stored order.
        EXPECT_EQ(stored->addLineItemSetToDocument(target).size(), 2);
        QStringList names;
        for (const auto &line : reread(*target)->lineItems())
            names << line->name();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Before"), QStringLiteral("After")}));
        EXPECT_EQ(stored->componentData().size(), 3) << "the stored entries are left as they are";
    }
}
