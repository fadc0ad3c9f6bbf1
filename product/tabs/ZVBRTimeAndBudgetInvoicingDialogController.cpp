/*
 * A dialog that lists Time & Budget activities as tickable rows and turns the ticked ones into
 * invoice lines. The constructor wraps each activity in a line item and builds a column model over
 * m_lineItems; windowDidLoad binds that model to the table and the buttons. invoiceButtonAction
 * first picks a draft or a new invoice. In one transaction it then locks each activity's
 * invoicing, skips activities invoiced meanwhile, writes the lines, marks the activities and saves
 * once. On success it closes with result 1 and keeps the invoice and activities; when nothing was
 * left it closes with result 0.
 */
#include "ZVBRTimeAndBudgetInvoicingDialogController.h"

#include "Alert+ZVBR.h"
#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "IOTBRozaverConnectorV2.h"
#include "Logging.h"
#include "TableView+ZVBR.h"
#include "ZVBRAlertPopUp.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPlugin.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimeAndBudgetLineItem.h"
#include "ZVBRTimedActivity.h"

#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <algorithm>
#include <optional>

namespace {

// Column identifiers, in the order shown.
const QStringList Columns
    = {QStringLiteral("send"),     QStringLiteral("name"), QStringLiteral("date"),
       QStringLiteral("quantity"), QStringLiteral("rate"), QStringLiteral("total")};
// The entries run in parallel with Columns, index for index; the tick-box column has no title.
const QStringList ColumnTitles = {QString(),
                                  QStringLiteral("Activity"),
                                  QStringLiteral("Date"),
                                  QStringLiteral("Quantity"),
                                  QStringLiteral("Rate"),
                                  QStringLiteral("Total")};

QString amountText(const Decimal &amount)
{
    // The formatter is the default one, used with no currency code passed.
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(amount);
}

bool saveContext(DLPObjectContext *context)
{
    QString error;
    // A missing context counts as success. A failed save is logged and reported as false.
    if (!context || context->saveChanges(&error))
        return true;
    HLOG(QStringLiteral("error: %1").arg(error));
    return false;
}

} // namespace

ZVBRTimeAndBudgetInvoicingDialogController::ZVBRTimeAndBudgetInvoicingDialogController(
    const ActivityList &activities, const std::shared_ptr<DLPObject> &relatedObject,
    IOTBRozaverConnectorV2 &connector)
    : m_activities(activities)
    , m_relatedObject(relatedObject)
    , m_connector(connector)
{
    for (const auto &activity : activities) {
        // An activity for which initWithActivity yields null gets no row, so m_lineItems can be
        // shorter than m_activities.
        if (auto row = ZVBRTimeAndBudgetLineItem::initWithActivity(activity))
            m_lineItems.append(row);
    }
    m_model = new ZVBRColumnTableModel(
        ColumnTitles, [this] { return int(m_lineItems.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); }, this);
    // Column 0 holds the tick boxes, and columns from 3 on (quantity, rate and total) are set as
    // number columns.
    m_model->setCheckableColumn(0);
    m_model->setFirstNumberColumn(3);
    // Any value other than Qt::Checked unticks the row.
    m_model->setSetData([this](int row, int, const QVariant &value, int) {
        m_lineItems[row]->setSelected(value.toInt() == Qt::Checked);
        return true;
    });
}

QVariant ZVBRTimeAndBudgetInvoicingDialogController::cellData(int index, int columnIndex,
                                                              int role) const
{
    // The model's row count is m_lineItems.size(), so indexes from the model's own calls fall
    // within range.
    const auto &row = *m_lineItems[index];
    const QString column = Columns.value(columnIndex);
    // The check state is answered for every column, not only column 0.
    if (role == Qt::CheckStateRole)
        return row.selected() ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    if (column == QLatin1String("name"))
        return row.title();
    if (column == QLatin1String("date"))
        return CalendarDay::shortText(row.date());
    // Hours as the invoice's time-based lines show them; an expense is one of itself.
    if (column == QLatin1String("quantity"))
        return row.isExpense() ? ZVBRLocalHelper::quantityString(row.quantity())
                               : ZVBRLocalHelper::hoursStringForDecimalNumber(row.quantity())
                                     + QStringLiteral(" hr");
    if (column == QLatin1String("rate"))
        return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode().stringFromNumber(row.price());
    if (column == QLatin1String("total"))
        return amountText(row.total());
    return {};
}

ZVBRTimeAndBudgetInvoicingDialogController::~ZVBRTimeAndBudgetInvoicingDialogController() = default;

DLPObjectContext *ZVBRTimeAndBudgetInvoicingDialogController::objectContext() const
{
    // The related object's context is preferred; the helper's context is the fallback.
    if (m_relatedObject && m_relatedObject->objectContext())
        return m_relatedObject->objectContext();
    return ZVBRHelper::objectContext();
}

QTableView *ZVBRTimeAndBudgetInvoicingDialogController::tableView()
{
    // Calling window() first makes the window, and with it the outlets, load before the lookup.
    window();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

QPushButton *ZVBRTimeAndBudgetInvoicingDialogController::invoiceButton()
{
    window();
    return outlet<QPushButton>(QStringLiteral("invoiceButton"));
}

void ZVBRTimeAndBudgetInvoicingDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    auto *table = outlet<QTableView>(QStringLiteral("tableView"));
    table->setModel(m_model);
    zvbrShareColumnWidths(table, 1);
    connect(outlet<QPushButton>(QStringLiteral("invoiceButton")), &QPushButton::clicked, this,
            &ZVBRTimeAndBudgetInvoicingDialogController::invoiceButtonAction);
    connect(outlet<QPushButton>(QStringLiteral("cancelButton")), &QPushButton::clicked, this,
            &ZVBRTimeAndBudgetInvoicingDialogController::cancelButtonAction);
    m_model->reload();
}

std::shared_ptr<GWOpportunity> ZVBRTimeAndBudgetInvoicingDialogController::opportunity()
{
    // A project's invoice goes to its opportunity. Any other object that is not an opportunity
    // yields null.
    if (const auto project = std::dynamic_pointer_cast<GWProject>(m_relatedObject))
        return ZVBRLocalHelper::opportunityForProject(project);
    return std::dynamic_pointer_cast<GWOpportunity>(m_relatedObject);
}

std::optional<std::shared_ptr<ZVBRDocument>>
ZVBRTimeAndBudgetInvoicingDialogController::chooseDraftInvoice(
    const std::shared_ptr<GWOpportunity> &opportunity)
{
    QList<std::shared_ptr<ZVBRDocument>> drafts;
    for (const auto &document : ZVBRDocument::documentsForOpportunity(opportunity)) {
        if (document->isInvoice()
            && document->statusString().compare(QLatin1String("draft"), Qt::CaseInsensitive) == 0)
            drafts.append(document);
    }
    // There are three outcomes: nullopt for cancel, a null pointer for a new invoice, or the
    // chosen draft.
    if (drafts.isEmpty())
        return std::shared_ptr<ZVBRDocument>();
    Interaction::Alert alert = zvbrAlertWithTitle(
        QStringLiteral("Draft invoices detected."),
        QStringLiteral(
            "Do you wish create a new invoice, or add these line items to an existing invoice?"),
        {QStringLiteral("OK"), QStringLiteral("Cancel")});
    ZVBRAlertPopUp popUp;
    // Each draft item stores its index into drafts. "Create new invoice..." stores nothing, so
    // choosing it yields a null pointer, which means a new invoice.
    for (int i = 0; i < drafts.size(); ++i)
        popUp.addItem(drafts[i]->name(), i);
    popUp.addSeparator();
    popUp.addItem(QStringLiteral("Create new invoice..."));
    popUp.applyTo(alert);
    const Interaction::AlertAnswer answer = zvbrRunAlert(alert);
    if (answer.buttonIndex() != 0)
        return std::nullopt;
    const auto chosen = popUp.chosenItem(answer);
    if (!chosen || !chosen->representedObject.isValid())
        return std::shared_ptr<ZVBRDocument>();
    // drafts.value returns null for an index out of range, which also leads to a new invoice.
    return drafts.value(chosen->representedObject.toInt());
}

std::shared_ptr<ZVBRDocument> ZVBRTimeAndBudgetInvoicingDialogController::createInvoice(
    const std::shared_ptr<GWOpportunity> &opportunity)
{
    auto document = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, opportunity, nullptr);
    if (!document)
        return nullptr;
    // Without a related object the name is empty, giving "Invoice for ".
    const QString name = m_relatedObject
        ? m_relatedObject->valueForKey(QStringLiteral("name")).toString()
        : QString();
    document->setName(QStringLiteral("Invoice for %1").arg(name));
    // A failed save is only logged, and the document is still returned.
    saveContext(objectContext());
    return document;
}

void ZVBRTimeAndBudgetInvoicingDialogController::invoiceButtonAction()
{
    QList<std::shared_ptr<ZVBRTimeAndBudgetLineItem>> selected;
    for (const auto &row : m_lineItems) {
        if (row->selected())
            selected.append(row);
    }
    // With nothing ticked, a message is shown and the dialog stays open.
    if (selected.isEmpty()) {
        if (ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin())
            plugin->presentMessageWithTitle(
                QStringLiteral("Vendamo"), QString(),
                QStringLiteral("No line items were selected to be sent to Vendamo..."));
        return;
    }
    const auto job = opportunity();
    const auto draft = chooseDraftInvoice(job);
    // nullopt means the draft question was cancelled, and the dialog stays open.
    if (!draft)
        return;
    DLPObjectContext *context = objectContext();
    if (!context)
        return;
    // Every activity is locked first, in the order every user locks them, and what is stored
    // of its invoicing read again: one that another user invoiced meanwhile is left out.
    QList<std::shared_ptr<ZVBRTimeAndBudgetLineItem>> lockOrder = selected;
    // Sorting by reference identifier gives every user the same lock order. Two users locking the
    // same activities in opposite orders could otherwise each wait on the other.
    std::sort(lockOrder.begin(), lockOrder.end(), [](const auto &a, const auto &b) {
        return a->activity()->stringReferenceIdentifier() < b->activity()->stringReferenceIdentifier();
    });
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    std::shared_ptr<ZVBRDocument> target;
    ActivityList invoiced;
    QStringList invoicedMeanwhile;
    bool nothingLeft = false;
    bool draftSentMeanwhile = false;
    QString error;
    // A refusal a step tells (the new invoice's) is told once, as this action's.
    std::optional<ZVBRRefusalTelling> telling(std::in_place);
    // Each run of the body first clears its outputs, so nothing from an earlier run carries over.
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        target.reset();
        invoiced.clear();
        invoicedMeanwhile.clear();
        nothingLeft = false;
        draftSentMeanwhile = false;
        QSet<const DLPObject *> alreadyInvoiced;
        for (const auto &row : lockOrder) {
            // nullopt is a failure and aborts the transaction; true means the activity was already
            // invoiced, so it is recorded by title and skipped below.
            const std::optional<bool> marked = ZVBRTimeAndBudgetAdapter::lockInvoicing(row->activity(), failure);
            if (!marked)
                return false;
            if (*marked) {
                alreadyInvoiced.insert(row->activity().get());
                invoicedMeanwhile.append(row->title());
            }
        }
        // Lines are written in the order the items were ticked, not in lock order.
        for (const auto &row : selected) {
            const auto activity = row->activity();
            if (alreadyInvoiced.contains(activity.get()))
                continue;
            // The draft is locked only when the first line needs a target. If every row was
            // invoiced meanwhile, no draft is locked and no invoice is made.
            if (!target && *draft) {
                // The draft was chosen from what this user saw: another user may have sent it.
                const std::optional<bool> open = ZVBRTimedActivity::lockDraftInvoice(*draft, failure);
                if (!open)
                    return false;
                // The draft is no longer open, so the run aborts. The flag keeps the generic
                // save-failure message from being shown.
                if (!*open) {
                    draftSentMeanwhile = true;
                    return false;
                }
                target = *draft;
            }
            // When the chosen draft is a null pointer, a new invoice is made the first time a line
            // needs one.
            if (!target)
                target = createInvoice(job);
            if (!target) {
                *failure = QStringLiteral("The invoice could not be made.");
                return false;
            }
            auto line = ZVBRLineItem::createLineItemForDocument(
                target, ZVBRTimeAndBudgetAdapter::productServiceForActivity(activity));
            // When no line can be made, the activity is skipped: it is neither marked nor counted
            // as invoiced.
            if (!line)
                continue;
            if (!row->isExpense())
                line->setIsTimeBased(true);
            line->setDerivedActivityID(activity->stringReferenceIdentifier());
            line->setDerivedActivityDate(row->date());
            line->setDerivedActivityUserID(row->userID());
            line->setName(row->title());
            line->setDetails(row->details());
            line->setUnits(row->quantity());
            // The rates are kept in the primary currency, which always has a rate.
            (void)line->setCostOfGoods(row->costRate(), primary);
            (void)line->setSalesCurrencyCode(primary);
            line->setSalePrice(row->price());
            // The activity is marked invoiced through the connector and added to the list that the
            // presenter's completion receives.
            m_connector.invoiceActivitiy(activity, nullptr, {});
            invoiced.append(activity);
        }
        // Nothing left to invoice: nothing is stored, a new invoice neither.
        if (invoiced.isEmpty()) {
            nothingLeft = true;
            return false;
        }
        // Once, after every line and marker: the markers are not saved as they are made.
        return context->saveChanges(failure);
    }, &error);
    // The generic refusal is shown only for failures other than the two handled below.
    if (!stored && !nothingLeft && !draftSentMeanwhile)
        zvbrTellRefusedSave(QStringLiteral("The activities could not be invoiced."), error);
    // The telling ends here, before the alerts that follow.
    telling.reset();
    if (draftSentMeanwhile) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Meanwhile another user sent %1, so the work was not added to it.")
                .arg((*draft)->name()),
            {QStringLiteral("OK")}));
        return;
    }
    // After any other failure the dialog stays open once the refusal has been told.
    if (!stored && !nothingLeft)
        return;
    if (!invoicedMeanwhile.isEmpty()) {
        // The titles are joined by the locale, for example two titles become "A and B".
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Meanwhile another user invoiced %1, so it was not invoiced again.")
                .arg(QLocale().createSeparatedList(invoicedMeanwhile)),
            {QStringLiteral("OK")}));
    }
    if (nothingLeft) {
        // Every ticked activity was invoiced by another user: there is no new invoice to tell of.
        closeWithResult(0);
        return;
    }
    // On success the invoice and the activities are kept, so invoicedActivities can hand them to
    // the presenter's completion.
    m_invoice = target;
    m_invoicedActivities = invoiced;
    closeWithResult(1);
}
