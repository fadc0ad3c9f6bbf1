/*
 * Keeps one shared table of class names and their factories. Registering a name again replaces its
 * factory. createInstance returns null for an unknown name or an empty factory.
 */
#include "ClassRegistry.h"

ClassRegistry &ClassRegistry::shared()
{
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::registerClass(const QString &className, Factory factory)
{
    m_factories.insert(className, std::move(factory));
}

void ClassRegistry::unregisterClass(const QString &className)
{
    m_factories.remove(className);
}

bool ClassRegistry::hasClass(const QString &className) const
{
    return m_factories.contains(className);
}

QObject *ClassRegistry::createInstance(const QString &className) const
{
    auto it = m_factories.constFind(className);
    if (it == m_factories.constEnd() || !*it)
        return nullptr;
    return (*it)();
}

QStringList ClassRegistry::classNames() const
{
    // Sorted, so the order does not depend on the hash.
    QStringList names = m_factories.keys();
    names.sort();
    return names;
}
