/*
 * Tests for a document's Payments tab: the instalment plan pane, the payment allocations pane, and
 * the tab that holds both with the due date and the terms. The fixture makes AUD invoices for the
 * fixture's person and puts in place a payment editor that records what it opens and closes at
 * once. Each pane or tab shown is kept in a list so that TearDown can hide it and flush deferred
 * deletes before the database fixture goes. Tests drive the panes through table actions, model
 * `setData`, delegates, menus and simulated keys and clicks. They then check the pane's rows and
 * text fields, the plan stored on the document, and what a second connection reads, several of
 * them under a `RefusingStore` with scripted alerts.
 */
#include "FigureCells.h"
#include "PartiesFixture.h"

#include "CalendarDay.h"
#include "Color+ZVBR.h"
#include "DLPObjectContext.h"
#include "DateTyping.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWLargeData.h"
#include "ReferenceDate.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRContainerView.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocument+Editing.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditGenericSubViewController.h"
#include "ZVBRDocumentEditPaymentInstallmentsSubViewController.h"
#include "ZVBRDocumentEditPaymentsViewController.h"
#include "ZVBRDocumentPaymentAllocationTableCellView.h"
#include "ZVBRDocumentPaymentAllocationsSubViewController.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRetainerPayment.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimeZone>
#include <QToolButton>
#include <functional>
#include <map>

// gtest prints `QDateTime` values in failure messages through this overload, found by
// argument-dependent lookup in the global namespace. An invalid date would print as an empty ISO
// string, so it is shown as "(no date)" instead.
inline void PrintTo(const QDateTime &date, std::ostream *os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("(no date)"));
}

namespace {

using Tab = ZVBRDocumentEditPaymentsViewController;
using Installments = ZVBRDocumentEditPaymentInstallmentsSubViewController;
using Allocations = ZVBRDocumentPaymentAllocationsSubViewController;

// Keys of each instalment row's map in the plan data, and also the column names `setObjectValue`
// takes.
const QString DateColumn = QStringLiteral("date");
const QString AmountColumn = QStringLiteral("amount");

// The time is fixed at 09:00 UTC, so the same arguments give the same instant whatever the
// machine's zone is.
QDateTime at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(9, 0), QTimeZone::utc());
}

class DocumentPaymentsTabTest : public PartiesFixture
{
protected:
    // The parent's SetUp comes first, because the presenter below and every helper use its
    // database and person.
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // The payment editor is stood in for: it records what it was asked to open and
        // closes at once, as a user closing it without changes would.
        ZVBRPayment::setEditorPresenter(
            [this](const std::shared_ptr<ZVBRPayment> &payment, std::function<void(qint64)> done) {
                // Every payment the code under test asks to edit is kept here, in order, so tests
                // can check which one was opened and how often.
                opened.append(payment);
                // Read before `acceptOfferedAmount` runs, so a test can check what was already
                // allocated at the moment the editor opened.
                allocatedWhenOpened.append(payment->allocatedAmount());
                // Closed without a change: the amount a new payment offered is taken.
                payment->acceptOfferedAmount();
                // A caller may pass no completion; when one is given it is called at once, so the
                // pane runs its after-close path (reading its rows again) straight away.
                if (done)
                    done(1);
            });
    }

    void TearDown() override
    {
        // A tab whose view was never loaded is skipped, so that TearDown does not build a view
        // only to hide it.
        for (const auto &tab : tabs) {
            if (tab->isViewLoaded())
                tab->view()->hide();
        }
        // Dropping the shared pointers here, before the deferred deletes are flushed, lets those
        // views be among the objects deleted below.
        tabs.clear();
        for (const auto &pane : panes)
            pane->view()->hide();
        panes.clear();
        opened.clear();
        allocatedWhenOpened.clear();
        // Views let go of themselves on the next turn of the event loop, which must come
        // while the database is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The parent's TearDown comes last, after every view is gone, since it takes the database
        // down.
        PartiesFixture::TearDown();
    }

    // An invoice for the person in AUD, created on 1 March 2026 and due on 31 March, with one
    // untaxed line of the amount.
    std::shared_ptr<ZVBRDocument> invoice(const char *amount)
    {
        // `personInvoice` comes from the fixture; the dates are set afterwards and `save` stores
        // all of it, so panes opened later read a stored document.
        auto made = personInvoice(amount, QStringLiteral("Kitchen"));
        made->estimate()->setCreateDate(at(2026, 3, 1));
        made->estimate()->setDueDate(at(2026, 3, 31));
        save();
        return made;
    }

    // An invalid date removes the estimate's date.
    static void setDates(ZVBRDocument &document, const QDateTime &created, const QDateTime &due)
    {
        // An invalid date becomes a null `QVariant`, which removes the stored value rather than
        // storing an invalid date.
        auto valueOf = [](const QDateTime &date) { return date.isValid() ? QVariant(date) : QVariant(); };
        // Both dates are written on every call, so a case that passes only one bound also clears
        // the other.
        document.estimate()->setStoredValue(QStringLiteral("createDate"), valueOf(created));
        document.estimate()->setStoredValue(QStringLiteral("dueDate"), valueOf(due));
    }

    std::shared_ptr<ZVBRPayment> paymentOf(const char *amount, const char *currency = "AUD")
    {
        // An incoming payment from the fixture's person with no allocation, which leaves its whole
        // amount available to allocate.
        auto made = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
        // The currency defaults to AUD to match the invoices, so such payments are offered to
        // them; a test passes "USD" to get one in another currency.
        made->setCurrencyCode(QString::fromLatin1(currency));
        made->setPaymentAmount(dec(amount));
        return made;
    }

    std::shared_ptr<Tab> showTab(const std::shared_ptr<ZVBRDocument> &document)
    {
        // The 900×480 size gives the tab's layout room for all its parts; the tab is also recorded
        // so TearDown hides it.
        auto tab = Tab::initForDocument(document);
        tab->view()->resize(900, 480);
        tab->view()->show();
        tabs.append(tab);
        return tab;
    }

    // The instalments pane alone, shown (so its rows are read).
    std::shared_ptr<Installments> showInstallments(const std::shared_ptr<ZVBRDocument> &document)
    {
        // The pane is shown because, as the comment above says, its rows are read only once it
        // shows.
        auto pane = Installments::initForDocument(document);
        pane->view()->show();
        panes.append(pane);
        return pane;
    }

    std::shared_ptr<Allocations> showAllocations(const std::shared_ptr<ZVBRDocument> &document)
    {
        auto pane = Allocations::initForDocument(document);
        pane->view()->show();
        panes.append(pane);
        return pane;
    }

    static QDateTime dateOfRow(const Installments &pane, int row)
    {
        // The row's date value is read back through `ReferenceDate`, the same conversion the tests
        // use to write dates into plan data.
        return ReferenceDate::dateFromValue(pane.tableData().at(row).toMap().value(DateColumn));
    }

    static Decimal amountOfRow(const Installments &pane, int row)
    {
        // A value that does not read as a decimal gives -1 instead of nothing. A lost amount
        // therefore fails a comparison with `Decimal(0)` instead of passing it.
        return decimalFromVariant(pane.tableData().at(row).toMap().value(AmountColumn)).value_or(Decimal(-1));
    }

    static QStringList titles(const QMenu *menu)
    {
        QStringList list;
        // A null menu gives an empty list, so a missing menu fails its comparison with the
        // expected titles instead of crashing.
        if (!menu)
            return list;
        for (const QAction *action : menu->actions())
            list << action->text();
        return list;
    }

    static QMenu *submenu(const QMenu *menu, const char *title)
    {
        // Only an exact match on the action text counts. A null return means either no action has
        // that title or the matching action carries no submenu.
        for (const QAction *action : menu->actions()) {
            if (action->text() == QLatin1String(title))
                return action->menu();
        }
        return nullptr;
    }

    static Decimal allocatedTo(const std::shared_ptr<ZVBRDocument> &document)
    {
        Decimal sum;
        // This sums every allocation the document has, whatever payment it comes from, so it
        // measures the total held against the invoice.
        for (const auto &allocation : document->paymentAllocations())
            sum += allocation->allocatedAmount();
        return sum;
    }

    // `opened` and `allocatedWhenOpened` are filled in step by the presenter, one entry per editor
    // opened, so the same index refers to the same opening in both.
    QList<std::shared_ptr<ZVBRPayment>> opened;
    QList<Decimal> allocatedWhenOpened;
    QList<std::shared_ptr<Tab>> tabs;
    // These are held as `ViewController` so that instalment and allocation panes share one list
    // for TearDown.
    QList<std::shared_ptr<ViewController>> panes;
};

} // namespace

// Instalments show in the document's currency by the currency rounding, grouped and signed;
// an amount is edited as the bare number.
TEST_F(DocumentPaymentsTabTest, InstalmentAmountsShowInTheDocumentsCurrency)
{
    // JPY is added with its own rate, so the document's currency differs from the AUD the invoice
    // is made in.
    addCurrency("JPY", "95");
    auto document = invoice("2000000");
    document->setCurrencyCode(QStringLiteral("JPY"));
    // The amount has three decimals, so the shown text (rounded for the currency) and the edit
    // text (the bare number) differ.
    document->setPaymentPlanData(QVariantList {
        QVariantMap {{DateColumn, qint64(ReferenceDate::wholeSecondsFromDate(at(2026, 3, 10)))},
                     {AmountColumn, toVariant(dec("1234567.891"))},
                     {QStringLiteral("comments"), QString()}}});
    save();
    auto pane = showInstallments(document);
    using namespace FigureCells;
    // Each cell lists the table name, model, row, column title, the text expected on display and
    // the text expected in the editor; `mismatches` returns one line per cell that differs.
    const QList<Cell> cells {
        {"instalments", pane->tableView()->model(), 0, "Amount", amountText("1234567.89", "JPY"),
         "1234567.891"},
    };
    const QStringList problems = mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The amount cell's editor starts from the amount in the form the cell reads back: the
// user's decimal mark for the primary currency, the neutral one for another currency. A
// figure added to it is read whole.
TEST_F(DocumentPaymentsTabTest, AnInstalmentAmountEditsInTheFormItIsRead)
{
    // USD is added as a second currency, so the last case can edit in a currency other than the
    // primary one.
    addCurrency("USD", "0.65");
    const QLocale au(QLocale::English, QLocale::Australia);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale fr(QLocale::French, QLocale::France);
    // AUD cases follow the locale's decimal mark. The German USD case uses the neutral point, as
    // the header comment says of a currency other than the primary one.
    const struct
    {
        QLocale locale;
        const char *currency;
        const char *editText;
    } cases[] = {
        {au, "AUD", "500.5"},
        {de, "AUD", "500,5"},
        {fr, "AUD", "500,5"},
        {de, "USD", "500.5"},
    };
    for (const auto &c : cases) {
        const std::string name = c.locale.name().toStdString() + " " + c.currency;
        // This changes the default locale for everything that follows, including the next case's
        // pane, which reads the locale when it is built.
        QLocale::setDefault(c.locale);
        auto document = invoice("2000");
        document->setCurrencyCode(QString::fromLatin1(c.currency));
        document->setPaymentPlanData(QVariantList {
            QVariantMap {{DateColumn, qint64(ReferenceDate::wholeSecondsFromDate(at(2026, 3, 10)))},
                         {AmountColumn, toVariant(dec("500.5"))},
                         {QStringLiteral("comments"), QString()}}});
        save();
        auto pane = showInstallments(document);
        QTableView *table = pane->tableView();
        // Column 1 is the amount column of row 0.
        const QModelIndex cell = table->model()->index(0, 1);
        table->setCurrentIndex(cell);
        table->edit(cell);
        // The open editor is found through `indexWidget`; a null result means the cell opened no
        // line edit.
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(editor) << name << ": the amount cell opens no editor";
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.editText)) << name;
        // End followed by "5" appends a digit to the text the editor started with, e.g. "500,5"
        // becomes "500,55". That text must read as 500.55 in every case.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_5);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the edit on its next turn.
        QCoreApplication::processEvents();
        // 500.55 in every case shows the appended digit was read as part of the decimal fraction,
        // not as a separate figure or a thousands group.
        EXPECT_EQ(amountOfRow(*pane, 0), dec("500.55")) << name;
    }
}

// An amount still being typed into an instalment when "+" is clicked is stored before the new
// instalment comes, as the plan is read back.
TEST_F(DocumentPaymentsTabTest, AnInstalmentAmountBeingTypedIsKeptWhenAnInstalmentIsAdded)
{
    auto document = invoice("2000");
    document->setPaymentPlanData(QVariantList {
        QVariantMap {{DateColumn, qint64(ReferenceDate::wholeSecondsFromDate(at(2026, 3, 10)))},
                     {AmountColumn, toVariant(dec("500"))},
                     {QStringLiteral("comments"), QString()}}});
    save();
    auto pane = showInstallments(document);
    // `typeIntoCell` leaves "300" typed into row 0's amount cell; the click on "+" comes before
    // any commit by Return or a focus change.
    ASSERT_TRUE(TestSupport::typeIntoCell(pane->tableView(), 0, 1, QStringLiteral("300")));
    QTest::mouseClick(pane->view()->findChild<QAbstractButton *>(QStringLiteral("addButton")), Qt::LeftButton);
    ASSERT_EQ(pane->tableData().size(), 2);
    EXPECT_EQ(amountOfRow(*pane, 0), dec("300"));
    // The document is built again from its estimate, so this reads the stored plan rather than the
    // pane's own copy of the rows.
    const QVariantList stored = ZVBRDocument::initWithEstimate(document->estimate())->paymentPlanData();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(decimalFromVariant(stored.first().toMap().value(AmountColumn)), dec("300"));
}

TEST_F(DocumentPaymentsTabTest, ANewInstalmentIsDueOnTheDueDateAndNeverAtTheEpoch)
{
    // Today comes from the fixture's clock, so the third case is checked against the same instant
    // the code under test sees.
    const QDateTime today = clock.now();
    const struct
    {
        const char *name;
        QDateTime created;
        QDateTime due;
        QDateTime expected;
    } cases[] = {
        {"due date", at(2026, 3, 1), at(2026, 3, 31), at(2026, 3, 31)},
        {"no due date: the document's date and its validity", at(2026, 3, 1), QDateTime(),
         QDateTime()},
        {"neither date: today", QDateTime(), QDateTime(), today},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = invoice("1000");
        setDates(*document, c.created, c.due);
        save();
        auto pane = showInstallments(document);
        // Read before the add, to show that a new instalment of 0 leaves the final payment as it
        // was.
        const Decimal finalBefore = pane->finalPayment();
        pane->tableControlAction(Installments::AddSegment);
        ASSERT_EQ(pane->tableData().size(), 1);
        // When a case lists no date, the document's own due date is used; per the case name, the
        // document works it out from its date and validity.
        const QDateTime expected = c.expected.isValid() ? c.expected : document->dueDate();
        ASSERT_TRUE(expected.isValid());
        // Kept as the day it falls on, the same day in every zone.
        EXPECT_EQ(dateOfRow(*pane, 0), CalendarDay::storedDate(CalendarDay::dayOf(expected)));
        // Checks that the row was not dated at the epoch, which the test's name rules out,
        // whatever day the other checks accept.
        EXPECT_GT(dateOfRow(*pane, 0).date().year(), 2001);
        EXPECT_EQ(amountOfRow(*pane, 0), Decimal(0));
        EXPECT_EQ(pane->tableData().at(0).toMap().value(QStringLiteral("comments")), QString());
        EXPECT_EQ(pane->finalPayment(), finalBefore);
        // Read from the document, not the pane, so it shows the add was written to the plan
        // straight away.
        EXPECT_EQ(document->paymentPlanData().size(), 1) << "written at once";
    }
}

TEST_F(DocumentPaymentsTabTest, InstalmentDatesStayWithinTheBoundsTheDocumentHas)
{
    const QDateTime created = at(2026, 3, 1);
    const QDateTime due = at(2026, 3, 31);
    const QDateTime inside = at(2026, 3, 15);
    const QDateTime before = at(2026, 2, 1);
    const QDateTime after = at(2026, 5, 1);
    const struct
    {
        const char *name;
        bool hasCreated;
        bool hasDue;
        QDateTime typed; // invalid: cleared
        QDateTime stored;
    } cases[] = {
        {"inside", true, true, inside, inside},
        {"before the creation", true, true, before, created},
        {"after the due date", true, true, after, due},
        {"cleared", true, true, QDateTime(), created},
        {"no create date: early dates stay", false, true, before, before},
        {"no create date: late ones still stop at the due date", false, true, after, due},
        {"no create date: a cleared one keeps its date", false, true, QDateTime(), inside},
        {"no dates at all: any date stays", false, false, after, after},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = invoice("1000");
        // The plan row is written before the dates change, so every case starts with the same row
        // at 15 March.
        document->setPaymentPlanData({QVariantMap {
            {DateColumn, qint64(ReferenceDate::wholeSecondsFromDate(inside))},
            {AmountColumn, toVariant(dec("100"))},
            {QStringLiteral("comments"), QString()}}});
        // Setting the bounds after the row is in place shows that clamping happens when a date is
        // set, not when one is loaded.
        setDates(*document, c.hasCreated ? created : QDateTime(), c.hasDue ? due : QDateTime());
        save();
        auto pane = showInstallments(document);
        // A null `QVariant` stands for the user clearing the date. With a create date the cleared
        // row takes the create date; without one it keeps 15 March.
        pane->setObjectValue(c.typed.isValid() ? QVariant(c.typed) : QVariant(), DateColumn, 0);
        // A date set is kept as its day; a cleared one without a bound keeps what it had.
        const bool keptAsItWas = !c.typed.isValid() && !c.hasCreated;
        const QDateTime stored = keptAsItWas ? c.stored : CalendarDay::storedDate(CalendarDay::dayOf(c.stored));
        EXPECT_EQ(dateOfRow(*pane, 0), stored);
        EXPECT_EQ(ReferenceDate::dateFromValue(
                      document->paymentPlanData().at(0).toMap().value(DateColumn)),
                  stored)
            << "stored in the document";
    }

    // Through the table as a user edits it: a day picked before the creation date.
    auto document = invoice("1000");
    auto pane = showInstallments(document);
    // The new row comes dated on the due date (31 March); setting it to 20 January goes through
    // the model as a table edit would.
    pane->tableControlAction(Installments::AddSegment);
    QAbstractItemModel *model = pane->tableView()->model();
    // 20 January is before the 1 March create date, so the stored day is clamped up to 1 March.
    ASSERT_TRUE(model->setData(model->index(0, 0), QDate(2026, 1, 20), Qt::EditRole));
    EXPECT_EQ(dateOfRow(*pane, 0), CalendarDay::storedDate(CalendarDay::dayOf(created)));

    // The date cell is edited in a date picker that can be emptied: a cleared date.
    pane->setObjectValue(QVariant(inside), DateColumn, 0);
    QTableView *table = pane->tableView();
    const QModelIndex cell = model->index(0, 0);
    QAbstractItemDelegate *delegate = table->itemDelegateForIndex(cell);
    // The delegate builds the same editor a table edit would. The `unique_ptr` deletes it at the
    // end of the test, which also takes it out of the viewport's children.
    std::unique_ptr<QWidget> editor(delegate->createEditor(table->viewport(), QStyleOptionViewItem(), cell));
    auto *picker = qobject_cast<ZVBRDatePicker *>(editor.get());
    ASSERT_TRUE(picker);
    // The picker is loaded from the model first, to check it starts from the row's day before it
    // is emptied.
    delegate->setEditorData(picker, cell);
    EXPECT_EQ(picker->dateValue(), CalendarDay::dayOf(inside));
    picker->setDateValue(std::nullopt);
    // An emptied picker writes a cleared date, which takes the create date as in the "cleared"
    // case above.
    delegate->setModelData(picker, model, cell);
    EXPECT_EQ(dateOfRow(*pane, 0), CalendarDay::storedDate(CalendarDay::dayOf(created)));
}

TEST_F(DocumentPaymentsTabTest, AnInstalmentTakesNoMoreThanTheFinalPaymentLeaves)
{
    const struct
    {
        const char *typed;
        const char *stored;
        const char *finalPayment;
    } cases[] = {
        {"800", "700", "$0.00"}, // limit 1000 - 400 + 100
        {"50", "50", "$650.00"},
        {"-20", "-20", "$720.00"},
        {"$700.00", "700", "$0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        auto document = invoice("1000");
        auto pane = showInstallments(document);
        pane->tableControlAction(Installments::AddSegment);
        pane->tableControlAction(Installments::AddSegment);
        pane->setObjectValue(toVariant(dec("300")), AmountColumn, 0);
        pane->setObjectValue(toVariant(dec("100")), AmountColumn, 1);
        QAbstractItemModel *model = pane->tableView()->model();
        // The typed text goes in through the model's edit role, the way an editor commits it;
        // `setData` returning true means the text was read.
        ASSERT_TRUE(model->setData(model->index(1, 1), QString::fromLatin1(c.typed), Qt::EditRole));
        EXPECT_EQ(amountOfRow(*pane, 1), dec(c.stored));
        EXPECT_EQ(pane->finalPaymentAmountTextField()->text(), c.finalPayment);
        EXPECT_EQ(decimalFromVariant(document->paymentPlanData().at(1).toMap().value(AmountColumn)),
                  dec(c.stored));
    }

    // Text that is no amount changes nothing.
    auto document = invoice("1000");
    auto pane = showInstallments(document);
    pane->tableControlAction(Installments::AddSegment);
    QAbstractItemModel *model = pane->tableView()->model();
    // Text that does not read as an amount is refused, with `setData` returning false, and the row
    // keeps the 0 it was added with.
    EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("lots"), Qt::EditRole));
    EXPECT_EQ(amountOfRow(*pane, 0), Decimal(0));
}

TEST_F(DocumentPaymentsTabTest, RemovingInstalmentsGivesTheirAmountBackToTheFinalPayment)
{
    auto document = invoice("1000");
    auto pane = showInstallments(document);
    // Each pass adds a row and then sets that row's amount, so the row index matches the row just
    // added.
    for (int row = 0; row < 3; ++row) {
        pane->tableControlAction(Installments::AddSegment);
        pane->setObjectValue(toVariant(dec("100")), AmountColumn, row);
    }
    // 1000 − 3 × 100 = 700 is left for the final payment.
    EXPECT_EQ(pane->finalPaymentAmountTextField()->text(), "$700.00");
    // With no row selected, Remove does nothing, neither in the pane nor in the stored plan.
    pane->tableControlAction(Installments::RemoveSegment);
    EXPECT_EQ(pane->tableData().size(), 3) << "nothing selected";
    pane->tableView()->selectRow(1);
    pane->tableControlAction(Installments::RemoveSegment);
    EXPECT_EQ(pane->tableData().size(), 2);
    EXPECT_EQ(document->paymentPlanData().size(), 2);
    // Removing the middle row of 100 gives its amount back: 700 + 100 = 800.
    EXPECT_EQ(pane->finalPaymentAmountTextField()->text(), "$800.00");
}

TEST_F(DocumentPaymentsTabTest, DueAndInstalmentDatesStoreTheDateTyped)
{
    // The stored instant is turned back into a day in local time; an invalid date gives no day,
    // which `DateTyping` reads as nothing stored.
    auto dayOf = [](const QDateTime &stored) -> std::optional<QDate> {
        return stored.isValid() ? std::optional<QDate>(stored.toLocalTime().date()) : std::nullopt;
    };
    // Noon local time on the start day, given in UTC, so the day in local time is that start day.
    const QDateTime start = QDateTime(DateTyping::startDate(), QTime(12, 0)).toUTC();
    // The factory runs once per typed date. Each run builds a fresh document and tab and returns
    // the field to type into and a reader for the day stored.
    DateTyping::expectTypedDatesStored("payment due date", false, [&](bool) {
        // Tabs from earlier runs are hidden first, so that only the newest tab is on screen.
        for (const auto &tab : tabs)
            tab->view()->hide();
        auto document = invoice("1000");
        document->setDueDate(start);
        auto tab = showTab(document);
        // The reader holds the document by its shared pointer, so it can read the due date even
        // after the tab is gone.
        return DateTyping::OpenField {tab->dueDatePicker(), [document, dayOf] { return dayOf(document->dueDate()); }};
    });

    // A cell of the instalments' table, edited in place. An instalment without a date of its own
    // shows the due date: the cell never shows none.
    DateTyping::expectTypedDatesStored("instalment date", false, [&](bool) {
        for (const auto &pane : panes)
            pane->view()->hide();
        // Instalments fall between the document's date and its due date: far enough apart here.
        auto document = invoice("1000");
        // The bounds are far apart, so no typed date is clamped to the create or due date and the
        // row stores exactly the day typed.
        setDates(*document, at(1940, 1, 1), at(2099, 12, 31));
        save();
        auto pane = showInstallments(document);
        pane->tableControlAction(Installments::AddSegment);
        // The row is dated explicitly rather than left on the due date the add gives it.
        pane->setObjectValue(QVariant(start), DateColumn, 0);
        QTableView *table = pane->tableView();
        table->edit(table->model()->index(0, 0));
        ZVBRDatePicker *cell = nullptr;
        // Earlier panes were hidden above, so the visible picker is the one this edit just opened.
        for (ZVBRDatePicker *editor : table->findChildren<ZVBRDatePicker *>()) {
            if (editor->isVisible())
                cell = editor;
        }
        // The reader holds only a weak pointer to the pane, so it does not keep the pane alive;
        // once the pane is gone it reports no day.
        std::weak_ptr<Installments> shown = pane;
        return DateTyping::OpenField {cell, [shown, dayOf] {
                                          auto pane = shown.lock();
                                          return pane ? dayOf(dateOfRow(*pane, 0)) : std::nullopt;
                                      }};
    });
}

TEST_F(DocumentPaymentsTabTest, ChangingTheDueDateReloadsTheInstalmentsAtOnce)
{
    auto document = invoice("1000");
    auto tab = showTab(document);
    auto pane = tab->installmentsViewController();
    ASSERT_TRUE(pane);
    EXPECT_EQ(tab->dueDateLabel()->text(), "Payment due date:");
    // Both rows start on the 31 March due date. Row 1 is then moved to 10 March, leaving the rows
    // out of date order until they are read again.
    pane->tableControlAction(Installments::AddSegment);
    pane->tableControlAction(Installments::AddSegment);
    pane->setObjectValue(QVariant(at(2026, 3, 10)), DateColumn, 1);
    ASSERT_GT(dateOfRow(*pane, 0), dateOfRow(*pane, 1)) << "kept in edit order for now";

    tab->dueDatePicker()->setDateValue(QDate(2026, 4, 30));
    // The picker's `action` signal is emitted by hand, as the picker does when the user commits a
    // date; a value set alone is not taken.
    emit tab->dueDatePicker()->action(tab->dueDatePicker());
    EXPECT_EQ(CalendarDay::dayOf(document->dueDate()), QDate(2026, 4, 30));
    EXPECT_EQ(document->dueDate(), CalendarDay::storedDate(QDate(2026, 4, 30)))
        << "a due date is a day, the same in every zone";
    // The pane's due date field shows the new day in the current locale's short format.
    EXPECT_EQ(pane->dueDateTextField()->text(), QLocale().toString(QDate(2026, 4, 30), QLocale::ShortFormat));
    EXPECT_LT(dateOfRow(*pane, 0), dateOfRow(*pane, 1)) << "rows read back sorted by date";

    // An emptied picker leaves the due date as it was and shows it again.
    tab->dueDatePicker()->setDateValue(std::nullopt);
    emit tab->dueDatePicker()->action(tab->dueDatePicker());
    EXPECT_EQ(CalendarDay::dayOf(document->dueDate()), QDate(2026, 4, 30));
    EXPECT_EQ(tab->dueDatePicker()->dateValue(), QDate(2026, 4, 30));
}

TEST_F(DocumentPaymentsTabTest, ALockedInvoiceKeepsItsTermsAndPlanButStillTakesPayments)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "open");
        auto document = invoice("1000");
        document->setTerms(QStringLiteral("<p>Net 30</p>"));
        if (locked) {
            // A stored PDF on the estimate is what makes the document report itself locked, as the
            // assertion after `save` checks.
            auto pdf = context().create<GWFileStorage>(QStringLiteral("FileStorage"));
            pdf->setRawData(QByteArrayLiteral("%PDF-1.4"));
            document->estimate()->setEstimatePDF(pdf);
        }
        save();
        ASSERT_EQ(document->isLocked(), locked);
        auto tab = showTab(document);
        QTextEdit *terms = tab->termsTextView();
        EXPECT_EQ(terms->toPlainText(), "Net 30");
        EXPECT_EQ(terms->isReadOnly(), locked);
        // A locked document's terms field gets the standard light gray background; an open one
        // gets white.
        EXPECT_EQ(terms->palette().color(QPalette::Base),
                  locked ? zvbrDayliteStandardLightGray() : QColor(Qt::white));
        EXPECT_EQ(tab->dueDatePicker()->isEnabled(), !locked);
        EXPECT_EQ(tab->installmentsViewController()->tableView()->isEnabled(), !locked);
        EXPECT_EQ(tab->installmentsViewController()->tableControl()->isEnabled(), !locked);
        // Adding and removing payment allocations stay enabled on a locked invoice, unlike the
        // terms, due date and plan.
        EXPECT_TRUE(tab->allocationsViewController()->addButton()->isEnabled());
        EXPECT_TRUE(tab->allocationsViewController()->removeButton()->isEnabled());

        terms->setPlainText(QStringLiteral("Net 14"));
        // Hiding the tab is what writes the terms, so the typed text counts only for the open
        // invoice; the locked one keeps "Net 30".
        tab->view()->hide();
        EXPECT_TRUE(document->terms().contains(locked ? "Net 30" : "Net 14"))
            << document->terms().toStdString();
    }
}

// Only showing the Payments tab and leaving it writes nothing: the terms stay as stored (not
// rewritten in the view's markup), another user's newer terms are not put back, and over a
// database that refuses writes there is nothing to tell. Terms typed are stored.
TEST_F(DocumentPaymentsTabTest, ALookAtThePaymentsTabWritesNothing)
{
    // A file database is reopened so that a second connection can read it; the Postgres setup
    // needs no such step.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin); // a second connection reads what is stored
    auto document = invoice("1000");
    const QString stored = QStringLiteral("<p>Net 30 days</p>");
    document->setTerms(stored);
    save();
    // If no second connection can be opened, this returns a text no expectation matches, so the
    // comparison fails instead of passing on an empty value.
    const auto termsElsewhere = [&]() -> QString {
        auto other = db->openAnotherContext();
        if (!other)
            return QStringLiteral("no second connection");
        const auto estimate = std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), document->nativeEstimate()->primaryKeyValue()));
        return estimate && estimate->terms() ? estimate->terms()->attributedStringRepresentation() : QString();
    };

    auto tab = showTab(document);
    EXPECT_EQ(tab->termsTextView()->toPlainText(), "Net 30 days");
    tab->view()->hide();
    // The stored text is compared exactly, so terms written back in the text view's own markup,
    // even with the same words, would fail.
    EXPECT_EQ(termsElsewhere(), stored) << "stored as it was, not in the view's markup";

    // The tab is shown while its terms are still "Net 30"; another connection then stores "Net 7",
    // and hiding the tab must not overwrite it.
    tab->view()->show();
    {
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        const auto estimate = std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), document->nativeEstimate()->primaryKeyValue()));
        ASSERT_TRUE(estimate && estimate->terms());
        estimate->terms()->setAttributedStringRepresentation(QStringLiteral("<p>Net 7 days</p>"));
        ASSERT_TRUE(other->saveChanges());
    }
    tab->view()->hide();
    EXPECT_EQ(termsElsewhere(), "<p>Net 7 days</p>") << "another user's terms are not put back";

    {
        ScriptedInteraction script; // a question or alert not scripted fails the test
        // The refusing store lasts only for this block. Showing and hiding the tab must not try a
        // write, which the store would refuse and the script would see as an alert.
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        tab->view()->show();
        tab->view()->hide();
        QCoreApplication::processEvents();
        EXPECT_TRUE(script.alerts().isEmpty()) << "nothing was asked of the database";
    }

    tab->view()->show();
    // Here the user actually types new terms, so hiding the tab stores them.
    tab->termsTextView()->setPlainText(QStringLiteral("Net 14 days"));
    tab->view()->hide();
    EXPECT_TRUE(termsElsewhere().contains(QStringLiteral("Net 14 days"))) << termsElsewhere().toStdString();
}

// What the Payments tab is given while the database refuses (a due date picked, an instalment
// of 300 added, terms typed) is told once an action and stays pending with the name typed in
// the window's header: nothing of it is taken back while the window shows it, and the
// window's next save stores all of it.
TEST_F(DocumentPaymentsTabTest, EditsTheDatabaseRefusesStayWithTheDocumentForItsNextSave)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin); // a second connection reads what is stored
    auto document = invoice("1000");
    // The header's controller is shown on the same document, so the name edit and the tab's edits
    // all wait for the same later save.
    auto header = std::make_shared<ZVBRDocumentEditGenericSubViewController>(document);
    header->view()->show();
    auto tab = showTab(document);
    auto pane = tab->installmentsViewController();
    ASSERT_TRUE(pane);
    {
        ScriptedInteraction script; // a question or alert not scripted fails the test
        // Exactly two alerts are acknowledged in advance; any alert beyond those fails the test.
        script.acknowledge().acknowledge();
        RefusingStore refusing(context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        header->documentNameTextField()->setText(QStringLiteral("Typed in the header"));
        // Ending the edit by hand has the same effect as the user leaving the field, which is when
        // the header takes the name.
        header->controlTextDidEndEditing(header->documentNameTextField());
        pane->tableControlAction(Installments::AddSegment);
        pane->setObjectValue(toVariant(dec("300")), AmountColumn, 0);
        tab->dueDatePicker()->setDateValue(QDate(2026, 4, 30));
        emit tab->dueDatePicker()->action(tab->dueDatePicker());
        tab->termsTextView()->setPlainText(QStringLiteral("Net 14 days"));
        tab->view()->hide();
        QCoreApplication::processEvents();
        // Two alerts cover the four edits, as the test's comment says: each is told once an
        // action, not once per value.
        EXPECT_EQ(script.alerts().size(), 2) << "told once for each action";
    }
    // After the refusing store is gone, the document still holds every edit, and the picker still
    // shows the refused due date.
    EXPECT_EQ(document->name(), QStringLiteral("Typed in the header"));
    EXPECT_EQ(CalendarDay::dayOf(document->dueDate()), QDate(2026, 4, 30));
    ASSERT_EQ(document->paymentPlanData().size(), 1) << "the instalment the pane shows";
    EXPECT_EQ(tab->dueDatePicker()->dateValue(), QDate(2026, 4, 30));

    // One explicit save of the document's edits must now store all four, as read through another
    // connection below.
    ASSERT_TRUE(zvbrSaveDocumentEdits(*document));
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto stored = std::dynamic_pointer_cast<GWEstimate>(
        other->objectForEntityNamed(QStringLiteral("Estimate"), document->nativeEstimate()->primaryKeyValue()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), QStringLiteral("Typed in the header"));
    EXPECT_EQ(CalendarDay::dayOf(stored->dueDate()), QDate(2026, 4, 30));
    ASSERT_TRUE(stored->terms());
    EXPECT_TRUE(stored->terms()->attributedStringRepresentation().contains(QStringLiteral("Net 14 days")));
    const auto plan = ZVBRDocument::initWithEstimate(stored)->paymentPlanData();
    ASSERT_EQ(plan.size(), 1);
    EXPECT_EQ(decimalFromVariant(plan.at(0).toMap().value(AmountColumn)), dec("300"));
    header->view()->hide();
}

TEST_F(DocumentPaymentsTabTest, OnlyInvoicesAndSupplierOrdersHavePlanAndPayments)
{
    auto quote = invoice("100");
    // The type is changed after `invoice` saved, so the tab is built for a quote although the
    // document began as an invoice.
    quote->setDocumentTypeCode(ZVBRDocument::Quote);
    auto tab = showTab(quote);
    EXPECT_FALSE(tab->installmentsViewController());
    EXPECT_FALSE(tab->allocationsViewController());
    EXPECT_FALSE(tab->paymentInstallmentsContainerView()->isVisible());
    // A quote still has a due date picker; only the plan and payments are left out.
    EXPECT_TRUE(tab->dueDatePicker()->isVisible());
    // A null document gives no tab at all.
    EXPECT_FALSE(Tab::initForDocument(nullptr));
}

TEST_F(DocumentPaymentsTabTest, OffersOnlyRetainersAndPaymentsInTheCurrencyWithSomethingLeft)
{
    addCurrency("USD", "0.65");
    auto document = invoice("500");
    auto other = invoice("40");

    auto pane = showAllocations(document);
    // Before any retainer or payment exists, the only entry is "New payment".
    EXPECT_EQ(titles(pane->tableControlMenu()), QStringList({"New payment"}))
        << "nothing to draw on yet";

    auto retainer = [&](const char *amount, const char *currency) {
        auto made = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
        made->setCurrencyCode(QString::fromLatin1(currency));
        made->setPaymentAmount(dec(amount));
        // The description set here is the title the retainer submenu shows, e.g. "AUD 200".
        made->setDescriptionTextString(QStringLiteral("%1 %2").arg(currency, amount));
        return made;
    };
    retainer("200", "AUD");
    retainer("300", "USD");
    auto used = retainer("60", "AUD");
    // The 60 AUD retainer has a payment of its full 60 drawn against it, so nothing is left on it.
    used->addToPayments(paymentOf("60").get());

    paymentOf("50");
    paymentOf("70", "USD");
    auto spent = paymentOf("40");
    // The 40 AUD payment is wholly allocated to the other invoice, so it has nothing left.
    ZVBRPaymentAllocation::createAllocationForPayment(spent.get(), other)->setAllocatedAmount(dec("40"));

    // The menu is built from the data read at refresh, so the retainers and payments made above
    // appear only after this call.
    pane->refreshData();
    QMenu *menu = pane->tableControlMenu();
    EXPECT_EQ(titles(menu), QStringList({"New payment", "New payment from retainer",
                                         "Allocate from existing payment"}));
    // Only AUD 200 is offered: USD 300 is in another currency and the 60 AUD retainer is used up.
    EXPECT_EQ(titles(submenu(menu, "New payment from retainer")), QStringList({"AUD 200"}));
    // A payment drawn from a retainer but allocated nowhere has its whole amount left.
    EXPECT_EQ(titles(submenu(menu, "Allocate from existing payment")),
              QStringList({"$60.00", "$50.00"}));
}

TEST_F(DocumentPaymentsTabTest, AllocatingFromAPaymentTakesTheSmallerOfItsRemainderAndTheBalance)
{
    const struct
    {
        const char *remainder;
        const char *allocated;
        const char *balance;
    } cases[] = {
        {"150", "100", "$0.00"},
        {"60", "60", "$40.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remainder);
        auto document = invoice("100");
        auto payment = paymentOf(c.remainder);
        auto pane = showAllocations(document);
        // Cleared so that only the opening caused by this trigger is counted.
        opened.clear();
        QMenu *existing = submenu(pane->tableControlMenu(), "Allocate from existing payment");
        ASSERT_TRUE(existing);
        // Exactly one payment may be offered; the cleanup at the end of each case keeps earlier
        // cases' payments out of the menu.
        ASSERT_EQ(existing->actions().size(), 1);
        existing->actions().first()->trigger();
        EXPECT_EQ(allocatedTo(document), dec(c.allocated));
        ASSERT_EQ(opened.size(), 1) << "the payment is opened";
        EXPECT_EQ(opened.first()->paymentID(), payment->paymentID());
        ASSERT_EQ(pane->tableData().size(), 1) << "read again when the editor closed";
        EXPECT_EQ(pane->paymentTotalTextField()->text(), c.balance);
        EXPECT_EQ(pane->cellViewForRow(0)->amountLabel()->text(),
                  QStringLiteral("$%1.00").arg(c.allocated));
        // The spent payment leaves the menu.
        pane->refreshData();
        // The submenu stays only while the payment has something left: 150 − 100 = 50 keeps it,
        // while 60 − 60 removes it.
        EXPECT_EQ(submenu(pane->tableControlMenu(), "Allocate from existing payment") != nullptr,
                  dec(c.remainder) > dec(c.allocated));
        // The allocations and the payment are deleted so the next case starts with a single
        // payment to offer.
        for (const auto &allocation : document->paymentAllocations())
            EXPECT_TRUE(allocation->deleteAllocation());
        ZVBRPayment::paymentWithID(payment->paymentID())->deletePayment();
    }
}

TEST_F(DocumentPaymentsTabTest, NewPaymentsAreRecordedForTheBalanceOrDrawnFromARetainer)
{
    auto document = invoice("100");
    auto pane = showAllocations(document);
    // The first entry is "New payment"; the editor opens a payment offered at the invoice's whole
    // balance of 100.
    pane->tableControlMenu()->actions().first()->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(allocatedWhenOpened.first(), Decimal(0))
        << "nothing is held against the invoice before the user confirms the amount";
    EXPECT_EQ(opened.first()->paymentAmount(), Decimal(100));
    EXPECT_EQ(pane->tableData().size(), 1);
    // After the editor closes with the offered 100 accepted, the row is read again and the balance
    // is 0.
    EXPECT_EQ(pane->paymentTotalTextField()->text(), "$0.00");

    auto second = invoice("250");
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("100"));
    auto secondPane = showAllocations(second);
    QMenu *retainers = submenu(secondPane->tableControlMenu(), "New payment from retainer");
    ASSERT_TRUE(retainers);
    // The retainer's one entry is drawn on the 250 invoice. Its 100 is allocated, leaving a
    // balance of 150.
    retainers->actions().first()->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last()->retainerPaymentID(), retainer->retainerPaymentID());
    EXPECT_EQ(allocatedWhenOpened.last(), Decimal(0))
        << "a drawn payment holds nothing either before the user confirms the amount";
    EXPECT_EQ(allocatedTo(second), Decimal(100));
    EXPECT_EQ(secondPane->paymentTotalTextField()->text(), "$150.00");
    EXPECT_FALSE(submenu(secondPane->tableControlMenu(), "New payment from retainer"))
        << "the retainer is used up";

    // Anything else stands for nothing.
    secondPane->newPaymentForSender(Allocations::RepresentedObject());
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(DocumentPaymentsTabTest, RemovingTheLastAllocationAsksWhetherToKeepThePayment)
{
    const struct
    {
        const char *answer;
        bool kept;
    } cases[] = {{"Save", true}, {"Delete", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedInteraction script;
        auto document = invoice("100");
        // A payment made for the document already carries an allocation to it, which gives the
        // pane its one row.
        auto payment = ZVBRPayment::createPaymentForDocument(document, nullptr);
        const QVariant id = payment->paymentID();
        auto pane = showAllocations(document);
        ASSERT_EQ(pane->tableData().size(), 1);
        pane->tableControlAction(Allocations::RemoveSegment);
        EXPECT_EQ(pane->tableData().size(), 1) << "nothing selected, nothing removed";

        // The answer is scripted before the remove, so the alert that follows is answered with it.
        script.pressButton(QString::fromLatin1(c.answer));
        pane->selectRow(0);
        // Selecting a row gives its cell the emphasized background.
        EXPECT_EQ(pane->cellViewForRow(0)->backgroundStyle(),
                  ZVBRDocumentPaymentAllocationTableCellView::Emphasized);
        pane->tableControlAction(Allocations::RemoveSegment);
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts()[0].alert.messageText, "No payment allocations for payment");
        EXPECT_TRUE(pane->tableData().isEmpty());
        // With the only allocation removed, the whole 100 is owing again.
        EXPECT_EQ(pane->paymentTotalTextField()->text(), "$100.00");
        const auto stored = ZVBRPayment::paymentWithID(id);
        EXPECT_EQ(stored != nullptr, c.kept);
        if (stored) {
            EXPECT_TRUE(stored->paymentAllocations().isEmpty());
        }
    }

    // A payment still allocated elsewhere is kept without asking.
    ScriptedInteraction quiet;
    auto first = invoice("100");
    auto second = invoice("100");
    auto payment = paymentOf("150");
    // The payment of 150 is split 100 and 50, so it is still allocated to the second invoice after
    // the first one's row is removed.
    ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), first)->setAllocatedAmount(dec("100"));
    ZVBRPaymentAllocation::createAllocationForPayment(payment.get(), second)->setAllocatedAmount(dec("50"));
    auto pane = showAllocations(first);
    pane->selectRow(0);
    pane->tableControlAction(Allocations::RemoveSegment);
    EXPECT_TRUE(quiet.alerts().isEmpty());
    EXPECT_EQ(allocatedTo(second), Decimal(50));
}

TEST_F(DocumentPaymentsTabTest, DoubleClickOpensTheSelectedPayment)
{
    auto document = invoice("300");
    auto payment = ZVBRPayment::createPaymentForDocument(document, nullptr);
    auto pane = showAllocations(document);
    // With no row selected, a double click opens nothing.
    pane->doubleClick();
    EXPECT_TRUE(opened.isEmpty()) << "no row selected";
    pane->selectRow(0);
    pane->doubleClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first()->paymentID(), payment->paymentID());

    // As the user does it: the row's cell lets the clicks through to the table.
    pane->tableView()->clearSelection();
    QWidget *viewport = pane->tableView()->viewport();
    const QPoint row = pane->tableView()->visualRect(pane->tableView()->model()->index(0, 0)).center();
    // A real click first selects the row, then a double click at the same point opens it; this
    // shows the cell view passes mouse events through to the table.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, row);
    EXPECT_EQ(opened.size(), 2);

    // The add segment pops its menu up.
    pane->tableControlAction(Allocations::MenuSegment);
    // The menu segment only shows the menu; nothing is opened until an entry is chosen.
    EXPECT_TRUE(pane->tableControlMenu()->isVisible());
    pane->tableControlMenu()->hide();
    EXPECT_EQ(opened.size(), 2) << "nothing recorded until an entry is chosen";
}

// The invoice's payments pane while the database refuses writes (its disk full, or a server that
// turns writes away): each action is told once, opens nothing, stores nothing and leaves nothing
// to go with a later save; the pane shows what is stored, and the action goes through once the
// database takes writes again.
TEST_F(DocumentPaymentsTabTest, AllocationActionsTheDatabaseRefusesAreToldOnceAndStoreNothing)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin); // a second connection reads what is stored
    // Every row of this plug-in as another connection reads it.
    const auto storedElsewhere = [this] {
        std::map<qint64, QString> rows;
        auto other = db->openAnotherContext();
        if (!other)
            return rows;
        for (const auto &row : other->objectsForEntityNamed(QStringLiteral("ConnectorMap"))) {
            const auto map = std::dynamic_pointer_cast<GWConnectorMap>(row);
            rows[row->primaryKey()] = map ? map->foreignEntityType() + map->foreignID() : QString();
        }
        return rows;
    };
    // The pane's visible state: each row's amount label, followed by the balance text.
    const auto shownRows = [](const std::shared_ptr<Allocations> &pane) {
        QStringList rows;
        for (int row = 0; row < int(pane->tableData().size()); ++row)
            rows << pane->cellViewForRow(row)->amountLabel()->text();
        return rows << pane->paymentTotalTextField()->text();
    };
    const auto entry = [](QMenu *menu, const char *title) -> QAction * {
        // A null menu is searched as an empty list, so the lookup records a failure instead of
        // dereferencing it.
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->text() == QLatin1String(title))
                return action;
        }
        ADD_FAILURE() << "no menu entry " << title;
        return nullptr;
    };

    // The setup gives one entry under each submenu: a 40 retainer, and a spare payment of 80 with
    // 20 allocated elsewhere, leaving 60.
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("40"));
    auto other = invoice("500");
    auto spare = paymentOf("80");
    ZVBRPaymentAllocation::createAllocationForPayment(spare.get(), other)->setAllocatedAmount(dec("20"));
    auto document = invoice("300");
    auto pane = showAllocations(document);

    const struct
    {
        const char *action;
        std::function<void()> act;
        const char *told;
        // The cases run in order on the same pane, so this count grows with each accepted action
        // (1, 2, 3) and the remove takes it back to 2.
        int rowsAfter; // once the action went through
        bool opens;
    } cases[] = {
        {"New payment", [&] { entry(pane->tableControlMenu(), "New payment")->trigger(); },
         "The payment could not be saved.", 1, true},
        {"New payment from retainer",
         [&] {
             QMenu *retainers = submenu(pane->tableControlMenu(), "New payment from retainer");
             ASSERT_TRUE(retainers);
             retainers->actions().first()->trigger();
         },
         "The payment could not be saved.", 2, true},
        {"Allocate from existing payment",
         [&] {
             QMenu *payments = submenu(pane->tableControlMenu(), "Allocate from existing payment");
             ASSERT_TRUE(payments);
             payments->actions().first()->trigger();
         },
         "The payment could not be allocated.", 3, true},
        {"Remove",
         [&] {
             // The row to remove is the one allocated from the spare payment, found by its payment
             // ID rather than its position.
             for (int row = 0; row < int(pane->tableData().size()); ++row) {
                 if (pane->tableData().at(row)->paymentID() == spare->paymentID())
                     pane->selectRow(row);
             }
             pane->removeButton()->click();
         },
         "The allocation could not be removed.", 2, false},
    };
    // The editor stood in for records what it was asked to open and takes no amount.
    ZVBRPayment::setEditorPresenter(
        [this](const std::shared_ptr<ZVBRPayment> &payment, std::function<void(qint64)> done) {
            opened.append(payment);
            if (done)
                done(1);
        });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Refreshed before the snapshots, so "shown" and "stored" both start from the rows the
        // earlier cases left.
        pane->refreshData();
        const auto stored = storedElsewhere();
        const QStringList shown = shownRows(pane);
        opened.clear();
        {
            ScriptedInteraction script;
            script.acknowledge();
            {
                // The refusing store lasts only for the action, and ends before the alerts are
                // checked.
                RefusingStore refusing(context());
                ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                c.act();
            }
            ASSERT_EQ(script.alerts().size(), 1) << "told once";
            EXPECT_EQ(script.alerts().first().alert.informativeText, QString::fromLatin1(c.told));
        }
        EXPECT_TRUE(opened.isEmpty()) << "no editor opened";
        EXPECT_EQ(storedElsewhere(), stored) << "nothing stored";
        // No pending changes must remain after the refused action, unlike the tab's edits in the
        // earlier test, which wait for a save.
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";
        EXPECT_EQ(shownRows(pane), shown) << "the pane shows what is stored";
        pane->refreshData();
        EXPECT_EQ(shownRows(pane), shown) << "read again, too";

        ScriptedInteraction script;
        // The same action, now that the database accepts writes, goes through with no alert.
        c.act();
        EXPECT_TRUE(script.alerts().isEmpty());
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        EXPECT_EQ(int(pane->tableData().size()), c.rowsAfter);
    }
}

TEST_F(DocumentPaymentsTabTest, TabWithPlanAndPayments)
{
    auto document = invoice("1000");
    auto tab = showTab(document);
    auto plan = tab->installmentsViewController();
    // Each new row is the last one, so its index is one less than the current row count.
    for (const char *amount : {"250", "250"}) {
        plan->tableControlAction(Installments::AddSegment);
        plan->setObjectValue(toVariant(dec(amount)), AmountColumn, int(plan->tableData().size()) - 1);
    }
    plan->setObjectValue(QVariant(at(2026, 3, 10)), DateColumn, 0);
    plan->setObjectValue(QStringLiteral("Deposit"), QStringLiteral("comments"), 0);
    ZVBRPaymentAllocation::createAllocationForPayment(paymentOf("250").get(), document)
        ->setAllocatedAmount(dec("250"));
    ZVBRPaymentAllocation::createAllocationForPayment(paymentOf("100").get(), document)
        ->setAllocatedAmount(dec("100"));
    tab->termsTextView()->setPlainText(QStringLiteral("Payment within 30 days of the invoice date."));
    tab->allocationsViewController()->refreshData();
    tab->allocationsViewController()->selectRow(0);
    // 1000 − 250 − 250 leaves 500 for the final payment, and 1000 − 250 − 100 leaves a balance of
    // 650.
    EXPECT_EQ(plan->finalPaymentAmountTextField()->text(), "$500.00");
    EXPECT_EQ(tab->allocationsViewController()->paymentTotalTextField()->text(), "$650.00");
    // The tab is saved as a screenshot once the plan, allocations and terms are all filled in and
    // a row is selected.
    TestSupport::saveScreenshot(tab->view(), QStringLiteral("ZVBRDocumentEditPaymentsViewController"));
}

// An instalment's amount typed into its cell reads the user's form and tells what it refuses, in
// Germany, Australia and France.
TEST_F(DocumentPaymentsTabTest, InstalmentAmountCellsReadTheUsersFormAndTellWhatTheyRefuse)
{
    // The default locale in force before the loop is kept, so it can be put back after the loop
    // changes it.
    const QLocale before;
    for (const char *name : {"de_DE", "en_AU", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        ScriptedInteraction script;
        auto document = invoice("1000");
        auto pane = showInstallments(document);
        pane->tableControlAction(Installments::AddSegment);
        // The table's amount column is expected to be the pane's only figure column.
        EXPECT_EQ(FigureCells::figureColumns(pane->view()), QStringList({QStringLiteral("tableView: Amount")}));
        // `typingProblems` types into each figure column with the script answering the alerts, and
        // returns a line for each reading or refusal that went wrong.
        const QStringList problems = FigureCells::typingProblems(pane->view(), QStringLiteral("instalments"), script);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // Hidden before the next locale runs, so that only one pane is on screen at a time.
        pane->view()->hide();
    }
    QLocale::setDefault(before);
}
