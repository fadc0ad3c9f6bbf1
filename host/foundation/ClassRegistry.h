#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Creates objects by class name: the host creates the principal class of a bundle,
// side-bar and tab views by the names the plug-in registers, and finds sibling
// plug-ins by asking whether a class name exists.
class ClassRegistry
{
public:
    using Factory = std::function<QObject *()>;

    static ClassRegistry &shared();

    // A second registration under the same name replaces the first.
    void registerClass(const QString &className, Factory factory);
    void unregisterClass(const QString &className);
    bool hasClass(const QString &className) const;
    // nullptr for an unknown name; the caller owns the new object.
    QObject *createInstance(const QString &className) const;
    QStringList classNames() const;

    template<class T>
    T *create(const QString &className) const
    {
        QObject *object = createInstance(className);
        T *typed = qobject_cast<T *>(object);
        if (!typed)
            delete object;
        return typed;
    }

private:
    QHash<QString, Factory> m_factories;
};

// Registers T under its own name with a default-constructing factory.
#define REGISTER_CLASS_NAMED(T, name) \
    ClassRegistry::shared().registerClass(QStringLiteral(name), []() -> QObject * { return new T(); })
