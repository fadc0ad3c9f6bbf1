#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class DLPObject;
class DLPObjectContext;
class QStackedWidget;
class QTabBar;

// The row of tabs on the detail area of a record. The host puts its own tabs first (the
// detail form); plug-ins add tabs for an entity with registerTabForTabViewIdentifier, which
// every tab view of that identifier (the entity name) shows after the host's own. A
// registered tab's view is created by class name when the tab is first chosen and is given
// the record with DLObjectTabItemContentView::setModel.
class DLObjectTabView : public QWidget
{
    Q_OBJECT
public:
    // "tabIdentifer" is the host's own spelling, kept so registrations read the same.
    struct TabRegistration
    {
        QString tabViewIdentifier;
        QString tabIdentifer;
        QString title;
        QString imageName;
        QString viewClassName;
    };

    // Registering the same tab identifier twice for one tab view replaces the first
    // registration (in place).
    static void registerTabForTabViewIdentifier(const QString &tabViewIdentifier,
                                                const QString &tabIdentifer, const QString &title,
                                                const QString &viewClassName);
    static void registerTabForTabViewIdentifier(const QString &tabViewIdentifier,
                                                const QString &tabIdentifer, const QString &title,
                                                const QString &imageName,
                                                const QString &viewClassName);
    static QList<TabRegistration> registeredTabs();
    static QList<TabRegistration> registeredTabsForTabViewIdentifier(const QString &tabViewIdentifier);
    static void unregisterTab(const QString &tabViewIdentifier, const QString &tabIdentifer);
    static void unregisterAllTabs();

    explicit DLObjectTabView(const QString &tabViewIdentifier, QWidget *parent = nullptr);
    ~DLObjectTabView() override;

    QString tabViewIdentifier() const { return m_tabViewIdentifier; }

    // A host tab (owned by the tab view), placed before the registered ones.
    void addHostTabItem(const QString &identifier, const QString &title, QWidget *view,
                        const QIcon &icon = QIcon());

    // The record the tabs show; a deleted one shows as none. Once its deletion is saved, the
    // tabs drop it (model() becomes nullptr).
    void setModel(const std::shared_ptr<DLPObject> &model);
    std::shared_ptr<DLPObject> model() const { return m_model; }

    QStringList tabItemIdentifiers() const;
    QString selectedTabIdentifier() const;
    // false when there is no such tab (the selection stays).
    bool selectTabItemWithIdentifier(const QString &identifier);
    // The tab's view; a registered tab's view is created on first request.
    QWidget *viewForTabIdentifier(const QString &identifier);
    QTabBar *tabBar() const { return m_tabBar; }

    // Tells registered tab views that the area is narrow (a slide-over).
    void setNarrowMode(bool narrow);
    bool narrowMode() const { return m_narrowMode; }

signals:
    void selectedTabChanged(const QString &identifier);
    // The record shown was deleted and the deletion saved; the tabs show none now.
    void modelDeleted();

private:
    struct Item;
    void onCurrentChanged(int index);
    void ensureView(Item &item);
    void applyModel(Item &item);
    void followSavesOf(DLPObjectContext *context);

    QString m_tabViewIdentifier;
    std::shared_ptr<DLPObject> m_model;
    DLPObjectContext *m_context = nullptr; // whose saves may delete the record
    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    std::vector<std::unique_ptr<Item>> m_items;
    int m_hostItemCount = 0;
    bool m_narrowMode = false;
};
