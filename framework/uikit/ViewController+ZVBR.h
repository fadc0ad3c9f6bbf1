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

// The view controller registered in the class registry under `className`; while no such
// class is registered (its screen is not built yet), a placeholder titled `title` that says so.
std::shared_ptr<ViewController> zvbrViewControllerNamed(const QString &className, const QString &title);
// The placeholder alone: the title as subject, "This view is not built yet." below it.
std::shared_ptr<ViewController> zvbrPlaceholderViewController(const QString &title);
