/*
 * Exercises the list and detail views over a TestDatabase. Covered are the dual-list content view
 * that switches between single- and multi-column lists, the product list views, the detail edit
 * test dialog, and column sorting and search filtering in the lists. The fixture registers both
 * list detail view classes with ClassRegistry so they can be made by name, and it wraps the
 * database context in a DLDocument. TearDown drops the document, resets the shared detail edit
 * configuration and clears the plugin bundle, because these outlive a single test. The screenshot
 * checks pass only when saveScreenshot returns a non-empty path.
 */
#include "ClassRegistry.h"
#include "DLDetailEditView.h"
#include "DLDocument.h"
#include "Decimal.h"
#include "DLMultiColumnListDetailView.h"
#include "DLPObjectContext.h"
#include "DLSingleColumnListDetailView.h"
#include "FrameworkTestPlugin.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "MCDetailEditView.h"
#include "OrderedVariantMap.h"
#include "Screenshots.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "UikitTestSupport.h"
#include "ZVBRContainerView.h"
#include "ZVBRDetailViewTestDialog.h"
#include "ZVBRDualListProductServiceContentView.h"
#include "ZVBRMultiColumnProductServiceListDetailView.h"
#include "ZVBRSingleColumnProductServiceListDetailView.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

class HostListViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bundle path is set to the source tree's resources before the plug-in is created.
        FrameworkTestPlugin::useSourceResources();
        plugin = std::make_unique<FrameworkTestPlugin>(&db.context());
        ClassRegistry &registry = ClassRegistry::shared();
        registry.registerClass(QStringLiteral("DLSingleColumnListDetailView"),
                               [] { return new DLSingleColumnListDetailView; });
        registry.registerClass(QStringLiteral("DLMultiColumnListDetailView"),
                               [] { return new DLMultiColumnListDetailView; });
        // db owns the context, so the shared_ptr has a no-op deleter and the document never
        // deletes it. The document is declared after db and reset in TearDown, so it goes away
        // first.
        document = std::make_unique<DLDocument>(
            std::shared_ptr<DLPObjectContext>(&db.context(), [](DLPObjectContext *) {}),
            QStringLiteral("test"));
    }
    void TearDown() override
    {
        document.reset();
        // The dialog test inserts entries into this process-wide configuration; resetting it keeps
        // those entries out of later tests.
        MCDetailEditView::resetDetailEditConfiguration();
        zvbrSetPluginBundle(nullptr);
    }

    TestDatabase db;
    std::unique_ptr<FrameworkTestPlugin> plugin;
    std::unique_ptr<DLDocument> document;
};

TEST_F(HostListViewsTest, DualListSwitchesBetweenTheTwoLayoutsOfOrganisations)
{
    ZVBRDualListProductServiceContentView content;
    content.resize(900, 500);
    // With an empty entity name the content view picks Organization itself, as the next check
    // shows.
    content.setupWithDocument(document.get(), {});
    EXPECT_EQ(content.entityNameForIdentifier(), QStringLiteral("Organization"));
    EXPECT_EQ(content.initialAttributeNames(),
              QStringList({"name", "organizationID", "categoryID"}));
    EXPECT_FALSE(content.supportsSummaryView());
    QTabBar *modes = content.viewModeControl();
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->count(), 2);
    // Tab 1 shows the multi-column list and tab 0 the single-column list.
    modes->setCurrentIndex(1);
    EXPECT_TRUE(content.isShowingMultiColumnList());
    modes->setCurrentIndex(0);
    EXPECT_FALSE(content.isShowingMultiColumnList());
    ASSERT_NE(content.currentListDetailView(), nullptr);
    EXPECT_EQ(content.currentListDetailView()->entityName(), QStringLiteral("Organization"));
    EXPECT_FALSE(TestSupport::saveScreenshot(
                     &content, QStringLiteral("ZVBRDualListProductServiceContentView"))
                     .isEmpty());
}

TEST_F(HostListViewsTest, ProductListViewsReportNoSelection)
{
    ZVBRSingleColumnProductServiceListDetailView single;
    ZVBRMultiColumnProductServiceListDetailView multi;
    for (DLListDetailView *view : std::initializer_list<DLListDetailView *> {&single, &multi}) {
        view->setupWithDocument(document.get(), QStringLiteral("Organization"));
        // The row is selected in the selection model, yet selectedObjects stays empty for both
        // product list views.
        ASSERT_TRUE(view->selectObject(db.organization));
        EXPECT_TRUE(view->listView()->selectionModel()->hasSelection());
        EXPECT_TRUE(view->selectedObjects().isEmpty()) << view->metaObject()->className();
    }
    single.resize(800, 480);
    EXPECT_FALSE(TestSupport::saveScreenshot(
                     &single, QStringLiteral("ZVBRSingleColumnProductServiceListDetailView"))
                     .isEmpty());
}

TEST_F(HostListViewsTest, TestDialogShowsEachConfigurationOverASampleRecord)
{
    // The configuration is edited in place; TearDown restores it.
    OrderedVariantMap &configuration = MCDetailEditView::detailEditConfiguration();
    const QVariantMap organization = configuration.value(QStringLiteral("Organization")).toMap();
    QVariantMap form = organization;
    // "Form" and "Custom thing" are copies of the Organization entry under new identifiers.
    form.insert(QStringLiteral("Identifier"), QStringLiteral("Form"));
    configuration.insert(QStringLiteral("Form"), form);
    QVariantMap unknown = organization;
    unknown.insert(QStringLiteral("Identifier"), QStringLiteral("Custom thing"));
    configuration.insert(QStringLiteral("Custom thing"), unknown);

    auto dialog = ZVBRDetailViewTestDialog::showDetailEditTestDialog();
    QComboBox *popUp = dialog->popUpButton();
    ASSERT_NE(popUp, nullptr);
    QStringList titles;
    for (int i = 0; i < popUp->count(); ++i)
        titles << popUp->itemText(i);
    // The pop-up must list the two inserted identifiers too, in the configuration's key order.
    EXPECT_EQ(titles, configuration.keys()) << "every identifier, in the configuration's order";

    // Organization and Contact get sample records from the database; the two copied entries are
    // shown with no record.
    const struct
    {
        const char *identifier;
        std::shared_ptr<DLPObject> sample;
    } cases[] = {
        {"Organization", db.organization},
        {"Contact", db.userContact},
        {"Form", nullptr}, // no custom record set in the database
        {"Custom thing", nullptr}, // outside the table: shown without a record
    };
    for (const auto &c : cases) {
        popUp->setCurrentText(QString::fromLatin1(c.identifier));
        // setCurrentText only changes the combo box, so the test calls the button's action itself
        // to swap the shown item.
        dialog->popUpButtonAction();
        ASSERT_NE(dialog->shownItem(), nullptr) << c.identifier;
        // The shown item is installed as the container view's content.
        EXPECT_EQ(dialog->containerView()->contentView(), dialog->shownItem()) << c.identifier;
        EXPECT_EQ(dialog->shownItem()->model(), c.sample) << c.identifier;
    }
    popUp->setCurrentText(QStringLiteral("Organization"));
    dialog->popUpButtonAction();
    EXPECT_FALSE(
        TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVBRDetailViewTestDialog"))
            .isEmpty());
    dialog->close();
    // Lets the events posted by closing run before the fixture is torn down.
    UikitTest::runPostedEvents();
}

// The names and categories as the list shows them, top to bottom.
QList<QStringList> shownRows(QAbstractItemView *list)
{
    // The view's model is read row by row using the display role, so rows come in the order the
    // view presents them, including after sorting.
    QList<QStringList> rows;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells;
    }
    return rows;
}

// The list must be a QTableView, because its horizontal header is used.
void clickHeader(QAbstractItemView *list, int column)
{
    QHeaderView *header = qobject_cast<QTableView *>(list)->horizontalHeader();
    // The click lands in the middle of the section. A section starting at 100 with width 80 gives
    // x = 140; y is half the header height.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(HostListViewsTest, ListsSortEveryColumnInTheUsersAlphabetAndNumbersByValue)
{
    const QLocale saved;
    // A fixed US English default locale keeps the collation the same on every machine; it is
    // restored at the end of the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DLPObjectContext &context = db.context();
    // Category names in the order a reader of any of these scripts expects them.
    const QStringList categoryOrder = {"Ärzte", "Éditeurs", "Supplier", "zulieferer",
                                       "Λιανική", "Оптовики", "موردون", "小売"};
    QHash<QString, std::shared_ptr<GWCategory>> categories;
    for (const QString &name : categoryOrder) {
        // Supplier reuses the database's existing category instead of creating a new one.
        if (name == QLatin1String("Supplier")) {
            categories.insert(name, db.supplierCategory);
            continue;
        }
        auto category = context.create<GWCategory>(QStringLiteral("Category"));
        category->setName(name);
        category->setForOrganization(true);
        categories.insert(name, category);
    }
    // Named companies among thousands of others.
    const QStringList nameOrder = {"Alpha",  "Ärzte GmbH",  "beta",   "Bravo",
                                   "émile & fils", "Öl AG", "Ostrava", "Zeta Ltd",
                                   "Αθήνα", "Ωκεανός", "Москва", "مكتبة", "東京商事"};
    // The insertion order differs from nameOrder, so the expected order can only come from
    // sorting.
    const QStringList insertion = {"東京商事", "Zeta Ltd", "Ωκεανός", "émile & fils", "Bravo",
                                   "مكتبة", "Öl AG", "Alpha", "Москва", "Ostrava", "beta",
                                   "Αθήνα", "Ärzte GmbH"};
    // 13 named organisations come first, then 3000 fillers named "Firma 13" to "Firma 3012".
    // Categories cycle through the 8 entries by i mod 8, so organisation 0 gets "Ärzte" and
    // organisation 9 gets "Éditeurs".
    for (int i = 0; i < 3000 + insertion.size(); ++i) {
        auto organization = context.create<GWOrganization>(QStringLiteral("Organization"));
        organization->setName(i < insertion.size() ? insertion.at(i)
                                                   : QStringLiteral("Firma %1").arg(i));
        organization->setCategory(categories.value(categoryOrder.at(i % categoryOrder.size())));
    }
    ASSERT_TRUE(context.saveChanges());

    ZVBRMultiColumnProductServiceListDetailView view;
    view.setupWithDocument(document.get(), QStringLiteral("Organization"));
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QAbstractItemView *list = view.listView();

    // Opened sorted by name: accented names among their letters, other scripts after Latin.
    QStringList names;
    // Only the named rows are kept, since fillers are interleaved among them.
    for (const QStringList &row : shownRows(list)) {
        if (nameOrder.contains(row.first()))
            names << row.first();
    }
    EXPECT_EQ(names, nameOrder);

    // By category, then by category the other way round.
    for (const bool descending : {false, true}) {
        clickHeader(list, 1);
        const auto rows = shownRows(list);
        // The extra row is the organisation already in the database.
        ASSERT_EQ(rows.size(), 3000 + insertion.size() + 1);
        int misplaced = 0;
        QString first;
        // Adjacent rows are compared by their category's position in categoryOrder. Ascending,
        // "Supplier" (index 2) followed by "Ärzte" (index 0) counts as misplaced.
        for (int i = 1; i < rows.size(); ++i) {
            const int before = categoryOrder.indexOf(rows[i - 1][1]);
            const int after = categoryOrder.indexOf(rows[i][1]);
            if (descending ? before < after : before > after) {
                // Only the first misplaced pair is kept, for the failure message.
                if (!misplaced++)
                    first = rows[i - 1][1] + QStringLiteral(" before ") + rows[i][1];
            }
        }
        EXPECT_EQ(misplaced, 0) << (descending ? "descending" : "ascending") << ", first: "
                                << first.toStdString();
    }
    QLocale::setDefault(saved);
}

TEST_F(HostListViewsTest, ListsSortAmountsByTheirValue)
{
    DLPObjectContext &context = db.context();
    // Five opportunities are created here; the sixth shown row, "50 %", comes from a record
    // already in the database.
    for (const int probability : {9, 100, 10, 75, 0})
        context.create<GWOpportunity>(QStringLiteral("Opportunity"))->setProbability(Decimal(probability));
    ASSERT_TRUE(context.saveChanges());
    DLMultiColumnListDetailView view;
    view.setupWithDocument(document.get(), QStringLiteral("Opportunity"));
    view.resize(1200, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QAbstractItemView *list = view.listView();
    const int probabilityColumn = 2;
    ASSERT_EQ(list->model()->headerData(probabilityColumn, Qt::Horizontal).toString(),
              QStringLiteral("Probability"));
    clickHeader(list, probabilityColumn);
    QStringList shown;
    for (const QStringList &row : shownRows(list))
        shown << row[probabilityColumn];
    // The values are ordered by number; a text sort would put "10 %" before "9 %".
    EXPECT_EQ(shown, QStringList({"0 %", "9 %", "10 %", "50 %", "75 %", "100 %"}));
}

TEST_F(HostListViewsTest, SearchFieldFindsNamesWhateverTheirAccentsAndCase)
{
    DLPObjectContext &context = db.context();
    for (const char *name : {"Émile & Fils", "Zürich AG", "Αθήνα Εμπόριο", "Łódź Sp. z o.o.",
                             "São Paulo Ltda", "東京商事", "Emilia Holdings"}) {
        context.create<GWOrganization>(QStringLiteral("Organization"))->setName(QString::fromUtf8(name));
    }
    ASSERT_TRUE(context.saveChanges());
    ZVBRDualListProductServiceContentView content;
    content.resize(1200, 700);
    content.setupWithDocument(document.get(), {});
    content.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&content));
    // The same searches run in both layouts.
    for (const bool multiColumn : {false, true}) {
        content.viewModeControl()->setCurrentIndex(multiColumn ? 1 : 0);
        // Matching ignores case and accents and finds substrings: "EMIL" finds both Émile and
        // Emilia, and "łodz" finds "Łódź".
        const struct
        {
            const char *typed;
            QStringList shown;
        } cases[] = {
            {"emile", {"Émile & Fils"}},
            {"EMIL", {"Émile & Fils", "Emilia Holdings"}},
            {"zurich", {"Zürich AG"}},
            {"ΑΘΗΝΑ", {"Αθήνα Εμπόριο"}},
            {"αθηνα", {"Αθήνα Εμπόριο"}},
            {"łodz", {"Łódź Sp. z o.o."}},
            {"sao paulo", {"São Paulo Ltda"}},
            {"東京", {"東京商事"}},
            {"Zürich", {"Zürich AG"}},
        };
        for (const auto &c : cases) {
            QLineEdit *search = content.searchField();
            search->setFocus();
            // Selecting everything first makes the typing replace the previous search.
            search->selectAll();
            TestSupport::typeText(search, QString::fromUtf8(c.typed));
            QStringList shown = TestSupport::columnTexts(content.currentListDetailView()->listView());
            EXPECT_EQ(shown, c.shown) << c.typed << (multiColumn ? " (columns)" : " (single)");
        }
        // The search is cleared so the next layout starts with an unfiltered list.
        content.searchField()->clear();
    }
}

} // namespace
