#pragma once

#include "ViewController.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <utility>

class Bundle;
class ZVBRDialogController;

// The view controller's form is the .ui file named after its class in the plug-in bundle.
// May be called from a constructor (the class name is taken when the view loads).
void zvbrInitFromNIB(ViewController &controller);

// A new T (std::make_shared with the arguments) whose form is named after its class.
template<class T, class... Args>
std::shared_ptr<T> zvbrViewControllerFromNIB(Args &&...args)
{
    auto controller = std::make_shared<T>(std::forward<Args>(args)...);
    zvbrInitFromNIB(*controller);
    return controller;
}

// The initial controller of the storyboard `name` in the bundle (the plug-in bundle when
// null): the form "<name>.storyboard.ui", whose top-level widget is a stacked widget with one
// page per scene (a form of any other kind is one scene). The page the stack shows as saved is
// the initial scene; its "viewControllerClass" property names the controller's class, the
// storyboard's own name when it has none. That class is made by `factory` when it is the
// storyboard's name, else through the class registry; the controller's view is the scene.
// nullptr, with a log line, when the storyboard or its class cannot be had.
std::shared_ptr<ViewController>
zvbrViewControllerFromStoryboard(const QString &name, const Bundle *bundle = nullptr,
                                 const std::function<std::shared_ptr<ViewController>()> &factory
                                 = {});

// The initial controller of the storyboard named after T, in the plug-in bundle.
template<class T>
std::shared_ptr<ViewController> zvbrViewControllerFromStoryboard(const Bundle *bundle = nullptr)
{
    return zvbrViewControllerFromStoryboard(QString::fromLatin1(T::staticMetaObject.className()),
                                            bundle, [] { return std::make_shared<T>(); });
}

// Shows the controller in a new dialog controller run as a free window (mode 4); the
// completion receives the result. Returns the dialog (it keeps itself alive while open).
std::shared_ptr<ZVBRDialogController> zvbrShowAsDialogWithCompletion(
    std::shared_ptr<ViewController> controller, std::function<void(qint64 result)> completion = {});

// The view controller registered in the class registry under `className`; when no such class
// is registered (a name the program does not know), a view titled `title` that says the view
// could not be opened, and a log line naming the class.
std::shared_ptr<ViewController> zvbrViewControllerNamed(const QString &className, const QString &title);
// That view alone: the title as subject, "This view could not be opened." below it.
std::shared_ptr<ViewController> zvbrUnavailableViewController(const QString &title);
