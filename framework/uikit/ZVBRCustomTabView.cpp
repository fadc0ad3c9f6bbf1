/*
 * Registers a view class as a tab of the host's record detail area, once per entity, and keeps the
 * record the host hands the tab along with that record's object context. Every registration
 * carries the product name as its title and the view's class name as both tab identifier and view
 * class.
 */
#include "ZVBRCustomTabView.h"

#include "DLObjectTabView.h"
#include "DLPObject.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginBundle.h"

ZVBRCustomTabView::ZVBRCustomTabView(QWidget *parent)
    : MCNibLoadingView(parent)
{
    zvbrRegisterInterfaceKitWidgets();
}

const Bundle *ZVBRCustomTabView::nibLoadingViewBundle() const
{
    return zvbrPluginBundle();
}

ZVBRCustomTabView::~ZVBRCustomTabView() = default;

void ZVBRCustomTabView::registerTabClassForEntities(const QString &className,
                                                    const QStringList &entityNames,
                                                    const QString &imageName)
{
    for (const QString &entity : entityNames) {
        // An empty image name takes the registration overload without an image; otherwise the
        // image name goes between the title and the view class.
        if (imageName.isEmpty())
            DLObjectTabView::registerTabForTabViewIdentifier(entity, className, tabTitle(),
                                                             className);
        else
            DLObjectTabView::registerTabForTabViewIdentifier(entity, className, tabTitle(),
                                                             imageName, className);
    }
}

QString ZVBRCustomTabView::tabTitle()
{
    return QString::fromLatin1(ZVBRPlugin::ProductName);
}

QString ZVBRCustomTabView::tabSecondaryTitle() const
{
    return m_tabSecondaryTitle.isEmpty() ? QStringLiteral(" ") : m_tabSecondaryTitle;
}

void ZVBRCustomTabView::setModel(const std::shared_ptr<DLPObject> &model)
{
    m_model = model;
    // The context follows the model: a null model clears it, so objectContext() never outlives the
    // record it came from.
    m_objectContext = model ? model->objectContext() : nullptr;
}
