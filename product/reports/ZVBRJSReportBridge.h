#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

class WebView;
class ZVBRReportViewController;

// The global "zenvika" of a report page: functions that change host data or leave the page.
//
//   setModelProperty(entity, primaryKey, key, value) -> true when the record's value for the
//       key equals the value afterwards. Not saved: the change waits in the host's object
//       context. Fewer than four arguments, an unknown record or a refused value give false.
//   exportCSV(rows)           rows (arrays of values) as a ";"-delimited UTF-8 CSV file, saved
//                             where the user chooses.
//   exportSpreadsheet(options) the spreadsheet export dialog with the options (an object).
//   setTimeblockTimeframe(id, startMs, endMs, callback)  moves a time block (milliseconds
//       since 1970); saved in the background, then callback(saved) on the window thread.
class ZVBRJSReportBridge : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *GlobalName = "zenvika";

    // Installs itself as "zenvika" on the web view now and whenever its main-frame address
    // changes.
    ZVBRJSReportBridge(WebView *webView, ZVBRReportViewController *reportViewController,
                       QObject *parent = nullptr);
    ~ZVBRJSReportBridge() override;

    static QString errorDomain() { return QStringLiteral("ZVBRJSReportBridge"); }

    WebView *webView() const { return m_webView; }
    ZVBRReportViewController *reportViewController() const;
    void setReportViewController(ZVBRReportViewController *controller);

    static QStringList functionNames();
    // What a script's call of the function gives. May throw WebScriptException.
    QVariant callFunction(const QString &name, const QVariantList &arguments);

    bool setModelProperty(const QVariantList &arguments);
    void exportCSV(const QVariantList &arguments);
    void exportSpreadsheet(const QVariantList &arguments);
    void setTimeblockTimeframe(const QVariantList &arguments);

signals:
    // After the background save of setTimeblockTimeframe, on the window thread, before the
    // page is called back. `error` is empty when saved.
    void timeblockTimeframeSaved(bool saved, const QString &error);

private:
    void installScriptObject();
    void presentError(const QString &description, const QString &recoverySuggestion = QString());

    QPointer<WebView> m_webView;
    QPointer<ZVBRReportViewController> m_reportViewController;
};
