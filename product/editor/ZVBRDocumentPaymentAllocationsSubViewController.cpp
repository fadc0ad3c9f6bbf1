/*
 * Runs the payments pane of a document. It shows a one-column table of the document's payment
 * allocations, the outstanding balance beneath it, and an add button whose menu offers a new
 * payment, one drawn from a retainer, or an allocation from an existing payment. refreshData
 * rebuilds the rows, the total and the menu from the document together. It runs whenever the pane
 * appears, after a removal and when a payment editor closes. The selected row decides both the row
 * colours and which allocation remove and double-click act on.
 */
#include "ZVBRDocumentPaymentAllocationsSubViewController.h"

#include "Action+ZVBR.h"
#include "Decimal.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentPaymentAllocationTableCellView.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRRetainerPayment.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

ZVBRDocumentPaymentAllocationsSubViewController::ZVBRDocumentPaymentAllocationsSubViewController(
    std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    zvbrInitFromNIB(*this);
}

// Returns nullptr for a null document, so no pane is built without one; the methods below use
// m_document without checking it.
std::shared_ptr<ZVBRDocumentPaymentAllocationsSubViewController>
ZVBRDocumentPaymentAllocationsSubViewController::initForDocument(
    const std::shared_ptr<ZVBRDocument> &document)
{
    return document ? std::make_shared<ZVBRDocumentPaymentAllocationsSubViewController>(document)
                    : nullptr;
}

// Loads the view first, so the pointer has been set by viewDidLoad before it is handed out.
QTableWidget *ZVBRDocumentPaymentAllocationsSubViewController::tableView()
{
    loadViewIfNeeded();
    return m_tableView;
}
QLineEdit *ZVBRDocumentPaymentAllocationsSubViewController::paymentTotalTextField()
{
    return outlet<QLineEdit>(QStringLiteral("paymentTotalTextField"));
}
QToolButton *ZVBRDocumentPaymentAllocationsSubViewController::addButton()
{
    return outlet<QToolButton>(QStringLiteral("addButton"));
}
QToolButton *ZVBRDocumentPaymentAllocationsSubViewController::removeButton()
{
    return outlet<QToolButton>(QStringLiteral("removeButton"));
}

QMenu *ZVBRDocumentPaymentAllocationsSubViewController::tableControlMenu() const
{
    return m_menu;
}

// nullptr when the row has no cell widget or it is not a payment cell, e.g. for a row past the
// last one.
ZVBRDocumentPaymentAllocationTableCellView *
ZVBRDocumentPaymentAllocationsSubViewController::cellViewForRow(int row)
{
    return qobject_cast<ZVBRDocumentPaymentAllocationTableCellView *>(
        tableView()->cellWidget(row, 0));
}

void ZVBRDocumentPaymentAllocationsSubViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_tableView = outlet<QTableWidget>(QStringLiteral("tableView"));
    // One stretched column holds the whole cell view, so both headers are hidden and editing is
    // off; single selection matches selectedRow, which reads only the first selected row.
    m_tableView->setColumnCount(1);
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_tableView, &QTableWidget::cellDoubleClicked, this, [this] { doubleClick(); });
    connect(m_tableView, &QTableWidget::itemSelectionChanged, this,
            [this] { refreshBackgroundStyles(); });
    // InstantPopup makes the button show its menu as soon as it is pressed.
    addButton()->setPopupMode(QToolButton::InstantPopup);
    connect(addButton(), &QToolButton::clicked, this, [this] { tableControlAction(MenuSegment); });
    connect(removeButton(), &QToolButton::clicked, this,
            [this] { tableControlAction(RemoveSegment); });
}

void ZVBRDocumentPaymentAllocationsSubViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    refreshData();
}

void ZVBRDocumentPaymentAllocationsSubViewController::refreshData()
{
    loadViewIfNeeded();
    // The allocations are kept in m_tableData so that row indices match the cells until the next
    // refresh.
    m_tableData = m_document->paymentAllocations();
    m_tableView->clearContents();
    // The table is sized to the allocations, e.g. three allocations give rows 0 to 2, and surplus
    // rows from an earlier refresh are dropped.
    m_tableView->setRowCount(int(m_tableData.size()));
    for (int row = 0; row < m_tableData.size(); ++row) {
        auto *item = new QTableWidgetItem;
        // The item carries no text; it is there so the row can be selected, while the cell widget
        // over it shows the content.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_tableView->setItem(row, 0, item);
        auto *cell = new ZVBRDocumentPaymentAllocationTableCellView;
        // Clicks go through to the table, which selects and opens rows.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell->configureForPaymentAllocation(*m_tableData[row]);
        m_tableView->setCellWidget(row, 0, cell);
    }
    // Runs after the cells exist, since it colours them by the current selection.
    refreshBackgroundStyles();
    // The field shows the document's outstanding balance, not a sum of the rows.
    paymentTotalTextField()->setText(m_document->outstandingBalanceString());
    // The add menu is rebuilt on every refresh, because what can be offered changes as payments
    // are allocated.
    refreshTableControlMenus();
}

QList<std::shared_ptr<ZVBRRetainerPayment>>
ZVBRDocumentPaymentAllocationsSubViewController::availableRetainerPayments()
{
    // Without a billing party no retainer can match, so the retainer submenu is left out.
    const auto billing = m_document->billingContact();
    if (!billing)
        return {};
    // A job's retainers are those held for its project; otherwise the party's own.
    std::shared_ptr<DLPObject> holder = billing;
    // Only the opportunity's first project is taken as the holder; with no projects the billing
    // party stays the holder.
    if (const auto opportunity = m_document->opportunity()) {
        const auto projects = opportunity->projects();
        if (!projects.isEmpty())
            holder = projects.first();
    }
    const QString party = billing->stringReferenceIdentifier();
    const QString currencyCode = m_document->currencyCode();
    QList<std::shared_ptr<ZVBRRetainerPayment>> available;
    // A retainer qualifies only when it belongs to the billing party, is in the document's
    // currency and has more than zero unallocated; one with 0 left is skipped.
    for (const auto &retainer : ZVBRRetainerPayment::retainerPaymentsForObject(holder)) {
        if (retainer->contactStringReferenceIdentifier() == party
            && retainer->currencyCode() == currencyCode
            && retainer->unallocatedAmount() > Decimal(0))
            available.append(retainer);
    }
    return available;
}

QList<std::shared_ptr<ZVBRPayment>> ZVBRDocumentPaymentAllocationsSubViewController::availablePayments()
{
    const auto billing = m_document->billingContact();
    if (!billing)
        return {};
    const QString currencyCode = m_document->currencyCode();
    QList<std::shared_ptr<ZVBRPayment>> available;
    // The same currency and remaining-amount filter as for retainers, with no party comparison,
    // since the list comes from the billing party's own payments.
    for (const auto &payment : ZVBRPayment::paymentsForContact(billing)) {
        if (payment->currencyCode() == currencyCode && payment->unallocatedAmount() > Decimal(0))
            available.append(payment);
    }
    return available;
}

void ZVBRDocumentPaymentAllocationsSubViewController::refreshTableControlMenus()
{
    loadViewIfNeeded();
    // The new menu is parented to the table, so it is deleted along with the table.
    auto *menu = new QMenu(m_tableView);
    // Each action captures its represented object by value, so what the item stands for stays
    // fixed for as long as the action exists.
    auto addItem = [this](QMenu *to, const QString &title, RepresentedObject object) {
        QAction *action = to->addAction(title);
        connect(action, &QAction::triggered, this,
                [this, object = std::move(object)] { newPaymentForSender(object); });
    };
    addItem(menu, QString::fromLatin1(NewPaymentTitle), m_document);
    const auto retainers = availableRetainerPayments();
    if (!retainers.isEmpty()) {
        QMenu *submenu = menu->addMenu(QString::fromLatin1(NewPaymentFromRetainerTitle));
        for (const auto &retainer : retainers)
            addItem(submenu, zvbrMenuItemTitle(retainer->descriptionTextString()), retainer);
    }
    const auto payments = availablePayments();
    if (!payments.isEmpty()) {
        QMenu *submenu = menu->addMenu(QString::fromLatin1(AllocateFromExistingPaymentTitle));
        for (const auto &payment : payments)
            addItem(submenu, payment->unallocatedAmountString(), payment);
    }
    // The button gets the new menu before the old one is deleted, so it never refers to a deleted
    // menu; deleting through data() does nothing when m_menu is null.
    addButton()->setMenu(menu);
    delete m_menu.data();
    m_menu = menu;
}

void ZVBRDocumentPaymentAllocationsSubViewController::tableControlAction(int segment)
{
    loadViewIfNeeded();
    // The menu opens just below the button, 4 pixels in from its left edge.
    if (segment == MenuSegment && m_menu) {
        QToolButton *button = addButton();
        m_menu->popup(button->mapToGlobal(QPoint(4, button->height())));
        return;
    }
    if (segment == RemoveSegment) {
        // With no row selected, remove does nothing.
        const int row = selectedRow();
        if (row < 0)
            return;
        const auto allocation = m_tableData.at(row);
        const auto payment = allocation->payment();
        // On refusal the table is still reloaded, so it shows what the document actually holds.
        if (!allocation->deleteAllocation(payment.get(), m_document.get())) {
            zvbrTellRefusedSave(QStringLiteral("The allocation could not be removed."));
            refreshData();
            return;
        }
        // A payment left with nothing allocated is offered for keeping or deleting.
        if (payment)
            payment->checkPaymentForSave();
        refreshData();
        return;
    }
    // Reached only for the menu segment while no menu has been built; a plain new payment for the
    // document is offered instead.
    if (segment == MenuSegment)
        newPaymentForSender(m_document);
}

void ZVBRDocumentPaymentAllocationsSubViewController::newPaymentForSender(
    const RepresentedObject &representedObject)
{
    std::shared_ptr<ZVBRPayment> payment;
    // The type held by the variant, set by the chosen menu item, decides how the payment is
    // obtained.
    if (const auto *document = std::get_if<std::shared_ptr<ZVBRDocument>>(&representedObject)) {
        // Offered for the balance (or, below, what the retainer holds of it); applied once its
        // user confirms an amount in the editor.
        payment = ZVBRPayment::offerPaymentForDocument(*document);
    } else if (const auto *retainer
               = std::get_if<std::shared_ptr<ZVBRRetainerPayment>>(&representedObject)) {
        payment = ZVBRPayment::offerPaymentForDocument(m_document, *retainer);
    } else if (const auto *existing
               = std::get_if<std::shared_ptr<ZVBRPayment>>(&representedObject)) {
        payment = *existing;
        if (!payment)
            return;
        // The smaller of what is left of the payment and what the document owes; nothing is
        // opened when no allocation was made (the user has been told why).
        if (!payment->allocateToDocument(m_document))
            return;
    }
    // When an offer yields no payment, no editor opens.
    if (payment)
        showPaymentEditor(payment);
}

void ZVBRDocumentPaymentAllocationsSubViewController::doubleClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // An allocation with no payment opens nothing.
    if (const auto payment = m_tableData.at(row)->payment())
        showPaymentEditor(payment);
}

void ZVBRDocumentPaymentAllocationsSubViewController::selectRow(int row)
{
    tableView()->selectRow(row);
}

void ZVBRDocumentPaymentAllocationsSubViewController::showPaymentEditor(
    const std::shared_ptr<ZVBRPayment> &payment)
{
    // The editor may close after this pane is gone; the guarded pointer then turns the refresh
    // into a no-op.
    QPointer<ZVBRDocumentPaymentAllocationsSubViewController> pane(this);
    ZVBRPayment::showEditDialog(payment, [pane](qint64) {
        if (pane)
            pane->refreshData();
    });
}

int ZVBRDocumentPaymentAllocationsSubViewController::selectedRow() const
{
    if (!m_tableView)
        return -1;
    const auto rows = m_tableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    // A selected row beyond m_tableData counts as no selection, so at() is never called out of
    // range.
    return row < m_tableData.size() ? row : -1;
}

void ZVBRDocumentPaymentAllocationsSubViewController::refreshBackgroundStyles()
{
    const int selected = selectedRow();
    // Every row is restyled, not just the old and new selection, because the previous selection is
    // not recorded.
    for (int row = 0; row < m_tableView->rowCount(); ++row) {
        if (auto *cell = cellViewForRow(row))
            cell->setBackgroundStyle(row == selected
                                         ? ZVBRDocumentPaymentAllocationTableCellView::Emphasized
                                         : ZVBRDocumentPaymentAllocationTableCellView::Normal);
    }
}
