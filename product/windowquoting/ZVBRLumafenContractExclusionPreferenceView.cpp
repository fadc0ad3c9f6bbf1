/*
 * Runs a preference panel that lists the active contract exclusions in a two-column table: each
 * exclusion's name, and a pop-up for the product grouping that lifts it. The model reads cells
 * through tableViewObjectValue and writes edits through tableViewSetObjectValue, which saves each
 * change and rereads the list. The pop-up's entries come from m_productGroupings, which is reread
 * when the panel appears. The grouping column therefore holds a pop-up index, which both
 * directions translate to or from a grouping ID.
 */
#include "ZVBRLumafenContractExclusionPreferenceView.h"

#include "Alert+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRConfigurationRecordEdit.h"
#include "ZVBRLumafenContractExclusion.h"
#include "ZVBRMappingPopUpDelegate.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductGrouping.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

namespace {
const QString NameColumn = QStringLiteral("name");
const QString MappedGroupingColumn = QStringLiteral("mappedGrouping");
const QStringList columnIdentifiers = {NameColumn, MappedGroupingColumn};
} // namespace

ZVBRLumafenContractExclusionPreferenceView::ZVBRLumafenContractExclusionPreferenceView()
{
    m_model = new ZVBRColumnTableModel(
        {QStringLiteral("Exclusion"), QStringLiteral("Unless the job quotes")},
        [this] { return numberOfRowsInTableView(); },
        [this](int row, int column, int role) -> QVariant {
            // EditRole hands the editor the raw value, which for the grouping column is the pop-up
            // index. DisplayRole turns that index into its title, and an index past the titles
            // shows an empty string.
            const QString identifier = columnIdentifiers.value(column);
            const QVariant value = tableViewObjectValue(row, identifier);
            if (role == Qt::EditRole)
                return value;
            if (role != Qt::DisplayRole)
                return {};
            if (identifier == MappedGroupingColumn)
                return groupingPopUpTitles().value(value.toInt());
            return value;
        },
        this);
    m_model->setEditableColumn(0);
    m_model->setEditableColumn(1);
    // The model counts every edit as accepted; a refused save is reported by
    // tableViewSetObjectValue and undone by its reload.
    m_model->setSetData([this](int row, int column, const QVariant &value, int) {
        tableViewSetObjectValue(value, columnIdentifiers.value(column), row);
        return true;
    });
}

ZVBRLumafenContractExclusionPreferenceView::~ZVBRLumafenContractExclusionPreferenceView()
{
    // A cell still being edited is stored while the panel is whole; its editor must not write
    // into the rows as they go (the view goes after them).
    if (isViewLoaded()) {
        if (auto *table = viewIfLoaded()->findChild<QTableView *>(QStringLiteral("tableView")))
            table->setCurrentIndex(QModelIndex());
    }
    // Emptying the setter drops the lambda that captures this, so no edit committed during
    // teardown reaches the panel as it is destroyed.
    m_model->setSetData({});
}

QTableView *ZVBRLumafenContractExclusionPreferenceView::tableView()
{
    // Loads the view first, so the outlet exists even before the panel has been shown.
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

void ZVBRLumafenContractExclusionPreferenceView::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    auto *table = outlet<QTableView>(QStringLiteral("tableView"));
    zvbrSetUpTable(table, m_model, false, 0);
    // The titles are asked for on each use, so the pop-up follows m_productGroupings whenever
    // viewDidAppear rereads it.
    table->setItemDelegateForColumn(1, new ZVBRMappingPopUpDelegate([this] { return groupingPopUpTitles(); }, table));
    zvbrConnectTableControl(outlet<QToolButton>(QStringLiteral("tableControlAdd")),
                            outlet<QToolButton>(QStringLiteral("tableControlRemove")),
                            [this](int segment) { tableControlAction(segment); });
}

void ZVBRLumafenContractExclusionPreferenceView::viewDidAppear()
{
    ZVBRAbstractPreferencePanel::viewDidAppear();
    // The groupings are reread before the rows, because the rows' grouping indexes are worked out
    // against this list.
    m_productGroupings = ZVBRProductGrouping::activeProductGroupings();
    reloadTableData();
}

QStringList ZVBRLumafenContractExclusionPreferenceView::groupingPopUpTitles() const
{
    // Index 0 is the no-grouping entry and index 1 an empty title; the groupings follow in
    // m_productGroupings order.
    QStringList titles {QString::fromLatin1(NoGroupingTitle), QString()};
    for (const auto &grouping : m_productGroupings)
        titles.append(grouping->name());
    return titles;
}

QVariant
ZVBRLumafenContractExclusionPreferenceView::tableViewObjectValue(int row,
                                                                 const QString &identifier) const
{
    if (row < 0 || row >= m_tableData.size())
        return {};
    const auto &exclusion = m_tableData.at(row);
    if (identifier == NameColumn)
        return exclusion->name();
    if (identifier == MappedGroupingColumn) {
        const std::optional<qint64> groupingID = exclusion->productGroupingID();
        // Index 0 also covers a stored ID whose grouping is no longer active, since only active
        // groupings are listed. For example, with groupings whose IDs are 7 and 9, a stored 9
        // gives FirstGroupingIndex + 1.
        int index = 0;
        if (groupingID) {
            for (int i = 0; i < m_productGroupings.size(); ++i) {
                if (m_productGroupings.at(i)->groupingID() == groupingID)
                    index = FirstGroupingIndex + i;
            }
        }
        return index;
    }
    return {};
}

void ZVBRLumafenContractExclusionPreferenceView::tableViewSetObjectValue(const QVariant &value,
                                                                         const QString &identifier,
                                                                         int row)
{
    if (row < 0 || row >= m_tableData.size())
        return;
    const auto exclusion = m_tableData.at(row);
    // The data from before the edit is kept so that the save can tell which keys this edit
    // changed.
    const QVariantMap before = exclusion->objectData();
    if (identifier == NameColumn) {
        exclusion->setName(value.toString());
    } else if (identifier == MappedGroupingColumn) {
        // A pop-up index below FirstGroupingIndex, or past the end of the list, clears the
        // grouping.
        const int grouping = value.toInt() - FirstGroupingIndex;
        if (grouping >= 0 && grouping < m_productGroupings.size())
            exclusion->setProductGrouping(m_productGroupings.at(grouping));
        else
            exclusion->setProductGroupingID(std::nullopt);
    } else {
        return;
    }
    // Only the cell this user edited goes over the exclusion as stored now.
    const bool saved = zvbrSaveEditedKeys(*exclusion, before);
    // The reload runs whether or not the save worked, so the table shows what is stored before any
    // alert appears.
    reloadTableData();
    if (!saved)
        tellRefusedWrite();
}

// The list has been read again: it shows what is stored.
void ZVBRLumafenContractExclusionPreferenceView::tellRefusedWrite()
{
    zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The change could not be saved.")));
}

void ZVBRLumafenContractExclusionPreferenceView::tableControlAction(int segment)
{
    view();
    bool saved = true;
    if (segment == AddSegment) {
        // A new record has no ID; saveChanges assigns the next one.
        auto exclusion = std::make_shared<ZVBRLumafenContractExclusion>();
        exclusion->setName(QString::fromLatin1(NewExclusionName));
        exclusion->setActive(true);
        saved = exclusion->saveChanges();
    } else if (segment == RemoveSegment) {
        const QList<int> rows = zvbrSelectedRows(tableView());
        // Only the first selected row is removed, and the record is deactivated rather than
        // deleted.
        if (!rows.isEmpty() && rows.first() < m_tableData.size()) {
            m_tableData.at(rows.first())->setActive(false);
            // Only the flag, over the exclusion as stored now.
            saved = m_tableData.at(rows.first())->saveKeys({QStringLiteral("active")});
            tableView()->clearSelection();
        }
    }
    reloadTableData();
    if (!saved)
        tellRefusedWrite();
}

void ZVBRLumafenContractExclusionPreferenceView::reloadTableData()
{
    // Each reload replaces the old records with fresh ones, so the copies from before are never
    // edited again.
    m_tableData = ZVBRLumafenContractExclusion::activeExclusions();
    m_model->reload();
}
