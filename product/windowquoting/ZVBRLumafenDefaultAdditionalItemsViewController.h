#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <QVariantMap>
#include <memory>

class GWProductService;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRDialogController;
class ZVBRProductServiceSelectionDialogController;

// "Default Additional Items": the products every new window job starts with, in order.
// Products are added from the product chooser and removed by selection; the list is written
// to "defaultProductIDs" when the panel goes, with the rest of the settings as they were
// read when it was shown.
class ZVBRLumafenDefaultAdditionalItemsViewController : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *ChooserPredicate = "typeCode == 2 AND isSold == YES";
    enum Segment { AddSegment = 0, RemoveSegment = 1 };

    ZVBRLumafenDefaultAdditionalItemsViewController();
    ~ZVBRLumafenDefaultAdditionalItemsViewController() override;

    const QVariantMap &preferenceData() const { return m_preferenceData; }
    const QList<std::shared_ptr<GWProductService>> &tableData() const { return m_tableData; }
    QTableView *tableView();
    int numberOfRowsInTableView() const { return int(m_tableData.size()); }
    // The row's product's value for the column identifier ("name", "idCode"...).
    QVariant tableViewObjectValue(int row, const QString &identifier) const;

    void tableControlAction(int segment);
    // The product chooser opened by Add, while it is open.
    std::shared_ptr<ZVBRProductServiceSelectionDialogController> productChooser() const;

    void savePreferences() override;

protected:
    void viewWillAppear() override;

private:
    void loadData();

    QVariantMap m_preferenceData;
    // The settings as last read or written here: a save writes only what differs from it.
    QVariantMap m_readData;
    QList<std::shared_ptr<GWProductService>> m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
    std::weak_ptr<ZVBRDialogController> m_productChooser;
    bool m_loaded = false;
};
