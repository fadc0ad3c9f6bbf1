#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <QPointer>
#include <QVariantList>
#include <memory>
#include <utility>

class QTableView;
class ZVBRColumnTableModel;
class ZVBRProductGrouping;

// The "BUR Applicable Product Groupings" panel: ticks the product groupings whose lines
// carry base-usage-rate fees of the rights-usage plug-in. The chosen grouping IDs are kept
// as one array in the database user defaults, written when the panel goes away.
class ZVBRRightsUsageProductGroupingPreferenceViewController : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *RightsUsageProductGroupingDataKey
        = "ZVBRRightsUsageProductGroupingData";
    static constexpr int ActiveColumn = 0;
    static constexpr int NameColumn = 1;

    ZVBRRightsUsageProductGroupingPreferenceViewController();
    ~ZVBRRightsUsageProductGroupingPreferenceViewController() override;

    static QString preferencePanelTitle()
    {
        return QStringLiteral("BUR Applicable Product Groupings");
    }

    const QList<std::shared_ptr<ZVBRProductGrouping>> &productGroupings() const
    {
        return m_productGroupings;
    }
    // The chosen IDs as they will be stored (IDs of groupings no longer active included).
    const QVariantList &activeGroupingIDs() const { return m_activeGroupingIDs; }
    QTableView *tableView();

    bool isGroupingChosen(int row) const;
    // Ticks or unticks the row's grouping; nothing is written yet.
    void setGroupingChosen(int row, bool chosen);

    // Writes what this user ticked and unticked over the array as stored now, so what
    // another user chose meanwhile stays; nothing when nothing was changed here.
    void savePreferences() override;

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

private:
    int indexOfID(qint64 id) const;
    static int indexOfID(const QVariantList &ids, qint64 id);

    QList<std::shared_ptr<ZVBRProductGrouping>> m_productGroupings;
    QVariantList m_activeGroupingIDs;
    // This user's ticks (true) and unticks (false) since the array was read, in order.
    QList<std::pair<qint64, bool>> m_changes;
    bool m_loaded = false;
    ZVBRColumnTableModel *m_model = nullptr;
    QPointer<QTableView> m_tableView;
};
