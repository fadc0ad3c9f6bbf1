/*
 * Keeps a process-wide list of open documents in opening order; each document holds an object
 * context and the window controllers that show it. addWindowController reparents a controller to
 * the document and drops it from the list when it is destroyed. close runs only once: it removes
 * the document from the list, closes the windows and posts the close notification. If the document
 * survives that, close schedules the controllers for deletion, saves pending changes, emits
 * documentDidClose and releases the context. The destructor also calls close.
 */
#include "DLDocument.h"

#include "DLMainWindowController.h"
#include "DLRecordSaving.h"
#include "MCWindowController.h"
#include "MainWindowTracker.h"
#include "NotificationCenter.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {
QList<DLDocument *> &openDocuments()
{
    // A function-local static, so the list exists before any document is constructed.
    static QList<DLDocument *> list;
    return list;
}
} // namespace

DLDocument *DLDocument::dlDocument()
{
    return openDocuments().isEmpty() ? nullptr : openDocuments().constFirst();
}

QList<DLDocument *> DLDocument::documents()
{
    return openDocuments();
}

DLDocument::DLDocument(std::shared_ptr<DLPObjectContext> context, const QString &location,
                       QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_location(location)
{
    openDocuments().append(this);
}

DLDocument::~DLDocument()
{
    close();
}

QString DLDocument::displayName() const
{
    const QUrl url(m_location);
    // The scheme must be longer than one character, so a drive path such as C:/data/db.sqlite,
    // whose scheme parses as "c", is handled as a file. Example: a URL whose path ends in /sales
    // gives "sales", a URL with an empty path gives its host, and /home/u/db.sqlite gives "db".
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 && !url.isLocalFile()) {
        const QString path = url.path().section(QLatin1Char('/'), -1);
        return path.isEmpty() ? url.host() : path;
    }
    const QString base = QFileInfo(m_location).completeBaseName();
    return base.isEmpty() ? m_location : base;
}

void DLDocument::addWindowController(MCWindowController *controller)
{
    if (!controller || m_windowControllers.contains(controller))
        return;
    // Parenting the controller to the document makes it go with the document if it has not been
    // destroyed earlier.
    controller->setParent(this);
    controller->setDocument(this);
    m_windowControllers.append(controller);
    connect(controller, &QObject::destroyed, this,
            [this, controller] { m_windowControllers.removeAll(controller); });
}

QList<MCWindowController *> DLDocument::windowControllers() const
{
    return m_windowControllers;
}

MCWindowController *DLDocument::firstWindowControllerOfClass(const char *className) const
{
    for (MCWindowController *controller : m_windowControllers) {
        if (controller->inherits(className))
            return controller;
    }
    return nullptr;
}

DLMainWindowController *DLDocument::firstOrderedMainWindowController() const
{
    DLMainWindowController *first = nullptr;
    QWidget *mainWindow = MainWindowTracker::shared().mainWindow();
    for (MCWindowController *controller : m_windowControllers) {
        if (!controller->inherits("DLMainWindowController"))
            continue;
        auto *main = static_cast<DLMainWindowController *>(controller);
        // The controller whose window is the tracked main window wins at once; otherwise the first
        // main controller found is returned.
        if (main->window() && main->window() == mainWindow)
            return main;
        if (!first)
            first = main;
    }
    return first;
}

void DLDocument::close()
{
    // Makes close idempotent, so the destructor's call after an explicit close does nothing.
    if (!m_open)
        return;
    m_open = false;
    // Not the open document any more while observers react: nothing should find it anew.
    openDocuments().removeAll(this);
    // Observers of the notification may delete the document. The guard detects that, so nothing
    // below touches a freed object.
    QPointer<DLDocument> guard(this);
    for (MCWindowController *controller : m_windowControllers)
        controller->close();
    NotificationCenter::defaultCenter().postNotification(QLatin1String(DocumentDidCloseNotification),
                                                         static_cast<const void *>(this));
    if (!guard)
        return;
    // Later: the close may have begun inside one of these windows' own event handling.
    const QList<MCWindowController *> controllers = m_windowControllers;
    m_windowControllers.clear();
    for (MCWindowController *controller : controllers)
        controller->deleteLater();
    // Closing the database, by signing off or quitting, keeps what the user finished: edits
    // written into the records but not yet stored (the windows just closed write their last
    // ones) are stored before the context goes.
    DLRecordSaving::saveAllChanges(m_context.get());
    emit documentDidClose();
    m_context.reset();
}

