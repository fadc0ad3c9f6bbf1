#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <memory>

class GWUser;
class QTableView;
class ZVBRColumnTableModel;
class ZVBRContainerView;
class ZVBRUserTimedActivityRatesViewController;

// "User Rates": the active users on the left; the selected user's hourly rates on the right.
class ZVBRTimedActivityRatesPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    ZVBRTimedActivityRatesPreferencePanel();
    ~ZVBRTimedActivityRatesPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("User Rates"); }

    const QList<std::shared_ptr<GWUser>> &tableData() const { return m_tableData; }
    QTableView *tableView();
    ZVBRContainerView *containerView();
    // The rates shown for the selected user; none without a selection.
    std::shared_ptr<ZVBRUserTimedActivityRatesViewController> ratesViewController() const;

    void selectRow(int row);

protected:
    void viewDidLoad() override;

private:
    void tableViewSelectionDidChange();

    QList<std::shared_ptr<GWUser>> m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
};
