#include "WebView.h"

#include "FrameLoadWatch.h"
#include "Interaction.h"
#include "Logging.h"
#include "SafeSave.h"
#include "WebViewBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

using WebViewBridge::bridgeScriptSource;
using WebViewBridge::encodeValue;
using WebViewBridge::frameLoadScriptSource;

// How the page's scripts reach host objects synchronously: a script injected into every
// main-frame document at its creation defines the globals; their calls (and a proxy's
// property reads, writes and deletes) go out through window.prompt() with a private marker,
// which the page answers here at once while the script waits. Values travel as JSON with a
// few tags ({"t":"u"} undefined, {"t":"o","v":{…}} an object, {"t":"f","id":n} a function,
// {"t":"d","v":"NaN"} a number JSON cannot hold); arrays and plain values as they are.
namespace {

// The engine takes an inline page as a data: address that it encodes, copies and parses on
// the window thread (about a third of a millisecond a kilobyte, and at most 2 MB of it);
// any page past a few dozen kilobytes goes through a file, written on a worker and read by
// the engine off the window thread.
constexpr qsizetype MaxInlineHTMLCharacters = 64 * 1024;

// Writes the pages that go through a file, one at a time.
QThreadPool *pageWriter()
{
    static QThreadPool *pool = [] {
        auto *writer = new QThreadPool(QCoreApplication::instance());
        writer->setMaxThreadCount(1);
        writer->setExpiryTimeout(30000);
        return writer;
    }();
    return pool;
}

// The page as the file holds it: UTF-8, with a <base> that keeps relative links resolving
// against its own address.
QByteArray fileContent(const QString &text, const QUrl &baseURL)
{
    QByteArray content = text.toUtf8();
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression base(QStringLiteral("<base[\\s>]"), QRegularExpression::CaseInsensitiveOption);
    if (!base.match(text).hasMatch()) {
        const QByteArray tag = "<base href=\"" + QString::fromUtf8(baseURL.toEncoded()).toHtmlEscaped().toUtf8() + "\">";
        const QRegularExpressionMatch match = head.match(text);
        if (match.hasMatch())
            content.insert(text.left(match.capturedEnd()).toUtf8().size(), tag);
        else
            content.prepend(tag);
    }
    return content;
}

QSet<QString> &registeredSchemes()
{
    static QSet<QString> schemes;
    return schemes;
}

// The scheme of pages fed to the engine in parts, registered with the pages' own schemes.
constexpr char StreamScheme[] = "vendamo-page";
bool streamSchemeRegistered = false;

// A page's text as it comes: the engine reads what is there and waits for more until the
// stream is ended. The engine reads it on a thread of its own while the view adds to it, and
// goes on reading (or closing it) until its request is gone: so the request's job owns it
// once it took it, never the view, and what both sides touch is kept under a lock.
class PageStream : public QIODevice
{
public:
    PageStream() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_data.size() - m_read;
    }
    bool atEnd() const override
    {
        const QMutexLocker lock(&m_mutex);
        return m_ended && m_read >= m_data.size();
    }
    void add(const QByteArray &bytes)
    {
        {
            const QMutexLocker lock(&m_mutex);
            if (m_ended || bytes.isEmpty())
                return;
            m_data += bytes;
        }
        emit readyRead();
    }
    void end()
    {
        {
            const QMutexLocker lock(&m_mutex);
            if (m_ended)
                return;
            m_ended = true;
        }
        // A reader that has taken everything only learns of the end when it reads again.
        emit readyRead();
        emit readChannelFinished();
    }
    // Read and written on the window thread only: handed to the engine's request, and the
    // engine done with it (before the stream's end: it stopped taking the page half-way).
    bool taken = false;
    bool readerGone = false;
    bool isEnded() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_ended;
    }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const QMutexLocker lock(&m_mutex);
        const qint64 count = std::min<qint64>(max, m_data.size() - m_read);
        if (count <= 0)
            return m_ended ? -1 : 0;
        memcpy(out, m_data.constData() + m_read, size_t(count));
        m_read += count;
        // What the engine has read is not kept twice: the whole text stays with the view.
        if (m_read == m_data.size()) {
            m_data.clear();
            m_read = 0;
        }
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    mutable QMutex m_mutex;
    QByteArray m_data;
    qint64 m_read = 0;
    bool m_ended = false;
};

// The streams of the views, by their address, for the scheme's handler.
QHash<QUrl, QPointer<PageStream>> &pageStreams()
{
    static QHash<QUrl, QPointer<PageStream>> streams;
    return streams;
}

class StreamSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        PageStream *stream = pageStreams().value(job->requestUrl());
        if (!stream || stream->taken) {
            // Asked again (the engine's own reload): the view shows its text again instead.
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        stream->taken = true;
        // The engine reads it for as long as its request lives, also after the view went.
        QObject::connect(job, &QObject::destroyed, stream, [stream] {
            stream->readerGone = true;
            stream->deleteLater();
        });
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), stream);
    }
};

// Registered schemes have no content of their own: what a page asks of them (an image, a
// script) finds nothing, rather than being handed to the desktop.
class EmptySchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
};

// A page's address the engine would only download (an archive, a link marked "download"):
// refused and told to the page's view as one it cannot show (defined with the page below).
void refuseDownload(QWebEngineDownloadRequest *request);

QWebEngineProfile *sharedProfile()
{
    // Kept to the end of the process: views still waiting for their deletion at exit
    // must not outlive their profile. Off the record: pages keep nothing on disk (their own
    // settings go through the host's script objects).
    static QWebEngineProfile *profile = nullptr;
    if (!profile) {
        profile = new QWebEngineProfile;
        auto *handler = new EmptySchemeHandler(profile);
        for (const QString &scheme : std::as_const(registeredSchemes()))
            profile->installUrlSchemeHandler(scheme.toLatin1(), handler);
        if (streamSchemeRegistered)
            profile->installUrlSchemeHandler(StreamScheme, new StreamSchemeHandler(profile));
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, &refuseDownload);
    }
    return profile;
}

// Schemes the engine shows by itself. Any other address a delegate allows is never handed to
// the desktop by the engine: the view cannot show it and says so. The registered schemes
// only name what the delegate does; they have nothing to show.
bool engineShowsScheme(const QString &scheme)
{
    static const QSet<QString> own {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                    QStringLiteral("data"), QStringLiteral("about"), QStringLiteral("blob"),
                                    QStringLiteral("qrc")};
    return own.contains(scheme);
}

// Some addresses pages use cannot be held by QUrl as they are written: "daylite://Command=
// ShowObject&Entity=Contact&ID=3" has a host of characters no host may have. The delegate
// gets them with that part as their path ("daylite:Command=ShowObject&Entity=Contact&ID=3"),
// so nothing of them is lost.
QUrl deliverableURL(const QUrl &url)
{
    if (url.isValid() || url.scheme().isEmpty())
        return url;
    static const QRegularExpression source(QStringLiteral("source was \"(.*)\"; "));
    const QRegularExpressionMatch match = source.match(url.errorString());
    if (!match.hasMatch())
        return url;
    QString text = match.captured(1);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon > 0 && text.mid(colon + 1, 2) == QLatin1String("//"))
        text.remove(colon + 1, 2);
    const QUrl opaque(text);
    return opaque.isValid() ? opaque : url;
}

} // namespace

class WebViewPage;

struct WebView::Private
{
    struct Global
    {
        std::shared_ptr<WebScriptObject> object;
        int attributes = 0;
    };

    WebView *q = nullptr;
    QWebEngineView *view = nullptr;
    WebViewPage *page = nullptr;
    QString marker;
    QString bridgeName;
    // What the frames' script sends when a frame has loaded.
    QString frameMarker;
    QHash<QString, Global> globals;
    QStringList globalOrder;
    quint64 documentID = 0;
    quint64 lastDocumentID = 0;
    QSet<quint64> liveFunctions;
    QUrl logicalURL;
    // The HTML of the document shown when it came from loadHTMLString (reload shows it again).
    std::optional<QString> html;
    // Shared with the worker writing a page into it, so it outlives a view that goes first.
    std::shared_ptr<QTemporaryDir> tempDir = std::make_shared<QTemporaryDir>();
    int tempCounter = 0;
    QUrl tempFileURL;
    // The page being fed in parts, under its own address; its text given so far (also what
    // came after the engine stopped taking it, which a stop then shows).
    QPointer<PageStream> stream;
    QUrl streamURL;
    QString streamedText;
    int streamCounter = 0;
    bool streamLoading = false; // the engine started loading it
    void endStream();
    bool isOwnContent(const QUrl &url) const
    {
        return url.scheme() == QLatin1String("data") || (tempFileURL.isValid() && url == tempFileURL)
               || (streamURL.isValid() && url == streamURL);
    }
    // Counts the pages asked for: a file written for one that was replaced meanwhile is not shown.
    quint64 showGeneration = 0;
    QMetaObject::Connection printConnection;
    // Call-backs asked for while the page waits on one of its calls go out with its answer.
    struct PendingCallback
    {
        quint64 id = 0;
        QString thisName;
        QVariantList arguments;
        std::function<void(const QString &)> done;
    };
    int callDepth = 0;
    QList<PendingCallback> pendingCallbacks;
    QHash<quint64, std::function<void(const QString &)>> awaitingDone;
    // Scripts run for an answer, by token, until the answer comes. The engine may never answer
    // a question whose document goes while it is asked: a new document, or a page process that
    // ends, answers every question still open with undefined, so no caller waits for ever.
    QHash<quint64, std::function<void(const QVariant &)>> awaitingAnswers;
    quint64 lastQuestion = 0;
    void answerOpenQuestions()
    {
        const auto open = std::exchange(awaitingAnswers, {});
        for (const auto &done : open)
            done(QVariant());
    }
    quint64 lastToken = 0;
    // A load the host started itself, whose address the delegate was already asked about.
    bool ownLoadPending = false;
    // The address the main frame last went to: where a redirect comes from.
    QUrl mainFrameRequest;
    // While the delegate installs the globals of a new document (they go out with its answer).
    bool initializing = false;
    // Shown in place of the page when the engine could not show it.
    QLabel *problem = nullptr;

    // The engine's page tells nothing of loads in frames. Once a page has frames, a watch
    // through the engine's inspector follows each frame's load to its end, however it ends
    // (its document, an empty answer, another navigation in its place, an error): a frame
    // navigation the view lets through is followed until the watch has answered a question
    // asked after it and no frame loads. Until the watch is attached, the view counts the
    // frame navigations it let through against the frames' loads its script reports.
    bool mainLoading = false;
    int framesLoading = 0; // let through before the watch was attached
    QPointer<FrameLoadWatch> frameWatch;
    QString mainFrameID;
    QSet<QString> loadingFrames;     // as the watch tells
    QSet<quint64> frameQuestions;    // asked after a frame navigation, not yet answered
    bool framesWatched = false;      // a frame navigation the watch follows is going on
    bool framesBusy = false;         // the progress of frames' loads is shown
    // Addresses asked for in frames of the document: a download among them came from a frame.
    QSet<QUrl> frameRequests;
    // How the main frame's load ended, while frames it left loading go on.
    std::optional<bool> mainFinishedOk;
    void watchFrames();
    bool framesStillLoading() const
    {
        if (framesLoading > 0 || !frameQuestions.isEmpty())
            return true;
        if (!framesWatched)
            return false;
        for (const QString &frame : loadingFrames) {
            if (frame != mainFrameID)
                return true;
        }
        return false;
    }
    void frameNavigationStarted(const QUrl &url, bool redirect)
    {
        frameRequests.insert(url);
        if (!frameWatch) {
            // Not while the engine asks: the watch attaches to the page.
            QPointer<WebView> view(q);
            QMetaObject::invokeMethod(q, [view] { if (view) view->d->watchFrames(); }, Qt::QueuedConnection);
        }
        if (frameWatch && frameWatch->isReady()) {
            // Its load, or the frame's load it replaced, has started by the time the answer comes.
            frameQuestions.insert(frameWatch->ask());
            framesWatched = true;
        } else if (!redirect) {
            ++framesLoading; // a redirect is the same load going on elsewhere
        }
        if (!framesBusy && framesStillLoading()) {
            framesBusy = true;
            if (!mainLoading && q->m_delegate)
                q->m_delegate->progressStarted(q);
        }
    }
    // A frame's load event (its document, or the engine's page for an error), or a download
    // refused in a frame.
    void frameLoadEnded()
    {
        if (!frameWatch) {
            // A page with frames: watched from now on.
            QPointer<WebView> view(q);
            QMetaObject::invokeMethod(q, [view] { if (view) view->d->watchFrames(); }, Qt::QueuedConnection);
        }
        if (framesLoading > 0)
            --framesLoading;
        settleFrames();
    }
    void settleFrames()
    {
        if (!framesBusy || framesStillLoading())
            return;
        framesBusy = false;
        framesWatched = false;
        if (mainLoading)
            return; // the main frame's end tells
        const bool ok = mainFinishedOk.value_or(true);
        mainFinishedOk.reset();
        // After the engine's question or signal has returned.
        QPointer<WebView> view(q);
        QMetaObject::invokeMethod(
            q,
            [view, ok] {
                if (view && view->m_delegate)
                    view->m_delegate->progressFinished(view, ok);
            },
            Qt::QueuedConnection);
    }
    // The frames of a document are gone, or stopped.
    void forgetFrames()
    {
        framesLoading = 0;
        frameQuestions.clear();
        loadingFrames.clear();
        framesWatched = false;
        framesBusy = false;
        frameRequests.clear();
        mainFinishedOk.reset();
    }

    QJsonObject manifestEntry(const QString &name) const
    {
        const Global &global = globals.value(name);
        QJsonArray functions;
        for (const QString &f : global.object->functionNames())
            functions.append(f);
        return QJsonObject {{QStringLiteral("name"), name},
                            {QStringLiteral("attrs"), global.attributes},
                            {QStringLiteral("functions"), functions},
                            {QStringLiteral("proxy"), global.object->handlesProperties()}};
    }

    QVariant decodeValue(const QJsonValue &value)
    {
        switch (value.type()) {
        case QJsonValue::Null:
            return QVariant::fromValue(nullptr);
        case QJsonValue::Bool:
            return value.toBool();
        case QJsonValue::Double:
            return value.toDouble();
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Array: {
            QVariantList list;
            for (const QJsonValue &element : value.toArray())
                list.append(decodeValue(element));
            return list;
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            const QString tag = object.value(QStringLiteral("t")).toString();
            if (tag == QLatin1String("d")) {
                // The page's String() of the number: QString::toDouble reads "Infinity" as 0.
                const QString text = object.value(QStringLiteral("v")).toString();
                if (text == QLatin1String("Infinity"))
                    return qInf();
                if (text == QLatin1String("-Infinity"))
                    return -qInf();
                bool ok = false;
                const double number = text.toDouble(&ok);
                return ok ? number : qQNaN();
            }
            if (tag == QLatin1String("f")) {
                const quint64 id = (documentID << 32) | quint64(object.value(QStringLiteral("id")).toDouble());
                liveFunctions.insert(id);
                return QVariant::fromValue(WebScriptFunction {id});
            }
            if (tag == QLatin1String("o")) {
                QVariantMap map;
                const QJsonObject members = object.value(QStringLiteral("v")).toObject();
                for (auto it = members.begin(); it != members.end(); ++it)
                    map.insert(it.key(), decodeValue(it.value()));
                return map;
            }
            return {};
        }
        default:
            return {};
        }
    }

    static QJsonObject thrown(const QVariant &value)
    {
        return QJsonObject {{QStringLiteral("throw"), encodeValue(value)}};
    }

    QJsonObject answer(const QJsonObject &message)
    {
        const QString op = message.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("init")) {
            answerOpenQuestions();
            documentID = ++lastDocumentID;
            liveFunctions.clear();
            initializing = true;
            if (q->m_delegate)
                q->m_delegate->didClearWindowObject(q);
            initializing = false;
            QJsonArray manifest;
            for (const QString &name : std::as_const(globalOrder))
                manifest.append(manifestEntry(name));
            return QJsonObject {{QStringLiteral("doc"), double(documentID)},
                                {QStringLiteral("globals"), manifest}};
        }
        if (quint64(message.value(QStringLiteral("doc")).toDouble()) != documentID)
            return thrown(QStringLiteral("The page has changed"));
        if (op == QLatin1String("done")) {
            const auto done = awaitingDone.take(quint64(message.value(QStringLiteral("token")).toDouble()));
            if (done)
                done(message.value(QStringLiteral("exc")).toString());
            return QJsonObject {{QStringLiteral("ok"), QJsonValue::Null}};
        }
        const QString name = message.value(QStringLiteral("g")).toString();
        // Held for the call: the host may replace its globals meanwhile.
        const std::shared_ptr<WebScriptObject> object = globals.value(name).object;
        if (!object)
            return thrown(QStringLiteral("%1 is not available").arg(name));
        try {
            if (op == QLatin1String("call")) {
                const QString function = message.value(QStringLiteral("f")).toString();
                if (!object->functionNames().contains(function))
                    return thrown(QStringLiteral("%1.%2 is not a function").arg(name, function));
                QVariantList arguments;
                for (const QJsonValue &argument : message.value(QStringLiteral("args")).toArray())
                    arguments.append(decodeValue(argument));
                QList<PendingCallback> outer;
                outer.swap(pendingCallbacks);
                ++callDepth;
                QVariant result;
                try {
                    result = object->callFunction(q, function, arguments);
                } catch (...) {
                    --callDepth;
                    // Thrown: the call-backs it asked for follow afterwards.
                    QList<PendingCallback> mine;
                    mine.swap(pendingCallbacks);
                    pendingCallbacks = outer;
                    for (const PendingCallback &callback : std::as_const(mine))
                        runCallbackLater(callback);
                    throw;
                }
                --callDepth;
                QList<PendingCallback> mine;
                mine.swap(pendingCallbacks);
                pendingCallbacks = outer;
                QJsonObject reply {{QStringLiteral("ok"), encodeValue(result)}};
                if (!mine.isEmpty()) {
                    QJsonArray callbacks;
                    for (const PendingCallback &callback : std::as_const(mine)) {
                        const quint64 token = ++lastToken;
                        awaitingDone.insert(token, callback.done);
                        callbacks.append(QJsonObject {{QStringLiteral("id"), double(callback.id & 0xffffffffu)},
                                                      {QStringLiteral("this"), callback.thisName},
                                                      {QStringLiteral("args"), encodeValue(callback.arguments)},
                                                      {QStringLiteral("token"), double(token)}});
                    }
                    reply.insert(QStringLiteral("cb"), callbacks);
                }
                return reply;
            }
            const QString property = message.value(QStringLiteral("p")).toString();
            if (op == QLatin1String("get"))
                return QJsonObject {{QStringLiteral("ok"), encodeValue(object->getProperty(property))}};
            if (op == QLatin1String("set")) {
                const QVariant value = decodeValue(message.value(QStringLiteral("v")));
                return QJsonObject {{QStringLiteral("ok"), object->setProperty(property, value)}};
            }
            if (op == QLatin1String("del"))
                return QJsonObject {{QStringLiteral("ok"), object->deleteProperty(property)}};
        } catch (const WebScriptException &exception) {
            return thrown(exception.value);
        } catch (const std::exception &exception) {
            return thrown(QString::fromLocal8Bit(exception.what()));
        }
        return thrown(QStringLiteral("unknown request"));
    }

    void run(const QString &script, const std::function<void(const QVariant &)> &done = {});
    void runCallbackLater(const PendingCallback &callback);
    void unableToShow(const QUrl &url, bool mainFrame);
    void showHTML(const QString &text, const QUrl &baseURL);
    void showWrittenPage(const QString &path, const QString &error, const QUrl &baseURL);
    void defineInDocument(const QString &name);
};

class WebViewPage : public QWebEnginePage
{
public:
    WebViewPage(WebView::Private *d, QObject *parent)
        : QWebEnginePage(sharedProfile(), parent), d(d)
    { }

protected:
    bool acceptNavigationRequest(const QUrl &requested, NavigationType type, bool isMainFrame) override
    {
        const QUrl url = deliverableURL(requested);
        WebViewDelegate *delegate = d->q->delegate();
        if (type == NavigationTypeRedirect && delegate)
            delegate->willRedirect(d->q, isMainFrame ? d->mainFrameRequest : QUrl(), url, isMainFrame);
        if (isMainFrame)
            d->mainFrameRequest = url;
        const bool ownContent = d->isOwnContent(url);
        if (isMainFrame && (type == NavigationTypeTyped || (d->ownLoadPending && ownContent))) {
            // The host's own load: its delegate was asked when the host was asked for it.
            d->ownLoadPending = false;
            return true;
        }
        // A reload of a shown HTML string, or of the file that holds a big one, is a reload
        // of its base address.
        const QUrl asked = isMainFrame && ownContent ? d->logicalURL : url;
        if (delegate && delegate->decidePolicyForNavigation(d->q, asked, isMainFrame) == WebViewDelegate::PolicyDecision::Ignore)
            return false;
        if (isMainFrame && ownContent && d->html) {
            // Shown again from the string, as the engine cannot reload it by itself.
            const QString text = *d->html;
            const QUrl base = d->logicalURL;
            QMetaObject::invokeMethod(d->q, [this, text, base] { d->showHTML(text, base); }, Qt::QueuedConnection);
            return false;
        }
        if (!engineShowsScheme(url.scheme())) {
            if (ownContent)
                return false; // a page given in parts is not asked for again
            tellUnableToShow(url, isMainFrame);
            return false;
        }
        if (!isMainFrame)
            d->frameNavigationStarted(url, type == NavigationTypeRedirect);
        // A page still arriving in parts goes on until another document takes its place
        // (urlChanged): the address may turn out to be one the engine only downloads.
        return true;
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    void javaScriptAlert(const QUrl &, const QString &message) override
    {
        if (WebViewDelegate *delegate = d->q->delegate())
            delegate->runJavaScriptAlert(d->q, message);
    }

    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        WebViewDelegate *delegate = d->q->delegate();
        return delegate && delegate->runJavaScriptConfirm(d->q, message);
    }

    bool javaScriptPrompt(const QUrl &, const QString &message, const QString &defaultValue, QString *result) override
    {
        if (message == d->frameMarker) {
            d->frameLoadEnded();
            result->clear();
            return true;
        }
        if (message != d->marker)
            return false; // the page's own prompts: there is nobody to ask
        const QJsonObject request = QJsonDocument::fromJson(defaultValue.toUtf8()).object();
        *result = QString::fromUtf8(QJsonDocument(d->answer(request)).toJson(QJsonDocument::Compact));
        return true;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        WebViewDelegate *delegate = d->q->delegate();
        if (!delegate)
            return;
        // The engine reports an exception nothing caught as an error message of its own form.
        if (level == ErrorMessageLevel && message.startsWith(QLatin1String("Uncaught "))) {
            delegate->uncaughtScriptError(d->q, message, source, line);
            return;
        }
        const auto kind = level == ErrorMessageLevel     ? WebViewDelegate::ConsoleLevel::Error
                          : level == WarningMessageLevel ? WebViewDelegate::ConsoleLevel::Warning
                                                         : WebViewDelegate::ConsoleLevel::Info;
        delegate->consoleMessage(d->q, kind, message, source, line);
    }

public:
    // A navigation the engine turned into a download, which is never accepted: the view cannot
    // show it. In a frame, that frame's load ends there.
    void downloadRefused(const QUrl &url)
    {
        // The engine may tell that the frame stopped loading before the download comes.
        const bool inFrame = d->frameRequests.contains(url) && d->mainFrameRequest != url;
        if (inFrame)
            d->frameLoadEnded();
        tellUnableToShow(url, !inFrame);
    }

    // Told after the engine's question or signal has returned: the delegate may show an alert.
    void tellUnableToShow(const QUrl &url, bool mainFrame)
    {
        QPointer<WebView> view(d->q);
        QMetaObject::invokeMethod(
            d->q,
            [view, url, mainFrame] {
                if (view)
                    view->d->unableToShow(url, mainFrame);
            },
            Qt::QueuedConnection);
    }

private:
    WebView::Private *d;
};

namespace {

void refuseDownload(QWebEngineDownloadRequest *request)
{
    // Nothing here saves files from pages: a download is never accepted.
    request->cancel();
    if (auto *page = dynamic_cast<WebViewPage *>(request->page()))
        page->downloadRefused(deliverableURL(request->url()));
}

} // namespace

void WebView::Private::watchFrames()
{
    if (frameWatch)
        return;
    frameWatch = new FrameLoadWatch(page, q);
    QObject::connect(frameWatch, &FrameLoadWatch::ready, q, [this](const QString &main) {
        mainFrameID = main;
        // The frame loads let through before the watch was there were counted, each to end
        // with its frame's load event; one that ends with none (an answer with no content,
        // another navigation in its place) never would. The watch takes them over: they end
        // once it has answered a question asked now, unless it sees a frame still loading.
        if (framesLoading > 0) {
            framesLoading = 0;
            frameQuestions.insert(frameWatch->ask());
            framesWatched = true;
        }
    });
    QObject::connect(frameWatch, &FrameLoadWatch::started, q, [this](const QString &frame) {
        loadingFrames.insert(frame);
    });
    QObject::connect(frameWatch, &FrameLoadWatch::stopped, q, [this](const QString &frame) {
        loadingFrames.remove(frame);
        settleFrames();
    });
    QObject::connect(frameWatch, &FrameLoadWatch::answered, q, [this](quint64 question, const QString &main) {
        mainFrameID = main;
        if (frameQuestions.remove(question))
            settleFrames();
    });
    QObject::connect(frameWatch, &FrameLoadWatch::lost, q, [this] {
        // Nothing more is told: what it followed ends here.
        frameQuestions.clear();
        loadingFrames.clear();
        framesWatched = false;
        settleFrames();
    });
}

void WebView::Private::run(const QString &script, const std::function<void(const QVariant &)> &done)
{
    if (!done) {
        page->runJavaScript(script, QWebEngineScript::MainWorld);
        return;
    }
    const quint64 token = ++lastQuestion;
    awaitingAnswers.insert(token, done);
    // Answered once: by the engine, or as undefined when its document went first.
    QPointer<WebView> self(q);
    page->runJavaScript(script, QWebEngineScript::MainWorld, [self, token](const QVariant &value) {
        if (!self)
            return;
        if (const auto answer = self->d->awaitingAnswers.take(token))
            answer(value);
    });
}

void WebView::Private::unableToShow(const QUrl &url, bool mainFrame)
{
    if (WebViewDelegate *delegate = q->delegate())
        delegate->unableToImplementPolicy(
            q, url, QStringLiteral("The address cannot be shown: %1").arg(url.toString()),
            mainFrame);
}

void WebView::Private::endStream()
{
    if (stream) {
        stream->end();
        // The engine may still be reading what came: a stream it took goes with its request.
        if (!stream->taken)
            stream->deleteLater();
    }
    pageStreams().remove(streamURL);
    stream.clear();
    streamURL.clear();
    streamedText.clear();
    streamLoading = false;
}

void WebView::Private::showHTML(const QString &text, const QUrl &baseURL)
{
    endStream();
    html = text;
    logicalURL = baseURL;
    const quint64 generation = ++showGeneration;
    if (text.size() <= MaxInlineHTMLCharacters) {
        ownLoadPending = true;
        tempFileURL.clear();
        page->setHtml(text, baseURL);
        return;
    }
    // Bigger: converted and written on a worker, so the window thread only starts the load.
    const QString previous = tempCounter > 0 ? QDir(tempDir->path()).filePath(QStringLiteral("page-%1.html").arg(tempCounter)) : QString();
    const QString path = QDir(tempDir->path()).filePath(QStringLiteral("page-%1.html").arg(++tempCounter));
    const std::shared_ptr<QTemporaryDir> dir = tempDir;
    QPointer<WebView> view(q);
    pageWriter()->start([view, dir, text, baseURL, path, previous, generation] {
        QString error;
        if (!dir->isValid()) {
            error = dir->errorString();
        } else {
            // A page that could not be written is shown as its reason.
            if (!SafeSave::writeFile(path, fileContent(text, baseURL), &error) && error.isEmpty())
                error = QStringLiteral("The page could not be written.");
            if (!previous.isEmpty())
                QFile::remove(previous);
        }
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [view, path, error, baseURL, generation] {
                if (!view || view->d->showGeneration != generation)
                    return; // gone, or another page was asked for meanwhile
                view->d->showWrittenPage(path, error, baseURL);
            }, Qt::QueuedConnection);
        }
    });
}

void WebView::Private::showWrittenPage(const QString &path, const QString &error, const QUrl &baseURL)
{
    ownLoadPending = true;
    if (!error.isEmpty()) {
        HLOG(QStringLiteral("could not write a page to %1: %2").arg(path, error));
        tempFileURL.clear();
        page->setHtml(QStringLiteral("<html><body><p>The page is too big to show.</p></body></html>"), baseURL);
        return;
    }
    tempFileURL = QUrl::fromLocalFile(path);
    page->load(tempFileURL);
}

void WebView::Private::defineInDocument(const QString &name)
{
    if (!documentID || initializing)
        return;
    const QString entry = QString::fromUtf8(QJsonDocument(manifestEntry(name)).toJson(QJsonDocument::Compact));
    run(QStringLiteral("window['%1'] && window['%1'].define(%2, %3);").arg(bridgeName).arg(documentID).arg(entry));
}

WebView::WebView(QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>())
{
    d->q = this;
    const quint64 token = QRandomGenerator::global()->generate64();
    d->marker = QStringLiteral("webview-bridge-%1").arg(token, 16, 16, QLatin1Char('0'));
    d->frameMarker = QStringLiteral("webview-frame-%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                             QLatin1Char('0'));
    d->bridgeName = QStringLiteral("__webViewBridge%1").arg(token, 16, 16, QLatin1Char('0'));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->view = new QWebEngineView(this);
    d->page = new WebViewPage(d.get(), d->view);
    QWebEngineSettings *settings = d->page->settings();
    // Every address reaches the delegate; what it allows and the engine cannot show is
    // dropped in acceptNavigationRequest rather than handed to the desktop.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Pages are local content (a string, a file): without this the engine refuses every link
    // they hold to a web address, showing its own "access is blocked" page in place of theirs.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("webview-bridge"));
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    bridge.setSourceCode(bridgeScriptSource(d->marker, d->bridgeName));
    d->page->scripts().insert(bridge);
    QWebEngineScript frames;
    frames.setName(QStringLiteral("webview-frames"));
    frames.setInjectionPoint(QWebEngineScript::DocumentCreation);
    frames.setWorldId(QWebEngineScript::ApplicationWorld);
    frames.setRunsOnSubFrames(true);
    frames.setSourceCode(frameLoadScriptSource(d->frameMarker));
    d->page->scripts().insert(frames);
    d->view->setPage(d->page);
    layout->addWidget(d->view);
    d->problem = new QLabel(this);
    d->problem->setObjectName(QStringLiteral("webEngineProblem"));
    d->problem->setAlignment(Qt::AlignCenter);
    d->problem->setWordWrap(true);
    d->problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->problem->hide();
    layout->addWidget(d->problem);

    connect(d->page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                d->answerOpenQuestions();
                d->forgetFrames();
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                showEngineProblem(
                    status == QWebEnginePage::CrashedTerminationStatus
                        ? tr("its page process crashed (exit code %1)").arg(exitCode)
                        : status == QWebEnginePage::KilledTerminationStatus
                        ? tr("its page process was killed (exit code %1)").arg(exitCode)
                        : tr("its page process could not run (exit code %1)").arg(exitCode));
            });
    connect(d->page, &QWebEnginePage::loadStarted, this, [this] {
        // A new load starts a new page process.
        if (d->problem->isVisible()) {
            d->problem->hide();
            d->view->show();
        }
        d->mainLoading = true;
        if (m_delegate)
            m_delegate->progressStarted(this);
        emit loadStarted();
    });
    connect(d->page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        d->ownLoadPending = false;
        d->mainLoading = false;
        // A document that loaded has loaded its frames. A load that ended without one (a
        // download, a stop) leaves the frames of the page shown loading: their end tells.
        if (ok)
            d->forgetFrames();
        if (d->framesBusy)
            d->mainFinishedOk = ok;
        else if (m_delegate)
            m_delegate->progressFinished(this, ok);
        emit loadFinished(ok);
    });
    connect(d->page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                if (!d->streamURL.isValid())
                    return;
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                    d->streamLoading = d->streamLoading || info.url() == d->streamURL;
                    return;
                }
                if (!d->streamLoading)
                    return;
                d->streamLoading = false;
                if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                    return;
                // The engine stopped loading the page given in parts before it came whole: a link
                // followed in a page that is loading stops its load (reported under the link's
                // address). It takes no more of it: the page is shown whole once its text is.
                if (!d->html) {
                    if (d->stream) {
                        d->stream->readerGone = true;
                        d->stream->end();
                    }
                    return;
                }
                const quint64 generation = d->showGeneration;
                QMetaObject::invokeMethod(
                    this,
                    [this, generation] {
                        if (d->showGeneration == generation && d->html && d->streamURL.isValid())
                            d->showHTML(*d->html, d->logicalURL);
                    },
                    Qt::QueuedConnection);
            });
    connect(d->page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (url.isEmpty())
            return; // between documents
        const bool ownContent = d->isOwnContent(url) || (d->html && url == d->logicalURL);
        if (!ownContent) {
            d->endStream();
            d->html.reset();
            d->tempFileURL.clear();
            d->logicalURL = url;
        }
        emit mainFrameURLChanged(d->logicalURL);
    });
    connect(d->page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        // Not opened here: the delegate decides where the address goes.
        if (m_delegate)
            m_delegate->newWindowRequested(this, deliverableURL(request.requestedUrl()));
    });
}

WebView::~WebView()
{
    // The page goes before the shared profile and before the delegate could be asked again.
    m_delegate = nullptr;
    // A page still arriving ends here; the engine may read its stream after the view went.
    d->endStream();
    delete d->frameWatch; // leaves the page before it goes
    delete d->view;
    d->view = nullptr;
    d->page = nullptr;
}

void WebView::setDelegate(WebViewDelegate *delegate) { m_delegate = delegate; }

bool WebView::followsLoadsInFrames() const
{
    return d->frameWatch && d->frameWatch->isReady();
}

QString WebView::problemText() const
{
    return d->problem->isVisible() ? d->problem->text() : QString();
}

void WebView::showEngineProblem(const QString &cause)
{
    const QString text = tr("This page cannot be shown: the web engine stopped, %1.").arg(cause);
    HLOG(text);
    d->problem->setText(text);
    d->view->hide();
    d->problem->show();
    // Said once to the user; every page that needs the engine says it again in its place.
    static bool told = false;
    if (!told) {
        told = true;
        // After the engine's signal has returned: the alert waits on the user.
        QTimer::singleShot(0, qApp, [cause] {
            Interaction::current().alert(Interaction::AlertStyle::Critical,
                                         tr("The web engine stopped"),
                                         tr("Report pages cannot be shown: %1. Pages try again "
                                            "when they are opened or reloaded.")
                                             .arg(cause),
                                         {});
        });
    }
    emit loadFinished(false);
}

QUrl WebView::mainFrameURL() const { return d->logicalURL; }

void WebView::setMainFrameURL(const QUrl &address)
{
    const QUrl url = address; // the delegate may change what `address` refers to
    if (m_delegate && m_delegate->decidePolicyForNavigation(this, url, true) == WebViewDelegate::PolicyDecision::Ignore)
        return;
    if (!engineShowsScheme(url.scheme())) {
        d->unableToShow(url, true);
        return;
    }
    d->endStream();
    d->ownLoadPending = true;
    d->page->load(url);
}

void WebView::loadHTMLString(const QString &html, const QUrl &address)
{
    const QUrl baseURL = address; // the delegate may change what `address` refers to
    if (m_delegate && m_delegate->decidePolicyForNavigation(this, baseURL, true) == WebViewDelegate::PolicyDecision::Ignore)
        return;
    d->showHTML(html, baseURL);
}

bool WebView::beginHTMLStream(const QUrl &baseURL)
{
    if (!streamSchemeRegistered)
        return false;
    d->endStream();
    ++d->showGeneration; // a page still being written is not shown
    d->html.reset();
    d->tempFileURL.clear();
    d->logicalURL = baseURL;
    d->streamURL = QUrl(QStringLiteral("%1:%2/%3")
                            .arg(QLatin1String(StreamScheme), d->bridgeName).arg(++d->streamCounter));
    d->stream = new PageStream;
    pageStreams().insert(d->streamURL, d->stream);
    d->ownLoadPending = true;
    d->page->load(d->streamURL);
    return true;
}

void WebView::appendHTMLStream(const QString &part)
{
    if (!d->streamURL.isValid())
        return;
    const bool first = d->streamedText.isEmpty();
    d->streamedText += part;
    if (!d->stream || d->stream->readerGone)
        return;
    // The first part holds the page's head: its <base> keeps relative links resolving
    // against the page's own address, as for a page shown whole.
    d->stream->add(first ? fileContent(part, d->logicalURL) : part.toUtf8());
}

void WebView::endHTMLStream(const QString &wholeHTML)
{
    if (!d->streamURL.isValid())
        return;
    if (!d->stream || d->stream->readerGone) {
        // The engine let go of the page before its end (a link followed in a page that is
        // still loading stops its load): it is shown whole instead.
        d->showHTML(wholeHTML, d->logicalURL);
        return;
    }
    if (wholeHTML.size() > d->streamedText.size())
        appendHTMLStream(wholeHTML.mid(d->streamedText.size()));
    d->stream->end();
    // Kept for a reload, which shows it whole.
    d->html = wholeHTML;
}

void WebView::reload()
{
    const QUrl url = d->logicalURL;
    if (url.isEmpty())
        return;
    if (m_delegate && m_delegate->decidePolicyForNavigation(this, url, true) == WebViewDelegate::PolicyDecision::Ignore)
        return;
    if (d->html) {
        d->showHTML(*d->html, url);
    } else {
        d->endStream();
        d->ownLoadPending = true;
        d->page->load(url);
    }
}

void WebView::stopHTMLStream()
{
    if (d->stream)
        d->stream->end();
}

void WebView::stopLoading()
{
    ++d->showGeneration; // a page still being written is not shown either
    // A page given in parts and not yet whole is shown as far as it was given. The engine may
    // have stopped taking it before (a link followed in it), and learning so comes later than
    // this on a busy machine, or it may still be reading: either way what it shows after the
    // stop can be cut anywhere, so the text given is shown instead.
    const bool cutShort = d->streamURL.isValid() && !d->html;
    const QString given = d->streamedText;
    stopHTMLStream();
    d->streamLoading = false; // stopped as asked: what came stays
    d->forgetFrames(); // the frames stop too
    d->page->triggerAction(QWebEnginePage::Stop);
    if (cutShort)
        d->showHTML(given, d->logicalURL);
}

QString WebView::mainFrameTitle() const { return d->page->title(); }

void WebView::print(QPrinter *printer, const std::function<void(bool ok, const QString &error)> &done)
{
    disconnect(d->printConnection);
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // The engine would write the PDF into the file as it goes, over the old one: a full
        // disk would leave it cut. It is made in memory and put in the file's place whole.
        const QString path = printer->outputFileName();
        const QPointer<WebView> guard(this);
        d->page->printToPdf(
            [guard, path, done](const QByteArray &pdf) {
                if (!guard)
                    return;
                QString why = QStringLiteral("the page could not be made into a PDF");
                const bool written = !pdf.isEmpty() && SafeSave::writeFile(path, pdf, &why);
                if (done)
                    done(written, written ? QString() : why);
            },
            printer->pageLayout(), printer->pageRanges());
        return;
    }
    d->printConnection = connect(d->view, &QWebEngineView::printFinished, this, [this, done](bool ok) {
        disconnect(d->printConnection);
        if (done)
            done(ok, ok ? QString() : QStringLiteral("the printer did not take the page"));
    });
    d->view->print(printer);
}

void WebView::setScriptObject(const QString &name, std::shared_ptr<WebScriptObject> object, int attributes)
{
    if (!object) {
        removeScriptObject(name);
        return;
    }
    if (!d->globals.contains(name))
        d->globalOrder.append(name);
    d->globals.insert(name, Private::Global {std::move(object), attributes});
    d->defineInDocument(name);
}

void WebView::removeScriptObject(const QString &name)
{
    if (!d->globals.remove(name))
        return;
    d->globalOrder.removeAll(name);
    if (d->documentID && !d->initializing)
        d->run(QStringLiteral("window['%1'] && window['%1'].remove(%2, '%3');").arg(d->bridgeName).arg(d->documentID).arg(name));
}

std::shared_ptr<WebScriptObject> WebView::scriptObject(const QString &name) const
{
    return d->globals.value(name).object;
}

void WebView::evaluateScript(const QString &script, const std::function<void(const QVariant &)> &done)
{
    d->run(script, done);
}

void WebView::callScriptFunction(const WebScriptFunction &function, const QString &thisGlobal,
                                 const QVariantList &arguments, const std::function<void(const QString &)> &done)
{
    const quint64 document = function.id >> 32;
    if (!function.isValid() || document != d->documentID || !d->liveFunctions.contains(function.id)) {
        if (done)
            QMetaObject::invokeMethod(this, [done] { done(QStringLiteral("The page has changed")); }, Qt::QueuedConnection);
        return;
    }
    const Private::PendingCallback callback {function.id, thisGlobal, arguments, done};
    if (d->callDepth > 0)
        d->pendingCallbacks.append(callback); // the page is waiting: before its call returns
    else
        d->runCallbackLater(callback);
}

void WebView::Private::runCallbackLater(const PendingCallback &callback)
{
    const QString args = QString::fromUtf8(QJsonDocument(encodeValue(callback.arguments).toArray()).toJson(QJsonDocument::Compact));
    const QString thisName = QString::fromUtf8(QJsonDocument(QJsonArray {callback.thisName}).toJson(QJsonDocument::Compact));
    const QString script = QStringLiteral("window['%1'] ? window['%1'].callback(%2, %3, %4[0], %5) : 'The page has changed'")
                               .arg(bridgeName)
                               .arg(callback.id >> 32)
                               .arg(callback.id & 0xffffffffu)
                               .arg(thisName, args);
    const auto done = callback.done;
    run(script, [done](const QVariant &result) {
        if (done)
            done(result.isValid() ? result.toString() : QStringLiteral("The page has changed"));
    });
}

void WebView::releaseScriptFunction(const WebScriptFunction &function)
{
    if (!d->liveFunctions.remove(function.id))
        return;
    d->run(QStringLiteral("window['%1'] && window['%1'].release(%2, %3);")
               .arg(d->bridgeName)
               .arg(function.id >> 32)
               .arg(function.id & 0xffffffffu));
}

void WebView::warmUpEngine(const std::function<void()> &done)
{
    static bool started = false;
    static bool warm = false;
    static QList<std::function<void()>> waiting;
    if (warm) {
        if (done)
            done();
        return;
    }
    if (done)
        waiting.append(done);
    if (started)
        return;
    started = true;
    // The profile starts the engine; a first page of nothing starts its page side (a
    // renderer), so the first real page finds both running.
    auto *page = new QWebEnginePage(sharedProfile());
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [page] {
        warm = true;
        page->deleteLater();
        const QList<std::function<void()>> callbacks = std::exchange(waiting, {});
        for (const auto &callback : callbacks)
            callback();
    });
    page->setHtml(QString());
}

void WebView::registerURLSchemes(const QStringList &schemes)
{
    for (const QString &name : schemes) {
        const QString scheme = name.toLower();
        if (registeredSchemes().contains(scheme))
            continue;
        QWebEngineUrlScheme definition(scheme.toLatin1());
        // Opaque to the engine: pages are never shown under these addresses, they only
        // name what the delegate does, so their text reaches it as written.
        definition.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        definition.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(definition);
        registeredSchemes().insert(scheme);
    }
    if (!streamSchemeRegistered) {
        QWebEngineUrlScheme stream(StreamScheme);
        stream.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        // Its pages use the program's style sheets and scripts from files, as pages shown
        // from a string or a file do.
        stream.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(stream);
        streamSchemeRegistered = true;
    }
}
