/*
 * Lists the active installation systems in a two-column table (name, kind) and lets the user add,
 * edit and retire them. The table model pulls its row count and cells from m_tableData through
 * tableViewObjectValue, and reloadTableData fetches the active systems again and resets the model.
 * The Add, Remove and Edit buttons and a double click all go through tableControlAction, which
 * either opens the edit dialog through runEditor or marks the selected records inactive and saves
 * them. The dialog is held only weakly, and the destructor closes it if it is still open.
 */
#include "ZVBRLumafenInstallationSystemSummaryViewController.h"

#include "Alert+ZVBR.h"

#include "ZVBRBidrellDialogController.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRLumafenInstallationSystem.h"
#include "ZVBRLumafenInstallationSystemEditViewController.h"
#include "ZVBRProductEditFields.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

namespace {
// Column order matches the headers "Name" and "Type"; a column index past the end gives an empty
// identifier, so the cell shows nothing.
const QStringList columnIdentifiers = {QStringLiteral("name"), QStringLiteral("typeDisplayString")};
} // namespace

ZVBRLumafenInstallationSystemSummaryViewController::
    ZVBRLumafenInstallationSystemSummaryViewController()
{
    // The lambdas read m_tableData on each call, which stays empty until viewDidLoad reloads it,
    // so the table shows no rows before then.
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("Name"), QStringLiteral("Type")},
        [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return {};
            return tableViewObjectValue(row, columnIdentifiers.value(column));
        },
        this);
}

ZVBRLumafenInstallationSystemSummaryViewController::
    ~ZVBRLumafenInstallationSystemSummaryViewController()
{
    // The editor saves into records this panel lists; it must not outlive it.
    if (const auto dialog = m_editorDialog.lock())
        dialog->close();
}

QTableView *ZVBRLumafenInstallationSystemSummaryViewController::tableView()
{
    // The view is loaded first so that the outlet exists when a caller asks before the panel is
    // shown.
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

void ZVBRLumafenInstallationSystemSummaryViewController::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    auto *table = outlet<QTableView>(QStringLiteral("tableView"));
    zvbrSetUpTable(table, m_model, true, 0);
    // In-place editing is off, so a double click opens the editor instead of starting an edit in
    // the cell.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(table, &QTableView::doubleClicked, this, [this] { tableControlAction(EditSegment); });
    zvbrConnectTableControl(outlet<QToolButton>(QStringLiteral("tableControlAdd")),
                            outlet<QToolButton>(QStringLiteral("tableControlRemove")),
                            [this](int segment) { tableControlAction(segment); });
    connect(outlet<QToolButton>(QStringLiteral("tableControlEdit")), &QToolButton::clicked, this,
            [this] { tableControlAction(EditSegment); });
    reloadTableData();
}

QVariant ZVBRLumafenInstallationSystemSummaryViewController::tableViewObjectValue(
    int row, const QString &identifier) const
{
    if (row < 0 || row >= m_tableData.size())
        return {};
    const auto &record = m_tableData.at(row);
    if (identifier == QLatin1String("name"))
        return record->name();
    if (identifier == QLatin1String("typeDisplayString"))
        return record->typeDisplayString();
    // "typeCode" is not one of the table's columns; only a caller passing it directly gets this
    // value.
    if (identifier == QLatin1String("typeCode"))
        return record->typeCode();
    return {};
}

void ZVBRLumafenInstallationSystemSummaryViewController::reloadTableData()
{
    m_tableData = ZVBRLumafenInstallationSystem::activeInstallationSystems();
    m_model->reload();
}

void ZVBRLumafenInstallationSystemSummaryViewController::tableControlAction(int segment)
{
    // The view is loaded so that the selection can be read even before the panel has been shown.
    view();
    const QList<int> rows = zvbrSelectedRows(tableView());
    switch (segment) {
    case AddSegment:
        runEditor(nullptr);
        break;
    case RemoveSegment:
        if (rows.isEmpty())
            return;
    {
        bool saved = true;
        for (int row : rows) {
            // A selected row past the end of the list is skipped.
            if (row < m_tableData.size()) {
                m_tableData.at(row)->setActive(false);
                // saveChanges is called before the && so every selected record is still saved
                // after an earlier one fails; e.g. rows {2, 5} with row 2 refused leave saved
                // false, and row 5 is saved anyway.
                saved = m_tableData.at(row)->saveChanges() && saved;
            }
        }
        tableView()->clearSelection();
        // The list is read again as stored: a system the database would not retire stays.
        reloadTableData();
        if (!saved)
            zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The change could not be saved.")));
        break;
    }
    case EditSegment:
        // With several rows selected, Edit opens only the first one.
        if (rows.isEmpty() || rows.first() >= m_tableData.size())
            return;
        runEditor(m_tableData.at(rows.first()));
        break;
    default:
        break;
    }
}

void ZVBRLumafenInstallationSystemSummaryViewController::runEditor(
    const std::shared_ptr<ZVBRLumafenInstallationSystem> &installationSystem)
{
    auto editor = ZVBRLumafenInstallationSystemEditViewController::initForInstallationSystem(
        installationSystem);
    auto dialog = std::make_shared<ZVBRBidrellDialogController>(editor);
    m_editorDialog = dialog;
    QPointer<ZVBRLumafenInstallationSystemSummaryViewController> self(this);
    // A new system is stored before the editor shows, so the list shows it however the
    // editor is closed.
    const bool isNew = !installationSystem;
    dialog->runSheetInWindow(nullptr, [self, isNew](qint64 result) {
        // self is null once the panel is gone, so nothing is reloaded then. A result of 0 on an
        // existing record leaves the list as it is.
        if (self && (result != 0 || isNew))
            self->reloadTableData();
    });
}
