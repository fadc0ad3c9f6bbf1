/*
 * Keeps side-bar entries in a flat list with parent identifiers, in registration order. Adding
 * checks the identifier and the parent before appending. Removal first collects an item and all
 * its descendants. Each change that alters the list emits itemsChanged, so main views can rebuild.
 */
#include "DLSidebarRegistry.h"

#include "Logging.h"

DLSidebarRegistry &DLSidebarRegistry::sharedRegistry()
{
    // Created on the first call and kept for the rest of the process.
    static DLSidebarRegistry *registry = new DLSidebarRegistry();
    return *registry;
}

DLSidebarRegistry::DLSidebarRegistry(QObject *parent)
    : QObject(parent)
{}

bool DLSidebarRegistry::addItemWithDefinition(const DLSidebarItemDefinition &definition,
                                              const QString &parentItemIdentifier)
{
    if (definition.identifier.isEmpty()) {
        HLOG(QStringLiteral("side-bar item \"%1\" refused: it has no identifier").arg(definition.title));
        return false;
    }
    if (entryWithIdentifier(definition.identifier)) {
        HLOG(QStringLiteral("side-bar item \"%1\" refused: the identifier is already registered")
                 .arg(definition.identifier));
        return false;
    }
    // The parent must already be registered, so a parent always comes before its children in the
    // list.
    if (!parentItemIdentifier.isEmpty() && !entryWithIdentifier(parentItemIdentifier)) {
        HLOG(QStringLiteral("side-bar item \"%1\" refused: no parent item \"%2\"")
                 .arg(definition.identifier, parentItemIdentifier));
        return false;
    }
    m_entries.append(Entry{definition, parentItemIdentifier});
    emit itemsChanged();
    return true;
}

bool DLSidebarRegistry::removeItemWithIdentifier(const QString &identifier)
{
    if (!entryWithIdentifier(identifier))
        return false;
    // The list grows while it is walked, breadth first: A with child B, and B with child C, gives
    // [A], then [A, B], then [A, B, C].
    QStringList doomed{identifier};
    for (int i = 0; i < doomed.size(); ++i)
        doomed << childIdentifiers(doomed.at(i));
    // A single pass removes every collected entry.
    m_entries.removeIf([&](const Entry &entry) { return doomed.contains(entry.definition.identifier); });
    emit itemsChanged();
    return true;
}

void DLSidebarRegistry::removeAllItems()
{
    // No signal when there was nothing to clear.
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    emit itemsChanged();
}

const DLSidebarRegistry::Entry *DLSidebarRegistry::entryWithIdentifier(const QString &identifier) const
{
    for (const Entry &entry : m_entries) {
        if (entry.definition.identifier == identifier)
            return &entry;
    }
    return nullptr;
}

QStringList DLSidebarRegistry::topLevelIdentifiers() const
{
    // Top-level entries are those stored with an empty parent.
    return childIdentifiers(QString());
}

QStringList DLSidebarRegistry::childIdentifiers(const QString &parentItemIdentifier) const
{
    QStringList result;
    for (const Entry &entry : m_entries) {
        if (entry.parentItemIdentifier == parentItemIdentifier)
            result << entry.definition.identifier;
    }
    return result;
}
