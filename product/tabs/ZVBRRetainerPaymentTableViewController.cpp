/*
 * Lists the retainers of a party or job and keeps the remove and edit buttons and the selection
 * callback in step with the selection. Beneath the table it shows the unallocated balance per
 * currency. refreshData rebuilds the rows from retainerPaymentsForObject and reloads the model
 * with its signals blocked. It then reselects the previous retainer by ID and reports the final
 * selection once. For a project or opportunity, adding goes through a menu of its parties; for a
 * contact or organization it opens the editor at once. Editors run in a dialog whose completion
 * refreshes the list.
 */
#include "ZVBRRetainerPaymentTableViewController.h"

#include "Action+ZVBR.h"
#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRHelper.h"
#include "ZVBRListTable.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRetainerPaymentEditViewController.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>

ZVBRRetainerPaymentTableViewController::ZVBRRetainerPaymentTableViewController(
    std::shared_ptr<DLPObject> model, SelectionHandler selectionHandler)
    : m_model(std::move(model))
    , m_selectionHandler(std::move(selectionHandler))
{
    zvbrInitFromNIB(*this);
}

ZVBRRetainerPaymentTableViewController::~ZVBRRetainerPaymentTableViewController() = default;

void ZVBRRetainerPaymentTableViewController::viewDidLoad()
{
    // Outlets are looked up by object name and must be set before setUpTable and the connections
    // below use them.
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_addButton = outlet<QToolButton>(QStringLiteral("addButton"));
    m_removeButton = outlet<QToolButton>(QStringLiteral("removeButton"));
    m_editButton = outlet<QToolButton>(QStringLiteral("editButton"));
    m_balanceLabel = outlet<QLabel>(QStringLiteral("balanceLabel"));

    // The model reads the row count and cells lazily through these lambdas, so m_cells must be
    // rebuilt before every reload.
    m_tableModel = ZVBRFinancialTableCellView::setUpTable(
        m_tableView, [this] { return int(m_cells.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); });

    // A double-click takes the same path as the edit button, segment 2.
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { tableControlAction(2); });
    // The buttons are enabled only while a retainer is selected, and the handler hears every
    // change, including a change to none.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const auto selected = selectedRetainerPayment();
        m_removeButton->setEnabled(selected != nullptr);
        m_editButton->setEnabled(selected != nullptr);
        if (m_selectionHandler)
            m_selectionHandler(selected);
    });
    connect(m_addButton, &QToolButton::clicked, this, [this] { tableControlAction(0); });
    connect(m_removeButton, &QToolButton::clicked, this, [this] { tableControlAction(1); });
    connect(m_editButton, &QToolButton::clicked, this, [this] { tableControlAction(2); });

    refreshData();
    buildAddMenu();
}

void ZVBRRetainerPaymentTableViewController::viewWillAppear()
{
    // The list is read again each time the view appears, so changes made elsewhere show.
    refreshData();
}

QVariant ZVBRRetainerPaymentTableViewController::cellData(int row, int column, int role) const
{
    // Rows outside m_cells give an empty value instead of indexing past the list.
    if (row < 0 || row >= m_cells.size())
        return {};
    return m_cells[row].data(column, role);
}

std::shared_ptr<ZVBRRetainerPayment>
ZVBRRetainerPaymentTableViewController::selectedRetainerPayment() const
{
    // Before the view has loaded there is no table, so nothing counts as selected.
    if (!m_tableView)
        return nullptr;
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    // Only the first selected row counts, and a row beyond m_tableData yields nullptr.
    if (rows.isEmpty() || rows.first().row() >= m_tableData.size())
        return nullptr;
    return m_tableData[rows.first().row()];
}

void ZVBRRetainerPaymentTableViewController::selectRetainerPayment(
    const std::shared_ptr<ZVBRRetainerPayment> &retainer)
{
    // This makes sure m_tableView exists before it is used below.
    loadViewIfNeeded();
    int found = -1;
    // Matching is by retainerPaymentID, not by pointer, so a retainer reread as a new object by
    // refreshData is still found. A null retainer or an invalid ID matches nothing, and the
    // selection is cleared.
    const QVariant id = retainer ? retainer->retainerPaymentID() : QVariant();
    for (int i = 0; i < m_tableData.size() && id.isValid(); ++i) {
        if (m_tableData[i]->retainerPaymentID() == id) {
            found = i;
            break;
        }
    }
    if (found < 0)
        m_tableView->clearSelection();
    else
        m_tableView->selectRow(found);
    m_tableView->viewport()->update();
}

QString ZVBRRetainerPaymentTableViewController::balanceText(
    const QList<std::shared_ptr<ZVBRRetainerPayment>> &retainers)
{
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    QStringList codes;
    QList<Decimal> sums;
    for (const auto &retainer : retainers) {
        const QString code = retainer->currencyCode();
        // Sums are grouped by currency code in the order the codes are first met. For example, USD
        // 100, EUR 50 and USD 25 give codes [USD, EUR] and sums [125, 50].
        int index = int(codes.indexOf(code));
        if (index < 0) {
            codes.append(code);
            sums.append(Decimal());
            index = int(codes.size()) - 1;
        }
        sums[index] += retainer->unallocatedAmount();
    }
    // An empty list shows zero in the primary currency rather than an empty label.
    if (codes.isEmpty())
        return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(primary).stringFromNumber(
            Decimal());
    // The primary currency leads; the others keep the order they were met in.
    if (const int at = int(codes.indexOf(primary)); at > 0) {
        // An index of 0 is already first, and -1 means no retainer is in the primary currency, so
        // nothing moves. With primary EUR, the example above becomes [EUR, USD], and the text is
        // the EUR sum followed by " & " and the USD sum.
        codes.move(at, 0);
        sums.move(at, 0);
    }
    QString text;
    for (int i = 0; i < codes.size(); ++i) {
        const QString sum
            = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(codes[i]).stringFromNumber(
                sums[i]);
        text += i == 0 ? sum : QStringLiteral(" & %1").arg(sum);
    }
    return text;
}

void ZVBRRetainerPaymentTableViewController::refreshData()
{
    loadViewIfNeeded();
    // The selection is captured before m_tableData is replaced, because selectedRetainerPayment
    // indexes into that list.
    const auto selected = selectedRetainerPayment();
    m_tableData = ZVBRRetainerPayment::retainerPaymentsForObject(m_model);
    m_cells.clear();
    for (const auto &retainer : m_tableData) {
        ZVBRFinancialTableCellView cell;
        cell.configureForRetainerPayment(*retainer);
        m_cells.append(cell);
    }
    {
        // Signals are blocked so that the reload and the reselection do not call the handler in
        // the middle of the rebuild. The handler is called once below with the final selection.
        const QSignalBlocker quiet(m_tableView->selectionModel());
        m_tableModel->reload();
        selectRetainerPayment(selected);
    }
    const auto stillSelected = selectedRetainerPayment();
    m_removeButton->setEnabled(stillSelected != nullptr);
    m_editButton->setEnabled(stillSelected != nullptr);
    // The handler is called even when the selection is unchanged, so the right side is rebuilt on
    // every refresh.
    if (m_selectionHandler)
        m_selectionHandler(stillSelected);
    m_balanceLabel->setText(balanceText(m_tableData));
}

void ZVBRRetainerPaymentTableViewController::buildAddMenu()
{
    // Only a project or opportunity gets the menu. For any other model m_addMenu stays null, and
    // tableControlAction opens the editor directly.
    std::shared_ptr<GWProject> project = std::dynamic_pointer_cast<GWProject>(m_model);
    std::shared_ptr<GWOpportunity> opportunity = std::dynamic_pointer_cast<GWOpportunity>(m_model);
    if (!project && !opportunity)
        return;
    m_addMenu = new QMenu(m_addButton);
    QMenu *forParty = m_addMenu->addMenu(QStringLiteral("New retainer payment for"));
    // Organizations are listed first, then a separator, then contacts. Each action captures its
    // own party.
    const auto organizations = project ? project->organizations() : opportunity->organizations();
    const auto contacts = project ? project->contacts() : opportunity->contacts();
    for (const auto &organization : organizations)
        forParty->addAction(ZVBRHelper::dayliteImageNamed(QStringLiteral("DLSmallCompany")),
                            zvbrMenuItemTitle(organization->name()), this,
                            [this, organization] { showEditViewForContact(organization); });
    forParty->addSeparator();
    for (const auto &person : contacts)
        forParty->addAction(ZVBRHelper::dayliteImageNamed(QStringLiteral("DLSmallPerson")),
                            zvbrMenuItemTitle(person->name()), this,
                            [this, person] { showEditViewForContact(person); });
    m_addButton->setMenu(m_addMenu);
    m_addButton->setPopupMode(QToolButton::InstantPopup);
}

void ZVBRRetainerPaymentTableViewController::tableControlAction(int segment)
{
    switch (segment) {
    case 0:
        if (m_addMenu) {
            m_addButton->showMenu();
        } else if (std::dynamic_pointer_cast<GWContact>(m_model)
                   || std::dynamic_pointer_cast<GWOrganization>(m_model)) {
            runEditor(ZVBRRetainerPaymentEditViewController::initForContact(m_model, nullptr));
        }
        break;
    case 1:
        removeSelectedRetainerPayment();
        break;
    case 2:
        editSelectedRetainerPayment();
        break;
    default:
        break;
    }
}

void ZVBRRetainerPaymentTableViewController::showEditViewForContact(
    const std::shared_ptr<DLPObject> &contact)
{
    // The project comes from the model itself or from its objective. It may stay null, and the
    // editor then gets no project.
    std::shared_ptr<GWProject> project = std::dynamic_pointer_cast<GWProject>(m_model);
    if (!project) {
        if (auto objective = ZVBRObjective::objectiveForObject(m_model))
            project = objective->project();
    }
    runEditor(ZVBRRetainerPaymentEditViewController::initForContact(contact, project));
}

void ZVBRRetainerPaymentTableViewController::removeSelectedRetainerPayment()
{
    const auto retainer = selectedRetainerPayment();
    if (!retainer)
        return;
    // The payments drawn from the retainer go with it, so the question names them.
    const qsizetype drawn = retainer->payments().size();
    // For example, 1 drawn payment reads "the payment", and 3 read "the 3 payments".
    const QString consequence = drawn == 0
        ? QStringLiteral("The retainer is deleted. This cannot be undone.")
        : QStringLiteral(
              "The retainer and the %1 drawn from it (with their allocations) are deleted. "
              "This cannot be undone.")
              .arg(drawn == 1 ? QStringLiteral("payment")
                              : QStringLiteral("%1 payments").arg(drawn));
    const auto answer
        = zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Delete this retainer?"), consequence,
                                          {QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    // Only the first button, "Delete", goes on; any other answer leaves the retainer untouched.
    if (answer.buttonIndex() != 0)
        return;
    retainer->deleteRetainerPayment();
    // After the deletion the retainer is no longer listed, so the selection clears and the handler
    // receives nullptr.
    refreshData();
}

void ZVBRRetainerPaymentTableViewController::editSelectedRetainerPayment()
{
    if (const auto retainer = selectedRetainerPayment())
        runEditor(ZVBRRetainerPaymentEditViewController::initForRetainerPayment(retainer));
}

void ZVBRRetainerPaymentTableViewController::runEditor(
    const std::shared_ptr<ViewController> &controller)
{
    // A controller that is not a retainer editor, including a null one, is ignored.
    auto editor = std::dynamic_pointer_cast<ZVBRRetainerPaymentEditViewController>(controller);
    if (!editor)
        return;
    // The completion holds only a weak pointer, so it does not keep this table alive; if the table
    // is gone, the refresh is skipped. shared_from_this needs this controller to be held by a
    // shared_ptr.
    std::weak_ptr<ViewController> self = shared_from_this();
    auto dialog = ZVBRDialogController::create(editor);
    // Only a weak reference is kept, so openDialog returns null once the dialog has been released.
    m_openDialog = dialog;
    // The result is ignored: the amount check and the refresh run however the dialog closes.
    dialog->runWindow([self, editor](qint64) {
        // A retainer left without an amount is not kept.
        editor->checkRetainerPaymentAmount();
        if (auto me = self.lock())
            static_cast<ZVBRRetainerPaymentTableViewController *>(me.get())->refreshData();
    });
}
