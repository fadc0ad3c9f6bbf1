#pragma once

#include "ViewController.h"

#include <QList>
#include <memory>

class QTabWidget;
class ZVBRTimeAndBudgetServiceMappingTabViewController;

// The "Service Mappings" preference panel: which service prices a Time & Budget activity,
// per user, or per appointment and per task category when Time & Budget bills by category
// ("IOTBProceedsMode" 1). The tab set is fixed when the panel loads.
class ZVBRTimeAndBudgetServiceMappingPreferenceViewController : public ViewController
{
    Q_OBJECT
public:
    ZVBRTimeAndBudgetServiceMappingPreferenceViewController();
    ~ZVBRTimeAndBudgetServiceMappingPreferenceViewController() override;

    static QString preferencePanelTitle() { return QStringLiteral("Service Mappings"); }

    QTabWidget *tabView();
    const QList<std::shared_ptr<ZVBRTimeAndBudgetServiceMappingTabViewController>> &tabs() const
    {
        return m_tabs;
    }

protected:
    void viewDidLoad() override;

private:
    void addTab(std::shared_ptr<ZVBRTimeAndBudgetServiceMappingTabViewController> tab,
                const QString &label);
    QList<std::shared_ptr<ZVBRTimeAndBudgetServiceMappingTabViewController>> m_tabs;
};
