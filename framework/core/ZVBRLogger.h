#pragma once

#include <QMutex>
#include <QString>
#include <QVariantList>
#include <memory>

class QFile;

// A log of the plug-in's own in a text file, one timestamped line per message
// ("yyyy-MM-dd HH:mm:ss.zzz <text>", local time from Clock::current()), optionally echoed to
// the system log. Jobs keep one each; a process-wide default logger can be set for anyone.
//
// Files live in the host's log folder, <XDG state home>/<host identifier>/Logs/<file name>.log
// (XDG_STATE_HOME, else ~/.local/state): the per-user folder for logs that outlive a run
// but are not user data. The folder is made on first use; when it cannot be made the
// logger has no file and writing does nothing.
//
// Errors never reach the caller: a failed write is reported to the system log.
class ZVBRLogger
{
public:
    // The file name defaults to the name; with `appendDateToFileName` the creation time
    // ("_yyyy-MM-dd_HH-mm-ss") is added, so each creation writes a file of its own.
    explicit ZVBRLogger(const QString &name, const QString &fileName = QString(),
                        bool appendDateToFileName = false);
    ~ZVBRLogger();
    ZVBRLogger(const ZVBRLogger &) = delete;
    ZVBRLogger &operator=(const ZVBRLogger &) = delete;

    QString name() const { return m_name; }
    QString fileName() const { return m_fileName; }
    QString logFile() const { return m_logFile; }
    bool alsoLogToStdOut() const { return m_alsoLogToStdOut; }
    void setAlsoLogToStdOut(bool value) { m_alsoLogToStdOut = value; }

    // Appends one line.
    void logString(const QString &text);
    // Formats like stringWithFormat, then logs.
    void logFormat(const QString &format, const QVariantList &arguments = {});
    void logUTF8String(const char *utf8);
    // Logs a call with its argument values: every ':' of the signature
    // ("-[ZVBRJob runWithCount:name:]") becomes ":%@ " filled with the next argument,
    // giving "-[ZVBRJob runWithCount:3 name:x]".
    void logFunc(const char *signature, const QVariantList &arguments = {});
    // Empties the file.
    void clear();

    // The process-wide default (none until set).
    static std::shared_ptr<ZVBRLogger> defaultLogger();
    static void setDefaultLogger(std::shared_ptr<ZVBRLogger> logger);

    // The folder log files go to (see above); not created here.
    static QString logsFolderPath();
    // printf-style formatting of values: "%@" takes any value's text, %d %i %u %ld %lld
    // (and the like) an integer, %f %g %e (with width and precision) a number, %s text, "%%"
    // a percent sign. A missing or empty argument formats as "(null)"; unknown conversions stay as
    // written.
    static QString stringWithFormat(const QString &format, const QVariantList &arguments);
    // The format logFunc builds from a signature.
    static QString formatForFunctionSignature(const QString &signature);

private:
    // Opened on first use and kept open; nullptr when there is no file.
    QFile *fileHandle();

    QString m_name;
    QString m_fileName;
    QString m_logFile;
    bool m_alsoLogToStdOut = false;
    bool m_openTried = false;
    std::unique_ptr<QFile> m_file;
    QMutex m_mutex; // one job uses a logger, but the default logger is anyone's
};
