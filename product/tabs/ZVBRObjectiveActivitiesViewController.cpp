/*
 * Shows one objective's timed activities in a table, filtered by an unbilled-only checkbox and a
 * hide-future checkbox, with totals taken over all of its activities. refreshTableData reloads
 * from the objective and runs on each appearance, on each filter toggle and after every invoicing
 * outcome. refreshTotalLabels runs after each reload and whenever the table reports billing
 * changes. invoiceActivities keeps the unbilled activities, offers the objective's draft invoices,
 * and passes the invoice choice to ZVBRTimedActivity::invoiceActivities through a callback. It
 * then reports what was done or refused.
 */
#include "ZVBRObjectiveActivitiesViewController.h"

#include "Alert+ZVBR.h"
#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWUser.h"
#include "ViewController+ZVBR.h"
#include "ZVBRActivityTable.h"
#include "ZVBRAlertPopUp.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRTimedActivity.h"
#include "ZVKFReadSnapshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

namespace {
const char *const NoActivitiesMessage = "No activities selected.";
const char *const CompletedMessage = "Invoicing completed.";
const char *const CreateNewInvoiceTitle = "Create new invoice...";

// Activities without a total add nothing. For totals of 100 unbilled, 50 billed and one with no
// total, the sum is 150 for all activities and 100 for unbilled only.
Decimal sumOfTotals(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities, bool unbilledOnly)
{
    Decimal sum(0);
    for (const auto &activity : activities) {
        if (unbilledOnly && activity->billingStatus() != ZVBRTimedActivity::Unbilled)
            continue;
        if (const auto total = activity->total())
            sum = sum + *total;
    }
    return sum;
}

QString money(const std::optional<Decimal> &amount)
{
    // An empty optional gives an empty string; otherwise the amount is formatted with the default
    // currency formatter.
    return amount ? ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(*amount) : QString();
}

// Done as asked: news, not a warning.
void reportInvoicingCompleted()
{
    Interaction::Alert alert = zvbrAlertWithMessage(QString::fromLatin1(CompletedMessage), {QStringLiteral("OK")});
    alert.style = Interaction::AlertStyle::Informational;
    zvbrRunAlert(alert);
}

} // namespace

ZVBRObjectiveActivitiesViewController::ZVBRObjectiveActivitiesViewController(
    const std::shared_ptr<ZVBRObjective> &objective)
    : m_objective(objective)
{
    zvbrInitFromNIB(*this);
    setTitle(QString::fromLatin1(Title));
}

std::shared_ptr<ZVBRObjectiveActivitiesViewController>
ZVBRObjectiveActivitiesViewController::initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object)
{
    // A bridging object that is not a ZVBRObjective yields no screen.
    auto objective = std::dynamic_pointer_cast<ZVBRObjective>(object);
    return objective ? std::make_shared<ZVBRObjectiveActivitiesViewController>(objective) : nullptr;
}

void ZVBRObjectiveActivitiesViewController::setObjective(const std::shared_ptr<ZVBRObjective> &objective)
{
    m_objective = objective;
    // Reloads at once; refreshTableData loads the view itself, so this also works before the
    // screen is shown.
    refreshTableData();
}

void ZVBRObjectiveActivitiesViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_showUnbilledOnlyCheckBox = outlet<QCheckBox>(QStringLiteral("showUnbilledOnlyCheckBox"));
    m_hideFutureCheckBox = outlet<QCheckBox>(QStringLiteral("hideFutureCheckBox"));
    m_totalLabel = outlet<QLabel>(QStringLiteral("totalLabel"));
    m_unbilledTotalButton = outlet<QPushButton>(QStringLiteral("unbilledTotalButton"));
    m_invoiceSelectedButton = outlet<QPushButton>(QStringLiteral("invoiceSelectedButton"));

    m_activityTable = new ZVBRActivityTable(
        m_tableView, ZVBRActivityTable::ObjectiveImage::OpportunityUnlessProject, this);
    // A billing change reported by the table only refreshes the totals; the row list is not
    // refiltered here.
    connect(m_activityTable, &ZVBRActivityTable::billingStatusesChanged, this, [this] { refreshTotalLabels(); });
    connect(m_activityTable, &ZVBRActivityTable::rowDoubleClicked, this, [this] { doubleClick(); });
    connect(m_showUnbilledOnlyCheckBox, &QCheckBox::toggled, this, [this] { refreshTableData(); });
    connect(m_hideFutureCheckBox, &QCheckBox::toggled, this, [this] { refreshTableData(); });
    connect(m_unbilledTotalButton, &QPushButton::clicked, this, [this] { unbilledTotalButtonAction(); });
    connect(m_invoiceSelectedButton, &QPushButton::clicked, this, [this] { invoiceSelectedActivitiesAction(); });
}

void ZVBRObjectiveActivitiesViewController::viewDidAppear()
{
    // Reloading on each appearance picks up activities changed elsewhere since the last showing.
    refreshTableData();
}

void ZVBRObjectiveActivitiesViewController::refreshTableData()
{
    loadViewIfNeeded();
    // The activities' records, rows and totals are read a list at a time.
    ZVKFReadSnapshot snapshot;
    // With no objective the list is empty, so the table empties and both totals read 0.
    m_activities = m_objective ? m_objective->timedActivities() : QList<std::shared_ptr<ZVBRTimedActivity>>();
    m_tableData.clear();
    const QDateTime now = Clock::current().now();
    for (const auto &activity : m_activities) {
        if (m_showUnbilledOnlyCheckBox->isChecked() && activity->billingStatus() != ZVBRTimedActivity::Unbilled)
            continue;
        // An open task has no date yet: it is not known to be past, so it is hidden as well.
        if (m_hideFutureCheckBox->isChecked()
            && !(activity->date().isValid() && activity->date() < now))
            continue;
        m_tableData.append(activity);
    }
    // m_tableData holds the rows as filtered, and the unbilled-total button invoices from it.
    m_activityTable->setActivities(m_tableData);
    refreshTotalLabels();
}

void ZVBRObjectiveActivitiesViewController::refreshTotalLabels()
{
    // Both totals count every activity of the job, whatever the filters show.
    ZVKFReadSnapshot snapshot;
    m_totalLabel->setText(money(sumOfTotals(m_activities, false)));
    const Decimal unbilled = sumOfTotals(m_activities, true);
    // The button is hidden unless the unbilled sum is above zero. A hidden button's text is set to
    // 0.
    const bool any = unbilled > Decimal(0);
    m_unbilledTotalButton->setVisible(any);
    m_unbilledTotalButton->setText(money(any ? unbilled : Decimal(0)));
}

void ZVBRObjectiveActivitiesViewController::doubleClick()
{
    // Only the first selected activity is opened, as a slideover of its model.
    const auto selected = m_activityTable->selectedActivities();
    if (!selected.isEmpty())
        ZVBRHelper::pushTabViewSlideoverWithObject(selected.first()->model(), false);
}

void ZVBRObjectiveActivitiesViewController::invoiceSelectedActivitiesAction()
{
    invoiceActivities(m_activityTable->selectedActivities());
}

void ZVBRObjectiveActivitiesViewController::unbilledTotalButtonAction()
{
    // Invoices the rows shown; invoiceActivities keeps only the unbilled ones among them.
    invoiceActivities(m_tableData);
}

void ZVBRObjectiveActivitiesViewController::invoiceActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities)
{
    // An empty selection, or no rows shown, gets an alert and nothing is created.
    if (activities.isEmpty()) {
        zvbrRunAlert(zvbrAlertWithMessage(QString::fromLatin1(NoActivitiesMessage), {QStringLiteral("OK")}));
        return;
    }
    // Billed activities in the list are dropped here without a message.
    QList<std::shared_ptr<ZVBRTimedActivity>> unbilled;
    for (const auto &activity : activities) {
        if (activity->billingStatus() == ZVBRTimedActivity::Unbilled)
            unbilled << activity;
    }

    QList<std::shared_ptr<ZVBRDocument>> drafts;
    for (const auto &document : m_objective->documents()) {
        // A draft is an invoice whose status string is exactly "draft".
        if (document->isInvoice() && document->statusString() == QLatin1String("draft"))
            drafts << document;
    }
    std::shared_ptr<ZVBRDocument> invoice;
    // With drafts, the user chooses one or a new invoice. Any button other than OK returns before
    // anything is made.
    if (!drafts.isEmpty()) {
        auto alert = zvbrAlertWithTitle(QStringLiteral("Draft invoices detected."),
                                        QStringLiteral("Do you wish create a new invoice, or add these line "
                                                       "items to an existing invoice?"),
                                        {QStringLiteral("OK"), QStringLiteral("Cancel")});
        ZVBRAlertPopUp popUp;
        for (const auto &draft : drafts)
            popUp.addItem(draft->name(), QVariant::fromValue(draft));
        popUp.addSeparator();
        popUp.addItem(QString::fromLatin1(CreateNewInvoiceTitle));
        popUp.selectItem(0);
        popUp.applyTo(alert);
        const auto answer = zvbrRunAlert(alert);
        if (answer.buttonIndex() != 0)
            return;
        // The "create new" item carries no document, so choosing it leaves `invoice` empty and a
        // new invoice is made later. With no item chosen, the first draft is used.
        if (const auto chosen = popUp.chosenItem(answer))
            invoice = chosen->representedObject.value<std::shared_ptr<ZVBRDocument>>();
        else
            invoice = drafts.first();
    }
    const auto opportunity = m_objective->opportunity();
    // The invoice and its lines are one action: its refusal is told once, as the invoicing's.
    ZVBRRefusalTelling telling;
    if (unbilled.isEmpty()) {
        // Nothing to bill: the invoice is still made, as asked, and stays empty. Not made, the
        // factory has told why.
        if (invoice || ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, opportunity, nullptr))
            reportInvoicingCompleted();
        refreshTableData();
        return;
    }
    bool draftSentMeanwhile = false;
    // The callback supplies the target invoice: a new invoice when no draft was chosen; otherwise
    // the draft is locked. A true lock result gives the draft, false marks it as sent meanwhile
    // and gives an empty pointer, and no result gives an empty pointer without the flag.
    const auto invoicing = ZVBRTimedActivity::invoiceActivities(unbilled, [&] {
        if (!invoice)
            return ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, opportunity, nullptr);
        // The draft was chosen from what this user saw: another user may have sent it.
        const std::optional<bool> open = ZVBRTimedActivity::lockDraftInvoice(invoice);
        draftSentMeanwhile = open.has_value() && !*open;
        return open.value_or(false) ? invoice : std::shared_ptr<ZVBRDocument>();
    });
    // A draft sent meanwhile ends the action with its own alert, skipping the billed-meanwhile and
    // completion messages.
    if (draftSentMeanwhile) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Meanwhile another user sent %1, so the work was not added to it.").arg(invoice->name()),
            {QStringLiteral("OK")}));
        refreshTableData();
        return;
    }
    // Activities billed by another user are named in one alert, joined by the locale's list
    // separators, for example "A, B and C".
    if (!invoicing.billedMeanwhile.isEmpty()) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Meanwhile another user billed %1, so it was not invoiced again.")
                .arg(QLocale().createSeparatedList(invoicing.billedMeanwhile)),
            {QStringLiteral("OK")}));
    }
    // When nothing was invoiced, a refusal is shown only if an error text came back; otherwise the
    // table is simply refreshed.
    if (invoicing.invoiced == 0) {
        if (!invoicing.error.isEmpty())
            zvbrTellRefusedSave(QStringLiteral("The activities could not be invoiced."), invoicing.error);
        refreshTableData();
        return;
    }
    // Reached only when at least one activity was invoiced.
    reportInvoicingCompleted();
    refreshTableData();
}
