#pragma once

#include <QString>

class QWidget;

namespace TestSupport {

// Saves a picture of the widget (laid out at its size, shown offscreen when it was not) as
// <build>/screenshots/<name>.png, the build folder from VENDAMO_BUILD_DIR (else the current
// folder). Returns the file's path; empty when it could not be written.
QString saveScreenshot(QWidget *widget, const QString &name);

} // namespace TestSupport
