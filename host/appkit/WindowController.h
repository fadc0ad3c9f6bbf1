#pragma once

#include "FormReference.h"
#include "OutletError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class Bundle;
class QWidget;
class ViewController;

// Owns one top-level window, made the first time it is asked for: from the Qt Designer form
// named by `windowNibName` (its top-level widget becomes the window), or by an override of
// loadWindow. Create with std::make_shared; subclasses declare Q_OBJECT.
class WindowController : public QObject, public std::enable_shared_from_this<WindowController>
{
    Q_OBJECT
public:
    // No form: the window is an empty widget unless loadWindow is overridden.
    WindowController();
    // Takes ownership of the window.
    explicit WindowController(QWidget *window);
    // The form "<windowNibName>.ui" in the bundle's Resources (the program's bundle when null).
    WindowController(const QString &windowNibName, const Bundle *bundle);
    ~WindowController() override;
    WindowController(const WindowController &) = delete;
    WindowController &operator=(const WindowController &) = delete;

    QString className() const;

    QString windowNibName() const;
    const Bundle *windowNibBundle() const { return m_form.bundle(); }
    void setWindowNibName(const QString &name, const Bundle *bundle);
    // The form named after the most derived class, resolved when the window loads.
    void setWindowNibNamedAfterClass(const Bundle *bundle);
    // Why the form could not be loaded (the window is then empty); empty otherwise.
    QString loadError() const { return m_loadError; }

    // Loads the window when needed and, the first time it is asked for, calls windowDidLoad.
    QWidget *window();
    QWidget *windowIfLoaded() const;
    bool isWindowLoaded() const { return !m_window.isNull(); }
    // Takes ownership. The next call of window() calls windowDidLoad when it has not run.
    void setWindow(QWidget *window);

    // The controller whose view fills the window (in a margin-free layout). While it is the
    // content, a title it has (or is given later) is the window's title. Subclasses whose
    // window shows pages of their own may take the controller as their page instead.
    std::shared_ptr<ViewController> contentViewController() const { return m_contentViewController; }
    virtual void setContentViewController(std::shared_ptr<ViewController> controller);

    // The name under which the window's geometry is kept (see WindowFrameAutosave): the one
    // the window accepted, empty when it refused the name (another window holds it).
    QString windowFrameAutosaveName() const { return m_frameAutosaveName; }
    void setWindowFrameAutosaveName(const QString &name);

    virtual void showWindow();
    virtual void close();

    // The controller of a top-level window, or nullptr.
    static WindowController *controllerForWindow(const QWidget *window);

    // Objects of the loaded window by name; see ViewController::outlet.
    template<class T = QObject>
    T *outlet(const QString &name)
    {
        T *object = qobject_cast<T *>(findOutlet(name));
        if (!object)
            throwMissingOutlet(name, QString::fromLatin1(T::staticMetaObject.className()));
        return object;
    }
    template<class T = QObject>
    T *optionalOutlet(const QString &name)
    {
        return qobject_cast<T *>(findOutlet(name));
    }

protected:
    // Makes the window; the default loads the form, using makeWindowForForm for its top level.
    virtual void loadWindow();
    // The widget to make in place of a form's top-level class (className is empty when
    // there is no form); nullptr keeps the form's own class.
    virtual QWidget *makeWindowForForm(const QString &className);
    // Once, after the window was made or set, at the first call of window().
    virtual void windowDidLoad() {}
    // setWindow without asking for another windowDidLoad (for windowDidLoad overrides that
    // wrap the window in another).
    void replaceWindow(QWidget *window);

private:
    QObject *findOutlet(const QString &name);
    [[noreturn]] void throwMissingOutlet(const QString &name, const QString &className) const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_contentView;
    QMetaObject::Connection m_titleConnection;
    std::shared_ptr<ViewController> m_contentViewController;
    FormReference m_form;
    bool m_loadingWindow = false;
    bool m_windowDidLoadPending = false;
    QString m_loadError;
    QString m_frameAutosaveName;
};
