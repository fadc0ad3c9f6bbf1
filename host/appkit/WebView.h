#pragma once

#include "WebScriptObject.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QPrinter;
class WebView;

// What a WebView asks of its owner. Every call comes on the window thread.
class WebViewDelegate
{
public:
    enum class PolicyDecision { Use, Ignore };
    virtual ~WebViewDelegate() = default;

    // Before every navigation: links, form posts, setMainFrameURL, reload, and the base URL
    // of loadHTMLString. `mainFrame` is false inside frames. Ignore stops it. An address
    // whose "//authority" QUrl cannot hold (characters no host may have, as in
    // "daylite://Command=ShowObject&ID=3") comes with it as its path ("daylite:Command=...").
    virtual PolicyDecision decidePolicyForNavigation(WebView *view, const QUrl &url, bool mainFrame)
    {
        Q_UNUSED(view);
        Q_UNUSED(url);
        Q_UNUSED(mainFrame);
        return PolicyDecision::Use;
    }
    // The delegate let an address through that the view cannot show (a scheme nothing here
    // shows, such as "mailto:" or the program's own "daylite:", or a file the engine could only
    // download, such as an archive): nothing is loaded or saved, the page stays. `error` says
    // so for the user.
    virtual void unableToImplementPolicy(WebView *view, const QUrl &url, const QString &error,
                                         bool mainFrame)
    {
        Q_UNUSED(view);
        Q_UNUSED(url);
        Q_UNUSED(error);
        Q_UNUSED(mainFrame);
    }
    // A page asked for a new window (target="_blank", window.open); nothing opens by itself.
    virtual void newWindowRequested(WebView *view, const QUrl &url)
    {
        Q_UNUSED(view);
        Q_UNUSED(url);
    }
    // A new document of the main frame is about to run its scripts: install or replace the
    // script globals here (setScriptObject).
    virtual void didClearWindowObject(WebView *view) { Q_UNUSED(view); }
    virtual void runJavaScriptAlert(WebView *view, const QString &message)
    {
        Q_UNUSED(view);
        Q_UNUSED(message);
    }
    virtual bool runJavaScriptConfirm(WebView *view, const QString &message)
    {
        Q_UNUSED(view);
        Q_UNUSED(message);
        return false;
    }
    enum class ConsoleLevel { Info, Warning, Error };
    virtual void consoleMessage(WebView *view, ConsoleLevel level, const QString &message,
                                const QString &source, int line)
    {
        Q_UNUSED(view);
        Q_UNUSED(level);
        Q_UNUSED(message);
        Q_UNUSED(source);
        Q_UNUSED(line);
    }
    // A script error nothing caught ("Uncaught ReferenceError: ..."), which the page's own
    // console messages do not include.
    virtual void uncaughtScriptError(WebView *view, const QString &message, const QString &source, int line)
    {
        Q_UNUSED(view);
        Q_UNUSED(message);
        Q_UNUSED(source);
        Q_UNUSED(line);
    }
    // The server answered `from` with a redirect to `to`; the navigation to `to` is then
    // decided as any other.
    virtual void willRedirect(WebView *view, const QUrl &from, const QUrl &to, bool mainFrame)
    {
        Q_UNUSED(view);
        Q_UNUSED(from);
        Q_UNUSED(to);
        Q_UNUSED(mainFrame);
    }
    virtual void progressStarted(WebView *view) { Q_UNUSED(view); }
    virtual void progressFinished(WebView *view, bool ok)
    {
        Q_UNUSED(view);
        Q_UNUSED(ok);
    }
};

// The host's web view: shows HTML pages with their scripts (Qt WebEngine underneath) and
// lets the host put objects into the pages' script world (WebScriptObject).
class WebView : public QWidget
{
    Q_OBJECT
public:
    enum ScriptObjectAttribute { NoAttributes = 0, ReadOnly = 1, DontDelete = 2 };

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    void setDelegate(WebViewDelegate *delegate);
    WebViewDelegate *delegate() const { return m_delegate; }

    // The address of the main frame's document (for a loaded HTML string, its base URL).
    QUrl mainFrameURL() const;
    // Navigates the main frame (the delegate decides first).
    void setMainFrameURL(const QUrl &url);
    // Shows `html` as a document whose address is `baseURL` (relative links resolve
    // against it); the delegate is asked about `baseURL` first.
    void loadHTMLString(const QString &html, const QUrl &baseURL);
    // The same for a page that is still being made (a long report while it is merged): the
    // engine shows each part as it comes. The caller has decided on showing it, so the
    // delegate is not asked. begin starts it (false, and nothing happens, when the program
    // did not register the URL schemes); append adds text; end gives the whole text, of
    // which only what no part carried is added, and keeps it for a reload. A page loaded
    // or stopped meanwhile ends it, and so does the view's end. The engine reads the parts on
    // a thread of its own, for as long as its request lives, also after the view went. Where
    // the engine stopped taking them before the end, end shows the whole text afresh.
    bool beginHTMLStream(const QUrl &baseURL);
    void appendHTMLStream(const QString &part);
    void endHTMLStream(const QString &wholeHTML);
    // Ends a page still being given in parts where it is: what came stays shown and its load
    // ends; a reload asks the delegate again.
    void stopHTMLStream();
    // Stops what the view is loading. A page given in parts that the engine stopped taking
    // early (a link followed in it) is shown as far as it was given.
    void stopLoading();
    void reload();
    QString mainFrameTitle() const;
    // Prints backgrounds too. Printing to a PDF file replaces the file only once the whole
    // PDF is written; on failure the file stays as it was and `error` says why.
    void print(QPrinter *printer, const std::function<void(bool ok, const QString &error)> &done);

    // Installs `object` as the global `name` of the current document and of every later
    // one, until replaced or removed.
    void setScriptObject(const QString &name, std::shared_ptr<WebScriptObject> object,
                         int attributes = NoAttributes);
    void removeScriptObject(const QString &name);
    std::shared_ptr<WebScriptObject> scriptObject(const QString &name) const;

    // Runs script text in the current main-frame document; `done` gets its result converted
    // as for WebScriptObject (undefined when it threw or the page went away).
    void evaluateScript(const QString &script, const std::function<void(const QVariant &)> &done = {});
    // Calls a function a script handed over, with the global `thisGlobal` as `this`;
    // `done` gets the exception's string form ("" when none). Asked for while the page waits
    // on one of its calls to a WebScriptObject, the function runs before that call returns;
    // otherwise soon after. A function of a document that is gone is not called (done gets
    // "The page has changed").
    void callScriptFunction(const WebScriptFunction &function, const QString &thisGlobal,
                            const QVariantList &arguments,
                            const std::function<void(const QString &exception)> &done = {});
    // The page may forget the function (it is kept until then, or until the page changes).
    void releaseScriptFunction(const WebScriptFunction &function);

    // Whether the view follows every load in a frame of its page to its end, however it ends
    // (an empty answer, another navigation in its place...). It does once a page with frames
    // was shown and the engine's inspector is attached; until then a frame's load ends its
    // progress when the frame's document (or the engine's error page) has loaded.
    bool followsLoadsInFrames() const;

    // What the view shows in place of its page when the web engine could not show it
    // (its page process crashed or could not start); empty while pages show.
    QString problemText() const;

    // Starts the web engine ahead of the first view, so that the first page does not wait
    // for it. The start itself still keeps the window thread for a while (the engine starts
    // there): call it when the program is idle. `done` runs on the window thread once the
    // engine is up (at once when it already is); calls after the first only wait for it.
    static void warmUpEngine(const std::function<void()> &done = {});

    // Registers the URL schemes pages may use ("zvwreport", "daylite"): must run before
    // the QApplication is made (the program's and tests' main do it).
    static void registerURLSchemes(const QStringList &schemes);

signals:
    void mainFrameURLChanged(const QUrl &url);
    void loadStarted();
    void loadFinished(bool ok);

private:
    void showEngineProblem(const QString &cause);

    friend class WebViewPage;
    struct Private;
    std::unique_ptr<Private> d;
    WebViewDelegate *m_delegate = nullptr;
};
