#pragma once

#include "WebScriptObject.h"

#include <QPointer>

class ZVBRReportViewController;

// The page's global "reportView": async(url, params, callback) merges another page of a
// report (params added to its query) and calls callback(error, html); showObject(entity,
// primaryKey[, editing]) opens a host object the way the viewer opens object links.
class ZVBRReportViewScriptObject : public WebScriptObject
{
public:
    static constexpr const char *NotAReportURLMessage = "Not a valid report URL!";
    static constexpr const char *NoMatchingReportMessage = "No matching report wrapper for unique URL name: %1";
    static constexpr const char *ShowObjectArgumentsMessage = "showObject expects at least 2 arguments!";
    static constexpr const char *AsyncArgumentsMessage = "async expects a URL, parameters and a callback function!";

    explicit ZVBRReportViewScriptObject(ZVBRReportViewController *viewer);

    QStringList functionNames() const override;
    QVariant callFunction(WebView *view, const QString &name, const QVariantList &arguments) override;

    // The text a script value reads as (String(value) in the page).
    static QString stringFromScriptValue(const QVariant &value);

private:
    void async(WebView *view, const QVariantList &arguments);
    void showObject(const QVariantList &arguments);

    QPointer<ZVBRReportViewController> m_viewer;
};
