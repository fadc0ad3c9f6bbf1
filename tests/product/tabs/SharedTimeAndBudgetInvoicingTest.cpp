// Several users invoicing the same Time & Budget work through its invoicing sheet at once,
// each in a process of their own on one database.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWOpportunity.h"
#include "GWTask.h"
#include "ScreenTestSupport.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimeAndBudgetInvoicingDialogController.h"

#include <QMap>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int Users = 4;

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
