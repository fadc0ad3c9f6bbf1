/*
 * Exposes two functions to report pages through the "reportView" global: callFunction dispatches
 * by name, async turns a page's request into a merge queued on the viewer and answers the page's
 * callback with (error, html), and showObject forwards to the viewer. The viewer is held through a
 * QPointer, so each entry point checks that it is still there and does nothing once it is gone.
 * The web view is guarded the same way across the asynchronous merge, so an answer whose view has
 * gone is dropped.
 */
#include "ZVBRReportViewScriptObject.h"

#include "MCReportWrapper.h"
#include "WebView.h"
#include "ZVBRReportViewController.h"

#include <QUrl>
#include <cmath>

namespace {

const QString ReportViewGlobal = QStringLiteral("reportView");

// Calls the page back with (error, html) and lets the page forget the function; a callback
// that throws is reported to the user.
void callBack(const QPointer<ZVBRReportViewController> &viewer, WebView *view, const WebScriptFunction &callback,
              const QVariant &error, const QVariant &html)
{
    // The exception handler runs after the call has finished; the QPointer lets it skip releasing
    // the function and reporting once the view has been destroyed.
    QPointer<WebView> target(view);
    view->callScriptFunction(callback, ReportViewGlobal, {error, html}, [viewer, target, callback](const QString &exception) {
        if (target)
            target->releaseScriptFunction(callback);
        if (!exception.isEmpty() && viewer && target)
            viewer->reportErrorWithMessage(exception);
    });
}

// The script null marker, as distinct from an invalid QVariant, which the page reads as undefined.
QVariant null() { return QVariant::fromValue(nullptr); }

} // namespace

ZVBRReportViewScriptObject::ZVBRReportViewScriptObject(ZVBRReportViewController *viewer)
    : m_viewer(viewer)
{ }

QStringList ZVBRReportViewScriptObject::functionNames() const
{
    return {QStringLiteral("async"), QStringLiteral("showObject")};
}

// Unknown names are ignored; both functions answer the page through callbacks or not at all, so
// the direct result is always undefined.
QVariant ZVBRReportViewScriptObject::callFunction(WebView *view, const QString &name, const QVariantList &arguments)
{
    if (name == QLatin1String("async"))
        async(view, arguments);
    else if (name == QLatin1String("showObject"))
        showObject(arguments);
    return {};
}

QString ZVBRReportViewScriptObject::stringFromScriptValue(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("undefined");
    if (value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return QStringLiteral("null");
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Integral doubles below 1e15 print without a fraction, so 3.0 gives "3"; any other number
    // prints with 17 significant digits, so 0.1 gives "0.10000000000000001".
    if (value.metaType().id() == QMetaType::Double) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    // Invalid elements, and elements QVariant::isNull reports, join as empty text: three elements
    // with an undefined middle one give "1,,2".
    if (value.metaType().id() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &element : value.toList())
            parts << (element.isValid() && !element.isNull() ? stringFromScriptValue(element) : QString());
        return parts.join(QLatin1Char(','));
    }
    if (value.metaType().id() == QMetaType::QVariantMap)
        return QStringLiteral("[object Object]");
    return value.toString();
}

void ZVBRReportViewScriptObject::async(WebView *view, const QVariantList &arguments)
{
    // Fewer arguments, or no function to call back, cannot be answered.
    if (arguments.size() < 3 || arguments.at(2).metaType() != QMetaType::fromType<WebScriptFunction>())
        throw WebScriptException {QString::fromLatin1(AsyncArgumentsMessage)};
    // Taken before the viewer check, so a call with bad arguments throws even when the viewer has
    // gone.
    const WebScriptFunction callback = arguments.at(2).value<WebScriptFunction>();
    QPointer<ZVBRReportViewController> viewer = m_viewer;
    if (!viewer)
        return;
    // A relative address is taken from the page that asks.
    QUrl url(stringFromScriptValue(arguments.at(0)));
    if (url.isRelative())
        url = view->mainFrameURL().resolved(url);
    // An address outside the report scheme is answered through the callback with an error instead
    // of being thrown, so the page still hears back.
    const QUrl address = viewer->reportSchemeURLForURL(url);
    if (address.scheme() != QLatin1String(ZVBRReportViewController::ReportScheme)) {
        callBack(viewer, view, callback, QString::fromLatin1(NotAReportURLMessage), null());
        return;
    }
    // Parameters that are not an object give an empty map and add nothing to the query.
    const QVariantMap params = arguments.at(1).toMap();
    // The host part, fully decoded, is the unique URL name used to look up the report wrapper.
    const QString reportName = address.host(QUrl::FullyDecoded);
    const auto wrapper = viewer->reportWrappersByUniqueURLName().value(reportName);
    if (!wrapper) {
        callBack(viewer, view, callback, QString::fromLatin1(NoMatchingReportMessage).arg(reportName), null());
        return;
    }
    const QString action = ZVBRReportViewController::actionForURL(address, wrapper);
    QVariantMap mergeObject = viewer->mergeObjectForURL(address, wrapper);
    // Page parameters overwrite any query entry of the same key that the address itself carries.
    QVariantMap query = mergeObject.value(QStringLiteral("query")).toMap();
    for (auto it = params.begin(); it != params.end(); ++it)
        query.insert(it.key(), it.value());
    mergeObject.insert(QStringLiteral("query"), query);
    // Only the view is checked again here; callBack checks the viewer again before it reports an
    // exception.
    QPointer<WebView> target(view);
    // The finished block runs on the window thread and is skipped when the merge is cancelled, for
    // example by the next main-frame navigation, so the page's callback may never be called.
    viewer->queueMerge(mergeObject, ZVBRReportViewController::templateStringForAction(wrapper, action),
                       [viewer, target, callback](const QString &html) {
                           if (target)
                               callBack(viewer, target, callback, null(), html);
                       });
}

void ZVBRReportViewScriptObject::showObject(const QVariantList &arguments)
{
    if (arguments.size() < 2)
        throw WebScriptException {QString::fromLatin1(ShowObjectArgumentsMessage)};
    if (!m_viewer)
        return;
    // The third argument is optional and read as a truth value; the primary key is handed on as a
    // number.
    const bool editing = arguments.size() >= 3 && arguments.at(2).toBool();
    m_viewer->showObjectForEntityNamed(stringFromScriptValue(arguments.at(0)), arguments.at(1).toDouble(), editing);
}
