// Several users invoicing the same Time & Budget work through its invoicing sheet at once,
// each in a process of their own on one database.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWTask.h"
#include "MCReportLocator.h"
#include "ScreenTestSupport.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimeAndBudgetInvoicingDialogController.h"

#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Users = 4;

// A user who, asked which draft invoice to add the work to, picks the first and waits, before
// answering, until another user has taken the step `waitFor`.
class SlowToChoose : public UserSession
{
public:
    explicit SlowToChoose(QString waitFor) : m_waitFor(std::move(waitFor)) {}
    AlertAnswer runAlert(const Alert &alert) override
    {
        AlertAnswer answer = UserSession::runAlert(alert);
        if (alert.messageText.startsWith(QStringLiteral("Draft invoices"))) {
            EXPECT_TRUE(UserProcesses::markDone(QStringLiteral("asked")));
            EXPECT_TRUE(UserProcesses::waitUntilDone(m_waitFor));
            answer.popUpIndex = 0;
        }
        return answer;
    }

private:
    QString m_waitFor;
};

class SharedTimeAndBudgetInvoicing : public SharedDatabaseFixture
{
protected:
    // Saved Time & Budget tasks of the sample deal, an hour at 100 each; their keys as text.
    QStringList work(int count)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            auto task = context().create<GWTask>(QStringLiteral("Task"));
            task->setName(QStringLiteral("Work %1").arg(i + 1));
            task->setCustomValueForKey(3600, QStringLiteral("iotbManHourSeconds"));
            task->setCustomValueForKey(100, QStringLiteral("iotbCharge"));
            task->setCustomValueForKey(true, QStringLiteral("iotbIsBillable"));
            task->setCompleteDate(db->task->completeDate());
            context().linkObject(task, db->opportunity);
            save();
            ids << task->primaryKeyValue().toString();
        }
        return ids;
    }

    // The invoiced markers of a task, as stored.
    int markers(const QString &taskKey)
    {
        const QString app = QString::fromLatin1(ZVBRTimeAndBudgetAdapter::MarkerAppName);
        return int(context()
                       .objects<GWConnectorMap>(
                           QStringLiteral("ConnectorMap"),
                           QStringLiteral("taskID = $key AND foreignAppName = $app AND foreignEntityType = $type"),
                           {{QStringLiteral("key"), taskKey.toLongLong()},
                            {QStringLiteral("app"), app},
                            {QStringLiteral("type"), QString::fromLatin1(ZVBRTimeAndBudgetAdapter::MarkerEntityType)}})
                       .size());
    }
};

} // namespace

// Users pressing Invoice in the sheet for the same work at once: it becomes one invoice line
// and one invoiced marker, and each user who came later is told rather than billing it again.
TEST_F(SharedTimeAndBudgetInvoicing, UsersInvoicingOneActivityAtOnceBillItOnce)
{
    const int Rounds = UserProcesses::rounds(10);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const QStringList arguments = UserProcesses::arguments();
        const auto opportunity = me.context().objectForEntityNamed(QStringLiteral("Opportunity"),
                                                                   arguments.first().toLongLong());
        ASSERT_TRUE(opportunity);
        ZVBRTimeAndBudgetAdapter connector;
        for (int round = 0; round < Rounds; ++round) {
            const auto task = me.context().objectForEntityNamed(QStringLiteral("Task"),
                                                                arguments.at(1 + round).toLongLong());
            ASSERT_TRUE(task);
            std::optional<qint64> result;
            auto sheet = std::make_shared<ZVBRTimeAndBudgetInvoicingDialogController>(
                QList<std::shared_ptr<DLPObject>> {task}, opportunity, connector);
            sheet->runSheetInWindow(nullptr, [&result](qint64 code) { result = code; });
            const int told = me.alertsContaining(QStringLiteral("another user"));
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("invoice-%1").arg(round)));
            QTest::mouseClick(sheet->invoiceButton(), Qt::LeftButton);
            ASSERT_TRUE(result.has_value()) << "the sheet closes";
            if (*result == 1)
                EXPECT_EQ(sheet->invoicedActivities().size(), 1);
            else
                EXPECT_EQ(me.alertsContaining(QStringLiteral("another user")), told + 1)
                    << "a user whose work was invoiced meanwhile is told so";
            ScreenTest::runPostedEvents();
        }
        return;
    }
    const QStringList tasks = work(Rounds);
    const QString opportunity = db->opportunity->primaryKeyValue().toString();
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl(), QStringList {opportunity} + tasks).failed, 0);

    QMap<QString, int> linesPerActivity;
    for (const auto &document : ZVBRDocument::documentsForOpportunity(db->opportunity)) {
        for (const auto &line : document->lineItems()) {
            if (!line->derivedActivityID().isEmpty())
                ++linesPerActivity[line->derivedActivityID()];
        }
    }
    for (const QString &key : tasks) {
        const auto task = context().objectForEntityNamed(QStringLiteral("Task"), key.toLongLong());
        EXPECT_EQ(linesPerActivity.value(task->stringReferenceIdentifier()), 1) << "task " << key.toStdString();
        EXPECT_EQ(markers(key), 1) << "task " << key.toStdString();
    }
}

// A user adding work to a draft invoice that another user sent while the first was choosing
// it: the sent invoice keeps its lines, the work stays uninvoiced, and the user is told.
TEST_F(SharedTimeAndBudgetInvoicing, WorkIsNotAddedToADraftAnotherUserSentMeanwhile)
{
    if (UserProcesses::isUser()) {
        const QStringList arguments = UserProcesses::arguments();
        if (UserProcesses::userIndex() == 1) {
            UserSession me;
            ASSERT_TRUE(me.isOpen());
            ASSERT_TRUE(UserProcesses::waitUntilDone(QStringLiteral("asked")));
            QTemporaryDir templates;
            MCReportLocator::sharedReportLocator().setUserTemplatesFolder(templates.path());
            const auto draft = ZVBRDocument::initWithEstimateID(arguments.at(1).toLongLong());
            ASSERT_TRUE(draft && draft->createPDFForReportWrapper(nullptr, {}, false));
            ASSERT_TRUE(UserProcesses::markDone(QStringLiteral("sent")));
            return;
        }
        SlowToChoose me(QStringLiteral("sent"));
        ASSERT_TRUE(me.isOpen());
        const auto opportunity = me.context().objectForEntityNamed(QStringLiteral("Opportunity"),
                                                                   arguments.at(0).toLongLong());
        const auto task = me.context().objectForEntityNamed(QStringLiteral("Task"), arguments.at(2).toLongLong());
        ASSERT_TRUE(opportunity && task);
        ZVBRTimeAndBudgetAdapter connector;
        std::optional<qint64> result;
        auto sheet = std::make_shared<ZVBRTimeAndBudgetInvoicingDialogController>(
            QList<std::shared_ptr<DLPObject>> {task}, opportunity, connector);
        sheet->runSheetInWindow(nullptr, [&result](qint64 code) { result = code; });
        QTest::mouseClick(sheet->invoiceButton(), Qt::LeftButton);
        EXPECT_EQ(me.alertsContaining(QStringLiteral("another user sent")), 1) << me.alerts().join(u'|').toStdString();
        EXPECT_FALSE(result.has_value()) << "the sheet stays open for another choice";
        sheet->cancelButtonAction();
        ScreenTest::runPostedEvents();
        return;
    }
    auto draft = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, db->opportunity, nullptr);
    ASSERT_TRUE(draft);
    draft->setName(QStringLiteral("Draft for the deal"));
    draft->setBillingContact(db->person);
    ZVBRLineItem::createCustomLineItemForDocument(draft)->setName(QStringLiteral("Deposit"));
    ASSERT_TRUE(save());
    const QStringList tasks = work(1);
    const QString opportunity = db->opportunity->primaryKeyValue().toString();
    const QString draftID = draft->estimate()->estimateID().toString();
    ASSERT_EQ(UserProcesses::run(2, db->storeUrl(), {opportunity, draftID, tasks.first()}).failed, 0);

    const auto sent = ZVBRDocument::initWithEstimateID(draftID.toLongLong());
    ASSERT_TRUE(sent && sent->isLocked());
    EXPECT_EQ(sent->lineItems().size(), 1) << "the sent invoice keeps the lines it was sent with";
    EXPECT_EQ(markers(tasks.first()), 0) << "the work stays uninvoiced";
}
