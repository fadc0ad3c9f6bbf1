#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class WebView;

// Values as page scripts hand them to the host and get them back:
//   undefined            an invalid QVariant
//   null                 QVariant::fromValue(nullptr)
//   boolean, number      bool, double
//   string               QString
//   array                QVariantList (elements converted alike)
//   any other object     QVariantMap of its enumerable own properties (an array-like
//                        object keeps its "length" among them)
//   function             WebScriptFunction, to be called back later through its WebView
struct WebScriptFunction
{
    quint64 id = 0; // 0: none
    bool isValid() const { return id != 0; }
    bool operator==(const WebScriptFunction &other) const { return id == other.id; }
};
Q_DECLARE_METATYPE(WebScriptFunction)

// Thrown by WebScriptObject::callFunction to make the calling script see `throw value`.
struct WebScriptException
{
    QVariant value;
};

// A host object installed as a global of every page a WebView shows (WebView::setScriptObject).
// Its functions are read-only properties of the global. When handlesProperties() answers
// true, the global is a proxy: reading, writing and deleting any other property comes here,
// synchronously, while the script waits.
class WebScriptObject
{
public:
    virtual ~WebScriptObject() = default;

    virtual QStringList functionNames() const { return {}; }
    // Runs on the window thread while the script waits. May throw WebScriptException.
    virtual QVariant callFunction(WebView *view, const QString &name, const QVariantList &arguments)
    {
        Q_UNUSED(view);
        Q_UNUSED(name);
        Q_UNUSED(arguments);
        return {};
    }

    virtual bool handlesProperties() const { return false; }
    // undefined (an invalid QVariant) when there is no such property.
    virtual QVariant getProperty(const QString &name)
    {
        Q_UNUSED(name);
        return {};
    }
    // false: not handled; the script keeps the value as an ordinary property of the object
    // (nothing reaches the host).
    virtual bool setProperty(const QString &name, const QVariant &value)
    {
        Q_UNUSED(name);
        Q_UNUSED(value);
        return false;
    }
    virtual bool deleteProperty(const QString &name)
    {
        Q_UNUSED(name);
        return false;
    }
};
