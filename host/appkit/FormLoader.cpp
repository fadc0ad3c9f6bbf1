/*
 * Loads a Qt Designer form through a QUiLoader subclass that picks each widget's class in a fixed
 * order: the caller's top-level factory for the first parentless widget, then a factory registered
 * under the class name, then DateField for both date class names, and last Qt's own loader.
 * Registrations live in one process-wide table shared by every load. After a load, buttons whose
 * text holds "&" keep it as a shortcut; on failure the error names the path, the loader's reason
 * and the first class nothing could make.
 */
#include "FormLoader.h"

#include "DateField.h"
#include "TextAsWritten.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUiLoader>
#include <QWidget>

namespace {

// A function-local static, so the table exists on first use whatever the order of static
// initialisation.
QHash<QString, FormLoader::WidgetFactory> &factories()
{
    static QHash<QString, FormLoader::WidgetFactory> map;
    return map;
}

// Every date field of a form is the program's one date field, whatever class the form names.
bool isDateField(const QString &className)
{
    return className == QLatin1String("DateField") || className == QLatin1String("QDateEdit");
}

class Loader : public QUiLoader
{
public:
    std::function<QWidget *(const QString &)> topLevelFactory;

    QWidget *createWidget(const QString &className, QWidget *parent, const QString &name) override
    {
        QWidget *widget = nullptr;
        // Only the first parentless widget goes to the caller's factory; m_madeTopLevel, set
        // below, keeps it to that one.
        if (!parent && !m_madeTopLevel && topLevelFactory)
            widget = topLevelFactory(className);
        if (!widget) {
            // QHash::value gives an empty std::function for an unregistered name, which tests
            // false and falls through to the built-in choices.
            const auto factory = factories().value(className);
            if (factory)
                widget = factory(parent);
            else if (isDateField(className))
                widget = new DateField(parent);
            else
                widget = QUiLoader::createWidget(className, parent, name);
        } else if (parent) {
            widget->setParent(parent);
        }
        if (!parent)
            m_madeTopLevel = true;
        // Every widget gets the form's name, so outlets can be found by object name whichever
        // factory made it.
        if (widget)
            widget->setObjectName(name);
        else if (m_unknownClass.isEmpty())
            m_unknownClass = className;
        return widget;
    }

    QString unknownClass() const { return m_unknownClass; }

private:
    bool m_madeTopLevel = false;
    QString m_unknownClass;
};

} // namespace

// Registered factories are asked before the built-in DateField mapping, so registering "QDateEdit"
// overrides it.
void FormLoader::registerWidgetClass(const QString &className, WidgetFactory factory)
{
    factories().insert(className, std::move(factory));
}

bool FormLoader::hasWidgetClass(const QString &className)
{
    return factories().contains(className);
}

FormLoader::Result FormLoader::load(const QString &path, QWidget *parent,
                                    const std::function<QWidget *(const QString &)> &topLevelFactory)
{
    Result result;
    if (path.isEmpty()) {
        result.error = QStringLiteral("no form file given");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot open form %1: %2").arg(path, file.errorString());
        return result;
    }
    Loader loader;
    loader.topLevelFactory = topLevelFactory;
    // Icons and other files a form names are relative to the form.
    loader.setWorkingDirectory(QFileInfo(path).dir());
    // On success the widget has no parent unless one was passed, and the caller owns it.
    result.widget = loader.load(&file, parent);
    // A form's own texts are the program's: their "&" marks a shortcut on purpose.
    if (result.widget)
        for (QAbstractButton *button : result.widget->findChildren<QAbstractButton *>())
            if (button->text().contains(QLatin1Char('&')))
                TextAsWritten::allowMnemonic(button);
    if (!result.widget) {
        result.error = QStringLiteral("cannot load form %1: %2").arg(path, loader.errorString());
        if (!loader.unknownClass().isEmpty())
            result.error += QStringLiteral(" (unknown class %1)").arg(loader.unknownClass());
    }
    return result;
}
