/*
 * Implements a file logger guarded by a mutex, and the printf-like formatter behind its format and
 * function-signature entry points. logFormat, logUTF8String and logFunc all end in logString.
 * logString stamps the line, opens the file lazily through fileHandle, appends at the current end
 * and cuts back a partial write. The default logger sits in a function-local static behind a mutex
 * of its own, separate from each logger's m_mutex. stringWithFormat walks the format by hand so
 * that QVariant arguments, Decimal among them, can fill %@ and the numeric conversions.
 */
#include "ZVBRLogger.h"

#include "Clock.h"
#include "Decimal.h"
#include "Logging.h"
#include "ZVBRPlugin.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>

namespace {

std::shared_ptr<ZVBRLogger> &defaultLoggerStorage()
{
    // A function-local static is built on first call, so the default slot exists whatever order
    // static objects in other files are initialised in.
    static std::shared_ptr<ZVBRLogger> logger;
    return logger;
}

QMutex &defaultLoggerMutex()
{
    static QMutex mutex;
    return mutex;
}

QString textOfValue(const QVariant &value)
{
    // Invalid and null variants both print "(null)", which is also what a missing argument
    // becomes, since argument() then yields an invalid QVariant.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("(null)");
    // Decimal is tested before the generic string conversion so it prints through its own
    // toString. A bool prints 1 or 0, not true or false.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    // A value with no string conversion prints its type name, so something always appears in the
    // line.
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

// Length modifiers are skipped, not copied: integer conversions are always rebuilt with "ll" and
// read as 64-bit.
bool isLengthModifier(QChar c)
{
    return c == u'h' || c == u'l' || c == u'q' || c == u'L' || c == u'z' || c == u't' || c == u'j';
}

} // namespace

ZVBRLogger::ZVBRLogger(const QString &name, const QString &fileName, bool appendDateToFileName)
    : m_name(name)
    , m_fileName(fileName.isEmpty() ? name : fileName)
{
    if (appendDateToFileName)
        m_fileName += Clock::current().now().toLocalTime().toString(QStringLiteral("_yyyy-MM-dd_HH-mm-ss"));
    m_logFile = QDir(logsFolderPath()).filePath(m_fileName + QStringLiteral(".log"));
}

ZVBRLogger::~ZVBRLogger() = default;

QString ZVBRLogger::logsFolderPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(ZVBRPlugin::dayliteBundleIdentifier() + QStringLiteral("/Logs"));
}

QFile *ZVBRLogger::fileHandle()
{
    // A failed open is not retried: m_openTried stays true, so every later call gets nullptr and
    // writes nothing. Callers hold m_mutex.
    if (m_openTried)
        return m_file.get();
    m_openTried = true;
    const QString folder = QFileInfo(m_logFile).absolutePath();
    if (!QDir().mkpath(folder))
        return nullptr;
    auto file = std::make_unique<QFile>(m_logFile);
    // Unbuffered: a line that failed is not kept back to go out with the next one.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return nullptr;
    file->flush();
    m_file = std::move(file);
    return m_file.get();
}

void ZVBRLogger::logString(const QString &text)
{
    const QString stamp = Clock::current().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The stamp is taken before the lock, so lines from racing threads can land slightly out of
    // time order.
    const QByteArray line = QStringLiteral("%1 %2\n").arg(stamp, text).toUtf8();
    {
        QMutexLocker lock(&m_mutex);
        if (QFile *file = fileHandle()) {
            // The end recorded before writing is the length the file is cut back to when the write
            // fails.
            const qint64 end = file->size();
            if (!file->seek(end) || file->write(line) != line.size() || !file->flush()) {
                HLOG(QStringLiteral("caught exception: %1 (%2)").arg(file->errorString(), m_logFile));
                // Part of the line may have gone in before the disk or the size limit
                // stopped it: the file ends with its last whole line, as before.
                file->resize(end);
            }
        }
    }
    // The echo happens after the lock is released, so the system log call never holds the file
    // mutex.
    if (m_alsoLogToStdOut)
        HLOG(QStringLiteral("%1: %2").arg(m_name, text));
}

void ZVBRLogger::logFormat(const QString &format, const QVariantList &arguments)
{
    logString(stringWithFormat(format, arguments));
}

void ZVBRLogger::logUTF8String(const char *utf8)
{
    // A null pointer still logs a stamped, empty line.
    logString(QString::fromUtf8(utf8 ? utf8 : ""));
}

void ZVBRLogger::logFunc(const char *signature, const QVariantList &arguments)
{
    logFormat(formatForFunctionSignature(QString::fromUtf8(signature ? signature : "")), arguments);
}

void ZVBRLogger::clear()
{
    QMutexLocker lock(&m_mutex);
    // clear opens the file through fileHandle when no line has been written yet, so it also
    // creates the file.
    if (QFile *file = fileHandle()) {
        if (!file->resize(0))
            HLOG(QStringLiteral("caught exception: %1 (%2)").arg(file->errorString(), m_logFile));
    }
}

std::shared_ptr<ZVBRLogger> ZVBRLogger::defaultLogger()
{
    QMutexLocker lock(&defaultLoggerMutex());
    return defaultLoggerStorage();
}

void ZVBRLogger::setDefaultLogger(std::shared_ptr<ZVBRLogger> logger)
{
    QMutexLocker lock(&defaultLoggerMutex());
    defaultLoggerStorage() = std::move(logger);
}

QString ZVBRLogger::formatForFunctionSignature(const QString &signature)
{
    // A '%' of the signature itself is text, not a conversion.
    QString format = signature;
    // Doubling comes first, so the "%@" put in for each ':' is the only conversion. For example,
    // "-[A runWithCount:name:]" becomes "-[A runWithCount:%@ name:%@ ]", and the blank before ']'
    // is then removed.
    format.replace(QLatin1Char('%'), QLatin1String("%%"));
    // Without a ':' the format takes no arguments and keeps only the doubled percent signs.
    if (!format.contains(QLatin1Char(':')))
        return format;
    format.replace(QLatin1Char(':'), QLatin1String(":%@ "));
    // The blank left after the last argument goes; only that blank (a signature without
    // a closing bracket keeps its last character).
    if (format.endsWith(QLatin1Char(' ')))
        format.chop(1);
    else if (format.size() >= 2 && format.at(format.size() - 2) == QLatin1Char(' '))
        format.remove(format.size() - 2, 1);
    return format;
}

QString ZVBRLogger::stringWithFormat(const QString &format, const QVariantList &arguments)
{
    QString result;
    // The reserve is only a size guess of about 16 characters per argument; the result grows past
    // it as needed.
    result.reserve(format.size() + 16 * arguments.size());
    qsizetype next = 0;
    // Arguments are used left to right, one per conversion. Past the end an invalid QVariant is
    // used, which gives "(null)" for text and 0 for numbers.
    const auto argument = [&]() -> QVariant { return next < arguments.size() ? arguments.at(next++) : QVariant(); };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'%') {
            result += c;
            continue;
        }
        const qsizetype start = i;
        qsizetype j = i + 1;
        if (j < format.size() && format.at(j) == u'%') {
            result += u'%';
            i = j;
            continue;
        }
        QString flags; // flags, width and precision, for the numeric conversions
        // Flags, width and precision are gathered in that order: "%-08.3f" collects "-08.3" and
        // passes it through to asprintf.
        while (j < format.size() && QStringView(u"-+ 0#").contains(format.at(j)))
            flags += format.at(j++);
        while (j < format.size() && format.at(j).isDigit())
            flags += format.at(j++);
        if (j < format.size() && format.at(j) == u'.') {
            flags += format.at(j++);
            while (j < format.size() && format.at(j).isDigit())
                flags += format.at(j++);
        }
        while (j < format.size() && isLengthModifier(format.at(j)))
            ++j;
        // A format that stops in the middle of a conversion is copied from the '%' on without
        // using an argument, so "50%" stays "50%".
        if (j >= format.size()) {
            result += format.mid(start);
            break;
        }
        // A character outside Latin-1 turns into 0 and lands in the default case.
        const char conversion = format.at(j).toLatin1();
        const QByteArray cflags = flags.toLatin1();
        switch (conversion) {
        case '@':
        case 's':
            result += textOfValue(argument());
            break;
        case 'd':
        case 'i':
            // Integers always go through as long long: "%5ld" of 42 is rebuilt as "%5lld" and
            // gives "   42".
            result += QString::asprintf(("%" + cflags + "lld").constData(), argument().toLongLong());
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            // The conversion letter follows "ll", so "%x" of 255 is rebuilt as "%llx" and gives
            // "ff".
            result += QString::asprintf(("%" + cflags + "ll" + conversion).constData(), argument().toULongLong());
            break;
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'e':
        case 'E': {
            const QVariant value = argument();
            const double number = value.metaType() == QMetaType::fromType<Decimal>()
                                      ? value.value<Decimal>().toDouble()
                                      : value.toDouble();
            result += QString::asprintf(("%" + cflags + conversion).constData(), number);
            break;
        }
        case 'c': {
            const QVariant value = argument();
            // %c takes the first character of a string argument; any other argument is read as a
            // UTF-16 code unit, so 65 gives "A".
            result += value.metaType() == QMetaType::fromType<QString>() ? value.toString().left(1)
                                                                          : QString(QChar(char16_t(value.toUInt())));
            break;
        }
        default:
            // An unknown conversion is copied as written, length modifiers included, and uses no
            // argument: "%5y" stays "%5y".
            result += format.mid(start, j - start + 1);
            break;
        }
        // Scanning resumes after the conversion letter.
        i = j;
    }
    return result;
}
