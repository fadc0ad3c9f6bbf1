/*
 * Watches the frame loads of a web page by making a hidden page its DevTools page. The engine
 * opens the inspector document there, and the request interceptor and navigation check keep
 * anything else from loading. Once the document has loaded, a script replaces the inspector's
 * message handler so that protocol messages come back through window.prompt, tagged with a random
 * marker. Setup sends Page.enable and a Page.getFrameTree whose answer marks the watch ready and
 * emits ready with the main frame's id. Only after that are starts, stops and answers to ask()
 * passed on, and losing the render process resets everything and emits lost.
 */
#include "FrameLoadWatch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// The document the engine opens for an inspector page; everything it would load after it
// (the inspector's own program, which would attach tools of its own) is refused.
const QUrl &inspectorDocument()
{
    static const QUrl url(QStringLiteral("devtools://devtools/bundled/inspector.html"));
    return url;
}

// Runs in the inspector's page once its document is there: the inspector hands its messages
// to DevToolsAPI, and takes commands through DevToolsHost. Of what it says, the starts and
// stops of frames' loads and the answers of our questions go out through window.prompt().
constexpr char WatchScript[] = R"JS((function (marker) {
    function tell(what) { window.prompt(marker, JSON.stringify(what)); }
    function take(text) {
        var message;
        try { message = JSON.parse(text); } catch (e) { return; }
        var params = message.params || {};
        if (message.method === "Page.frameStartedLoading")
            tell({started: params.frameId});
        else if (message.method === "Page.frameStoppedLoading" || message.method === "Page.frameDetached")
            tell({stopped: params.frameId});
        else if (message.id && message.result && message.result.frameTree)
            tell({answer: message.id, main: message.result.frameTree.frame.id});
    }
    function ignore() {}
    window.DevToolsAPI = {dispatchMessage: take, dispatchMessageChunk: ignore, embedderMessageAck: ignore,
                          streamWrite: ignore, setUseSoftMenu: ignore};
    window.__frameLoadWatchSend = function (command) {
        DevToolsHost.sendMessageToEmbedder(JSON.stringify(
            {id: 0, method: "dispatchProtocolMessage", params: [JSON.stringify(command)]}));
    };
    return typeof DevToolsHost === "object";
})("@MARK@"))JS";

} // namespace

class FrameLoadWatch::InspectorRequests : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Every request except the inspector document itself is blocked.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.requestUrl() != inspectorDocument())
            info.block(true);
    }
};

class FrameLoadWatch::InspectorPage : public QWebEnginePage
{
public:
    InspectorPage(FrameLoadWatch *watch, QWebEngineProfile *profile)
        : QWebEnginePage(profile, watch), m_watch(watch)
    { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Only a main-frame navigation to the inspector document is accepted.
        return isMainFrame && url == inspectorDocument();
    }
    bool javaScriptPrompt(const QUrl &, const QString &message, const QString &value, QString *result) override
    {
        // Prompts without this watch's marker are dropped; clearing the result and returning true
        // answers the prompt without showing any dialog.
        if (message == m_watch->m_marker)
            m_watch->receive(value);
        result->clear();
        return true;
    }
    // The inspector page never shows alerts, and confirmations are answered no.
    void javaScriptAlert(const QUrl &, const QString &) override { }
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    // The inspector's document misses the program it would load: what it says of that is no news.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override { }

private:
    FrameLoadWatch *m_watch;
};

FrameLoadWatch::FrameLoadWatch(QWebEnginePage *watched, QObject *parent)
    : QObject(parent), m_watched(watched)
{
    // 64 random bits as 16 hex digits padded with zeros, so the marker is hard to match by chance.
    m_marker = QStringLiteral("frame-load-watch-%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                           QLatin1Char('0'));
    m_requests = new InspectorRequests(this);
    m_page = new InspectorPage(this, watched->profile());
    m_page->setUrlRequestInterceptor(m_requests);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Setup starts once per inspector load: not when already ready, and not while its question
        // is still open.
        if (ok && !m_ready && !m_readyQuestion && m_page->url() == inspectorDocument())
            setUp();
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        const bool wasReady = m_ready;
        m_ready = false;
        // Clearing the ready question makes any pending setup callback drop out, and lets the next
        // load of the document set up again.
        m_readyQuestion = 0;
        if (wasReady)
            emit lost();
    });
    // The engine opens the inspector's document in the page.
    watched->setDevToolsPage(m_page);
}

FrameLoadWatch::~FrameLoadWatch()
{
    if (m_watched)
        m_watched->setDevToolsPage(nullptr);
    // The page is a child of this object, created after the interceptor, and children are deleted
    // in order of creation; deleting the page here, after detaching it, means it is gone before
    // the interceptor it uses.
    delete m_page;
}

void FrameLoadWatch::setUp()
{
    QString script = QString::fromUtf8(WatchScript);
    script.replace(QStringLiteral("@MARK@"), m_marker);
    // Question ids come from one counter, so the first id is 1 and 0 can mean no question. The
    // ready question's id is reused for the Page.getFrameTree sent below.
    m_readyQuestion = ++m_lastQuestion;
    const quint64 question = m_readyQuestion;
    QPointer<FrameLoadWatch> self(this);
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, [self, question](const QVariant &hasHost) {
        // Drops the callback if the watch is gone or was reset, or if a newer setup has started
        // since.
        if (!self || self->m_readyQuestion != question)
            return;
        // The script returns false when the page has no DevToolsHost; the watch then stays not
        // ready until the document loads again.
        if (!hasHost.toBool()) {
            self->m_readyQuestion = 0; // no inspector here: frames' loads stay untold
            return;
        }
        // Traced from zero: the ready question is 1, Page.enable goes out as 2 and
        // Page.getFrameTree as 1. The answer to Page.enable has no frame tree, so the script
        // ignores it.
        self->send(QStringLiteral(R"({"id":%1,"method":"Page.enable"})").arg(++self->m_lastQuestion));
        self->send(QStringLiteral(R"({"id":%1,"method":"Page.getFrameTree"})").arg(question));
    });
}

void FrameLoadWatch::send(const QString &command)
{
    // The command is pasted in as a JavaScript object literal, and the call is skipped when the
    // script has not defined its sender.
    m_page->runJavaScript(QStringLiteral("window.__frameLoadWatchSend && window.__frameLoadWatchSend(%1)").arg(command),
                          QWebEngineScript::MainWorld);
}

quint64 FrameLoadWatch::ask()
{
    // Returns 0, which is never a question id, while the watch is not ready.
    if (!m_ready)
        return 0;
    const quint64 question = ++m_lastQuestion;
    send(QStringLiteral(R"({"id":%1,"method":"Page.getFrameTree"})").arg(question));
    return question;
}

void FrameLoadWatch::receive(const QString &message)
{
    // Text that is not a JSON object gives an empty object, which matches none of the cases.
    const QJsonObject what = QJsonDocument::fromJson(message.toUtf8()).object();
    if (what.contains(QLatin1String("started"))) {
        if (m_ready)
            emit started(what.value(QLatin1String("started")).toString());
    } else if (what.contains(QLatin1String("stopped"))) {
        if (m_ready)
            emit stopped(what.value(QLatin1String("stopped")).toString());
    } else if (what.contains(QLatin1String("answer"))) {
        // JSON numbers arrive as doubles, so ids stay exact only up to 2^53.
        const auto question = quint64(what.value(QLatin1String("answer")).toDouble());
        const QString main = what.value(QLatin1String("main")).toString();
        // Only the answer to the setup question, while not yet ready, makes the watch ready; other
        // answers are passed on only once it is ready.
        if (question == m_readyQuestion && !m_ready) {
            m_ready = true;
            emit ready(main);
        } else if (m_ready) {
            emit answered(question, main);
        }
    }
}
