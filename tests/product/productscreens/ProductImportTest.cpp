/*
 * Drives the product import screen the way a user would and checks what reaches the database. Each
 * test writes a CSV file into the fixture's temporary directory and opens it through
 * ZVBRProductImportViewController, with the file chooser answered in advance by the fixture's
 * interaction object. It then maps columns through the mapping model, presses Import and waits for
 * importFinished. Finally it checks the Result counts, the problem and note lists, the alert
 * shown, and the products found by SKU. The helpers must run in order: openFile first, because
 * mapping rows exist only once a file is read, then map, then runImport.
 */
#include "ProductFixture.h"
#include "ProductScreensFixture.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "FileSizeLimit.h"
#include "GWCategory.h"
#include "GWConnectorMap.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "Screenshots.h"
#include "ZVBRProductImportMappingModel.h"
#include "ZVBRProductImportViewController.h"
#include "ZVBRProductImporter.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "MCUserDefaults.h"
#include "ZVBRLocalHelper.h"
#include "TestDeadline.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "StoredRows.h"
#include "TestSupport.h"
#include "ZVBRProductEditDialogController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Test fixture that adds file, mapping and import helpers to ProductFixture. The helpers use the
// base fixture's db and interaction objects. Every file they write goes into a temporary directory
// that belongs to the fixture.
class ProductImportTest : public ProductFixture
{
protected:
    // Calls the base SetUp first, because it provides db. It then points the supplier-category
    // preference at the sample supplier category and places the sample organization in that
    // category. A failed save is a fatal failure in SetUp, so the test body does not run.
    void SetUp() override
    {
        ProductFixture::SetUp();
        setPreference(QStringLiteral("supplierCategoryID"), db->supplierCategory->primaryKeyValue());
        db->organization->setCategory(db->supplierCategory);
        ASSERT_TRUE(save());
    }

    // Writes content to name inside the temporary directory and returns the full path. A failed
    // open is only an EXPECT, so the path is still returned and the test fails later. The QFile is
    // closed when it goes out of scope on return, so the bytes are on disk before the caller opens
    // the path.
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Builds a controller, queues path as the answer to the next file choice, and runs the browse
    // action, so the returned controller already holds the parsed file and one mapping row per
    // column. The shared_ptr keeps the controller alive for as long as the test uses it.
    std::shared_ptr<ZVBRProductImportViewController> openFile(const QString &path)
    {
        auto controller = std::make_shared<ZVBRProductImportViewController>();
        // Makes the view exist before the browse action runs. Later tests look up child widgets
        // such as importButton and createNewCheckbox on it.
        controller->view();
        interaction->chooseFiles({path});
        controller->browseFilesAction();
        return controller;
    }

    // Maps the first mapping row whose sourceKey equals column to the attribute named key, and
    // optionally marks it as a unique key. The edit goes through the model's setData, just like a
    // user's edit, so the importer's checks apply. A rejected edit fails through ASSERT, and a
    // column that is not found fails through FAIL. Either one returns only from this helper, and
    // the test goes on.
    void map(ZVBRProductImportViewController &controller, const QString &column, const QString &key, bool unique = false)
    {
        const auto &mapping = controller.importer().mapping();
        for (int row = 0; row < mapping.size(); ++row) {
            if (mapping.at(row).sourceKey != column)
                continue;
            auto *model = controller.mappingModel();
            // The attribute is set before the unique mark on purpose. The importer refuses a
            // unique mark on a column that is not yet mapped, as
            // MappingEditsAndLoadedMappingsAreChecked shows.
            ASSERT_TRUE(model->setData(model->index(row, ZVBRProductImportMappingModel::AttributeColumn),
                                       ZVBRProductImporter::indexOfAttributeKey(key)));
            if (unique) {
                ASSERT_TRUE(model->setData(model->index(row, ZVBRProductImportMappingModel::UniqueKeyColumn),
                                           Qt::Checked, Qt::CheckStateRole));
            }
            return;
        }
        FAIL() << "no column " << qPrintable(column);
    }

    // Runs one import and returns its Result. The spy is created before the button action so that
    // an emission made during the action is also caught. If the signal has not come by
    // TestDeadline::EventMs, the wait fails and a default Result is returned.
    ZVBRProductImporter::Result runImport(ZVBRProductImportViewController &controller)
    {
        QSignalSpy finished(&controller, &ZVBRProductImportViewController::importFinished);
        // Sets up the interaction to answer the alert that the import shows when it ends.
        interaction->acknowledge();
        controller.importButtonAction();
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
        }
        // Takes the Result from the first argument of the first importFinished emission.
        return finished.isEmpty() ? ZVBRProductImporter::Result() : finished.first().first().value<ZVBRProductImporter::Result>();
    }

    // Fetches products whose sku equals the given one. A product is returned only when exactly one
    // matches, so both a missing key and a duplicated key read as absent.
    std::shared_ptr<ZVBRProductService> productWithSku(const QString &sku)
    {
        const auto found = db->context().objects<GWProductService>(QStringLiteral("ProductService"),
                                                                  QStringLiteral("sku == $sku"), {{"sku", sku}});
        return found.size() == 1 ? wrap(found.first()) : nullptr;
    }

    // Holds every file a test writes. Tests that reuse a file name overwrite the earlier file.
    QTemporaryDir dir;
};

} // namespace


// Calls decimalFromCell directly under each case's default locale. The same text is judged
// differently by locale: "1.234,50" is 1234.50 in German but not a number in Australian English,
// and "1,234.50" is the reverse.
TEST_F(ProductImportTest, CellsAreNumbersOnlyWhenTheyReadExactly)
{
    const struct
    {
        QLocale locale;
        const char *text;
        const char *expected; // nullptr: not a number
    } cases[] = {
        {QLocale(QLocale::English, QLocale::Australia), "12.50", "12.50"},
        {QLocale(QLocale::English, QLocale::Australia), " -3 ", "-3"},
        {QLocale(QLocale::English, QLocale::Australia), "0.1", "0.1"},
        {QLocale(QLocale::English, QLocale::Australia), "1,234.50", "1234.50"},
        {QLocale(QLocale::English, QLocale::Australia), "$12.50", nullptr},
        {QLocale(QLocale::English, QLocale::Australia), "12abc", nullptr},
        {QLocale(QLocale::English, QLocale::Australia), "1.234,50", nullptr},
        {QLocale(QLocale::German, QLocale::Germany), "1.234,50", "1234.50"},
        {QLocale(QLocale::German, QLocale::Germany), "1,234.50", nullptr},
        {QLocale(QLocale::German, QLocale::Germany), "12.50", "12.50"},
    };
    // Each case replaces the process-wide default locale before its cell is read.
    for (const auto &c : cases) {
        QLocale::setDefault(c.locale);
        const auto value = ZVBRProductImporter::decimalFromCell(QString::fromLatin1(c.text));
        // A null expected pointer means decimalFromCell must give an empty result, which is
        // checked with EXPECT_FALSE.
        if (c.expected)
            EXPECT_EQ(value, D(c.expected)) << c.text << " in " << qPrintable(c.locale.name());
        else
            EXPECT_FALSE(value) << c.text << " in " << qPrintable(c.locale.name());
    }
}

// Edits a three-column mapping one value at a time, then loads whole mapping objects. Invalid
// edits and invalid objects are refused, and a refused object leaves the mapping as it was.
TEST_F(ProductImportTest, MappingEditsAndLoadedMappingsAreChecked)
{
    ZVBRProductImporter importer;
    importer.setSourceKeys({QStringLiteral("SKU"), QStringLiteral("Cost"), QStringLiteral("Notes")});
    // A unique mark is refused while the column's attributeIndex is still 0, which is the unmapped
    // state.
    EXPECT_FALSE(importer.setMappingValue(0, QStringLiteral("isUniqueKey"), 1)) << "not mapped yet";
    ASSERT_TRUE(importer.setMappingValue(0, QStringLiteral("attributeIndex"), 6)); // SKU Number
    EXPECT_TRUE(importer.setMappingValue(0, QStringLiteral("isUniqueKey"), 1));
    ASSERT_TRUE(importer.setMappingValue(1, QStringLiteral("attributeIndex"), 19)); // Buy Price
    EXPECT_FALSE(importer.setMappingValue(1, QStringLiteral("isUniqueKey"), 1)) << "not a host field";
    // Index 40 is refused for the Notes column, so row 2 stays unmapped.
    EXPECT_FALSE(importer.setMappingValue(2, QStringLiteral("attributeIndex"), 40));
    // Snapshot of a valid mapping: SKU mapped and marked unique, Cost mapped to buyPrice. It is
    // applied again later to show that mappingObject and applyMappingObject round-trip.
    const QVariantMap good = importer.mappingObject();
    // Setting SKU back to index 0 must also clear its unique mark, so a mark never outlives its
    // mapping.
    ASSERT_TRUE(importer.setMappingValue(0, QStringLiteral("attributeIndex"), 0));
    EXPECT_EQ(importer.mapping().at(0).isUniqueKey, 0) << "back to Do not import clears the mark";

    // Builds one column's member of a mapping object. A null key leaves out nativeAttributeKey, so
    // the index alone is given.
    auto member = [](qint64 index, const char *key, qint64 unique) {
        QVariantMap m {{"attributeIndex", index}, {"isUniqueKey", unique}};
        if (key)
            m.insert(QStringLiteral("nativeAttributeKey"), QString::fromLatin1(key));
        return QVariant(m);
    };
    // Each object breaks one rule: an index out of range, a key that disagrees with its index, a
    // key with index 0, a unique mark on a value field, a mark other than 0 or 1, or a member that
    // is not a map.
    const struct
    {
        const char *name;
        QVariantMap object;
    } bad[] = {
        {"index past the pop-up", {{"SKU", member(77, nullptr, 0)}}},
        {"key that is not the index's", {{"SKU", member(6, "buyPrice", 0)}}},
        {"key without index", {{"SKU", member(0, "name", 0)}}},
        {"unique on a value", {{"Cost", member(19, "buyPrice", 1)}}},
        {"unique mark 2", {{"SKU", member(6, "sku", 2)}}},
        {"member not an object", {{"SKU", QStringLiteral("sku")}}},
    };
    // Every bad object must be refused with a non-empty error. Row 1 (Cost) must still hold
    // buyPrice from the earlier edit, which shows that a refused apply changes no row.
    for (const auto &c : bad) {
        QString error;
        EXPECT_FALSE(importer.applyMappingObject(c.object, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(importer.mapping().at(1).nativeAttributeKey, "buyPrice") << c.name << ": mapping kept";
    }
    QString error;
    ASSERT_TRUE(importer.applyMappingObject(good, &error)) << qPrintable(error);
    EXPECT_EQ(importer.mappingObject(), good);
    // An object that names only Cost still applies, and SKU goes back to index 0. Columns absent
    // from a loaded mapping are reset, not kept.
    ASSERT_TRUE(importer.applyMappingObject({{"Cost", member(19, "buyPrice", 0)}}, &error));
    EXPECT_EQ(importer.mapping().at(0).attributeIndex, 0) << "columns the file does not name are reset";
}

// One file creates, updates, skips and keeps values in a single run. A-1 and D-4 already exist
// with dates, and A-1 also has a supplier.
TEST_F(ProductImportTest, CreatesThenUpdatesByUniqueKeyAndReportsRowsNotTaken)
{
    auto existing = makeProduct(QStringLiteral("Old name"));
    existing->setSku(QStringLiteral("A-1"));
    existing->setBuyPrice(D("4"));
    existing->setExtraDate1(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC));
    existing->setSupplierOrg(db->organization);
    auto dated = makeProduct(QStringLiteral("Pin"));
    dated->setSku(QStringLiteral("D-4"));
    dated->setExtraDate1(QDateTime(QDate(2023, 1, 9), QTime(0, 0), Qt::UTC));
    ASSERT_TRUE(save());

    // Row by row, the cases are: A-1 has a quoted name with a comma and an unreadable date; B-2
    // has a quoted grouped number; C-3 has a currency sign; one row has no SKU; D-4 has an empty
    // date.
    const QString path = writeFile(QStringLiteral("products.csv"),
                                   "\"SKU\",Name,Cost,Date,Group\n"
                                   "A-1,\"Bolt, hex\",12.50,not a date,Fasteners\n"
                                   "B-2,Nut,\"1,234.50\",3/2/2025,Fasteners\n"
                                   "C-3,Washer,$0.10,,\n"
                                   ",Spacer,0.2,,\n"
                                   "D-4,Pin,1,,\n");
    auto controller = openFile(path);
    // The header line is not counted, so five data rows are detected.
    EXPECT_EQ(controller->message(), "5 rows detected.");
    ASSERT_EQ(controller->mappingModel()->rowCount(), 5);
    EXPECT_EQ(controller->importer().mapping().at(0).sourceKey, "SKU") << "quotes are the file's, not the key's";
    map(*controller, QStringLiteral("SKU"), QStringLiteral("sku"), true);
    map(*controller, QStringLiteral("Name"), QStringLiteral("name"));
    map(*controller, QStringLiteral("Cost"), QStringLiteral("buyPrice"));
    map(*controller, QStringLiteral("Date"), QStringLiteral("extraDate1"));
    map(*controller, QStringLiteral("Group"), QStringLiteral("productGrouping"));
    controller->view()->resize(640, 520);
    EXPECT_FALSE(TestSupport::saveScreenshot(controller->view(), QStringLiteral("ZVBRProductImportViewController")).isEmpty());

    // Counts worked through: B-2 is new and the SKU-less spacer cannot match anything, so 2 are
    // created. A-1 and D-4 match, so 2 are updated. C-3's cost does not read, so 1 is skipped.
    const auto result = runImport(*controller);
    EXPECT_EQ(result.created, 2); // B-2, and the spacer without a key
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(result.skipped, 1);
    ASSERT_EQ(result.problems.size(), 1);
    // Records are numbered from the first data row, so C-3 is record 3.
    EXPECT_TRUE(result.problems.first().startsWith("Record 3: \"$0.10\" in column \"Cost\" is not a number"))
        << qPrintable(result.problems.first());
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.messageText, "Import complete...");
    EXPECT_TRUE(interaction->alerts().first().alert.informativeText.contains("2 created, 2 updated, 1 skipped"));
    // The alert is a warning because at least one record was not taken.
    EXPECT_EQ(interaction->alerts().first().alert.style, Interaction::AlertStyle::Warning)
        << "a record was not taken";
    // A date that does not read is kept, and the report says so.
    const QString kept = QStringLiteral(
        "Record 1: \"not a date\" in column \"Date\" is not a date: the product keeps its Extra Date 1.");
    // An unreadable date goes into notes, not problems. Its record is still taken, which is why
    // A-1 counts as updated.
    EXPECT_EQ(result.notes, QStringList{kept});
    EXPECT_TRUE(interaction->alerts().first().alert.informativeText.contains(
        QStringLiteral("Values kept as they were:\n") + kept))
        << qPrintable(interaction->alerts().first().alert.informativeText);

    auto updated = productWithSku(QStringLiteral("A-1"));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->name(), "Bolt, hex");
    EXPECT_EQ(updated->buyPrice(), D("12.50"));
    EXPECT_EQ(CalendarDay::dayOf(updated->extraDate1()), QDate(2024, 5, 1)) << "a date that does not read is left";
    EXPECT_FALSE(updated->supplierOrgID().has_value()) << "No supplier clears an updated product's supplier";
    // The grouping is found or made from the Group cell's text.
    ASSERT_TRUE(updated->productGrouping());
    EXPECT_EQ(updated->productGrouping()->name(), "Fasteners");
    auto created = productWithSku(QStringLiteral("B-2"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->buyPrice(), D("1234.50"));
    // The expectation reads "3/2/2025" day first.
    EXPECT_EQ(created->extraDate1().date(), QDate(2025, 2, 3));
    EXPECT_FALSE(productWithSku(QStringLiteral("C-3"))) << "a record with a bad number is not taken";
    auto cleared = productWithSku(QStringLiteral("D-4"));
    ASSERT_TRUE(cleared);
    // Compare with A-1: an unreadable date keeps the stored value, but an empty cell clears it.
    EXPECT_FALSE(cleared->extraDate1().isValid()) << "an empty date cell clears the date";
}

// A short date in the user's locale reads its two-digit year as the locale's formatter does:
// "1/2/25" in Australia is 1 February 2025, never 1925.
TEST_F(ProductImportTest, AShortDateCellReadsItsTwoDigitYearInThisCentury)
{
    // Saves the default locale so it can be restored once every case has run. The en_GB "99" case
    // expects the earlier century, so two-digit years are not all forced into this century.
    const QLocale before;
    const struct
    {
        const char *locale;
        const char *cell;
        QDate expected;
    } cases[] = {
        {"en_AU", "1/2/25", QDate(2025, 2, 1)},
        {"en_AU", "1/2/2025", QDate(2025, 2, 1)},
        {"en_US", "2/1/25", QDate(2025, 2, 1)},
        {"de_DE", "01.02.25", QDate(2025, 2, 1)},
        {"en_GB", "01/02/99", QDate(1999, 2, 1)},
    };
    // Gives each case its own SKU and file name, so a product made by an earlier case cannot
    // satisfy a later one.
    int row = 0;
    for (const auto &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString sku = QStringLiteral("S-%1").arg(++row);
        const QString path = writeFile(QStringLiteral("dates-%1.csv").arg(row),
                                       QStringLiteral("SKU,Name,Date\n%1,Dated,%2\n")
                                           .arg(sku, QString::fromLatin1(c.cell))
                                           .toUtf8());
        auto controller = openFile(path);
        map(*controller, QStringLiteral("SKU"), QStringLiteral("sku"), true);
        map(*controller, QStringLiteral("Name"), QStringLiteral("name"));
        map(*controller, QStringLiteral("Date"), QStringLiteral("extraDate1"));
        const auto result = runImport(*controller);
        EXPECT_EQ(result.created, 1) << c.locale << " " << c.cell;
        // An empty notes list means the date was read and not kept back as unreadable.
        EXPECT_TRUE(result.notes.isEmpty()) << c.locale << " " << c.cell << ": " << qPrintable(result.notes.join(u'\n'));
        auto product = productWithSku(sku);
        ASSERT_TRUE(product) << c.locale << " " << c.cell;
        EXPECT_EQ(product->extraDate1().date(), c.expected)
            << c.locale << " " << c.cell << " read as " << qPrintable(product->extraDate1().date().toString(Qt::ISODate));
    }
    QLocale::setDefault(before);
}

// New products are saved a run at a time: each still ends with its own data row, tied to its
// key in the row and in the product-ID map, and a key repeated in the file updates the product
// made for it, whether that is saved yet or not.
TEST_F(ProductImportTest, NewProductsKeepTheirDataRowsAndARepeatedKeyUpdatesTheProductJustMade)
{
    // 520 rows, one product each, except that row 5 repeats N-3 (before a save) and row 300
    // repeats N-10 (after one). Cost is the row index plus 1.5, so row 5 costs 6.5.
    QByteArray content = "sku,name,cost\n";
    for (int i = 0; i < 520; ++i) {
        const int key = i == 5 ? 3 : i == 300 ? 10 : i; // N-3 again before a save, N-10 after one
        content += "N-" + QByteArray::number(key) + ",Item " + QByteArray::number(i) + ',' + QByteArray::number(i + 1)
            + ".5\n";
    }
    auto controller = openFile(writeFile(QStringLiteral("many.csv"), content));
    map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
    map(*controller, QStringLiteral("name"), QStringLiteral("name"));
    map(*controller, QStringLiteral("cost"), QStringLiteral("buyPrice"));
    const auto result = runImport(*controller);
    // Worked counts: 520 rows minus the 2 repeated keys gives 518 created, and the 2 repeats count
    // as updates.
    EXPECT_EQ(result.created, 518);
    EXPECT_EQ(result.updated, 2);
    EXPECT_TRUE(result.problems.isEmpty()) << qPrintable(result.problems.join(QLatin1Char('\n')));
    // No unsaved changes remain after the import, so every run's products were saved.
    EXPECT_FALSE(db->context().hasChanges());

    DLPObjectContext &context = db->context();
    // Indexes the Product connector rows by foreignID, and flags any product that has two rows.
    const auto rows = context.objects<GWConnectorMap>(QStringLiteral("ConnectorMap"),
                                                      QStringLiteral("foreignEntityType == $type"),
                                                      {{QStringLiteral("type"), QStringLiteral("Product")}});
    QHash<QString, std::shared_ptr<GWConnectorMap>> rowOf;
    for (const auto &row : rows) {
        EXPECT_FALSE(rowOf.contains(row->foreignID())) << "two rows for product " << qPrintable(row->foreignID());
        rowOf.insert(row->foreignID(), row);
    }
    const auto products = context.objects<GWProductService>(QStringLiteral("ProductService"),
                                                            QStringLiteral("sku BEGINSWITH 'N-'"));
    ASSERT_EQ(products.size(), 518);
    // The product-ID map as stored, not as held by a run still open.
    const QVariantMap stored
        = context.userDefaults().dictionaryForKey(QString::fromLatin1(ZVBRLocalHelper::ProductServiceDataKey));
    // For each imported product, a connector row must exist whose foreignID is the product's
    // primary key as text. The stored map must also send that key to the row's own primary key.
    for (const auto &product : products) {
        const QString key = QString::number(product->primaryKey());
        ASSERT_TRUE(rowOf.contains(key)) << qPrintable(product->sku());
        EXPECT_EQ(stored.value(key).toLongLong(), rowOf.value(key)->primaryKey()) << qPrintable(product->sku());
    }
    const struct
    {
        const char *sku;
        const char *name;
        const char *cost;
    } cases[] = {{"N-3", "Item 5", "6.5"}, {"N-10", "Item 300", "301.5"}, {"N-519", "Item 519", "520.5"}};
    for (const auto &c : cases) {
        const auto product = productWithSku(QString::fromLatin1(c.sku));
        ASSERT_TRUE(product) << c.sku;
        EXPECT_EQ(product->name(), QString::fromLatin1(c.name)) << c.sku;
        EXPECT_EQ(product->buyPrice(), D(c.cost)) << c.sku;
        EXPECT_TRUE(product->lastImportDate().isValid()) << c.sku;
    }
}

// With createNewCheckbox off, a row that matches no existing product by its unique key is skipped
// with a problem, and no product is made.
TEST_F(ProductImportTest, WithoutCreatingNewOnesUnmatchedRowsAreSkippedAndReported)
{
    const QString path = writeFile(QStringLiteral("update.csv"), "sku,name\nZ-9,Nothing\n");
    auto controller = openFile(path);
    map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
    map(*controller, QStringLiteral("name"), QStringLiteral("name"));
    controller->view()->findChild<QCheckBox *>(QStringLiteral("createNewCheckbox"))->setChecked(false);
    const auto result = runImport(*controller);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(result.problems.value(0), "Record 1: no product matches its unique keys.");
    EXPECT_FALSE(productWithSku(QStringLiteral("Z-9")));
}

// A 600-row import is still importing when importButtonAction returns. Cancelling then still emits
// importFinished, with cancelled set and a created count strictly between 0 and 600. At least one
// slice was saved before the cancel took effect, and not all of them.
TEST_F(ProductImportTest, ALongImportCanBeCancelledBetweenSlices)
{
    QByteArray content = "sku,name\n";
    for (int i = 0; i < 600; ++i)
        content += QByteArray("S-") + QByteArray::number(i) + ",Item " + QByteArray::number(i) + "\n";
    auto controller = openFile(writeFile(QStringLiteral("long.csv"), content));
    map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
    // The spy is made before the import starts so the single emission is caught.
    QSignalSpy finished(controller.get(), &ZVBRProductImportViewController::importFinished);
    interaction->acknowledge();
    controller->importButtonAction();
    EXPECT_TRUE(controller->isImporting());
    controller->cancelImportAction();
    ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
    const auto result = finished.first().first().value<ZVBRProductImporter::Result>();
    EXPECT_TRUE(result.cancelled);
    EXPECT_GT(result.created, 0);
    EXPECT_LT(result.created, 600);
}

// mappingControlAction(0) saves the current mapping to the path queued with saveAs.
// mappingControlAction(1) loads from the file queued with chooseFiles.
TEST_F(ProductImportTest, AMappingIsSavedAndLoadedAndABadFileChangesNothing)
{
    auto controller = openFile(writeFile(QStringLiteral("p.csv"), "sku,cost\nA,1\n"));
    map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
    map(*controller, QStringLiteral("cost"), QStringLiteral("buyPrice"));
    const QVariantMap saved = controller->importer().mappingObject();
    const QString mappingPath = dir.filePath(QStringLiteral("mapping.json"));
    interaction->saveAs(mappingPath);
    controller->mappingControlAction(0);

    // A second controller on another file with the same headers gets exactly the saved mapping
    // object back.
    auto fresh = openFile(writeFile(QStringLiteral("q.csv"), "sku,cost\nB,2\n"));
    interaction->chooseFiles({mappingPath});
    fresh->mappingControlAction(1);
    EXPECT_EQ(fresh->importer().mappingObject(), saved);

    // Marks Cost, a value field, as unique, which the importer refuses. The earlier mapping must
    // stay and the load must be reported with an alert.
    const QString bad = writeFile(QStringLiteral("bad.json"),
                                  "{\"cost\": {\"attributeIndex\": 19, \"nativeAttributeKey\": \"buyPrice\", \"isUniqueKey\": 1}}");
    interaction->chooseFiles({bad});
    interaction->acknowledge();
    fresh->mappingControlAction(1);
    EXPECT_EQ(fresh->importer().mappingObject(), saved);
    ASSERT_FALSE(interaction->alerts().isEmpty());
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "The mapping could not be loaded.");

    // A mapping is written as UTF-8 and read only as that: a stray byte (a hand edit in another
    // encoding) is refused, never read as a key that matches no column and resets its row.
    const QString stray = writeFile(QStringLiteral("stray.json"),
                                    "{\"c\xF6st\": {\"attributeIndex\": 0, \"isUniqueKey\": 0}}");
    interaction->chooseFiles({stray});
    interaction->acknowledge();
    // Records the alert count so the check below can require exactly one new alert for this load.
    const auto alerts = interaction->alerts().size();
    fresh->mappingControlAction(1);
    EXPECT_EQ(fresh->importer().mappingObject(), saved);
    ASSERT_EQ(interaction->alerts().size(), alerts + 1);
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "The mapping could not be loaded.");
}

// A mapping file whose write failed at its end (a full disk) used to be cut short in place of
// the one that was there, with nothing said.
TEST_F(ProductImportTest, AMappingThatCannotBeWrittenWholeIsReportedAndLeavesTheOldFile)
{
    // Prepares a mapping and an existing mapping file with known bytes, then saves over that file
    // while a FileSizeLimit of 64 is held.
    auto controller = openFile(writeFile(QStringLiteral("p.csv"), "sku,cost\nA,1\n"));
    map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
    map(*controller, QStringLiteral("cost"), QStringLiteral("buyPrice"));
    const QByteArray old("{\"sku\": {\"attributeIndex\": 0, \"isUniqueKey\": 0, \"sourceKey\": \"sku\"}}\n");
    const QString mappingPath = writeFile(QStringLiteral("mapping.json"), old);
    interaction->saveAs(mappingPath);
    interaction->acknowledge();
    {
        // The limit exists only inside this block and is asserted active before the save. Its
        // scope ends before the file is read back.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        controller->mappingControlAction(0);
    }
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "The mapping could not be saved.");
    // The file on disk must still be byte-for-byte the old content.
    EXPECT_EQ(TestSupport::fileBytes(mappingPath), old);
}

// Each case places stray bytes in a different spot, and expects the file to load without a file
// error, all rows to be imported, and the message to name the line holding the stray bytes.
TEST_F(ProductImportTest, AUTF8FileWithStrayBytesIsReadWholeAndTheirLinesAreTold)
{
    // A Latin-1 byte in a UTF-8 file: in the first row, within the first 512 bytes the
    // encoding is told from (a few products make a shorter file), or far beyond them. The
    // accents of every other row stay as they are, the stray byte alone is replaced, and the
    // user is told which line held it.
    QByteArray many = "sku,name\n";
    for (int i = 0; i < 40; ++i)
        many += "L-" + QByteArray::number(i) + ",Caf\xC3\xA9 au lait " + QByteArray::number(i)
            + "\n";
    const struct
    {
        const char *name;
        QByteArray contents;
        int rows;
        const char *strayRow; // its sku
        const char16_t *strayName;
        const char *note;
    } cases[] = {
        {"first row",
         "sku,name\nF-1,\xE9"
         "clair\nF-2,Caf\xC3\xA9 au lait\n",
         2, "F-1", u"\uFFFDclair", "line 2."},
        {"short file", "sku,name\nS-1,Caf\xC3\xA9 au lait\nS-2,Cr\xE8me\n", 2, "S-2", u"Cr\uFFFDme",
         "line 3."},
        {"far into the file", many + "L-40,Cr\xE8me\xE9\nL-41,After\n", 42, "L-40",
         u"Cr\uFFFDme\uFFFD", "line 42."},
        {"one accent, then more stray bytes", "sku,name\nC-1,Caf\xC3\xA9 au lait\nC-2,\xE9t\xE9\n", 2,
         "C-2", u"\uFFFDt\uFFFD", "line 3."},
    };
    // The trace label names the case in every failure inside the loop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = openFile(writeFile(QStringLiteral("stray.csv"), c.contents));
        // Stray bytes are not a file error. The file still loads and yields rows.
        EXPECT_FALSE(controller->fileError());
        ASSERT_EQ(controller->fileData().size(), c.rows);
        EXPECT_EQ(
            controller->message(),
            QStringLiteral(
                "%1 rows detected. Bytes that are not UTF-8 were replaced by \"\uFFFD\" on %2")
                .arg(c.rows)
                .arg(QString::fromLatin1(c.note)));
        map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
        map(*controller, QStringLiteral("name"), QStringLiteral("name"));
        if (std::string(c.name) == "short file") {
            controller->view()->resize(640, 520);
            TestSupport::saveScreenshot(
                controller->view(), QStringLiteral("ZVBRProductImportViewController-stray-bytes"));
        }
        // Same steps as runImport, but the wait is an ASSERT, so the case stops if importFinished
        // never arrives.
        QSignalSpy finished(controller.get(), &ZVBRProductImportViewController::importFinished);
        interaction->acknowledge();
        controller->importButtonAction();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(TestDeadline::EventMs));
        }
        const auto result = finished.first().first().value<ZVBRProductImporter::Result>();
        // Every row is taken, whether it was created or updated.
        EXPECT_EQ(result.created + result.updated, c.rows);
        const auto stray = productWithSku(QString::fromLatin1(c.strayRow));
        ASSERT_TRUE(stray);
        EXPECT_EQ(stray->name(), QString::fromUtf16(c.strayName));
        // Only the SKUs present in the current case are found, and those must keep their valid
        // accent.
        for (const char *sku : {"F-2", "S-1", "L-39"}) {
            if (const auto other = productWithSku(QString::fromLatin1(sku))) {
                EXPECT_TRUE(other->name().startsWith(QString::fromUtf16(u"Caf\u00E9 au lait")))
                    << sku;
            }
        }
    }
    // Checked after the last case: L-41, the row after the stray one, was imported.
    ASSERT_TRUE(productWithSku(QStringLiteral("L-41")));
}

TEST_F(ProductImportTest, AMacOSRomanFileWhoseAccentsMakeOneUTF8PairIsReadAsMacOSRoman)
{
    // "’é" in Mac OS Roman (D5 8E) is also the UTF-8 of an Armenian letter; the file's other
    // accents are not UTF-8 at all. The names go in as the file wrote them, with no note of
    // bytes replaced.
    auto controller = openFile(writeFile(QStringLiteral("mac-roman.csv"),
                                         "Name,Price\n\"Caf\x8e\",4\n\"Cr\x8fme\",5\n"
                                         "\"Glace de l\xd5\x8et\x8e\",6\n"));
    // A file read as Mac OS Roman is not a file error, and the message says which encoding was
    // used instead of listing replaced bytes.
    EXPECT_FALSE(controller->fileError());
    EXPECT_EQ(controller->message(),
              "3 rows detected. The file is not UTF-8 and was read as Mac OS Roman text.");
    map(*controller, QStringLiteral("Name"), QStringLiteral("name"));
    map(*controller, QStringLiteral("Price"), QStringLiteral("salePrice"));
    const auto result = runImport(*controller);
    EXPECT_EQ(result.created, 3);
    // Each expected name must be stored exactly once.
    for (const char16_t *name : {u"Caf\u00E9", u"Cr\u00E8me", u"Glace de l\u2019\u00E9t\u00E9"}) {
        const auto found = db->context().objects<GWProductService>(
            QStringLiteral("ProductService"), QStringLiteral("name == $name"),
            {{"name", QString::fromUtf16(name)}});
        EXPECT_EQ(found.size(), 1) << QString::fromUtf16(name).toStdString();
    }
}

// A small UTF-8 file whose few characters beyond ASCII stand alone (a unit sign, an ideograph)
// with one Latin-1 byte pasted in is read as UTF-8: only the stray byte is replaced. A file
// that is no UTF-8 at all (French in Windows-1252) is read as Mac OS Roman, and the message
// says so.
TEST_F(ProductImportTest, ASmallFileIsReadAsUTF8WhenItsCharactersAreAndTheEncodingIsToldOtherwise)
{
    // Each case lists the SKUs and names it expects and the note the message must end with. The
    // Windows-1252 case expects the names as Mac OS Roman gives them.
    const struct
    {
        const char *name;
        QByteArray rows;
        std::vector<std::pair<const char *, const char16_t *>> stored; // sku, name
        const char *note;
    } cases[] = {
        {"unit signs",
         "S1,Resistor 5k\xCE\xA9 10\xCE\xBC" "F\nX1,Caf\xE9 au lait\n",
         {{"S1", u"Resistor 5k\u03A9 10\u03BCF"}, {"X1", u"Caf\uFFFD au lait"}},
         "Bytes that are not UTF-8 were replaced by \"\uFFFD\" on line 3."},
        {"ideographs",
         "T1,Tea \xE8\x8C\xB6\nT2,Tea \xE8\x8C\xB6\nX2,Caf\xE9\n",
         {{"T1", u"Tea \u8336"}, {"T2", u"Tea \u8336"}, {"X2", u"Caf\uFFFD"}},
         "Bytes that are not UTF-8 were replaced by \"\uFFFD\" on line 4."},
        {"Windows-1252",
         "W1,Chaise \xE9l\xE9gante\nW2,Fauteuil\n",
         {{"W1", u"Chaise \u00C8l\u00C8gante"}, {"W2", u"Fauteuil"}},
         "The file is not UTF-8 and was read as Mac OS Roman text."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = openFile(writeFile(QStringLiteral("small.csv"), "sku,name\n" + c.rows));
        EXPECT_FALSE(controller->fileError());
        // The detected row count is the number of expected products.
        EXPECT_EQ(controller->message(), QStringLiteral("%1 rows detected. %2")
                                             .arg(c.stored.size())
                                             .arg(QString::fromUtf8(c.note)));
        map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
        map(*controller, QStringLiteral("name"), QStringLiteral("name"));
        const auto result = runImport(*controller);
        EXPECT_EQ(result.created, int(c.stored.size()));
        for (const auto &[sku, name] : c.stored) {
            const auto product = productWithSku(QString::fromLatin1(sku));
            ASSERT_TRUE(product) << sku;
            EXPECT_EQ(product->name(), QString::fromUtf16(name)) << sku;
        }
    }
}

TEST_F(ProductImportTest, AFileThatBreaksGivesNoRecordsAndImportsNothing)
{
    // 40 rows of accented names, well past the 512 bytes the encoding is told from, then a
    // row that breaks the file.
    const struct
    {
        // An empty reason means only the shared message prefix is checked, since every message
        // contains an empty string.
        const char *name;
        QByteArray sku; // each case its own products
        QByteArray tail;
        const char *reason;
    } cases[] = {
        {"open quote", "T-", "Z-1,\"Cr\xC3\xA8me\nZ-2,After\n", "Unexpected end of input inside a quoted field"},
        {"a row with more fields", "U-", "Z-1,Cr\xC3\xA8me,extra\nZ-2,After\n", ""},
        {"a row with fewer fields", "V-", "Z-1\nZ-2,After\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray rows = "sku,name\n";
        for (int i = 0; i < 40; ++i)
            rows += c.sku + QByteArray::number(i) + ",Caf\xC3\xA9 au lait " + QByteArray::number(i) + "\n";
        auto controller = openFile(writeFile(QStringLiteral("broken.csv"), rows + c.tail));
        ASSERT_TRUE(controller->fileError());
        EXPECT_EQ(controller->fileError()->lineNumber(), 42u);
        EXPECT_TRUE(controller->fileData().isEmpty()) << "no part of a broken file goes in";
        EXPECT_TRUE(controller->message().startsWith("0 rows detected. The file breaks at line 42: "))
            << qPrintable(controller->message());
        EXPECT_TRUE(controller->message().contains(QString::fromLatin1(c.reason))) << qPrintable(controller->message());
        // With no rows, no columns are offered for mapping.
        EXPECT_EQ(controller->mappingModel()->rowCount(), 0);
        if (std::string(c.name) == "open quote") {
            controller->view()->resize(640, 520);
            TestSupport::saveScreenshot(controller->view(), QStringLiteral("ZVBRProductImportViewController-broken-file"));
        }

        // Nothing to import: Import is off, and its action makes nothing and reports nothing.
        auto *importButton = controller->view()->findChild<QPushButton *>(QStringLiteral("importButton"));
        ASSERT_TRUE(importButton);
        EXPECT_FALSE(importButton->isEnabled());
        const auto asked = interaction->alerts().size();
        QSignalSpy finished(controller.get(), &ZVBRProductImportViewController::importFinished);
        // Calls the action directly, bypassing the disabled button. processEvents lets any queued
        // work run before the checks that no alert, signal or product followed.
        controller->importButtonAction();
        QCoreApplication::processEvents();
        EXPECT_EQ(interaction->alerts().size(), asked);
        EXPECT_TRUE(finished.isEmpty());
        // c.sku plus "0" is the first good row's SKU, for example "T-0".
        EXPECT_FALSE(productWithSku(QString::fromLatin1(c.sku + "0")));
        EXPECT_FALSE(productWithSku(QStringLiteral("Z-2")));
    }
}

// A file's numbers are read one way per column: in the locale's form when some cell reads only
// that way ("1.234,50" in German), so "1.500" beside it is 1500, never 1.5; in plain digits when
// its cells are written so ("12.50"). A cell that reads two ways is told in the report with the
// way it was read; one that does not read the column's way is not taken.
TEST_F(ProductImportTest, EachNumberColumnIsReadOneWayAndACellThatReadsTwoWaysIsTold)
{
    // Saves the default locale so it can be restored after the table and again after the message
    // checks. Worked case one in de_DE: "1.234,50" reads only in the locale's form, which sets the
    // column, so "1.500" is 1500 and "1.234" is 1234. Records 2 and 3 are both told, because in
    // plain digits they read differently. "12,5" reads only one way and is not told.
    const QLocale before;
    const struct
    {
        const char *locale;
        std::vector<const char16_t *> cells;
        std::vector<const char *> stored; // nullptr: the record is not taken
        std::vector<int> readTwoWays;     // records told
    } cases[] = {
        {"de_DE", {u"1.234,50", u"1.500", u"1.234", u"12,5"}, {"1234.50", "1500", "1234", "12.5"}, {2, 3}},
        {"de_DE", {u"1.500,00", u"2,50"}, {"1500.00", "2.50"}, {}},
        {"de_DE", {u"1.500", u"100"}, {"1500", "100"}, {1}},
        {"de_DE", {u"12.50", u"1.500", u"100"}, {"12.50", "1.500", "100"}, {2}},
        {"de_DE", {u"1.234,50", u"2.345,60", u"12.50"}, {"1234.50", "2345.60", nullptr}, {}},
        {"en_US", {u"1,234.50", u"1.500", u"1500", u"12.5"}, {"1234.50", "1.500", "1500", "12.5"}, {}},
        {"en_US", {u"1.234,50", u"7"}, {nullptr, "7"}, {}},
        {"fr_FR", {u"1\u202F234,50", u"1\u00A0500", u"12,5", u"1500"}, {"1234.50", "1500", "12.5", "1500"}, {}},
        {"fr_FR", {u"12.50", u"1500"}, {"12.50", "1500"}, {}},
        {"de_CH", {u"1'500.50", u"1\u2019500.50", u"12.5", u"1500"}, {"1500.50", "1500.50", "12.5", "1500"}, {}},
        {"en_IN", {u"12,34,567.50", u"1,234.50", u"1234567.50"}, {"1234567.50", "1234.50", "1234567.50"}, {}},
    };
    // Numbers each file, so SKUs look like N3-2 for file 3, record 2, and no case finds another
    // case's products.
    int file = 0;
    for (const auto &c : cases) {
        ++file;
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        QString content = QStringLiteral("SKU,Name,Cost\n");
        for (size_t i = 0; i < c.cells.size(); ++i)
            content += QStringLiteral("N%1-%2,Item,\"%3\"\n").arg(file).arg(i + 1).arg(QString::fromUtf16(c.cells[i]));
        auto controller = openFile(writeFile(QStringLiteral("numbers-%1.csv").arg(file), content.toUtf8()));
        map(*controller, QStringLiteral("SKU"), QStringLiteral("sku"), true);
        map(*controller, QStringLiteral("Name"), QStringLiteral("name"));
        map(*controller, QStringLiteral("Cost"), QStringLiteral("buyPrice"));
        const auto result = runImport(*controller);
        std::string name = std::string(c.locale);
        for (const char16_t *cell : c.cells)
            name += " [" + QString::fromUtf16(cell).toStdString() + "]";
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const auto product = productWithSku(QStringLiteral("N%1-%2").arg(file).arg(i + 1));
            // A null stored value means the record must be absent and listed among the problems as
            // not a number.
            if (!c.stored[i]) {
                EXPECT_FALSE(product) << name << " record " << i + 1;
                EXPECT_TRUE(std::any_of(result.problems.cbegin(), result.problems.cend(), [&](const QString &p) {
                    return p.startsWith(QStringLiteral("Record %1: ").arg(i + 1)) && p.contains(QStringLiteral("is not a number"));
                })) << name << ": " << qPrintable(result.problems.join(u'\n'));
                continue;
            }
            ASSERT_TRUE(product) << name << " record " << i + 1;
            EXPECT_EQ(product->buyPrice(), D(c.stored[i]))
                << name << " record " << i + 1 << " stored " << qPrintable(product->buyPrice().toString());
        }
        // Entries in numbersReadTwoWays must match the expected records in count and order.
        ASSERT_EQ(result.numbersReadTwoWays.size(), qsizetype(c.readTwoWays.size()))
            << name << ": " << qPrintable(result.numbersReadTwoWays.join(u'\n'));
        for (size_t k = 0; k < c.readTwoWays.size(); ++k)
            EXPECT_TRUE(result.numbersReadTwoWays[qsizetype(k)].startsWith(QStringLiteral("Record %1: ").arg(c.readTwoWays[k])))
                << name << ": " << qPrintable(result.numbersReadTwoWays[qsizetype(k)]);
        // The report shows the two-way section headed by its first entry when there are entries,
        // and does not mention "two ways" at all when there are none.
        ASSERT_FALSE(interaction->alerts().isEmpty()) << name;
        const QString report = interaction->alerts().last().alert.informativeText;
        if (!c.readTwoWays.empty())
            EXPECT_TRUE(report.contains(QStringLiteral("Numbers that read two ways:\n") + result.numbersReadTwoWays.first()))
                << name << ": " << qPrintable(report);
        else
            EXPECT_FALSE(report.contains(QStringLiteral("two ways"))) << name << ": " << qPrintable(report);
    }
    QLocale::setDefault(before);

    // What the user reads, for a column decided by a cell, and for one that no cell decides.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // Imports SKU and Cost cells under the German locale and returns the Result, so exact message
    // texts can be compared.
    const auto importCosts = [&](const char *fileName, const QByteArray &content) {
        auto controller = openFile(writeFile(QString::fromLatin1(fileName), "SKU,Cost\n" + content));
        map(*controller, QStringLiteral("SKU"), QStringLiteral("sku"), true);
        map(*controller, QStringLiteral("Cost"), QStringLiteral("buyPrice"));
        return runImport(*controller);
    };
    // A column decided by a cell names that cell and its record as the example of the form used.
    EXPECT_EQ(importCosts("told.csv", "T-1,\"1.234,50\"\nT-2,1.500\n").numbersReadTwoWays,
              QStringList {QStringLiteral("Record 2: \"1.500\" in column \"Cost\" was read as 1500, in the form of this "
                                          "computer's numbers like \"1.234,50\" in record 1; in plain digits it reads as 1,5.")});
    // With no deciding cell, the locale's form is used and no example is named.
    EXPECT_EQ(importCosts("undecided.csv", "U-1,1.500\n").numbersReadTwoWays,
              QStringList {QStringLiteral("Record 1: \"1.500\" in column \"Cost\" was read as 1500, in the form of this "
                                          "computer's numbers; in plain digits it reads as 1,5.")});
    // Once record 1 decides the column, "12.50" is refused, and the problem points back to record
    // 1.
    EXPECT_EQ(importCosts("mixed.csv", "M-1,\"1.234,50\"\nM-2,\"2,5\"\nM-3,12.50\n").problems,
              QStringList {QStringLiteral("Record 3: \"12.50\" in column \"Cost\" is not a number in the form of the "
                                          "column's numbers, as \"1.234,50\" in record 1 writes them.")});
    QLocale::setDefault(before);
}

// The Suggested Units column is a number column as the Cost column is: a cell that is no
// number, or not in the column's form, keeps its record out with the reason, never stores 0.
TEST_F(ProductImportTest, EveryNumberColumnRefusesACellThatIsNoNumberWithTheReason)
{
    // Units is read with the same per-column rules as Cost. A bad cell keeps its record out, with
    // a problem stating the exact reason.
    const QLocale before;
    const struct
    {
        const char *locale;
        QByteArray rows; // sku, units, cost
        std::vector<std::pair<const char *, const char *>> stored; // sku, units
        QStringList problems;
    } cases[] = {
        {"en_AU", "A1,n/a,2\nA2,\"1,5\",3\nA3,4,5\n", {{"A3", "4"}},
         {QStringLiteral("Record 1: \"n/a\" in column \"Units\" is not a number."),
          QStringLiteral("Record 2: \"1,5\" in column \"Units\" is not a number.")}},
        {"de_DE", "D1,12.5,2\nD2,\"2,5\",3\n", {{"D2", "2.5"}},
         {QStringLiteral("Record 1: \"12.5\" in column \"Units\" is not a number in the form of "
                         "the column's numbers, as \"2,5\" in record 2 writes them.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        auto controller = openFile(writeFile(QStringLiteral("units.csv"), "SKU,Units,Cost\n" + c.rows));
        map(*controller, QStringLiteral("SKU"), QStringLiteral("sku"), true);
        map(*controller, QStringLiteral("Units"), QStringLiteral("units"));
        map(*controller, QStringLiteral("Cost"), QStringLiteral("buyPrice"));
        const auto result = runImport(*controller);
        EXPECT_EQ(result.created, int(c.stored.size()));
        EXPECT_EQ(result.problems, c.problems);
        for (const auto &[sku, units] : c.stored) {
            const auto product = productWithSku(QString::fromLatin1(sku));
            ASSERT_TRUE(product) << sku;
            EXPECT_EQ(product->units(), D(units)) << sku;
        }
        // The first record of each case has a bad Units cell. A locale starting with 'e' is en_AU,
        // whose first SKU is A1; otherwise it is D1.
        EXPECT_FALSE(productWithSku(QString::fromLatin1(c.locale[0] == 'e' ? "A1" : "D1")))
            << "a record whose units are no number is not taken";
    }
    QLocale::setDefault(before);
}

// A UTF-8 file whose only characters beyond ASCII stand alone among it in every row (a unit
// sign, a size code, an ideograph, an emoji), with one Latin-1 byte pasted into one row, at
// the start or after a 70,000-byte description: the products keep their characters, the
// stray byte alone is replaced, and the message says on which line.
TEST_F(ProductImportTest, AUTF8FileOfLoneCharactersWithOneStrayByteIsReadAsUTF8)
{
    // Builds eight files: four scripts, each with the stray row either at the start or after one
    // 70,000-byte row. Each file has 200 rows of one script's text plus a row holding a lone stray
    // byte.
    const struct
    {
        const char *name;
        const char16_t *sku; // %1: the file, %2: the row
        const char16_t *text;
        const char16_t *extra;
    } scripts[] = {
        {"Greek unit signs", u"G%1-%2", u"Resistor 5k\u03A9 10\u03BCF", u"2"},
        {"a Cyrillic size code", u"T%1-%2", u"Shirt", u"\u041C"},
        {"one ideograph", u"C%1-%2", u"Tea \u8336", u"4"},
        {"an emoji", u"E%1-%2", u"Cake \U0001F382", u"3"},
    };
    // Numbers each file, so SKUs and file names differ across all eight files.
    int file = 0;
    for (const bool late : {false, true}) {
        for (const auto &script : scripts) {
            ++file;
            const std::string name = std::string(script.name) + (late ? " after 70,000 bytes" : " at the start");
            QByteArray content = "sku,name,extra\n";
            int line = 1;
            if (late) {
                content += "L" + QByteArray::number(file) + ",Long," + QByteArray(70000, 'x') + "\n";
                ++line;
            }
            const QByteArray strayRow = "X" + QByteArray::number(file) + ",Caf\xE9,3\n";
            content += strayRow;
            const int strayLine = ++line;
            for (int i = 1; i <= 200; ++i) {
                content += (QString::fromUtf16(script.sku).arg(file).arg(i) + u',' + QString::fromUtf16(script.text)
                            + u',' + QString::fromUtf16(script.extra) + u'\n')
                               .toUtf8();
            }
            // 200 script rows plus the stray row, plus the long row when late: 201 or 202.
            const int rows = 200 + 1 + (late ? 1 : 0);
            auto controller = openFile(writeFile(QStringLiteral("lone-%1.csv").arg(file), content));
            EXPECT_FALSE(controller->fileError()) << name;
            EXPECT_EQ(controller->message(),
                      QStringLiteral("%1 rows detected. Bytes that are not UTF-8 were replaced by \"\uFFFD\" on line %2.")
                          .arg(rows)
                          .arg(strayLine))
                << name;
            map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
            map(*controller, QStringLiteral("name"), QStringLiteral("name"));
            map(*controller, QStringLiteral("extra"), QStringLiteral("extra1"));
            const auto result = runImport(*controller);
            EXPECT_EQ(result.created, rows) << name;
            // The first and last script rows must keep both their name and their extra1 text
            // unchanged.
            for (const int row : {1, 200}) {
                const auto product = productWithSku(QString::fromUtf16(script.sku).arg(file).arg(row));
                ASSERT_TRUE(product) << name << " row " << row;
                EXPECT_EQ(product->name(), QString::fromUtf16(script.text)) << name << " row " << row;
                EXPECT_EQ(product->valueForKey(QStringLiteral("extra1")).toString(), QString::fromUtf16(script.extra))
                    << name << " row " << row;
            }
            const auto stray = productWithSku(QStringLiteral("X%1").arg(file));
            ASSERT_TRUE(stray) << name;
            EXPECT_EQ(stray->name(), QString::fromUtf16(u"Caf\uFFFD")) << name;
        }
    }
}

// An import the database refuses (its disk full, or a server that turns writes away): the
// report says once that the products could not be saved and counts none as taken, nothing is
// stored or left for a later save, the products read as stored, a product editor open
// meanwhile keeps its typed name, and the same import works once the database takes writes.
TEST_F(ProductImportTest, AnImportTheDatabaseRefusesIsToldOnceAndStoresNothing)
{
    // Outside Postgres, the test reopens the sample database in a file and repeats SetUp's
    // supplier steps on it. The save below stores them with the products.
    if (!TestDatabase::usesPostgres()) {
        reopenSampleInAFile(db, *plugin);
        setPreference(QStringLiteral("supplierCategoryID"), db->supplierCategory->primaryKeyValue());
        db->organization->setCategory(db->supplierCategory);
    }
    auto existing = makeProduct(QStringLiteral("Old name"));
    existing->setSku(QStringLiteral("A-1"));
    existing->setBuyPrice(D("4"));
    auto edited = makeProduct(QStringLiteral("Oak board"));
    ASSERT_TRUE(save());

    // Another product's editor holds a typed name while the import runs.
    edited->showEditDialogWithTabViewIdentifier(QString(), {});
    QWidget *window = nullptr;
    for (ZVBRProductEditDialogController *editor : ProductScreensFixture::openEditors()) {
        if (editor->product() == edited)
            window = editor->window();
    }
    ASSERT_TRUE(window);
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("nameTextField"));
    ASSERT_TRUE(name);
    name->setFocus();
    name->selectAll();
    TestSupport::typeText(name, QStringLiteral("Oak board, oiled"));

    // A grouping no product has yet is made by the import too.
    auto controller = openFile(writeFile(QStringLiteral("products.csv"),
                                         "sku,name,cost,group\nA-1,Bolt,12.50,Fasteners\nB-2,Nut,1.25,Fasteners\n"));
    map(*controller, QStringLiteral("sku"), QStringLiteral("sku"), true);
    map(*controller, QStringLiteral("name"), QStringLiteral("name"));
    map(*controller, QStringLiteral("cost"), QStringLiteral("buyPrice"));
    map(*controller, QStringLiteral("group"), QStringLiteral("productGrouping"));
    auto *importButton = controller->view()->findChild<QPushButton *>(QStringLiteral("importButton"));
    ASSERT_TRUE(importButton);
    // Clicks the real button instead of calling the action, so the button's enabled state is part
    // of the test.
    const auto import = [&] {
        QSignalSpy finished(controller.get(), &ZVBRProductImportViewController::importFinished);
        interaction->acknowledge();
        importButton->click();
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(TestDeadline::EventMs));
        }
        return finished.isEmpty() ? ZVBRProductImporter::Result()
                                  : finished.first().first().value<ZVBRProductImporter::Result>();
    };

    // Snapshots the stored rows, so the check after the refused import can require that no table
    // changed.
    const auto before = storedRows(*db);
    ZVBRProductImporter::Result result;
    {
        // While refusing is in scope, the database context turns writes away. The assertion shows
        // the reason if the refusal could not be set up.
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        result = import();
    }
    // Exactly one alert is shown, and its counts show no created product.
    ASSERT_EQ(interaction->alerts().size(), 1) << "told once";
    const auto &told = interaction->alerts().first().alert;
    EXPECT_EQ(told.messageText, "The products could not be saved.");
    EXPECT_FALSE(told.informativeText.contains(QStringLiteral("1 created"))) << "nothing taken";
    EXPECT_EQ(result.created, 0);
    EXPECT_EQ(result.updated, 0);
    EXPECT_EQ(tablesChanged(before, storedRows(*db)), QStringList()) << "nothing stored";
    // The in-memory products are back to their stored values after the refused save.
    EXPECT_EQ(existing->name(), "Old name") << "the product reads as stored";
    EXPECT_EQ(existing->buyPrice(), D("4"));
    EXPECT_FALSE(productWithSku(QStringLiteral("B-2")));
    // Rolling back the import must not discard the other editor's unsaved typing, either in its
    // field or on its product.
    EXPECT_EQ(name->text(), "Oak board, oiled") << "the other editor keeps its typing";
    EXPECT_EQ(edited->name(), "Oak board, oiled");
    EXPECT_TRUE(importButton->isEnabled()) << "the import may be run again";

    // Closes the editor and delivers the events its close posted, then saves, so the typing is
    // stored.
    window->close();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(save());
    {
        // A second context reads from the store itself. It must see the typed name, no B-2, and
        // A-1 still holding its old name, which shows the refused import did not ride along with
        // the later save.
        auto reader = db->openAnotherContext();
        ASSERT_TRUE(reader);
        const auto oak = reader->objectForEntityNamed(QStringLiteral("ProductService"),
                                                      edited->productServiceID());
        ASSERT_TRUE(oak);
        EXPECT_EQ(oak->valueForKey(QStringLiteral("name")).toString(), "Oak board, oiled")
            << "the editor's typing is stored when it closes";
        EXPECT_EQ(reader->objectsForEntityNamed(QStringLiteral("ProductService"),
                                                QStringLiteral("sku == $sku"),
                                                {{QStringLiteral("sku"), QStringLiteral("B-2")}})
                      .size(),
                  0)
            << "nothing of the import went with a later save";
        const auto bolt = reader->objectForEntityNamed(QStringLiteral("ProductService"),
                                                       existing->productServiceID());
        ASSERT_TRUE(bolt);
        EXPECT_EQ(bolt->valueForKey(QStringLiteral("name")).toString(), "Old name");
    }

    // The database takes writes again: the same import works.
    result = import();
    // The same file imports again once writes are allowed: B-2 is created and A-1 is updated. The
    // completion alert is the second alert overall.
    EXPECT_EQ(result.created, 1);
    EXPECT_EQ(result.updated, 1);
    ASSERT_EQ(interaction->alerts().size(), 2);
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "Import complete...");
    EXPECT_EQ(existing->name(), "Bolt");
    const auto bolt = productWithSku(QStringLiteral("A-1"));
    ASSERT_TRUE(bolt && bolt->productGrouping()) << "the grouping is made with room again";
    EXPECT_EQ(bolt->productGrouping()->name(), "Fasteners");
    // A fresh context confirms that B-2 and A-1's new name are stored, not only held in memory.
    auto reader = db->openAnotherContext();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->objectsForEntityNamed(QStringLiteral("ProductService"),
                                            QStringLiteral("sku == $sku"),
                                            {{QStringLiteral("sku"), QStringLiteral("B-2")}})
                  .size(),
              1);
    EXPECT_EQ(reader->objectForEntityNamed(QStringLiteral("ProductService"),
                                           existing->productServiceID())
                  ->valueForKey(QStringLiteral("name"))
                  .toString(),
              "Bolt");
}
