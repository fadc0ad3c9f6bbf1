/*
 * Tests the product reporting filter form. The fixture adds three products in two groupings, one
 * of them with a supplier. The tests fill the form's text fields and pop-ups, then check how many
 * conditions the form builds and which of those three products its predicate lets through. Each
 * pop-up starts with "None", and its records start at index 2.
 */
#include "ProductFixture.h"

#include "GWCategory.h"
#include "GWOrganization.h"
#include "KeyValueCoding.h"
#include "PopUpButton+ZVBR.h"
#include "Screenshots.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceReportingFilterViewController.h"
#include "ZVBRWarehouse.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using Form = ZVBRProductServiceReportingFilterViewController;

class ProductFilterFormTest : public ProductFixture
{
protected:
    void SetUp() override
    {
        ProductFixture::SetUp();
        // The supplier category preference is set before any form is built.
        setPreference(QStringLiteral("supplierCategoryID"), db->supplierCategory->primaryKey());
        tools = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Tools"), true);
        spares = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Spares"), true);
        ASSERT_TRUE(tools && spares);

        auto hammer = makeProduct(QStringLiteral("Claw Hammer"));
        hammer->setDetails(QStringLiteral("Steel, 450 g"));
        hammer->setIdCode(QStringLiteral("HAM-450"));
        hammer->setModelCode(QStringLiteral("CH450"));
        hammer->setSku(QStringLiteral("SKU-1001"));
        hammer->setProductGroupingID(tools->groupingID());
        hammer->setSupplierOrgID(db->organization->primaryKey());
        // The double space lets the two-space name case match this product alone.
        auto plug = makeProduct(QStringLiteral("Wall  plug"));
        // The percent sign, double quotes and apostrophe in these details exercise the predicate's
        // handling of special characters.
        plug->setDetails(QStringLiteral("It's a 50% \"special\" offer"));
        plug->setProductGroupingID(spares->groupingID());
        // A literal "50%" in the name checks that '%' is matched as a plain character.
        auto crate = makeProduct(QStringLiteral("Crate 50% off"));
        crate->setProductGroupingID(tools->groupingID());
        ASSERT_TRUE(save());
        // The sample database's own products stay out of the list filtered here.
        for (const auto &product : {hammer, plug, crate})
            products.append(KVC::wrap(product));
    }

    // The names of the products the form's predicate lets through, in catalogue order.
    QStringList filteredNames(Form &form) const
    {
        QString error;
        // Filters in memory over the three wrapped products only.
        const QVariantList matching = form.filterPredicate().filtered(products, {}, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList names;
        for (const QVariant &product : matching)
            names.append(KVC::valueForKey(product, QStringLiteral("name")).toString());
        // The names are sorted, so comparisons do not depend on the order the predicate returns
        // them.
        names.sort();
        return names;
    }

    // By title: a record's tag may be 0, which "None" carries too.
    static void select(QComboBox *popUp, const QString &title)
    {
        // Selects by title because the first grouping's tag is 0, the same tag "None" carries.
        // Requiring index 2 or more keeps "None" and the entry after it out.
        const int index = popUp->findText(title);
        ASSERT_GE(index, 2) << title.toStdString();
        popUp->setCurrentIndex(index);
    }

    std::shared_ptr<ZVBRProductGrouping> tools;
    std::shared_ptr<ZVBRProductGrouping> spares;
    QVariantList products;
};

} // namespace

TEST_F(ProductFilterFormTest, PopUpsOfferNoneThenTheRecords)
{
    Form form;
    QComboBox *groupings = form.productGroupingPopUp();
    ASSERT_GE(groupings->count(), 4);
    EXPECT_EQ(groupings->itemText(0), QStringLiteral("None"));
    EXPECT_FALSE(zvbrSelectedRepresentedObject(groupings).isValid()) << "None holds no record";
    QStringList groupingTitles;
    // Records start at index 2, after "None" and the entry that follows it.
    for (int i = 2; i < groupings->count(); ++i)
        groupingTitles.append(groupings->itemText(i));
    EXPECT_TRUE(groupingTitles.contains(QStringLiteral("Tools")));
    EXPECT_TRUE(groupingTitles.contains(QStringLiteral("Spares")));
    EXPECT_GE(form.supplierPopUp()->findText(db->organization->name()), 2);
    EXPECT_GE(form.warehousePopUp()->findText(QStringLiteral("Default Warehouse")), 2);
    form.nameTextField()->setText(QStringLiteral("hammer"));
    select(groupings, QStringLiteral("Tools"));
    form.view()->resize(form.view()->sizeHint());
    TestSupport::saveScreenshot(form.view(), QStringLiteral("ZVBRProductServiceReportingFilterViewController"));
}

TEST_F(ProductFilterFormTest, FilledFieldsBecomeConditionsJoinedWithAnd)
{
    // An empty title leaves that pop-up on "None".
    const QString none;
    const QString supplier = db->organization->name();
    const struct
    {
        const char *name;
        QString nameText, description, code, model, sku;
        QString grouping, supplier; // titles
        int conditions;
        QStringList expected;
    } cases[] = {
        {"an empty form has no conditions", {}, {}, {}, {}, {}, none, none, 0,
         {"Claw Hammer", "Crate 50% off", "Wall  plug"}},
        {"name, ignoring case", "hammer", {}, {}, {}, {}, none, none, 1, {"Claw Hammer"}},
        {"spaces alone count as a value", "  ", {}, {}, {}, {}, none, none, 1, {"Wall  plug"}},
        {"a percent sign is matched as it stands", "50%", {}, {}, {}, {}, none, none, 1, {"Crate 50% off"}},
        {"quotes do not break the predicate", {}, "50% \"special\"", {}, {}, {}, none, none, 1, {"Wall  plug"}},
        {"an apostrophe neither", {}, "it's", {}, {}, {}, none, none, 1, {"Wall  plug"}},
        {"product code, model and SKU", {}, {}, "ham-", "ch4", "1001", none, none, 3, {"Claw Hammer"}},
        {"the first grouping, whose tag is 0", {}, {}, {}, {}, {}, "Tools", none, 1, {"Claw Hammer", "Crate 50% off"}},
        {"another grouping", {}, {}, {}, {}, {}, "Spares", none, 1, {"Wall  plug"}},
        {"supplier by its tag", {}, {}, {}, {}, {}, none, supplier, 1, {"Claw Hammer"}},
        {"every condition must hold", "crate", {}, {}, {}, {}, "Tools", none, 2, {"Crate 50% off"}},
        {"no product meets both", "plug", {}, {}, {}, {}, "Tools", none, 2, {}},
    };
    // Each case gets a fresh form, so no field carries over from the one before. Each filled field
    // or chosen record adds one condition; the code, model and SKU case, for example, adds 3.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        form.nameTextField()->setText(c.nameText);
        form.descriptionTextField()->setText(c.description);
        form.productCodeTextField()->setText(c.code);
        form.modelNumberTextField()->setText(c.model);
        form.skuTextField()->setText(c.sku);
        if (!c.grouping.isEmpty())
            select(form.productGroupingPopUp(), c.grouping);
        if (!c.supplier.isEmpty())
            select(form.supplierPopUp(), c.supplier);
        EXPECT_EQ(form.filterConditions().size(), c.conditions);
        // The names are joined with " | ", so a failure prints readable lists.
        EXPECT_EQ(filteredNames(form).join(" | ").toStdString(), c.expected.join(" | ").toStdString());
    }
}

TEST_F(ProductFilterFormTest, TheWarehouseIsReadButAddsNoCondition)
{
    Form form;
    const auto warehouse = ZVBRWarehouse::defaultWarehouse();
    ASSERT_TRUE(warehouse);
    // No warehouse is selected at first; choosing the default sets its ID, but the form still
    // builds no condition from it.
    EXPECT_FALSE(form.selectedWarehouseID());
    select(form.warehousePopUp(), warehouse->name());
    EXPECT_EQ(form.selectedWarehouseID(), warehouse->warehouseID());
    EXPECT_TRUE(form.filterConditions().isEmpty());
}
