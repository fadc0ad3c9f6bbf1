#pragma once

#include "ViewController.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <utility>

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
