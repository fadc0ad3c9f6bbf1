#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "PageQuery.h"
#include "PartiesFixture.h"
#include "RefusingAddress.h"
#include "RefusingStore.h"
#include "ReportTestSupport.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "GWContact.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "MiscMergeEngine.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "WebView.h"
#include "ZVBRMergeOperation.h"
#include "ZVBRPlugin.h"
#include "ZVBRReportViewController.h"
#include "TestDeadline.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

constexpr int Timeout = TestDeadline::EventMs;

const char *IndexPage = R"(<html><head><title>{{reportWrapper.displayName}}</title></head><body>
<h1 id="action">{{action}}</h1><p id="year">{{query.year}}</p><p id="globals">{{globals.year}}</p>
<a id="detail" href="detail?year=2024">Detail</a>
<script>
window.got = [];
function keep(err, html) { window.got.push([err, html === null ? null : html.length > 0]); }
reportView.async('detail', {year: 1999}, function (err, html) {
  window.detail = [err, html];
});
reportView.async('https://example.com/', {}, keep);
window.answeredAtOnce = window.got.length;
reportView.async('zvwreport://nowhere/', {}, keep);
try { reportView.showObject('Contact'); } catch (e) { window.showError = String(e); }
</script></body></html>)";

const char *DetailPage = R"(<html><body><h1 id="action">{{action}}</h1><p id="year">{{query.year}}</p></body></html>)";

// A page function "held" that waits until the test lets it through, or until its merge is
// aborted: a page still merging, for as long as a test needs. Its state outlives the test,
// so a merge still held when a check fails is let go rather than left reading a dead frame.
struct HeldFunction
{
    struct State
    {
        std::atomic<bool> entered {false};
        std::atomic<bool> released {false};
        std::atomic<bool> aborted {false};
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    std::atomic<bool> &entered = state->entered;
    std::atomic<bool> &released = state->released;
    std::atomic<bool> &aborted = state->aborted;
    HeldFunction()
    {
        MiscMergeEngine::registerFunction(QStringLiteral("held"), [state = state](const QVariantList &, QString *) {
            state->entered.store(true);
            while (!state->released.load()) {
                if (MiscMergeEngine::currentMergeIsAborted()) {
                    state->aborted.store(true);
                    break;
                }
                QThread::msleep(5);
            }
            return QVariant(QStringLiteral("held"));
        });
    }
    ~HeldFunction()
    {
        released.store(true);
        MiscMergeEngine::unregisterFunction(QStringLiteral("held"));
    }
};

class ReportViewControllerTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        sales = ReportTest::openReportBundle(ReportTest::writeReportBundle(
            folder.path(), QStringLiteral("Sales"),
            {{"UniqueURLName", "sales"}, {"DisplayName", "Sales"}, {"InitialAction", "index"}},
            {{"index.html", IndexPage}, {"detail.html", DetailPage}}));
        hidden = ReportTest::openReportBundle(ReportTest::writeReportBundle(
            folder.path(), QStringLiteral("Hidden"), {{"UniqueURLName", "hidden"}, {"DisplayName", "Hidden"}},
            {{"index.html", DetailPage}}));
        broken = ReportTest::openReportBundle(ReportTest::writeReportBundle(
            folder.path(), QStringLiteral("Broken"), {{"UniqueURLName", "broken"}, {"DisplayName", "Broken"}},
            {{"index.html", "{{#each nothing}} never closed"}}));
    }
    void TearDown() override
    {
        if (viewer)
            viewer->waitForMergeOperations();
        viewer.reset();
        QCoreApplication::sendPostedEvents();
        if (unregisterManyRows)
            MiscMergeEngine::unregisterFunction(QStringLiteral("manyRows"));
        PartiesFixture::TearDown();
    }

    std::shared_ptr<ZVBRReportViewController> makeViewer(const QString &autoLoad = QString())
    {
        auto made = std::make_shared<ZVBRReportViewController>();
        if (!autoLoad.isEmpty())
            made->setAutoLoadIdentifier(autoLoad);
        made->setReportWrappers({sales, hidden, broken});
        made->view()->resize(820, 560);
        made->view()->show();
        return made;
    }
    // Runs `step` and waits until the merged page it leads to has loaded.
    bool waitForPage(const std::function<void()> &step)
    {
        QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
        QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
        step();
        return QTest::qWaitFor([&] { return !merged.isEmpty() && !loaded.isEmpty(); }, Timeout);
    }
    QVariant evaluate(const QString &script)
    {
        // The answer may come after a time-out: the state outlives this call.
        auto answer = std::make_shared<std::optional<QVariant>>();
        viewer->webView()->evaluateScript(script, [answer](const QVariant &value) { *answer = value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, Timeout)) << script.toStdString();
        return answer->value_or(QVariant());
    }
    QString text(const char *id)
    {
        return TestSupport::askPage(*viewer->webView(),
                                    QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
            .toString();
    }
    // An archive beside the reports: a file the web view can only download, never show.
    QUrl archiveURL()
    {
        const QString path = folder.filePath(QStringLiteral("archive.zip"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04 an archive");
        return QUrl::fromLocalFile(path);
    }
    // A report "long" whose page of RowCount rows arrives in parts, with a mail link, a link
    // to the signed-in user's person and one to an archive at its top; the merge waits for
    // `held` at its end.
    static constexpr int RowCount = 2000;
    std::shared_ptr<MCReportWrapper> longReport()
    {
        MiscMergeEngine::registerFunction(QStringLiteral("manyRows"),
                                          [](const QVariantList &, QString *) {
                                              QVariantList rows;
                                              for (int i = 0; i < RowCount; ++i)
                                                  rows.append(i);
                                              return QVariant(rows);
                                          });
        unregisterManyRows = true;
        const QString page
            = QStringLiteral("<html><head><title>Long</title></head><body>"
                             "<p><a id=\"mail\" href=\"mailto:office@example.com\">mail</a>"
                             " <a id=\"object\" "
                             "href=\"daylite://"
                             "Command=ShowObject&amp;Entity=Contact&amp;ID=%1\">person</a>"
                             " <a id=\"archive\" href=\"%2\">archive</a></p>"
                             "<table id=\"rows\">{{#each manyRows() as row}}<tr><td>Row "
                             "{{row}}</td><td>a cell wide enough to make a"
                             " long page of a few rows</td></tr>{{/each}}</table><p id=\"held\">{{ "
                             "held() }}</p></body></html>")
                  .arg(db->userContact->primaryKey())
                  .arg(archiveURL().toString());
        return ReportTest::openReportBundle(ReportTest::writeReportBundle(
            folder.path(), QStringLiteral("Long"),
            {{"UniqueURLName", "long"}, {"DisplayName", "Long"}}, {{"index.html", page}}));
    }
    // A viewer showing "sales", then asked for "long": true once its first rows show while
    // `held` holds the rest of its merge.
    bool showLongPageArriving(const HeldFunction &held)
    {
        viewer = makeViewer();
        viewer->setReportWrappers({sales, longReport()});
        if (!waitForPage([&] {
                viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://sales")));
            }))
            return false;
        viewer->loadReportWithUniqueURLName(QStringLiteral("long"));
        return QTest::qWaitFor([&] { return held.entered.load(); }, Timeout)
            && QTest::qWaitFor([&] { return rowsShown() > 0; }, Timeout);
    }
    int rowsShown()
    {
        return TestSupport::askPage(*viewer->webView(), QStringLiteral("document.querySelectorAll('#rows tr').length")).toInt();
    }
    bool unregisterManyRows = false;

    static QString said(const ScriptedInteraction &script)
    {
        QStringList texts;
        for (const auto &question : script.alerts())
            texts << question.alert.messageText + QLatin1Char(' ') + question.alert.informativeText;
        return texts.join(QLatin1Char('\n'));
    }

    QTemporaryDir folder;
    std::shared_ptr<MCReportWrapper> sales, hidden, broken;
    std::shared_ptr<ZVBRReportViewController> viewer;
};

TEST_F(ReportViewControllerTest, AddressesWithoutAnActionShowTheInitialOne)
{
    viewer = makeViewer();
    const struct
    {
        const char *address;
        const char *action;
    } cases[] = {
        {"zvwreport://sales", "index"},
        {"zvwreport://sales/", "index"},
        {"zvwreport://sales/detail.html?year=1", "detail.html"},
        {"zvwreport://sales/a%20b.html", "a b.html"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZVBRReportViewController::actionForURL(QUrl(QString::fromLatin1(c.address)), sales), c.action)
            << c.address;
    EXPECT_EQ(viewer->URLStringForReportWrapper(sales, QString()), QStringLiteral("zvwreport://sales/index"));
    EXPECT_EQ(viewer->reportSchemeURLForURL(QUrl(QStringLiteral("file:///dev/0/sales/detail.html?year=2"))),
              QUrl(QStringLiteral("zvwreport://sales/detail.html?year=2")));
    EXPECT_EQ(viewer->reportSchemeURLForURL(QUrl::fromLocalFile(sales->originalPath() + "/detail.html")),
              QUrl(QStringLiteral("zvwreport://sales/detail.html")));

    ASSERT_TRUE(waitForPage([&] { viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://sales"))); }));
    EXPECT_EQ(text("action"), QStringLiteral("index"));
    EXPECT_EQ(text("globals"), QString::number(Clock::current().now().toLocalTime().date().year())) << "the merge's globals";
    EXPECT_EQ(viewer->webView()->mainFrameURL(), QUrl(QStringLiteral("file:///dev/0/sales")));
    EXPECT_EQ(viewer->currentReportWrapper(), sales);
    EXPECT_TRUE(viewer->mergedString().contains(QLatin1String("<h1 id=\"action\">index</h1>")));
    ASSERT_TRUE(waitForPage([&] { viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://sales/"))); }));
    EXPECT_EQ(text("action"), QStringLiteral("index"));

    TestSupport::saveScreenshot(viewer->view(), QStringLiteral("ZVBRReportViewController"));

    // "Open in Browser" hands the merged page to the desktop as a file.
    ScriptedInteraction script;
    viewer->openInBrowserButton()->click();
    ASSERT_EQ(script.openedUrls().size(), 1);
    QFile opened(script.openedUrls().first().toLocalFile());
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(opened.readAll()), viewer->mergedString());
    opened.close();

    // A copy that cannot be written whole (a full disk) is told and not opened; the copy
    // written before stays as it was. It used to be cut short and opened as if whole.
    const QByteArray before = [&] {
        opened.open(QIODevice::ReadOnly);
        const QByteArray bytes = opened.readAll();
        opened.close();
        return bytes;
    }();
    {
        // Told in an alert where a plug-in is signed in (an earlier test may have left one),
        // else in the log.
        const bool alerted = ZVBRPlugin::sharedPlugin() != nullptr;
        const qsizetype alertsBefore = script.alerts().size();
        if (alerted)
            script.acknowledge();
        TestSupport::CapturedLog log;
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        viewer->openInBrowserButton()->click();
        QString told = log.lines.join(QLatin1Char('\n'));
        for (qsizetype i = alertsBefore; i < script.alerts().size(); ++i)
            told += u'\n' + script.alerts().at(i).alert.informativeText + u'\n' + script.alerts().at(i).alert.messageText;
        EXPECT_TRUE(told.contains(QStringLiteral("File too large"))) << told.toStdString();
    }
    EXPECT_EQ(script.openedUrls().size(), 1) << "the browser gets no cut page";
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), before);
    opened.remove();
}

// Printing the report to a PDF file writes the whole PDF, and on a full disk (a file-size
// limit) tells why and leaves the PDF printed before as it was. The engine used to write over
// the old file as it went, leaving a cut one.
TEST_F(ReportViewControllerTest, PrintingToAPDFFileReplacesItOnlyWhole)
{
    viewer = makeViewer();
    ASSERT_TRUE(waitForPage([&] { viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://sales"))); }));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sales.pdf"));
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    const auto isWholePDF = [](const QByteArray &bytes) {
        return bytes.startsWith("%PDF-") && bytes.right(16).contains("%%EOF");
    };

    viewer->printWithPrinter(printer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isWholePDF(TestSupport::fileBytes(path)); }, Timeout));
    const QByteArray printed = TestSupport::fileBytes(path);
    ASSERT_GT(printed.size(), 512);

    ScriptedInteraction script;
    // Told in an alert where a plug-in is signed in, else in the log.
    if (ZVBRPlugin::sharedPlugin())
        script.acknowledge();
    TestSupport::CapturedLog log;
    const auto told = [&] {
        QString text = log.lines.join(QLatin1Char('\n'));
        for (const auto &question : script.alerts())
            text += u'\n' + question.alert.messageText + u'\n' + question.alert.informativeText;
        return text;
    };
    {
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.isActive());
        viewer->printWithPrinter(printer);
        EXPECT_TRUE(QTest::qWaitFor([&] { return told().contains(QStringLiteral("could not be printed")); }, Timeout))
            << told().toStdString();
    }
    EXPECT_TRUE(told().contains(QStringLiteral("File too large"))) << told().toStdString();
    EXPECT_TRUE(TestSupport::fileBytes(path) == printed) << "the PDF printed before was replaced";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Sales.pdf")});
}

// A reload asked for while another report is being merged (a time frame chosen at once after
// the report) reloads the report asked for, not the page the view still shows.
TEST_F(ReportViewControllerTest, ReloadWhileAReportIsMergingKeepsThatReport)
{
    viewer = makeViewer();
    ASSERT_TRUE(waitForPage([&] { viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://sales"))); }));
    QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
    viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://hidden/index?year=7")));
    viewer->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !merged.isEmpty() && text("year") == QStringLiteral("7"); }, Timeout))
        << "the page shows " << viewer->mergedString().toStdString();
    EXPECT_EQ(viewer->currentReportWrapper(), hidden);
    EXPECT_EQ(merged.last().first().toUrl(), QUrl(QStringLiteral("zvwreport://hidden/index?year=7")));
}

TEST_F(ReportViewControllerTest, HistoryFollowsLinksAndReloadAndBackKeepIt)
{
    viewer = makeViewer();
    ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
    ASSERT_TRUE(waitForPage([&] { evaluate(QStringLiteral("document.getElementById('detail').click()")); }));
    // A busy machine can report the earlier page's load late; the link's page follows it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("action") == QStringLiteral("detail"); }, Timeout));
    EXPECT_EQ(text("year"), QStringLiteral("2024")) << "the link's query reaches the template";
    const QList<QUrl> visited {QUrl(QStringLiteral("zvwreport://sales/index")),
                               QUrl(QStringLiteral("zvwreport://sales/detail?year=2024"))};
    EXPECT_EQ(viewer->history(), visited);
    EXPECT_EQ(viewer->historyIndex(), 1);
    EXPECT_TRUE(viewer->backButton()->isEnabled());
    EXPECT_FALSE(viewer->forwardButton()->isEnabled());

    ASSERT_TRUE(waitForPage([&] { viewer->reloadButton()->click(); }));
    EXPECT_EQ(viewer->history(), visited) << "a reload is the same entry";
    EXPECT_EQ(text("year"), QStringLiteral("2024"));

    ASSERT_TRUE(waitForPage([&] { viewer->backButton()->click(); }));
    EXPECT_EQ(text("action"), QStringLiteral("index"));
    EXPECT_EQ(viewer->history(), visited) << "going back keeps the forward entry";
    EXPECT_EQ(viewer->historyIndex(), 0);
    EXPECT_TRUE(viewer->forwardButton()->isEnabled());
    ASSERT_TRUE(waitForPage([&] { viewer->forwardButton()->click(); }));
    EXPECT_EQ(viewer->historyIndex(), 1);
    EXPECT_EQ(text("action"), QStringLiteral("detail"));
}

namespace {

// A local HTTP server: `answer` gets each request's socket and text, and writes the answer.
class LocalServer
{
public:
    explicit LocalServer(std::function<void(QTcpSocket *, const QByteArray &)> answer)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, answer] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket, answer] { answer(socket, socket->readAll()); });
            }
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    QUrl url(const char *path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path)));
    }

private:
    QTcpServer m_server;
};

// An HTTP answer with its body.
QByteArray httpAnswer(const QByteArray &type, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
         + "\r\nConnection: close\r\n\r\n" + body;
}

// Answers a path ending in ".zip" with an archive, one starting with "/held" once release()
// is called, "/empty" with no content (204), "/cut" by closing the connection, any other with a
// page whose body is "on the web" (id "web"); keeps the paths asked.
class WebServer : public LocalServer
{
public:
    WebServer()
        : LocalServer([this](QTcpSocket *socket, const QByteArray &request) {
            const QByteArray path = request.split(' ').value(1);
            requests.append(QString::fromUtf8(path));
            if (path.startsWith("/held")) {
                m_held.append(socket);
            } else if (path.startsWith("/empty")) {
                socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            } else if (path.startsWith("/cut")) {
                socket->abort();
            } else {
                answer(socket, path);
            }
        })
    {
    }
    int heldCount() const { return int(m_held.size()); }
    void release()
    {
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {})) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                answer(socket, "/held");
        }
    }
    QStringList requests;

private:
    static void answer(QTcpSocket *socket, const QByteArray &path)
    {
        socket->write(path.endsWith(".zip")
                          ? httpAnswer("application/zip", "PK\x03\x04 an archive")
                          : httpAnswer("text/html", "<html><body id=\"web\">on the web</body></html>"));
        socket->disconnectFromHost();
    }
    QList<QPointer<QTcpSocket>> m_held;
};

// Answers "/old" with a redirect to "/new", and "/new" with a page.
class RedirectingServer : public LocalServer
{
public:
    RedirectingServer()
        : LocalServer([](QTcpSocket *socket, const QByteArray &request) {
            const QByteArray answer = request.startsWith("GET /old")
                ? QByteArray("HTTP/1.1 302 Found\r\nLocation: /new\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 29\r\n"
                             "Connection: close\r\n\r\n<html><body>new</body></html>");
            socket->write(answer);
            socket->disconnectFromHost();
        })
    {
    }
};

} // namespace

// An address the server redirects is replaced in the history by the one it leads to, so Back
// returns to the report rather than into the redirect again.
TEST_F(ReportViewControllerTest, ARedirectReplacesItsAddressInTheHistory)
{
    RedirectingServer server;
    viewer = makeViewer();
    ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
    QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
    viewer->webView()->setMainFrameURL(server.url("/old"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->webView()->mainFrameURL() == server.url("/new") && !loaded.isEmpty(); },
                                Timeout));
    EXPECT_EQ(viewer->history(), (QList<QUrl> {QUrl(QStringLiteral("zvwreport://sales/index")), server.url("/new")}));
    EXPECT_EQ(viewer->historyIndex(), 1);
    ASSERT_TRUE(waitForPage([&] { viewer->backButton()->click(); }));
    EXPECT_EQ(viewer->historyIndex(), 0);
    EXPECT_EQ(text("action"), QStringLiteral("index"));
}

// Errors nothing caught are logged as such, apart from what a page writes with console.error;
// pages load the framework's shared files (here the sorting of a "sortable" table).
TEST_F(ReportViewControllerTest, ScriptErrorsAreLoggedAndTheFrameworkFilesLoad)
{
    const auto scripted = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Scripted"), {{"UniqueURLName", "scripted"}, {"DisplayName", "Scripted"}},
        {{"index.html", R"(<html><head><script src="{{framework}}/tables.js"></script></head><body>
<table class="sortable" id="t"><thead><tr><th>Name</th><th>Amount</th></tr></thead>
<tbody><tr><td>b</td><td>$1,200.00</td></tr><tr><td>a</td><td>$99.50</td></tr><tr><td>c</td><td>(5.00)</td></tr></tbody></table>
<script>console.error('written on purpose'); noSuchFunction();</script></body></html>)"}}));
    QStringList lines;
    Logging::setCaptureHook([&](const QString &line) { lines.append(line); });
    viewer = makeViewer();
    viewer->setReportWrappers({scripted});
    ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.join('\n').contains(QStringLiteral("noSuchFunction")); }, Timeout));
    Logging::setCaptureHook({});
    const QString log = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("JavaScript Error: Uncaught ReferenceError: noSuchFunction is not defined")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("JavaScript console.error: written on purpose"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("JavaScript Error: written on purpose")));

    const QString framework = viewer->mergeObjectForURL(QUrl(QStringLiteral("zvwreport://scripted/")), scripted)
                                  .value(QStringLiteral("framework"))
                                  .toString();
    EXPECT_TRUE(framework.startsWith(QStringLiteral("file:///")) && !framework.endsWith(QLatin1Char('/')))
        << framework.toStdString();
    EXPECT_TRUE(QFile::exists(QUrl(framework + QStringLiteral("/tables.js")).toLocalFile()));
    const auto column = [&](int index) {
        return evaluate(QStringLiteral("Array.from(document.querySelectorAll('#t tbody tr')).map(r => r.cells[%1].textContent).join('|')")
                            .arg(index))
            .toString();
    };
    evaluate(QStringLiteral("document.querySelectorAll('#t th')[1].click(); 1"));
    EXPECT_EQ(column(0), QStringLiteral("c|a|b")) << "sorted by amount, as numbers";
    evaluate(QStringLiteral("document.querySelectorAll('#t th')[1].click(); 1"));
    EXPECT_EQ(column(0), QStringLiteral("b|a|c")) << "then the other way";
    evaluate(QStringLiteral("document.querySelectorAll('#t th')[0].click(); 1"));
    EXPECT_EQ(column(0), QStringLiteral("a|b|c"));
}

namespace {

// Answers "/slow.js" a while after it is asked for, so that a page reading a script in the
// middle of its table waits there, as a page does while the rest of it is still arriving.
class SlowScriptServer : public LocalServer
{
public:
    SlowScriptServer()
        : LocalServer([](QTcpSocket *socket, const QByteArray &) {
            QTimer::singleShot(600, socket, [socket] {
                const QByteArray script = "window.scriptRan = true;";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nContent-Length: "
                              + QByteArray::number(script.size()) + "\r\nConnection: close\r\n\r\n" + script);
                socket->disconnectFromHost();
            });
        })
    {
    }
};

// A report table of `count` rows ("r0001"...), amounts falling as the rows go on; row 1,200
// has a customer name far longer than the others. With `scriptAfterRow`, the page reads a
// script in the table after that row.
QString longTablePage(int count, int scriptAfterRow = 0, const QString &script = QString())
{
    QString rows;
    for (int r = 1; r <= count; ++r) {
        const QString customer = r == 1200 ? QStringLiteral("Customer with a name far longer than any other in this list")
                                           : QStringLiteral("Customer %1").arg(r % 37);
        rows += QStringLiteral("<tr><td>r%1</td><td>%2</td><td class=\"number\">%3.50</td></tr>\n")
                    .arg(r, 4, 10, QLatin1Char('0'))
                    .arg(customer)
                    .arg(2 * (count - r));
        if (r == scriptAfterRow)
            rows += QStringLiteral("<script src=\"%1\"></script>\n").arg(script);
    }
    return QStringLiteral(R"(<html><head><script src="{{framework}}/tables.js"></script>
<style>table.report { width: 100%; border-collapse: collapse; margin-bottom: 18px; } td { padding: 4px 8px; }</style></head>
<body><h1>Lines</h1><table class="report sortable" id="t"><thead><tr><th>Line</th><th>Customer</th><th>Amount</th></tr></thead>
<tbody>
%1</tbody><tfoot><tr><th colspan="2">Total</th><td>0</td></tr></tfoot></table><p id="after">after</p></body></html>)")
        .arg(rows);
}

} // namespace

// A long report table is shown in blocks of rows that the engine lays out only near the view:
// every row stays, in its order, under columns as wide as the whole table gives them; sorting
// orders the rows across the blocks, and for printing the table is whole again.
TEST_F(ReportViewControllerTest, LongTablesAreShownInBlocksThatSortAndPrintAsOneTable)
{
    SlowScriptServer server;
    const auto long_ = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Long"), {{"UniqueURLName", "long"}, {"DisplayName", "Long"}},
        {{"index.html", longTablePage(1300, 1100, server.url("/slow.js").toString())}}));
    const auto short_ = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Short"), {{"UniqueURLName", "short"}, {"DisplayName", "Short"}},
        {{"index.html", longTablePage(499)}}));
    viewer = makeViewer();
    viewer->setReportWrappers({short_, long_});
    ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('table').length")).toInt(), 1)
        << "a table under five hundred rows stays as it is";

    ASSERT_TRUE(waitForPage([&] { viewer->loadReportWithUniqueURLName(QStringLiteral("long")); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return TestSupport::askPage(*viewer->webView(), QStringLiteral("document.readyState")).toString() == QLatin1String("complete"); },
                                Timeout));
    EXPECT_TRUE(evaluate(QStringLiteral("window.scriptRan === true")).toBool())
        << "the page waited on the script in its table";

    const auto lines = [&] {
        return evaluate(QStringLiteral("Array.from(document.querySelectorAll('table.report tbody tr')).map(r => r.cells[0].textContent).join(',')"))
            .toString();
    };
    const auto blockSizes = [&] {
        return evaluate(QStringLiteral("Array.from(document.querySelectorAll('table.report')).map(t => t.tBodies[0].rows.length).join(',')"))
            .toString();
    };
    QStringList inOrder;
    for (int r = 1; r <= 1300; ++r)
        inOrder << QStringLiteral("r%1").arg(r, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(lines(), inOrder.join(QLatin1Char(',')));
    EXPECT_EQ(blockSizes(),
              QStringLiteral("250,250,250,250,250,50"));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('div.report-rows').length + ' ' + "
                                      "getComputedStyle(document.querySelector('div.report-rows')).contentVisibility")).toString(),
              QStringLiteral("5 auto"));
    EXPECT_EQ(evaluate(QStringLiteral("[document.querySelectorAll('#t').length, document.querySelectorAll('thead').length,"
                                      " document.querySelector('table.report').tHead !== null,"
                                      " document.querySelectorAll('tfoot').length, [...document.querySelectorAll('table.report')].pop().tFoot !== null].join(' ')"))
                  .toString(),
              QStringLiteral("1 1 true 1 true"))
        << "the id and heading stay with the first block, the footer goes to the last";
    // The blocks' columns line up with the heading's, and are wide enough for the longest
    // name, in a row far past the first block.
    EXPECT_EQ(evaluate(QStringLiteral("(function () { var h = document.querySelectorAll('#t thead th');"
                                      " var last = [...document.querySelectorAll('table.report')].pop().tBodies[0].rows[0].cells;"
                                      " return [0, 1, 2].every(i => Math.abs(h[i].getBoundingClientRect().left - last[i].getBoundingClientRect().left) < 1); })()"))
                  .toBool(),
              true);
    EXPECT_EQ(evaluate(QStringLiteral("(function () { var rows = [...document.querySelectorAll('table.report tbody tr')];"
                                      " return rows[1199].getBoundingClientRect().height === rows[0].getBoundingClientRect().height; })()"))
                  .toBool(),
              true)
        << "the longest name does not wrap";
    TestSupport::saveScreenshot(viewer->view(), QStringLiteral("ZVBRReportViewController-long-table"));

    evaluate(QStringLiteral("document.querySelectorAll('#t th')[2].click(); 1"));
    QStringList byAmount = inOrder;
    std::reverse(byAmount.begin(), byAmount.end());
    EXPECT_EQ(lines(), byAmount.join(QLatin1Char(','))) << "sorted by amount across every block";
    EXPECT_EQ(blockSizes(),
              QStringLiteral("250,250,250,250,250,50"));

    evaluate(QStringLiteral("window.dispatchEvent(new Event('beforeprint')); 1"));
    EXPECT_EQ(evaluate(QStringLiteral("[document.querySelectorAll('table').length, document.querySelectorAll('div.report-rows, colgroup').length,"
                                      " document.getElementById('t').tBodies[0].rows.length, document.getElementById('t').tFoot !== null,"
                                      " document.getElementById('t').hasAttribute('style')].join(' ')"))
                  .toString(),
              QStringLiteral("1 0 1300 true false"));
    EXPECT_EQ(lines(), byAmount.join(QLatin1Char(',')));
    evaluate(QStringLiteral("window.dispatchEvent(new Event('afterprint')); 1"));
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('table.report').length")).toInt(), 6);
    EXPECT_EQ(lines(), byAmount.join(QLatin1Char(',')));
    evaluate(QStringLiteral("document.querySelectorAll('#t th')[0].click(); 1"));
    EXPECT_EQ(lines(), inOrder.join(QLatin1Char(',')));
}

TEST_F(ReportViewControllerTest, ObjectLinksMailLinksAndNewWindows)
{
    viewer = makeViewer();
    WebView *view = viewer->webView();
    const QUrl other(QStringLiteral("daylite:Command=Other&Entity=Contact&ID=1"));
    EXPECT_EQ(viewer->decidePolicyForNavigation(view, other, true), WebViewDelegate::PolicyDecision::Use)
        << "an unknown command is loaded like any link";
    EXPECT_TRUE(viewer->history().isEmpty()) << "object links stay out of the history";

    ScriptedInteraction script;
    script.acknowledge();
    const QUrl missing(QStringLiteral("daylite:command=showobject&entity=contact&id=987654"));
    EXPECT_EQ(viewer->decidePolicyForNavigation(view, missing, true), WebViewDelegate::PolicyDecision::Ignore);
    EXPECT_TRUE(said(script).contains(
        QStringLiteral("Could not find object for entity named 'contact' with primary key = 987654!")))
        << said(script).toStdString();

    EXPECT_EQ(viewer->decidePolicyForNavigation(view, QUrl(QStringLiteral("mailto:office@example.com")), true),
              WebViewDelegate::PolicyDecision::Ignore);
    viewer->newWindowRequested(view, QUrl(QStringLiteral("https://example.com/")));
    EXPECT_EQ(script.openedUrls(),
              (QList<QUrl> {QUrl(QStringLiteral("mailto:office@example.com")), QUrl(QStringLiteral("https://example.com/"))}));

    // Page alerts and confirmations are the product's alerts.
    script.acknowledge();
    viewer->runJavaScriptAlert(view, QStringLiteral("Saved"));
    EXPECT_EQ(script.alerts().last().alert.messageText + script.alerts().last().alert.informativeText,
              QStringLiteral("VendamoSaved"));
    script.pressButton(1);
    EXPECT_FALSE(viewer->runJavaScriptConfirm(view, QStringLiteral("Delete it?")));
    EXPECT_EQ(script.alerts().last().alert.buttons.size(), 2);
    script.pressButton(0);
    EXPECT_TRUE(viewer->runJavaScriptConfirm(view, QStringLiteral("Delete it?")));
}

// A link the viewer lets through that the web view cannot show (a "daylite" command it does
// not know, a file it could only download, here or on a web server), clicked in the page, is
// logged and reported; the page, its address and the history stay.
TEST_F(ReportViewControllerTest, ALinkTheViewCannotShowIsLoggedAndReported)
{
    const QUrl archive = archiveURL();
    WebServer server;
    const QUrl webArchive = server.url("/files/archive.zip");
    const auto odd = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Odd"), {{"UniqueURLName", "odd"}, {"DisplayName", "Odd"}},
        {{"index.html",
          QStringLiteral("<p id=\"action\">{{action}}</p><a id=\"other\" "
                         "href=\"daylite://Command=Other&amp;ID=1\">other</a>"
                         "<a id=\"archive\" href=\"%1\">archive</a><a id=\"webArchive\" href=\"%2\">web</a>")
              .arg(archive.toString(), webArchive.toString())}}));
    viewer = makeViewer();
    viewer->setReportWrappers({odd});
    ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
    const QUrl shown = viewer->webView()->mainFrameURL();
    const QList<QUrl> history = viewer->history();
    const struct
    {
        const char *element;
        QString error;
    } links[] = {
        {"other", QStringLiteral("The address cannot be shown: daylite:Command=Other&ID=1")},
        {"archive", QStringLiteral("The address cannot be shown: %1").arg(archive.toString())},
        {"webArchive", QStringLiteral("The address cannot be shown: %1").arg(webArchive.toString())},
    };
    for (const auto &link : links) {
        SCOPED_TRACE(link.element);
        TestSupport::CapturedLog log;
        ScriptedInteraction script;
        script.acknowledge();
        evaluate(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(link.element)));
        // A deadline for a machine that hangs, never a measure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !script.alerts().isEmpty(); }, 300000));
        EXPECT_TRUE(said(script).contains(link.error)) << said(script).toStdString();
        EXPECT_TRUE(log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("error = ") + link.error))
            << log.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(text("action"), QStringLiteral("index")) << "the page stays";
        EXPECT_EQ(viewer->webView()->mainFrameURL(), shown);
        EXPECT_EQ(viewer->history(), history);
        EXPECT_FALSE(viewer->backButton()->isEnabled());
        EXPECT_FALSE(viewer->isLoading());
    }
}

// A link in a report page to a web page opens that page in the viewer; it goes into the
// history, and Back returns to the report.
TEST_F(ReportViewControllerTest, ALinkToAWebPageOpensItAndBackReturnsToTheReport)
{
    WebServer server;
    const QUrl page = server.url("/page");
    const auto odd = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Odd"), {{"UniqueURLName", "odd"}, {"DisplayName", "Odd"}},
        {{"index.html", QStringLiteral("<p id=\"action\">{{action}}</p><a id=\"page\" href=\"%1\">page</a>")
                            .arg(page.toString())}}));
    viewer = makeViewer();
    viewer->setReportWrappers({odd});
    ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
    ScriptedInteraction script; // nothing is said to the user
    QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
    evaluate(QStringLiteral("document.getElementById('page').click()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->webView()->mainFrameURL() == page && !loaded.isEmpty(); },
                                Timeout));
    EXPECT_TRUE(server.requests.contains(QStringLiteral("/page"))) << server.requests.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("web") == QStringLiteral("on the web"); }, Timeout))
        << "the engine's own page shows instead";
    EXPECT_EQ(viewer->history(), (QList<QUrl> {QUrl(QStringLiteral("zvwreport://odd/index")), page}));
    EXPECT_EQ(viewer->historyIndex(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer->isLoading(); }, Timeout));
    ASSERT_TRUE(waitForPage([&] { viewer->backButton()->click(); }));
    EXPECT_EQ(text("action"), QStringLiteral("index"));
    EXPECT_EQ(viewer->historyIndex(), 0);
}

// A load in a frame (a link whose target names a frame, a frame a script adds) shows the
// progress, and the reload button stops it, for as long as the frame loads, and no longer,
// however the load ends: the frame's page shown, an answer with no content, another link
// followed into the frame in its place, a refused or dropped connection.
TEST_F(ReportViewControllerTest, ALoadInAFrameEndsItsProgressWhenTheFrameIsDone)
{
    WebServer server;
    const QString framePath = folder.filePath(QStringLiteral("frame.html"));
    {
        QFile frame(framePath);
        ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
        frame.write("<p>in the frame</p><script>parent.postMessage('frame loaded', '*');</script>");
    }
    const auto link = [](const char *id, const QUrl &url) {
        return QStringLiteral("<a id=\"%1\" target=\"fr\" href=\"%2\">%1</a>").arg(QLatin1String(id), url.toString());
    };
    const auto framed = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Framed"), {{"UniqueURLName", "framed"}, {"DisplayName", "Framed"}},
        {{"index.html",
          QStringLiteral("<p id=\"action\">{{action}}</p><iframe name=\"fr\"></iframe>")
              + link("web", server.url("/held-link")) + link("file", QUrl::fromLocalFile(framePath))
              + link("empty", server.url("/empty")) + link("first", server.url("/held-first"))
              + link("second", server.url("/second")) + link("refused", TestSupport::refusingURL())
              + link("cut", server.url("/cut"))
              + QStringLiteral("<script>window.addEventListener('message', function (e) { window.frameSaid = e.data; });</script>")}}));
    viewer = makeViewer();
    viewer->setReportWrappers({framed});
    ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isLoading(); }, Timeout));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->webView()->followsLoadsInFrames(); }, Timeout))
        << "a page with frames has its frames' loads followed";
    const auto click = [](const char *id) {
        return QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id));
    };
    const struct
    {
        const char *name;
        QString script;
        bool held;    // its server waits
        QString then; // done while it waits (else the server answers)
    } cases[] = {
        {"a link into a frame, to a web page", click("web"), true, {}},
        {"a frame a script adds",
         QStringLiteral("var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f); 1")
             .arg(server.url("/held-added").toString()),
         true, {}},
        {"a link into a frame, to a file", click("file"), false, {}},
        {"a link into a frame answered with no content", click("empty"), false, {}},
        {"a second link into a frame while the first one's server waits", click("first"), true, click("second")},
        {"a link into a frame whose server refuses the connection", click("refused"), false, {}},
        {"a link into a frame whose server closes the connection", click("cut"), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype asked = server.requests.size();
        evaluate(c.script);
        if (c.held) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() > 0; }, Timeout));
            ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->isLoading(); }, Timeout));
            EXPECT_EQ(viewer->reloadButton()->toolTip(), QStringLiteral("Stop"));
            if (c.then.isEmpty())
                server.release();
            else
                evaluate(c.then);
        } else if (c.script == click("file")) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return evaluate(QStringLiteral("window.frameSaid")).toString() == QStringLiteral("frame loaded"); },
                Timeout));
        } else if (c.script != click("refused")) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() > asked; }, Timeout)) << "it was asked for";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isLoading(); }, Timeout));
        EXPECT_EQ(viewer->reloadButton()->toolTip(), QStringLiteral("Reload"));
        EXPECT_EQ(text("action"), QStringLiteral("index")) << "the report page stays";
        EXPECT_EQ(viewer->history(), QList<QUrl> {QUrl(QStringLiteral("zvwreport://framed/index"))});
        server.release(); // what waits still (the replaced load) is answered: nothing changes
    }
}

// The issue's own case: a report page with a frame named "fr" and a link into it to a local
// server that answers 204 No Content, followed as soon as the page shows (before the viewer
// can have started to watch its frames): the progress ends and the reload button says "Reload"
// again. So it does when the frame already shows a page of the server's origin (another origin
// than the report page's) and the link leads there again, or to a page that loads.
TEST_F(ReportViewControllerTest, ALinkIntoAFrameAnsweredWithNoContentEndsItsProgress)
{
    WebServer server;
    const auto link = [](const char *id, const QUrl &url) {
        return QStringLiteral("<a id=\"%1\" target=\"fr\" href=\"%2\">%1</a>").arg(QLatin1String(id), url.toString());
    };
    const auto framed = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Framed"), {{"UniqueURLName", "framed"}, {"DisplayName", "Framed"}},
        {{"index.html", QStringLiteral("<p id=\"action\">{{action}}</p><iframe name=\"fr\"></iframe>")
                            + link("empty", server.url("/empty")) + link("web", server.url("/page"))}}));
    const auto click = [](const char *id) {
        return QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id));
    };
    const struct
    {
        const char *name;
        QStringList clicks;
    } cases[] = {
        {"204 into the frame at once", {click("empty")}},
        {"a page of another origin into the frame, then 204 into it", {click("web"), click("empty")}},
        {"204 into the frame, then a page of another origin", {click("empty"), click("web")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (viewer)
            viewer->waitForMergeOperations();
        viewer = makeViewer();
        viewer->setReportWrappers({framed});
        ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
        for (const QString &script : c.clicks) {
            const qsizetype asked = server.requests.size();
            evaluate(script);
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() > asked; }, Timeout)) << "it was asked for";
            ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isLoading(); }, Timeout)) << "the progress never ended";
            EXPECT_FALSE(viewer->progressIndicator()->isVisible());
            EXPECT_EQ(viewer->reloadButton()->toolTip(), QStringLiteral("Reload"));
        }
        EXPECT_EQ(text("action"), QStringLiteral("index")) << "the report page stays";
    }
}

TEST_F(ReportViewControllerTest, TheSelectionIsRememberedUnlessTheFilterHidesTheReport)
{
    viewer = makeViewer(QStringLiteral("Test"));
    viewer->setReportPopupFilter([this](const auto &wrapper) { return wrapper != hidden; });
    viewer->setReportWrappers({sales, hidden, broken});
    EXPECT_EQ(viewer->reportPopupButton()->count(), 2);
    EXPECT_TRUE(viewer->mcUserDefaultsAutosafeKey().endsWith(QStringLiteral("_ReportView_Test")));
    const QString key = viewer->mcUserDefaultsAutosafeKey();
    auto stored = [&] {
        return defaults().objectForKey(key).toMap().value(QStringLiteral("selectedReportUniqueURLName")).toString();
    };

    ASSERT_TRUE(waitForPage([&] { viewer->loadReportWithUniqueURLName(QStringLiteral("sales")); }));
    EXPECT_EQ(stored(), QStringLiteral("sales"));
    ASSERT_TRUE(waitForPage([&] { viewer->loadReportWithUniqueURLName(QStringLiteral("hidden")); }));
    EXPECT_EQ(viewer->currentReportWrapper(), hidden) << "shown";
    EXPECT_EQ(stored(), QStringLiteral("sales")) << "but not remembered";

    viewer->waitForMergeOperations();
    viewer.reset();
    viewer = makeViewer(QStringLiteral("Test"));
    EXPECT_EQ(viewer->currentReportWrapper(), sales) << "the stored choice comes back";
}

// The report chosen is remembered for the next time. A database that refuses it is told once
// (it used to be logged only), the report is shown all the same, and the next viewer opens
// with the report stored.
TEST_F(ReportViewControllerTest, AReportChoiceTheDatabaseRefusesIsToldOnce)
{
    // On SQLite the store refuses through a file-size limit, which the page processes the web
    // engine starts meanwhile inherit, and die of later: a server that refuses writes only.
    if (!TestDatabase::usesPostgres())
        GTEST_SKIP()
            << "runs as pg.ReportViewControllerTest.AReportChoiceTheDatabaseRefusesIsToldOnce";
    viewer = makeViewer(QStringLiteral("Test"));
    const QString key = viewer->mcUserDefaultsAutosafeKey();
    const auto stored = [&] {
        auto other = db->openAnotherContext();
        return other ? other->userDefaults()
                           .objectForKey(key)
                           .toMap()
                           .value(QStringLiteral("selectedReportUniqueURLName"))
                           .toString()
                     : QStringLiteral("<no connection>");
    };
    ASSERT_TRUE(waitForPage([&] { viewer->loadReportWithUniqueURLName(QStringLiteral("sales")); }));
    ASSERT_EQ(stored(), QStringLiteral("sales"));
    QComboBox *popUp = viewer->reportPopupButton();
    popUp->setFocus();
    {
        ScriptedInteraction script;
        script.acknowledge();
        {
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            ASSERT_TRUE(waitForPage([&] { QTest::keyClick(popUp, Qt::Key_Down); }));
            // Going on in the report does not ask again.
            ASSERT_TRUE(waitForPage([&] { viewer->reload(); }));
        }
        ASSERT_EQ(script.alerts().size(), 1) << "told once";
        EXPECT_EQ(script.alerts().at(0).alert.informativeText,
                  QStringLiteral("The report's settings could not be saved."));
        EXPECT_EQ(viewer->currentReportWrapper(), hidden) << "shown all the same";
        EXPECT_EQ(popUp->currentText(), QStringLiteral("Hidden"));
        EXPECT_EQ(stored(), QStringLiteral("sales"));
    }
    viewer->waitForMergeOperations();
    viewer.reset();
    viewer = makeViewer(QStringLiteral("Test"));
    EXPECT_EQ(viewer->currentReportWrapper(), sales) << "the stored choice comes back";

    // With the database writable again, the choice is stored.
    popUp = viewer->reportPopupButton();
    popUp->setFocus();
    ScriptedInteraction script;
    ASSERT_TRUE(waitForPage([&] { QTest::keyClick(popUp, Qt::Key_Down); }));
    EXPECT_EQ(stored(), QStringLiteral("hidden"));
    EXPECT_TRUE(script.alerts().isEmpty());
}

TEST_F(ReportViewControllerTest, UnknownReportsAndBrokenTemplatesAreReportedOnce)
{
    viewer = makeViewer();
    ScriptedInteraction script;
    script.acknowledge();
    viewer->loadReportWithUniqueURLName(QStringLiteral("nope"));
    EXPECT_TRUE(said(script).contains(QStringLiteral("No matching report wrapper for unique URL name: nope")));

    script.acknowledge();
    QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
    viewer->loadReportWithUniqueURLName(QStringLiteral("broken"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.alerts().size() == 2; }, Timeout));
    viewer->waitForMergeOperations();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(script.alerts().size(), 2) << "one report for the broken template";
    EXPECT_TRUE(merged.isEmpty()) << "and no page";
    EXPECT_FALSE(viewer->isLoading()) << "nothing is on its way any more";
    EXPECT_FALSE(viewer->progressIndicator()->isVisible());
    EXPECT_EQ(viewer->reloadButton()->toolTip(), QStringLiteral("Reload"));
}

// A long page whose template has an error in its last line (an unknown filter) has already
// shown its first rows when the error comes: they go. The error yields no page, neither shown
// nor opened in a browser, and one error report.
TEST_F(ReportViewControllerTest, ALongPageWhoseMergeFailsAtItsEndLeavesNoPage)
{
    longReport(); // the rows of the page
    const QString page = QStringLiteral("<html><head><title>Failing</title></head><body>"
                                        "<table id=\"rows\">{{#each manyRows() as row}}<tr><td>Row {{row}}</td>"
                                        "<td>a cell wide enough to make a long page of a few rows</td></tr>"
                                        "{{/each}}</table>\n<p>{{ total | uper }}</p></body></html>");
    const auto failing = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Failing"), {{"UniqueURLName", "failing"}, {"DisplayName", "Failing"}},
        {{"index.html", page}}));
    viewer = makeViewer();
    viewer->setReportWrappers({sales, failing});
    ASSERT_TRUE(waitForPage([&] { viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://sales"))); }));

    ScriptedInteraction script;
    script.acknowledge();
    QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
    viewer->loadReportWithUniqueURLName(QStringLiteral("failing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script.alerts().isEmpty(); }, Timeout));
    viewer->waitForMergeOperations();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isLoading(); }, Timeout));
    EXPECT_EQ(script.alerts().size(), 1) << said(script).toStdString();
    EXPECT_TRUE(said(script).contains(QStringLiteral("uper"))) << said(script).toStdString();
    EXPECT_TRUE(merged.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowsShown() == 0; }, Timeout))
        << rowsShown() << " rows of the failed page still shown";
    EXPECT_FALSE(viewer->mergedString().contains(QLatin1String("Row 0")));
    if (viewer->openInBrowserButton()->isEnabled()) {
        viewer->openInBrowserButton()->click();
        for (const QUrl &opened : script.openedUrls()) {
            QFile file(opened.toLocalFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains("Row 0")) << "the browser gets none of the failed page";
            file.remove();
        }
    }
}

// A page that takes long to merge can be stopped with the reload button, which says "Stop"
// while the page is on its way; the page shown before stays.
TEST_F(ReportViewControllerTest, TheReloadButtonStopsAPageStillMerging)
{
    HeldFunction held;
    auto &entered = held.entered;
    auto &released = held.released;
    auto &aborted = held.aborted;
    const auto slow = ReportTest::openReportBundle(ReportTest::writeReportBundle(
        folder.path(), QStringLiteral("Slow"), {{"UniqueURLName", "slow"}, {"DisplayName", "Slow"}},
        {{"index.html", "<p id=\"held\">{{ held() }}</p>"}}));
    viewer = makeViewer();
    viewer->setReportWrappers({sales, slow});
    ASSERT_TRUE(waitForPage([&] { viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://sales"))); }));
    EXPECT_FALSE(viewer->isLoading());
    EXPECT_EQ(viewer->reloadButton()->toolTip(), QStringLiteral("Reload"));

    QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
    viewer->loadReportWithUniqueURLName(QStringLiteral("slow"));
    EXPECT_TRUE(viewer->isLoading());
    EXPECT_TRUE(viewer->progressIndicator()->isVisible());
    EXPECT_EQ(viewer->reloadButton()->toolTip(), QStringLiteral("Stop"));
    TestSupport::saveScreenshot(viewer->view(), QStringLiteral("ZVBRReportViewController-loading"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, Timeout)) << "the merge is under way";

    viewer->reloadButton()->click();
    EXPECT_FALSE(viewer->isLoading());
    EXPECT_FALSE(viewer->progressIndicator()->isVisible());
    EXPECT_EQ(viewer->reloadButton()->toolTip(), QStringLiteral("Reload"));
    viewer->waitForMergeOperations();
    EXPECT_TRUE(aborted.load()) << "the merge itself was stopped, not only its page dropped";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(merged.isEmpty());
    EXPECT_EQ(text("action"), QStringLiteral("index")) << "the page before stays";

    // Asked for again after the stop, the page merges once the function lets it through.
    released.store(true);
    ASSERT_TRUE(waitForPage([&] { viewer->loadReportWithUniqueURLName(QStringLiteral("slow")); }));
    EXPECT_EQ(text("held"), QStringLiteral("held"));
    EXPECT_FALSE(viewer->isLoading());
}

// A long page shows its first rows while the rest is still merged, rather than nothing
// until the whole page is made; stopped half-way, what came stays shown.
TEST_F(ReportViewControllerTest, ALongPageShowsItsFirstRowsWhileTheRestIsMerged)
{
    HeldFunction held;
    ASSERT_TRUE(showLongPageArriving(held));
    QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);
    EXPECT_TRUE(viewer->isLoading());
    EXPECT_TRUE(merged.isEmpty());
    EXPECT_TRUE(viewer->webView()->mainFrameURL().toString().startsWith(
        QString::fromLatin1(ZVBRReportViewController::RenderedURLPrefix) + QStringLiteral("long")))
        << "the page keeps its own address while it arrives";
    EXPECT_FALSE(viewer->openInBrowserButton()->isEnabled()) << "the browser would get the page before";
    TestSupport::saveScreenshot(viewer->view(), QStringLiteral("ZVBRReportViewController-long-page-arriving"));

    // Stopped: the rows that came stay, nothing more comes, and the view is idle.
    viewer->reloadButton()->click();
    viewer->waitForMergeOperations();
    EXPECT_TRUE(held.aborted.load());
    EXPECT_FALSE(viewer->isLoading());
    const int shownWhenStopped = rowsShown();
    EXPECT_GT(shownWhenStopped, 0);
    EXPECT_LT(shownWhenStopped, RowCount);
    EXPECT_TRUE(text("held").isEmpty());
    EXPECT_TRUE(viewer->openInBrowserButton()->isEnabled());

    // Asked for again and let through: the whole page, once, and the text kept for printing.
    held.released.store(true);
    ASSERT_TRUE(waitForPage([&] { viewer->loadReportWithUniqueURLName(QStringLiteral("long")); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("held") == QLatin1String("held"); }, Timeout));
    EXPECT_EQ(rowsShown(), RowCount);
    EXPECT_EQ(merged.size(), 1);
    EXPECT_TRUE(viewer->openInBrowserButton()->isEnabled());
    EXPECT_TRUE(viewer->mergedString().endsWith(QLatin1String("<p id=\"held\">held</p></body></html>")));
    EXPECT_FALSE(viewer->isLoading());

    // A reload of the view shows the same whole page again.
    QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
    viewer->webView()->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, Timeout));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("held") == QLatin1String("held"); }, Timeout));
    EXPECT_EQ(rowsShown(), RowCount);
}

// The web engine reads a page arriving in parts on a thread of its own. Every way out of such
// a page leaves it sound: stopped, it stays as far as it came and opens so in a browser; an
// object or mail link followed leaves it arriving, whole in the end; another page asked for
// replaces it; the viewer closed while it arrives or just after it came leaves the engine
// nothing gone to read. Each way runs in a child process, so that a crash fails it.
TEST_F(ReportViewControllerTest, EveryWayOutOfAPageArrivingInPartsLeavesItSound)
{
    if (!ChildProcess::isChild()) {
        ChildProcess::runEachCase({"stop", "links", "unshowable link", "unshowable link then stop",
                                   "new page", "close while arriving", "close once arrived"});
        return;
    }
    const QString way = ChildProcess::childCase();
    HeldFunction held;
    ASSERT_TRUE(showLongPageArriving(held));
    QSignalSpy merged(viewer.get(), &ZVBRReportViewController::pageLoaded);

    ScriptedInteraction script;
    if (way == QLatin1String("stop")) {
        viewer->reloadButton()->click();
        viewer->waitForMergeOperations();
        EXPECT_TRUE(held.aborted.load());
        EXPECT_FALSE(viewer->isLoading());
        const int shown = rowsShown();
        EXPECT_GT(shown, 0);
        EXPECT_LT(shown, RowCount);
        viewer->openInBrowserButton()->click();
        ASSERT_EQ(script.openedUrls().size(), 1);
        QFile opened(script.openedUrls().first().toLocalFile());
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(opened.readAll());
        opened.remove();
        EXPECT_TRUE(written.startsWith(QLatin1String("<html><head><title>Long</title>"))
                    && written.contains(QLatin1String("<td>Row 0</td>")))
            << "the browser gets the page shown, not the one before it: "
            << written.left(200).toStdString();
    } else if (way == QLatin1String("links")) {
        TestSupport::CapturedLog log;
        evaluate(QStringLiteral("document.getElementById('mail').click()"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.openedUrls().size() == 1; }, Timeout));
        EXPECT_EQ(script.openedUrls().first(), QUrl(QStringLiteral("mailto:office@example.com")));
        evaluate(QStringLiteral("document.getElementById('object').click()"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return log.lines.join(QLatin1Char('\n'))
                    .contains(QLatin1String("could not show Contact"));
            },
            Timeout))
            << "the person's link was followed (there is no main window to show it in)";
        EXPECT_FALSE(held.aborted.load()) << "the page goes on arriving";
        EXPECT_TRUE(viewer->isLoading());
        QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
        held.released.store(true);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !merged.isEmpty() && !loaded.isEmpty(); }, Timeout));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return text("held") == QLatin1String("held"); }, Timeout));
        EXPECT_EQ(rowsShown(), RowCount) << "the whole page";
        EXPECT_FALSE(viewer->isLoading());
    } else if (way.startsWith(QLatin1String("unshowable link"))) {
        TestSupport::CapturedLog log;
        const QUrl shown = viewer->webView()->mainFrameURL();
        script.acknowledge();
        evaluate(QStringLiteral("document.getElementById('archive').click()"));
        // Deadlines for a machine that hangs, never a measure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !script.alerts().isEmpty(); }, 300000));
        EXPECT_TRUE(said(script).contains(QStringLiteral("The address cannot be shown: ")))
            << said(script).toStdString();
        EXPECT_TRUE(log.lines.join(QLatin1Char('\n')).contains(QLatin1String("error = ")));
        EXPECT_EQ(viewer->webView()->mainFrameURL(), shown);
        EXPECT_FALSE(held.aborted.load()) << "the page goes on arriving";
        EXPECT_TRUE(viewer->isLoading());
        if (way == QLatin1String("unshowable link")) {
            QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
            held.released.store(true);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !merged.isEmpty() && !loaded.isEmpty(); },
                                        300000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return text("held") == QLatin1String("held"); },
                                        300000));
            EXPECT_EQ(rowsShown(), RowCount) << "the whole page";
            EXPECT_FALSE(viewer->isLoading());
        } else {
            // Stopped: the page shown is the page as far as it came, and so opens in a browser.
            viewer->reloadButton()->click();
            viewer->waitForMergeOperations();
            EXPECT_TRUE(held.aborted.load());
            viewer->openInBrowserButton()->click();
            ASSERT_EQ(script.openedUrls().size(), 1);
            QFile opened(script.openedUrls().first().toLocalFile());
            ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
            const int written = int(QString::fromUtf8(opened.readAll()).count(QLatin1String("<tr>")));
            opened.remove();
            EXPECT_GT(written, 0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return rowsShown() == written; }, 300000))
                << rowsShown() << " rows shown, " << written << " opened in the browser";
            EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer->isLoading(); }, 300000));
        }
        EXPECT_EQ(viewer->webView()->mainFrameURL(), shown);
    } else if (way == QLatin1String("new page")) {
        ASSERT_TRUE(
            waitForPage([&] { viewer->loadReportWithUniqueURLName(QStringLiteral("sales")); }));
        viewer->waitForMergeOperations();
        EXPECT_TRUE(held.aborted.load());
        EXPECT_EQ(text("action"), QStringLiteral("index"));
        EXPECT_EQ(viewer->currentReportWrapper(), sales);
        EXPECT_FALSE(viewer->isLoading());
        EXPECT_TRUE(viewer->mergedString().contains(QLatin1String("<h1 id=\"action\">index</h1>")));
    } else if (way == QLatin1String("close once arrived")) {
        QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
        held.released.store(true);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !merged.isEmpty() && !loaded.isEmpty(); }, Timeout));
    }
    // "close while arriving" closes at once.
    viewer.reset();

    // The engine goes on after the viewer went: the next viewer shows its page.
    viewer = makeViewer();
    ASSERT_TRUE(waitForPage(
        [&] { viewer->webView()->setMainFrameURL(QUrl(QStringLiteral("zvwreport://sales"))); }));
    EXPECT_EQ(text("action"), QStringLiteral("index"));
}

TEST_F(ReportViewControllerTest, ScriptsMergeMorePagesAndGetClearMessages)
{
    viewer = makeViewer();
    ASSERT_TRUE(waitForPage([&] { viewer->loadCurrentReportWithInitialAction(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return TestSupport::askPage(*viewer->webView(), QStringLiteral("window.detail !== undefined")).toBool(); },
                                Timeout));
    const QVariantList detail = evaluate(QStringLiteral("window.detail")).toList();
    ASSERT_EQ(detail.size(), 2);
    EXPECT_TRUE(detail.at(0).isNull()) << "no error";
    EXPECT_TRUE(detail.at(1).toString().contains(QLatin1String("<p id=\"year\">1999</p>")))
        << "the parameters join the query: " << detail.at(1).toString().toStdString();
    EXPECT_TRUE(detail.at(1).toString().contains(QLatin1String("<h1 id=\"action\">detail</h1>")));

    const QString got = QString::fromUtf8(QJsonDocument::fromVariant(evaluate(QStringLiteral("window.got"))).toJson(QJsonDocument::Compact));
    EXPECT_EQ(got, QStringLiteral("[[\"Not a valid report URL!\",null],"
                                  "[\"No matching report wrapper for unique URL name: nowhere\",null]]"));
    EXPECT_EQ(evaluate(QStringLiteral("window.answeredAtOnce")).toInt(), 1) << "called back before async returned";
    EXPECT_EQ(evaluate(QStringLiteral("window.showError")).toString(),
              QStringLiteral("showObject expects at least 2 arguments!"));
}

TEST_F(ReportViewControllerTest, ACancelledMergeNeverCallsBack)
{
    viewer = makeViewer();
    const QVariantMap merge = viewer->mergeObjectForURL(QUrl(QStringLiteral("zvwreport://sales/detail")), sales);
    bool called = false;
    auto before = viewer->queueMerge(merge, QStringLiteral("<p>{{action}}</p>"), [&](const QString &) { called = true; });
    before->cancel();
    // Merged, its result on the way, then cancelled: still dropped.
    auto after = viewer->queueMerge(merge, QStringLiteral("<p>{{action}}</p>"), [&](const QString &) { called = true; });
    viewer->waitForMergeOperations();
    EXPECT_TRUE(after->isFinished());
    after->cancel();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);

    QString result;
    viewer->queueMerge(merge, QStringLiteral("<p>{{action}}</p>"), [&](const QString &text) { result = text; });
    viewer->waitForMergeOperations();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(result, QStringLiteral("<p>detail</p>"));
}

TEST_F(ReportViewControllerTest, WithoutReportsTheViewerSaysSo)
{
    viewer = std::make_shared<ZVBRReportViewController>();
    viewer->setReportWrappers({});
    viewer->view()->resize(600, 300);
    viewer->view()->show();
    EXPECT_TRUE(viewer->emptyStateLabel()->isVisible());
    EXPECT_EQ(viewer->emptyStateLabel()->text(), QStringLiteral("No reports"));
    EXPECT_FALSE(viewer->reloadButton()->isEnabled());
    viewer->loadCurrentReportWithInitialAction(); // nothing to load, nothing asked
    TestSupport::saveScreenshot(viewer->view(), QStringLiteral("ZVBRReportViewController-empty"));
}

} // namespace

// A page's "{{> name}}" is the report's own "_name.html", else the shared folder's; a partial
// neither has is reported by name and merges no page.
TEST_F(ReportViewControllerTest, PartialsComeFromTheReportThenTheSharedFolder)
{
    viewer = makeViewer();
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const auto write = [](const QString &folder, const char *name, const char *text) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(sales->originalPath(), "_own.html", "own {{action}}");
    write(sales->originalPath(), "_both.html", "the report's");
    write(shared.path(), "_both.html", "the shared one");
    write(shared.path(), "_common.html", "shared {{action}}");
    QVariantMap merge = viewer->mergeObjectForURL(QUrl(QStringLiteral("zvwreport://sales/detail")), sales);
    merge.insert(QStringLiteral("sharedResourcesPath"), shared.path());

    const struct
    {
        const char *page;
        const char *merged;
    } cases[] = {
        {"<p>{{> own}}</p>", "<p>own detail</p>"},
        {"<p>{{> common}}</p>", "<p>shared detail</p>"},
        {"<p>{{> both}}</p>", "<p>the report's</p>"},
    };
    for (const auto &c : cases) {
        QString result;
        viewer->queueMerge(merge, QString::fromLatin1(c.page), [&](const QString &text) { result = text; });
        viewer->waitForMergeOperations();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(result, QString::fromLatin1(c.merged)) << c.page;
    }

    ScriptedInteraction script;
    script.acknowledge();
    bool called = false;
    viewer->queueMerge(merge, QStringLiteral("<p>\n{{> nowhere}}</p>"), [&](const QString &) { called = true; });
    viewer->waitForMergeOperations();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(said(script).contains(QStringLiteral("Line 2: no partial named \"nowhere\""))) << said(script).toStdString();
}

// A page load waits in the viewer's queue while the window closes its database: the merge
// opens its own connection from what it took when it was queued, never from the closed
// context.
TEST(MergeOperationLifetime, AMergeQueuedBeforeItsContextWentStillRuns)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString error;
    auto context = DLPObjectContext::open(QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("gone.sqlite")), &error);
    ASSERT_TRUE(context) << error.toStdString();
    const QVariantMap merge {{QStringLiteral("objectContext"), QVariant::fromValue(context.get())},
                             {QStringLiteral("action"), QStringLiteral("detail")}};
    QString result;
    auto operation = std::make_shared<ZVBRMergeOperation>(merge, QStringLiteral("<p>{{action}}</p>"),
                                                          [&](const QString &text) { result = text; });
    context.reset();
    operation->start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(result, QStringLiteral("<p>detail</p>"));
}

// A cancel from the window thread reads the running merge's engine while the merging thread
// may be ending the merge: what it read stays usable until it lets go, even after the merge.
TEST(MergeOperationLifetime, TheEngineACancelReadsOutlivesTheMerge)
{
    HeldFunction held;
    auto operation = std::make_shared<ZVBRMergeOperation>(QVariantMap(), QStringLiteral("<p>{{ held() }}</p>"),
                                                          [](const QString &) {});
    std::thread merging([operation] { operation->start(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.entered.load(); }, 10 * 60 * 1000)) << "the merge never began";
    auto engine = operation->mergeEngine();
    held.released.store(true);
    merging.join();
    ASSERT_TRUE(operation->isFinished());
    EXPECT_EQ(operation->mergeEngine(), nullptr) << "no engine once the merge is over";
    ASSERT_TRUE(engine);
    engine->abortMerge();
    EXPECT_TRUE(engine->isAborted());
}

// Merges cancelled from another thread at every moment of their run, from before the merge
// begins to after it ends: none calls back, and none is told to stop once its engine is gone
// (the sanitizer build reports a cancel reaching a merge's engine after the merge).
TEST(MergeOperationLifetime, ManyCancelsRacingTheirMergesNeverCallBack)
{
    QVariantList rows;
    for (int i = 0; i < 200; ++i)
        rows.append(i);
    const QVariantMap merge {{QStringLiteral("rows"), rows}};
    const QString page = QStringLiteral("<ul>{{#each rows as row}}<li>{{row}}</li>{{/each}}</ul>");
    int calledBack = 0;
    for (int i = 0; i < 600; ++i) {
        auto operation = std::make_shared<ZVBRMergeOperation>(merge, page, [&](const QString &) { ++calledBack; });
        std::atomic<bool> started {false};
        std::thread merging([operation, &started] {
            started.store(true);
            operation->start();
        });
        // A different moment each time: right away, while merging, or about when it ends.
        while (!started.load())
            std::this_thread::yield();
        for (int spin = 0; spin < (i % 60) * 20; ++spin)
            std::this_thread::yield();
        operation->cancel();
        merging.join();
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_EQ(operation->mergeEngine(), nullptr) << i;
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calledBack, 0);
}
