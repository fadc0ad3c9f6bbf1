/*
 * Registers the kit's widget classes with the form loader, each under its own class name. Each
 * registration gives a factory that builds the widget with the given parent. The whole
 * registration runs once per process, inside a function-local static initializer.
 */
#include "ZVBRInterfaceKit.h"

#include "FormLoader.h"
#include "ZVBRColoredStackView.h"
#include "ZVBRColoredView.h"
#include "ZVBRContainerView.h"
#include "ZVBRControlCellView.h"
#include "ZVBRCurrencyTextField.h"
#include "ZVBRDatePicker.h"
#include "ZVBRHorizontalLineSeparatorView.h"
#include "ZVBRLoadingView.h"
#include "ZVBRQuickSearchField.h"
#include "ZVBRSeparatorLabel.h"
#include "ZVBRStackView.h"
#include "ZVBRWindowStayOnTopButton.h"
#include "ZVKFContainerInternalView.h"
#include "ZVWGButton.h"

#include <QTabBar>

namespace {
// The factory is a captureless lambda, so T must be constructible from a QWidget parent pointer.
template<class T>
void registerWidget(const char *name)
{
    FormLoader::registerWidgetClass(QString::fromLatin1(name),
                                    [](QWidget *parent) -> QWidget * { return new T(parent); });
}
} // namespace

void zvbrRegisterInterfaceKitWidgets()
{
    // A function-local static is initialised only once, even when calls come from several threads.
    // The lambda therefore runs a single time, and every later call does nothing.
    static const bool registered = [] {
        registerWidget<ZVBRContainerView>("ZVBRContainerView");
        registerWidget<ZVKFContainerInternalView>("ZVKFContainerInternalView");
        registerWidget<ZVBRColoredView>("ZVBRColoredView");
        registerWidget<ZVBRColoredStackView>("ZVBRColoredStackView");
        registerWidget<ZVBRControlCellView>("ZVBRControlCellView");
        registerWidget<ZVBRCurrencyTextField>("ZVBRCurrencyTextField");
        registerWidget<ZVBRHorizontalLineSeparatorView>("ZVBRHorizontalLineSeparatorView");
        registerWidget<ZVBRLoadingView>("ZVBRLoadingView");
        registerWidget<ZVBRSeparatorLabel>("ZVBRSeparatorLabel");
        registerWidget<ZVBRWindowStayOnTopButton>("ZVBRWindowStayOnTopButton");
        registerWidget<ZVWGButton>("ZVWGButton");
        registerWidget<ZVBRDatePicker>("ZVBRDatePicker");
        registerWidget<ZVBRQuickSearchField>("ZVBRQuickSearchField");
        registerWidget<ZVBRStackView>("ZVBRStackView");
        // The segmented control of the navigation forms.
        registerWidget<QTabBar>("QTabBar");
        return true;
    }();
    // The flag exists only to hold the one-time initialisation; its value is never read.
    Q_UNUSED(registered);
}
