#pragma once

#include "WindowController.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPluginBundle.h"

#include <memory>
#include <utility>

// A new T (std::make_shared with the arguments) whose window is the form named after its
// class in the plug-in bundle.
template<class T, class... Args>
std::shared_ptr<T> zvbrWindowControllerFromNIB(Args &&...args)
{
    zvbrRegisterInterfaceKitWidgets();
    auto controller = std::make_shared<T>(std::forward<Args>(args)...);
    controller->setWindowNibNamedAfterClass(zvbrPluginBundle());
    return controller;
}
