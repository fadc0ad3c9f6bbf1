/*
 * Tests the bulk line-item editor. The fixture saves three quote lines that share notes, a 5
 * discount and GST. It opens the editor as a dialog whose completion writes the close code into
 * `result`. Each test ticks check boxes, fills the enabled fields and presses the edit button. It
 * then compares what was stored, re-read by each line's ID, with the expected rows. The cases
 * cover refusal below two lines, applying only the ticked values, clearing on untick, unreadable
 * percentages, locked documents, refused database writes and supplier-order pricing.
 */
#include "LineItemEditorFixture.h"

#include "GWLineItem.h"
#include "NumberFields.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "Screenshots.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemBulkEditViewController.h"
#include "ZVBRTax.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps the taxes, the edited lines, the open dialog and its close code, so that helpers and tests
// share one editor session.
class LineItemBulkEditTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        LineItemEditorFixture::SetUp();
        // Both taxes are made before the lines, because makeLines gives every line GST's ID, and
        // the tests choose VAT to see a change.
        gst = makeTax(QStringLiteral("GST"), "10", true, true);
        vat = makeTax(QStringLiteral("VAT"), "20", true, true);
        makeLines();
    }
    void TearDown() override
    {
        // A case that leaves the editor open closes it here, while the fixture its completion
        // writes to still exists, not when the application closes every window at exit.
        if (dialog && dialog->isRunning())
            dialog->cancel();
        // Dropping the controller here, after any cancel, means no dialog outlives the fixture's
        // teardown.
        dialog.reset();
        LineItemEditorFixture::TearDown();
    }

    // Three lines on a new quote, the last without cost.
    void makeLines()
    {
        auto quote = documentOfType(ZVBRDocument::Quote);
        // The first figure is the cost and the second the sale price, as the markup case shows: a
        // 50 % markup takes Bench from cost 10 to 15 and Sink from 20 to 30. Labour, with cost 0,
        // keeps its 20.
        lines = {customLine(quote, "10", "12"), customLine(quote, "20", "25"), customLine(quote, "0", "20")};
        const char *names[] = {"Bench", "Sink", "Labour"};
        for (int i = 0; i < 3; ++i) {
            lines[i]->setName(QString::fromLatin1(names[i]));
            lines[i]->setNotes(QStringLiteral("note %1").arg(i));
            lines[i]->setDiscount(D("5"));
            lines[i]->setTaxID(QVariant::fromValue(*gst->taxID()));
        }
        // Being in a void helper, a failed save returns from makeLines only; the calling test
        // keeps running against unsaved lines.
        ASSERT_TRUE(save());
    }

    // Opens the editor in its dialog; `result` gets what it closed with.
    std::shared_ptr<ZVBRLineItemBulkEditViewController> open()
    {
        // Yields null for fewer than two lines, so the EXPECT reports that before `editor` is
        // used.
        auto editor = ZVBRLineItemBulkEditViewController::initWithLineItems(lines);
        EXPECT_TRUE(editor);
        // Replaces any earlier dialog. A close by the edit button reports 1 and a close by Cancel
        // reports 0; `result` stays -1 while the window is open.
        dialog = zvbrShowAsDialogWithCompletion(editor, [this](qint64 r) { result = r; });
        EXPECT_TRUE(editor->loadError().isEmpty()) << editor->loadError().toStdString();
        return editor;
    }
    // Each line as stored: name | notes | sale price | discount | tax.
    QStringList stored() const
    {
        QStringList rows;
        for (const auto &line : lines) {
            // Builds a fresh object from the ID rather than reading the held objects, so an edit
            // that only changed memory does not show here.
            auto again = ZVBRLineItem::initWithLineItemID(line->lineItemID());
            rows << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                        .arg(again->name(), again->notes(), again->salePrice().toString(),
                             again->discount().toString(), again->taxName());
        }
        return rows;
    }
    static void typeInto(QLineEdit *field, const QString &text)
    {
        // Selecting everything first makes the typed text replace what the field held, instead of
        // adding to it.
        field->selectAll();
        TestSupport::typeText(field, text);
    }

    std::shared_ptr<ZVBRTax> gst;
    std::shared_ptr<ZVBRTax> vat;
    QList<std::shared_ptr<ZVBRLineItem>> lines;
    std::shared_ptr<ZVBRDialogController> dialog;
    // -1 is the "completion not called yet" mark that the refusal tests check for.
    qint64 result = -1;
};

} // namespace

TEST_F(LineItemBulkEditTest, NeedsTwoLinesAndCountsThemInItsTitles)
{
    // An empty list and a one-line list both give no controller, which is the two-line minimum.
    EXPECT_FALSE(ZVBRLineItemBulkEditViewController::initWithLineItems({}));
    EXPECT_FALSE(ZVBRLineItemBulkEditViewController::initWithLineItems({lines.first()}));
    auto editor = open();
    EXPECT_EQ(editor->title(), "Bulk edit 3 line items...");
    EXPECT_EQ(editor->editButton()->text(), "Bulk edit 3 line items...");
    EXPECT_EQ(dialog->window()->windowTitle(), "Bulk edit 3 line items...");
    EXPECT_GE(editor->taxPopUp()->findText(QStringLiteral("VAT")), 0) << "the active taxes are offered";
    // Every value control starts disabled and is enabled only by ticking its check box, as
    // UntickingClearsWhatWasTyped shows.
    for (QWidget *control : std::initializer_list<QWidget *> {
             editor->nameTextField(), editor->descriptionTextView(), editor->notesTextView(),
             editor->markupTextField(), editor->discountTextField(), editor->taxPopUp()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVBRLineItemBulkEditViewController"));
}

TEST_F(LineItemBulkEditTest, OnlyTheTickedValuesAreApplied)
{
    // The baseline for the case whose ticked markup field is left empty and must change nothing.
    const QStringList before = stored();
    ASSERT_EQ(before.first(), "Bench | note 0 | 12 | 5 | GST");

    const struct
    {
        const char *what;
        std::function<void(ZVBRLineItemBulkEditViewController &)> fill;
        QStringList expected;
    } cases[] = {
        {"only tax",
         [](auto &e) {
             // Clicking the box, rather than setting its state, fires the same handler a user
             // triggers, which enables the pop-up.
             e.taxCheckBox()->click();
             choose(e.taxPopUp(), QStringLiteral("VAT"));
         },
         {"Bench | note 0 | 12 | 5 | VAT", "Sink | note 1 | 25 | 5 | VAT", "Labour | note 2 | 20 | 5 | VAT"}},
        {"discount typed as 15 %",
         [](auto &e) {
             e.discountCheckBox()->click();
             // The text "15 %" with its sign is read as 15 and stored as a plain 15, not 0.15.
             typeInto(e.discountTextField(), QStringLiteral("15 %"));
         },
         {"Bench | note 0 | 12 | 15 | GST", "Sink | note 1 | 25 | 15 | GST", "Labour | note 2 | 20 | 15 | GST"}},
        {"markup of 50 %, the line without cost keeping its price",
         [](auto &e) {
             e.markupCheckBox()->click();
             typeInto(e.markupTextField(), QStringLiteral("50"));
         },
         {"Bench | note 0 | 15 | 5 | GST", "Sink | note 1 | 30 | 5 | GST", "Labour | note 2 | 20 | 5 | GST"}},
        {"name and notes, the notes left empty",
         [](auto &e) {
             e.nameCheckBox()->click();
             typeInto(e.nameTextField(), QStringLiteral("Fitting"));
             // Notes ticked and left empty still apply: each line's notes become empty, as the
             // expected rows show.
             e.notesCheckBox()->click();
         },
         {"Fitting |  | 12 | 5 | GST", "Fitting |  | 25 | 5 | GST", "Fitting |  | 20 | 5 | GST"}},
        {"an empty markup",
         [](auto &e) { e.markupCheckBox()->click(); },
         before},
    };
    for (const auto &c : cases) {
        // Each case gets new lines, which replace `lines`, so no case starts from another case's
        // edits.
        makeLines();
        // Reset so a case whose completion never runs cannot pass on the previous case's 1.
        result = -1;
        auto editor = open();
        c.fill(*editor);
        editor->editButton()->click();
        // The empty-markup case also closes with 1: a ticked but empty markup is accepted and
        // changes nothing.
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_EQ(stored(), c.expected) << c.what;
    }
}

TEST_F(LineItemBulkEditTest, TheDescriptionIsSetOnEveryLine)
{
    auto editor = open();
    editor->descriptionCheckBox()->click();
    // The description view is filled with setPlainText, not typed; only the box click goes through
    // the handler.
    editor->descriptionTextView()->setPlainText(QStringLiteral("Supplied and fitted"));
    editor->editButton()->click();
    for (const auto &line : lines)
        EXPECT_EQ(ZVBRLineItem::initWithLineItemID(line->lineItemID())->details(), "Supplied and fitted");
}

TEST_F(LineItemBulkEditTest, UntickingClearsWhatWasTyped)
{
    auto editor = open();
    editor->nameCheckBox()->click();
    EXPECT_TRUE(editor->nameTextField()->isEnabled());
    typeInto(editor->nameTextField(), QStringLiteral("Fitting"));
    editor->notesCheckBox()->click();
    editor->notesTextView()->setPlainText(QStringLiteral("Typed"));
    editor->taxCheckBox()->click();
    choose(editor->taxPopUp(), QStringLiteral("VAT"));

    // Unticking clears the text field and the notes view, but the tax pop-up keeps VAT while it is
    // disabled.
    editor->nameCheckBox()->click();
    editor->notesCheckBox()->click();
    editor->taxCheckBox()->click();
    EXPECT_FALSE(editor->nameTextField()->isEnabled());
    EXPECT_TRUE(editor->nameTextField()->text().isEmpty());
    EXPECT_TRUE(editor->notesTextView()->toPlainText().isEmpty());
    EXPECT_TRUE(editor->notesTextView()->isReadOnly());
    EXPECT_EQ(editor->taxPopUp()->currentText(), "VAT") << "the pop-up keeps its choice";
    EXPECT_FALSE(editor->taxPopUp()->isEnabled());

    editor->nameCheckBox()->click();
    EXPECT_TRUE(editor->nameTextField()->isEnabled());
    EXPECT_TRUE(editor->nameTextField()->text().isEmpty()) << "ticked again, it starts empty";
    // Only name is ticked now, and its field is empty, so the name becomes empty. Notes and tax,
    // unticked, keep "note 0" and GST.
    editor->editButton()->click();
    EXPECT_EQ(stored().first(), " | note 0 | 12 | 5 | GST") << "an empty name is set as such";
}

TEST_F(LineItemBulkEditTest, APercentageThatIsNoNumberChangesNothing)
{
    const QStringList before = stored();
    auto editor = open();
    editor->nameCheckBox()->click();
    // A valid name is ticked too, to show that one unreadable field stops the whole edit, name
    // included.
    typeInto(editor->nameTextField(), QStringLiteral("Fitting"));
    editor->discountCheckBox()->click();
    typeInto(editor->discountTextField(), QStringLiteral("ten"));
    // Set before the click so the alert it raises is answered without a person.
    interaction->acknowledge();
    editor->editButton()->click();
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.informativeText,
              "Please enter the discount as a percentage, for example \"15 %\".");
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(dialog->isRunning());
    EXPECT_EQ(result, -1);
    // The cancel button is found by its object name, and closing through it reports 0.
    editor->view()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(stored(), before);
}

// The discount reads every input form as the line editor's fields do: what it cannot read whole
// is refused with the alert and changes no line.
TEST_F(LineItemBulkEditTest, TheDiscountReadsTheFormsEveryNumberFieldReads)
{
    for (const NumberForm &form : numberForms()) {
        const auto read = form.valueFor(NumberUnit::Percent);
        // A form that reads as more than 100 % is skipped, so only the readable-or-not outcome is
        // tested.
        if (read && *read > Decimal(100))
            continue; // a discount is at most the whole price
        // The locale is set before the editor opens, because the field reads the typed text with
        // the default locale.
        QLocale::setDefault(form.locale);
        // Fresh lines each form, so `before` and the discount check see only this form's effect.
        makeLines();
        const QStringList before = stored();
        result = -1;
        auto editor = open();
        editor->discountCheckBox()->click();
        typeInto(editor->discountTextField(), QString::fromUtf8(form.typed));
        // Only a form that cannot be read raises the alert, so only then is an answer queued.
        if (!read)
            interaction->acknowledge();
        editor->editButton()->click();
        const std::string name = form.name("discountTextField");
        if (read) {
            EXPECT_EQ(result, 1) << name;
            for (const auto &line : lines)
                EXPECT_EQ(ZVBRLineItem::initWithLineItemID(line->lineItemID())->discount(), *read)
                    << name;
        } else {
            EXPECT_EQ(result, -1) << name;
            EXPECT_EQ(stored(), before) << name;
            // The refused edit leaves the window open; cancelling lets the next form's open() make
            // a new dialog.
            dialog->cancel();
        }
    }
}

// Two or more rows of a document whose PDF is made open this editor too: its lines are what the
// PDF shows, so the editor has nothing to apply; one left open while the PDF is made refuses
// with the reason.
TEST_F(LineItemBulkEditTest, ALockedDocumentsLinesAreNotChanged)
{
    const QStringList before = stored();
    auto editor = open();
    // Locking after the editor opened tests the check made when the edit button is pressed, not
    // when the editor loads.
    lock(*lines.first()->document()); // Create on the PDF tab, this window still open
    editor->taxCheckBox()->click();
    choose(editor->taxPopUp(), QStringLiteral("VAT"));
    interaction->acknowledge();
    editor->editButton()->click();
    EXPECT_EQ(stored(), before);
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.messageText, "The change was not made.");
    EXPECT_EQ(result, -1) << "the window stays open, showing what was not applied";
    // After the refusal the edit button stays disabled, and a new editor on the same lines starts
    // with it disabled.
    EXPECT_FALSE(editor->editButton()->isEnabled());
    dialog->cancel();

    auto reopened = open();
    EXPECT_FALSE(reopened->editButton()->isEnabled());
}

// Edit pressed while the database refuses the write (its disk full, or a server that turns
// writes away), for the lines of a quote and for lines of no document: the user is told once,
// the window stays with what was chosen, and the lines stay as stored, here and as another
// connection reads them. With room again, the same click stores them.
TEST_F(LineItemBulkEditTest, AnEditTheDatabaseRefusesIsToldAndKeepsTheWindowOpen)
{
    if (!TestDatabase::usesPostgres()) {
        // The file-based database is reopened so that openAnotherContext can read the file as
        // stored. The taxes and lines are then made again in it.
        reopenSampleInAFile(db, *plugin);
        gst = makeTax(QStringLiteral("GST"), "10", true, true);
        vat = makeTax(QStringLiteral("VAT"), "20", true, true);
        makeLines();
    }
    QList<std::shared_ptr<ZVBRLineItem>> loose;
    for (const char *name : {"Chair", "Table"}) {
        // Lines made straight in the context belong to no document, which is the second case
        // below.
        auto line = db->context().create<GWLineItem>(QStringLiteral("LineItem"));
        line->setName(QString::fromLatin1(name));
        loose << ZVBRLineItem::initWithLineItem(line);
    }
    ASSERT_TRUE(save());
    const auto storedNames = [this](const QList<std::shared_ptr<ZVBRLineItem>> &of) {
        QStringList names;
        auto other = db->openAnotherContext();
        for (const auto &line : of) {
            // A missing second context or row reads as "(gone)", so a line lost by the refused
            // write fails the comparison.
            const auto row = other ? other->objectForEntityNamed(QStringLiteral("LineItem"),
                                                                 line->lineItemID())
                                   : nullptr;
            names << (row ? row->valueForKey(QStringLiteral("name")).toString()
                          : QStringLiteral("(gone)"));
        }
        return names;
    };
    const struct
    {
        const char *lines;
        QList<std::shared_ptr<ZVBRLineItem>> edited;
    } cases[] = {{"of a quote", lines}, {"of no document", loose}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        const QStringList before = storedNames(c.edited);
        QStringList names;
        for (const auto &line : c.edited)
            names << line->name();
        // Checks that the objects in memory agree with storage before the edit, so the later
        // equality means a rollback, not a stale read.
        ASSERT_EQ(names, before);
        auto editor = ZVBRLineItemBulkEditViewController::initWithLineItems(c.edited);
        ASSERT_TRUE(editor);
        result = -1;
        dialog = zvbrShowAsDialogWithCompletion(editor, [this](qint64 r) { result = r; });
        editor->nameCheckBox()->click();
        typeInto(editor->nameTextField(), QStringLiteral("Pine bench"));
        {
            // A local scripted interaction, separate from the fixture's `interaction`, so its
            // alert count covers only this click.
            ScriptedInteraction script;
            script.acknowledge();
            {
                // The store refuses writes only inside this scope; leaving it restores writes for
                // the retry below.
                RefusingStore refusing(db->context());
                ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                editor->editButton()->click();
            }
            EXPECT_EQ(script.alerts().size(), 1) << "told once";
        }
        EXPECT_EQ(result, -1) << "the window stays open with what was chosen";
        EXPECT_EQ(editor->nameTextField()->text(), QStringLiteral("Pine bench"));
        EXPECT_EQ(storedNames(c.edited), before);
        QStringList shown;
        for (const auto &line : c.edited)
            shown << line->name();
        EXPECT_EQ(shown, before) << "the lines read as stored";
        EXPECT_FALSE(db->context().hasChanges()) << "nothing is left to go with a later save";

        // The field still holds "Pine bench" and the box is still ticked, so the same click now
        // stores the name on every line.
        editor->editButton()->click();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(storedNames(c.edited),
                  QStringList(c.edited.size(), QStringLiteral("Pine bench")));
    }
}

// A supplier order buys at cost: a markup given to its lines with the bulk edit leaves them at
// cost, so the discount given with it is taken from the cost and the line, the order and the
// host's figures agree.
TEST_F(LineItemBulkEditTest, ASupplierOrdersLinesStayAtCostWithTheMarkupAndDiscountGiven)
{
    auto order = documentOfType(ZVBRDocument::SupplierOrder);
    ASSERT_TRUE(order->setCurrencyCode(QStringLiteral("AUD")));
    // The third figure is a quantity: 132.47 × 0.68 = 90.0796, shown as 90.08. Times 16 that is
    // 1441.2736, which rounds to 1441.27, not 90.08 × 16 = 1441.28. The second line gives 20 ×
    // 0.68 × 2 = 27.20.
    lines = {customLine(order, "132.47", "132.47", "16"), customLine(order, "20", "20", "2")};
    auto editor = open();
    editor->markupCheckBox()->click();
    // A markup of 17 is ignored on a supplier order: the price stays at the cost of 132.47.
    typeInto(editor->markupTextField(), QStringLiteral("17"));
    editor->discountCheckBox()->click();
    typeInto(editor->discountTextField(), QStringLiteral("32 %"));
    editor->editButton()->click();
    EXPECT_EQ(result, 1);

    auto line = ZVBRLineItem::initWithLineItemID(lines.first()->lineItemID());
    EXPECT_EQ(line->salePrice(), D("132.47"));
    EXPECT_EQ(line->discount(), D("32"));
    EXPECT_EQ(line->salePriceIncludingDiscount(), D("90.08"));
    EXPECT_EQ(line->total(), D("1441.27"));
    EXPECT_EQ(line->lineItem()->profit(), Decimal(0)) << "the host's profit";
    // Checks the stored field, not only the wrapper's reading, so the price in the data itself
    // stays at cost.
    EXPECT_EQ(decimalFromVariant(line->objectData().value(QStringLiteral("salePrice"))).value_or(D("-1")),
              D("132.47"))
        << "the price stored";
    auto other = ZVBRLineItem::initWithLineItemID(lines.last()->lineItemID());
    EXPECT_EQ(other->total(), D("27.20"));
}
