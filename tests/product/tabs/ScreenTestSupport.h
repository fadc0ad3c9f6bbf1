#pragma once

#include "TestDeadline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <ostream>

namespace ScreenTest {

// Saves a picture of the widget as <build>/screenshots/<name>.png.
inline bool saveScreenshot(QWidget *widget, const QString &name)
{
    const QString build = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    if (build.isEmpty() || !widget)
        return false;
    QDir dir(build);
    dir.mkpath(QStringLiteral("screenshots"));
    widget->adjustSize();
    return widget->grab().save(dir.filePath(QStringLiteral("screenshots/%1.png").arg(name)));
}

// Runs queued calls and deferred deletions (what the next turn of the event loop would).
inline void runPostedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets the event loop run until a screen that reads on a worker has shown what it read (a deadline a
// busy machine never reaches); whether it has.
template<class Screen>
bool waitUntilLoaded(Screen &screen)
{
    QDeadlineTimer deadline(TestDeadline::EventMs);
    while (screen.isLoading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !screen.isLoading();
}

} // namespace ScreenTest

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
