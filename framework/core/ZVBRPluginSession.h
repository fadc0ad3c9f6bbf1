#pragma once

#include "ZVBRPluginSessionObject.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The state of one sign-in. It owns every registered object until that object unregisters
// or the session is torn down at sign-off.
class ZVBRPluginSession
{
public:
    using SessionObjectPtr = std::shared_ptr<ZVBRPluginSessionObject>;
    using AutoloadingFactory = std::function<SessionObjectPtr()>;

    // Classes whose `createSessionObject` runs at the start of every later session.
    static void registerAutoLoadingClass(const QString &className, AutoloadingFactory factory);
    static void unregisterAutoLoadingClass(const QString &className);
    static QStringList autoLoadingClassNames();

    // The signed-in session (the shared plug-in's), or nullptr while signed off.
    static ZVBRPluginSession *sharedPluginSession();
    static void setSharedPluginSession(ZVBRPluginSession *session);

    ZVBRPluginSession();
    ~ZVBRPluginSession();
    ZVBRPluginSession(const ZVBRPluginSession &) = delete;
    ZVBRPluginSession &operator=(const ZVBRPluginSession &) = delete;

    std::vector<SessionObjectPtr> sessionObjects() const;
    bool containsSessionObject(const ZVBRPluginSessionObject *object) const;
    // Adds the object (once) and returns it.
    SessionObjectPtr registerSessionObject(SessionObjectPtr object);
    // Removes the object and the autoloading entry stored under its class name, if any.
    // Unknown objects are ignored.
    void unregisterSessionObject(const ZVBRPluginSessionObject *object);
    SessionObjectPtr autoLoadingObjectForClass(const QString &className) const;

    // Disposes every object once, including objects registered while tearing down.
    void tearDown();
    bool isTornDown() const { return m_tornDown; }

private:
    std::vector<SessionObjectPtr> m_objects; // insertion order; set semantics
    QHash<QString, SessionObjectPtr> m_class2autoloadingObject;
    bool m_tornDown = false;
};
