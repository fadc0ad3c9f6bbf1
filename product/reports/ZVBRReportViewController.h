#pragma once

#include "ViewController.h"
#include "WebView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class DLPObjectContext;
class MCReportWrapper;
class QComboBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QStackedWidget;
class QThreadPool;
class QToolButton;
class QVBoxLayout;
class ZVBRMergeOperation;

// Shows report pages (".zvwreport" bundles) in a web view: a report pop-up, back and
// forward, a progress indicator. Every page has an address "zvwreport://<report>/<action>";
// following one merges the page's template on a worker and loads the result. "daylite:"
// links open host objects; "mailto:" links and new windows go to the desktop.
class ZVBRReportViewController : public ViewController, public WebViewDelegate
{
    Q_OBJECT
public:
    using ReportWrapperPtr = std::shared_ptr<MCReportWrapper>;
    // Filter of the report pop-up (nullptr: every report).
    using ReportFilter = std::function<bool(const ReportWrapperPtr &)>;

    static constexpr const char *ReportScheme = "zvwreport";
    static constexpr const char *RenderedURLPrefix = "file:///dev/0/";

    ZVBRReportViewController();
    ~ZVBRReportViewController() override;

    WebView *webView() const;
    QComboBox *reportPopupButton() const;
    QWidget *historyControl() const;
    QProgressBar *progressIndicator() const;

    QToolButton *backButton() const;
    QToolButton *forwardButton() const;
    QToolButton *reloadButton() const;
    QToolButton *printButton() const;
    QToolButton *openInBrowserButton() const;
    // Shown in place of the page when there is no report to show.
    QLabel *emptyStateLabel() const;

    std::shared_ptr<DLPObjectContext> objectContext() const;
    void setObjectContext(const std::shared_ptr<DLPObjectContext> &context);
    // The context pages are merged against: the one set, else the signed-in one.
    DLPObjectContext *mergeObjectContext() const;

    QList<ReportWrapperPtr> reportWrappers() const { return m_reportWrappers; }
    void setReportWrappers(const QList<ReportWrapperPtr> &wrappers);
    ReportWrapperPtr currentReportWrapper() const { return m_currentReportWrapper; }

    QString autoLoadIdentifier() const { return m_autoLoadIdentifier; }
    void setAutoLoadIdentifier(const QString &identifier);
    QString mcUserDefaultsAutosafeKey() const;
    QVariantMap &defaults();
    void saveDefaults();

    qint64 showObjectMode() const { return m_showObjectMode; }
    void setShowObjectMode(qint64 mode) { m_showObjectMode = mode; }
    QVariantList selectedObjects() const { return m_selectedObjects; }
    void setSelectedObjects(const QVariantList &objects) { m_selectedObjects = objects; }
    QStringList externalURLSchemes() const { return m_externalURLSchemes; }
    void setExternalURLSchemes(const QStringList &schemes) { m_externalURLSchemes = schemes; }
    ReportFilter reportPopupFilter() const { return m_reportPopupFilter; }
    void setReportPopupFilter(const ReportFilter &filter) { m_reportPopupFilter = filter; }

    QHash<QString, ReportWrapperPtr> reportWrappersByUniqueURLName();
    QString mergedString() const { return m_mergedString; }
    QList<QUrl> history() const { return m_history; }
    qint64 historyIndex() const { return m_historyIndex; }

    void loadCurrentReportWithInitialAction();
    void loadReportWithUniqueURLName(const QString &name);
    QString URLStringForReportWrapper(const ReportWrapperPtr &wrapper, const QString &action) const;
    QString URLStringForUniqueURLName(const QString &name, const QString &action);
    QUrl reportSchemeURLForURL(const QUrl &url) const;
    QVariantMap mergeObjectForURL(const QUrl &url, const ReportWrapperPtr &wrapper);
    // The action a report address names ("" and "/" name the report's initial one).
    static QString actionForURL(const QUrl &url, const ReportWrapperPtr &wrapper);
    // The template text of the action; nullopt when it cannot be read.
    static std::optional<QString> templateStringForAction(const ReportWrapperPtr &wrapper, const QString &action);
    // Queues a merge on the viewer's workers; `finished` runs on the window thread unless
    // the merge is cancelled first (every navigation of the main frame cancels them all).
    // `prepare` sets the operation's other blocks: a worker may start it at once.
    std::shared_ptr<ZVBRMergeOperation> queueMerge(const QVariantMap &mergeObject,
                                                   const std::optional<QString> &templateString,
                                                   std::function<void(const QString &)> finished,
                                                   const std::function<void(ZVBRMergeOperation &)> &prepare = {});
    // Cancels every queued merge but `kept`.
    void cancelMergeOperations(const std::shared_ptr<ZVBRMergeOperation> &kept = nullptr);
    // Waits for the merges on the workers (tests, and before the viewer goes).
    void waitForMergeOperations();
    void showObjectForEntityNamed(const QString &entityName, const QVariant &primaryKey, bool editing);

    // Actions.
    void reportPopupButtonChanged();
    void historyControllClicked(int segment);
    virtual void reload();
    // Stops the page being merged or loaded; the page shown before stays.
    void stopLoading();
    // A page is being merged or loaded: the reload button stops it.
    bool isLoading() const { return m_loading; }
    // Asks for a printer, then prints the page shown.
    void print();
    // Prints the page shown with the printer chosen; a failure (a PDF file that cannot be
    // written whole) is told, and an earlier file of that name stays as it was.
    void printWithPrinter(const std::shared_ptr<QPrinter> &printer);
    void openInBrowser();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    void updateHistoryControl();

    void reportError(const QString &message);
    // Hands an address to the desktop (mail links, new windows, the page in a browser).
    void openURLWithSystem(const QUrl &url);
    void reportErrorWithMessage(const QString &message);
    QString printJobTitle() const;

    // WebViewDelegate.
    PolicyDecision decidePolicyForNavigation(WebView *view, const QUrl &url, bool mainFrame) override;
    void newWindowRequested(WebView *view, const QUrl &url) override;
    void didClearWindowObject(WebView *view) override;
    void runJavaScriptAlert(WebView *view, const QString &message) override;
    bool runJavaScriptConfirm(WebView *view, const QString &message) override;
    void consoleMessage(WebView *view, ConsoleLevel level, const QString &message, const QString &source,
                        int line) override;
    // Logged as "JavaScript Error: ...".
    void uncaughtScriptError(WebView *view, const QString &message, const QString &source, int line) override;
    // A main-frame address that redirects is replaced in the history by where it leads.
    void willRedirect(WebView *view, const QUrl &from, const QUrl &to, bool mainFrame) override;
    // Logged as "error = ..." and reported.
    void unableToImplementPolicy(WebView *view, const QUrl &url, const QString &error,
                                 bool mainFrame) override;
    void progressStarted(WebView *view) override;
    void progressFinished(WebView *view, bool ok) override;

signals:
    void currentReportWrapperChanged();
    // A merged page went to the web view (tests wait for it).
    void pageLoaded(const QUrl &reportURL);

protected:
    void loadView() override;
    void viewDidLoad() override;
    // Called before a report page is merged; subclasses prepare their controls.
    virtual void prepareLoadingReportWrapper(const ReportWrapperPtr &wrapper);
    // Subclasses put their own controls between the report bar and the page.
    void addAccessoryView(QWidget *view);

private:
    void loadReportPage(const QUrl &url);
    // The web view shows another document (or the page it is given).
    void mainFrameURLChanged(const QUrl &url);
    void updateEmptyState();
    void rebuildReportPopup();
    void updateReloadButton();

    std::shared_ptr<DLPObjectContext> m_objectContext;
    QList<ReportWrapperPtr> m_reportWrappers;
    ReportWrapperPtr m_currentReportWrapper;
    QString m_autoLoadIdentifier;
    std::optional<QVariantMap> m_defaults;
    qint64 m_showObjectMode = 0;
    QVariantList m_selectedObjects;
    QStringList m_externalURLSchemes {QStringLiteral("daylite"), QStringLiteral("mailto")};
    ReportFilter m_reportPopupFilter;
    std::optional<QHash<QString, ReportWrapperPtr>> m_reportWrappersByUniqueURLName;
    QUrl m_renderedURL;
    QString m_mergedString;
    QUrl m_pendingReportURL; // the report page being merged, until it is shown
    // The report page whose first parts the web view took while it was still merged (empty
    // when none).
    QUrl m_streamedReportURL;
    bool pageArriving() const
    {
        return !m_streamedReportURL.isEmpty() && m_streamedReportURL == m_pendingReportURL;
    }
    QString m_tempPath;
    QList<QUrl> m_history;
    qint64 m_historyIndex = -1;
    bool m_historyControlHasBeenClicked = false;
    bool m_loading = false;
    QPointer<WebView> m_webView;
    QPointer<QComboBox> m_reportPopupButton;
    QPointer<QWidget> m_historyControl;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QVBoxLayout> m_accessoryLayout;
    QPointer<QToolButton> m_backButton;
    QPointer<QToolButton> m_forwardButton;
    QPointer<QToolButton> m_reloadButton;
    QPointer<QToolButton> m_printButton;
    QPointer<QToolButton> m_openInBrowserButton;
    QPointer<QStackedWidget> m_pageStack;
    QPointer<QLabel> m_emptyStateLabel;
    std::unique_ptr<QThreadPool> m_operationQueue;
    QList<std::weak_ptr<ZVBRMergeOperation>> m_operations;
    std::weak_ptr<ZVBRMergeOperation>
        m_pageOperation; // the merge of the report page asked for last
};
