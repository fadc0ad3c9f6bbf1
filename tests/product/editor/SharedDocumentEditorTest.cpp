// A document's editor and its PDF pane while another user, in a process of their own on the
// same database, makes or clears the document's PDF.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "ZVBRDocumentEditPaymentInstallmentsSubViewController.h"
#include "ZVBRDocument+Editing.h"
#include "GWConnectorMap.h"
#include "GWConnectorMap+ZVKF.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWTeam.h"
#include "MCReportLocator.h"
#include "ScriptedInteraction.h"
#include "WindowController.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditDetailsViewController.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRGenericPDFViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class SharedDocumentEditor : public SharedDatabaseFixture
{
protected:
    // A saved document "Kitchen" of the type, with one line selling at `price`.
    // The document's edit dialog, shown on its Details tab; `result` takes how it ends.
    static std::pair<std::shared_ptr<ZVBRBidrellDialogController>,
                     std::shared_ptr<ZVBRDocumentEditDetailsViewController>>
    openDetails(ZVBRDocument &document, qint64 *result);

    // Saves the estimate before building the document on it, and again after adding the line. The
    // other user's process finds the document by estimate ID, so both must already be stored when
    // that process starts.
    std::shared_ptr<ZVBRDocument> kitchen(int type, int price)
    {
        // Each call makes a new estimate, so a test that calls this twice gets two separate
        // documents with their own IDs.
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Kitchen"));
        EXPECT_TRUE(save());
        const auto document = ZVBRDocument::initWithEstimate(estimate);
        document->setDocumentTypeCode(type);
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        line->setSalePrice(Decimal(price));
        EXPECT_TRUE(save());
        return document;
    }
};

// The user's PDF step with the built-in templates only.
bool createPDF(const std::shared_ptr<ZVBRDocument> &document)
{
    // The empty temporary folder leaves the locator only the built-in templates. The folder is
    // removed when this function returns, so the locator keeps pointing at a folder that no longer
    // exists.
    QTemporaryDir templates;
    MCReportLocator::sharedReportLocator().setUserTemplatesFolder(templates.path());
    // A null document returns false without attempting the PDF, so callers can pass a lookup
    // result straight in.
    return document && document->createPDFForReportWrapper(nullptr, {}, false);
}

// The other user's process: sends the document whose ID the test gave, by making its PDF.
void sendAsTheOtherUser()
{
    // The other user's own session on the shared store. A failed ASSERT ends this function, and
    // with it the user process's part of the test.
    UserSession me;
    ASSERT_TRUE(me.isOpen());
    // The estimate ID the parent test passed as the first argument to UserProcesses::run.
    const auto document = ZVBRDocument::initWithEstimateID(UserProcesses::arguments().constFirst().toLongLong());
    ASSERT_TRUE(document);
    EXPECT_TRUE(createPDF(document));
    // The PDF counts as made for other processes only once this save reaches the store.
    EXPECT_TRUE(me.context().saveChanges());
}

// Finds the edit dialog just shown by scanning every top-level window for a controller of that
// type that is still running. It returns the first match, or null if none is found. The
// shared_from_this call requires the controller to be owned by a shared_ptr.
std::shared_ptr<ZVBRBidrellDialogController> runningEditDialog()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *controller = dynamic_cast<ZVBRBidrellDialogController *>(WindowController::controllerForWindow(window));
            controller && controller->isRunning())
            return std::static_pointer_cast<ZVBRBidrellDialogController>(controller->shared_from_this());
    }
    return nullptr;
}

std::pair<std::shared_ptr<ZVBRBidrellDialogController>, std::shared_ptr<ZVBRDocumentEditDetailsViewController>>
SharedDocumentEditor::openDetails(ZVBRDocument &document, qint64 *result)
{
    // The completion writes the dialog's end code into *result, so the caller's variable must
    // outlive the dialog. The lookup on the next line depends on the dialog already being on
    // screen once showEditDialog returns.
    document.showEditDialog([result](qint64 r) { *result = r; });
    const auto dialog = runningEditDialog();
    // The editor is the dialog's first content controller, and the Details tab is the editor's
    // first tab. If either cast fails, the pair carries a null second member; if no dialog was
    // found, both members are null.
    const auto editor = dialog ? std::dynamic_pointer_cast<ZVBRDocumentEditViewController>(
                                     dialog->contentViewControllers().first())
                               : nullptr;
    if (!editor)
        return {dialog, nullptr};
    return {dialog, std::dynamic_pointer_cast<ZVBRDocumentEditDetailsViewController>(
                        editor->tabViewControllers().first())};
}

} // namespace

// A user editing a quote that another user sends meanwhile (which locks it): what the first
// user typed is not stored over the sent quote, and the user is told so.
TEST_F(SharedDocumentEditor, EditsOfAQuoteAnotherUserSentMeanwhileAreNotStored)
{
    // The user-process branch: this test's other user only sends the quote, then returns before
    // any of the parent's setup runs.
    if (UserProcesses::isUser()) {
        sendAsTheOtherUser();
        return;
    }
    const auto quote = kitchen(ZVBRDocument::Quote, 250);

    // Starts at -1 so the check after the click can tell that the completion actually ran and
    // reported 1.
    qint64 result = -1;
    const auto [dialog, details] = openDetails(*quote, &result);
    ASSERT_TRUE(dialog && details);
    // Comments are editable before the send, so any later refusal comes from the other user's send
    // and not from the dialog's starting state.
    ASSERT_TRUE(details->commentsTextField()->isEnabled());

    // Runs one user process with the quote's estimate ID and requires that none failed. Meanwhile
    // this dialog stays open on what is now a sent quote.
    ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {quote->estimateID().toString()}).failed, 0);

    details->commentsTextField()->setFocus();
    QTest::keyClicks(details->commentsTextField(), QStringLiteral("Ten percent off"));
    // acknowledge lets the single expected alert be answered rather than block the test; alerts()
    // records every alert shown while the script exists.
    ScriptedInteraction script;
    script.acknowledge();
    dialog->successButton()->click();
    // The dialog still ends with 1: the edits are refused with an alert, not by keeping the dialog
    // open.
    EXPECT_EQ(result, 1);
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("Another user")))
        << script.alerts().first().alert.informativeText.toStdString();

    // A separate context reads what the store holds, not this process's in-memory objects.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto stored = std::dynamic_pointer_cast<GWEstimate>(
        other->objectForEntityNamed(QStringLiteral("Estimate"), quote->estimateID()));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->estimatePDF());
    EXPECT_EQ(stored->comment(), QString()) << "the sent quote is as its PDF shows it";
    // No pending changes remain here, so no later save in this process can write the refused
    // comment.
    EXPECT_FALSE(context().hasChanges());
}

// A quote's window keeps its edits when their save is refused (another user deleted the quote
// meanwhile): they stay that window's, so another quote's window saves its own edits as
// before, not refused over the first quote's.
TEST_F(SharedDocumentEditor, EditsKeptByOneQuotesWindowDoNotStopAnotherQuotesSave)
{
    // This user deletes the quote whose ID was passed, so the parent's later save of edits to that
    // quote is refused.
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const auto gone = me.context().objectForEntityNamed(
            QStringLiteral("Estimate"), UserProcesses::arguments().constFirst().toLongLong());
        ASSERT_TRUE(gone);
        me.context().deleteObject(gone);
        EXPECT_TRUE(me.context().saveChanges());
        return;
    }
    const auto quoteA = kitchen(ZVBRDocument::Quote, 250);
    const auto quoteB = kitchen(ZVBRDocument::Quote, 400);
    // The edit is made before the deletion, so it is pending when the save is attempted.
    quoteA->lineItems().first()->setName(QStringLiteral("Oak bench"));
    ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {quoteA->estimateID().toString()}).failed, 0);
    {
        // Scoped to this block so that alerts from the second window's save, collected by the
        // script created below, start from zero.
        ScriptedInteraction script;
        script.acknowledge();
        // Kept means the refused edits stay pending in this context, producing exactly one alert.
        EXPECT_EQ(zvbrSaveDocumentEditsKeepingRefused(*quoteA), ZVBRDocumentEditsSave::Kept);
        EXPECT_EQ(script.alerts().size(), 1);
    }

    qint64 result = -1;
    const auto [dialog, details] = openDetails(*quoteB, &result);
    ASSERT_TRUE(dialog && details);
    details->commentsTextField()->setFocus();
    QTest::keyClicks(details->commentsTextField(), QStringLiteral("Ten percent off"));
    // No acknowledge here: no alert is expected, and the loop below reports each one as a failure.
    ScriptedInteraction script;
    dialog->successButton()->click();
    EXPECT_EQ(result, 1);
    for (const auto &told : script.alerts())
        ADD_FAILURE() << "told: " << told.alert.messageText.toStdString() << " "
                      << told.alert.informativeText.toStdString();

    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto stored = std::dynamic_pointer_cast<GWEstimate>(
        other->objectForEntityNamed(QStringLiteral("Estimate"), quoteB->estimateID()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->comment(), QStringLiteral("Ten percent off"));
    // Quote A stays deleted in the store; its kept edits did not bring it back.
    EXPECT_FALSE(other->objectForEntityNamed(QStringLiteral("Estimate"), quoteA->estimateID()));
    // Quote A's edits are still pending after quote B's save, so that save went through without
    // taking them along or being refused over them.
    EXPECT_TRUE(context().hasChanges()) << "the first window's edits stay with it";
}

// A manager looking at a quote's PDF that waits for approval approves what they see: when
// another user has since cleared the PDF, or made a new one from changed lines, the approval
// is refused and the pane shows the document as it is now.
TEST_F(SharedDocumentEditor, AnApprovalIsRefusedWhenAnotherUserChangedThePDFMeanwhile)
{
    // In the "clear" case this user only clears the PDF. In the "remake" case it also lowers the
    // first line's price to 90, makes a new PDF and saves.
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList args = UserProcesses::arguments();
        const auto document = ZVBRDocument::initWithEstimateID(args.at(0).toLongLong());
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->clearPDFDocument());
        if (args.at(1) == QLatin1String("remake")) {
            document->lineItems().constFirst()->setSalePrice(Decimal(90));
            EXPECT_TRUE(createPDF(document));
            EXPECT_TRUE(me.context().saveChanges());
        }
        return;
    }
    // Approval on, a margin threshold of 20, and the fixture's team as the approvers.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("salesApprovalEnabled"), true));
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalMarginThreshold"), 20));
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalTeamID"), db->team->teamID()));

    // Each pass builds its own quote, so the two variants do not share state; SCOPED_TRACE labels
    // failures with the variant.
    for (const char *other : {"clear", "remake"}) {
        SCOPED_TRACE(other);
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Below margin"));
        ASSERT_TRUE(save());
        const auto quote = ZVBRDocument::initWithEstimate(estimate);
        quote->setDocumentTypeCode(ZVBRDocument::Quote);
        auto line = ZVBRLineItem::createCustomLineItemForDocument(quote);
        // With the tax ID cleared, cost 100 against a sale price of 110 is set to fall under the
        // threshold of 20; the requiresApproval assertion below confirms the quote needs approval.
        line->setTaxID(QVariant());
        line->setCostOfGoods(Decimal(100));
        line->setSalePrice(Decimal(110));
        ASSERT_TRUE(save());
        // The PDF is made and stored before the pane opens, so the pane shows, and the manager
        // approves, that PDF.
        ASSERT_TRUE(createPDF(quote));
        ASSERT_TRUE(save());
        ASSERT_TRUE(quote->requiresApproval());

        auto pane = ZVBRGenericPDFViewController::initForObject(
            ZVBRGenericPDFViewController::objectForDocument(quote), {});
        ASSERT_TRUE(pane);
        // The pane is sized and shown so the approval button is actually visible, which both
        // isVisible and the mouse click below depend on.
        pane->view()->resize(560, 700);
        pane->view()->show();
        auto *approve = pane->view()->findChild<QPushButton *>(QStringLiteral("approvalButton"));
        ASSERT_TRUE(approve);
        ASSERT_TRUE(approve->isVisible());

        // Passes the estimate ID and the variant, which the user branch reads as its first and
        // second arguments.
        ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {quote->estimateID().toString(), QString::fromLatin1(other)})
                      .failed,
                  0);

        ScriptedInteraction script;
        script.acknowledge();
        // The click comes after the other user's change, so the approval meets a PDF that differs
        // from the one on screen.
        QTest::mouseClick(approve, Qt::LeftButton);
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("Another user")))
            << script.alerts().first().alert.informativeText.toStdString();

        auto stored = db->openAnotherContext();
        ASSERT_TRUE(stored);
        const auto after = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(
            stored->objectForEntityNamed(QStringLiteral("Estimate"), quote->estimateID())));
        ASSERT_TRUE(after);
        // Neither an approver nor a date was stored for the document as it now stands.
        EXPECT_FALSE(after->approvedByID().isValid()) << "nobody approved what is stored now";
        EXPECT_FALSE(after->approvalDate().isValid());
    }
}

// An invoice's instalments pane open while another user adds an instalment to the invoice:
// this user's edit of an instalment (its comment) and an instalment this user adds are stored
// with the other user's, which stays.
TEST_F(SharedDocumentEditor, InstalmentsEditedInAPaneOpenWhileAnotherUserAddsOneKeepTheirs)
{
    using Installments = ZVBRDocumentEditPaymentInstallmentsSubViewController;
    // This user appends one instalment to the single stored one, copying its keys and setting
    // amount 200 and comment "Theirs".
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const auto document = ZVBRDocument::initWithEstimateID(UserProcesses::arguments().constFirst().toLongLong());
        ASSERT_TRUE(document);
        QVariantList plan = document->paymentPlanData();
        // Exactly one entry is expected: the instalment of 100 that the parent saved before
        // starting this process.
        ASSERT_EQ(plan.size(), 1);
        QVariantMap theirs = plan.first().toMap();
        theirs.insert(QString::fromLatin1(Installments::AmountKey), QStringLiteral("200"));
        theirs.insert(QString::fromLatin1(Installments::CommentsKey), QStringLiteral("Theirs"));
        plan.append(theirs);
        document->setPaymentPlanData(plan);
        EXPECT_TRUE(me.context().saveChanges());
        return;
    }
    const auto invoice = kitchen(ZVBRDocument::Invoice, 1000);
    {
        auto pane = Installments::initForDocument(invoice);
        pane->view()->show();
        pane->tableControlAction(Installments::AddSegment);
        QAbstractItemModel *model = pane->tableView()->model();
        ASSERT_TRUE(model->setData(model->index(0, 1), QStringLiteral("100"), Qt::EditRole));
        ASSERT_TRUE(zvbrSaveDocumentEdits(*invoice));
    }
    // A fresh document and pane on the same estimate load the stored plan, which has one row.
    const auto document = ZVBRDocument::initWithEstimate(invoice->estimate());
    auto pane = Installments::initForDocument(document);
    pane->view()->show();
    ASSERT_EQ(pane->tableData().size(), 1);

    // The other user adds its instalment after this pane has loaded, so the pane's table does not
    // show it.
    ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {document->estimateID().toString()}).failed, 0);

    QAbstractItemModel *model = pane->tableView()->model();
    // Column 2 holds the comment. Row 1 is the instalment added below, with amount 300.
    ASSERT_TRUE(model->setData(model->index(0, 2), QStringLiteral("Deposit"), Qt::EditRole));
    pane->tableControlAction(Installments::AddSegment);
    ASSERT_TRUE(model->setData(model->index(1, 1), QStringLiteral("300"), Qt::EditRole));
    ASSERT_TRUE(zvbrSaveDocumentEdits(*document));

    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    QStringList stored;
    // Collects every stored instalment across all ConnectorMap rows as "amount comment". A missing
    // amount shows as -1, and trimming leaves a comment-less instalment as just its amount, as in
    // "300".
    for (const auto &row : other->objectsForEntityNamed(QStringLiteral("ConnectorMap"))) {
        const QVariantMap data = zvbrJSONDictionaryForForeignID(*std::static_pointer_cast<GWConnectorMap>(row));
        for (const QVariant &entry : data.value(QStringLiteral("paymentPlanData")).toList()) {
            const QVariantMap values = entry.toMap();
            stored << QStringLiteral("%1 %2")
                          .arg(decimalFromVariant(values.value(QString::fromLatin1(Installments::AmountKey)))
                                   .value_or(Decimal(-1))
                                   .toString(),
                               values.value(QString::fromLatin1(Installments::CommentsKey)).toString())
                          .trimmed();
        }
    }
    // Sorted because the stored order is not fixed; the expected list is already in sorted order.
    stored.sort();
    EXPECT_EQ(stored, QStringList({"100 Deposit", "200 Theirs", "300"}));
}

// An invoice's instalments pane open while another user sends the invoice (its PDF made): an
// instalment this user then adds is not stored on the sent invoice, by this window's save nor
// by another window's.
TEST_F(SharedDocumentEditor, AnInstalmentAddedAfterAnotherUserSentTheInvoiceIsNotStoredOnIt)
{
    using Installments = ZVBRDocumentEditPaymentInstallmentsSubViewController;
    // The user-process branch sends the invoice by making its PDF, the same way the quote test
    // does.
    if (UserProcesses::isUser()) {
        sendAsTheOtherUser();
        return;
    }
    const auto invoice = kitchen(ZVBRDocument::Invoice, 1000);
    auto pane = Installments::initForDocument(invoice);
    pane->view()->show();
    // The table is enabled before the send, so whatever blocks the later addition comes from the
    // send.
    ASSERT_TRUE(pane->tableView()->isEnabled());

    ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {invoice->estimateID().toString()}).failed, 0);

    // Adds an instalment after the other user has sent the invoice.
    pane->tableControlAction(Installments::AddSegment);
    // Another window's save, of something else.
    auto other = context().create<GWEstimate>(QStringLiteral("Estimate"));
    // A save by another window, of an unrelated estimate. Its result is ignored; what matters is
    // whether the pending instalment rides along with it.
    other->setName(QStringLiteral("Bathroom"));
    (void)save();

    auto reader = db->openAnotherContext();
    ASSERT_TRUE(reader);
    const auto stored = std::dynamic_pointer_cast<GWEstimate>(
        reader->objectForEntityNamed(QStringLiteral("Estimate"), invoice->estimateID()));
    // The reader sees the invoice as sent, with its PDF.
    ASSERT_TRUE(stored && stored->estimatePDF());
    // The invoice had no plan when it was sent, so every stored plan must still be empty.
    for (const auto &row : reader->objectsForEntityNamed(QStringLiteral("ConnectorMap"))) {
        const QVariantMap data = zvbrJSONDictionaryForForeignID(*std::static_pointer_cast<GWConnectorMap>(row));
        EXPECT_TRUE(data.value(QStringLiteral("paymentPlanData")).toList().isEmpty())
            << "the sent invoice keeps the plan it went out with";
    }
}
