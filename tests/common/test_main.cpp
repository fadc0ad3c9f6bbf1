// Shared main() of every test program. Listing tests (what gtest_discover_tests does at
// build time, without the test environment) must not need a display, so no QApplication
// is made then; a real run gets one on the offscreen platform.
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
