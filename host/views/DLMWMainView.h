#pragma once

#include "DLSidebarItemDefinition.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class DLDocument;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// One tab of the main window: the side bar on the left, the chosen item's view on the
// right. The side bar lists the host's own sections (contacts, organisations,
// opportunities, projects), then the items plug-ins registered with DLSidebarRegistry, each
// under its parent. An item's view is created by class name when the item is first chosen
// and set up with the document and the item's configuration. The host's own sections keep
// their views while the main view lives; a plug-in item's view is made afresh each time the
// item is chosen again after another.
class DLMWMainView : public QWidget
{
    Q_OBJECT
public:
    // The host's own sections, in side-bar order.
    static QList<DLSidebarItemDefinition> hostSectionDefinitions();
    // The identifier of the host section listing records of the entity; empty for others.
    static QString sectionIdentifierForEntityName(const QString &entityName);

    explicit DLMWMainView(DLDocument *document, QWidget *parent = nullptr);
    ~DLMWMainView() override;

    DLDocument *document() const { return m_document; }

    // Identifiers of the side-bar items as shown, top to bottom (children after parents).
    QStringList sidebarItemIdentifiers() const;
    QString selectedSidebarItemIdentifier() const;
    QString titleOfSidebarItem(const QString &identifier) const;
    // false when there is no such item.
    bool selectSidebarItemWithIdentifier(const QString &identifier);
    // The view of the chosen item.
    QWidget *currentContentView() const;
    // The item's view, created and set up on first request; nullptr for an unknown item.
    QWidget *contentViewForIdentifier(const QString &identifier);
    QTreeWidget *sidebar() const { return m_sidebar; }

signals:
    void selectedSidebarItemChanged(const QString &identifier);

private:
    void rebuildSidebar();
    void onCurrentItemChanged(QTreeWidgetItem *item);
    const DLSidebarItemDefinition *definitionForIdentifier(const QString &identifier) const;
    bool isPluginItem(const QString &identifier) const;

    DLDocument *m_document = nullptr;
    QTreeWidget *m_sidebar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QList<DLSidebarItemDefinition> m_definitions; // host sections and plug-in items
    QHash<QString, QPointer<QWidget>> m_views;
    QString m_shownIdentifier; // the item whose view the stack shows
};
