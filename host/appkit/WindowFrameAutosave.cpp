/*
 * Ties a top-level window to a name that no other live window holds and keeps its geometry in
 * settings under "WindowFrames/<name>". setName checks a process-wide table of names to windows,
 * records the name in a dynamic property on the window, restores any stored geometry and attaches
 * a FrameSaver child that writes the geometry back as the window changes. When the saver is
 * destroyed, with its window or on a rename, it frees the table entry. Geometry is read through
 * QSettings and written through SettingsFile.
 */
#include "WindowFrameAutosave.h"

#include "SettingsFile.h"

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QWidget>

namespace {

const char *const NameProperty = "_vendamo_frameAutosaveName";

// Name table for the whole process. QPointer entries turn null when their window is destroyed, so
// a dead holder does not block its name.
QHash<QString, QPointer<QWidget>> &namesInUse()
{
    static QHash<QString, QPointer<QWidget>> names;
    return names;
}

QString settingsKey(const QString &name)
{
    return QString::fromLatin1(WindowFrameAutosave::SettingsGroup) + QLatin1Char('/') + name;
}

// Child of the window: saves on geometry changes and frees the name with the window.
class FrameSaver : public QObject
{
public:
    FrameSaver(QWidget *window, const QString &name)
        : QObject(window)
        , m_window(window)
        , m_name(name)
    {
        setObjectName(QStringLiteral("_vendamo_frameSaver"));
        window->installEventFilter(this);
    }
    // Erases the entry only while it still points at this window or has gone null, so a name that
    // another window has taken since stays with that window.
    ~FrameSaver() override
    {
        auto &names = namesInUse();
        const auto it = names.find(m_name);
        if (it != names.end() && (it.value().isNull() || it.value() == m_window))
            names.erase(it);
    }

    // Move and Resize save only while the window is visible, so sizing before show is not stored.
    // Hide always saves the last frame. The base result is returned, so the window still gets
    // every event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                if (m_window->isVisible())
                    WindowFrameAutosave::save(m_window);
                break;
            case QEvent::Hide:
                WindowFrameAutosave::save(m_window);
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    QString name() const { return m_name; }

private:
    QWidget *m_window;
    QString m_name;
};

FrameSaver *saverOf(const QWidget *window)
{
    return window->findChild<FrameSaver *>(QStringLiteral("_vendamo_frameSaver"),
                                           Qt::FindDirectChildrenOnly);
}

} // namespace

bool WindowFrameAutosave::setName(QWidget *window, const QString &name)
{
    if (!window)
        return false;
    // Giving the same name again, or an empty name to a window without one, succeeds without
    // touching the saver or reloading geometry.
    if (name == WindowFrameAutosave::name(window))
        return true;
    auto &names = namesInUse();
    if (!name.isEmpty()) {
        // A missing or destroyed holder, or this window itself, lets the name through.
        const QPointer<QWidget> holder = names.value(name);
        if (holder && holder != window)
            return false;
    }
    // The old saver goes first; its destructor frees the old name's entry before the new name is
    // recorded. A failed check above returns before this point, so the old name stays.
    delete saverOf(window);
    window->setProperty(NameProperty, QVariant());
    if (name.isEmpty())
        return true;
    names.insert(name, window);
    window->setProperty(NameProperty, name);
    new FrameSaver(window, name);
    // Stored geometry is applied only when something is stored under the name; otherwise the
    // window keeps its current frame.
    QSettings settings;
    const QByteArray geometry = settings.value(settingsKey(name)).toByteArray();
    if (!geometry.isEmpty())
        window->restoreGeometry(geometry);
    return true;
}

QString WindowFrameAutosave::name(const QWidget *window)
{
    return window ? window->property(NameProperty).toString() : QString();
}

void WindowFrameAutosave::save(const QWidget *window)
{
    const QString name = WindowFrameAutosave::name(window);
    if (name.isEmpty())
        return;
    // Told by the settings file itself, once; the value stays for its next save.
    (void)SettingsFile::setValue(settingsKey(name), window->saveGeometry());
}

bool WindowFrameAutosave::hasSavedFrame(const QString &name)
{
    QSettings settings;
    // An empty name is always false, whatever the settings hold.
    return !name.isEmpty() && settings.contains(settingsKey(name));
}
