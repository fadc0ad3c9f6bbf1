#pragma once

#include "DLSidebarItemDefinition.h"

#include <QList>
#include <QObject>
#include <QString>

// The side-bar items plug-ins add to the main window, in the order they were added. An item
// is top-level (no parent) or the child of an item added before it. Main views rebuild
// their side bar when the registry changes.
class DLSidebarRegistry : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        DLSidebarItemDefinition definition;
        QString parentItemIdentifier; // empty for a top-level item
    };

    static DLSidebarRegistry &sharedRegistry();

    explicit DLSidebarRegistry(QObject *parent = nullptr);

    // Adds the item under the parent (empty: top level). Refused, with a log line, when the
    // identifier is empty or already taken, or when the parent is not registered.
    bool addItemWithDefinition(const DLSidebarItemDefinition &definition,
                               const QString &parentItemIdentifier = QString());
    bool removeItemWithIdentifier(const QString &identifier); // and its children
    void removeAllItems();

    // Every item in the order of registration.
    const QList<Entry> &entries() const { return m_entries; }
    const Entry *entryWithIdentifier(const QString &identifier) const;
    QStringList topLevelIdentifiers() const;
    QStringList childIdentifiers(const QString &parentItemIdentifier) const;

signals:
    void itemsChanged();

private:
    QList<Entry> m_entries;
};
