// A document's editor and its PDF pane while another user, in a process of their own on the
// same database, makes or clears the document's PDF.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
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

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class SharedDocumentEditor : public SharedDatabaseFixture
{
};

// The user's PDF step with the built-in templates only.
bool createPDF(const std::shared_ptr<ZVBRDocument> &document)
{
    QTemporaryDir templates;
    MCReportLocator::sharedReportLocator().setUserTemplatesFolder(templates.path());
    return document && document->createPDFForReportWrapper(nullptr, {}, false);
}

std::shared_ptr<ZVBRBidrellDialogController> runningEditDialog()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *controller = dynamic_cast<ZVBRBidrellDialogController *>(WindowController::controllerForWindow(window));
            controller && controller->isRunning())
            return std::static_pointer_cast<ZVBRBidrellDialogController>(controller->shared_from_this());
    }
    return nullptr;
}

} // namespace

// A user editing a quote that another user sends meanwhile (which locks it): what the first
// user typed is not stored over the sent quote, and the user is told so.
TEST_F(SharedDocumentEditor, EditsOfAQuoteAnotherUserSentMeanwhileAreNotStored)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const auto document = ZVBRDocument::initWithEstimateID(UserProcesses::arguments().constFirst().toLongLong());
        ASSERT_TRUE(document);
        EXPECT_TRUE(createPDF(document));
        EXPECT_TRUE(me.context().saveChanges());
        return;
    }
    auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setName(QStringLiteral("Kitchen"));
    ASSERT_TRUE(save());
    const auto quote = ZVBRDocument::initWithEstimate(estimate);
    quote->setDocumentTypeCode(ZVBRDocument::Quote);
    auto line = ZVBRLineItem::createCustomLineItemForDocument(quote);
    line->setSalePrice(Decimal(250));
    ASSERT_TRUE(save());

    qint64 result = -1;
    quote->showEditDialog([&result](qint64 r) { result = r; });
    const auto dialog = runningEditDialog();
    ASSERT_TRUE(dialog);
    const auto editor = std::dynamic_pointer_cast<ZVBRDocumentEditViewController>(dialog->contentViewControllers().first());
    ASSERT_TRUE(editor);
    const auto details = std::dynamic_pointer_cast<ZVBRDocumentEditDetailsViewController>(editor->tabViewControllers().first());
    ASSERT_TRUE(details);
    ASSERT_TRUE(details->commentsTextField()->isEnabled());

    ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {quote->estimateID().toString()}).failed, 0);

    details->commentsTextField()->setFocus();
    QTest::keyClicks(details->commentsTextField(), QStringLiteral("Ten percent off"));
    ScriptedInteraction script;
    script.acknowledge();
    dialog->successButton()->click();
    EXPECT_EQ(result, 1);
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("Another user")))
        << script.alerts().first().alert.informativeText.toStdString();

    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto stored = std::dynamic_pointer_cast<GWEstimate>(
        other->objectForEntityNamed(QStringLiteral("Estimate"), quote->estimateID()));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->estimatePDF());
    EXPECT_EQ(stored->comment(), QString()) << "the sent quote is as its PDF shows it";
    EXPECT_FALSE(context().hasChanges());
}

// A manager looking at a quote's PDF that waits for approval approves what they see: when
// another user has since cleared the PDF, or made a new one from changed lines, the approval
// is refused and the pane shows the document as it is now.
TEST_F(SharedDocumentEditor, AnApprovalIsRefusedWhenAnotherUserChangedThePDFMeanwhile)
{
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
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("salesApprovalEnabled"), true));
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalMarginThreshold"), 20));
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalTeamID"), db->team->teamID()));

    for (const char *other : {"clear", "remake"}) {
        SCOPED_TRACE(other);
        auto estimate = context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Below margin"));
        ASSERT_TRUE(save());
        const auto quote = ZVBRDocument::initWithEstimate(estimate);
        quote->setDocumentTypeCode(ZVBRDocument::Quote);
        auto line = ZVBRLineItem::createCustomLineItemForDocument(quote);
        line->setTaxID(QVariant());
        line->setCostOfGoods(Decimal(100));
        line->setSalePrice(Decimal(110));
        ASSERT_TRUE(save());
        ASSERT_TRUE(createPDF(quote));
        ASSERT_TRUE(save());
        ASSERT_TRUE(quote->requiresApproval());

        auto pane = ZVBRGenericPDFViewController::initForObject(
            ZVBRGenericPDFViewController::objectForDocument(quote), {});
        ASSERT_TRUE(pane);
        pane->view()->resize(560, 700);
        pane->view()->show();
        auto *approve = pane->view()->findChild<QPushButton *>(QStringLiteral("approvalButton"));
        ASSERT_TRUE(approve);
        ASSERT_TRUE(approve->isVisible());

        ASSERT_EQ(UserProcesses::run(1, db->storeUrl(), {quote->estimateID().toString(), QString::fromLatin1(other)})
                      .failed,
                  0);

        ScriptedInteraction script;
        script.acknowledge();
        QTest::mouseClick(approve, Qt::LeftButton);
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(QStringLiteral("Another user")))
            << script.alerts().first().alert.informativeText.toStdString();

        auto stored = db->openAnotherContext();
        ASSERT_TRUE(stored);
        const auto after = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(
            stored->objectForEntityNamed(QStringLiteral("Estimate"), quote->estimateID())));
        ASSERT_TRUE(after);
        EXPECT_FALSE(after->approvedByID().isValid()) << "nobody approved what is stored now";
        EXPECT_FALSE(after->approvalDate().isValid());
    }
}
