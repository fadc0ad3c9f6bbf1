/*
 * Keeps a process-wide, mutex-guarded table of what each preference panel class says of itself and
 * builds tree nodes from it. registerPreferencePanelClass fills the table and
 * preferenceItemWithPreferencePanelClass reads it, falling back to the class name.
 * createViewController later makes the node's panel by asking the class registry for the stored
 * class name.
 */
#include "ZVBRPreferenceItem.h"

#include "ClassRegistry.h"
#include "ViewController.h"

#include <QHash>
#include <QMutex>

namespace {

struct PanelInfo
{
    QString title;
    QString identifier;
    QIcon icon;
};

QMutex &panelMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, PanelInfo> &panelInfos()
{
    static QHash<QString, PanelInfo> infos;
    return infos;
}

} // namespace

ZVBRPreferenceItem::ZVBRPreferenceItem(const QString &identifier, const QString &title,
                                       const QString &viewControllerClassName, const QIcon &image)
    : m_identifier(identifier)
    , m_title(title)
    , m_viewControllerClassName(viewControllerClassName)
    , m_image(image)
{}

ZVBRPreferenceItemPtr ZVBRPreferenceItem::create(const QString &identifier, const QString &title,
                                                 const QString &viewControllerClassName, const QIcon &image)
{
    return std::make_shared<ZVBRPreferenceItem>(identifier, title, viewControllerClassName, image);
}

void ZVBRPreferenceItem::registerPreferencePanelClass(const QString &panelClassName, const QString &title,
                                                      const QString &identifier, const QIcon &icon)
{
    QMutexLocker locker(&panelMutex());
    panelInfos().insert(panelClassName, PanelInfo{title, identifier, icon});
}

ZVBRPreferenceItemPtr ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(const QString &panelClassName)
{
    // This is the default for an unregistered class: title is the class name and identifier is
    // empty, which the next steps turn into the class name. For example, an unregistered
    // "FooPanel" gives identifier and title "FooPanel" and no icon.
    PanelInfo info{panelClassName, QString(), QIcon()};
    {
        QMutexLocker locker(&panelMutex());
        info = panelInfos().value(panelClassName, info);
    }
    const QString identifier = info.identifier.isEmpty() ? panelClassName : info.identifier;
    return create(identifier, info.title, panelClassName, info.icon);
}

std::shared_ptr<ViewController> ZVBRPreferenceItem::createViewController() const
{
    if (isGroup())
        return nullptr;
    auto *made = ClassRegistry::shared().create<ViewController>(m_viewControllerClassName);
    if (!made)
        return nullptr;
    // The shared pointer takes ownership of the registry's new object before the item's identifier
    // and title are copied onto it.
    std::shared_ptr<ViewController> controller(made);
    controller->setIdentifier(m_identifier);
    controller->setTitle(m_title);
    return controller;
}
