/*
 * Lists the active users sorted by their contact's name and, for the selected row, shows a
 * ZVBRUserRestrictionsDetailsViewController in the container view. The model is built in the
 * constructor with lambdas over m_tableData, so viewDidLoad fills and sorts that list and then
 * calls reload. Selecting a row puts a new details controller into the container; losing the
 * selection empties it. The destructor detaches the details controller from the container.
 */
#include "ZVBRUserRestrictionsPreferencePanel.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWUser.h"
#include "TableView+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRContainerView.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRUserRestrictionsDetailsViewController.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

namespace {
// The name of the user's person: what the list shows and sorts by.
QString contactName(const GWUser &user)
{
    const auto contact = user.contact();
    // A user without a contact gets an empty name, shown as a blank row.
    return contact ? contact->name() : QString();
}
} // namespace

ZVBRUserRestrictionsPreferencePanel::ZVBRUserRestrictionsPreferencePanel()
{
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("User")}, [this] { return int(m_tableData.size()); },
        [this](int row, int, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return {};
            return contactName(*m_tableData[row]);
        },
        this);
}

ZVBRUserRestrictionsPreferencePanel::~ZVBRUserRestrictionsPreferencePanel()
{
    // The details view belongs to its controller, not to the container.
    if (ZVBRContainerView *container = isViewLoaded()
            ? optionalOutlet<ZVBRContainerView>(QStringLiteral("containerView"))
            : nullptr)
        container->setContentViewController(nullptr);
}

QTableView *ZVBRUserRestrictionsPreferencePanel::tableView()
{
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

ZVBRContainerView *ZVBRUserRestrictionsPreferencePanel::containerView()
{
    view();
    return outlet<ZVBRContainerView>(QStringLiteral("containerView"));
}

void ZVBRUserRestrictionsPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    // Cleared first, so without an object context the list is empty rather than holding users from
    // an earlier load.
    m_tableData.clear();
    if (DLPObjectContext *context = ZVBRLocalHelper::objectContext())
        m_tableData
            = context->objects<GWUser>(QStringLiteral("User"), QStringLiteral("active == 1"));
    // stable_sort keeps users with equal names in the order the context returned them.
    std::stable_sort(m_tableData.begin(), m_tableData.end(), [](const auto &a, const auto &b) {
        return contactName(*a).localeAwareCompare(contactName(*b)) < 0;
    });
    QTableView *table = tableView();
    table->setModel(m_model);
    zvbrShareColumnWidths(table);
    // The model was attached with the list filled only now, so reload makes the view take the new
    // rows.
    m_model->reload();
    // Connected after setModel, which is what gives the table the selection model used here.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVBRUserRestrictionsPreferencePanel::tableViewSelectionDidChange);
}

void ZVBRUserRestrictionsPreferencePanel::tableViewSelectionDidChange()
{
    const QModelIndexList rows = tableView()->selectionModel()->selectedRows();
    ZVBRContainerView *container = containerView();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (row < 0 || row >= m_tableData.size()) {
        // No row, or a row past the list, empties the container instead of leaving an earlier
        // user's rights on show.
        container->clearContentProtectingHeight(true, true);
        return;
    }
    container->setContentViewController(
        ZVBRUserRestrictionsDetailsViewController::initWithUser(m_tableData[row]));
}
