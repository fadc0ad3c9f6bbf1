/*
 * Makes sure a widget is shown and laid out, then saves a grab of it as a PNG in a screenshots
 * folder under the build folder, which is created when it is missing.
 */
#include "Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace TestSupport {

QString saveScreenshot(QWidget *widget, const QString &name)
{
    if (!widget)
        return QString();
    const QString build = qEnvironmentVariableIsSet("VENDAMO_BUILD_DIR")
        ? qEnvironmentVariable("VENDAMO_BUILD_DIR")
        : QDir::currentPath();
    QDir folder(build);
    if (!folder.mkpath(QStringLiteral("screenshots")))
        return QString();
    if (!widget->isVisible()) {
        // A hidden widget with no size of its own, empty or never resized, gets its size hint
        // raised to at least its minimum size hint and 120×40. A hint of 80×20 thus becomes
        // 120×40.
        if (widget->size().isEmpty() || !widget->testAttribute(Qt::WA_Resized))
            widget->resize(widget->sizeHint()
                               .expandedTo(widget->minimumSizeHint())
                               .expandedTo(QSize(120, 40)));
        widget->show();
    }
    if (QLayout *layout = widget->layout())
        layout->activate();
    // Pending layout and paint events run here, so the grab shows the activated layout.
    QCoreApplication::processEvents();
    const QString path = folder.filePath(QStringLiteral("screenshots/%1.png").arg(name));
    return widget->grab().save(path) ? path : QString();
}

} // namespace TestSupport
