/*
 * Drives the payment editor and the retainer payment editor the way a user would, then checks both
 * the widgets and what the database holds. Fixture helpers create invoices and payments for the
 * fixture's person, open an editor, tick table rows through the view's model and type amounts.
 * Results are read back by looking records up again by ID. ScriptedInteraction must be given its
 * answers (pressButton, acknowledge) before the action that raises an alert, and it records every
 * alert for later checks. RefusingStore makes the context refuse writes only while it is in scope,
 * and TearDown drains posted events so closed dialogs are released before the fixture ends.
 */
#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "DLPObjectContext.h"
#include "DateTyping.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "TestSupport.h"
#include "ScriptedInteraction.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContactSearchPopoverViewController.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPaymentEditViewController.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRPopover.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRetainerPaymentEditViewController.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Fixture adding two payment methods to PartiesFixture's database, plus helpers that open editors
// and read back stored allocations.
class PaymentEditorsTest : public PartiesFixture
{
protected:
    void TearDown() override
    {
        // A closed dialog lets itself go on the next turn of the event loop; that turn must
        // come before the application ends.
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
    }

    // The base SetUp runs first so the database exists before methods are saved. ASSERT_TRUE
    // inside the loop returns from SetUp at the first refused save, which leaves the second method
    // unsaved.
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // Tests switch the method pop-up by index or look "Card" up by its text, so at least these
        // two names must exist.
        for (const char *name : {"Cash", "Card"}) {
            ZVBRPaymentMethod method;
            method.setName(QString::fromLatin1(name));
            ASSERT_TRUE(method.saveChanges());
        }
    }

    std::shared_ptr<ZVBRDocument> invoice(const char *amount, const QString &name)
    {
        return personInvoice(amount, name);
    }

    // A null amount leaves the payment as created; the close-check test relies on such a payment
    // being treated as left at 0.
    std::shared_ptr<ZVBRPayment> paymentOf(const char *amount)
    {
        auto made = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
        if (amount)
            made->setPaymentAmount(dec(amount));
        return made;
    }

    // The view is shown so that isVisible checks on child widgets can pass, because Qt reports a
    // child as hidden while its window is hidden; callers hide the view themselves when the test
    // ends.
    std::shared_ptr<ZVBRPaymentEditViewController>
    editorFor(const std::shared_ptr<ZVBRPayment> &payment)
    {
        auto editor = ZVBRPaymentEditViewController::initForPayment(payment);
        editor->view()->resize(640, 480);
        editor->view()->show();
        return editor;
    }

    // Rows are matched by estimateID rather than kept as fixed indices, because the table order
    // need not follow creation order and a refresh can add rows. The result is -1 when the
    // document is not listed, and callers either assert against that or pass it straight on.
    static int rowOf(ZVBRPaymentEditViewController &editor,
                     const std::shared_ptr<ZVBRDocument> &document)
    {
        for (int i = 0; i < editor.tableData().size(); ++i) {
            if (editor.tableData()[i]->estimateID() == document->estimateID())
                return i;
        }
        return -1;
    }

    // Writes the check state into column 0 through the model, as a click on the checkbox would. A
    // row of -1 yields an invalid index, which QAbstractItemModel::setData rejects.
    static void tick(ZVBRPaymentEditViewController &editor, int row, bool on)
    {
        QAbstractItemModel *model = editor.tableView()->model();
        model->setData(model->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    // QLineEdit::setText does not emit editingFinished, so it is emitted by hand to make the
    // editor commit the text as if the user had left the field.
    static void typeAmount(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        emit field->editingFinished();
    }

    // The payment is fetched again by primary key so the list shows the lookup's allocations
    // rather than only the in-memory object's. Amounts come out as Decimal strings such as "80",
    // in the order paymentAllocations returns them.
    static QStringList allocated(const ZVBRPayment &payment)
    {
        QStringList list;
        // An empty list means the lookup found no allocations, which several tests use to show
        // that a change did not reach the store.
        for (const auto &allocation :
             ZVBRPayment::paymentWithID(payment.cMap()->primaryKeyValue())->paymentAllocations())
            list << allocation->allocatedAmount().toString();
        return list;
    }

    // Queued answers are used up in order by the alerts the editors raise; alerts() keeps every
    // alert shown, answered or not.
    ScriptedInteraction script;
};

} // namespace

// Invoices of 80 and 50 against a payment of 100: each tick allocates the smaller of the
// document's balance and what is still unallocated.
TEST_F(PaymentEditorsTest, TickingDocumentsAllocatesWhatIsLeft)
{
    const auto first = invoice("80", QStringLiteral("Kitchen"));
    const auto second = invoice("50", QStringLiteral("Bathroom"));
    auto payment = paymentOf("100");
    auto editor = editorFor(payment);
    EXPECT_EQ(editor->contactTypeLabel()->text(), "Received from:");
    EXPECT_EQ(editor->contactNameLabel()->text(), db->person->name());
    ASSERT_EQ(editor->tableData().size(), 2);
    EXPECT_TRUE(editor->currencyPopUp()->isEnabled());
    EXPECT_TRUE(editor->changeContactButton()->isEnabled());

    // 80 of 100 goes to the first invoice, which leaves 20 unallocated. The first allocation also
    // locks the currency and the party.
    tick(*editor, rowOf(*editor, first), true);
    EXPECT_EQ(allocated(*payment), QStringList({"80"}));
    EXPECT_EQ(editor->unallocatedAmountTextField()->text(), "$20.00");
    EXPECT_FALSE(editor->currencyPopUp()->isEnabled()) << "locked by an allocation";
    EXPECT_FALSE(editor->changeContactButton()->isEnabled());

    // The second invoice owes 50, but only 20 is left, so it gets 20 and the unallocated amount
    // drops to 0.
    tick(*editor, rowOf(*editor, second), true);
    EXPECT_EQ(allocated(*payment), QStringList({"80", "20"}));
    EXPECT_EQ(editor->unallocatedAmountTextField()->text(), "$0.00");
    QAbstractItemModel *rows = editor->tableView()->model();
    // Column 5 of the table shows the amount applied to that row.
    EXPECT_EQ(rows->data(rows->index(rowOf(*editor, second), 5)).toString(), "$20.00");
    ScreenTest::saveScreenshot(editor->view(), QStringLiteral("ZVBRPaymentEditViewController"));

    // Nothing left: a further document gets an allocation of nothing.
    const auto third = invoice("30", QStringLiteral("Laundry"));
    // The third invoice is created after the editor opened, so the table has to be refreshed
    // before rowOf can find it.
    editor->refreshTableData();
    tick(*editor, rowOf(*editor, third), true);
    // With nothing left, the new allocation is "0" rather than being refused.
    EXPECT_EQ(allocated(*payment), QStringList({"80", "20", "0"}));

    // Unticking removes only that allocation: the 80 becomes unallocated but is not moved to the
    // other rows, and the invoice owes its full 80 again.
    tick(*editor, rowOf(*editor, first), false);
    EXPECT_EQ(allocated(*payment), QStringList({"20", "0"}));
    // A fresh document built from the estimate shows the balance as stored, not as cached on the
    // test's own object.
    EXPECT_EQ(ZVBRDocument::initWithEstimate(first->estimate())->outstandingBalance(), Decimal(80));
    editor->view()->hide();
}

// A new payment for an invoice holds nothing until its user confirms it: the editor shows that
// nothing is recorded yet and, in its figures, what closing records, which closing then stores.
TEST_F(PaymentEditorsTest, ANewPaymentShowsWhatClosingStores)
{
    // appliedShown and unallocatedShown are the editor's formatted figures; applied and
    // unallocated are what the store should hold after closing.
    const struct
    {
        const char *name;
        const char *paidMeanwhile; // by another payment, after the offer, before the editor shows
        const char *applied;
        const char *unallocated;
        const char *appliedShown;
        const char *unallocatedShown;
    } cases[] = {{"owed in full", nullptr, "616", "0", "$616.00", "$0.00"},
                 {"part paid by another payment meanwhile", "100", "516", "100", "$516.00",
                  "$100.00"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto kitchen = invoice("616", QStringLiteral("Kitchen"));
        // The offered payment is stored from the start but holds no amount, which the checks after
        // the editor opens confirm.
        auto payment = ZVBRPayment::offerPaymentForDocument(kitchen);
        ASSERT_TRUE(payment);
        // The ID is kept so the record can be looked up again after the dialog closes.
        const QVariant id = payment->paymentID();
        if (c.paidMeanwhile) {
            // Allocating another payment after the offer lowers the invoice's balance before the
            // editor computes its figures.
            ASSERT_TRUE(paymentOf(c.paidMeanwhile)->allocateToDocument(kitchen));
        }
        // Opened as a dialog rather than through editorFor, so that its close button runs the
        // editor's closing path.
        auto dialog = zvbrShowAsDialogWithCompletion(
            ZVBRPaymentEditViewController::initForPayment(payment));
        auto editor = std::dynamic_pointer_cast<ZVBRPaymentEditViewController>(
            dialog->contentViewController());
        ASSERT_TRUE(editor);
        const int row = rowOf(*editor, kitchen);
        ASSERT_GE(row, 0);
        QAbstractItemModel *rows = editor->tableView()->model();
        EXPECT_EQ(rows->data(rows->index(row, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
        // The amount field keeps the amount offered, 616, in both cases, even when the invoice now
        // owes less.
        EXPECT_EQ(editor->amountTextField()->text(), "$616.00");
        EXPECT_EQ(rows->data(rows->index(row, 5)).toString(), c.appliedShown)
            << "what closing applies";
        EXPECT_EQ(editor->unallocatedAmountTextField()->text(), c.unallocatedShown);
        // Stored: nothing yet, as the editor says.
        const auto stored = ZVBRPayment::paymentWithID(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->paymentAmount(), Decimal(0));
        EXPECT_EQ(stored->allocatedAmount(), Decimal(0));
        EXPECT_TRUE(editor->offerLabel()->isVisible());
        // The note must begin with "Not recorded yet" and name the amount that closing would
        // apply.
        EXPECT_TRUE(editor->offerLabel()->text().startsWith(QStringLiteral("Not recorded yet")))
            << editor->offerLabel()->text().toStdString();
        EXPECT_TRUE(editor->offerLabel()->text().contains(QString::fromLatin1(c.appliedShown)))
            << editor->offerLabel()->text().toStdString();
        if (!c.paidMeanwhile)
            ScreenTest::saveScreenshot(editor->view(),
                                       QStringLiteral("ZVBRPaymentEditViewController-offered"));

        // The shortfall against the amount offered is told as well.
        if (c.paidMeanwhile)
            script.acknowledge();
        // The button is found by its object name in the dialog window, so renaming it breaks this
        // test.
        QTest::mouseClick(
            dialog->window()->findChild<QPushButton *>(QStringLiteral("closeButton")),
            Qt::LeftButton);
        // Closing finishes on posted events, so they must run before the store is read.
        ScreenTest::runPostedEvents();
        const auto closed = ZVBRPayment::paymentWithID(id);
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->paymentAmount(), dec("616"));
        // Equal to the figures the editor showed before closing.
        EXPECT_EQ(closed->allocatedAmount(), dec(c.applied)) << "as shown";
        EXPECT_EQ(closed->unallocatedAmount(), dec(c.unallocated)) << "as shown";
    }
}

// Once the amount is confirmed, the editor shows what is stored, and the note goes.
TEST_F(PaymentEditorsTest, AConfirmedAmountShowsAsStored)
{
    const auto kitchen = invoice("616", QStringLiteral("Kitchen"));
    // An offered payment is opened directly, so the "not recorded yet" note is visible at the
    // start.
    auto editor = editorFor(ZVBRPayment::offerPaymentForDocument(kitchen));
    ASSERT_TRUE(editor->offerLabel()->isVisible());
    QLineEdit *field = editor->amountTextField();
    field->selectAll();
    // Real key presses followed by Return confirm the amount, unlike typeAmount's emitted signal.
    TestSupport::typeText(field, QStringLiteral("600"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(editor->offerLabel()->isVisible());
    QAbstractItemModel *rows = editor->tableView()->model();
    // Confirming 600 for a 616 invoice applies all 600 to it and leaves nothing unallocated.
    EXPECT_EQ(rows->data(rows->index(rowOf(*editor, kitchen), 5)).toString(), "$600.00");
    EXPECT_EQ(editor->unallocatedAmountTextField()->text(), "$0.00");
    EXPECT_EQ(allocated(*editor->payment()), QStringList({"600"}));
    editor->view()->hide();
}

// The first invoice is ticked before the second, so the second counts as the later allocation.
TEST_F(PaymentEditorsTest, LoweringTheAmountShrinksTheLaterAllocationsFirst)
{
    const auto first = invoice("60", QStringLiteral("Kitchen"));
    const auto second = invoice("40", QStringLiteral("Bathroom"));
    auto payment = paymentOf("100");
    auto editor = editorFor(payment);
    tick(*editor, rowOf(*editor, first), true);
    tick(*editor, rowOf(*editor, second), true);

    // 75 = 60 + 15: the later allocation of 40 shrinks by 25, and the earlier one stays whole.
    typeAmount(editor->amountTextField(), QStringLiteral("75"));
    EXPECT_EQ(allocated(*payment), QStringList({"60", "15"}));
    EXPECT_EQ(editor->amountTextField()->text(), "$75.00");
    // Text with a currency sign and decimals is accepted too. At 60 the later allocation falls to
    // 0 and is removed entirely, unlike a tick with nothing left, which keeps a "0".
    typeAmount(editor->amountTextField(), QStringLiteral("$60.00"));
    EXPECT_EQ(allocated(*payment), QStringList({"60"}));
    editor->view()->hide();
}

// A payment drawn on a retainer of 100, made with no document.
TEST_F(PaymentEditorsTest, ADrawnPaymentTakesNoMoreThanTheRetainerStillHolds)
{
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("100"));
    auto payment = ZVBRPayment::createPaymentForDocument(nullptr, retainer);
    ASSERT_TRUE(payment);
    payment->setPaymentAmount(dec("70"));
    auto editor = editorFor(payment);
    // A drawn payment shows the method "Retainer", and the method pop-up is disabled.
    EXPECT_EQ(editor->methodPopUp()->currentText(), "Retainer");
    EXPECT_FALSE(editor->methodPopUp()->isEnabled());
    EXPECT_FALSE(editor->currencyPopUp()->isEnabled()) << "locked while drawn";

    // 150 is more than the retainer holds, so the amount is cut back to 100 both on screen and in
    // the record.
    typeAmount(editor->amountTextField(), QStringLiteral("150"));
    EXPECT_EQ(editor->amountTextField()->text(), "$100.00");
    EXPECT_EQ(payment->paymentAmount(), Decimal(100));
    // Queued so that a question asked as the view hides is answered with Save.
    script.pressButton(QStringLiteral("Save"));
    editor->view()->hide();
}

TEST_F(PaymentEditorsTest, ClearingTheAmountOfAnExistingPaymentDeletesOnlyAfterConfirming)
{
    const auto kitchen = invoice("60", QStringLiteral("Kitchen"));
    // A payment made for the 60 invoice starts allocated to it, which the allocation check below
    // confirms.
    auto payment = ZVBRPayment::createPaymentForDocument(kitchen, nullptr);
    const QVariant id = payment->paymentID();
    auto dialog
        = zvbrShowAsDialogWithCompletion(ZVBRPaymentEditViewController::initForPayment(payment));
    auto editor
        = std::dynamic_pointer_cast<ZVBRPaymentEditViewController>(dialog->contentViewController());
    ASSERT_TRUE(editor);

    // The answer goes in before clearing the field, because the deletion question is raised while
    // the edit is committed.
    script.pressButton(QStringLiteral("Cancel"));
    typeAmount(editor->amountTextField(), QString());
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts()[0].alert.messageText, "Delete this payment?");
    // Cancelling puts the stored amount back in the field and leaves the allocation alone.
    EXPECT_EQ(editor->amountTextField()->text(), "$60.00") << "the amount comes back";
    EXPECT_EQ(allocated(*payment), QStringList({"60"})) << "allocations untouched";

    script.pressButton(QStringLiteral("Delete"));
    // Typing 0 is treated like clearing: the same question appears, answered Delete this time.
    typeAmount(editor->amountTextField(), QStringLiteral("0"));
    ScreenTest::runPostedEvents();
    EXPECT_FALSE(dialog->isRunning()) << "the editor closes";
    EXPECT_FALSE(ZVBRPayment::paymentWithID(id));
    // Deleting the payment frees the invoice, which owes its full 60 again.
    EXPECT_EQ(ZVBRDocument::initWithEstimate(kitchen->estimate())->outstandingBalance(),
              Decimal(60));
    // Two alerts, one per deletion question; the deleted payment gets no closing question.
    EXPECT_EQ(script.alerts().size(), 2) << "no close check on a deleted payment";
}

TEST_F(PaymentEditorsTest, ClosingTheEditorRunsTheCloseCheck)
{
    // Built with no amount, so the payment counts as left at 0.
    auto fresh = paymentOf(nullptr);
    const QVariant freshID = fresh->paymentID();
    std::optional<qint64> result;
    auto dialog = zvbrShowAsDialogWithCompletion(
        ZVBRPaymentEditViewController::initForPayment(fresh), [&](qint64 code) { result = code; });
    QTest::mouseClick(dialog->window()->findChild<QPushButton *>(QStringLiteral("closeButton")),
                      Qt::LeftButton);
    ScreenTest::runPostedEvents();
    // The completion receives 1 when the dialog closes.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(ZVBRPayment::paymentWithID(freshID))
        << "a new payment left at 0 is deleted without asking";
    EXPECT_TRUE(script.alerts().isEmpty());

    // The model opens the editor through the installed presenter.
    auto unallocated = paymentOf("25");
    std::optional<qint64> shown;
    ZVBRPayment::showEditDialog(unallocated, [&](qint64 code) { shown = code; });
    QWidget *window = nullptr;
    // If several windows match, the last one in the list is used.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->findChild<QLineEdit *>(QStringLiteral("amountTextField")))
            window = top;
    }
    ASSERT_TRUE(window);
    // Answers the "No payment allocations" alert that closing raises for a payment with an amount
    // but no allocations.
    script.pressButton(QStringLiteral("Save"));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("closeButton")),
                      Qt::LeftButton);
    ScreenTest::runPostedEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ZVBRPayment::paymentWithID(unallocated->paymentID()));
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts()[0].alert.messageText, "No payment allocations for payment");
}

TEST_F(PaymentEditorsTest, ChangingThePartyOrCurrencyRefreshesTheDocuments)
{
    // USD is added at rate 0.65 so the currency pop-up has a second choice for which no invoice
    // exists.
    addCurrency("USD", "0.65");
    invoice("40", QStringLiteral("Kitchen"));
    auto payment = ZVBRPayment::createPaymentForContact(db->organization, ZVBRPayment::Incoming);
    payment->setPaymentAmount(dec("10"));
    auto editor = editorFor(payment);
    // The invoice belongs to the person, so a payment for the organization lists no documents.
    EXPECT_TRUE(editor->tableData().isEmpty());
    // Stands in for the contact search popover closing with the person picked; the party changes
    // and the table is rebuilt for it.
    editor->popoverDidClose(db->person);
    EXPECT_EQ(editor->contactNameLabel()->text(), db->person->name());
    EXPECT_EQ(editor->tableData().size(), 1);

    const int usd = editor->currencyPopUp()->findText(QStringLiteral("USD"));
    ASSERT_GE(usd, 0);
    // setCurrentIndex does not emit activated, so the editor's handler is called by hand after it.
    editor->currencyPopUp()->setCurrentIndex(usd);
    editor->currencyPopUpDidChange();
    EXPECT_EQ(payment->currencyCode(), "USD");
    // No invoice is in USD, so the table empties.
    EXPECT_TRUE(editor->tableData().isEmpty()) << "only documents in the payment's currency";

    editor->methodPopUp()->setCurrentIndex(editor->methodPopUp()->findText(QStringLiteral("Card")));
    editor->methodPopUpDidChange();
    EXPECT_EQ(payment->paymentMethod()->name(), "Card");
    // Answers the question raised when the unallocated payment's view is hidden.
    script.pressButton(QStringLiteral("Delete"));
    editor->view()->hide();
}

// Two methods named "Card" (two users adding one each at once): both editors show the
// record's own method, and choosing it again keeps it.
TEST_F(PaymentEditorsTest, TheMethodShownIsTheRecordsOwnAmongMethodsOfOneName)
{
    // SetUp has already saved a "Card", so this makes a second method with the same name.
    ZVBRPaymentMethod second;
    second.setName(QStringLiteral("Card"));
    ASSERT_TRUE(second.saveChanges());
    const auto own = ZVBRPaymentMethod::paymentMethodWithID(QVariant(*second.paymentMethodID()));
    ASSERT_TRUE(own);
    // Reads the method stored as item data of the current entry, or nullopt when the entry carries
    // none; this tells apart entries whose texts match.
    const auto shownID = [](QComboBox *popUp) {
        const auto method = popUp->currentData().value<std::shared_ptr<ZVBRPaymentMethod>>();
        return method ? method->paymentMethodID() : std::nullopt;
    };

    auto payment = paymentOf("10");
    payment->setPaymentMethod(own.get());
    auto editor = editorFor(payment);
    EXPECT_EQ(editor->methodPopUp()->currentText(), "Card");
    EXPECT_EQ(shownID(editor->methodPopUp()), second.paymentMethodID()) << "payment";
    // Calling the handler without changing the index must keep the record's own method, not the
    // first method named "Card".
    editor->methodPopUpDidChange();
    EXPECT_EQ(payment->paymentMethod()->paymentMethodID(), second.paymentMethodID()) << "payment";
    script.pressButton(QStringLiteral("Delete"));
    editor->view()->hide();

    // The retainer editor is checked the same way with the same method.
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("50"));
    retainer->setPaymentMethod(own.get());
    auto retainerEditor = ZVBRRetainerPaymentEditViewController::initForRetainerPayment(retainer);
    retainerEditor->view()->show();
    EXPECT_EQ(shownID(retainerEditor->methodPopUp()), second.paymentMethodID()) << "retainer";
    retainerEditor->methodPopUpDidChange();
    EXPECT_EQ(retainer->paymentMethod()->paymentMethodID(), second.paymentMethodID()) << "retainer";
    retainerEditor->view()->hide();
}

TEST_F(PaymentEditorsTest, PaymentDatesStoreTheDateTyped)
{
    // The day is the one the editor shows: the payment's moment in local time.
    auto dayOf = [](const QDateTime &stored) -> std::optional<QDate> {
        return stored.isValid() ? std::optional<QDate>(stored.toLocalTime().date()) : std::nullopt;
    };
    // Noon of the start day, stored in UTC; dayOf turns it back to local time before taking the
    // date.
    const QDateTime start = QDateTime(DateTyping::startDate(), QTime(12, 0)).toUTC();
    std::shared_ptr<ZVBRPaymentEditViewController> paymentEditor;
    // A payment editor closed with nothing allocated asks whether to keep the payment.
    auto closePaymentEditor = [&] {
        if (!paymentEditor)
            return;
        script.pressButton(QStringLiteral("Delete"));
        paymentEditor->view()->hide();
        paymentEditor.reset();
    };
    // The callback opens a fresh editor each time it is called and closes the previous one first;
    // its bool argument is not used here.
    DateTyping::expectTypedDatesStored("payment date", false, [&](bool) {
        closePaymentEditor();
        auto payment = paymentOf("100");
        payment->setPaymentDate(start);
        paymentEditor = editorFor(payment);
        // The reader captures the payment by shared_ptr, so the record stays alive for as long as
        // the helper keeps the reader.
        return DateTyping::OpenField {paymentEditor->view()->findChild<QDateEdit *>(QStringLiteral("paymentDatePicker")),
                                      [payment, dayOf] { return dayOf(payment->paymentDate()); }};
    });
    closePaymentEditor();
    // Zero pending answers proves that each queued Delete was used by a close.
    EXPECT_EQ(script.pendingAnswers(), 0);

    std::shared_ptr<ZVBRRetainerPaymentEditViewController> retainerEditor;
    // No answer is queued for the retainer editors, because a retainer holding 500 raises no
    // question when closed.
    DateTyping::expectTypedDatesStored("retainer payment date", false, [&](bool) {
        if (retainerEditor)
            retainerEditor->view()->hide();
        auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
        retainer->setPaymentAmount(dec("500"));
        retainer->setPaymentDate(start);
        retainerEditor = ZVBRRetainerPaymentEditViewController::initForRetainerPayment(retainer);
        retainerEditor->view()->resize(600, 440);
        retainerEditor->view()->show();
        return DateTyping::OpenField {retainerEditor->view()->findChild<QDateEdit *>(QStringLiteral("paymentDatePicker")),
                                      [retainer, dayOf] { return dayOf(retainer->paymentDate()); }};
    });
    if (retainerEditor)
        retainerEditor->view()->hide();
}

// A retainer of 500 with two drawn payments totalling 300, which leaves 200 unallocated.
TEST_F(PaymentEditorsTest, RetainerEditorKeepsTheAmountAboveWhatIsDrawn)
{
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("500"));
    for (const char *amount : {"200", "100"}) {
        auto drawn = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
        drawn->setPaymentAmount(dec(amount));
        retainer->addToPayments(drawn.get());
    }
    auto editor = ZVBRRetainerPaymentEditViewController::initForRetainerPayment(retainer);
    editor->view()->resize(600, 440);
    editor->view()->show();
    // No project was given, so the objective shows "None".
    EXPECT_EQ(editor->objectiveNameLabel()->text(), "None");
    EXPECT_EQ(editor->contactNameLabel()->text(), db->person->name());
    EXPECT_EQ(editor->unallocatedAmountTextField()->text(), "$200.00");
    EXPECT_EQ(editor->tableView()->model()->rowCount(), 2);
    EXPECT_FALSE(editor->currencyPopUp()->isEnabled()) << "payments are drawn";
    ScreenTest::saveScreenshot(editor->view(),
                               QStringLiteral("ZVBRRetainerPaymentEditViewController"));

    // 250 is below the 300 already drawn, so the amount is raised to 300 and nothing is left
    // unallocated.
    typeAmount(editor->amountTextField(), QStringLiteral("250"));
    EXPECT_EQ(editor->amountTextField()->text(), "$300.00");
    EXPECT_EQ(retainer->paymentAmount(), Decimal(300));
    EXPECT_EQ(editor->unallocatedAmountTextField()->text(), "$0.00");
    editor->view()->hide();

    // Opened for a contact and a project; the new retainer is stored at once.
    auto fresh = ZVBRRetainerPaymentEditViewController::initForContact(db->person, db->project);
    ASSERT_TRUE(fresh);
    fresh->view()->show();
    EXPECT_TRUE(fresh->currencyPopUp()->isEnabled());
    EXPECT_EQ(fresh->objectiveNameLabel()->text(), db->project->name());
    const QVariant id = fresh->retainerPayment()->retainerPaymentID();
    EXPECT_TRUE(ZVBRRetainerPayment::retainerPaymentWithID(id)) << "saved from the start";
    fresh->view()->hide();
    // Run after hiding: a retainer left at zero is deleted.
    fresh->checkRetainerPaymentAmount();
    EXPECT_FALSE(ZVBRRetainerPayment::retainerPaymentWithID(id)) << "left at zero: deleted";
    // A null contact or a null retainer gives no editor.
    EXPECT_FALSE(ZVBRRetainerPaymentEditViewController::initForContact(nullptr, nullptr));
    EXPECT_FALSE(ZVBRRetainerPaymentEditViewController::initForRetainerPayment(nullptr));
}

TEST_F(PaymentEditorsTest, ChangeLooksThePartyUpInThePersonAndCompanySearch)
{
    invoice("40", QStringLiteral("Kitchen"));
    auto payment = ZVBRPayment::createPaymentForContact(db->organization, ZVBRPayment::Incoming);
    payment->setPaymentAmount(dec("10"));
    auto editor = editorFor(payment);
    // Each case reopens the popover with the Change button. Closing without a pick keeps the
    // organization and its empty table; picking the person lists the person's one invoice.
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> picked;
        std::shared_ptr<DLPObject> party;
        int documents;
    } cases[] = {{"closed without a pick", nullptr, db->organization, 0},
                 {"a person picked", db->person, db->person, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(editor->changeContactButton(), Qt::LeftButton);
        ASSERT_TRUE(editor->popover());
        EXPECT_TRUE(editor->popover()->isShown());
        auto search = std::dynamic_pointer_cast<ZVBRContactSearchPopoverViewController>(
            editor->popover()->contentViewController());
        ASSERT_TRUE(search);
        if (c.picked)
            search->quickSearchFieldControllerDidSelectObject(nullptr, c.picked);
        else
            editor->popover()->closePopover();
        // The popover is released on posted events, after which the editor no longer holds one.
        ScreenTest::runPostedEvents();
        EXPECT_FALSE(editor->popover());
        EXPECT_EQ(payment->contactStringReferenceIdentifier(), c.party->stringReferenceIdentifier());
        EXPECT_EQ(editor->contactNameLabel()->text(),
                  c.party->valueForKey(QStringLiteral("name")).toString());
        EXPECT_EQ(editor->tableData().size(), c.documents);
    }
    // Answers the question raised on hiding the unallocated payment.
    script.pressButton(QStringLiteral("Delete"));
    editor->view()->hide();
}

// The editors write each change as it is made. One the database refuses (its disk full, or a server
// that turns writes away) is told, and nothing of it is lost: a refused amount shows the stored one
// again; a refused method goes with the next save that goes through; a refused save on closing is
// told too.
TEST_F(PaymentEditorsTest, WritesTheDatabaseRefusesAreToldAndNothingIsLost)
{
    // Without Postgres, the sample database is reopened from a file before the refusals are set
    // up.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    // The methods are saved again after the reopen; later steps choose methods by index, so a
    // second pair of names does not change them.
    for (const char *name : {"Cash", "Card"}) {
        ZVBRPaymentMethod method;
        method.setName(QString::fromLatin1(name));
        ASSERT_TRUE(method.saveChanges());
    }
    // The refusal lasts only for the typing and the Return; the RefusingStore is destroyed as the
    // lambda returns. An ASSERT failure here returns from the lambda alone.
    auto typeAmountOnAFullDisk = [this](QLineEdit *field, const QString &text) {
        field->setFocus();
        field->selectAll();
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        TestSupport::typeText(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    // True when an alert at that position exists and its informative text matches.
    auto told = [this](int alert, const QString &message) {
        return script.alerts().size() > alert && script.alerts().at(alert).alert.informativeText == message;
    };

    auto payment = paymentOf("100");
    const QVariant paymentID = payment->paymentID();
    auto editor = editorFor(payment);
    QLineEdit *amount = editor->amountTextField();
    const QString shownBefore = amount->text();
    // One acknowledgement is queued for each refused write, before the write.
    script.acknowledge();
    typeAmountOnAFullDisk(amount, QStringLiteral("80"));
    EXPECT_TRUE(told(0, QStringLiteral("The payment could not be saved.")));
    // The field shows the stored amount again, and the store still holds 100.
    EXPECT_EQ(amount->text(), shownBefore);
    EXPECT_EQ(ZVBRPayment::paymentWithID(paymentID)->paymentAmount(), Decimal(100));

    QComboBox *methods = editor->view()->findChild<QComboBox *>(QStringLiteral("methodPopUp"));
    ASSERT_GE(methods->count(), 2);
    // Picks whichever of the first two entries is not current, so the choice is a real change.
    const int chosen = methods->currentIndex() == 0 ? 1 : 0;
    const QString chosenName = methods->itemText(chosen);
    script.acknowledge();
    {
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        methods->setCurrentIndex(chosen);
        // setCurrentIndex emits only currentIndexChanged, so activated is emitted by hand to reach
        // the editor's handler.
        emit methods->activated(chosen);
    }
    EXPECT_TRUE(told(1, QStringLiteral("The payment could not be saved.")));
    // Hiding asks whether to save, answered Save, and the refused save is then acknowledged; those
    // are alerts 2 and 3.
    script.pressButton(QStringLiteral("Save")).acknowledge();
    {
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        editor->view()->hide();
    }
    ASSERT_EQ(script.alerts().size(), 4) << "asked whether to save, then told it could not be";
    EXPECT_TRUE(told(3, QStringLiteral("The payment could not be saved.")));
    // Once there is room, the next save takes what was chosen.
    EXPECT_TRUE(payment->saveChanges());
    const auto stored = ZVBRPayment::paymentWithID(paymentID);
    ASSERT_TRUE(stored && stored->paymentMethod());
    EXPECT_EQ(stored->paymentMethod()->name(), chosenName);

    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("500"));
    auto retainerEditor = ZVBRRetainerPaymentEditViewController::initForRetainerPayment(retainer);
    retainerEditor->view()->resize(600, 440);
    retainerEditor->view()->show();
    QLineEdit *retainerAmount = retainerEditor->amountTextField();
    const QString retainerShown = retainerAmount->text();
    script.acknowledge();
    typeAmountOnAFullDisk(retainerAmount, QStringLiteral("650"));
    // The retainer editor reports its own message; this is the fifth alert.
    EXPECT_TRUE(told(4, QStringLiteral("The retainer could not be saved.")));
    EXPECT_EQ(retainerAmount->text(), retainerShown);
    EXPECT_EQ(ZVBRRetainerPayment::retainerPaymentWithID(retainer->retainerPaymentID())->paymentAmount(), Decimal(500));
    retainerEditor->view()->hide();
    {
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        // A refusal while the amount is checked on closing raises nothing, which the count of 5
        // confirms.
        retainerEditor->checkRetainerPaymentAmount();
    }
    EXPECT_EQ(script.alerts().size(), 5) << "a retainer with an amount is saved on closing: nothing to write";
}

// The party and the currency are held once a payment is allocated or a retainer drawn on; a change
// the database refuses (its disk full, or a server that turns writes away) is another matter and is
// told as such: the editor shows what is stored, and no later save carries the refused change in.
// Ticking a document allocates at once, unticking removes the allocation: refused, each is told
// once, nothing changes in the store, and the row shows what is stored.
TEST_F(PaymentEditorsTest, AnAllocationTheDatabaseRefusesIsToldOnceAndTheRowShowsWhatIsStored)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    const auto first = invoice("80", QStringLiteral("Kitchen"));
    const auto second = invoice("50", QStringLiteral("Bathroom"));
    auto payment = paymentOf("100");
    auto editor = editorFor(payment);
    // 80 of the 100 goes to the first invoice, paying it in full.
    tick(*editor, rowOf(*editor, first), true);
    ASSERT_EQ(allocated(*payment), QStringList({"80"}));
    QAbstractItemModel *rows = editor->tableView()->model();
    const struct
    {
        const char *what;
        std::shared_ptr<ZVBRDocument> document;
        bool on;
    } cases[] = {{"unticking the allocated invoice", first, false}, {"ticking another invoice", second, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Counting from the alerts so far lets each case check that exactly one new alert was
        // raised.
        const int before = int(script.alerts().size());
        script.acknowledge();
        {
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            tick(*editor, rowOf(*editor, c.document), c.on);
        }
        EXPECT_EQ(int(script.alerts().size()) - before, 1) << "told once";
        EXPECT_EQ(allocated(*payment), QStringList({"80"})) << "nothing changed";
        // The checkbox reverts: unchecked after a refused tick, checked after a refused untick.
        EXPECT_EQ(rows->data(rows->index(rowOf(*editor, c.document), 0), Qt::CheckStateRole).toInt(),
                  c.on ? Qt::Unchecked : Qt::Checked)
            << "the row shows what is stored";
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        // The first invoice stays fully paid by its stored 80 allocation in both cases.
        EXPECT_EQ(ZVBRDocument::initWithEstimate(first->estimate())->outstandingBalance(), Decimal(0));
    }
    editor->view()->hide();
}

TEST_F(PaymentEditorsTest, APartyOrCurrencyTheDatabaseRefusesIsToldAsNotSaved)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    for (const char *name : {"Cash", "Card"}) {
        ZVBRPaymentMethod method;
        method.setName(QString::fromLatin1(name));
        ASSERT_TRUE(method.saveChanges());
    }
    addCurrency("USD", "0.65");
    // Reads one key of a stored ConnectorMap row through a second connection, so the value comes
    // from the database rather than from this context's objects. Placeholder texts mark a missing
    // connection or a row that is gone.
    auto stored = [this](const std::shared_ptr<GWConnectorMap> &row, const QString &key) {
        auto other = db->openAnotherContext();
        if (!other || !row)
            return QString("<no second connection>");
        const auto map = std::dynamic_pointer_cast<GWConnectorMap>(
            other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row->primaryKeyValue()));
        return map ? zvbrJSONDictionaryForForeignID(*map).value(key).toString() : QString("<gone>");
    };
    // The refusal covers only the selection and the emitted activated signal.
    auto pickOnAFullDisk = [this](QComboBox *popUp, const QString &title) {
        const int index = popUp->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
    };
    // An empty string when no alert has been raised.
    auto lastTold = [this] {
        return script.alerts().isEmpty() ? QString() : script.alerts().last().alert.informativeText;
    };

    auto payment = paymentOf("100");
    const QString currencyBefore = payment->currencyCode();
    // The test needs USD to be a change from the payment's currency.
    ASSERT_NE(currencyBefore, "USD");
    auto editor = editorFor(payment);
    const QString amountShown = editor->amountTextField()->text();

    {
        SCOPED_TRACE("payment currency");
        script.acknowledge();
        pickOnAFullDisk(editor->currencyPopUp(), QStringLiteral("USD"));
        EXPECT_EQ(lastTold(), QStringLiteral("The payment could not be saved."));
        EXPECT_EQ(editor->currencyPopUp()->currentText(), currencyBefore);
        // A refused currency change must also leave the amount's display as it was.
        EXPECT_EQ(editor->amountTextField()->text(), amountShown);
        EXPECT_EQ(payment->currencyCode(), currencyBefore);
        EXPECT_EQ(stored(payment->cMap(), QStringLiteral("currencyCode")), currencyBefore);
    }
    {
        SCOPED_TRACE("payment party");
        const QString partyBefore = payment->contactStringReferenceIdentifier();
        script.acknowledge();
        {
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            // Stands in for the search popover closing with the organization picked, while writes
            // are refused.
            editor->popoverDidClose(db->organization);
        }
        EXPECT_EQ(lastTold(), QStringLiteral("The payment could not be saved."));
        // The label goes back to the person, the party that is stored.
        EXPECT_EQ(editor->contactNameLabel()->text(), db->person->name());
        EXPECT_EQ(payment->contactStringReferenceIdentifier(), partyBefore);
        EXPECT_EQ(stored(payment->cMap(), QStringLiteral("contactStringReferenceIdentifier")), partyBefore);
    }
    {
        SCOPED_TRACE("a later save with room");
        // A method change with room to write saves the payment; the stored currency and party must
        // still be the originals, not the refused values.
        const int chosen = editor->methodPopUp()->currentIndex() == 0 ? 1 : 0;
        editor->methodPopUp()->setCurrentIndex(chosen);
        emit editor->methodPopUp()->activated(chosen);
        EXPECT_EQ(stored(payment->cMap(), QStringLiteral("currencyCode")), currencyBefore);
        EXPECT_EQ(stored(payment->cMap(), QStringLiteral("contactStringReferenceIdentifier")),
                  db->person->stringReferenceIdentifier());
    }
    // Answers the question raised on hiding the unallocated payment.
    script.pressButton(QStringLiteral("Save"));
    editor->view()->hide();

    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("500"));
    const QString retainerCurrency = retainer->currencyCode();
    auto retainerEditor = ZVBRRetainerPaymentEditViewController::initForRetainerPayment(retainer);
    retainerEditor->view()->resize(600, 440);
    retainerEditor->view()->show();
    {
        SCOPED_TRACE("retainer currency");
        script.acknowledge();
        pickOnAFullDisk(retainerEditor->currencyPopUp(), QStringLiteral("USD"));
        EXPECT_EQ(lastTold(), QStringLiteral("The retainer could not be saved."));
        EXPECT_EQ(retainerEditor->currencyPopUp()->currentText(), retainerCurrency);
        EXPECT_EQ(retainer->currencyCode(), retainerCurrency);
        const QString storedCode = stored(retainer->cMap(), QStringLiteral("currencyCode"));
        // The stored value is read as a foreign-ID entry, and the check accepts it being empty as
        // well as equal to the original currency.
        EXPECT_TRUE(storedCode.isEmpty() || storedCode == retainerCurrency) << storedCode.toStdString();
    }
    retainerEditor->view()->hide();
}
