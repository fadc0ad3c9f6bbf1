/*
 * Lists the active users from the object context in a one-column table and puts a rates view for
 * the selected user into the container view on the right. viewDidLoad fetches the users and builds
 * a model whose row count and display text read m_tableData through lambdas. It sets up single-row
 * selection without editing and sends selection changes to tableViewSelectionDidChange. When any
 * user exists the first row is selected at load, so the right side starts filled;
 * ratesViewController reads back whichever controller the container holds.
 */
#include "ZVBRTimedActivityRatesPreferencePanel.h"

#include "DLPObjectContext.h"
#include "GWUser.h"
#include "TableView+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRContainerView.h"
#include "ZVBRHelper.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRUserTimedActivityRatesViewController.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

ZVBRTimedActivityRatesPreferencePanel::ZVBRTimedActivityRatesPreferencePanel()
{
    zvbrRegisterInterfaceKitWidgets();
}

ZVBRTimedActivityRatesPreferencePanel::~ZVBRTimedActivityRatesPreferencePanel() = default;

QTableView *ZVBRTimedActivityRatesPreferencePanel::tableView()
{
    // view() loads the form first, so the outlet exists even when this is called before
    // viewDidLoad.
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

ZVBRContainerView *ZVBRTimedActivityRatesPreferencePanel::containerView()
{
    view();
    return outlet<ZVBRContainerView>(QStringLiteral("containerView"));
}

std::shared_ptr<ZVBRUserTimedActivityRatesViewController>
ZVBRTimedActivityRatesPreferencePanel::ratesViewController() const
{
    auto *self = const_cast<ZVBRTimedActivityRatesPreferencePanel *>(this);
    // A const query never loads the view; before loading there is no rates controller to return.
    if (!self->isViewLoaded())
        return nullptr;
    // The cast gives nullptr when the container holds no controller or one of another type.
    return std::dynamic_pointer_cast<ZVBRUserTimedActivityRatesViewController>(
        self->containerView()->contentViewController());
}

void ZVBRTimedActivityRatesPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    // Without an object context the list stays empty and no row gets selected.
    if (DLPObjectContext *context = ZVBRHelper::objectContext())
        m_tableData
            = context->objects<GWUser>(QStringLiteral("User"), QStringLiteral("active == 1"));
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("User")}, [this] { return int(m_tableData.size()); },
        [this](int row, int, int role) -> QVariant {
            // Only display text is given, and rows past the end of the list answer with an empty
            // value.
            if (role != Qt::DisplayRole || row >= m_tableData.size())
                return {};
            return m_tableData.at(row)->name();
        },
        this);
    QTableView *table = tableView();
    table->setModel(m_model);
    table->verticalHeader()->hide();
    zvbrShareColumnWidths(table);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // selectRow emits selectionChanged, so the connection above must already exist for the first
    // user's rates to appear.
    if (!m_tableData.isEmpty())
        selectRow(0);
}

void ZVBRTimedActivityRatesPreferencePanel::selectRow(int row)
{
    tableView()->selectRow(row);
}

void ZVBRTimedActivityRatesPreferencePanel::tableViewSelectionDidChange()
{
    const QModelIndexList rows = tableView()->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    // A stale row past the list leaves the container's current content in place.
    if (row < 0 || row >= m_tableData.size())
        return;
    containerView()->setContentViewController(
        ZVBRUserTimedActivityRatesViewController::initForUser(m_tableData.at(row)));
}
