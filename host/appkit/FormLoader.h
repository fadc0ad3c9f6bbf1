#pragma once

#include <QString>
#include <functional>

class QWidget;

// Loads a Qt Designer form (.ui) at run time. Forms may name the interface kit's own widget
// classes; those are made through factories registered here by class name, everything else
// by Qt's own loader.
class FormLoader
{
public:
    using WidgetFactory = std::function<QWidget *(QWidget *parent)>;

    struct Result
    {
        QWidget *widget = nullptr; // the form's top-level widget, owned by the caller
        QString error;             // empty on success
        bool ok() const { return widget != nullptr; }
    };

    // A second registration under the same class name replaces the first.
    static void registerWidgetClass(const QString &className, WidgetFactory factory);
    static bool hasWidgetClass(const QString &className);

    // Loads the form file. `topLevelFactory`, when given, makes the form's top-level widget
    // in place of the class the form names (window controllers use it to get their own
    // dialog class); it receives that class name and may return nullptr to decline.
    static Result load(const QString &path, QWidget *parent = nullptr,
                       const std::function<QWidget *(const QString &className)> &topLevelFactory = {});
};
