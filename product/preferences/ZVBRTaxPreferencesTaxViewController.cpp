/*
 * Shows the active taxes in a table and acts on them. The model asks cellData for each cell, and
 * reload fetches the active taxes again when the view loads or appears and after each change. Add
 * opens one creation sheet at a time, remove makes the selected taxes inactive and stores each
 * one, and set default marks the first selected tax. The creation dialog is held only weakly, so
 * once it has finished the next add opens a new one.
 */
#include "ZVBRTaxPreferencesTaxViewController.h"

#include "Decimal.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRTax.h"
#include "ZVBRTaxEditDialogController.h"
#include "ZVBRTaxRateCreationDialogController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace {

// The order of the titles is the column order: column 0 is the name, columns 1 to 4 are the flags
// in the order of FlagIdentifiers, and column 5 is the rate.
const QStringList ColumnTitles
    = {QStringLiteral("Name"), QStringLiteral("Default"),   QStringLiteral("Compound"),
       QStringLiteral("Paid"), QStringLiteral("Collected"), QStringLiteral("Rate (%)")};
const QStringList FlagIdentifiers = {QStringLiteral("isDefault"), QStringLiteral("compoundTax"),
                                     QStringLiteral("isPaid"), QStringLiteral("isCollected")};
constexpr int RateColumn = 5;

} // namespace

ZVBRTaxPreferencesTaxViewController::ZVBRTaxPreferencesTaxViewController()
{
    zvbrInitFromNIB(*this);
    m_model = new ZVBRColumnTableModel(
        ColumnTitles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); }, this);
    m_model->setFirstNumberColumn(RateColumn);
}

ZVBRTaxPreferencesTaxViewController::~ZVBRTaxPreferencesTaxViewController()
{
    // The model is parented to this controller and goes with it, while the table is only tracked
    // by a QPointer and may outlive it, so the table lets go of the model first.
    if (m_tableView)
        m_tableView->setModel(nullptr);
}

QStringList ZVBRTaxPreferencesTaxViewController::flagColumnIdentifiers()
{
    return FlagIdentifiers;
}

QTableView *ZVBRTaxPreferencesTaxViewController::tableView()
{
    loadViewIfNeeded();
    return m_tableView;
}

void ZVBRTaxPreferencesTaxViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_tableView->setModel(m_model);
    zvbrShareColumnWidths(m_tableView, 0);
    connect(outlet<QAbstractButton>(QStringLiteral("tableControlAdd")), &QAbstractButton::clicked,
            this, [this] { tableControlAction(0); });
    connect(outlet<QAbstractButton>(QStringLiteral("tableControlRemove")),
            &QAbstractButton::clicked, this, [this] { tableControlAction(1); });
    connect(outlet<QAbstractButton>(QStringLiteral("setDefaultButton")), &QAbstractButton::clicked,
            this, [this] { setDefaultAction(); });
    reload();
}

void ZVBRTaxPreferencesTaxViewController::viewWillAppear()
{
    reload();
}

void ZVBRTaxPreferencesTaxViewController::reload()
{
    m_tableData = ZVBRTax::activeTaxes();
    m_model->reload();
}

QVariant ZVBRTaxPreferencesTaxViewController::cellData(int row, int column, int role) const
{
    const auto &tax = m_tableData.at(row);
    // Columns 1 to 4 map to flags 0 to 3, so column 3 gives flag 2, isPaid. Flag cells have no
    // display text: they show an icon, and "Yes" or "No" as tooltip and accessible text.
    const int flag = column - 1;
    if (flag >= 0 && flag < FlagIdentifiers.size()) {
        const bool on = flag == 0 ? tax->isDefault()
            : flag == 1           ? tax->compoundTax()
            : flag == 2           ? tax->isPaid()
                                  : tax->isCollected();
        if (role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(on ? QStyle::SP_DialogApplyButton
                                                          : QStyle::SP_DialogCancelButton);
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return on ? QStringLiteral("Yes") : QStringLiteral("No");
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    if (column == 0)
        return tax->name();
    if (column == RateColumn)
        return ZVBRTaxEditDialogController::percentText(tax->rateAsWholeNumber());
    return {};
}

QList<int> ZVBRTaxPreferencesTaxViewController::selectedRows() const
{
    QList<int> rows;
    if (!m_tableView)
        return rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows()) {
        // Rows at or past the end of m_tableData are left out so that at() in the callers cannot
        // run past the list; the rows come back sorted in ascending order.
        if (index.row() < m_tableData.size())
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ZVBRTaxPreferencesTaxViewController::tableControlAction(int segment)
{
    loadViewIfNeeded();
    if (segment == 0) {
        // A creation sheet that is still running is brought forward instead of a second one being
        // opened.
        if (const auto open = creationDialog()) {
            open->window()->raise();
            return;
        }
        auto dialog = std::make_shared<ZVBRTaxRateCreationDialogController>();
        m_creationDialog = dialog;
        // The completion handler holds only a guarded pointer, so if this controller is gone when
        // the sheet ends, nothing is reloaded.
        QPointer<ZVBRTaxPreferencesTaxViewController> self(this);
        dialog->runSheetInWindow(view()->window(), [self](qint64) {
            if (self)
                self->reload();
        });
    } else if (segment == 1) {
        const QList<int> rows = selectedRows();
        if (rows.isEmpty())
            return;
        QList<std::shared_ptr<ZVBRTax>> deactivated;
        {
            // Several taxes refused are told once.
            ZVBRRefusalTelling telling;
            for (int row : rows) {
                const auto &tax = m_tableData.at(row);
                tax->setActive(false);
                // Only the "active" key is stored, and only taxes whose save succeeds are
                // collected to be checked for documents that keep their rates.
                if (tax->saveKeys({QStringLiteral("active")}))
                    deactivated.append(tax);
                else
                    zvbrTellRefusedSave(QStringLiteral("%1 could not be removed.").arg(tax->name()));
            }
        }
        // The list is fetched again so that the removed taxes drop out of the table, and then
        // documents still using them are reported.
        reload();
        ZVBRTaxEditDialogController::tellDocumentsKeepingRates(deactivated);
    }
}

void ZVBRTaxPreferencesTaxViewController::setDefaultAction()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // With several rows selected, only the lowest one becomes the default, because the rows are
    // sorted. The model reloads even when the save is refused, so the Default column shows what
    // the taxes hold.
    if (!m_tableData.at(rows.first())->setAsDefaultTax())
        zvbrTellRefusedSave(QStringLiteral("The default tax could not be saved."));
    m_model->reload();
}

std::shared_ptr<ZVBRTaxRateCreationDialogController>
ZVBRTaxPreferencesTaxViewController::creationDialog() const
{
    const auto dialog = m_creationDialog.lock();
    // A dialog that is still held but no longer running counts as none, so add opens a fresh one.
    return dialog && dialog->isRunning() ? dialog : nullptr;
}
