#include "ZVBRRightsUsageProductGroupingPreferenceViewController.h"

#include "MCUserDefaults.h"
#include "TableView+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRHelper.h"
#include "ZVBRProductGrouping.h"

#include <QHeaderView>
#include <QTableView>

ZVBRRightsUsageProductGroupingPreferenceViewController::
    ZVBRRightsUsageProductGroupingPreferenceViewController()
{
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
        setGroupingChosen(row, value.toInt() == Qt::Checked);
        return true;
    });
}

ZVBRRightsUsageProductGroupingPreferenceViewController::
    ~ZVBRRightsUsageProductGroupingPreferenceViewController()
{
    if (m_tableView)
        m_tableView->setModel(nullptr);
    delete m_model;
}

QTableView *ZVBRRightsUsageProductGroupingPreferenceViewController::tableView()
{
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
    m_productGroupings = ZVBRProductGrouping::activeProductGroupings();
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    m_activeGroupingIDs = defaults
        ? defaults->arrayForKey(QString::fromLatin1(RightsUsageProductGroupingDataKey))
        : QVariantList();
    m_loaded = true;
    m_model->reload();
}

void ZVBRRightsUsageProductGroupingPreferenceViewController::viewDidDisappear()
{
    ZVBRAbstractPreferencePanel::viewDidDisappear();
    savePreferences();
}

void ZVBRRightsUsageProductGroupingPreferenceViewController::savePreferences()
{
    // Before the panel has read the stored IDs it holds none of its own to write.
    if (!m_loaded)
        return;
    if (MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults())
        defaults->setArray(m_activeGroupingIDs,
                           QString::fromLatin1(RightsUsageProductGroupingDataKey));
}

int ZVBRRightsUsageProductGroupingPreferenceViewController::indexOfID(qint64 id) const
{
    for (int i = 0; i < m_activeGroupingIDs.size(); ++i) {
        if (ZVBRConfigurationRecordStore::integerID(m_activeGroupingIDs.at(i)) == id)
            return i;
    }
    return -1;
}

bool ZVBRRightsUsageProductGroupingPreferenceViewController::isGroupingChosen(int row) const
{
    if (row < 0 || row >= m_productGroupings.size())
        return false;
    const auto id = m_productGroupings.at(row)->groupingID();
    return id && indexOfID(*id) >= 0;
}

void ZVBRRightsUsageProductGroupingPreferenceViewController::setGroupingChosen(int row, bool chosen)
{
    if (row < 0 || row >= m_productGroupings.size())
        return;
    const auto id = m_productGroupings.at(row)->groupingID();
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
    if (m_model)
        m_model->dataChanged(m_model->index(row, ActiveColumn), m_model->index(row, ActiveColumn));
}
