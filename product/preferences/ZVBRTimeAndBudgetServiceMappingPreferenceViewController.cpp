/*
 * Hosts the service-mapping tabs in the form's tab widget. viewDidLoad reads the proceeds mode
 * from the host defaults. Mode 1 adds appointment-category and task-category tabs; any other mode,
 * or missing defaults, adds a single users tab. m_tabs keeps the tab controllers alive. On
 * destruction, the tab views are taken back out of the widget tree so they are not deleted as
 * children of the panel's view.
 */
#include "ZVBRTimeAndBudgetServiceMappingPreferenceViewController.h"

#include "MCUserDefaults.h"
#include "ViewController+ZVBR.h"
#include "ZVBRHelper.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimeAndBudgetServiceMappingTaskViewController.h"
#include "ZVBRTimeAndBudgetServiceMappingTimeblockViewController.h"
#include "ZVBRTimeAndBudgetServiceMappingUserViewController.h"

#include <QTabWidget>

ZVBRTimeAndBudgetServiceMappingPreferenceViewController::
    ZVBRTimeAndBudgetServiceMappingPreferenceViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(preferencePanelTitle());
}

ZVBRTimeAndBudgetServiceMappingPreferenceViewController::
    ~ZVBRTimeAndBudgetServiceMappingPreferenceViewController()
{
    // The tabs' views belong to their controllers, not to the tab widget.
    if (QTabWidget *tabs
        = isViewLoaded() ? optionalOutlet<QTabWidget>(QStringLiteral("tabView")) : nullptr) {
        // removeTab does not delete the page widgets. Clearing their parent then keeps Qt's
        // parent-child deletion from destroying views that the controllers still hold.
        while (tabs->count() > 0)
            tabs->removeTab(0);
    }
    for (const auto &tab : m_tabs) {
        if (QWidget *view = tab->viewIfLoaded())
            view->setParent(nullptr);
    }
}

QTabWidget *ZVBRTimeAndBudgetServiceMappingPreferenceViewController::tabView()
{
    view();
    return outlet<QTabWidget>(QStringLiteral("tabView"));
}

void ZVBRTimeAndBudgetServiceMappingPreferenceViewController::addTab(
    std::shared_ptr<ZVBRTimeAndBudgetServiceMappingTabViewController> tab, const QString &label)
{
    outlet<QTabWidget>(QStringLiteral("tabView"))->addTab(tab->view(), label);
    m_tabs.append(std::move(tab));
}

void ZVBRTimeAndBudgetServiceMappingPreferenceViewController::viewDidLoad()
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // Without defaults the mode is 0, which selects the users tab.
    const qint64 mode = defaults
        ? defaults->intForKey(QString::fromLatin1(ZVBRTimeAndBudgetAdapter::ProceedsModeKey))
        : 0;
    if (mode == 1) {
        addTab(std::make_shared<ZVBRTimeAndBudgetServiceMappingTimeblockViewController>(),
               QStringLiteral("Appointments"));
        addTab(std::make_shared<ZVBRTimeAndBudgetServiceMappingTaskViewController>(),
               QStringLiteral("Tasks"));
    } else {
        addTab(std::make_shared<ZVBRTimeAndBudgetServiceMappingUserViewController>(),
               QStringLiteral("Users"));
    }
}
