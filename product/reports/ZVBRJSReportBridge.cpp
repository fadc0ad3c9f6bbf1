/*
 * Exposes report actions to page scripts through a global object. ReportBridgeScriptObject
 * forwards calls by name to callFunction, which dispatches to setModelProperty, exportCSV,
 * exportSpreadsheet or setTimeblockTimeframe. setModelProperty changes an attribute in the
 * window's object context and checks the stored value by reading it back. exportCSV writes the
 * rows to a temporary file, reads that file back and saves the text where the user chooses.
 * setTimeblockTimeframe saves on a pool thread with its own context, then reports the outcome on
 * the window thread through a signal and an optional script callback. Failures reach the user
 * through presentError.
 */
#include "ZVBRJSReportBridge.h"

#include "DLPObjectContext.h"
#include "GWTimeblock.h"
#include "Interaction.h"
#include "Logging.h"
#include "SafeSave.h"
#include "WebScriptObject.h"
#include "WebView.h"
#include "ZVBRCSVWriter.h"
#include "ZVBRHelper.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPlugin.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRReportViewController.h"
#include "ZVBRScriptValueConversion.h"
#include "ZVKFExportSpreadsheetDialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QThreadPool>
#include <QTimeZone>
#include <QUuid>
#include <cmath>
#include <exception>

namespace {

// The names scripts call on the bridge object; functionNames lists these four and callFunction
// dispatches on them.
const QString SetModelProperty = QStringLiteral("setModelProperty");
const QString ExportCSV = QStringLiteral("exportCSV");
const QString ExportSpreadsheet = QStringLiteral("exportSpreadsheet");
const QString SetTimeblockTimeframe = QStringLiteral("setTimeblockTimeframe");

// The global "zenvika" of a page; forwards to the bridge while it lives.
class ReportBridgeScriptObject : public WebScriptObject
{
public:
    explicit ReportBridgeScriptObject(ZVBRJSReportBridge *bridge)
        : m_bridge(bridge)
    { }

    QStringList functionNames() const override { return ZVBRJSReportBridge::functionNames(); }

    // Returns undefined once the bridge is destroyed, so calls from a page that outlives it have
    // no effect.
    QVariant callFunction(WebView *view, const QString &name, const QVariantList &arguments) override
    {
        Q_UNUSED(view);
        if (!m_bridge)
            return {};
        return m_bridge->callFunction(name, arguments);
    }

private:
    QPointer<ZVBRJSReportBridge> m_bridge;
};

// What a script's Number(value) gives.
double scriptToNumber(const QVariant &value)
{
    // Traced: undefined gives NaN, null gives 0, true gives 1, "  " gives 0, " 12 " gives 12 and
    // "abc" gives NaN.
    if (!value.isValid())
        return std::nan("");
    if (zvbrIsScriptNull(value))
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? number : std::nan("");
    }
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : std::nan("");
}

// A primary key from a script value: numbers as they are, text read in the user's locale.
QVariant primaryKeyFromScriptValue(const QVariant &value)
{
    // undefined and null give an invalid QVariant, which saveTimeframe reports as a missing time
    // block. Booleans give 1.0 or 0.0, and other types are refused.
    if (!value.isValid() || zvbrIsScriptNull(value))
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::QString: {
        bool ok = false;
        // Read in the user's locale: with a comma decimal separator, "1,5" gives 1.5.
        const double number = QLocale().toDouble(value.toString().trimmed(), &ok);
        return ok ? QVariant(number) : QVariant();
    }
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const double number = value.toDouble();
        return std::isfinite(number) ? QVariant(number) : QVariant();
    }
    default:
        return {};
    }
}

// A value as a record attribute takes it: objects and undefined clear it.
QVariant modelValueFromScriptValue(const QVariant &value)
{
    // undefined and null pass through unchanged; numbers of any width become doubles; objects,
    // arrays and other types become an invalid QVariant.
    if (!value.isValid() || zvbrIsScriptNull(value))
        return value;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::QString:
        return value;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    default:
        return {};
    }
}

bool sameModelValue(const QVariant &stored, const QVariant &wanted)
{
    // Two empty values are equal; an empty value never equals a non-empty one.
    const bool storedEmpty = zvbrIsUndefinedOrNull(stored);
    const bool wantedEmpty = zvbrIsUndefinedOrNull(wanted);
    if (storedEmpty || wantedEmpty)
        return storedEmpty == wantedEmpty;
    // Compared as a script would see them: an integer or Decimal attribute holding 3 equals 3.
    bool storedOk = false;
    bool wantedOk = false;
    const QVariant a = zvbrJSValueRefFromObject(stored, &storedOk);
    const QVariant b = zvbrJSValueRefFromObject(wanted, &wantedOk);
    return storedOk && wantedOk && a == b;
}

QDateTime dateFromMilliseconds(const QVariant &value)
{
    // Traced: 1500.6 rounds to 1501 ms after the epoch in UTC. NaN gives an invalid date, while an
    // empty string counts as 0 and gives the epoch itself.
    const double milliseconds = scriptToNumber(value);
    if (!std::isfinite(milliseconds))
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(milliseconds)), QTimeZone::utc());
}

QString fieldText(const QVariant &value)
{
    // undefined and null become empty fields; other values use their script string form.
    return zvbrIsUndefinedOrNull(value) ? QString() : zvbrNSStringFromJSValueRef(value);
}

// Any failure before the save itself leaves saved and refused false and only error set.
struct TimeframeResult
{
    bool saved = false;
    QString error;
    // The database turned the save away (not a page's mistake): the user is told.
    bool refused = false;
};

// Runs on a pool thread: its own connection, its own context.
TimeframeResult saveTimeframe(const DLPObjectContext::ChildOpener &open, const QVariant &identifier,
                              const QDateTime &start, const QDateTime &end)
{
    TimeframeResult result;
    // An empty opener means there was no database to open a child context from.
    if (!open) {
        result.error = QStringLiteral("No database is open.");
        return result;
    }
    // On failure, whatever the opener wrote into result.error is returned.
    auto own = open(&result.error);
    if (!own)
        return result;
    ZVBRObjectContextScope scope(own.get());
    // An invalid identifier skips the lookup, and the message then reads "No time block with the
    // ID ." because an invalid QVariant gives an empty string.
    auto block = identifier.isValid()
                     ? std::dynamic_pointer_cast<GWTimeblock>(own->objectForEntityNamed(QStringLiteral("Timeblock"), identifier))
                     : nullptr;
    if (!block) {
        result.error = QStringLiteral("No time block with the ID %1.").arg(identifier.toString());
        return result;
    }
    block->setStartDate(start);
    block->setEndDate(end);
    // Once the block is found, a failed save counts as refused, so the user is told rather than
    // only the log.
    result.saved = own->subObjectContextSaveChanges(&result.error);
    result.refused = !result.saved;
    return result;
}

} // namespace

ZVBRJSReportBridge::ZVBRJSReportBridge(WebView *webView, ZVBRReportViewController *reportViewController,
                                       QObject *parent)
    : QObject(parent), m_webView(webView), m_reportViewController(reportViewController)
{
    // Reinstalling on every main-frame address change gives each newly loaded page its own bridge
    // global.
    if (m_webView)
        connect(m_webView, &WebView::mainFrameURLChanged, this, &ZVBRJSReportBridge::installScriptObject);
    installScriptObject();
}

ZVBRJSReportBridge::~ZVBRJSReportBridge() = default;

ZVBRReportViewController *ZVBRJSReportBridge::reportViewController() const
{
    return m_reportViewController;
}

void ZVBRJSReportBridge::setReportViewController(ZVBRReportViewController *controller)
{
    m_reportViewController = controller;
}

QStringList ZVBRJSReportBridge::functionNames()
{
    return {SetModelProperty, ExportCSV, ExportSpreadsheet, SetTimeblockTimeframe};
}

void ZVBRJSReportBridge::installScriptObject()
{
    if (m_webView)
        m_webView->setScriptObject(QLatin1String(GlobalName), std::make_shared<ReportBridgeScriptObject>(this),
                                   WebView::NoAttributes);
}

// Only setModelProperty returns a value; the other functions and unknown names return undefined to
// the script.
QVariant ZVBRJSReportBridge::callFunction(const QString &name, const QVariantList &arguments)
{
    if (name == SetModelProperty)
        return setModelProperty(arguments);
    if (name == ExportCSV)
        exportCSV(arguments);
    else if (name == ExportSpreadsheet)
        exportSpreadsheet(arguments);
    else if (name == SetTimeblockTimeframe)
        setTimeblockTimeframe(arguments);
    return {};
}

// Expects (entity name, primary key, attribute key, value). For example, ("Task", "12", "title",
// "x") looks up Task 12, because scriptToNumber turns "12" into 12.
bool ZVBRJSReportBridge::setModelProperty(const QVariantList &arguments)
{
    if (arguments.size() < 4)
        return false;
    try {
        const QVariant &entityArgument = arguments.at(0);
        const QVariant &keyArgument = arguments.at(2);
        if (entityArgument.metaType().id() != QMetaType::QString || keyArgument.metaType().id() != QMetaType::QString)
            return false;
        const double primaryKey = scriptToNumber(arguments.at(1));
        DLPObjectContext *context = ZVBRHelper::objectContext();
        // A key that is not a finite number, such as "abc", fails here before any lookup.
        if (!context || !std::isfinite(primaryKey))
            return false;
        const DLPObjectPtr object = context->objectForEntityNamed(entityArgument.toString(), primaryKey);
        if (!object)
            return false;
        const QString key = keyArgument.toString();
        const QVariant value = modelValueFromScriptValue(arguments.at(3));
        if (!object->setValueForKey(value, key))
            return false;
        // The result is true only when the value read back equals the one requested, so a setter
        // that silently ignores or changes the value gives false.
        return sameModelValue(object->valueForKey(key), value);
    } catch (const std::exception &exception) {
        // Exceptions from the lookup or the setter are logged and turned into false rather than
        // reaching the page.
        HLOG(QStringLiteral("caught exception = %1").arg(QString::fromUtf8(exception.what())));
        return false;
    }
}

void ZVBRJSReportBridge::exportCSV(const QVariantList &arguments)
{
    if (arguments.isEmpty())
        return;
    // A first argument that is not convertible to an array is reported to the user; with no
    // argument, nothing happens.
    const QVariant rows = zvbrNSArrayFromJSObject(arguments.at(0));
    if (!rows.isValid()) {
        presentError(QStringLiteral("exportCSV expects an array of rows."));
        return;
    }

    // A fresh UUID name, so concurrent exports do not collide in the shared temporary folder.
    const QString tempPath =
        QDir(QDir::tempPath()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".csv"));
    QFile tempFile(tempPath);
    // The copy left in the temporary folder is the user's alone, from its first byte on: the
    // folder is every user's, and the rows may be anything the report shows. A new file only,
    // never one (or a link) someone else put there.
    if (!tempFile.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        presentError(QStringLiteral("The CSV file could not be written to %1.").arg(tempPath), tempFile.errorString());
        return;
    }
    {
        // UTF-8 with semicolons as the field separator.
        ZVBRCSVWriter writer(&tempFile, QByteArrayLiteral("UTF-8"), u';');
        // An array row gives one field per element; any other row becomes a single field.
        for (const QVariant &row : rows.toList()) {
            QStringList fields;
            if (row.metaType().id() == QMetaType::QVariantList) {
                for (const QVariant &field : row.toList())
                    fields.append(fieldText(field));
            } else {
                fields.append(fieldText(row));
            }
            writer.writeLineOfFields(fields);
        }
        if (!writer.closeStream() || writer.hasFailed()) {
            // Cut short, it is no copy of the export: it goes.
            tempFile.remove();
            presentError(QStringLiteral("The CSV file could not be written to %1.").arg(tempPath), writer.errorString());
            return;
        }
    }

    // The export text is taken from the temporary file, so the saved file matches its bytes.
    QFile readBack(tempPath);
    if (!readBack.open(QIODevice::ReadOnly)) {
        presentError(QStringLiteral("The CSV file %1 could not be read.").arg(tempPath), readBack.errorString());
        return;
    }
    const QByteArray text = readBack.readAll();
    readBack.close();

    Interaction::SavePanel panel;
    panel.title = QStringLiteral("Export");
    panel.allowedTypes = {QStringLiteral("csv")};
    // A cancelled or empty choice ends the export silently, leaving the temporary copy in place.
    const auto path = Interaction::current().runSavePanel(panel);
    if (!path || path->isEmpty())
        return;
    // SafeSave writes the chosen file; a failure is reported together with the chosen path.
    if (QString error; !SafeSave::writeFile(*path, text, &error))
        presentError(QStringLiteral("The CSV file could not be saved to %1.").arg(*path), error);
}

void ZVBRJSReportBridge::exportSpreadsheet(const QVariantList &arguments)
{
    if (arguments.isEmpty())
        return;
    const QVariant &options = arguments.at(0);
    // A wrong argument type is thrown to the calling script, whereas failures inside the dialog
    // are presented to the user.
    if (options.metaType().id() != QMetaType::QVariantMap)
        throw WebScriptException {QStringLiteral("exportSpreadsheet expects an options object!")};
    try {
        ZVKFExportSpreadsheetDialog::runWithSpreadsheetOptions(zvbrNSDictionaryFromJSObject(options));
    } catch (const std::exception &exception) {
        presentError(QString::fromUtf8(exception.what()));
    }
}

// Expects (time block ID, start ms, end ms, callback). Fewer than four arguments throw to the
// script before anything is scheduled.
void ZVBRJSReportBridge::setTimeblockTimeframe(const QVariantList &arguments)
{
    if (arguments.size() < 4)
        throw WebScriptException {QStringLiteral("setTimeblockTimeframe expects at least 4 arguments!")};
    const QVariant identifier = primaryKeyFromScriptValue(arguments.at(0));
    const QDateTime start = dateFromMilliseconds(arguments.at(1));
    const QDateTime end = dateFromMilliseconds(arguments.at(2));
    const QVariant &callbackArgument = arguments.at(3);
    // Anything that is not a function leaves the callback invalid; the save still runs and the
    // signal is still emitted.
    const WebScriptFunction callback = callbackArgument.metaType() == QMetaType::fromType<WebScriptFunction>()
                                           ? callbackArgument.value<WebScriptFunction>()
                                           : WebScriptFunction();

    DLPObjectContext *parent = ZVBRHelper::objectContext();
    QPointer<ZVBRJSReportBridge> bridge(this);
    QPointer<WebView> view(m_webView);
    // Runs on the window thread. A refused save is shown to the user and other failures are
    // logged. The guarded pointers skip the signal or the callback when the bridge or the view has
    // gone.
    auto finish = [bridge, view, callback](const TimeframeResult &result) {
        if (result.refused)
            zvbrTellRefusedSave(QStringLiteral("The time block could not be saved."), result.error);
        else if (!result.saved)
            HLOG(QStringLiteral("setTimeblockTimeframe: %1").arg(result.error));
        if (bridge)
            emit bridge->timeblockTimeframeSaved(result.saved, result.error);
        if (!view || !callback.isValid())
            return;
        // The callback gets the saved flag. The function is released after the call even when the
        // script throws, and only if the view still exists.
        view->callScriptFunction(callback, QLatin1String(GlobalName), {result.saved},
                                 [view, callback](const QString &exception) {
                                     if (!exception.isEmpty())
                                         HLOG(QStringLiteral("setTimeblockTimeframe callback: %1").arg(exception));
                                     if (view)
                                         view->releaseScriptFunction(callback);
                                 });
    };
    // Posting the reply as a queued call keeps the callback asynchronous, as in the threaded path,
    // so the page never hears back before this function returns.
    if (!start.isValid() || !end.isValid()) {
        // Nothing to save; the page still hears back, on the window thread as always.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [finish] { finish({false, QStringLiteral("The start and end must be times in milliseconds.")}); },
            Qt::QueuedConnection);
        return;
    }
    // The database's address is taken here, on the window thread, which may close it before
    // the save runs.
    DLPObjectContext::ChildOpener open = parent ? parent->childOpener() : DLPObjectContext::ChildOpener();
    // The lambda captures copies of the opener, ID and dates; the result is posted back through
    // the application object so that finish runs on its thread.
    QThreadPool::globalInstance()->start([open = std::move(open), identifier, start, end, finish] {
        const TimeframeResult result = saveTimeframe(open, identifier, start, end);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [finish, result] { finish(result); },
                                  Qt::QueuedConnection);
    });
}

void ZVBRJSReportBridge::presentError(const QString &description, const QString &recoverySuggestion)
{
    // With a suggestion the text is "description\nsuggestion". The log gets it prefixed by the
    // error domain; without a shared plug-in, the two parts go to the message separately.
    const QString text = recoverySuggestion.isEmpty() ? description
                                                      : QStringLiteral("%1\n%2").arg(description, recoverySuggestion);
    HLOG(QStringLiteral("%1: %2").arg(errorDomain(), text));
    if (ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin())
        plugin->presentError(text);
    else
        Interaction::current().showMessage(description, recoverySuggestion);
}
