// Shared main() of every test program. Listing tests (what gtest_discover_tests does at
// build time, without the test environment) must not need a display, so no QApplication
// is made then; a real run gets one on the offscreen platform.
#include "DLPRefusedWritePresenter.h"
#include "ScriptedInteraction.h"
#include "SettingsFile.h"
#include "ShownText.h"
#include "TextAsWritten.h"
#include "WebView.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QtGlobal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every test is a check that no refused write goes untold: when the database refused a write
// inside a user action (until control returns to the event loop) and no alert was shown
// after it, the test fails, whatever it asserts itself.
class RefusedWritesTold : public ::testing::EmptyTestEventListener
{
public:
    RefusedWritesTold()
    {
        m_presenter.setUntoldCheck([](const QString &reason) {
            ADD_FAILURE() << "The database refused a write and the user was not told: "
                          << reason.toStdString();
        });
        DLPRefusedWritePresenter::install(&m_presenter);
    }
    ~RefusedWritesTold() override { DLPRefusedWritePresenter::install(nullptr); }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        // An action the test left without returning to the event loop ends with the test. A
        // refusal the object context handed over would be told at that return; one it did not
        // hand over, that no alert told either, is told nowhere.
        if (m_presenter.hasRefusalNoOneTells())
            ADD_FAILURE() << "The database refused a write that went around the object context's "
                             "writes, and the user was not told.";
        m_presenter.forgetAction();
    }

private:
    DLPRefusedWritePresenter m_presenter;
};

} // namespace

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            listing = true;
    }
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!listing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef VENDAMO_TEST_SCREEN_CONFIG
        // A program that judges whole windows opens them on a laptop's screen, not on the
        // offscreen platform's small default one.
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VENDAMO_TEST_SCREEN_CONFIG);
#endif
        // Before the application, as the program does: report pages link to these.
        WebView::registerURLSchemes({QStringLiteral("zvwreport"), QStringLiteral("daylite")});
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("vendamo-tests"));
        QCoreApplication::setOrganizationName(QStringLiteral("vendamo-tests"));
        SettingsFile::install();
        // As the program does at its start: text shown as written in every window.
        TextAsWritten::ensureInstalled();
        // Every window a test opens is judged for it.
        TestSupport::watchShownText();
    }
    // No test may reach a real dialog: with nothing scripted, any question fails the test.
    ScriptedInteraction noQuestions;
    // Ahead of the printer, so a failure it finds is printed with its test.
    ::testing::TestEventListeners &listeners = ::testing::UnitTest::GetInstance()->listeners();
    ::testing::TestEventListener *printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new RefusedWritesTold);
    if (printer)
        listeners.Append(printer);
    const int result = RUN_ALL_TESTS();
    // End as the program ends, through the event loop's quit, so that what goes when the
    // application quits goes here too, before the application.
    if (app) {
        QTimer::singleShot(0, app.get(), &QCoreApplication::quit);
        app->exec();
        // What quitting posted (a dialog closed then leaves its session on the next turn)
        // runs now: left for the application's destructor, it would delete windows after it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}
