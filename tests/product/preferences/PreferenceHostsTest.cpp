/*
 * Tests the two preference hosts, the ZVBRGeneralPreference pane and the
 * ZVBRPreferenceDialogController dialog. Each shows the plugin's preference item tree as an
 * outline and the chosen item's panel in a details container. Every test installs the helper's
 * item tree on the plugin, opens a host, moves the outline selection, then checks which panel the
 * details view holds and what reached the stored preference data. Together they show that a panel
 * writes its values when it is replaced or its dialog closes, that every selection builds a new
 * panel, that hidden items are left out of both outlines, and that the plugin reports an unknown
 * panel identifier through an alert.
 */
#include "PreferencePanelFixture.h"

#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRContainerView.h"
#include "ZVBRDocumentSettingsPreferenceViewController.h"
#include "ZVBRGeneralPreference.h"
#include "ZVBRNumberingPreferencePanel.h"
#include "ZVBRPreferenceDialogController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

namespace {

// The titles of the outline's rows, top to bottom, headings and panels alike.
QStringList rowTitles(QTreeWidget *outline)
{
    QStringList titles;
    // QTreeWidgetItemIterator visits every item in pre-order, each child right after its parent,
    // so headings and their panels are interleaved top to bottom.
    for (QTreeWidgetItemIterator it(outline); *it; ++it)
        titles << (*it)->text(0);
    return titles;
}

QTreeWidgetItem *rowTitled(QTreeWidget *outline, const QString &title)
{
    // The first row with that title is returned, or null when none has it.
    for (QTreeWidgetItemIterator it(outline); *it; ++it) {
        if ((*it)->text(0) == title)
            return *it;
    }
    return nullptr;
}

class PreferenceHostsTest : public PreferencePanelFixture
{
protected:
    void SetUp() override
    {
        PreferencePanelFixture::SetUp();
        // Both hosts and the plugin's own calls then work from the same full tree.
        plugin->setPreferenceItems(ZVBRLocalHelper::preferenceItems());
    }
    void TearDown() override
    {
        // The pane and its panel are destroyed before the parent fixture tears down the database.
        pane.reset();
        PreferencePanelFixture::TearDown();
    }

    // The pane as the host's Preferences window makes and shows it.
    ZVBRGeneralPreference *openPane()
    {
        pane = std::make_unique<ZVBRGeneralPreference>();
        EXPECT_TRUE(pane->awakeFromNibIfNeeded());
        pane->resize(900, 560);
        pane->show();
        // paneDidAnimateIn is called after show, in the order the host uses; by then a first panel
        // is selected.
        pane->paneDidAnimateIn();
        return pane.get();
    }

    template<class Panel> std::shared_ptr<Panel> shownPanel(ZVBRContainerView *details)
    {
        // The result is null when the details view holds no panel or a panel of another type.
        return std::dynamic_pointer_cast<Panel>(details->contentViewController());
    }

    std::unique_ptr<ZVBRGeneralPreference> pane;
};

} // namespace

TEST_F(PreferenceHostsTest, ThePaneOpensOnTheFirstPanelUnderTheFirstHeading)
{
    ZVBRGeneralPreference *shown = openPane();
    EXPECT_EQ(shown->group(), QStringLiteral("Zenvika"));
    EXPECT_EQ(shown->label(), QStringLiteral("Vendamo"));
    EXPECT_EQ(shown->keywords(), QStringList {QStringLiteral("Vendamo")});
    EXPECT_EQ(shown->iconName(), QStringLiteral("VendamoTabViewIcon"));

    QTreeWidget *outline = shown->outlineView();
    ASSERT_TRUE(outline && shown->detailsView());
    const QStringList rows = rowTitles(outline);
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.at(0), QStringLiteral("General Settings"));
    EXPECT_EQ(rows.at(1), QStringLiteral("Document Settings"));
    EXPECT_TRUE(rows.contains(QStringLiteral("Timed Activity Settings"))) << rows.join(u',').toStdString();
    // Every heading that has children starts expanded.
    for (QTreeWidgetItemIterator it(outline); *it; ++it) {
        if ((*it)->childCount() > 0) {
            EXPECT_TRUE((*it)->isExpanded()) << (*it)->text(0).toStdString();
        }
    }
    ASSERT_TRUE(outline->currentItem());
    // The first panel under the first heading is selected, not the heading itself.
    EXPECT_EQ(outline->currentItem()->text(0), QStringLiteral("Document Settings"));
    EXPECT_TRUE(shownPanel<ZVBRDocumentSettingsPreferenceViewController>(shown->detailsView()));
    screenshot(shown, QStringLiteral("ZVBRGeneralPreference"));
}

TEST_F(PreferenceHostsTest, APanelWritesItsValuesBeforeTheNextIsShownAndEachChoiceMakesANewPanel)
{
    setPreferenceData({{QStringLiteral("defaultQuoteValidToDays"), qint64(14)}});
    ZVBRGeneralPreference *shown = openPane();
    QTreeWidget *outline = shown->outlineView();
    auto first = shownPanel<ZVBRDocumentSettingsPreferenceViewController>(shown->detailsView());
    ASSERT_TRUE(first);
    first->quoteDaysTextField()->setText(QStringLiteral("30"));

    // What the next panel reads is already stored when it shows.
    QVariant storedWhenNumberingShowed;
    // The lambda reads storage when the selection change is signalled; 30 shows that the old
    // panel's text, set with no editingFinished, had already been written.
    QObject::connect(outline, &QTreeWidget::currentItemChanged, shown,
                     [&] { storedWhenNumberingShowed = preferenceData().value(QStringLiteral("defaultQuoteValidToDays")); });
    outline->setCurrentItem(rowTitled(outline, QStringLiteral("Document Numbering")));
    EXPECT_EQ(storedWhenNumberingShowed.toLongLong(), 30);
    EXPECT_TRUE(shownPanel<ZVBRNumberingPreferencePanel>(shown->detailsView()));

    outline->setCurrentItem(rowTitled(outline, QStringLiteral("Document Settings")));
    auto again = shownPanel<ZVBRDocumentSettingsPreferenceViewController>(shown->detailsView());
    ASSERT_TRUE(again);
    // Coming back builds a fresh panel, and it reads the stored 30.
    EXPECT_NE(again, first) << "a panel never outlives its selection";
    EXPECT_EQ(again->quoteDaysTextField()->text(), QStringLiteral("30"));

    // A heading shows no panel.
    outline->setCurrentItem(rowTitled(outline, QStringLiteral("General Settings")));
    // Choosing a heading leaves the details view empty.
    EXPECT_FALSE(shown->detailsView()->contentViewController());
}

TEST_F(PreferenceHostsTest, HiddenItemsShowInNeitherHost)
{
    auto items = ZVBRLocalHelper::preferenceItems();
    ASSERT_GE(items.size(), 2);
    items.last()->setHidden(true); // the timed-activity group
    for (const auto &child : items.first()->childItems()) {
        if (child->title() == QStringLiteral("Suppliers"))
            child->setHidden(true);
    }
    plugin->setPreferenceItems(items);

    ZVBRGeneralPreference *shown = openPane();
    // The dialog is built straight from the same edited items as the pane.
    ZVBRPreferenceDialogController dialog(items);
    for (QTreeWidget *outline : {shown->outlineView(), dialog.outlineView()}) {
        const QStringList rows = rowTitles(outline);
        EXPECT_FALSE(rows.contains(QStringLiteral("Timed Activity Settings"))) << rows.join(u',').toStdString();
        EXPECT_FALSE(rows.contains(QStringLiteral("User Rates")));
        EXPECT_FALSE(rows.contains(QStringLiteral("Suppliers")));
        EXPECT_TRUE(rows.contains(QStringLiteral("Warehouses")));
    }
    bool suppliersKept = false;
    // setHidden leaves the items in the plugin's tree, so Suppliers is still listed there.
    for (const auto &child : plugin->preferenceItems().first()->childItems())
        suppliersKept = suppliersKept || child->title() == QStringLiteral("Suppliers");
    EXPECT_TRUE(suppliersKept) << "the plug-in's own tree keeps its hidden items";
}

TEST_F(PreferenceHostsTest, TheDialogShowsTheTreeAndItsPanelWritesOnClose)
{
    setPreferenceData({{QStringLiteral("defaultInvoiceDueInDays"), qint64(14)}});
    auto dialog = ZVBRPreferenceDialogController::initForPreferenceItems(plugin->preferenceItems());
    qint64 result = -1;
    // The sheet has no parent window; the callback records the code it ends with, which is 1 after
    // Close.
    dialog->runSheetInWindow(nullptr, [&](qint64 code) { result = code; });
    QTreeWidget *outline = dialog->outlineView();
    ASSERT_TRUE(outline);
    EXPECT_EQ(dialog->window()->windowTitle(), QStringLiteral("Vendamo"));
    EXPECT_EQ(rowTitles(outline).mid(0, 2),
              (QStringList {QStringLiteral("General Settings"), QStringLiteral("Document Settings")}));
    outline->setCurrentItem(rowTitled(outline, QStringLiteral("Document Settings")));
    auto panel = std::dynamic_pointer_cast<ZVBRDocumentSettingsPreferenceViewController>(
        dialog->detailsView()->contentViewController());
    ASSERT_TRUE(panel);
    panel->invoiceDaysTextField()->setText(QStringLiteral("21"));
    screenshot(dialog->window(), QStringLiteral("ZVBRPreferenceDialogController"));

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_EQ(result, 1);
    // Closing the dialog wrote the panel's text, set only with setText, into the stored 14's
    // place.
    EXPECT_EQ(preferenceData().value(QStringLiteral("defaultInvoiceDueInDays")).toLongLong(), 21);
}

// Typed into a panel by keys, a value is kept however the user closes the dialog: its Close
// button, Escape, or the window's own close.
TEST_F(PreferenceHostsTest, TheDialogsPanelWritesWhatWasTypedHoweverTheDialogCloses)
{
    const struct
    {
        const char *how;
        std::function<void(ZVBRPreferenceDialogController &, QLineEdit *)> close;
    } ways[] = {
        {"Close", [](ZVBRPreferenceDialogController &dialog, QLineEdit *) {
             QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
         }},
        {"Escape", [](ZVBRPreferenceDialogController &, QLineEdit *field) { QTest::keyClick(field, Qt::Key_Escape); }},
        {"the window's close", [](ZVBRPreferenceDialogController &dialog, QLineEdit *) { dialog.window()->close(); }},
    };
    // days rises to 21, 22 and 23 in turn, so each check sees a value that differs from the reset
    // 14 and from the previous case.
    qint64 days = 20;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        setPreferenceData({{QStringLiteral("defaultInvoiceDueInDays"), qint64(14)}});
        auto dialog = ZVBRPreferenceDialogController::initForPreferenceItems(plugin->preferenceItems());
        dialog->runSheetInWindow(nullptr, [](qint64) {});
        QTreeWidget *outline = dialog->outlineView();
        outline->setCurrentItem(rowTitled(outline, QStringLiteral("Document Settings")));
        auto panel = std::dynamic_pointer_cast<ZVBRDocumentSettingsPreferenceViewController>(
            dialog->detailsView()->contentViewController());
        ASSERT_TRUE(panel);
        QLineEdit *field = panel->invoiceDaysTextField();
        field->setFocus();
        // Selecting all first makes the typed keys replace the old value.
        field->selectAll();
        TestSupport::typeText(field, QString::number(++days));
        way.close(*dialog, field);
        // Pending events are processed so any deferred close finishes before isRunning and storage
        // are checked.
        QApplication::processEvents();
        EXPECT_FALSE(dialog->isRunning());
        EXPECT_EQ(preferenceData().value(QStringLiteral("defaultInvoiceDueInDays")).toLongLong(), days);
    }
}

TEST_F(PreferenceHostsTest, ThePluginOpensTheDialogAndReportsAnUnknownPanel)
{
    plugin->displayPreferencesDialog();
    QWidget *dialog = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // The dialog is found among the visible top-level windows by its object name.
        if (window->isVisible() && window->objectName() == QStringLiteral("ZVKFPreferenceDialogController"))
            dialog = window;
    }
    ASSERT_TRUE(dialog) << "no preference dialog";
    dialog->close();

    ScriptedInteraction script;
    script.acknowledge();
    plugin->showPreferencePanelWithIdentifier(QStringLiteral("NoSuchPanel"));
    // Exactly one alert is expected, and its text is searched across the message and the
    // informative text together.
    ASSERT_EQ(script.alerts().size(), 1u);
    const auto alert = script.alerts().first().alert;
    EXPECT_TRUE((alert.messageText + alert.informativeText)
                    .contains(QStringLiteral("Could not find preference item for identifier 'NoSuchPanel'")))
        << alert.messageText.toStdString() << " / " << alert.informativeText.toStdString();

    // A known identifier goes to the hook, which shows nothing here, and nothing is reported.
    plugin->showPreferencePanelWithIdentifier(QStringLiteral("ZVBR_GeneralGroup"));
    // The count stays at one, so a known identifier raises no alert.
    EXPECT_EQ(script.alerts().size(), 1u);
}
