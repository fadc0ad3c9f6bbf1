/*
 * Implements the static helpers that plug-in code uses to reach the host. Context, defaults and
 * user all come from objectContext(), which prefers a ZVBRObjectContextScope context over the
 * plug-in's shared one. Window and view lookups walk a chain: the host's open document, its first
 * ordered main window controller, that controller's selected main view, then the view's current
 * content view. Each step returns nullptr when a link is missing, so callers must expect none at
 * every level. Pushing a slide-over tries the host around the focused widget first and the
 * dual-list view's list-detail view second.
 */
#include "ZVBRHelper.h"

#include "Bundle.h"
#include "DLDocument.h"
#include "DLImageLibrary.h"
#include "DLListDetailView.h"
#include "DLMWDualListContentView.h"
#include "DLMWMainView.h"
#include "DLMainWindowController.h"
#include "DLObjectTabView.h"
#include "DLPObjectContext.h"
#include "DLSlideoverHost.h"
#include "DLTabViewSlideoverContainer.h"
#include "FSInterpreter.h"
#include "GWUser.h"
#include "Logging.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginBundle.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

DLPObjectContext *ZVBRHelper::objectContext()
{
    // A worker thread's own context wins over the signed-in one (which lives on the main thread).
    if (DLPObjectContext *scoped = ZVBRObjectContextScope::current())
        return scoped;
    return ZVBRPlugin::sharedObjectContext();
}

MCUserDefaults *ZVBRHelper::mcUserDefaults()
{
    DLPObjectContext *context = objectContext();
    // Signed off and outside any scope there are no defaults, so nullptr is returned instead of
    // failing; callers read that as nothing stored.
    return context ? &context->userDefaults() : nullptr;
}

std::shared_ptr<GWUser> ZVBRHelper::activeUser()
{
    DLPObjectContext *context = objectContext();
    return context ? context->user() : nullptr;
}

QString ZVBRHelper::ZVKFlocalizeString(const QString &key)
{
    return zvbrPluginBundle()->localizedString(key, QString(), QStringLiteral("ZVKFFramework"));
}

QString ZVBRHelper::htmlWrappedForFont(const QString &html, const QFont &font)
{
    // A font set in pixels reports a point size of -1, so its pixel size is used instead. A point
    // size is written as px with the fraction cut off, so 12.5 pt becomes font-size:12px.
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : qreal(font.pixelSize());
    // One arg() call: chained, a "%1" inside the family name would be filled by the next value.
    return QStringLiteral("<div style=\"font-family:'%1'; font-size:%2px;\">%3</div>")
        .arg(font.family(), QString::number(int(size)), html);
}

QTextDocumentFragment ZVBRHelper::stringFromHTML(const QString &html, const QFont *font)
{
    // The caller's font is copied so that the application font can stand in when the pointer is
    // null.
    const QFont used = font ? *font : QApplication::font();
    return QTextDocumentFragment::fromHtml(htmlWrappedForFont(html, used));
}

DLDocument *ZVBRHelper::mainDocument()
{
    return DLDocument::dlDocument();
}

DLPObjectContext *ZVBRHelper::mainDocumentObjectContext()
{
    DLDocument *document = mainDocument();
    return document ? document->objectContext() : nullptr;
}

QObject *ZVBRHelper::activeMainWindowController()
{
    DLDocument *document = mainDocument();
    return document ? document->firstOrderedMainWindowController() : nullptr;
}

QWidget *ZVBRHelper::activeMainWindow()
{
    // qobject_cast gives nullptr when the controller is of another class, so such a controller
    // yields no window instead of a bad cast.
    auto *controller = qobject_cast<DLMainWindowController *>(activeMainWindowController());
    return controller ? controller->window() : nullptr;
}

DLPObjectContext *ZVBRHelper::activeMainWindowObjectContext()
{
    auto *controller = qobject_cast<DLMainWindowController *>(activeMainWindowController());
    return controller ? controller->objectContext() : nullptr;
}

namespace {

// Shared by activeObjectTabView and pushTabViewSlideoverWithObject: controller, selected main
// view, current content view, stopping with nullptr at the first missing link.
QWidget *currentContentView()
{
    auto *controller = qobject_cast<DLMainWindowController *>(ZVBRHelper::activeMainWindowController());
    DLMWMainView *mainView = controller ? controller->selectedMainView() : nullptr;
    return mainView ? mainView->currentContentView() : nullptr;
}

} // namespace

DLObjectTabView *ZVBRHelper::activeObjectTabView()
{
    // Only a dual-list content view carries an object tab view; any other content view, or one
    // with no current view, gives none.
    auto *dualList = qobject_cast<DLMWDualListContentView *>(currentContentView());
    if (!dualList || !dualList->currentView())
        return nullptr;
    return dualList->currentView()->tabView();
}

QTabBar *ZVBRHelper::activeObjectTabBar()
{
    DLObjectTabView *tabView = activeObjectTabView();
    return tabView ? tabView->tabBar() : nullptr;
}

bool ZVBRHelper::selectSidebarItemWithIdentifier(const QString &identifier)
{
    auto *controller = qobject_cast<DLMainWindowController *>(activeMainWindowController());
    DLMWMainView *mainView = controller ? controller->selectedMainView() : nullptr;
    // false both when there is no main view and when the main view refuses the identifier.
    return mainView && mainView->selectSidebarItemWithIdentifier(identifier);
}

DLTabViewSlideoverContainer *ZVBRHelper::pushTabViewSlideoverWithObject(const std::shared_ptr<DLPObject> &object,
                                                                        bool editing)
{
    // First the slide-over host around whatever has the keyboard focus in the main window.
    QWidget *window = activeMainWindow();
    if (window) {
        if (QWidget *focus = window->focusWidget()) {
            if (QWidget *host = mcFirstEnclosingSlideoverHost(focus)) {
                // A host that refuses the push does not end the search; control falls through to
                // the list-detail view below.
                if (auto *container = DLTabViewSlideoverContainer::pushTabViewSlideoverForHostView(host, object, editing))
                    return container;
            }
        }
    }
    // Otherwise the list-detail view of the record list shown.
    QWidget *hostView = nullptr;
    if (auto *dualList = qobject_cast<DLMWDualListContentView *>(currentContentView()))
        hostView = dualList->currentListDetailView();
    if (!hostView)
        return nullptr;
    auto *container = DLTabViewSlideoverContainer::pushTabViewSlideoverForHostView(hostView, object, editing);
    // Only a failure of this last attempt is logged; a refusal by the focus host is silent because
    // the fallback follows it.
    if (!container)
        HLOG(QStringLiteral("could not push slideover"));
    return container;
}

QIcon ZVBRHelper::dayliteImageNamed(const QString &name, const QString &type)
{
    Q_UNUSED(type);
    return DLImageLibrary::iconNamed(name);
}

QWidget *ZVBRHelper::showFScriptBrowserForObjects(const QVariantList &objects)
{
    // browse returns the window it opens, and that window is handed straight to the caller.
    return FSInterpreter::interpreter().browse(objects);
}
