/*
 * Exercises WebView, a view over Qt WebEngine, through a RecordingDelegate that records each
 * navigation question, new-window request, alert, confirmation, progress start and end and
 * unshowable address. The delegate answers Use for every sub-frame load, and for a main-frame load
 * only when its exact URL is in its allowed list. Pages come from strings, streamed parts,
 * temporary files or a WebServer on the loopback address, whose request paths choose how it
 * answers; it can also hold a request until release(). TestScriptObject and TestProxyObject are
 * installed as page globals from didClearWindowObject to check calls, callbacks, exceptions and
 * property forwarding. Waits go through QTest::qWaitFor with a fixed limit, and the stream test
 * reruns itself in one child process per case.
 */
#include "WebView.h"
#include "ChildProcess.h"
#include "HostAppTestSupport.h"
#include "PageQuery.h"
#include "RefusingAddress.h"
#include "ScriptedInteraction.h"
#include "TestDeadline.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Every wait in this file is bounded by this limit, except the few waits given 300000 ms.
constexpr int Timeout = TestDeadline::EventMs;

// One navigation question as the delegate saw it; mainFrame is false for a load inside a
// sub-frame.
struct Visit
{
    QUrl url;
    bool mainFrame = true;
};

class RecordingDelegate : public WebViewDelegate
{
public:
    // Records each question before answering, so a refused address still shows through visited().
    // For example, a click on a mailto link that is not in allowed is ignored, and the page stays.
    PolicyDecision decidePolicyForNavigation(WebView *, const QUrl &url, bool mainFrame) override
    {
        visits.append({url, mainFrame});
        if (!mainFrame || allowed.contains(url))
            return PolicyDecision::Use;
        return PolicyDecision::Ignore;
    }
    // Only records the request; nothing is opened, which is why the main frame's address can be
    // checked unchanged afterwards.
    void newWindowRequested(WebView *, const QUrl &url) override { newWindows.append(url); }
    // Counts each fresh window object. onClear, when set, runs at that moment, which is where a
    // test installs script globals that the page's own inline script then uses.
    void didClearWindowObject(WebView *view) override
    {
        ++cleared;
        if (onClear)
            onClear(view);
    }
    void runJavaScriptAlert(WebView *, const QString &message) override { alerts.append(message); }
    // Always answers yes, so a page's confirm() returns true, which the alert test reads back.
    bool runJavaScriptConfirm(WebView *, const QString &message) override
    {
        confirms.append(message);
        return true;
    }
    void progressStarted(WebView *) override { ++started; }
    void progressFinished(WebView *, bool ok) override { finished.append(ok); }
    // The address and its error text are appended together, so unable and errors stay
    // index-aligned, and errors.at(i) explains unable.at(i).
    void unableToImplementPolicy(WebView *, const QUrl &url, const QString &error,
                                 bool mainFrame) override
    {
        unable.append({url, mainFrame});
        errors.append(error);
    }

    bool visited(const QUrl &url) const
    {
        for (const Visit &visit : visits) {
            if (visit.url == url)
                return true;
        }
        return false;
    }

    // Exact URLs a main-frame load may go to; showPage adds its base address here before loading.
    QList<QUrl> allowed;
    QList<Visit> visits;
    QList<QUrl> newWindows;
    QStringList alerts;
    QStringList confirms;
    QList<bool> finished;
    QList<Visit> unable;
    QStringList errors;
    // One per fresh window object; a test compares it with the number of documents it loaded.
    int cleared = 0;
    int started = 0;
    std::function<void(WebView *)> onClear;
};

// A web server on this machine: a path ending in ".zip" gets an archive, a path starting with
// "/held" waits for release(), "/empty" an answer with no content (204), "/cut" its
// connection closed without an answer, any other a page that names its path (<p id="remote">).
class WebServer
{
public:
    // Each socket's first readable chunk is taken as the request. The path is its second
    // space-separated word, so "GET /held-link HTTP/1.1" gives "/held-link".
    WebServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray path = socket->readAll().split(' ').value(1);
                    // Every path is recorded, including held and cut ones, so a test can show that
                    // the engine asked the server before deciding.
                    requests.append(QString::fromUtf8(path));
                    if (path.startsWith("/held")) {
                        // A held socket keeps its path, so release() later answers with the page
                        // or archive for that path.
                        m_held.append({socket, path});
                    } else if (path.startsWith("/empty")) {
                        // No Content with zero length, then the socket closes once written: a load
                        // that ends with nothing to show.
                        socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                    } else if (path.startsWith("/cut")) {
                        // Drops the connection at once with nothing written, so the client sees a
                        // closed connection rather than an answer.
                        socket->abort();
                    } else {
                        answer(socket, path);
                    }
                });
            }
        });
        // Listens on a free port of the loopback address; url() reads that port back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int heldCount() const { return int(m_held.size()); }
    void release()
    {
        // std::exchange empties the list before answering, so a request arriving meanwhile waits
        // for the next call. A socket already destroyed (a null QPointer) or no longer connected
        // is skipped, so releasing twice answers nothing again.
        for (const auto &held : std::exchange(m_held, {})) {
            if (held.first && held.first->state() == QAbstractSocket::ConnectedState)
                answer(held.first, held.second);
        }
    }

    QStringList requests;

private:
    static void answer(QTcpSocket *socket, const QByteArray &path)
    {
        // Only the suffix decides: "/files/archive.zip" and "/frame.zip" get the archive body as
        // application/zip. Any other path is echoed inside the remote paragraph as HTML, for
        // example "/page" gives <p id="remote">/page</p>.
        const bool archive = path.endsWith(".zip");
        const QByteArray body = archive ? QByteArray("PK\x03\x04 an archive")
                                        : "<html><body><p id=\"remote\">" + path + "</p></body></html>";
        // Content-Length comes from the body actually sent, and each answer closes its connection,
        // so every request takes a connection of its own.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(archive ? "application/zip" : "text/html")
                      + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                      + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
};

// A host object with every kind of call a page makes.
class TestScriptObject : public WebScriptObject
{
public:
    // Only these names are offered to the page as functions of the object.
    QStringList functionNames() const override
    {
        return {QStringLiteral("add"), QStringLiteral("fail"), QStringLiteral("later"), QStringLiteral("echo"),
                QStringLiteral("now")};
    }
    QVariant callFunction(WebView *view, const QString &name, const QVariantList &arguments) override
    {
        // The name is recorded before dispatch, including for a call that then throws.
        calls.append(name);
        if (name == QLatin1String("now")) {
            // Calls the page's function back before returning, with "host" as its this and "at
            // once" as its argument. The completion stores what the callback threw, which the page
            // makes "oops".
            view->callScriptFunction(arguments.value(0).value<WebScriptFunction>(), QStringLiteral("host"),
                                     {QStringLiteral("at once")}, [this](const QString &thrown) { nowThrown = thrown; });
            return {};
        }
        if (name == QLatin1String("add"))
            return arguments.value(0).toDouble() + arguments.value(1).toDouble();
        // Reaches the page as a script exception; the page reads String(e) as "refused".
        if (name == QLatin1String("fail"))
            throw WebScriptException {QStringLiteral("refused")};
        // The function is kept for a later call from C++, and the script gets no value back.
        if (name == QLatin1String("later"))
            stored = arguments.value(0).value<WebScriptFunction>();
        if (name == QLatin1String("echo"))
            return arguments.value(0);
        return {};
    }
    QStringList calls;
    WebScriptFunction stored;
    QString nowThrown = QStringLiteral("not called");
};

class TestProxyObject : public WebScriptObject
{
public:
    // Returning true makes property reads, writes and deletes on this global come to the methods
    // below.
    bool handlesProperties() const override { return true; }
    // An unknown name gives an invalid QVariant rather than a stored value.
    QVariant getProperty(const QString &name) override
    {
        return values.contains(name) ? values.value(name) : QVariant();
    }
    // False for "free" leaves the write to the page, so the page reads 7 back while values never
    // holds "free".
    bool setProperty(const QString &name, const QVariant &value) override
    {
        if (name == QLatin1String("free"))
            return false; // left to the page
        values.insert(name, value);
        return true;
    }
    bool deleteProperty(const QString &name) override { return values.remove(name) > 0; }
    // Starts with one entry, so the page's first read of store.known gives 42.
    QVariantMap values {{QStringLiteral("known"), 42.0}};
};

// Runs script text in the view's page and waits for its result.
QVariant evaluateIn(WebView &view, const QString &script)
{
    // The answer may come after a time-out: the state outlives this call.
    auto answer = std::make_shared<std::optional<QVariant>>();
    // The completion fills the shared state whenever it runs, even after this function has
    // returned.
    view.evaluateScript(script, [answer](const QVariant &value) { *answer = value; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, Timeout)) << script.toStdString();
    // On a time-out the failed expectation is recorded, and an invalid QVariant is returned.
    return answer->value_or(QVariant());
}

// Each test gets a temporary folder and a shown 640x480 view wired to the recording delegate.
// TearDown detaches the delegate before the view is destroyed.
class WebViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        view.setDelegate(&delegate);
        view.resize(640, 480);
        view.show();
    }
    void TearDown() override { view.setDelegate(nullptr); }

    QString write(const QString &name, const QString &text)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    QVariant evaluate(const QString &script) { return evaluateIn(view, script); }
    // Counts progressFinished calls whatever their ok value. The count builds up over a test, so
    // callers pass the number seen before plus one.
    bool waitForLoad(int count = 1)
    {
        return QTest::qWaitFor([&] { return delegate.finished.size() >= count; }, Timeout);
    }
    void showPage(const QString &html, const QUrl &base = QUrl(QStringLiteral("file:///dev/0/rep/index")))
    {
        // Allowed first, because the base address goes through the policy, and an unlisted
        // main-frame address would be ignored.
        delegate.allowed.append(base);
        const int before = int(delegate.finished.size());
        view.loadHTMLString(html, base);
        ASSERT_TRUE(waitForLoad(before + 1));
    }

    QTemporaryDir dir;
    RecordingDelegate delegate;
    WebView view;
};

TEST_F(WebViewTest, EveryNavigationReachesThePolicyAndNothingLeavesByItself)
{
    // sub.html is written before main.html, so the iframe finds its page in the same folder.
    write(QStringLiteral("sub.html"), QStringLiteral("<p>inside</p>"));
    const QString main = write(QStringLiteral("main.html"), QStringLiteral(R"(<html><body>
        <a id="report" href="zvwreport://sales/detail?year=2024">report</a>
        <a id="object" href="daylite://Command=ShowObject&amp;Entity=Contact&amp;ID=3">object</a>
        <a id="mail" href="mailto:office@example.com">mail</a>
        <a id="relative" href="other.html">relative</a>
        <a id="blank" target="_blank" href="https://example.com/elsewhere">new window</a>
        <iframe src="sub.html"></iframe></body></html>)"));
    const QUrl mainURL = QUrl::fromLocalFile(main);
    // Only the page itself is allowed; every link clicked below is expected to be refused.
    delegate.allowed.append(mainURL);
    view.setMainFrameURL(mainURL);
    ASSERT_TRUE(waitForLoad());
    ASSERT_FALSE(delegate.visits.isEmpty());
    // The first recorded question being the page shows that the policy is asked before anything
    // loads.
    EXPECT_EQ(delegate.visits.first().url, mainURL) << "asked before loading";
    EXPECT_EQ(view.mainFrameURL(), mainURL);
    bool sawFrame = false;
    for (const Visit &visit : delegate.visits)
        sawFrame = sawFrame || (!visit.mainFrame && visit.url.fileName() == QLatin1String("sub.html"));
    EXPECT_TRUE(sawFrame) << "frames are asked too, marked as such";

    // The relative link is expected resolved against main.html's folder, so the delegate receives
    // an absolute file URL.
    const struct
    {
        const char *element;
        QUrl expected;
    } links[] = {
        {"report", QUrl(QStringLiteral("zvwreport://sales/detail?year=2024"))},
        {"mail", QUrl(QStringLiteral("mailto:office@example.com"))},
        {"relative", QUrl::fromLocalFile(QDir(dir.path()).filePath(QStringLiteral("other.html")))},
    };
    for (const auto &link : links) {
        evaluate(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(link.element)));
        // Each click is awaited separately, so a refused link does not hide the next one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.visited(link.expected); }, Timeout)) << link.element;
    }
    evaluate(QStringLiteral("document.getElementById('object').click()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.visits.last().url.scheme() == QLatin1String("daylite"); }, Timeout));
    EXPECT_EQ(delegate.visits.last().url, QUrl(QStringLiteral("daylite:Command=ShowObject&Entity=Contact&ID=3")))
        << "written as a host no host may be, it comes whole as the path";

    // A target="_blank" link reaches newWindowRequested rather than the navigation policy of this
    // view.
    evaluate(QStringLiteral("document.getElementById('blank').click()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.newWindows.isEmpty(); }, Timeout));
    EXPECT_EQ(delegate.newWindows.first(), QUrl(QStringLiteral("https://example.com/elsewhere")));
    EXPECT_EQ(view.mainFrameURL(), mainURL) << "every link was refused: the page stays";
    // Refused addresses are never reported as unshowable; only allowed ones that cannot be shown
    // are.
    EXPECT_TRUE(delegate.unable.isEmpty()) << "nothing refused is reported as unshowable";
}

// An address the delegate lets through that nothing here shows (mail, the program's own
// schemes) is reported to the delegate, with its frame, and the page stays as it was.
TEST_F(WebViewTest, AnAddressTheViewCannotShowIsReportedAndThePageStays)
{
    const QString main
        = write(QStringLiteral("main.html"), QStringLiteral(R"(<html><body><p id="here">here</p>
        <a id="command" href="daylite://Command=Other&amp;ID=3">other command</a>
        <a id="mail" href="mailto:office@example.com">mail</a></body></html>)"));
    const QUrl mainURL = QUrl::fromLocalFile(main);
    const QUrl command(QStringLiteral("daylite:Command=Other&ID=3"));
    const QUrl mail(QStringLiteral("mailto:office@example.com"));
    // Both links are let through, so the view itself must find that it cannot show them.
    delegate.allowed << mainURL << command << mail;
    view.setMainFrameURL(mainURL);
    ASSERT_TRUE(waitForLoad());
    for (const char *link : {"command", "mail"}) {
        // Waiting for the count to grow after each click keeps the reports in click order, command
        // first and then mail.
        const qsizetype before = delegate.unable.size();
        evaluate(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(link)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.unable.size() > before; }, Timeout))
            << link;
    }
    ASSERT_EQ(delegate.unable.size(), 2);
    EXPECT_EQ(delegate.unable.at(0).url, command);
    EXPECT_EQ(delegate.unable.at(1).url, mail);
    EXPECT_TRUE(delegate.unable.at(0).mainFrame);
    // The error text is the fixed prefix followed by the full address.
    EXPECT_EQ(delegate.errors.at(1),
              QStringLiteral("The address cannot be shown: mailto:office@example.com"));

    view.setMainFrameURL(mail);
    // Checked right after the call with no wait: a load the program asks for is reported
    // synchronously.
    ASSERT_EQ(delegate.unable.size(), 3) << "asked for by the program, it is told at once";
    EXPECT_EQ(view.mainFrameURL(), mainURL);
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('here').textContent")).toString(),
              QStringLiteral("here"))
        << "the page stays";
}

// A link the delegate lets through to a file the engine would only download (an archive, or a
// link marked "download") cannot be shown either: it is reported the same way, nothing is
// saved, and the page and its address stay.
TEST_F(WebViewTest, ALinkToAFileTheViewCannotShowIsReportedAndThePageStays)
{
    // An archive, which the engine would only download, and a plain text file that the download
    // attribute turns into a download.
    const QString archive = write(QStringLiteral("archive.zip"), QStringLiteral("PK\u0003\u0004 an archive"));
    const QString notes = write(QStringLiteral("notes.txt"), QStringLiteral("notes"));
    const QString main = write(QStringLiteral("main.html"), QStringLiteral(R"(<html><body><p id="here">here</p>
        <a id="archive" href="archive.zip">archive</a>
        <a id="download" href="notes.txt" download>notes</a></body></html>)"));
    const QUrl mainURL = QUrl::fromLocalFile(main);
    // All three are allowed, so nothing refuses them and only the view's own check can stop them.
    delegate.allowed << mainURL << QUrl::fromLocalFile(archive) << QUrl::fromLocalFile(notes);
    view.setMainFrameURL(mainURL);
    ASSERT_TRUE(waitForLoad());
    const struct
    {
        const char *element;
        QString file;
    } links[] = {{"archive", archive}, {"download", notes}};
    for (const auto &link : links) {
        const qsizetype before = delegate.unable.size();
        evaluate(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(link.element)));
        // A deadline for a machine that hangs, never a measure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.unable.size() > before; }, 300000))
            << link.element;
        EXPECT_EQ(delegate.unable.last().url, QUrl::fromLocalFile(link.file)) << link.element;
        EXPECT_TRUE(delegate.unable.last().mainFrame) << link.element;
        EXPECT_EQ(delegate.errors.last(), QStringLiteral("The address cannot be shown: %1")
                                              .arg(QUrl::fromLocalFile(link.file).toString()))
            << link.element;
        EXPECT_EQ(view.mainFrameURL(), mainURL) << link.element;
        EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('here').textContent")).toString(),
                  QStringLiteral("here"))
            << link.element << ": the page stays";
    }
    // Exactly two reports after two links: neither was reported twice.
    EXPECT_EQ(delegate.unable.size(), 2) << "each link is reported once";
}

// A page is local content (a string, a file): its links to web addresses open like any other,
// and one the engine could only download is reported as the view cannot show it.
TEST_F(WebViewTest, ALinkToAWebAddressOpensAndADownloadThereIsReported)
{
    WebServer server;
    const QUrl page = server.url(QStringLiteral("/page"));
    const QUrl archive = server.url(QStringLiteral("/files/archive.zip"));
    // The base address is not listed here, since showPage adds it.
    delegate.allowed << page << archive;
    const QUrl base(QStringLiteral("file:///dev/0/rep/index"));
    showPage(QStringLiteral(R"(<p id="here">here</p><a id="archive" href="%1">archive</a>
        <a id="page" href="%2">page</a>)")
                 .arg(archive.toString(), page.toString()),
             base);

    evaluate(QStringLiteral("document.getElementById('archive').click()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.unable.isEmpty(); }, Timeout));
    // The server saw the request, so the engine fetched the archive before it was found to be
    // download-only.
    EXPECT_TRUE(server.requests.contains(QStringLiteral("/files/archive.zip"))) << server.requests.join(' ').toStdString();
    EXPECT_EQ(delegate.unable.last().url, archive);
    EXPECT_TRUE(delegate.unable.last().mainFrame);
    EXPECT_EQ(delegate.errors.last(), QStringLiteral("The address cannot be shown: %1").arg(archive.toString()));
    // The address is still the string's base, not the archive's.
    EXPECT_EQ(view.mainFrameURL(), base);
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('here').textContent")).toString(), QStringLiteral("here"))
        << "the page stays";

    evaluate(QStringLiteral("document.getElementById('page').click()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.mainFrameURL() == page; }, Timeout));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // "|| {}" gives undefined rather than a script error while the old page, without the
            // remote paragraph, is still in place.
            return evaluate(QStringLiteral("(document.getElementById('remote') || {}).textContent")).toString()
                == QStringLiteral("/page");
        },
        Timeout))
        << evaluate(QStringLiteral("document.body.innerText")).toString().toStdString();
    // Only the archive was reported; following the page link added none.
    EXPECT_EQ(delegate.unable.size(), 1) << "the page was shown";
}

// The engine tells nothing of what loads in a frame: the view's progress still starts with a
// link followed in a frame, or a frame a script adds, and ends once the frame is done, however
// its load ends: its page shown, an answer with no content, another link followed into the
// frame in its place, a refused or dropped connection, a download refused.
TEST_F(WebViewTest, ALoadInAFrameEndsItsProgressWhenTheFrameIsDone)
{
    WebServer server;
    const QString local = write(QStringLiteral("frame.html"), QStringLiteral("<p>a file in a frame</p>"));
    const QUrl archive = server.url(QStringLiteral("/frame.zip"));
    const QUrl refused = TestSupport::refusingURL();
    // The frame named "fr" starts empty, and every link targets it, so each load happens in a
    // sub-frame while the main page stays.
    showPage(QStringLiteral(R"(<iframe name="fr" src="about:blank"></iframe>
        <a id="file" target="fr" href="%1">file</a><a id="web" target="fr" href="%2">web</a>
        <a id="archive" target="fr" href="%3">archive</a><a id="empty" target="fr" href="%4">empty</a>
        <a id="first" target="fr" href="%5">first</a><a id="second" target="fr" href="%6">second</a>
        <a id="refused" target="fr" href="%7">refused</a><a id="cut" target="fr" href="%8">cut</a>)")
                 .arg(QUrl::fromLocalFile(local).toString(), server.url(QStringLiteral("/held-link")).toString(),
                      archive.toString(), server.url(QStringLiteral("/empty")).toString(),
                      server.url(QStringLiteral("/held-first")).toString(),
                      server.url(QStringLiteral("/second")).toString(), refused.toString(),
                      server.url(QStringLiteral("/cut")).toString()));
    // A deadline for a machine that hangs, never a measure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.followsLoadsInFrames(); }, Timeout))
        << "a page with frames has its frames' loads followed";
    // Builds the click script for an element id, the same shape as the clicks in the other tests.
    const auto click = [](const char *id) {
        return QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id));
    };
    const struct
    {
        const char *name;
        QString script;
        bool held;     // its server waits
        QString then;  // done while it waits (else the server answers)
    } cases[] = {
        {"a link into a frame, to a file", click("file"), false, {}},
        {"a link into a frame, to a web page", click("web"), true, {}},
        {"a frame a script adds",
         QStringLiteral("var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f); 1")
             .arg(server.url(QStringLiteral("/held-added")).toString()),
         true, {}},
        {"a link into a frame, to an archive", click("archive"), false, {}},
        {"a link into a frame answered with no content", click("empty"), false, {}},
        {"a second link into a frame while the first one's server waits", click("first"), true, click("second")},
        {"a link into a frame whose server refuses the connection", click("refused"), false, {}},
        {"a link into a frame whose server closes the connection", click("cut"), false, {}},
    };
    // Counts are taken before each case, so each must add exactly one start and one finish however
    // its load ends.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int started = delegate.started;
        const qsizetype finished = delegate.finished.size();
        evaluate(c.script);
        if (c.held) {
            // A held case first waits until the server holds the request, which proves that the
            // load is under way.
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() > 0; }, Timeout));
            EXPECT_EQ(delegate.started, started + 1) << "its progress started";
            EXPECT_EQ(delegate.finished.size(), finished) << "and goes on while the frame loads";
            // Either the server answers, or the second link replaces the first load while its
            // server still waits.
            if (c.then.isEmpty())
                server.release();
            else
                evaluate(c.then);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.finished.size() > finished; }, Timeout));
        EXPECT_EQ(delegate.started, started + 1);
        EXPECT_EQ(delegate.finished.size(), finished + 1);
        // Answers any replaced load still held; the counts checked above must not change because
        // of it.
        server.release(); // what waits still (the replaced load) is answered: nothing changes
    }
    // Of all the cases, only the archive link is reported, and as a frame's load.
    ASSERT_EQ(delegate.unable.size(), 1);
    EXPECT_EQ(delegate.unable.at(0).url, archive);
    EXPECT_FALSE(delegate.unable.at(0).mainFrame) << "the archive was asked for in the frame";
    // The second link really reached the server after it replaced the first.
    EXPECT_TRUE(server.requests.contains(QStringLiteral("/second"))) << server.requests.join(' ').toStdString();
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('file') !== null")).toBool(), true) << "the page stays";
}

TEST_F(WebViewTest, GlobalsAnswerSynchronouslyThrowAndCallBackLater)
{
    auto host = std::make_shared<TestScriptObject>();
    auto store = std::make_shared<TestProxyObject>();
    // Installed when the document is new, as report viewers do.
    delegate.onClear = [&](WebView *target) {
        // host is installed read-only and undeletable, so the page's "host = 5" leaves it in place
        // and typeof host.add stays "function". store is installed with no flags.
        target->setScriptObject(QStringLiteral("host"), host, WebView::ReadOnly | WebView::DontDelete);
        target->setScriptObject(QStringLiteral("store"), store);
    };
    showPage(QStringLiteral(R"(<html><body><script>
        var r = {};
        r.sum = host.add(2, 3);
        try { host.fail(); } catch (e) { r.thrown = String(e); }
        r.echo = host.echo({list: [1, 'two', null, true], nested: {deep: 'yes'}});
        r.known = store.known;
        store.kept = {a: [1, 'x']};
        store.free = 7;
        r.free = store.free;
        r.deleted = delete store.kept;
        host = 5;
        r.readOnly = typeof host.add;
        host.later(function (a, b) { window.calledBack = [this === window.host, a, b]; });
        host.now(function (x) { window.nowArg = x; throw 'oops'; });
        r.immediate = window.nowArg;
        window.result = JSON.stringify(r);
        </script></body></html>)"));
    // One fresh window object for one loaded page, so the globals were installed once.
    EXPECT_EQ(delegate.cleared, 1);
    const QVariantMap result = QJsonDocument::fromJson(evaluate(QStringLiteral("window.result")).toString().toUtf8())
                                   .toVariant()
                                   .toMap();
    EXPECT_EQ(result.value("sum").toDouble(), 5.0);
    EXPECT_EQ(result.value("thrown").toString(), QStringLiteral("refused"));
    const QVariantMap echo = result.value("echo").toMap();
    // Four entries, null included, survive the round trip from page to host and back.
    EXPECT_EQ(echo.value("list").toList().size(), 4);
    EXPECT_EQ(echo.value("nested").toMap().value("deep").toString(), QStringLiteral("yes"));
    EXPECT_EQ(result.value("known").toDouble(), 42.0) << "proxy get";
    EXPECT_EQ(result.value("free").toDouble(), 7.0) << "an unhandled set stays with the page";
    EXPECT_FALSE(store->values.contains("free"));
    EXPECT_TRUE(result.value("deleted").toBool());
    EXPECT_FALSE(store->values.contains("kept")) << "set, then deleted through the host";
    EXPECT_EQ(result.value("readOnly").toString(), QStringLiteral("function"));
    // "at once" was already in window.nowArg when host.now returned, so the callback ran during
    // the call.
    EXPECT_EQ(result.value("immediate").toString(), QStringLiteral("at once")) << "called back before the call returned";
    EXPECT_EQ(host->nowThrown, QStringLiteral("oops"));

    ASSERT_TRUE(host->stored.isValid());
    QString exception = QStringLiteral("not called");
    // Calls the kept function with this set to the host global and the arguments "x" and 2, so it
    // stores [true,"x",2]. An empty exception string means that nothing was thrown.
    view.callScriptFunction(host->stored, QStringLiteral("host"), {QStringLiteral("x"), 2},
                            [&](const QString &thrown) { exception = thrown; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return exception != QLatin1String("not called"); }, Timeout));
    EXPECT_EQ(exception, QString());
    EXPECT_EQ(evaluate(QStringLiteral("JSON.stringify(window.calledBack)")).toString(),
              QStringLiteral("[true,\"x\",2]"));

    // A new document: the old function is gone.
    showPage(QStringLiteral("<html><body>next</body></html>"), QUrl(QStringLiteral("file:///dev/0/rep/next")));
    EXPECT_EQ(delegate.cleared, 2);
    exception.clear();
    view.callScriptFunction(host->stored, QStringLiteral("host"), {}, [&](const QString &thrown) { exception = thrown; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exception.isEmpty(); }, Timeout));
    // A call into a replaced document ends with this fixed text instead of running.
    EXPECT_EQ(exception, QStringLiteral("The page has changed"));
}

TEST_F(WebViewTest, AlertsAndConfirmationsGoToTheDelegate)
{
    showPage(QStringLiteral(R"(<html><body><script>
        alert('Saved');
        window.answer = confirm('Delete it?');
        </script></body></html>)"));
    // Both dialogs reached the delegate in order, and the script went on past each.
    EXPECT_EQ(delegate.alerts, QStringList {QStringLiteral("Saved")});
    EXPECT_EQ(delegate.confirms, QStringList {QStringLiteral("Delete it?")});
    EXPECT_EQ(evaluate(QStringLiteral("window.answer")).toBool(), true);
}

TEST_F(WebViewTest, PagesOfEverySizeShowWithTheirBaseAddress)
{
    // Small pages go inline, bigger ones through a file, the biggest past what an inline page
    // may hold: each shows whole, under its own base address, with its title.
    const struct
    {
        const char *name;
        qsizetype fillerLength;
    } cases[] {{"small", 1024}, {"a few hundred kilobytes", 300 * 1024}, {"over two megabytes", 3 * 1024 * 1024}};
    int page = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString filler(c.fillerLength, QLatin1Char('x'));
        const QUrl base(QStringLiteral("file:///dev/0/rep/page%1").arg(++page));
        showPage(QStringLiteral("<html><head><title>Page %1</title></head><body><p>%2</p><p id=\"end\">end</p></body></html>")
                     .arg(page)
                     .arg(filler),
                 base);
        EXPECT_TRUE(delegate.visited(base)) << "the base address goes through the policy";
        EXPECT_EQ(view.mainFrameURL(), base);
        EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('end') !== null")).toBool());
        // The body's text is longer than the filler alone, so the page was not cut.
        EXPECT_GT(evaluate(QStringLiteral("document.body.innerText.length")).toDouble(), double(c.fillerLength));
        EXPECT_EQ(evaluate(QStringLiteral("new URL('detail', document.baseURI).href")).toString(),
                  QStringLiteral("file:///dev/0/rep/detail"))
            << "relative links resolve against the base address";
        // The title comes from the page just shown, "Page 1", "Page 2" and so on, never an earlier
        // one.
        EXPECT_EQ(view.mainFrameTitle(), QStringLiteral("Page %1").arg(page));
    }
}

TEST_F(WebViewTest, APageReplacedWhileItIsWrittenNeverShows)
{
    const QString filler(300 * 1024, QLatin1Char('x'));
    const auto page = [&filler](const QString &title) {
        return QStringLiteral("<html><head><title>%1</title></head><body><p>%2</p></body></html>").arg(title, filler);
    };
    const QUrl first(QStringLiteral("file:///dev/0/rep/first"));
    const QUrl second(QStringLiteral("file:///dev/0/rep/second"));
    const QUrl third(QStringLiteral("file:///dev/0/rep/third"));
    delegate.allowed << first << second << third;
    // The first page is large and the second small, and the second is loaded at once without
    // waiting for the first.
    view.loadHTMLString(page(QStringLiteral("First")), first);
    view.loadHTMLString(QStringLiteral("<html><head><title>Second</title></head><body>second</body></html>"), second);
    // Only one load is awaited, and the title must already be the second page's, never the
    // first's.
    ASSERT_TRUE(waitForLoad(1));
    EXPECT_EQ(view.mainFrameTitle(), QStringLiteral("Second"));
    // Pages are written one after the other: once the third shows, the first's file was
    // written long before, and must not have been shown in between.
    view.loadHTMLString(page(QStringLiteral("Third")), third);
    ASSERT_TRUE(waitForLoad(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.mainFrameTitle() == QLatin1String("Third"); }, Timeout));
    // Three loads but two finishes: the first, replaced before it showed, ends no load of its own,
    // while the second finished before the third replaced it.
    EXPECT_EQ(delegate.finished.size(), 2) << "the replaced page loaded too";
    EXPECT_EQ(view.mainFrameURL(), third);
}

// A script's answer comes once for every question: the engine's, or undefined when the
// document it was asked of goes first (the engine forgets such a question, and a caller
// waiting for its answer would wait for ever).
TEST_F(WebViewTest, EveryQuestionToAPageIsAnsweredOnceAlsoWhenThePageGoes)
{
    QList<int> answers;
    QList<QVariant> values;
    constexpr int Pages = 30;
    // Small pages go to the engine whole, large ones through a file.
    const QString filler(200 * 1024, QLatin1Char('x'));
    // Odd pages carry 200 KiB of filler and even ones none, so small and large ways of loading
    // alternate.
    for (int i = 0; i < Pages; ++i) {
        const QUrl base(QStringLiteral("file:///dev/0/rep/page%1").arg(i));
        delegate.allowed.append(base);
        view.loadHTMLString(QStringLiteral("<html><head><title>P%1</title></head><body>%1 %2</body></html>")
                                .arg(i)
                                .arg(i % 2 ? filler : QString()),
                            base);
        answers.append(0);
        values.append(QVariant());
        // Asked while the page before goes and this one comes.
        view.evaluateScript(QStringLiteral("document.title"), [&answers, &values, i](const QVariant &value) {
            // Counts every answer per page, so a duplicate shows as 2 and a missing one as 0.
            ++answers[i];
            values[i] = value;
        });
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.contains(0); }, Timeout)) << "unanswered: " << answers.count(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.mainFrameTitle() == QStringLiteral("P%1").arg(Pages - 1); }, Timeout));
    QCoreApplication::processEvents();
    // All 30 counts being 1 means that every question was answered exactly once.
    EXPECT_EQ(answers.count(1), Pages) << "an answer came twice";
    for (const QVariant &value : std::as_const(values))
        EXPECT_TRUE(!value.isValid() || value.toString().isEmpty() || value.toString().startsWith(QLatin1Char('P'))) << value.toString().toStdString();
}

// A page fed in parts shows each as it comes under its own base address, ends its load once
// its text is whole (also when the engine had already read every part), and reloads whole.
TEST_F(WebViewTest, APageInPartsShowsEachPartAndEndsWhole)
{
    const QUrl base(QStringLiteral("file:///dev/0/rep/parts"));
    delegate.allowed.append(base);
    const QString head = QStringLiteral("<html><head><title>Parts</title></head><body><p id=\"first\">first</p>");
    const QString middle = QStringLiteral("<p id=\"second\">second</p>");
    const QString whole = head + middle + QStringLiteral("</body></html>");
    const int before = int(delegate.finished.size());
    // Begins an empty stream under the base address; its parts come with the calls below.
    ASSERT_TRUE(view.beginHTMLStream(base));
    view.appendHTMLStream(head);
    // Asks through the test-support helper rather than evaluate, so that waiting on the page does
    // not record a failure for each early attempt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return TestSupport::askPage(view, QStringLiteral("document.getElementById('first') !== null")).toBool(); },
                                Timeout)) << "the first part shows before the rest has come";
    // The first part shows while the load is still open, so no finish has come yet.
    EXPECT_EQ(delegate.finished.size(), before) << "still loading";
    EXPECT_EQ(view.mainFrameURL(), base);
    EXPECT_EQ(evaluate(QStringLiteral("new URL('detail', document.baseURI).href")).toString(),
              QStringLiteral("file:///dev/0/rep/detail"));

    // Every part read by the engine, the end brings nothing more: the load still ends.
    view.appendHTMLStream(middle + QStringLiteral("</body></html>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return TestSupport::askPage(view, QStringLiteral("document.getElementById('second') !== null")).toBool(); },
                                Timeout));
    // The whole text is given at the end even though every part has been read, and the load must
    // still finish.
    view.endHTMLStream(whole);
    ASSERT_TRUE(waitForLoad(before + 1)) << "the load ended with its text";
    EXPECT_EQ(view.mainFrameTitle(), QStringLiteral("Parts"));

    // A reload shows the whole page again under the same base address.
    view.reload();
    ASSERT_TRUE(waitForLoad(before + 2));
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('second') !== null")).toBool());
    EXPECT_EQ(view.mainFrameURL(), base);
}

// When the engine's page process dies, the view says why in place of the page, the user is
// told once, and the next page shows again.
TEST_F(WebViewTest, APageProcessThatDiesIsSaidInThePlaceOfThePage)
{
    showPage(QStringLiteral("<html><head><title>First</title></head><body>first</body></html>"));
    EXPECT_TRUE(view.problemText().isEmpty());
    ScriptedInteraction script;
    // Acknowledges in advance the alert raised when the engine's page process dies, so the test
    // does not stop at it.
    script.acknowledge();
    auto *engineView = view.findChild<QWebEngineView *>();
    ASSERT_TRUE(engineView);
    // Loaded on the inner engine page directly, not through WebView; the test relies on this
    // address ending the page process.
    engineView->page()->load(QUrl(QStringLiteral("chrome://kill")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.problemText().isEmpty(); }, Timeout));
    EXPECT_TRUE(view.problemText().contains(QStringLiteral("the web engine stopped")))
        << view.problemText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.questions().size() == 1; }, Timeout));
    // Exactly one question, a critical alert: the user is told once.
    EXPECT_EQ(script.questions().constFirst().alert.style, Interaction::AlertStyle::Critical);

    showPage(QStringLiteral("<html><head><title>Again</title></head><body>again</body></html>"));
    // A new page clears the problem text and shows normally.
    EXPECT_TRUE(view.problemText().isEmpty());
    EXPECT_EQ(view.mainFrameTitle(), QStringLiteral("Again"));
}

// The engine reads a page given in parts on a thread of its own, for as long as its request
// lives. However the page ends (stopped, replaced by another, a link followed in it, or the
// view closed while it arrives or just after it came) the engine never reads a stream that is
// gone, and a view made afterwards shows its page. A link followed stops the engine's load of
// the page: its end then shows it whole, also after a link the view cannot show; stopped then,
// the page shows as far as it was given. Each way runs in a child process, so a crash fails it.
TEST(WebViewStreamTest, EveryWayAPageInPartsEndsLeavesTheEngineSound)
{
    if (!ChildProcess::isChild()) {
        // The parent only starts one child per named case and checks its outcome; the code below
        // runs in a child, for the case it was given.
        ChildProcess::runEachCase({"stopped", "replaced", "link followed", "unshowable link followed",
                                   "unshowable link then stopped", "closed while arriving",
                                   "closed once arrived"});
        return;
    }
    const QString way = ChildProcess::childCase();
    RecordingDelegate delegate;
    auto view = std::make_unique<WebView>();
    view->setDelegate(&delegate);
    view->resize(640, 480);
    view->show();
    const QUrl base(QStringLiteral("file:///dev/0/rep/parts"));
    QString rows;
    // Each part holds 2000 rows, so the counts below are whole parts times 2000.
    for (int i = 0; i < 2000; ++i)
        rows
            += QStringLiteral("<tr><td>Row %1</td><td>a cell wide enough for a long page</td></tr>")
                   .arg(i);
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QUrl archive = QUrl::fromLocalFile(files.filePath(QStringLiteral("archive.zip")));
    QFile archiveFile(archive.toLocalFile());
    ASSERT_TRUE(archiveFile.open(QIODevice::WriteOnly));
    archiveFile.write("PK\x03\x04 an archive");
    archiveFile.close();
    const QString head = QStringLiteral(
        "<html><head><title>Parts</title></head><body>"
        "<a id=\"link\" href=\"file:///dev/0/rep/elsewhere\">elsewhere</a>"
        "<a id=\"archive\" href=\"%1\">archive</a><table id=\"rows\">").arg(archive.toString());
    // The whole text has 21 parts of rows: the one given with the head plus the 20 appended below,
    // which is 42000 rows.
    const QString whole = head + rows.repeated(21) + QStringLiteral("</table></body></html>");
    const auto rowsShown = [&] {
        return TestSupport::askPage(*view, QStringLiteral("document.querySelectorAll('#rows tr').length"))
            .toInt();
    };
    ASSERT_TRUE(view->beginHTMLStream(base));
    view->appendHTMLStream(head + rows);
    // The first part must be on screen before the page is ended, so every way ends a page already
    // being read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsShown() > 0; }, Timeout))
        << "the first part shows";
    // More than the engine takes at once, so it is still reading when the page ends.
    for (int i = 0; i < 20; ++i)
        view->appendHTMLStream(rows);
    if (way == QLatin1String("stopped")) {
        // Stopped while the engine still reads: the page shows as far as it was given, never
        // cut where the engine happened to be.
        view->stopLoading();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate.finished.isEmpty(); }, Timeout))
            << "the load ends";
        // 21 parts given means 21 times 2000, or 42000 rows shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowsShown() == 21 * 2000; }, Timeout))
            << "the page as far as it was given, not " << rowsShown();
    } else if (way == QLatin1String("replaced")) {
        delegate.allowed.append(QUrl(QStringLiteral("file:///dev/0/rep/other")));
        view->loadHTMLString(
            QStringLiteral("<html><head><title>Other</title></head><body>other</body></html>"),
            QUrl(QStringLiteral("file:///dev/0/rep/other")));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return view->mainFrameTitle() == QLatin1String("Other"); }, Timeout));
    } else if (way == QLatin1String("link followed")) {
        evaluateIn(*view, QStringLiteral("document.getElementById('link').click()"));
        // The link's question is awaited, not its load: the delegate does not allow that address,
        // so the page stays under its base.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return delegate.visited(QUrl(QStringLiteral("file:///dev/0/rep/elsewhere"))); },
            Timeout));
        view->endHTMLStream(whole);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowsShown() == 21 * 2000; }, Timeout))
            << "the whole page shows";
        EXPECT_EQ(view->mainFrameURL(), base);
    } else if (way.startsWith(QLatin1String("unshowable link"))) {
        // The archive is allowed, so the view must find for itself that it cannot show it.
        delegate.allowed.append(archive);
        evaluateIn(*view, QStringLiteral("document.getElementById('archive').click()"));
        // A deadline for a machine that hangs, never a measure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.unable.isEmpty(); }, 300000));
        EXPECT_EQ(delegate.unable.first().url, archive);
        EXPECT_EQ(view->mainFrameURL(), base);
        if (way == QLatin1String("unshowable link followed")) {
            view->endHTMLStream(whole);
            EXPECT_TRUE(QTest::qWaitFor([&] { return rowsShown() == 21 * 2000; }, 300000))
                << "the whole page shows, not " << rowsShown();
        } else {
            // Given after the link: the engine may have stopped taking the page at the link.
            view->appendHTMLStream(rows);
            view->stopLoading();
            // One more part after the link makes 22 parts, so 44000 rows.
            EXPECT_TRUE(QTest::qWaitFor([&] { return rowsShown() == 22 * 2000; }, 300000))
                << "the page as far as it was given, not " << rowsShown();
        }
        EXPECT_EQ(view->mainFrameURL(), base);
    } else if (way == QLatin1String("closed once arrived")) {
        view->endHTMLStream(whole);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate.finished.isEmpty(); }, Timeout))
            << "the load ends";
    }
    // Destroys the view in every case. For "closed while arriving", which has no branch above,
    // this happens while the engine is still reading.
    view.reset();

    // A fresh view and delegate made after the old ones were destroyed must load and show
    // normally.
    WebView next;
    RecordingDelegate nextDelegate;
    next.setDelegate(&nextDelegate);
    const QUrl nextBase(QStringLiteral("file:///dev/0/rep/next"));
    nextDelegate.allowed.append(nextBase);
    next.loadHTMLString(
        QStringLiteral("<html><head><title>Next</title></head><body>next</body></html>"), nextBase);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !nextDelegate.finished.isEmpty(); }, Timeout));
    EXPECT_EQ(next.mainFrameTitle(), QStringLiteral("Next"));
    next.setDelegate(nullptr);
}

TEST(WebViewEngineTest, WarmingUpTellsEveryCallerOnceTheEngineRuns)
{
    int first = 0;
    int second = 0;
    // Two callers before the engine runs; each must be told exactly once.
    WebView::warmUpEngine([&first] { ++first; });
    WebView::warmUpEngine([&second] { ++second; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first == 1 && second == 1; }, Timeout));
    int later = 0;
    WebView::warmUpEngine([&later] { ++later; });
    // Checked with no wait: once the engine runs, the callback comes during the call.
    EXPECT_EQ(later, 1) << "once it runs, a caller is told at once";

    // A view made afterwards shows its pages as any other.
    RecordingDelegate delegate;
    WebView view;
    view.setDelegate(&delegate);
    const QUrl base(QStringLiteral("file:///dev/0/rep/warm"));
    delegate.allowed.append(base);
    view.loadHTMLString(QStringLiteral("<html><head><title>Warm</title></head><body>warm</body></html>"), base);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !delegate.finished.isEmpty(); }, Timeout));
    EXPECT_EQ(view.mainFrameTitle(), QStringLiteral("Warm"));
    // The earlier callers were not told again when this view loaded its page.
    EXPECT_EQ(first + second, 2) << "callers are told once";
    view.setDelegate(nullptr);
}

} // namespace
