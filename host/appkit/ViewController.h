#pragma once

#include "FormReference.h"
#include "OutletError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class Bundle;
class QWidget;
class WindowController;

// Owns one view (a QWidget) made the first time it is asked for: from the Qt Designer
// form (.ui) named by `nibName` in the bundle's Resources, or by an override of loadView.
// Subclasses declare Q_OBJECT so that the form can be named after their class.
//
// View controllers are shared: create them with std::make_shared (or the helpers that wrap
// it); containers and window controllers hold them by std::shared_ptr. The controller owns
// its view even while the view sits in another widget; a container or window that goes away
// hands the view back instead of deleting it.
class ViewController : public QObject, public std::enable_shared_from_this<ViewController>
{
    Q_OBJECT
public:
    // No form: the view is an empty widget unless loadView is overridden.
    ViewController();
    // The form "<nibName>.ui" in the bundle's Resources (the program's bundle when null).
    ViewController(const QString &nibName, const Bundle *bundle);
    ~ViewController() override;
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    // The most derived class's name (from its Q_OBJECT meta object).
    QString className() const;

    // The form's name: set explicitly, or the class name once setNibNamedAfterClass was called.
    QString nibName() const;
    const Bundle *nibBundle() const { return m_form.bundle(); }
    void setNibName(const QString &nibName, const Bundle *bundle);
    // The form is the one named after the class, resolved when the view loads (so this may
    // be called from a constructor of any class in the hierarchy).
    void setNibNamedAfterClass(const Bundle *bundle);
    // The view is the page called `scene` of the storyboard form "<storyboardName>.storyboard.ui".
    void setStoryboardScene(const QString &storyboardName, const QString &scene,
                            const Bundle *bundle);
    // Why the form could not be loaded (the view is then an empty widget); empty otherwise.
    QString loadError() const { return m_loadError; }

    // Loads the view when needed (loadView, then viewDidLoad) and returns it; never null.
    QWidget *view();
    QWidget *viewIfLoaded() const;
    bool isViewLoaded() const { return !m_view.isNull(); }
    void loadViewIfNeeded() { view(); }
    // Takes ownership of the widget. Meant for loadView overrides.
    void setView(QWidget *view);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }

    // The view controller that owns `view`, or nullptr.
    static ViewController *controllerForView(const QWidget *view);
    // The controller of the window the view sits in, or nullptr.
    WindowController *windowController() const;

    // The object called `name` in the loaded form (the view itself included), with class T.
    // Throws OutletError naming the form and the outlet when there is none.
    template<class T = QObject>
    T *outlet(const QString &name)
    {
        T *object = qobject_cast<T *>(findOutlet(name));
        if (!object)
            throwMissingOutlet(name, QString::fromLatin1(T::staticMetaObject.className()));
        return object;
    }
    // The same, nullptr when missing.
    template<class T = QObject>
    T *optionalOutlet(const QString &name)
    {
        return qobject_cast<T *>(findOutlet(name));
    }

signals:
    void titleChanged(const QString &title);

protected:
    // Makes the view; the default loads the form (an empty widget when there is none).
    virtual void loadView();
    // After the view was made, once.
    virtual void viewDidLoad() {}
    // Around the view being shown and hidden (also when its window shows or hides).
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *findOutlet(const QString &name);
    [[noreturn]] void throwMissingOutlet(const QString &name, const QString &className) const;

    QPointer<QWidget> m_view;
    FormReference m_form;
    bool m_loadingView = false;
    bool m_appeared = false;
    QString m_loadError;
    QString m_title;
    QString m_identifier;
};
