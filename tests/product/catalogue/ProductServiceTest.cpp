/*
 * Checks the product wrapper that keeps extra product fields as JSON in a connector row beside
 * each host product record, and the stored map from product ID to that row's key. The tests cover
 * finding or creating exactly one row per product, and repairing map entries that are stale, wrong
 * or written by another user. They also cover defaults and key removal in the setters, grouping
 * lists, rights checks that raise alerts, and lookups through a row index built in advance.
 * Results are read back through storedData, a fresh wrapper or the stored map.
 */
#include "ProductFixture.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "MCUserDefaults.h"
#include "ScriptedInteraction.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"

#include <QImage>
#include <QTimeZone>

namespace {

using ProductServiceTest = ProductFixture;

// Reads the product-to-row map directly from user defaults, so tests see what is stored rather
// than what ZVBRLocalHelper may hold cached.
QVariantMap mapping(TestDatabase &db)
{
    return db.context().userDefaults().dictionaryForKey(QStringLiteral("ZVBRProductServiceData"));
}

// Builds a list of IDs in the QVariantList form in which grouping lists are stored.
QVariantList ids(std::initializer_list<qint64> values)
{
    QVariantList list;
    for (qint64 v : values)
        list.append(v);
    return list;
}

} // namespace

TEST_F(ProductServiceTest, EmptyDataReadsAllDefaults)
{
    // These host values are set before wrapping, so the supplier product code and the sales
    // account code show their fallback to the host's id code and account number.
    db->product->setIdCode(QStringLiteral("P-100"));
    db->product->setAccountNumber(QStringLiteral("4000"));
    auto product = wrap(db->product);
    ASSERT_TRUE(product);
    EXPECT_EQ(product->buyingUnit(), "ea");
    EXPECT_EQ(product->sellingUnit(), "ea");
    EXPECT_EQ(product->unitConversionValue(), Decimal(1));
    EXPECT_TRUE(product->isBought());
    EXPECT_TRUE(product->isSold());
    EXPECT_FALSE(product->isTaxExempt());
    EXPECT_FALSE(product->useBreakpointBuyPricing());
    EXPECT_FALSE(product->useBreakpointSalePricing());
    EXPECT_FALSE(product->includeBreakpointBuyPricingInSalePriceCalculation());
    EXPECT_TRUE(product->buyPricingData().isEmpty());
    EXPECT_TRUE(product->salePricingData().isEmpty());
    EXPECT_FALSE(product->isBuiltProduct());
    EXPECT_TRUE(product->builtProductData().isEmpty());
    EXPECT_EQ(product->reorderQty(), Decimal(1));
    EXPECT_EQ(product->leadTimeDays(), Decimal(0));
    EXPECT_EQ(product->itemWeight(), Decimal(0));
    EXPECT_EQ(product->supplierProductCode(), "P-100");
    EXPECT_EQ(product->salesAccountCode(), "4000");
    EXPECT_EQ(product->currencyCode(), "AUD");
    EXPECT_FALSE(product->supplierOrgID());
    EXPECT_FALSE(product->lastImportDate().isValid());
    EXPECT_TRUE(product->isEditable());
}

TEST_F(ProductServiceTest, RowIsCreatedOnceMappedAndFoundAgain)
{
    auto first = makeProduct(QStringLiteral("First"));
    auto second = makeProduct(QStringLiteral("Second"));
    ASSERT_TRUE(first && second);
    // Each product gets its own row, tagged with app ZVBR, entity type Product and the product ID
    // as foreignID; the map holds each row's key under the ID as a string.
    const auto firstRow = first->connectorMap();
    ASSERT_TRUE(firstRow->hasPrimaryKey());
    EXPECT_NE(firstRow->primaryKey(), second->connectorMap()->primaryKey());
    EXPECT_EQ(firstRow->foreignAppName(), "ZVBR");
    EXPECT_EQ(firstRow->foreignEntityType(), "Product");
    EXPECT_EQ(firstRow->foreignID(), first->productServiceID().toString());

    const QVariantMap map = mapping(*db);
    EXPECT_EQ(map.value(first->productServiceID().toString()).toLongLong(), firstRow->primaryKey());
    EXPECT_EQ(map.value(second->productServiceID().toString()).toLongLong(), second->connectorMap()->primaryKey());

    // Wrapping again returns the same row object, and the count of two rows for two products shows
    // that no extra row was made.
    auto again = wrap(first->productService());
    EXPECT_EQ(again->connectorMap(), firstRow);
    EXPECT_EQ(db->context().objects<GWConnectorMap>(QStringLiteral("ConnectorMap"),
                                                    QStringLiteral("foreignEntityType == 'Product'"))
                  .size(),
              2);
}

TEST_F(ProductServiceTest, StaleOrWrongMappingEntryIsCorrected)
{
    auto product = makeProduct(QStringLiteral("Widget"));
    const qint64 rowID = product->connectorMap()->primaryKey();
    const QString key = product->productServiceID().toString();
    // Each case plants a bad entry: the key of a row that does not exist, the key of a row that
    // belongs to another record, or a value that is not a number.
    const struct
    {
        const char *name;
        QVariant entry;
    } cases[] = {
        {"missing row", qint64(999999)},
        {"another record's row", db->estimateData->primaryKey()},
        {"not a number", QStringLiteral("x")},
    };
    for (const auto &c : cases) {
        // Written behind the cache's back, then the cache dropped by writing it through the helper.
        ASSERT_TRUE(ZVBRLocalHelper::setProductMappingData(QVariantMap{{key, c.entry}}));
        // Rewrapping ignores the bad entry, finds the product's real row and writes that row's key
        // back into the map.
        auto again = wrap(product->productService());
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(again->connectorMap()->primaryKey(), rowID) << c.name;
        EXPECT_EQ(mapping(*db).value(key).toLongLong(), rowID) << c.name;
    }
}

TEST_F(ProductServiceTest, MappingEntriesOfOthersSurviveAStaleCache)
{
    auto product = makeProduct(QStringLiteral("Widget"));
    // The helper's cached map is older than the stored one once another user's entry is written
    // below. Making another product must merge into the stored map rather than write the stale
    // cache over it.
    ZVBRLocalHelper::productMappingData(); // cached now
    // Another user maps a product meanwhile.
    QVariantMap stored = mapping(*db);
    stored.insert(QStringLiteral("4242"), qint64(77));
    EXPECT_TRUE(db->context().userDefaults().setDictionary(stored, QStringLiteral("ZVBRProductServiceData")));

    auto other = makeProduct(QStringLiteral("Gadget"));
    const QVariantMap after = mapping(*db);
    EXPECT_EQ(after.value(QStringLiteral("4242")).toLongLong(), 77);
    EXPECT_TRUE(after.contains(other->productServiceID().toString()));
    EXPECT_TRUE(after.contains(product->productServiceID().toString()));
}

TEST_F(ProductServiceTest, NoRecordGivesNoWrapper)
{
    // There is no wrapper for a null record, an invalid or unknown ID, or a record that is not yet
    // saved; a saved record's ID does give one.
    EXPECT_FALSE(ZVBRProductService::initWithProductService(nullptr));
    EXPECT_FALSE(ZVBRProductService::initWithProductServiceID(QVariant()));
    EXPECT_FALSE(ZVBRProductService::initWithProductServiceID(qint64(987654)));
    auto unsaved = db->context().create<GWProductService>(QStringLiteral("ProductService"));
    EXPECT_FALSE(ZVBRProductService::initWithProductService(unsaved));
    EXPECT_TRUE(ZVBRProductService::initWithProductServiceID(db->product->productServiceID()));
}

TEST_F(ProductServiceTest, UnreadableDataReadsAsDefaultsAndIsReplacedOnWrite)
{
    auto product = wrap(db->product);
    // Stored text that is not valid JSON reads as defaults, and the next write replaces it with
    // data holding the new value.
    product->connectorMap()->setForeignDatabase(QStringLiteral("{"));
    auto again = wrap(db->product);
    EXPECT_EQ(again->buyingUnit(), "ea");
    again->setBuyingUnit(QStringLiteral("box"));
    EXPECT_EQ(storedData(*again).value("buyingUnit"), "box");
}

TEST_F(ProductServiceTest, SettersWriteThroughAndRemoveKeys)
{
    auto product = wrap(db->product);
    product->setBuyingUnit(QStringLiteral("box"));
    product->setSellingUnit(QStringLiteral("pc"));
    product->setUnitConversionValue(D("12"));
    product->setReorderQty(D("24"));
    product->setIsTaxExempt(true);
    product->setCogsAccountCode(QStringLiteral("5000"));
    // A fresh wrapper reads back every value set above, so each setter writes through to the
    // stored row.
    auto reread = wrap(db->product);
    EXPECT_EQ(reread->buyingUnit(), "box");
    EXPECT_EQ(reread->sellingUnit(), "pc");
    EXPECT_EQ(reread->unitConversionValue(), Decimal(12));
    EXPECT_EQ(reread->reorderQty(), Decimal(24));
    EXPECT_TRUE(reread->isTaxExempt());
    EXPECT_EQ(reread->cogsAccountCode(), "5000");

    const struct
    {
        const char *name;
        std::optional<Decimal> value;
    } conversions[] = {{"zero", Decimal(0)}, {"negative", Decimal(-3)}, {"none", std::nullopt}};
    for (const auto &c : conversions) {
        product->setUnitConversionValue(D("12"));
        product->setUnitConversionValue(c.value);
        EXPECT_FALSE(storedData(*product).contains("unitConversionValue")) << c.name;
        EXPECT_EQ(product->unitConversionValue(), Decimal(1)) << c.name;
    }

    // An empty unit removes the key, so the unit reads the default ea again.
    product->setBuyingUnit(QString());
    EXPECT_FALSE(storedData(*product).contains("buyingUnit"));
    EXPECT_EQ(product->buyingUnit(), "ea");
}

TEST_F(ProductServiceTest, BuiltProductAlwaysConvertsOneToOne)
{
    auto product = wrap(db->product);
    // Making the product built overrides the stored conversion of 12 with 1, turns off buying and
    // forces breakpoint buy prices into the sale price. A currency set afterwards is ignored, and
    // the currency stays AUD.
    product->setUnitConversionValue(D("12"));
    product->setIsBuiltProduct(true);
    EXPECT_EQ(product->unitConversionValue(), Decimal(1));
    EXPECT_FALSE(product->canBeBought());
    EXPECT_FALSE(product->isBought());
    EXPECT_TRUE(product->includeBreakpointBuyPricingInSalePriceCalculation());
    product->setCurrencyCode(QStringLiteral("USD"));
    EXPECT_EQ(product->currencyCode(), "AUD");
}

TEST_F(ProductServiceTest, SupplierProductCodeEqualToHostCodeIsNotStored)
{
    db->product->setIdCode(QStringLiteral("P-1"));
    auto product = wrap(db->product);
    const struct
    {
        const char *name;
        QString code;
        bool stored;
        QString reads;
    } cases[] = {
        {"own code", QStringLiteral("S-9"), true, QStringLiteral("S-9")},
        {"host code", QStringLiteral("P-1"), false, QStringLiteral("P-1")},
        {"empty", QString(), false, QStringLiteral("P-1")},
    };
    for (const auto &c : cases) {
        // X is set first in each pass so that every case starts from a stored code. A code equal
        // to the host's, or an empty one, removes the key and reads as the host code P-1.
        product->setSupplierProductCode(QStringLiteral("X"));
        product->setSupplierProductCode(c.code);
        EXPECT_EQ(storedData(*product).contains("supplierProductCode"), c.stored) << c.name;
        EXPECT_EQ(product->supplierProductCode(), c.reads) << c.name;
    }
}

TEST_F(ProductServiceTest, SupplierOrganisation)
{
    auto product = wrap(db->product);
    EXPECT_FALSE(product->supplierOrg());
    // The organisation's ID is stored as supplierID, and a fresh wrapper resolves it back to the
    // same record; clearing the ID removes the key.
    product->setSupplierOrg(db->organization);
    EXPECT_EQ(product->supplierOrgID(), db->organization->organizationID().toLongLong());
    EXPECT_EQ(wrap(db->product)->supplierOrg(), db->organization);
    product->setSupplierOrgID(std::nullopt);
    EXPECT_FALSE(storedData(*product).contains("supplierID"));
}

TEST_F(ProductServiceTest, TimeBasedOnlyForHr)
{
    auto product = wrap(db->product);
    const struct
    {
        const char *buying;
        const char *selling;
        bool timeBased;
    } cases[] = {{"hr", "ea", true}, {"ea", "hr", true}, {"hours", "ea", false}, {"ea", "ea", false}};
    for (const auto &c : cases) {
        product->setBuyingUnit(QString::fromLatin1(c.buying));
        product->setSellingUnit(QString::fromLatin1(c.selling));
        EXPECT_EQ(product->isTimeBased(), c.timeBased) << c.buying << "/" << c.selling;
    }
}

TEST_F(ProductServiceTest, LegacyGroupingIsMigrated)
{
    auto product = wrap(db->product);
    // Writes a single productGroupingID in the old form. The next wrapper reads it as a one-entry
    // list and rewrites the data with the list key in place of the old one.
    QVariantMap data = product->objectData();
    data.insert(QStringLiteral("productGroupingID"), qint64(7));
    setZvbrJSONDictionaryForForeignDatabase(*product->connectorMap(), data);
    auto legacy = wrap(db->product);
    EXPECT_EQ(legacy->productGroupingIDs(), QList<qint64>{7});
    EXPECT_FALSE(storedData(*legacy).contains("productGroupingID"));
    EXPECT_EQ(storedData(*legacy).value("productGroupingIDs").toList(), ids({7}));
}

TEST_F(ProductServiceTest, GroupingListOperations)
{
    auto product = wrap(db->product);
    const struct
    {
        const char *name;
        QVariantList before;
        std::function<void(ZVBRProductService &)> change;
        QList<qint64> after;
    } cases[] = {
        {"set moves to front", ids({3, 5}), [](auto &p) { p.setProductGroupingID(5); }, {5, 3}},
        {"set inserts at front", ids({3}), [](auto &p) { p.setProductGroupingID(5); }, {5, 3}},
        {"set none removes first", ids({5, 3}), [](auto &p) { p.setProductGroupingID(std::nullopt); }, {3}},
        {"add appends", ids({3}), [](auto &p) { p.addToProductGroupingIDs(4); }, {3, 4}},
        {"add present", ids({3, 4}), [](auto &p) { p.addToProductGroupingIDs(3); }, {3, 4}},
        {"remove present", ids({3, 4}), [](auto &p) { p.removeFromProductGroupingIDs(3); }, {4}},
        {"remove absent", ids({3, 4}), [](auto &p) { p.removeFromProductGroupingIDs(9); }, {3, 4}},
    };
    // Each case writes its starting list into stored data and wraps afresh, so the change starts
    // from exactly that list.
    for (const auto &c : cases) {
        QVariantMap data = product->objectData();
        data.insert(QStringLiteral("productGroupingIDs"), c.before);
        setZvbrJSONDictionaryForForeignDatabase(*product->connectorMap(), data);
        auto fresh = wrap(db->product);
        const QString textBefore = fresh->connectorMap()->foreignDatabase();
        c.change(*fresh);
        EXPECT_EQ(fresh->productGroupingIDs(), c.after) << c.name;
        // The two cases that leave the list at 3, 4 (adding an ID already present, removing an
        // absent one) must not rewrite the stored text at all.
        if (c.after.size() == c.before.size() && QList<qint64>(c.after) == QList<qint64>({3, 4})) {
            EXPECT_EQ(fresh->connectorMap()->foreignDatabase(), textBefore) << c.name << ": rewritten";
        }
    }
}

TEST_F(ProductServiceTest, GroupingRecordsSkipInactiveAndMissing)
{
    // B is inactive and 99 names no grouping, so both are skipped when the records are read, while
    // the order C, A from the ID list is kept.
    ZVBRProductGrouping a, b, c;
    a.setName(QStringLiteral("A"));
    b.setName(QStringLiteral("B"));
    b.setActive(false);
    c.setName(QStringLiteral("C"));
    ASSERT_TRUE(a.saveChanges() && b.saveChanges() && c.saveChanges());
    auto product = wrap(db->product);
    for (qint64 id : {*c.groupingID(), qint64(99), *b.groupingID(), *a.groupingID()})
        product->addToProductGroupingIDs(id);
    QStringList names;
    for (const auto &grouping : product->productGroupings())
        names << grouping->name();
    EXPECT_EQ(names, (QStringList{"C", "A"}));
    // The first ID is the primary grouping. Putting the inactive B first makes the primary read
    // empty rather than fall through to the next grouping.
    EXPECT_EQ(product->productGrouping()->name(), "C");
    product->setProductGroupingID(*b.groupingID());
    EXPECT_FALSE(product->productGrouping());

    auto fresh = std::make_shared<ZVBRProductGrouping>();
    fresh->setName(QStringLiteral("New"));
    // Setting an unsaved grouping saves it to get an ID and makes it the primary one; the reverse
    // lookup then finds this one product.
    product->setProductGrouping(fresh);
    ASSERT_TRUE(fresh->groupingID());
    EXPECT_EQ(product->productGroupingID(), fresh->groupingID());
    EXPECT_EQ(ZVBRProductService::productsForProductGroupingID(*fresh->groupingID()).size(), 1);
}

TEST_F(ProductServiceTest, DefaultLineItemGrouping)
{
    auto product = wrap(db->product);
    EXPECT_FALSE(product->defaultLineItemGrouping());
    auto grouping = std::make_shared<ZVBRLineItemGrouping>();
    grouping->setName(QStringLiteral("Labour"));
    // An unsaved line item grouping is saved when it is set. Once it is deactivated it reads as
    // empty, and setting null removes the key.
    product->setDefaultLineItemGrouping(grouping);
    ASSERT_TRUE(grouping->groupingID());
    EXPECT_EQ(product->defaultLineItemGrouping()->name(), "Labour");
    grouping->setActive(false);
    EXPECT_TRUE(grouping->saveChanges());
    EXPECT_FALSE(product->defaultLineItemGrouping());
    product->setDefaultLineItemGrouping(nullptr);
    EXPECT_FALSE(storedData(*product).contains("defaultLineItemGroupingID"));
}

TEST_F(ProductServiceTest, LastImportDateKeepsFractionAndIgnoresNone)
{
    auto product = wrap(db->product);
    // The 250 milliseconds survive the round trip through stored data, and setting an invalid date
    // afterwards leaves the stored date unchanged.
    const QDateTime when = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250), Qt::UTC);
    product->setLastImportDate(when);
    product->setLastImportDate(QDateTime());
    EXPECT_EQ(wrap(db->product)->lastImportDate(), when);
}

TEST_F(ProductServiceTest, HostFieldsPassThrough)
{
    auto product = wrap(db->product);
    // Host fields go straight to the host record. The image is compared after saving, by its size
    // and the colour of one pixel.
    product->setName(QStringLiteral("Renamed"));
    product->setExtra(3, QStringLiteral("x3"));
    product->setComment(QStringLiteral("Fragile"));
    EXPECT_EQ(db->product->name(), "Renamed");
    EXPECT_EQ(product->extra(3), "x3");
    EXPECT_EQ(product->comment(), "Fragile");
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    product->setImageObject(image);
    ASSERT_TRUE(save());
    EXPECT_EQ(product->imageObject().size(), QSize(4, 3));
    EXPECT_EQ(product->imageObject().pixelColor(1, 1), QColor(Qt::red));
}

TEST_F(ProductServiceTest, KeyValueAccessByPropertyNames)
{
    auto product = wrap(db->product);
    product->setSellingUnit(QStringLiteral("kg"));
    // Keys are the property names of wrapper fields and host fields alike; an unknown key reads as
    // invalid and cannot be set.
    EXPECT_EQ(product->valueForKey(QStringLiteral("sellingUnit")), "kg");
    EXPECT_EQ(product->valueForKey(QStringLiteral("name")), db->product->name());
    EXPECT_EQ(product->valueForKey(QStringLiteral("unitConversionValue")).value<Decimal>(), Decimal(1));
    EXPECT_EQ(product->valueForKey(QStringLiteral("isSold")), true);
    EXPECT_FALSE(product->valueForKey(QStringLiteral("noSuchKey")).isValid());
    EXPECT_TRUE(product->setValueForKey(QStringLiteral("box"), QStringLiteral("buyingUnit")));
    EXPECT_EQ(product->buyingUnit(), "box");
    EXPECT_FALSE(product->setValueForKey(1, QStringLiteral("noSuchKey")));
}

TEST_F(ProductServiceTest, NewProductIsSavedAndWrapped)
{
    // One call creates, saves and maps a new record, whose type code comes out as 2.
    auto product = ZVBRProductService::newProductService();
    ASSERT_TRUE(product);
    EXPECT_TRUE(product->productService()->hasPrimaryKey());
    EXPECT_EQ(product->typeCode(), 2);
    EXPECT_TRUE(product->connectorMap()->hasPrimaryKey());
}

TEST_F(ProductServiceTest, DeleteRemovesMappingRowAndRecord)
{
    auto product = makeProduct(QStringLiteral("Doomed"));
    const QString key = product->productServiceID().toString();
    const qint64 rowID = product->connectorMap()->primaryKey();
    // Deleting removes the map entry, the connector row and the host record together.
    ASSERT_TRUE(product->deleteProductService());
    EXPECT_FALSE(mapping(*db).contains(key));
    EXPECT_FALSE(db->context().objectForEntityNamed(QStringLiteral("ConnectorMap"), rowID));
    EXPECT_FALSE(db->context().objectForEntityNamed(QStringLiteral("ProductService"), key.toLongLong()));
}

TEST_F(ProductServiceTest, WithoutTheRightNothingIsChangedAfterTheAlert)
{
    auto product = wrap(db->product);
    // The edit restriction is turned on for all users and the rights are refreshed, so wrappers
    // made after this read as not editable.
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.ProductEdit")));
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.ProductEdit"))->setActiveForAllUsers(true));
    plugin->updateUserRights();
    auto restricted = wrap(db->product);
    EXPECT_FALSE(restricted->isEditable());

    // Three acknowledgements are queued in advance for the three refused actions below. Creating,
    // deleting and opening the edit dialog each raise the same alert and change nothing, and the
    // dialog's callback gets 0.
    interaction->acknowledge().acknowledge().acknowledge();
    EXPECT_FALSE(ZVBRProductService::newProductService());
    EXPECT_FALSE(restricted->deleteProductService());
    qint64 result = -1;
    restricted->showEditDialogWithTabViewIdentifier(QStringLiteral("stock"), [&](qint64 r) { result = r; });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(interaction->alerts().size(), 3);
    for (const auto &question : interaction->alerts())
        EXPECT_EQ(question.alert.informativeText,
                  "You do not have permission to edit products.\nPlease consult your database administrator.");
    // The host record still exists after the refused delete.
    EXPECT_TRUE(db->context().objectForEntityNamed(QStringLiteral("ProductService"), db->product->primaryKey()));
    // The right is taken when the wrapper is made.
    EXPECT_TRUE(product->isEditable());
}

TEST_F(ProductServiceTest, EditDialogSelectsTheGivenTab)
{
    auto product = wrap(db->product);
    // A new dialog opens on the General tab.
    auto dialog = ZVBRProductEditDialogController::initWithProduct(product);
    EXPECT_EQ(dialog->product(), product);
    EXPECT_EQ(dialog->selectedTabIdentifier(), "General");
    dialog->showTabViewWithIdentifier(QStringLiteral("Selling"));
    EXPECT_EQ(dialog->selectedTabIdentifier(), "Selling");
    // No identifier, or one of no tab shown, leaves the selection.
    dialog->showTabViewWithIdentifier(QString());
    EXPECT_EQ(dialog->selectedTabIdentifier(), "Selling");
    dialog->showTabViewWithIdentifier(QStringLiteral("stock"));
    EXPECT_EQ(dialog->selectedTabIdentifier(), "Selling");
}

TEST_F(ProductServiceTest, RowsReadInOneFetchFindTheSameRowsAndProductsMadeSinceStillFindTheirs)
{
    DLPObjectContext &context = db->context();
    auto before = makeProduct(QStringLiteral("Before"));
    // The index holds only the rows stored at this point, so the After product's row is missing
    // from it and Bare has no row at all.
    const auto index = ZVBRProductService::connectorMapIndex(context);
    auto after = makeProduct(QStringLiteral("After")); // its row is not in the index
    auto bare = context.create<GWProductService>(QStringLiteral("ProductService"));
    bare->setName(QStringLiteral("Bare"));
    ASSERT_TRUE(context.saveChanges());
    auto rowsOf = [&](const QVariant &productID) {
        return context
            .objects<GWConnectorMap>(QStringLiteral("ConnectorMap"),
                                     QStringLiteral("foreignEntityType == 'Product' AND foreignID == $id"),
                                     {{QStringLiteral("id"), productID.toString()}})
            .size();
    };

    const struct
    {
        const char *name;
        std::shared_ptr<GWProductService> record;
        qint64 rowID; // 0: a row made by the first wrapping
    } cases[] = {
        {"indexed product", before->productService(), before->connectorMap()->primaryKey()},
        {"product made after the index", after->productService(), after->connectorMap()->primaryKey()},
        {"product without a row yet", bare, 0},
    };
    // Each case wraps twice through the same index, and both wraps find the same row. The count
    // shows exactly one row per product, including Bare, whose row is made by the first wrap.
    for (const auto &c : cases) {
        auto first = ZVBRProductService::initWithProductService(c.record, index);
        ASSERT_TRUE(first) << c.name;
        if (c.rowID) {
            EXPECT_EQ(first->connectorMap()->primaryKey(), c.rowID) << c.name;
        }
        auto again = ZVBRProductService::initWithProductService(c.record, index);
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(again->connectorMap()->primaryKey(), first->connectorMap()->primaryKey()) << c.name;
        EXPECT_EQ(rowsOf(c.record->primaryKey()), 1) << c.name << ": no second row";
    }

    // A map entry naming another product's row does not hand that row over.
    const QString key = before->productServiceID().toString();
    // Pointing Before's map entry at After's row is caught even through the index: the real row is
    // used and its key is written back to the map.
    ASSERT_TRUE(ZVBRLocalHelper::setProductMappingData(QVariantMap {{key, after->connectorMap()->primaryKey()}}));
    auto corrected = ZVBRProductService::initWithProductService(before->productService(), index);
    ASSERT_TRUE(corrected);
    EXPECT_EQ(corrected->connectorMap()->primaryKey(), before->connectorMap()->primaryKey());
    EXPECT_EQ(mapping(*db).value(key).toLongLong(), before->connectorMap()->primaryKey());
}
