#pragma once

#include <QString>
#include <QTextDocumentFragment>
#include <QVariantList>
#include <memory>

class DLDocument;
class DLObjectTabView;
class DLPObject;
class DLPObjectContext;
class DLTabViewSlideoverContainer;
class GWUser;
class MCUserDefaults;
class QFont;
class QIcon;
class QTabBar;
class QWidget;

// The common road from anywhere in the plug-in to the host: the signed-in object context,
// its user defaults and user, the main window and its views, and framework texts.
class ZVBRHelper
{
public:
    // None while signed off. On a thread inside a ZVBRObjectContextScope, that scope's context.
    static DLPObjectContext *objectContext();
    static MCUserDefaults *mcUserDefaults();
    static std::shared_ptr<GWUser> activeUser();

    // The host's open document and its object context (none before a database is open).
    static DLDocument *mainDocument();
    static DLPObjectContext *mainDocumentObjectContext();
    static QObject *activeMainWindowController();
    static QWidget *activeMainWindow();
    // The object context of the active main window's document.
    static DLPObjectContext *activeMainWindowObjectContext();
    // The object tab view of the record list shown in the main window; none elsewhere.
    static DLObjectTabView *activeObjectTabView();
    static QTabBar *activeObjectTabBar();
    static bool selectSidebarItemWithIdentifier(const QString &identifier);
    // Shows the record in the host's slide-over panel; none when there is no place for it.
    static DLTabViewSlideoverContainer *pushTabViewSlideoverWithObject(const std::shared_ptr<DLPObject> &object,
                                                                       bool editing);

    // Framework texts from the "ZVKFFramework" strings table; the key when it has none.
    static QString ZVKFlocalizeString(const QString &key);
    // Styled text from HTML, in the given font (the application font when none).
    static QTextDocumentFragment stringFromHTML(const QString &html, const QFont *font = nullptr);
    // The font-size wrapper stringFromHTML parses (whole pixels, fraction cut off).
    static QString htmlWrappedForFont(const QString &html, const QFont &font);
    // One of the host's own images by name (empty when the host has none of that name).
    static QIcon dayliteImageNamed(const QString &name, const QString &type = QString());
    // For developers: the host's object browser on the objects (records, dictionaries,
    // lists, QObjects), in a window of its own that is returned.
    static QWidget *showFScriptBrowserForObjects(const QVariantList &objects);
};
