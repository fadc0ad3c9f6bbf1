#pragma once

#include "FormLoader.h"

#include <QString>
#include <functional>

class Bundle;
class QObject;

// The Qt Designer form a view or window controller loads: a name given, or the controller's
// own class name, in a bundle's Resources. Both kinds of controller load their forms, find
// their outlets and report missing ones through it, so they do so alike.
class FormReference
{
public:
    FormReference() = default;
    FormReference(const QString &name, const Bundle *bundle);

    // The form's name: set explicitly, or `className` once named after the class.
    QString name(const QString &className) const;
    const Bundle *bundle() const { return m_bundle; }
    void setName(const QString &name, const Bundle *bundle);
    void setNamedAfterClass(const Bundle *bundle);
    // The form is a storyboard whose scenes are the pages of its top-level widget: loading it
    // gives the page called `scene` alone. Empty (the default, and after setName) for the
    // whole form.
    QString scene() const { return m_scene; }
    void setScene(const QString &scene) { m_scene = scene; }

    // Loads "<name>.ui" from the bundle (the program's bundle when none); on failure the
    // result's error says why, a missing file included, and is logged under `className`.
    FormLoader::Result load(const QString &className,
                            const std::function<QWidget *(const QString &)> &topLevelFactory
                            = {}) const;

    // The object called `name` in the loaded form, the root itself included; nullptr when none.
    static QObject *findOutlet(QWidget *root, const QString &name);
    // Logs and throws the OutletError naming the form (the class when it has none).
    [[noreturn]] void throwMissingOutlet(const QString &className, const QString &outletName,
                                         const QString &outletClassName) const;

private:
    void takeScene(FormLoader::Result &result, const QString &formName) const;

    QString m_name;
    QString m_scene;
    const Bundle *m_bundle = nullptr;
    bool m_namedAfterClass = false;
};
