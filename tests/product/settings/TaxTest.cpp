/*
 * Tests for tax records. Listing an empty store seeds an "Exempt" tax with ID 0, and later
 * listings put back any edits made to it. A consolidated tax derives its rate by folding the rates
 * of its active components in order. The suite also checks the rules for adding components, the
 * stored default-tax key, and how listings sort and filter into sales (collected) and purchase
 * (paid) taxes.
 */
#include "MoneyFixture.h"

#include "Decimal.h"
#include "MCUserDefaults.h"
#include "ZVBRTax.h"

#include <functional>

namespace {

// The optional from fromString is dereferenced directly, so every literal passed here must parse.
Decimal dec(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// Taxes made here are marked collected, so by default they count as sales taxes.
std::shared_ptr<ZVBRTax> savedTax(const QString &name, const char *rate, bool compound = false,
                                  bool active = true)
{
    auto tax = std::make_shared<ZVBRTax>();
    tax->setName(name);
    tax->setRate(dec(rate));
    tax->setCompoundTax(compound);
    tax->setActive(active);
    tax->setIsCollected(true);
    EXPECT_TRUE(tax->saveChanges());
    return tax;
}

QStringList names(const QList<std::shared_ptr<ZVBRTax>> &taxes)
{
    QStringList result;
    for (const auto &tax : taxes)
        result << tax->name();
    return result;
}

} // namespace

using ZVBRTaxTest = MoneyFixture;

// allTaxes on an empty store returns nothing and creates nothing; activeTaxes is the call that
// seeds Exempt. Exempt has ID 0, rate 0, is both paid and collected, uses AUD and has display
// order 0.
TEST_F(ZVBRTaxTest, FirstListingOfAnEmptyStoreCreatesExemptWithIDZero)
{
    EXPECT_EQ(ZVBRTax::nextTaxID(), 0);
    EXPECT_TRUE(ZVBRTax::allTaxes().isEmpty());
    const auto active = ZVBRTax::activeTaxes();
    ASSERT_EQ(active.size(), 1);
    const auto exempt = active.first();
    EXPECT_EQ(exempt->name(), QStringLiteral("Exempt"));
    EXPECT_EQ(exempt->taxID(), 0);
    EXPECT_EQ(exempt->rate(), Decimal(0));
    EXPECT_TRUE(exempt->isPaid());
    EXPECT_TRUE(exempt->isCollected());
    EXPECT_EQ(exempt->currencyCode(), QStringLiteral("AUD"));
    EXPECT_EQ(exempt->displayOrder(), 0);
    EXPECT_TRUE(stored(ZVBRTax::TaxDataKey).contains("0"));
    EXPECT_EQ(ZVBRTax::nextTaxID(), 1);
    EXPECT_EQ(ZVBRTax::activeTaxes().size(), 1); // no second "Exempt"
}

// Each edit is saved on a freshly loaded Exempt; the next activeSalesTaxes listing restores every
// field and leaves just one stored tax.
TEST_F(ZVBRTaxTest, ExemptEditsAreRevertedByEveryListing)
{
    const struct
    {
        const char *name;
        std::function<void(ZVBRTax &)> edit;
    } cases[] = {
        {"deactivated", [](ZVBRTax &t) { t.setActive(false); }},
        {"rate set", [](ZVBRTax &t) { t.setRate(dec("0.1")); }},
        {"currency changed", [](ZVBRTax &t) { t.setCurrencyCode("USD"); }},
        {"not paid", [](ZVBRTax &t) { t.setIsPaid(false); }},
        {"not collected", [](ZVBRTax &t) { t.setIsCollected(false); }},
        {"compounding", [](ZVBRTax &t) { t.setCompoundTax(true); }},
        {"consolidated", [](ZVBRTax &t) { t.setIsConsolidated(true); }},
    };
    const qint64 exemptID = *ZVBRTax::exemptTax()->taxID();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto exempt = ZVBRTax::taxWithTaxID(exemptID);
        c.edit(*exempt);
        ASSERT_TRUE(exempt->saveChanges());
        EXPECT_TRUE(names(ZVBRTax::activeSalesTaxes()).contains("Exempt"));
        const auto again = ZVBRTax::taxWithTaxID(exemptID);
        EXPECT_TRUE(again->active());
        EXPECT_EQ(again->rate(), Decimal(0));
        EXPECT_EQ(again->currencyCode(), QStringLiteral("AUD"));
        EXPECT_TRUE(again->isPaid());
        EXPECT_TRUE(again->isCollected());
        EXPECT_FALSE(again->compoundTax());
        EXPECT_FALSE(again->isConsolidated());
        EXPECT_EQ(stored(ZVBRTax::TaxDataKey).size(), 1);
    }
}

TEST_F(ZVBRTaxTest, ConsolidatedRateFoldsComponentsInOrder)
{
    const auto gst = savedTax("GST", "0.05");
    const auto pst = savedTax("PST", "0.10", true);
    const auto retired = savedTax("Retired", "0.5", false, false);
    const struct
    {
        const char *name;
        QVariantList components;
        const char *rate;
    } cases[] = {
        {"plain then compounding", {*gst->taxID(), *pst->taxID()}, "0.155"},
        {"compounding first builds on nothing", {*pst->taxID(), *gst->taxID()}, "0.15"},
        {"no components", {}, "0"},
        {"inactive component drops out", {*gst->taxID(), *retired->taxID()}, "0.05"},
        {"only inactive components", {*retired->taxID()}, "0"},
        {"IDs stored as text",
         {QString::number(*gst->taxID()), QString::number(*pst->taxID())},
         "0.155"},
        {"unknown ID", {qint64(99)}, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZVBRTax combined;
        combined.setIsConsolidated(true);
        combined.setConsolidatedTaxComponentIDs(c.components);
        EXPECT_EQ(combined.rate(), dec(c.rate)) << combined.rate().toString().toStdString();
    }
}

// On a consolidated tax setRate stores no "rate" key, and the rate is always derived from the
// components.
TEST_F(ZVBRTaxTest, ConsolidatedTaxIgnoresSetRateAndNestedConsolidation)
{
    const auto gst = savedTax("GST", "0.05");
    ZVBRTax combined;
    combined.setName("Combined");
    combined.setIsConsolidated(true);
    EXPECT_TRUE(combined.addToConsolidatedTaxComponents(gst.get()));
    combined.setRate(dec("0.9"));
    EXPECT_FALSE(combined.objectData().contains("rate"));
    ASSERT_TRUE(combined.saveChanges());
    EXPECT_EQ(combined.rate(), dec("0.05"));
    EXPECT_EQ(combined.typeDisplayString(), QStringLiteral("Consolidated Tax"));
    EXPECT_EQ(gst->typeDisplayString(), QStringLiteral("Tax"));

    // A stored list naming the consolidated tax itself is folded without it.
    QVariantList ids = combined.consolidatedTaxComponentIDs();
    // Listing the consolidated tax among its own components does not change the result, which
    // stays at GST's 0.05.
    ids.append(*combined.taxID());
    combined.setConsolidatedTaxComponentIDs(ids);
    ASSERT_TRUE(combined.saveChanges());
    EXPECT_EQ(ZVBRTax::taxWithTaxID(*combined.taxID())->rate(), dec("0.05"));
}

// Adding is refused for a duplicate, a consolidated tax, null, or an unsaved tax with no ID.
// Removing a tax that is not a component returns false.
TEST_F(ZVBRTaxTest, ComponentsAreAddedOnceAndOnlyWhenPlain)
{
    const auto gst = savedTax("GST", "0.05");
    auto nested = std::make_shared<ZVBRTax>();
    nested->setIsConsolidated(true);
    EXPECT_TRUE(nested->saveChanges());
    ZVBRTax unsaved;

    ZVBRTax combined;
    combined.setIsConsolidated(true);
    EXPECT_TRUE(combined.addToConsolidatedTaxComponents(gst.get()));
    EXPECT_FALSE(combined.addToConsolidatedTaxComponents(gst.get()));
    EXPECT_FALSE(combined.addToConsolidatedTaxComponents(nested.get()));
    EXPECT_FALSE(combined.addToConsolidatedTaxComponents(nullptr));
    EXPECT_FALSE(combined.addToConsolidatedTaxComponents(&unsaved));
    EXPECT_EQ(combined.consolidatedTaxComponentIDs(), QVariantList({*gst->taxID()}));
    EXPECT_EQ(combined.consolidatedTaxComponents().size(), 1);

    EXPECT_TRUE(combined.removeFromConsolidatedTaxComponents(gst.get()));
    EXPECT_FALSE(combined.removeFromConsolidatedTaxComponents(gst.get()));
    EXPECT_TRUE(combined.consolidatedTaxComponentIDs().isEmpty());
}

// Re-saving keeps the ID and the store's single key, and lookup by the ID's text form finds the
// renamed tax.
TEST_F(ZVBRTaxTest, SavingKeepsTheIDAndAddsNoKey)
{
    const auto gst = savedTax("GST", "0.1");
    const qint64 id = *gst->taxID();
    gst->setName("GST 10%");
    ASSERT_TRUE(gst->saveChanges());
    EXPECT_EQ(gst->taxID(), id);
    EXPECT_EQ(stored(ZVBRTax::TaxDataKey).size(), 1);
    EXPECT_EQ(ZVBRTax::taxWithTaxID(QString::number(id))->name(), QStringLiteral("GST 10%"));
}

TEST_F(ZVBRTaxTest, LookupsOfMissingIDs)
{
    // Unlike warehouse lookup, a null QVariant gives nullptr here. An unknown ID gives an empty
    // record that is active and has rate 0.
    EXPECT_EQ(ZVBRTax::taxWithTaxID(QVariant()), nullptr);
    const auto missing = ZVBRTax::taxWithTaxID(42);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->objectData().isEmpty());
    EXPECT_FALSE(missing->taxID().has_value());
    EXPECT_TRUE(missing->active());
    EXPECT_EQ(missing->rate(), Decimal(0));
}

// With no default stored, defaultTax falls back to the first active sales tax, Exempt, and
// isDefault is false everywhere. setAsDefaultTax stores the ID as text, and that tax is returned
// even after it is made inactive.
TEST_F(ZVBRTaxTest, DefaultTax)
{
    EXPECT_EQ(ZVBRTax::defaultTax()->name(), QStringLiteral("Exempt")); // first active sales tax
    const auto gst = savedTax("GST", "0.1");
    const auto vat = savedTax("VAT", "0.2");
    for (const auto &tax : ZVBRTax::allTaxes())
        EXPECT_FALSE(tax->isDefault()) << tax->name().toStdString();

    ASSERT_TRUE(vat->setAsDefaultTax());
    EXPECT_EQ(defaults().stringForKey(ZVBRTax::DefaultTaxIDKey), QString::number(*vat->taxID()));
    EXPECT_TRUE(vat->isDefault());
    EXPECT_FALSE(gst->isDefault());

    // The stored default answers even when it has been made inactive.
    vat->setActive(false);
    EXPECT_TRUE(vat->saveChanges());
    EXPECT_EQ(ZVBRTax::defaultTax()->taxID(), vat->taxID());
}

// Active listings sort by display order: Exempt (0), WHT (1), GST (2). Sales taxes are the
// collected ones and purchase taxes the paid ones; Exempt is both, and the inactive Old appears
// only in allTaxes.
TEST_F(ZVBRTaxTest, ListsSortAndFilter)
{
    auto gst = savedTax("GST", "0.1");
    gst->setDisplayOrder(2);
    EXPECT_TRUE(gst->saveChanges());
    auto wht = savedTax("WHT", "0.3");
    wht->setIsCollected(false);
    wht->setIsPaid(true);
    wht->setDisplayOrder(1);
    EXPECT_TRUE(wht->saveChanges());
    savedTax("Old", "0.4", false, false);
    EXPECT_EQ(names(ZVBRTax::activeTaxes()), QStringList({"Exempt", "WHT", "GST"}));
    EXPECT_EQ(names(ZVBRTax::activeSalesTaxes()), QStringList({"Exempt", "GST"}));
    EXPECT_EQ(names(ZVBRTax::activePurchaseTaxes()), QStringList({"Exempt", "WHT"}));
    EXPECT_EQ(ZVBRTax::allTaxes().size(), 4);
}

// The rate is scaled by 100: 0.075 reads as 7.5.
TEST_F(ZVBRTaxTest, RateAsWholeNumber)
{
    ZVBRTax tax;
    tax.setRate(dec("0.075"));
    EXPECT_EQ(tax.rateAsWholeNumber(), dec("7.5"));
}
