#include "Journey.h"

#include "DLMainWindowController.h"
#include "GWOpportunity.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <gtest/gtest.h>

using namespace Journey;

namespace {

QString currentRow(QTreeWidget *outline)
{
    return outline && outline->currentItem() ? outline->currentItem()->text(0) : QString();
}

bool clickOutlineRow(QTreeWidget *outline, const QString &title)
{
    for (QTreeWidgetItemIterator it(outline); *it; ++it) {
        if ((*it)->text(0) == title) {
            outline->scrollToItem(*it);
            const QRect rect = outline->visualItemRect(*it);
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            processEvents();
            return outline->currentItem() == *it;
        }
    }
    ADD_FAILURE() << "no row " << title.toStdString();
    return false;
}

class PreferencesJourney : public JourneyTest
{
protected:
    PreferencesJourney()
        : JourneyTest(QStringLiteral("preferences"), QStringLiteral("Alex Morgan"))
    { }
};

// An administrator makes quotes valid for 30 days in the Vendamo preferences; the next quote
// made is due 30 days after it was made.
TEST_F(PreferencesJourney, QuotesAreValidForAsLongAsThePreferencesSay)
{
    QPointer<QWidget> preferences = openGeneralSettings(program);
    ASSERT_TRUE(preferences) << "on the Vendamo pane";
    auto *outline = find<QTreeWidget>(preferences, QStringLiteral("outlineView"));
    ASSERT_TRUE(outline);
    EXPECT_EQ(currentRow(outline), QStringLiteral("Document Settings"));
    QStringList rows;
    for (QTreeWidgetItemIterator it(outline); *it; ++it)
        rows << (*it)->text(0);
    EXPECT_TRUE(rows.contains(QStringLiteral("User Restrictions"))) << "an administrator's panels";

    ASSERT_TRUE(enterText(findWidget(preferences, QStringLiteral("quoteDaysTextField")), QStringLiteral("30")));
    program.screenshot(QStringLiteral("1-document-settings"), preferences);

    // Going on to another panel writes the first one's values.
    ASSERT_TRUE(clickOutlineRow(outline, QStringLiteral("Payment Methods")));
    EXPECT_TRUE(findWidget(preferences, QStringLiteral("ZVBRPaymentMethodsPreferencePanel")));
    program.screenshot(QStringLiteral("2-payment-methods"), preferences);
    ASSERT_TRUE(clickOutlineRow(outline, QStringLiteral("Document Settings")));
    EXPECT_EQ(qobject_cast<QLineEdit *>(findWidget(preferences, QStringLiteral("quoteDaysTextField")))->text(),
              QStringLiteral("30"));
    preferences->close();
    ASSERT_TRUE(waitUntil([&] { return !preferences || !preferences->isVisible(); }));

    const auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(
        program.recordNamed(QStringLiteral("Opportunity"), QStringLiteral("Studio shelving")));
    ASSERT_TRUE(opportunity);
    QWidget *documents
        = program.showPluginSegment(opportunity, QStringLiteral("Documents"),
                                    QStringLiteral("ZVBRObjectiveDocumentsViewController"));
    ASSERT_TRUE(documents);
    ASSERT_TRUE(chooseMenuEntry(find<QToolButton>(documents, QStringLiteral("addButton")),
                                QStringLiteral("New quote...")));
    QPointer<QWidget> editor = waitForWindowHolding(QStringLiteral("ZVBRDocumentEditViewController"));
    ASSERT_TRUE(editor) << "no editor";
    auto *created = find<QDateEdit>(editor, QStringLiteral("createDatePicker"));
    auto *due = find<QDateEdit>(editor, QStringLiteral("dueDatePicker"));
    ASSERT_TRUE(created && due);
    EXPECT_EQ(created->date().daysTo(due->date()), 30) << due->text().toStdString();
    program.screenshot(QStringLiteral("3-new-quote"), editor);
    editor->close();
}

} // namespace
