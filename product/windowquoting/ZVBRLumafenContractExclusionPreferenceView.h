#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <QStringList>
#include <memory>

class QTableView;
class ZVBRColumnTableModel;
class ZVBRLumafenContractExclusion;
class ZVBRProductGrouping;

// "Contract Exclusions": the active exclusions by name, each mapped to the product grouping
// whose products, once quoted, lift it from a job's contract. Names and groupings are edited
// in the table; Add makes "New Exclusion", Remove retires the selected one (it stays stored,
// inactive). Every change is saved at once and the list is read again.
class ZVBRLumafenContractExclusionPreferenceView : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *NewExclusionName = "New Exclusion";
    static constexpr const char *NoGroupingTitle = "None";
    static constexpr int FirstGroupingIndex = 2;
    enum Segment { AddSegment = 0, RemoveSegment = 1 };

    ZVBRLumafenContractExclusionPreferenceView();
    ~ZVBRLumafenContractExclusionPreferenceView() override;

    const QList<std::shared_ptr<ZVBRLumafenContractExclusion>> &tableData() const
    {
        return m_tableData;
    }
    const QList<std::shared_ptr<ZVBRProductGrouping>> &productGroupings() const
    {
        return m_productGroupings;
    }
    QTableView *tableView();
    // The grouping column's pop-up: "None", a separator (an empty title), the groupings.
    QStringList groupingPopUpTitles() const;

    int numberOfRowsInTableView() const { return int(m_tableData.size()); }
    // "name": the name; "mappedGrouping": the pop-up index of the exclusion's grouping (0 when
    // it has none or its grouping is no longer active); nothing for other columns.
    QVariant tableViewObjectValue(int row, const QString &identifier) const;
    // "name" renames; "mappedGrouping" maps to the grouping at that pop-up index (below 2
    // clears the grouping). The exclusion is saved and the list read again.
    void tableViewSetObjectValue(const QVariant &value, const QString &identifier, int row);

    void tableControlAction(int segment);

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    void reloadTableData();
    void tellRefusedWrite();

    QList<std::shared_ptr<ZVBRLumafenContractExclusion>> m_tableData;
    QList<std::shared_ptr<ZVBRProductGrouping>> m_productGroupings;
    ZVBRColumnTableModel *m_model = nullptr;
};
