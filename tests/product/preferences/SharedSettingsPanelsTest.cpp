// Two administrators have the same settings panel open on one database. One saves settings
// while the other's panel still shows the values read when it appeared; leaving that panel
// writes only what its own user changed, so the first one's settings stay.
#include "PreferencePanelFixture.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWCategory.h"
#include "GWTeam.h"
#include "GWUser.h"
#include "ZVBRContainerView.h"
#include "ZVBRCurrencyTextField.h"
#include "ZVBRDocumentSettingsPreferenceViewController.h"
#include "ZVBRGeneralPreference.h"
#include "ZVBRPreferenceDialogController.h"
#include "ZVBRSalesApprovalPreferencePanel.h"
#include "ZVBRSupplierPreferencePanel.h"
#include "ZVBRWarehousePreferenceViewController.h"
#include "ZVBRNumberingPreferencePanel.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "SqlStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

namespace {

// Defaults key of the dictionary that all these settings panels share.
const QString PreferenceKey = QStringLiteral("ZVBRPreferenceData");

// Replaces the field's text and presses Return so the panel takes the value as entered.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

QString number(const QVariant &value)
{
    const auto read = decimalFromVariant(value);
    return read ? read->toString() : QStringLiteral("<none>");
}

class SharedSettingsPanelsTest : public PreferencePanelFixture
{
protected:
    void SetUp() override
    {
        PreferencePanelFixture::SetUp();
        // Two non-private teams give Sales Approval a team to point at, and two active
        // organization categories give Suppliers a choice.
        for (const char *name : {"Approvers", "Managers"}) {
            auto made = context().create<GWTeam>(QStringLiteral("Team"));
            made->setName(QString::fromLatin1(name));
            made->setIsUserPrivateTeam(false);
            teams << made;
        }
        for (const char *name : {"Wholesalers", "Makers"}) {
            auto made = context().create<GWCategory>(QStringLiteral("Category"));
            made->setName(QString::fromLatin1(name));
            made->setForOrganization(true);
            made->setActive(true);
            categories << made;
        }
        save();
        // Supplier orders must be on before any panel is shown; the test stops if storing that
        // fails.
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    }

    // What the other administrator saves, in a connection of their own.
    void otherUserSets(const QVariantMap &changes)
    {
        // A second context for the other administrator. An invalid value in changes removes its
        // key, any other value sets it, and keys not named keep what is stored now.
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        QVariantMap theirs = other->userDefaults().dictionaryForKey(PreferenceKey);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().isValid())
                theirs.insert(it.key(), it.value());
            else
                theirs.remove(it.key());
        }
        ASSERT_TRUE(other->userDefaults().setDictionary(theirs, PreferenceKey));
    }

    QList<std::shared_ptr<GWTeam>> teams;
    QList<std::shared_ptr<GWCategory>> categories;
};

// Searches every row of the outline depth-first for an exact title, returning the first match or
// null.
QTreeWidgetItem *rowTitled(QTreeWidget *outline, const QString &title)
{
    for (QTreeWidgetItemIterator it(outline); *it; ++it) {
        if ((*it)->text(0) == title)
            return *it;
    }
    return nullptr;
}

} // namespace

TEST_F(SharedSettingsPanelsTest, LeavingAPanelKeepsWhatAnotherUserSavedWhileItWasOpen)
{
    const QVariantMap approvalOn = {{"salesApprovalEnabled", true},
                                    {"approvalTeamID", teams[0]->teamID()},
                                    {"approvalMarginThreshold", qint64(10)},
                                    {"approvalValueThreshold", qint64(500)}};
    const QVariantMap approvalOff = {{"salesApprovalEnabled", false}};
    const QVariantMap days = {{"defaultQuoteValidToDays", qint64(14)},
                              {"defaultInvoiceDueInDays", qint64(14)},
                              {"unitPriceRounding", qint64(2)},
                              {"currencyRateRounding", qint64(4)}};
    using Panel = std::shared_ptr<ViewController>;
    const struct
    {
        const char *what;
        // Keys left out of expected are not checked. An invalid value in expected means the key
        // must be missing after the user leaves.
        QVariantMap before; // stored when the panel appears
        std::function<Panel()> show;
        QVariantMap theirs; // saved by the other user meanwhile
        std::function<void(ViewController &)> act; // this user's edit, if any
        QVariantMap expected; // stored after this user left
    } cases[] = {
        {"Document Settings, looked only",
         days,
         [&] { return showPanel<ZVBRDocumentSettingsPreferenceViewController>(); },
         {{"defaultInvoiceDueInDays", qint64(30)}},
         [](ViewController &) {},
         {{"defaultInvoiceDueInDays", qint64(30)}, {"defaultQuoteValidToDays", qint64(14)}}},
        {"Document Settings, quote days typed",
         days,
         [&] { return showPanel<ZVBRDocumentSettingsPreferenceViewController>(); },
         {{"defaultInvoiceDueInDays", qint64(30)}},
         [](ViewController &panel) {
             typeInto(static_cast<ZVBRDocumentSettingsPreferenceViewController &>(panel)
                          .quoteDaysTextField(),
                      QStringLiteral("21"));
         },
         {{"defaultInvoiceDueInDays", qint64(30)}, {"defaultQuoteValidToDays", qint64(21)}}},
        {"Sales Approval shown on, switched off by the other",
         approvalOn,
         [&] { return showPanel<ZVBRSalesApprovalPreferencePanel>(); },
         {{"salesApprovalEnabled", false},
          {"approvalTeamID", QVariant()},
          {"approvalMarginThreshold", QVariant()},
          {"approvalValueThreshold", QVariant()}},
         [](ViewController &) {},
         {{"salesApprovalEnabled", false},
          {"approvalTeamID", QVariant()},
          {"approvalValueThreshold", QVariant()}}},
        {"Sales Approval shown off, switched on by the other",
         approvalOff,
         [&] { return showPanel<ZVBRSalesApprovalPreferencePanel>(); },
         approvalOn,
         [](ViewController &) {},
         {{"salesApprovalEnabled", true},
          {"approvalTeamID", teams[0]->teamID()},
          {"approvalValueThreshold", qint64(500)}}},
        {"Sales Approval, margin typed while the other raised the value",
         approvalOn,
         [&] { return showPanel<ZVBRSalesApprovalPreferencePanel>(); },
         {{"approvalValueThreshold", qint64(900)}, {"approvalTeamID", teams[1]->teamID()}},
         [](ViewController &panel) {
             typeInto(static_cast<ZVBRSalesApprovalPreferencePanel &>(panel).marginTextField(),
                      QStringLiteral("20"));
         },
         {{"approvalMarginThreshold", qint64(20)},
          {"approvalValueThreshold", qint64(900)},
          {"approvalTeamID", teams[1]->teamID()}}},
        {"Suppliers, looked only",
         {{"supplierCategoryID", categories[0]->categoryID()}},
         [&] { return showPanel<ZVBRSupplierPreferencePanel>(); },
         {{"supplierCategoryID", categories[1]->categoryID()}},
         [](ViewController &) {},
         {{"supplierCategoryID", categories[1]->categoryID()}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap before = c.before;
        // An unrelated key is added to every case and must come through untouched, showing the
        // panel writes only its own keys.
        before.insert(QStringLiteral("approvalTeamIDOfAnotherPanel"), qint64(1));
        setPreferenceData(before);
        // Show, then the other user's write, then this user's edit and leaving: the panel's shown
        // values are already out of date when it writes.
        Panel panel = c.show();
        otherUserSets(c.theirs);
        c.act(*panel);
        leave(panel);
        const QVariantMap stored = preferenceData();
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            // Booleans are compared as booleans, other valid values as decimal text, and invalid
            // ones as a key that must be absent.
            if (it.value().isValid() && it.value().typeId() == QMetaType::Bool) {
                EXPECT_EQ(stored.value(it.key()).toBool(), it.value().toBool())
                    << it.key().toStdString();
            } else if (it.value().isValid()) {
                EXPECT_EQ(number(stored.value(it.key())), number(it.value()))
                    << it.key().toStdString();
            } else {
                EXPECT_FALSE(stored.contains(it.key())) << it.key().toStdString();
            }
        }
        EXPECT_EQ(stored.value(QStringLiteral("approvalTeamIDOfAnotherPanel")), qint64(1));
    }
}

// The same through the two hosts of the panels, left the ways a user leaves them: each host
// has the panel write more than once on the way out (the host's own hook, then the view going),
// and no later write may put back what the panel showed over what the other user saved.
TEST_F(SharedSettingsPanelsTest, LeavingAHostKeepsWhatAnotherUserSavedWhileAPanelWasOpen)
{
    context().user()->setIsAdmin(true); // Sales Approval is an administrator's panel
    save();
    // The items are built after the user becomes an administrator, so the tree includes the Sales
    // Approval row.
    plugin->setPreferenceItems(ZVBRLocalHelper::preferenceItems());
    const QVariantMap approvalOn = {{"salesApprovalEnabled", true},
                                    {"approvalTeamID", teams[0]->teamID()},
                                    {"approvalMarginThreshold", qint64(10)},
                                    {"approvalValueThreshold", qint64(500)}};
    const QVariantMap days = {{"defaultQuoteValidToDays", qint64(14)}, {"defaultInvoiceDueInDays", qint64(14)}};
    const struct
    {
        const char *what;
        const char *row; // the panel's row in the tree
        QVariantMap before;
        QVariantMap theirs;
        std::function<void(ViewController &)> act; // this user's edit, if any
        QVariantMap expected;
    } panels[] = {
        {"Document Settings, looked only", "Document Settings", days, {{"defaultInvoiceDueInDays", qint64(30)}},
         [](ViewController &) {},
         {{"defaultInvoiceDueInDays", qint64(30)}, {"defaultQuoteValidToDays", qint64(14)}}},
        {"Document Settings, quote days typed", "Document Settings", days, {{"defaultInvoiceDueInDays", qint64(30)}},
         [](ViewController &panel) {
             typeInto(static_cast<ZVBRDocumentSettingsPreferenceViewController &>(panel).quoteDaysTextField(),
                      QStringLiteral("21"));
         },
         {{"defaultInvoiceDueInDays", qint64(30)}, {"defaultQuoteValidToDays", qint64(21)}}},
        {"Sales Approval, looked only", "Sales Approval", approvalOn, {{"approvalValueThreshold", qint64(900)}},
         [](ViewController &) {},
         {{"approvalValueThreshold", qint64(900)}, {"approvalMarginThreshold", qint64(10)}}},
        {"Sales Approval, margin typed", "Sales Approval", approvalOn, {{"approvalValueThreshold", qint64(900)}},
         [](ViewController &panel) {
             typeInto(static_cast<ZVBRSalesApprovalPreferencePanel &>(panel).marginTextField(), QStringLiteral("20"));
         },
         {{"approvalValueThreshold", qint64(900)}, {"approvalMarginThreshold", qint64(20)}}},
        {"Suppliers shown without a category, looked only", "Suppliers", {},
         {{"supplierCategoryID", categories[1]->categoryID()}}, [](ViewController &) {},
         {{"supplierCategoryID", categories[1]->categoryID()}}},
    };
    // Each way out: the host shows the panel, and is then left.
    struct Host
    {
        // open shows the given row in a host and returns its details view; leave quits the host
        // the way a user would.
        std::function<ZVBRContainerView *(const char *row)> open;
        std::function<void()> leave;
    };
    // The hosts are held outside the lambdas so each leave reaches the host its open made; both
    // are reset after every pass.
    std::unique_ptr<ZVBRGeneralPreference> pane;
    std::shared_ptr<ZVBRPreferenceDialogController> dialog;
    // Builds the general preference pane, loads its interface, shows it and reports it animated in
    // before picking the row.
    auto openPane = [&](const char *row) {
        pane = std::make_unique<ZVBRGeneralPreference>();
        EXPECT_TRUE(pane->awakeFromNibIfNeeded());
        pane->resize(900, 560);
        pane->show();
        pane->paneDidAnimateIn();
        QTreeWidgetItem *item = rowTitled(pane->outlineView(), QString::fromLatin1(row));
        EXPECT_TRUE(item) << row;
        pane->outlineView()->setCurrentItem(item);
        return pane->detailsView();
    };
    auto openDialog = [&](const char *row) {
        dialog = ZVBRPreferenceDialogController::initForPreferenceItems(plugin->preferenceItems());
        dialog->runSheetInWindow(nullptr, [](qint64) {});
        QTreeWidgetItem *item = rowTitled(dialog->outlineView(), QString::fromLatin1(row));
        EXPECT_TRUE(item) << row;
        dialog->outlineView()->setCurrentItem(item);
        return dialog->detailsView();
    };
    const struct
    {
        const char *what;
        Host host;
    } ways[] = {
        {"another panel chosen in the pane",
         {openPane, [&] { pane->outlineView()->setCurrentItem(rowTitled(pane->outlineView(), QStringLiteral("Currencies"))); }}},
        {"the preferences window closed",
         {openPane, [&] {
              // As the host's window closes: the pane is told, then the window goes.
              pane->paneWillAnimateOut();
              pane->hide();
          }}},
        {"the plug-in's dialog closed", {openDialog, [&] { QTest::mouseClick(dialog->closeButton(), Qt::LeftButton); }}},
    };
    for (const auto &way : ways) {
        for (const auto &c : panels) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            setPreferenceData(c.before);
            // Every panel case runs under every way, so each host is built fresh each time.
            ZVBRContainerView *details = way.host.open(c.row);
            ASSERT_TRUE(details && details->contentViewController());
            std::shared_ptr<ViewController> panel = details->contentViewController();
            otherUserSets(c.theirs);
            c.act(*panel);
            way.host.leave();
            // The panel and both hosts are dropped before reading, so any write made as they are
            // destroyed has landed by the time the stored values are checked.
            panel.reset();
            pane.reset();
            dialog.reset();
            const QVariantMap stored = preferenceData();
            // Every expected key goes through number() on both sides, booleans included.
            for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
                EXPECT_EQ(number(stored.value(it.key())).toStdString(), number(it.value()).toStdString())
                    << it.key().toStdString();
        }
    }
}

// A save the database refuses as the user leaves a panel (its disk full, or a server that turns
// writes away) is told once, however many times the panel saves on its way out (the host's hook,
// then its view going), and what is stored stays as it was. A panel only looked at writes nothing,
// so it has nothing to tell.
TEST_F(SharedSettingsPanelsTest, ASaveTheDatabaseRefusesOnLeavingIsToldOnce)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    // An active organization category, Makers, gives the Suppliers pop-up a category for the down
    // key to reach.
    auto makers = context().create<GWCategory>(QStringLiteral("Category"));
    makers->setName(QStringLiteral("Makers"));
    makers->setForOrganization(true);
    makers->setActive(true);
    save();
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    using Panel = std::shared_ptr<ZVBRAbstractPreferencePanel>;
    const struct
    {
        const char *what;
        QVariantMap before;
        std::function<Panel()> show;
        std::function<void(ZVBRAbstractPreferencePanel &)> act;
        const char *told;
    } cases[] = {
        {"Document Settings",
         {{"defaultQuoteValidToDays", qint64(14)}},
         [&] { return showPanel<ZVBRDocumentSettingsPreferenceViewController>(); },
         [](ZVBRAbstractPreferencePanel &panel) {
             typeInto(static_cast<ZVBRDocumentSettingsPreferenceViewController &>(panel).quoteDaysTextField(),
                      QStringLiteral("21"));
         },
         "The document settings could not be saved."},
        {"Sales Approval",
         {{"salesApprovalEnabled", true}, {"approvalMarginThreshold", qint64(10)}},
         [&] { return showPanel<ZVBRSalesApprovalPreferencePanel>(); },
         [](ZVBRAbstractPreferencePanel &panel) {
             typeInto(static_cast<ZVBRSalesApprovalPreferencePanel &>(panel).marginTextField(), QStringLiteral("20"));
         },
         "The sales approval settings could not be saved."},
        {"Suppliers",
         {},
         [&] { return showPanel<ZVBRSupplierPreferencePanel>(); },
         [](ZVBRAbstractPreferencePanel &panel) {
             QComboBox *popUp = static_cast<ZVBRSupplierPreferencePanel &>(panel).orgCategoryPopUp();
             popUp->setFocus();
             QTest::keyClick(popUp, Qt::Key_Down);
         },
         "The supplier settings could not be saved."},
        {"Document Numbering",
         {},
         [&] { return showPanel<ZVBRNumberingPreferencePanel>(); },
         [](ZVBRAbstractPreferencePanel &panel) {
             // The panel's prefix field at index 4 is the one typed into.
             typeInto(static_cast<ZVBRNumberingPreferencePanel &>(panel).prefixTextField(4), QStringLiteral("SO-"));
         },
         "The document numbering could not be saved. Please try again."},
    };
    SqlStore &store = db->context().store();
    // Reads the raw stored bytes, taking a missing value as empty.
    const auto storedText = [&] {
        QString error;
        return store.userDefault(PreferenceKey, &error).value_or(QByteArray());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap before = c.before;
        // Supplier orders stay on in every case's stored data.
        before.insert(QStringLiteral("supplierOrdersEnabled"), true);
        setPreferenceData(before);
        // The baseline bytes are read after this first leave, so the panel's own additions are not
        // counted as this user's change.
        leave(c.show()); // what the panel adds of its own (defaults of missing keys) is stored
        const QByteArray storedBefore = storedText();
        {
            // A panel only shown and left while writes are refused, even after an explicit save,
            // must raise no alert.
            Panel looked = c.show();
            ScriptedInteraction script;
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            looked->savePreferences();
            leave(looked);
            EXPECT_TRUE(script.alerts().isEmpty()) << "a panel only looked at told a refusal";
        }
        // A fresh panel takes this user's edit. With writes refused, the explicit save and the
        // saves made on leaving must together produce exactly one alert with the panel's message.
        Panel panel = c.show();
        c.act(*panel);
        {
            ScriptedInteraction script;
            script.acknowledge();
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            panel->savePreferences();
            leave(panel);
            ASSERT_EQ(script.alerts().size(), 1) << "told not once";
            EXPECT_EQ(script.alerts().first().alert.informativeText, QString::fromLatin1(c.told));
        }
        // The refused writes leave the stored bytes exactly as they were.
        EXPECT_EQ(storedText(), storedBefore);
    }
}

// The Suppliers, Warehouses and Sales Approval panels' switches store at once, for every user:
// refused, the user is told once, by the time control is back in the event loop, and the box
// shows what is stored, in this process and in another one.
TEST_F(SharedSettingsPanelsTest, ASwitchTheDatabaseRefusesIsToldAndTheBoxShowsWhatIsStored)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    // Supplier orders start on and stock control off, so the clicks try to switch supplier orders
    // off and stock control on.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(false));
    const struct
    {
        const char *what;
        // show returns the panel, held as a type-erased shared pointer, with its enable box;
        // stored reads the setting as the store holds it.
        std::function<std::pair<std::shared_ptr<void>, QCheckBox *>()> show;
        std::function<bool()> stored;
        const char *told;
    } cases[] = {
        {"Suppliers: supplier orders off",
         [&] {
             auto panel = showPanel<ZVBRSupplierPreferencePanel>();
             return std::pair<std::shared_ptr<void>, QCheckBox *>(panel, panel->enabledCheckbox());
         },
         [&] { return plugin->supplierOrdersEnabled(); }, "Supplier orders could not be switched off."},
        {"Warehouses: stock control on",
         [&] {
             auto panel = showPanel<ZVBRWarehousePreferenceViewController>();
             return std::pair<std::shared_ptr<void>, QCheckBox *>(panel, panel->enabledCheckbox());
         },
         [&] { return plugin->stockControlEnabled(); }, "Stock control could not be switched on."},
        {"Sales Approval: approval on",
         [&] {
             auto panel = showPanel<ZVBRSalesApprovalPreferencePanel>();
             return std::pair<std::shared_ptr<void>, QCheckBox *>(panel, panel->enabledCheckbox());
         },
         [&] {
             // Approval is read through a new connection of its own; a failed connection reads as
             // off.
             auto other = db->openAnotherContext();
             return other && other->userDefaults().dictionaryForKey(PreferenceKey).value(
                                 QStringLiteral("salesApprovalEnabled")).toBool();
         },
         "Your changes could not be saved."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The panel is held for the whole pass, which keeps the box alive.
        const auto [panel, box] = c.show();
        ASSERT_TRUE(box && box->isEnabled());
        const bool before = c.stored();
        // The box must first show the stored value.
        ASSERT_EQ(box->isChecked(), before);
        {
            ScriptedInteraction script;
            script.acknowledge();
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            // The click lands 4 pixels in from the left edge, halfway down the box.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            // One turn of the event loop is allowed before counting, since the alert must be told
            // by then.
            QCoreApplication::processEvents();
            ASSERT_EQ(script.alerts().size(), 1) << "told once";
            const Interaction::Alert told = script.alerts().first().alert;
            // The expected words may be either the message or the informative text.
            EXPECT_TRUE(told.messageText == QString::fromLatin1(c.told)
                        || told.informativeText == QString::fromLatin1(c.told))
                << told.messageText.toStdString() << " / " << told.informativeText.toStdString();
        }
        // After the refusal nothing is stored, the box is back to the stored value, a newly shown
        // panel agrees, and this context has no pending changes.
        EXPECT_EQ(c.stored(), before) << "nothing stored";
        EXPECT_EQ(box->isChecked(), before) << "the box shows what is stored";
        EXPECT_EQ(c.show().second->isChecked(), before) << "shown again, too";
        EXPECT_FALSE(context().hasChanges());
    }
}
