/*
 * Drives a finance list for one bridging object, a contact or a job, in one direction, sales or
 * purchases. refreshData rebuilds m_tableData from documents plus either the contact's payments or
 * the job's allocations, filters and sorts them by date, and reloads the model whose callbacks
 * read those rows. refreshTotals fills the three balance fields and refreshTableControlMenus
 * rebuilds the add button's menu; like refreshData, each reads inside a ZVKFReadSnapshot. Buttons,
 * double-clicks and checkboxes lead to payment creation, removal, editing or sending, followed by
 * refreshData alone or through refreshAll. Selection changes are forwarded to the handler given at
 * construction.
 */
#include "ZVBRFinancialTableViewController.h"

#include "Action+ZVBR.h"
#include "Alert+ZVBR.h"
#include "CalendarDay.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "ViewController+ZVBR.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRContact.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRDocument+ReadAhead.h"
#include "ZVBRHelper.h"
#include "ZVBRListTable.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRPlugin.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRPluginServices.h"
#include "ZVKFReadSnapshot.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace {

QString identityOf(const char *kind, const QVariant &id)
{
    // Builds keys such as "payment:42" from a record kind and the id's text; an id with no string
    // form gives "payment:".
    return QStringLiteral("%1:%2").arg(QLatin1String(kind), id.toString());
}

} // namespace

ZVBRFinancialTableViewController::ZVBRFinancialTableViewController(
    std::shared_ptr<ZVBRDayliteBridgingObject> bridgingObject, SelectionHandler selectionHandler,
    quint64 typeCode)
    : m_bridgingObject(std::move(bridgingObject))
    , m_selectionHandler(std::move(selectionHandler))
    , m_typeCode(typeCode)
{
    zvbrInitFromNIB(*this);
}

ZVBRFinancialTableViewController::~ZVBRFinancialTableViewController() = default;

void ZVBRFinancialTableViewController::viewDidLoad()
{
    // Outlets are found by object name, so these names must match the view description's.
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_addButton = outlet<QToolButton>(QStringLiteral("addButton"));
    m_removeButton = outlet<QToolButton>(QStringLiteral("removeButton"));
    m_sendToAccountingButton = outlet<QPushButton>(QStringLiteral("sendToAccountingButton"));
    m_showOutstandingCheckBox = outlet<QCheckBox>(QStringLiteral("showOutstandingCheckBox"));
    m_showLastThirtyDaysCheckBox = outlet<QCheckBox>(QStringLiteral("showLastThirtyDaysCheckBox"));
    m_documentBalanceTextField = outlet<QLineEdit>(QStringLiteral("documentBalanceTextField"));
    m_paymentBalanceTextField = outlet<QLineEdit>(QStringLiteral("paymentBalanceTextField"));
    m_totalBalanceTextField = outlet<QLineEdit>(QStringLiteral("totalBalanceTextField"));

    // The model holds no rows of its own: its row count and cells are callbacks into m_tableData,
    // so m_tableData must be replaced before m_model->reload().
    m_model = ZVBRFinancialTableCellView::setUpTable(
        m_tableView, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); });

    connect(m_tableView, &QTableView::doubleClicked, this, [this] { doubleClick(); });
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { respondToSelectionChange(); });
    // The add and remove buttons share tableControlAction, told apart by segment 0 and 1.
    connect(m_addButton, &QToolButton::clicked, this, [this] { tableControlAction(0); });
    connect(m_removeButton, &QToolButton::clicked, this, [this] { tableControlAction(1); });
    connect(m_sendToAccountingButton, &QPushButton::clicked, this,
            [this] { sendToAccountingButtonAction(); });
    connect(m_showOutstandingCheckBox, &QCheckBox::toggled, this,
            [this] { showOutstandingCheckBoxDidChange(); });
    connect(m_showLastThirtyDaysCheckBox, &QCheckBox::toggled, this,
            [this] { showLastThirtyDaysCheckBoxDidChange(); });
}

void ZVBRFinancialTableViewController::viewWillAppear()
{
    // Rows, balances and menus read one state of the records, each list at a time.
    ZVKFReadSnapshot snapshot;
    refreshTableControlMenus();
    auto *plugin = ZVBRPluginServices::instance();
    const QString connectorName = plugin ? plugin->accountingPluginName() : QString();
    // The send button shows only when there is both a connector and a non-empty plugin name to put
    // in its title.
    if (ZVBRDocument::accountingConnector() && !connectorName.isEmpty()) {
        m_sendToAccountingButton->setText(QStringLiteral("Send to %1...").arg(connectorName));
        m_sendToAccountingButton->show();
    } else {
        m_sendToAccountingButton->hide();
    }
    {
        // Signals are blocked so restoring the checkboxes from the stored filters does not fire
        // the toggled handlers, each of which would run refreshData before the one below.
        const QSignalBlocker quietOutstanding(m_showOutstandingCheckBox);
        const QSignalBlocker quietThirtyDays(m_showLastThirtyDaysCheckBox);
        m_showOutstandingCheckBox->setChecked(m_outstandingFilter);
        m_showLastThirtyDaysCheckBox->setChecked(m_lastThirtyDaysFilter);
    }
    refreshData();
    refreshTotals();
}

QVariant ZVBRFinancialTableViewController::cellData(int row, int column, int role) const
{
    // Out-of-range rows give an empty QVariant rather than indexing past m_tableData.
    if (row < 0 || row >= m_tableData.size())
        return {};
    return m_tableData[row].cell.data(column, role);
}

const ZVBRFinancialTableViewController::Row *ZVBRFinancialTableViewController::selectedRow() const
{
    if (!m_tableView)
        return nullptr;
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    // Only the first selected row counts; a selection index past the end of m_tableData gives
    // nullptr.
    if (rows.isEmpty() || rows.first().row() >= m_tableData.size())
        return nullptr;
    return &m_tableData[rows.first().row()];
}

void ZVBRFinancialTableViewController::selectRowAt(int row)
{
    // Ensures the outlets exist, so this can be called before the view is shown.
    loadViewIfNeeded();
    {
        // The selection model's signals are blocked so selectionChanged does not fire here;
        // respondToSelectionChange is called once below instead, even when the selection did not
        // change.
        const QSignalBlocker quiet(m_tableView->selectionModel());
        if (row < 0 || row >= m_tableData.size())
            m_tableView->clearSelection();
        else
            m_tableView->selectRow(row);
    }
    m_tableView->viewport()->update();
    respondToSelectionChange();
}

void ZVBRFinancialTableViewController::refreshData()
{
    loadViewIfNeeded();
    // The selection stays at its row position, whatever record the rows now hold there.
    const QModelIndexList selectedRows = m_tableView->selectionModel()->selectedRows();
    // -1 when nothing is selected, which selectRowAt turns into a cleared selection.
    const int selectedPosition = selectedRows.isEmpty() ? -1 : selectedRows.first().row();
    ZVKFReadSnapshot snapshot;

    QList<std::shared_ptr<ZVBRDocument>> documents;
    // Any other type code leaves documents empty.
    if (m_typeCode == Purchases)
        documents = m_bridgingObject->supplierOrders();
    else if (m_typeCode == Sales)
        documents = m_bridgingObject->invoices();

    // From the day thirty days ago: a document's or a payment's date is a day, which a moment
    // thirty days back would cut in zones far from UTC.
    const QDateTime thirtyDaysAgo = CalendarDay::startOf(CalendarDay::today().addDays(-30));
    // With both filters on, a document with an outstanding balance of 0 is dropped by the first
    // test, and one with a balance of 50 created 31 days ago is dropped by the date test.
    auto keepDocument = [&](ZVBRDocument &document) {
        if (m_outstandingFilter && !(document.outstandingBalance() > Decimal()))
            return false;
        return !m_lastThirtyDaysFilter
            || CalendarDay::inPeriod(document.createDate(), thirtyDaysAgo, QDateTime());
    };
    // Reads the parties of all documents together before the filter and the rows touch them.
    zvbrReadPartiesOfDocuments(documents);
    documents.erase(std::remove_if(documents.begin(), documents.end(),
                                   [&](const auto &document) { return !keepDocument(*document); }),
                    documents.end());

    QList<Row> rows;
    for (const auto &document : documents) {
        Row row;
        row.document = document;
        row.sortDate = document->createDate();
        row.identity = identityOf("document", document->estimateID());
        row.cell.configureForDocument(*document);
        rows.append(row);
    }
    // Only a job adds allocation rows and only a contact adds payment rows; any other bridging
    // object lists documents alone.
    if (std::dynamic_pointer_cast<ZVBRObjective>(m_bridgingObject)) {
        // A job shows what was allocated to its documents; the filters are the documents'.
        // The allocations' payments are read together first, not one a row.
        QList<QList<std::shared_ptr<ZVBRPaymentAllocation>>> allocationsOf;
        QList<qint64> paymentKeys;
        for (const auto &document : documents) {
            // Each document's allocations are kept in their own list so the second pass reuses
            // them instead of asking again.
            allocationsOf.append(document->paymentAllocations());
            for (const auto &allocation : allocationsOf.last())
                paymentKeys.append(allocation->paymentID().toLongLong());
        }
        if (DLPObjectContext *context = ZVBRHelper::objectContext())
            context->prefetchObjectsForEntityNamed(QStringLiteral("ConnectorMap"), paymentKeys);
        for (const auto &allocations : std::as_const(allocationsOf)) {
            for (const auto &allocation : allocations) {
                Row row;
                row.allocation = allocation;
                const auto payment = allocation->payment();
                row.sortDate = payment ? payment->paymentDate() : QDateTime();
                row.identity = identityOf("allocation", allocation->allocationID());
                row.cell.configureForPaymentAllocation(*allocation);
                rows.append(row);
            }
        }
    } else if (auto contact = std::dynamic_pointer_cast<ZVBRContact>(m_bridgingObject)) {
        QList<std::shared_ptr<ZVBRPayment>> payments;
        if (m_typeCode == Purchases)
            payments = contact->outgoingPayments();
        else if (m_typeCode == Sales)
            payments = contact->incomingPayments();
        // What is left on each payment needs its allocations: read together, not a payment
        // at a time.
        QList<qint64> allocationKeys;
        for (const auto &payment : std::as_const(payments))
            allocationKeys += payment->paymentAllocationIDs();
        if (DLPObjectContext *context = ZVBRHelper::objectContext())
            context->prefetchObjectsForEntityNamed(QStringLiteral("ConnectorMap"), allocationKeys);
        for (const auto &payment : payments) {
            // Payments are filtered here, unlike allocations: outstanding means some amount is
            // still unallocated, and the date tested is the payment date.
            if (m_outstandingFilter && !(payment->unallocatedAmount() > Decimal()))
                continue;
            if (m_lastThirtyDaysFilter
                && !CalendarDay::inPeriod(payment->paymentDate(), thirtyDaysAgo, QDateTime()))
                continue;
            Row row;
            row.payment = payment;
            row.sortDate = payment->paymentDate();
            row.identity = identityOf("payment", payment->paymentID());
            row.cell.configureForPayment(*payment);
            rows.append(row);
        }
    }
    // stable_sort keeps rows with equal dates in build order: documents before allocations or
    // payments, each in the order read.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.sortDate < b.sortDate; });
    // Rows are replaced whole, then reloaded, then the selection is restored by position; with row
    // 3 selected and only 2 rows left, selectRowAt(3) clears the selection.
    m_tableData = rows;
    m_model->reload();
    selectRowAt(selectedPosition);
}

void ZVBRFinancialTableViewController::respondToSelectionChange()
{
    const Row *row = selectedRow();
    // The remove button tracks whether any row is selected; the handler gets nullptr when none is.
    if (m_removeButton)
        m_removeButton->setEnabled(row != nullptr);
    if (m_selectionHandler)
        m_selectionHandler(row);
}

void ZVBRFinancialTableViewController::refreshTotals()
{
    loadViewIfNeeded();
    ZVKFReadSnapshot snapshot;
    const QList<QLineEdit *> fields {m_documentBalanceTextField, m_paymentBalanceTextField,
                                     m_totalBalanceTextField};
    // Only Sales and Purchases have balances; any other type code blanks the three fields but
    // still rebuilds the menus.
    if (m_typeCode != Sales && m_typeCode != Purchases) {
        for (QLineEdit *field : fields)
            field->clear();
        refreshTableControlMenus();
        return;
    }
    // Money in a currency without a rate shows in its own currency beside the figures.
    const auto figures = m_bridgingObject->balanceStrings(m_typeCode == Sales);
    m_documentBalanceTextField->setText(figures.documents);
    m_paymentBalanceTextField->setText(figures.payments);
    m_totalBalanceTextField->setText(figures.total);
    // Menus are rebuilt on both paths, so refreshTotals also refreshes the add menu.
    refreshTableControlMenus();
}

void ZVBRFinancialTableViewController::refreshTableControlMenus()
{
    loadViewIfNeeded();
    // The old menu is detached from the button before deleteLater, so the button holds no menu
    // pending deletion.
    if (m_addMenu) {
        m_addButton->setMenu(nullptr);
        m_addMenu->deleteLater();
        m_addMenu = nullptr;
    }
    // DelayedPopup is the no-menu state, in which a click adds a payment through
    // tableControlAction. Purchases lists never get a menu.
    m_addButton->setPopupMode(QToolButton::DelayedPopup);
    if (m_typeCode != Sales)
        return;

    ZVKFReadSnapshot snapshot;
    QList<std::shared_ptr<ZVBRRetainerPayment>> retainers;
    for (const auto &retainer :
         ZVBRRetainerPayment::retainerPaymentsForObject(m_bridgingObject->model())) {
        // Only retainers with money left to allocate are offered.
        if (retainer->unallocatedAmount() > Decimal())
            retainers.append(retainer);
    }
    // Captures retainers by reference, which holds because the lambda is only called within this
    // function.
    auto addRetainerMenu = [this, &retainers](QMenu *menu) {
        QMenu *fromRetainer = menu->addMenu(QStringLiteral("New payment from retainer"));
        for (const auto &retainer : retainers)
            fromRetainer->addAction(zvbrMenuItemTitle(retainer->descriptionTextString()), this,
                                    [this, retainer] { newPaymentFromRetainer(retainer); });
    };

    QMenu *menu = nullptr;
    if (auto contact = std::dynamic_pointer_cast<ZVBRContact>(m_bridgingObject)) {
        // A contact with no usable retainer gets no menu, and its button keeps adding a payment
        // directly.
        if (retainers.isEmpty())
            return;
        menu = new QMenu(m_addButton);
        const auto record = contact->model();
        menu->addAction(QStringLiteral("New payment"), this,
                        [this, record] { newPaymentForContact(record); });
        addRetainerMenu(menu);
    } else if (auto objective = std::dynamic_pointer_cast<ZVBRObjective>(m_bridgingObject)) {
        // A job always gets a menu, even with no outstanding invoices and no retainers, so its
        // button always pops up.
        menu = new QMenu(m_addButton);
        QMenu *forInvoice = menu->addMenu(QStringLiteral("New payment for invoice"));
        for (const auto &invoice : objective->outstandingInvoices())
            forInvoice->addAction(ZVBRHelper::dayliteImageNamed(QStringLiteral("DLSmallEstimate")),
                                  zvbrMenuItemTitle(invoice->name()), this,
                                  [this, invoice] { newPaymentForDocument(invoice); });
        if (!retainers.isEmpty())
            addRetainerMenu(menu);
    }
    if (!menu)
        return;
    m_addMenu = menu;
    m_addButton->setMenu(menu);
    // InstantPopup makes a click open the menu.
    m_addButton->setPopupMode(QToolButton::InstantPopup);
}

void ZVBRFinancialTableViewController::tableControlAction(int segment)
{
    if (segment == 0) {
        // With a menu the click only opens it; addPayment runs only when no menu was built.
        if (m_addMenu) {
            m_addButton->showMenu();
            return;
        }
        addPayment();
    } else if (segment == 1) {
        removeSelectedRow();
    }
}

std::shared_ptr<DLPObject> ZVBRFinancialTableViewController::contactForNewPayment()
{
    // A job's payment is for its billing contact and a contact's is for its own record; anything
    // else gives nullptr, which newPaymentForContact reports as an error.
    if (auto objective = std::dynamic_pointer_cast<ZVBRObjective>(m_bridgingObject))
        return objective->billingContact();
    if (auto contact = std::dynamic_pointer_cast<ZVBRContact>(m_bridgingObject))
        return contact->model();
    return nullptr;
}

void ZVBRFinancialTableViewController::addPayment()
{
    newPaymentForContact(contactForNewPayment());
}

void ZVBRFinancialTableViewController::newPaymentForContact(
    const std::shared_ptr<DLPObject> &contact)
{
    // A selected document is what the payment is for.
    const Row *row = selectedRow();
    // A selected document row takes precedence over the contact passed in, even one chosen from
    // the menu.
    if (row && row->document) {
        newPaymentForDocument(row->document);
        return;
    }
    if (!contact) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Error creating payment!"),
                                        QStringLiteral("Contact not found."),
                                        {QStringLiteral("OK")}));
        return;
    }
    showPayment(ZVBRPayment::createPaymentForContact(contact, unsigned(m_typeCode)));
}

void ZVBRFinancialTableViewController::newPaymentForDocument(
    const std::shared_ptr<ZVBRDocument> &document)
{
    // Offered for the balance; applied once its user confirms an amount in the editor.
    showPayment(ZVBRPayment::offerPaymentForDocument(document));
}

void ZVBRFinancialTableViewController::newPaymentFromRetainer(
    const std::shared_ptr<ZVBRRetainerPayment> &retainer)
{
    const Row *row = selectedRow();
    // Offered as for a document; applied once its user confirms an amount in the editor.
    showPayment(ZVBRPayment::offerPaymentForDocument(row ? row->document : nullptr, retainer));
}

void ZVBRFinancialTableViewController::showPayment(const std::shared_ptr<ZVBRPayment> &payment)
{
    // Creation problems were reported by the payment itself.
    if (!payment)
        return;
    // The editor's callback holds only a weak reference, so a controller that is gone is neither
    // kept alive nor refreshed; the qint64 argument is ignored.
    std::weak_ptr<ViewController> self = shared_from_this();
    ZVBRPayment::showEditDialog(payment, [self](qint64) {
        if (auto me = self.lock())
            static_cast<ZVBRFinancialTableViewController *>(me.get())->refreshAll();
    });
}

void ZVBRFinancialTableViewController::refreshAll()
{
    refreshData();
    refreshTotals();
}

bool ZVBRFinancialTableViewController::confirmRemoval(const QString &what,
                                                      const QString &consequence)
{
    const auto answer
        = zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Delete %1?").arg(what), consequence,
                                          {QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    // Button index 0 is Delete; Cancel or any other answer keeps the record.
    return answer.buttonIndex() == 0;
}

void ZVBRFinancialTableViewController::removeSelectedRow()
{
    const Row *selected = selectedRow();
    if (!selected)
        return;
    // Copied so the row's shared pointers stay held for the whole removal, independent of
    // m_tableData.
    const Row row = *selected;
    if (row.document) {
        removeDocument(row.document);
    } else if (row.payment) {
        if (!confirmRemoval(
                QStringLiteral("this payment"),
                QStringLiteral(
                    "The payment and its allocations are deleted. This cannot be undone.")))
            return;
        row.payment->deletePayment();
    } else if (row.allocation) {
        if (!confirmRemoval(
                QStringLiteral("this payment allocation"),
                QStringLiteral(
                    "The payment stays; its money is no longer allocated to the document.")))
            return;
        const auto payment = row.allocation->payment();
        // The payment's raw pointer is handed over, null when there is none; on success the
        // payment is rechecked for saving, since its allocations changed.
        if (!row.allocation->deleteAllocation(payment.get()))
            zvbrTellRefusedSave(QStringLiteral("The allocation could not be removed."));
        else if (payment)
            payment->checkPaymentForSave();
    }
    // Runs after every branch, including a refusal and a cancelled document removal; a cancelled
    // payment or allocation confirmation returns earlier.
    refreshAll();
}

void ZVBRFinancialTableViewController::removeDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    // A document that moved stock is refused before anything of it is touched, so its
    // allocations survive the refusal.
    if (!document->checkCanBeDeleted())
        return;
    if (!confirmRemoval(
            QStringLiteral("\"%1\"").arg(document->displayName()),
            QStringLiteral(
                "The document and its lines are deleted, and the payments allocated to it "
                "are no longer allocated. This cannot be undone.")))
        return;
    // Payment ids are gathered before the delete, while the allocations still lead to their
    // payments, and kept once each: two allocations from one payment give a single id.
    QList<QVariant> paymentIDs;
    for (const auto &allocation : document->paymentAllocations()) {
        if (const auto payment = allocation->payment(); payment && !paymentIDs.contains(payment->paymentID()))
            paymentIDs.append(payment->paymentID());
    }
    // Another user may deliver on a line while this asks: the allocations go only with the
    // document, so a refusal then leaves every one of them.
    if (!document->deleteDocumentWithAllocations())
        return;
    for (const QVariant &id : std::as_const(paymentIDs)) {
        // Each payment is looked up again by id after the deletion and rechecked for saving; an id
        // no longer found is skipped.
        if (const auto payment = ZVBRPayment::paymentWithID(id))
            payment->checkPaymentForSave();
    }
}

void ZVBRFinancialTableViewController::doubleClick()
{
    const Row *row = selectedRow();
    if (!row)
        return;
    std::weak_ptr<ViewController> self = shared_from_this();
    auto refresh = [self](qint64) {
        if (auto me = self.lock())
            static_cast<ZVBRFinancialTableViewController *>(me.get())->refreshAll();
    };
    // An allocation row opens its payment's editor; an allocation without a payment does nothing.
    if (row->document)
        row->document->showEditDialog(refresh);
    else if (row->payment)
        ZVBRPayment::showEditDialog(row->payment, refresh);
    else if (row->allocation) {
        if (const auto payment = row->allocation->payment())
            ZVBRPayment::showEditDialog(payment, refresh);
    }
}

void ZVBRFinancialTableViewController::sendToAccountingButtonAction()
{
    const auto connector = ZVBRDocument::accountingConnector();
    const Row *row = selectedRow();
    if (row && connector) {
        if (row->document) {
            // A connector that cannot take a document is sent the native estimate instead.
            if (connector->respondsToSendDocument())
                connector->sendDocument(row->document);
            else
                connector->sendEstimate(row->document->nativeEstimate());
        } else if (connector->respondsToSendPayment()) {
            // Non-document rows send their payment, taken from the row or through its allocation;
            // with no payment, nothing is sent.
            const auto payment = row->payment ? row->payment : row->allocation->payment();
            if (payment)
                connector->sendPayment(payment);
        }
    }
    // Runs whether or not anything was sent, so the rows and their accounting icons are rebuilt;
    // the totals are not recomputed.
    refreshData();
}

void ZVBRFinancialTableViewController::showOutstandingCheckBoxDidChange()
{
    // The stored filter follows the checkbox and the rows are rebuilt; the totals are not
    // recomputed, since balanceStrings takes no filter.
    m_outstandingFilter = m_showOutstandingCheckBox->isChecked();
    refreshData();
}

void ZVBRFinancialTableViewController::showLastThirtyDaysCheckBoxDidChange()
{
    m_lastThirtyDaysFilter = m_showLastThirtyDaysCheckBox->isChecked();
    refreshData();
}
