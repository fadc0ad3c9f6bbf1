/*
 * Runs one parameterised suite over three list preference panels: product groupings, line item
 * groupings and payment methods. These panels name, order and deactivate their records in the list
 * itself. A Kind holds what differs between them: the defaults key their records are stored under,
 * the drag MIME type, the name a new record gets, the panel title, and factories for the panel and
 * for a seeded record. Each test empties that key, seeds A, Old, B and C with uneven orders, and
 * shows a panel. It then reads the stored dictionary back by record name to check orders, active
 * flags and IDs after adding, removing, renaming and dropping. Further cases cover another user
 * changing the store meanwhile and a store that refuses writes, and a last test checks that each
 * panel can be made by class name with its title.
 */
#include "PartiesFixture.h"
#include "SampleInAFile.h"

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "RefusingStore.h"
#include "ScriptedInteraction.h"
#include "Screenshots.h"
#include "ZVBRConfigurationRecord.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRLineItemGroupingPreferencePanel.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRPaymentMethodsPreferencePanel.h"
#include "ZVBRPreferenceItem.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductGroupingPreferenceView.h"
#include "ZVBRRightsUsageProductGroupingPreferenceViewController.h"
#include "ZVBRTermsAndConditionsPreferencePanel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <functional>
#include <memory>

// The three panels that edit their records in the list share one behaviour; every case
// runs on each of them.
namespace {

// What one panel kind contributes to the shared tests. name also labels that kind's instantiation
// of the suite.
struct Kind
{
    const char *name;
    QString storeKey;
    QString dragType;
    QString newName;
    QString title;
    std::function<std::shared_ptr<ZVBRConfigurationListPreferencePanel>()> makePanel;
    // Saves one record directly through its own class, not through the panel, to seed the store.
    std::function<void(const QString &name, qint64 order, bool active)> save;
};

// Builds a Kind from a record class and a panel class. The new-record name and the title come from
// the panel class's statics, so the tests follow whatever the panel uses.
template<class Record, class Panel>
Kind kind(const char *name, const char *storeKey, const char *dragType)
{
    return {name,
            QString::fromLatin1(storeKey),
            QString::fromLatin1(dragType),
            QString::fromLatin1(Panel::NewRecordName),
            Panel::preferencePanelTitle(),
            [] { return std::make_shared<Panel>(); },
            [](const QString &recordName, qint64 order, bool active) {
                Record record;
                record.setName(recordName);
                record.setDisplayOrder(order);
                record.setActive(active);
                EXPECT_TRUE(record.saveChanges());
            }};
}

// Declared ahead so the tests can refer to every kind. Each is a function-local static defined
// further down and built on first call.
const Kind &productGroupings();
const Kind &lineItemGroupings();
const Kind &paymentMethods();

class InlineListPanelTest : public PartiesFixture,
                            public ::testing::WithParamInterface<const Kind *>
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // The tree registers the panels' titles.
        ZVBRLocalHelper::preferenceItems();
        // Empties only this kind's store key, so every test starts from no records.
        EXPECT_TRUE(defaults().setDictionary({}, kindOf().storeKey));
    }

    const Kind &kindOf() const { return *GetParam(); }

    // Three active records A, B, C (stored with orders 5, 7, 9) and one inactive "Old".
    void seed()
    {
        kindOf().save(QStringLiteral("A"), 5, true);
        // Old is saved second and inactive, with order 6 between A and B. It is never listed, but
        // it still counts toward the next ID.
        kindOf().save(QStringLiteral("Old"), 6, false);
        kindOf().save(QStringLiteral("B"), 7, true);
        kindOf().save(QStringLiteral("C"), 9, true);
    }

    std::shared_ptr<ZVBRConfigurationListPreferencePanel> shown()
    {
        auto panel = kindOf().makePanel();
        panel->view()->resize(520, 360);
        panel->view()->show();
        return panel;
    }

    // Reads column 0 of the table's model row by row, so the check is on what the user sees rather
    // than on the records.
    static QStringList rows(ZVBRConfigurationListPreferencePanel &panel)
    {
        QStringList names;
        QAbstractItemModel *model = panel.tableView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->data(model->index(row, 0)).toString();
        return names;
    }

    // The whole stored dictionary, keyed by record ID as a string.
    QVariantMap stored() const { return defaults().dictionaryForKey(kindOf().storeKey); }
    // The stored entry named so (empty when none).
    QVariantMap storedNamed(const QString &name) const
    {
        // Entries are the values of a dictionary keyed by ID, so this scans all of them and
        // returns the first one with that name.
        for (const QVariant &entry : stored()) {
            if (entry.toMap().value(QStringLiteral("name")).toString() == name)
                return entry.toMap();
        }
        return {};
    }
    qint64 storedOrder(const QString &name) const
    {
        // A record that is not found reads as order 0, because toLongLong of an invalid QVariant
        // is 0.
        return storedNamed(name).value(QStringLiteral("displayOrder")).toLongLong();
    }
    QList<qint64> storedOrders(const QStringList &names) const
    {
        QList<qint64> orders;
        for (const QString &name : names)
            orders << storedOrder(name);
        return orders;
    }
    bool storedActive(const QString &name) const
    {
        const QVariant active = storedNamed(name).value(QStringLiteral("active"));
        // An entry without an active value counts as active, so a record that is not found also
        // reads as active.
        return !active.isValid() || active.toBool();
    }
    // Makes the row the current index and the only selected row.
    static void selectRow(ZVBRConfigurationListPreferencePanel &panel, int row)
    {
        QTableView *table = panel.tableView();
        table->selectionModel()->setCurrentIndex(table->model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect
                                                     | QItemSelectionModel::Rows);
    }
    // Gives the ID under which a record of that name is stored, or an empty string if there is
    // none.
    static QString storedKeyOf(const QVariantMap &dictionary, const QString &name)
    {
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
            if (it.value().toMap().value(QStringLiteral("name")).toString() == name)
                return it.key();
        }
        return {};
    }
};

TEST_P(InlineListPanelTest, ShowsTheActiveRecordsByDisplayOrder)
{
    seed();
    auto panel = shown();
    // Listed by display order 5, 7 and 9, with the inactive Old left out.
    EXPECT_EQ(rows(*panel), QStringList({"A", "B", "C"}));
    EXPECT_EQ(panel->title(), kindOf().title);
    TestSupport::saveScreenshot(panel->view(), panel->className());
}

TEST_P(InlineListPanelTest, AddAppendsANamedRecordWithTheNextIDAndTheLastOrder)
{
    seed();
    auto panel = shown();
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::AddSegment);

    EXPECT_EQ(rows(*panel), QStringList({"A", "B", "C", kindOf().newName}));
    const QVariantMap dictionary = stored();
    // Four records were stored before, the inactive one included.
    EXPECT_EQ(storedKeyOf(dictionary, kindOf().newName), "4");
    // Add renumbers every listed row from 0: A, B and C drop from 5, 7 and 9 to 0, 1 and 2, and
    // the new record takes 3.
    EXPECT_EQ(storedOrders({"A", "B", "C", kindOf().newName}), QList<qint64>({0, 1, 2, 3}));
    EXPECT_TRUE(storedActive(kindOf().newName));
    EXPECT_EQ(panel->tableView()->currentIndex().row(), 3) << "the new row is selected";

    // Removing it and adding again never reuses its ID.
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::RemoveSegment);
    EXPECT_EQ(rows(*panel), QStringList({"A", "B", "C"}));
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::AddSegment);
    // Six entries: the four seeded records, ID 4 kept inactive after its removal, and the second
    // add under ID 5.
    EXPECT_EQ(stored().size(), 6);
    EXPECT_TRUE(stored().contains(QStringLiteral("5")));
    TestSupport::saveScreenshot(panel->view(), panel->className() + QStringLiteral("-added"));
}

TEST_P(InlineListPanelTest, RemoveDeactivatesTheSelectedRecordAndRenumbersTheRest)
{
    seed();
    auto panel = shown();
    // Row 1 is B.
    selectRow(*panel, 1);
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::RemoveSegment);

    EXPECT_EQ(rows(*panel), QStringList({"A", "C"}));
    EXPECT_FALSE(storedActive(QStringLiteral("B"))) << "kept in the store, inactive";
    // The removed record keeps order 7 while the listed rows close up to 0 and 1.
    EXPECT_EQ(storedOrder(QStringLiteral("B")), 7) << "keeps its old order";
    EXPECT_EQ(storedOrders({"A", "C"}), QList<qint64>({0, 1}));

    // A panel shown afresh reads the store again.
    EXPECT_EQ(rows(*shown()), QStringList({"A", "C"}));
}

TEST_P(InlineListPanelTest, RemoveWithoutASelectionOnlyRenumbers)
{
    seed();
    auto panel = shown();
    panel->tableView()->clearSelection();
    // Remove with no selection still renumbers and saves the listed rows, so 5, 7 and 9 become 0,
    // 1 and 2.
    panel->tableControlAction(ZVBRConfigurationListPreferencePanel::RemoveSegment);
    EXPECT_EQ(rows(*panel), QStringList({"A", "B", "C"}));
    EXPECT_EQ(storedOrders({"A", "B", "C"}), QList<qint64>({0, 1, 2}));
    EXPECT_TRUE(storedActive(QStringLiteral("A")) && storedActive(QStringLiteral("B"))
                && storedActive(QStringLiteral("C")));
}

TEST_P(InlineListPanelTest, SegmentsOtherThanAddAndRemoveOnlyRenumberEvenWithASelection)
{
    // Edit, the out-of-range segments 3 and -1 all take the renumbering path. Each run empties the
    // store first so the saves of the run before do not carry over.
    for (const int segment : {int(ZVBRConfigurationListPreferencePanel::EditSegment), 3, -1}) {
        EXPECT_TRUE(defaults().setDictionary({}, kindOf().storeKey));
        seed();
        auto panel = shown();
        selectRow(*panel, 1);
        panel->tableControlAction(segment);
        EXPECT_EQ(rows(*panel), QStringList({"A", "B", "C"})) << "segment " << segment;
        EXPECT_TRUE(storedActive(QStringLiteral("B"))) << "segment " << segment << " deactivated the selection";
        EXPECT_EQ(storedOrders({"A", "B", "C"}), QList<qint64>({0, 1, 2})) << "segment " << segment;
    }
}

TEST_P(InlineListPanelTest, RenamingInTheListSavesTheNameAsTypedAtOnceAnEmptyOneToo)
{
    seed();
    auto panel = shown();
    QAbstractItemModel *model = panel->tableView()->model();
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    // Renaming row 1 stores the change at once: no entry is named B any more, and Bravo keeps B's
    // order of 7.
    ASSERT_TRUE(model->setData(model->index(1, 0), QStringLiteral("Bravo"), Qt::EditRole));
    EXPECT_EQ(rows(*panel), QStringList({"A", "Bravo", "C"}));
    EXPECT_TRUE(storedNamed(QStringLiteral("B")).isEmpty());
    EXPECT_EQ(storedOrder(QStringLiteral("Bravo")), 7) << "only the name changed";

    // Names with leading and trailing spaces, blank names and empty names are all stored exactly
    // as typed.
    for (const QString &typed : {QStringLiteral("  Bravo two "), QStringLiteral("  "), QString()}) {
        EXPECT_TRUE(model->setData(model->index(1, 0), typed, Qt::EditRole)) << qPrintable(typed);
        EXPECT_EQ(rows(*panel), QStringList({"A", typed, "C"}));
        EXPECT_EQ(storedOrder(typed), 7) << "stored as typed: \"" << qPrintable(typed) << "\"";
    }
}

TEST_P(InlineListPanelTest, DraggingMovesTheFirstDraggedRowAndRenumbersEveryRow)
{
    // Each case reseeds and shows a fresh panel, so every case starts from A, B and C with orders
    // 5, 7 and 9. A drop row past the end, such as 99, is taken as the end.
    const struct
    {
        QList<int> dragged;
        int dropRow;
        QStringList order;
    } cases[] = {
        {{0}, 3, {"B", "C", "A"}}, // to the end
        {{1}, 1, {"A", "B", "C"}}, // onto its own place
        {{1}, 2, {"A", "B", "C"}}, // just below itself
        {{2}, 0, {"C", "A", "B"}},  {{0, 1}, 3, {"B", "C", "A"}}, // only the first of several moves
        {{1}, 99, {"A", "C", "B"}}, // beyond the end: the end
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(defaults().setDictionary({}, kindOf().storeKey));
        seed();
        auto panel = shown();
        QAbstractItemModel *model = panel->tableView()->model();
        QModelIndexList indexes;
        for (const int row : c.dragged)
            indexes << model->index(row, 0);
        std::unique_ptr<QMimeData> data(model->mimeData(indexes));
        ASSERT_TRUE(data->hasFormat(kindOf().dragType));
        // These drops use CopyAction, which the panels accept for a reorder.
        EXPECT_TRUE(model->canDropMimeData(data.get(), Qt::CopyAction, c.dropRow, 0, {}));
        EXPECT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, c.dropRow, 0, {}));
        EXPECT_EQ(rows(*panel), c.order) << c.dropRow;
        // Every row is renumbered and saved, moved or not.
        EXPECT_EQ(storedOrders(c.order), QList<qint64>({0, 1, 2})) << c.dropRow;
    }
}

// Uses real drag events on the viewport, so the view's own handling of the drop position decides
// the target row.
TEST_P(InlineListPanelTest, ADropOnTheTableMovesTheRowAndKeepsEveryRecord)
{
    seed();
    auto panel = shown();
    QTableView *table = panel->tableView();
    QAbstractItemModel *model = table->model();
    selectRow(*panel, 0);
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0)}));
    // Just below the middle of the last row: the drop goes after it.
    const QRect last = table->visualRect(model->index(2, 0));
    const QPointF at(last.center().x(), last.bottom() - 1);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          {});
    QApplication::sendEvent(table->viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        {});
    QApplication::sendEvent(table->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table->viewport(), &drop);
    EXPECT_EQ(rows(*panel), QStringList({"B", "C", "A"}));
    EXPECT_EQ(storedOrders({"B", "C", "A"}), QList<qint64>({0, 1, 2}));
    // Still four entries: the moved record is reordered, not copied, although the drag offers
    // Copy.
    EXPECT_EQ(stored().size(), 4);
}

// Another user removes B and C while this user's list still shows them: dragging, removing
// or renaming in the list writes only what this user changed, so B and C stay removed.
TEST_P(InlineListPanelTest, ListActionsKeepWhatAnotherUserChangedMeanwhile)
{
    // Each case reseeds, then a second context plays the other user, deactivating B and C in its
    // own copy of the dictionary and storing it while the panel still lists them.
    const struct
    {
        const char *action;
        std::function<void(ZVBRConfigurationListPreferencePanel &)> act;
    } cases[] = {
        {"drag A to the end",
         [](ZVBRConfigurationListPreferencePanel &panel) {
             QAbstractItemModel *model = panel.tableView()->model();
             std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0)}));
             EXPECT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, 3, 0, {}));
         }},
        {"remove A",
         [](ZVBRConfigurationListPreferencePanel &panel) {
             selectRow(panel, 0);
             panel.tableControlAction(ZVBRConfigurationListPreferencePanel::RemoveSegment);
         }},
        {"rename B",
         [](ZVBRConfigurationListPreferencePanel &panel) {
             QAbstractItemModel *model = panel.tableView()->model();
             EXPECT_TRUE(model->setData(model->index(1, 0), QStringLiteral("Bravo"), Qt::EditRole));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_TRUE(defaults().setDictionary({}, kindOf().storeKey));
        seed();
        auto panel = shown();
        ASSERT_EQ(rows(*panel), QStringList({"A", "B", "C"}));

        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        QVariantMap theirs = other->userDefaults().dictionaryForKey(kindOf().storeKey);
        for (auto it = theirs.begin(); it != theirs.end(); ++it) {
            QVariantMap entry = it.value().toMap();
            const QString name = entry.value(QStringLiteral("name")).toString();
            if (name == QLatin1String("B") || name == QLatin1String("C"))
                entry.insert(QStringLiteral("active"), false);
            it.value() = entry;
        }
        EXPECT_TRUE(other->userDefaults().setDictionary(theirs, kindOf().storeKey));

        c.act(*panel);
        // Renaming B leaves it stored as Bravo, so all three names are checked. A name that is not
        // found is skipped.
        for (const char *name : {"B", "Bravo", "C"}) {
            const QVariantMap entry = storedNamed(QString::fromLatin1(name));
            if (!entry.isEmpty()) {
                EXPECT_FALSE(ZVBRConfigurationRecord::boolFromValue(
                    entry.value(QStringLiteral("active")), true))
                    << name << " was removed by the other user";
            }
        }
        // No action adds or loses a stored entry.
        EXPECT_EQ(stored().size(), 4);
    }
}

TEST_P(InlineListPanelTest, DropsOfOtherListsOrGarbledPayloadsAreRefused)
{
    seed();
    auto panel = shown();
    QAbstractItemModel *model = panel->tableView()->model();
    for (const Kind *other : {&productGroupings(), &lineItemGroupings(), &paymentMethods()}) {
        if (other == &kindOf())
            continue;
        QMimeData foreign;
        // A payload in another kind's MIME type is refused even though its content, row 0, is well
        // formed.
        foreign.setData(other->dragType, "[0]");
        EXPECT_FALSE(model->canDropMimeData(&foreign, Qt::CopyAction, 2, 0, {})) << other->name;
        EXPECT_FALSE(model->dropMimeData(&foreign, Qt::CopyAction, 2, 0, {})) << other->name;
    }
    // Payloads in this kind's own type are refused when the row is out of range (7 or -1), the
    // payload is not an array, it is not JSON, or it holds a string instead of a number.
    for (const QByteArray &payload : {QByteArray("[7]"), QByteArray("[-1]"), QByteArray("{}"),
                                      QByteArray("not json"), QByteArray("[\"0\"]")}) {
        QMimeData garbled;
        garbled.setData(kindOf().dragType, payload);
        EXPECT_FALSE(model->dropMimeData(&garbled, Qt::CopyAction, 0, 0, {}))
            << payload.constData();
    }
    EXPECT_EQ(rows(*panel), QStringList({"A", "B", "C"}));
    // Orders still at 5, 7 and 9 show that no refused drop renumbered anything.
    EXPECT_EQ(storedOrders({"A", "B", "C"}), QList<qint64>({5, 7, 9})) << "nothing saved";
}

// Each Kind is built once, on first call, and lives for the whole process. The drop test tells the
// kinds apart by address.
const Kind &productGroupings()
{
    static const Kind k = kind<ZVBRProductGrouping, ZVBRProductGroupingPreferenceView>(
        "ProductGroupings", "ZVBRProductGroupingData", "ZVBRProductGrouping");
    return k;
}
const Kind &lineItemGroupings()
{
    static const Kind k = kind<ZVBRLineItemGrouping, ZVBRLineItemGroupingPreferencePanel>(
        "LineItemGroupings", "ZVBRLineItemGroupingData", "ZVBRLineItemGrouping");
    return k;
}
const Kind &paymentMethods()
{
    static const Kind k = kind<ZVBRPaymentMethod, ZVBRPaymentMethodsPreferencePanel>(
        "PaymentMethods", "ZVBRPaymentMethodData", "ZVBRPaymentMethod");
    return k;
}

// The disk under the database full, or a server that turns writes away: an action of the list is
// refused by the store. The user is told and the list shows what is stored, not what the action
// would have made of it; another connection reads what was stored before.
TEST_P(InlineListPanelTest, ListActionsTheDatabaseRefusesAreToldAndTheListShowsWhatIsStored)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    ZVBRLocalHelper::preferenceItems();
    // Reads the key through another connection, to see what actually reached the database rather
    // than what this context holds.
    const auto storedElsewhere = [&] {
        auto other = db->openAnotherContext();
        return other ? other->userDefaults().dictionaryForKey(kindOf().storeKey) : QVariantMap();
    };

    const struct
    {
        const char *action;
        std::function<void(ZVBRConfigurationListPreferencePanel &)> act;
    } cases[] = {
        {"rename B in the list",
         [](ZVBRConfigurationListPreferencePanel &panel) {
             QAbstractItemModel *model = panel.tableView()->model();
             EXPECT_FALSE(model->setData(model->index(1, 0), QStringLiteral("Bravo Ωμέγα"), Qt::EditRole));
         }},
        {"add",
         [](ZVBRConfigurationListPreferencePanel &panel) {
             panel.tableControlAction(ZVBRConfigurationListPreferencePanel::AddSegment);
         }},
        {"remove A",
         [](ZVBRConfigurationListPreferencePanel &panel) {
             selectRow(panel, 0);
             panel.tableControlAction(ZVBRConfigurationListPreferencePanel::RemoveSegment);
         }},
        {"drag C to the top",
         [](ZVBRConfigurationListPreferencePanel &panel) {
             QAbstractItemModel *model = panel.tableView()->model();
             std::unique_ptr<QMimeData> data(model->mimeData({model->index(2, 0)}));
             model->dropMimeData(data.get(), Qt::CopyAction, 0, 0, {});
         }},
        {"renumber",
         [](ZVBRConfigurationListPreferencePanel &panel) {
             // Edit only renumbers, but that still writes every row, so it meets the refusal too.
             panel.tableControlAction(ZVBRConfigurationListPreferencePanel::EditSegment);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_TRUE(defaults().setDictionary({}, kindOf().storeKey));
        seed();
        const QVariantMap before = stored();
        auto panel = shown();
        ASSERT_EQ(rows(*panel), QStringList({"A", "B", "C"}));

        // Scripts the alert that the refusal raises to be acknowledged, and records it for the
        // checks below.
        ScriptedInteraction script;
        script.acknowledge();
        {
            // The store refuses writes only inside this scope, so the checks after it run against
            // a writable store again.
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            c.act(*panel);
        }
        ASSERT_EQ(script.alerts().size(), 1) << "the user is told";
        EXPECT_EQ(script.alerts().at(0).alert.informativeText, QStringLiteral("The change could not be saved."));
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(storedElsewhere(), before);
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
        EXPECT_EQ(rows(*panel), QStringList({"A", "B", "C"})) << "the list shows what is stored";
    }
}

// A plain fixture, since these checks need no kind parameter.
class PanelRegistrationTest : public PartiesFixture
{
};

TEST_F(PanelRegistrationTest, PanelsAreMadeByClassNameWithTheirTitles)
{
    // Builds the preference tree first, which registers the panels' titles.
    ZVBRLocalHelper::preferenceItems();
    const struct
    {
        const char *className;
        QString title;
    } panels[] = {
        {"ZVBRProductGroupingPreferenceView",
         ZVBRProductGroupingPreferenceView::preferencePanelTitle()},
        {"ZVBRLineItemGroupingPreferencePanel",
         ZVBRLineItemGroupingPreferencePanel::preferencePanelTitle()},
        {"ZVBRPaymentMethodsPreferencePanel",
         ZVBRPaymentMethodsPreferencePanel::preferencePanelTitle()},
        {"ZVBRTermsAndConditionsPreferencePanel",
         ZVBRTermsAndConditionsPreferencePanel::preferencePanelTitle()},
        {"ZVBRRightsUsageProductGroupingPreferenceViewController",
         ZVBRRightsUsageProductGroupingPreferenceViewController::preferencePanelTitle()},
    };
    for (const auto &panel : panels) {
        const QString className = QString::fromLatin1(panel.className);
        // The rights-usage panel is in the tree only with its sibling plug-in.
        if (className.startsWith(QLatin1String("ZVBRRightsUsage")))
            ZVBRPreferenceItem::registerPreferencePanelClass(className, panel.title);
        const auto made = ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(className)
                              ->createViewController();
        ASSERT_TRUE(made) << panel.className;
        EXPECT_EQ(made->className(), className);
        EXPECT_TRUE(made->loadError().isEmpty()) << made->loadError().toStdString();
        // The view is loaded first, so the title checked is the one the loaded panel shows.
        made->loadViewIfNeeded();
        EXPECT_EQ(made->title(), panel.title);
    }
}

// The last argument names each instantiation after Kind::name, for example
// Panels/InlineListPanelTest.ShowsTheActiveRecordsByDisplayOrder/PaymentMethods.
INSTANTIATE_TEST_SUITE_P(Panels, InlineListPanelTest,
                         ::testing::Values(&productGroupings(), &lineItemGroupings(),
                                           &paymentMethods()),
                         [](const auto &info) { return std::string(info.param->name); });

} // namespace
