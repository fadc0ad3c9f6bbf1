/*
 * Shows the active product groupings with a tick for each grouping whose ID is in a user-defaults
 * array shared with other users. Ticks edit a local copy of the IDs and record each grouping's
 * latest choice in m_changes. When the panel disappears, savePreferences merges only those choices
 * into the array as currently stored, in one update, and keeps the merged result. viewDidAppear
 * must run first: until then m_loaded is false and nothing is written.
 */
#include "ZVBRRightsUsageProductGroupingPreferenceViewController.h"

#include "Logging.h"
#include "MCUserDefaults.h"
#include "TableView+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRHelper.h"
#include "ZVBRProductGrouping.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

ZVBRRightsUsageProductGroupingPreferenceViewController::
    ZVBRRightsUsageProductGroupingPreferenceViewController()
{
    // The model has no parent. The panel owns it and deletes it in the destructor.
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("Applicable"), QStringLiteral("Product Grouping")},
        [this] { return int(m_productGroupings.size()); },
        [this](int row, int column, int role) -> QVariant {
            if (column == ActiveColumn) {
                if (role == Qt::CheckStateRole)
                    return isGroupingChosen(row) ? Qt::Checked : Qt::Unchecked;
                return {};
            }
            if (role == Qt::DisplayRole)
                return m_productGroupings.at(row)->name();
            return {};
        });
    m_model->setCheckableColumn(ActiveColumn);
    m_model->setSetData([this](int row, int column, const QVariant &value, int role) {
        if (column != ActiveColumn || role != Qt::CheckStateRole)
            return false;
        // Only Qt::Checked counts as chosen. Any other state unticks.
        setGroupingChosen(row, value.toInt() == Qt::Checked);
        return true;
    });
}

ZVBRRightsUsageProductGroupingPreferenceViewController::
    ~ZVBRRightsUsageProductGroupingPreferenceViewController()
{
    // The view is detached first, so it is not left pointing at the deleted model.
    if (m_tableView)
        m_tableView->setModel(nullptr);
    delete m_model;
}

QTableView *ZVBRRightsUsageProductGroupingPreferenceViewController::tableView()
{
    // Loads the view so viewDidLoad has set the outlet.
    loadViewIfNeeded();
    return m_tableView;
}

void ZVBRRightsUsageProductGroupingPreferenceViewController::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_tableView->setModel(m_model);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    zvbrShareColumnWidths(m_tableView);
}

void ZVBRRightsUsageProductGroupingPreferenceViewController::viewDidAppear()
{
    ZVBRAbstractPreferencePanel::viewDidAppear();
    // Groupings and stored IDs are read again at every appearance, and pending changes are reset,
    // so the ticks reflect the store at that moment.
    m_productGroupings = ZVBRProductGrouping::activeProductGroupings();
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // Without user defaults the list is empty and nothing is ticked.
    m_activeGroupingIDs = defaults
        ? defaults->arrayForKey(QString::fromLatin1(RightsUsageProductGroupingDataKey))
        : QVariantList();
    m_changes.clear();
    m_loaded = true;
    m_model->reload();
}

void ZVBRRightsUsageProductGroupingPreferenceViewController::viewDidDisappear()
{
    ZVBRAbstractPreferencePanel::viewDidDisappear();
    // Leaving the panel writes the changes.
    savePreferences();
}

void ZVBRRightsUsageProductGroupingPreferenceViewController::savePreferences()
{
    // Before the panel has read the stored IDs it holds none of its own to write.
    if (!m_loaded || m_changes.isEmpty())
        return;
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!defaults)
        return;
    // Other users share the array: only this user's changes go over it as stored now.
    QVariantList written;
    // The function receives the array as stored now, and its result is stored. For example, if the
    // store holds [3, 5] and this user unticked 5 and ticked 7, the result is [3, 7], and a 9
    // added by someone else meanwhile is kept.
    const bool stored = defaults->updateObjectForKey(
        QString::fromLatin1(RightsUsageProductGroupingDataKey), [&](const QVariant &current) {
            written = current.toList();
            for (const auto &[id, chosen] : std::as_const(m_changes)) {
                if (chosen) {
                    // Appended only when absent, so a repeated save adds no duplicate.
                    if (indexOfID(written, id) < 0)
                        written.append(id);
                } else {
                    // Searches again after each removal until no copy is left.
                    for (int i = indexOfID(written, id); i >= 0; i = indexOfID(written, id))
                        written.removeAt(i);
                }
            }
            return QVariant(written);
        });
    // Each pending change goes to tellWhetherSaved with the outcome, keyed by its ID as text.
    QVariantMap refused;
    for (const auto &[id, chosen] : std::as_const(m_changes))
        refused.insert(QString::number(id), chosen);
    tellWhetherSaved(stored, refused, QStringLiteral("The rights-usage product groupings could not be saved."));
    // On failure m_changes is kept and the local IDs are not replaced.
    if (!stored) {
        HLOG(QStringLiteral("The BUR applicable product groupings were not saved: %1")
                 .arg(defaults->lastError()));
        return;
    }
    m_changes.clear();
    // The local list takes the merged array, including entries made by other users.
    m_activeGroupingIDs = written;
}

int ZVBRRightsUsageProductGroupingPreferenceViewController::indexOfID(qint64 id) const
{
    return indexOfID(m_activeGroupingIDs, id);
}

int ZVBRRightsUsageProductGroupingPreferenceViewController::indexOfID(const QVariantList &ids,
                                                                      qint64 id)
{
    // Returns the first matching position, or -1 when the ID is absent.
    for (int i = 0; i < ids.size(); ++i) {
        if (ZVBRConfigurationRecordStore::integerID(ids.at(i)) == id)
            return i;
    }
    return -1;
}

bool ZVBRRightsUsageProductGroupingPreferenceViewController::isGroupingChosen(int row) const
{
    if (row < 0 || row >= m_productGroupings.size())
        return false;
    // A grouping without an ID is never ticked.
    const auto id = m_productGroupings.at(row)->groupingID();
    return id && indexOfID(*id) >= 0;
}

void ZVBRRightsUsageProductGroupingPreferenceViewController::setGroupingChosen(int row, bool chosen)
{
    if (row < 0 || row >= m_productGroupings.size())
        return;
    const auto id = m_productGroupings.at(row)->groupingID();
    // Ticking a grouping without an ID changes nothing and records nothing.
    if (!id)
        return;
    if (chosen) {
        if (indexOfID(*id) < 0)
            m_activeGroupingIDs.append(*id);
    } else {
        // Every copy goes, so a grouping once stored twice is not left ticked.
        for (int i = indexOfID(*id); i >= 0; i = indexOfID(*id))
            m_activeGroupingIDs.removeAt(i);
    }
    // Each ID keeps one entry holding the latest choice. Ticking then unticking 7 leaves {7,
    // false}, which savePreferences applies as a removal.
    auto change = std::find_if(m_changes.begin(), m_changes.end(),
                               [&](const auto &each) { return each.first == *id; });
    if (change != m_changes.end())
        change->second = chosen;
    else
        m_changes.append({*id, chosen});
    // Repaints only the tick cell of the changed row.
    if (m_model)
        m_model->dataChanged(m_model->index(row, ActiveColumn), m_model->index(row, ActiveColumn));
}
