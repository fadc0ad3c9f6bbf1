/*
 * Shows the stored default product IDs as a read-only two-column table of products. Add opens a
 * product chooser and appends what it returns, Remove drops the selected rows, and savePreferences
 * writes the IDs back. viewWillAppear sets up the table once and calls loadData on every
 * appearance. loadData re-reads the settings into both m_preferenceData and m_readData and
 * resolves the IDs to products. The model pulls rows through numberOfRowsInTableView and
 * tableViewObjectValue, so each change to m_tableData is followed by m_model->reload().
 */
#include "ZVBRLumafenDefaultAdditionalItemsViewController.h"

#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRHelper.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductServiceSelectionDialogController.h"

#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace {
// Indexed by column: 0 reads "name" and 1 reads "idCode". Any other column gets an empty
// identifier from value(), which tableViewObjectValue answers with an empty QVariant.
const QStringList columnIdentifiers = {QStringLiteral("name"), QStringLiteral("idCode")};
} // namespace

ZVBRLumafenDefaultAdditionalItemsViewController::ZVBRLumafenDefaultAdditionalItemsViewController()
{
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("Product"), QStringLiteral("ID code")},
        [this] { return numberOfRowsInTableView(); },
        [this](int row, int column, int role) -> QVariant {
            // Only display text is supplied; every other role gets an empty value.
            if (role != Qt::DisplayRole)
                return {};
            return tableViewObjectValue(row, columnIdentifiers.value(column));
        },
        this);
}

ZVBRLumafenDefaultAdditionalItemsViewController::~ZVBRLumafenDefaultAdditionalItemsViewController()
{
    // The chooser's completion adds to this panel's list; it must not outlive it.
    if (const auto chooser = m_productChooser.lock())
        chooser->close();
}

QTableView *ZVBRLumafenDefaultAdditionalItemsViewController::tableView()
{
    // Loads the view first so that the outlet lookup finds the table.
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

std::shared_ptr<ZVBRProductServiceSelectionDialogController>
ZVBRLumafenDefaultAdditionalItemsViewController::productChooser() const
{
    // The chooser is held weakly. Once it is gone or has stopped running, this returns nullptr, so
    // the next Add opens a fresh chooser.
    const auto chooser = m_productChooser.lock();
    if (!chooser || !chooser->isRunning())
        return nullptr;
    return std::dynamic_pointer_cast<ZVBRProductServiceSelectionDialogController>(chooser);
}

void ZVBRLumafenDefaultAdditionalItemsViewController::viewWillAppear()
{
    // The model is installed on the first appearance only, so the Add and Remove buttons are
    // connected once; later appearances just reload the data.
    if (!tableView()->model()) {
        zvbrSetUpTable(tableView(), m_model, true, 0);
        // Rows change only through Add and Remove, never by editing cells.
        tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
        zvbrConnectTableControl(outlet<QToolButton>(QStringLiteral("tableControlAdd")),
                                outlet<QToolButton>(QStringLiteral("tableControlRemove")),
                                [this](int segment) { tableControlAction(segment); });
    }
    loadData();
}

void ZVBRLumafenDefaultAdditionalItemsViewController::loadData()
{
    // Each appearance replaces the table with the stored list. m_readData becomes the base that
    // the next save compares against.
    m_preferenceData = ZVBRLumafenHelper::lumafenPreferenceData();
    m_readData = m_preferenceData;
    m_tableData.clear();
    DLPObjectContext *context = ZVBRHelper::objectContext();
    const QVariantList ids
        = m_preferenceData.value(QString::fromLatin1(ZVBRLumafenHelper::DefaultProductIDsKey))
              .toList();
    for (const QVariant &id : ids) {
        // Products deleted since are skipped, and leave the stored list at the next save.
        if (const auto product = context
                ? std::dynamic_pointer_cast<GWProductService>(
                    context->objectForEntityNamed(QStringLiteral("ProductService"), id))
                : nullptr)
            m_tableData.append(product);
    }
    // Lets savePreferences write, now that m_readData holds what was read.
    m_loaded = true;
    m_model->reload();
}

QVariant ZVBRLumafenDefaultAdditionalItemsViewController::tableViewObjectValue(
    int row, const QString &identifier) const
{
    // Out-of-range rows and unknown columns (empty identifier) give an empty value.
    if (row < 0 || row >= m_tableData.size() || identifier.isEmpty())
        return {};
    return m_tableData.at(row)->valueForKey(identifier);
}

void ZVBRLumafenDefaultAdditionalItemsViewController::tableControlAction(int segment)
{
    view();
    if (segment == AddSegment) {
        // Add while a chooser is still open brings that chooser forward instead of opening a
        // second one.
        if (const auto open = productChooser()) {
            open->window()->raise();
            open->window()->activateWindow();
            return;
        }
        auto chooser = std::make_shared<ZVBRProductServiceSelectionDialogController>(
            nullptr, QString::fromLatin1(ChooserPredicate));
        m_productChooser = chooser;
        // The completion captures a QPointer and a weak_ptr, so it keeps neither the panel nor the
        // chooser alive. A result of 0 appends nothing.
        QPointer<ZVBRLumafenDefaultAdditionalItemsViewController> self(this);
        std::weak_ptr<ZVBRProductServiceSelectionDialogController> weakChooser = chooser;
        chooser->runSheetInWindow(nullptr, [self, weakChooser](qint64 result) {
            const auto closed = weakChooser.lock();
            if (!self || !closed || result == 0)
                return;
            // The chosen products go after the existing rows; products already in the list are not
            // filtered out.
            self->m_tableData.append(closed->selectedProducts());
            self->m_model->reload();
        });
    } else if (segment == RemoveSegment) {
        QList<int> rows = zvbrSelectedRows(tableView());
        if (rows.isEmpty())
            return;
        // Rows are removed from the highest index down so that earlier removals don't shift the
        // rest. For example, with rows 1 and 3 selected in a five-row list, row 3 goes first and
        // then row 1; in ascending order, the second removal would hit what was row 4.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            if (row < m_tableData.size())
                m_tableData.removeAt(row);
        }
        tableView()->clearSelection();
        m_model->reload();
    }
}

void ZVBRLumafenDefaultAdditionalItemsViewController::savePreferences()
{
    // A panel that was never shown has read nothing, and writes nothing back.
    if (!m_loaded)
        return;
    // IDs are written in table order, one productServiceID per row.
    QVariantList ids;
    for (const auto &product : m_tableData)
        ids.append(product->productServiceID());
    m_preferenceData.insert(QString::fromLatin1(ZVBRLumafenHelper::DefaultProductIDsKey), ids);
    // The other settings, and a list another user saved while this one was unchanged here,
    // stay as stored now.
    const bool stored = ZVBRLumafenHelper::saveLumafenPreferenceData(m_preferenceData, m_readData);
    tellWhetherSaved(stored, ids, QStringLiteral("The default additional items could not be saved."));
    // On success the helper has set m_readData to the dictionary as now stored, including keys
    // other users changed. Copying it here makes the panel hold that merged state and makes the
    // next save a comparison against it.
    if (stored)
        m_preferenceData = m_readData;
}
