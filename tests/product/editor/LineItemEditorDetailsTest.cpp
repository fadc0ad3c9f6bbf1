/*
 * Drives the line-item editor's details and activity panels as a user would, then checks what
 * reached the stored line. Each case builds a document and a line with the fixture, opens an
 * editor on the line, finds controls by object name and sends keys or pop-up choices. reread wraps
 * the same underlying line item in a new ZVBRLineItem, so each check goes through a fresh wrapper
 * rather than the one the editor holds. The cases cover storing on each keystroke, tab order, code
 * labels, groupings on a locked document, worker and date choices, and text still being typed when
 * Save is clicked.
 */
#include "LineItemEditorFixture.h"

#include "DLPObjectContext.h"
#include "DateTyping.h"
#include "GWLineItem.h"
#include "GWUser.h"
#include "Screenshots.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRProductService.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using Doc = ZVBRDocument;

namespace {

class LineItemEditorDetailsTest : public LineItemEditorFixture
{
protected:
    // Builds a new wrapper around line.lineItem(), so reads come from the stored line item rather
    // than from the wrapper object the editor was given.
    static std::shared_ptr<ZVBRLineItem> reread(const ZVBRLineItem &line)
    {
        return ZVBRLineItem::initWithLineItem(line.lineItem());
    }
};

} // namespace

TEST_F(LineItemEditorDetailsTest, TitleCodeAndAccountAreStoredWithEveryKeystroke)
{
    auto line = customLine(documentOfType(Doc::Quote), "0", "10");
    auto editor = openEditor(line);
    auto details = editor->detailsSubViewController();
    QLineEdit *title = field(details, "titleTextField");
    // Select all so the typed text replaces the title instead of appending to it. The name is
    // checked with no Return and no focus change, so each keystroke must already reach the line.
    title->selectAll();
    QTest::keyClicks(title, "Ab");
    EXPECT_EQ(line->lineItem()->name(), "Ab") << "no end of editing needed";
    QTest::keyClicks(field(details, "productCodeTextField"), "X1");
    QTest::keyClicks(field(details, "accountNumberTextField"), "4000");
    EXPECT_EQ(reread(*line)->idCode(), "X1");
    EXPECT_EQ(reread(*line)->accountNumber(), "4000");
    TestSupport::saveScreenshot(details->view(),
                                QStringLiteral("ZVBRLineItemEditDetailsSubViewController"));
}

TEST_F(LineItemEditorDetailsTest, TabMovesFromDescriptionToNotesToTheQuantity)
{
    // Runs once per quantity form. A time-based line shows hour and minute fields instead of the
    // decimal units field, and Tab from the notes must land on whichever field that form puts
    // first.
    for (bool timeBased : {false, true}) {
        SCOPED_TRACE(timeBased ? "hours" : "decimal");
        auto line = customLine(documentOfType(Doc::Quote), "0", "10");
        if (timeBased) {
            line->setIsTimeBased(true);
            // Saved before the editor opens, so the editor builds its quantity panel in the
            // time-based form.
            line->saveToConnectorMap();
        }
        auto editor = openEditor(line);
        // Focus checks only hold in the active window, so the editor's view is made active before
        // any keys are sent.
        QApplication::setActiveWindow(editor->view());
        auto details = editor->detailsSubViewController();
        auto *description = control<QTextEdit>(details, "descriptionTextView");
        auto *notes = control<QTextEdit>(details, "notesTextView");
        description->setFocus();
        QTest::keyClicks(description, "Two boxes");
        // Tab must move focus rather than insert a tab character. Leaving the description ends its
        // editing, which is when its text is stored.
        QTest::keyClick(description, Qt::Key_Tab);
        EXPECT_EQ(description->toPlainText(), "Two boxes") << "no tab typed";
        EXPECT_TRUE(notes->hasFocus());
        EXPECT_EQ(reread(*line)->details(), "Two boxes") << "stored when the view ends editing";
        QTest::keyClicks(notes, "Fragile");
        QTest::keyClick(notes, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(),
                  field(editor->quantitySubViewController(),
                        timeBased ? "hourUnitsTextField" : "decimalUnitsTextField"));
        EXPECT_EQ(reread(*line)->notes(), "Fragile");
    }
}

TEST_F(LineItemEditorDetailsTest, CodeLabelByDocumentAndProductType)
{
    // Each case gives the document type, whether the line comes from the product, the type code
    // set on that product, and the label expected. The custom invoice line has no product at all.
    const struct
    {
        unsigned type;
        bool onProduct;
        qint64 productType;
        const char *label;
    } cases[] = {{Doc::SupplierOrder, true, 2, "Reorder Code"},
                 {Doc::Quote, true, 3, "Service Code"},
                 {Doc::Quote, true, 2, "Product Code"},
                 {Doc::Invoice, false, 0, "Product Code"}};
    for (const auto &c : cases) {
        if (c.onProduct) {
            auto p = product();
            p->setTypeCode(c.productType);
            // Saved before the line is made, so productLine picks up this case's type code.
            ASSERT_TRUE(p->saveToConnectorMap());
        }
        auto document = documentOfType(c.type);
        auto line = c.onProduct ? productLine(document) : customLine(document, "0", "1");
        EXPECT_EQ(text(openEditor(line)->detailsSubViewController(), "productCodeLabel"), c.label)
            << c.label;
    }
}

TEST_F(LineItemEditorDetailsTest, GroupingNoneAndChosenEvenWhenLocked)
{
    auto grouping = ZVBRLineItemGrouping::lineItemGroupingWithName(QStringLiteral("Labour"), true);
    ASSERT_TRUE(grouping);
    auto document = documentOfType(Doc::Quote);
    auto line = customLine(document, "0", "10");
    // Locked before the editor opens. The checks below expect the grouping pop-up to stay enabled
    // while the title field is disabled and the notes are read-only.
    lock(*document);
    auto editor = openEditor(line);
    auto *groupings
        = control<QComboBox>(editor->detailsSubViewController(), "lineItemGroupingPopUp");
    EXPECT_EQ(groupings->currentText(), "None");
    ASSERT_TRUE(groupings->isEnabled());
    EXPECT_FALSE(field(editor->detailsSubViewController(), "titleTextField")->isEnabled());
    EXPECT_TRUE(
        control<QTextEdit>(editor->detailsSubViewController(), "notesTextView")->isReadOnly());

    // A chosen grouping is stored with no save step, so rereading at once must find its ID.
    // Choosing None afterwards leaves an invalid variant.
    choose(groupings, "Labour");
    EXPECT_EQ(reread(*line)->lineItemGroupingID().toLongLong(), *grouping->groupingID())
        << "stored at once";
    choose(groupings, "None");
    EXPECT_FALSE(reread(*line)->lineItemGroupingID().isValid());
}

TEST_F(LineItemEditorDetailsTest, WorkerAndDateOfAnActivityLine)
{
    // The current user is made active and saved, so that user is among the workers offered.
    db->user->setActive(true);
    ASSERT_TRUE(save());
    auto line = customLine(documentOfType(Doc::Invoice), "0", "10");
    // Captured before opening, so the test can show that opening with index 0 selected stores
    // nothing.
    const QVariant before = line->derivedActivityUserID();
    auto editor = openEditor(line);
    auto activity = editor->activityDetailsSubViewController();
    auto *workers = control<QComboBox>(activity, "workerPopUp");
    EXPECT_EQ(workers->currentIndex(), 0);
    EXPECT_EQ(line->derivedActivityUserID(), before) << "nothing stored until a worker is chosen";
    choose(workers, db->user->name());
    EXPECT_EQ(reread(*line)->derivedActivityUserID(), db->user->userID());
    choose(workers, "None");
    EXPECT_FALSE(reread(*line)->derivedActivityUserID().isValid());

    auto *picker = control<ZVBRDatePicker>(activity, "datePicker");
    picker->setDateValue(QDate(2026, 5, 4));
    // Setting the value alone is not a user's choice. The picker's action signal is emitted as it
    // would be on a pick, and that is what stores the date.
    emit picker->action(picker);
    // The date is stored as a date-time, so it is converted to local time before the calendar day
    // is compared.
    EXPECT_EQ(reread(*line)->derivedActivityDate().toLocalTime().date(), QDate(2026, 5, 4));
    TestSupport::saveScreenshot(
        activity->view(), QStringLiteral("ZVBRLineItemEditorActivityDetailsSubViewController"));
}

// Time billed for someone who has since left: the pop-up names them, never "None", and
// reopening the line does not take the worker away.
TEST_F(LineItemEditorDetailsTest, AWorkerNoLongerActiveIsShownAsTheLinesOwn)
{
    // Both users are saved: the active one to be offered in the pop-up, the inactive one only to
    // serve as the line's worker.
    db->user->setActive(true);
    auto gone = db->context().create<GWUser>(QStringLiteral("User"));
    gone->setName(QStringLiteral("Ζωή Παπαδοπούλου"));
    gone->setActive(false);
    ASSERT_TRUE(save());
    auto line = customLine(documentOfType(Doc::Invoice), "0", "10");
    // Set and saved before the editor opens, so the pop-up must show a worker it would not
    // otherwise list.
    line->setDerivedActivityUserID(gone->userID());
    line->saveToConnectorMap();

    auto editor = openEditor(line);
    auto *workers = control<QComboBox>(editor->activityDetailsSubViewController(), "workerPopUp");
    EXPECT_EQ(workers->currentText(), QStringLiteral("Ζωή Παπαδοπούλου (inactive)"));
    // Opening the editor and showing the inactive worker must leave the stored worker unchanged.
    EXPECT_EQ(reread(*line)->derivedActivityUserID(), gone->userID());
    choose(workers, db->user->name());
    EXPECT_EQ(reread(*line)->derivedActivityUserID(), db->user->userID());
}

TEST_F(LineItemEditorDetailsTest, ActivityDateStoresTheDateTyped)
{
    db->user->setActive(true);
    ASSERT_TRUE(save());
    // Kept outside the callback, so each new opening can hide the previous editor's view. The last
    // one is hidden after the helper returns.
    std::shared_ptr<ZVBRLineItemEditorViewController> editor;
    // The helper calls this once per case, with fromNone telling whether the line starts without a
    // date. It gets back the picker and a reader that returns the stored local day, or nullopt
    // when no date is stored.
    DateTyping::expectTypedDatesStored("activity date", true, [&](bool fromNone) {
        if (editor)
            editor->view()->hide();
        auto line = customLine(documentOfType(Doc::Invoice), "0", "10");
        // Noon local time, converted to UTC for storage, reads back as the same day in local time.
        line->setDerivedActivityDate(fromNone ? QDateTime() : QDateTime(DateTyping::startDate(), QTime(12, 0)).toUTC());
        editor = openEditor(line);
        auto *picker = control<ZVBRDatePicker>(editor->activityDetailsSubViewController(), "datePicker");
        return DateTyping::OpenField {picker, [line]() -> std::optional<QDate> {
                                          const QDateTime stored = reread(*line)->derivedActivityDate();
                                          return stored.isValid() ? std::optional<QDate>(stored.toLocalTime().date())
                                                                  : std::nullopt;
                                      }};
    });
    if (editor)
        editor->view()->hide();
}

TEST_F(LineItemEditorDetailsTest, ClosingTheEditorKeepsTextStillBeingTyped)
{
    auto line = customLine(documentOfType(ZVBRDocument::Quote), "0", "10");
    // Shown as a dialog rather than through openEditor, so that clicking Save closes it the way a
    // user would.
    auto editor = ZVBRLineItemEditorViewController::initWithLineItem(line);
    auto dialog = zvbrShowAsDialogWithCompletion(editor);
    auto *notes = control<QTextEdit>(editor->detailsSubViewController(), "notesTextView");
    // Text goes into the notes, one key goes into the title, and Save is clicked with no Return or
    // Tab. The notes must still be stored by the time the dialog closes.
    QTest::keyClicks(notes, "Call first");
    QTest::keyClicks(field(editor->detailsSubViewController(), "titleTextField"), "!");
    editor->saveButton()->click();
    EXPECT_EQ(reread(*line)->notes(), "Call first");
}
