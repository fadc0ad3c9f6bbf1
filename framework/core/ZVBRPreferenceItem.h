#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <memory>

class ViewController;
class ZVBRPreferenceItem;
using ZVBRPreferenceItemPtr = std::shared_ptr<ZVBRPreferenceItem>;

// One node of the preference tree: a group (no panel class) or a panel, made by class name
// when the node is chosen.
class ZVBRPreferenceItem
{
public:
    ZVBRPreferenceItem(const QString &identifier, const QString &title,
                       const QString &viewControllerClassName = QString(), const QIcon &image = QIcon());

    static ZVBRPreferenceItemPtr create(const QString &identifier, const QString &title,
                                        const QString &viewControllerClassName = QString(),
                                        const QIcon &image = QIcon());

    // A panel node from what the panel class says of itself (registered below): its
    // identifier (the class name unless registered otherwise), title and icon.
    static ZVBRPreferenceItemPtr preferenceItemWithPreferencePanelClass(const QString &panelClassName);
    // What a panel class answers for preferencePanelIdentifier, preferencePanelTitle and
    // iconImage; an empty identifier stands for the class name. Unregistered classes have
    // the class name as identifier and title and no icon.
    static void registerPreferencePanelClass(const QString &panelClassName, const QString &title,
                                             const QString &identifier = QString(), const QIcon &icon = QIcon());

    QString identifier() const { return m_identifier; }
    QString title() const { return m_title; }
    QString viewControllerClassName() const { return m_viewControllerClassName; }
    bool isGroup() const { return m_viewControllerClassName.isEmpty(); }
    QIcon image() const { return m_image; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    // A new panel at every call (so a panel never outlives its selection and always starts
    // from the stored values), made by class name, with the item's identifier and title;
    // nullptr for a group or a class that is not registered.
    std::shared_ptr<ViewController> createViewController() const;

    QList<ZVBRPreferenceItemPtr> childItems() const { return m_childItems; }
    void setChildItems(const QList<ZVBRPreferenceItemPtr> &items) { m_childItems = items; }
    void addChildItem(const ZVBRPreferenceItemPtr &item) { m_childItems.append(item); }

private:
    QString m_identifier;
    QString m_title;
    QString m_viewControllerClassName;
    QIcon m_image;
    bool m_hidden = false;
    QList<ZVBRPreferenceItemPtr> m_childItems;
};
