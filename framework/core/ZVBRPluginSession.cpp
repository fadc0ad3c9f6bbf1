#include "ZVBRPluginSession.h"

#include <algorithm>

namespace {

struct AutoloadingEntry
{
    QString className;
    ZVBRPluginSession::AutoloadingFactory factory;
};

std::vector<AutoloadingEntry> &autoLoadingClasses()
{
    static std::vector<AutoloadingEntry> classes;
    return classes;
}

ZVBRPluginSession *&sharedSession()
{
    static ZVBRPluginSession *session = nullptr;
    return session;
}

} // namespace

void ZVBRPluginSession::registerAutoLoadingClass(const QString &className, AutoloadingFactory factory)
{
    unregisterAutoLoadingClass(className);
    autoLoadingClasses().push_back({className, std::move(factory)});
}

void ZVBRPluginSession::unregisterAutoLoadingClass(const QString &className)
{
    auto &classes = autoLoadingClasses();
    classes.erase(std::remove_if(classes.begin(), classes.end(),
                                 [&](const AutoloadingEntry &e) { return e.className == className; }),
                  classes.end());
}

QStringList ZVBRPluginSession::autoLoadingClassNames()
{
    QStringList names;
    for (const auto &entry : autoLoadingClasses())
        names << entry.className;
    return names;
}

ZVBRPluginSession *ZVBRPluginSession::sharedPluginSession()
{
    return sharedSession();
}

void ZVBRPluginSession::setSharedPluginSession(ZVBRPluginSession *session)
{
    sharedSession() = session;
}

ZVBRPluginSession::ZVBRPluginSession()
{
    // A copy: a factory may register or unregister autoloading classes.
    const auto classes = autoLoadingClasses();
    for (const auto &entry : classes) {
        if (!entry.factory)
            continue;
        SessionObjectPtr object = entry.factory();
        if (!object)
            continue;
        registerSessionObject(object);
        m_class2autoloadingObject.insert(entry.className, object);
    }
}

ZVBRPluginSession::~ZVBRPluginSession()
{
    if (sharedSession() == this)
        sharedSession() = nullptr;
    // Whoever drops a session without tearing it down still gets every object disposed.
    if (!m_tornDown)
        tearDown();
}

std::vector<ZVBRPluginSession::SessionObjectPtr> ZVBRPluginSession::sessionObjects() const
{
    return m_objects;
}

bool ZVBRPluginSession::containsSessionObject(const ZVBRPluginSessionObject *object) const
{
    return std::any_of(m_objects.begin(), m_objects.end(),
                       [&](const SessionObjectPtr &o) { return o.get() == object; });
}

ZVBRPluginSession::SessionObjectPtr ZVBRPluginSession::registerSessionObject(SessionObjectPtr object)
{
    if (object && !containsSessionObject(object.get()))
        m_objects.push_back(object);
    return object;
}

void ZVBRPluginSession::unregisterSessionObject(const ZVBRPluginSessionObject *object)
{
    if (!object)
        return;
    // Keep the object alive until this call returns: it may be unregistering itself.
    SessionObjectPtr keep;
    auto it = std::find_if(m_objects.begin(), m_objects.end(),
                           [&](const SessionObjectPtr &o) { return o.get() == object; });
    if (it != m_objects.end()) {
        keep = *it;
        m_objects.erase(it);
    }
    for (auto a = m_class2autoloadingObject.begin(); a != m_class2autoloadingObject.end();) {
        if (a.value().get() == object)
            a = m_class2autoloadingObject.erase(a);
        else
            ++a;
    }
}

ZVBRPluginSession::SessionObjectPtr ZVBRPluginSession::autoLoadingObjectForClass(const QString &className) const
{
    return m_class2autoloadingObject.value(className);
}

void ZVBRPluginSession::tearDown()
{
    m_tornDown = true;
    m_class2autoloadingObject.clear();
    // Each pass takes one object still registered, removes it, then disposes it. Removing
    // first means an object is disposed at most once even if its dispose registers it
    // again; objects added by a dispose are picked up by a later pass.
    std::vector<SessionObjectPtr> disposed; // kept alive so addresses are not reused
    while (!m_objects.empty()) {
        SessionObjectPtr object = m_objects.front();
        m_objects.erase(m_objects.begin());
        const bool already = std::any_of(disposed.begin(), disposed.end(),
                                         [&](const SessionObjectPtr &d) { return d == object; });
        if (already)
            continue;
        disposed.push_back(object);
        object->dispose();
    }
}
