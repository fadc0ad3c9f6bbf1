/*
 * Formats log lines and sends them to syslog and standard error, or only to a capture hook when
 * one is set. One mutex guards the product name, the hook and each emission, so lines from several
 * threads do not interleave and a hook change cannot race a log call.
 */
#include "Logging.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>
#include <syslog.h>

namespace {

QMutex &mutex()
{
    static QMutex m;
    return m;
}

QString &productNameStorage()
{
    static QString name = QStringLiteral("Vendamo");
    return name;
}

Logging::CaptureHook &captureHook()
{
    static Logging::CaptureHook hook;
    return hook;
}

} // namespace

namespace Logging {

void setProductName(const QString &name)
{
    QMutexLocker lock(&mutex());
    productNameStorage() = name;
}

QString productName()
{
    QMutexLocker lock(&mutex());
    return productNameStorage();
}

QString formatLine(const QString &product, const char *file, int line, const QString &message)
{
    // A null file gives an empty name; only the part after the last slash is kept:
    // "/src/x/Foo.cpp" becomes "Foo.cpp".
    QString fileName = QString::fromUtf8(file ? file : "");
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        fileName = fileName.mid(slash + 1);
    // E.g. product "Vendamo", Foo.cpp, 42, "started" gives "<Vendamo Foo.cpp:(42)> started".
    return QStringLiteral("<%1 %2:(%3)> %4").arg(product, fileName).arg(line).arg(message);
}

void log(const char *file, int line, const QString &message)
{
    QMutexLocker lock(&mutex());
    const QString text = formatLine(productNameStorage(), file, line, message);
    // The hook runs while the lock is held, so it must not call log or setCaptureHook itself.
    if (captureHook()) {
        captureHook()(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // The message goes through "%s", so a percent sign in it is not read as a format directive.
    syslog(LOG_NOTICE, "%s", utf8.constData());
    std::fprintf(stderr, "%s\n", utf8.constData());
}

void setCaptureHook(CaptureHook hook)
{
    QMutexLocker lock(&mutex());
    captureHook() = std::move(hook);
}

} // namespace Logging
