#include "ZVBRReportViewController.h"

#include "MCReportWrapper.h"

#include <QComboBox>
#include <QProgressBar>
#include <QVBoxLayout>

// Shell: the viewer's behaviour is being built.
ZVBRReportViewController::ZVBRReportViewController() = default;
ZVBRReportViewController::~ZVBRReportViewController() = default;

WebView *ZVBRReportViewController::webView() const { return m_webView; }
QComboBox *ZVBRReportViewController::reportPopupButton() const { return m_reportPopupButton; }
QWidget *ZVBRReportViewController::historyControl() const { return m_historyControl; }
QProgressBar *ZVBRReportViewController::progressIndicator() const { return m_progressIndicator; }
std::shared_ptr<DLPObjectContext> ZVBRReportViewController::objectContext() const { return m_objectContext; }
void ZVBRReportViewController::setObjectContext(const std::shared_ptr<DLPObjectContext> &context)
{
    m_objectContext = context;
}
void ZVBRReportViewController::setReportWrappers(const QList<ReportWrapperPtr> &wrappers)
{
    m_reportWrappers = wrappers;
    if (!m_currentReportWrapper && !wrappers.isEmpty())
        m_currentReportWrapper = wrappers.first();
}
void ZVBRReportViewController::setAutoLoadIdentifier(const QString &identifier) { m_autoLoadIdentifier = identifier; }
QString ZVBRReportViewController::mcUserDefaultsAutosafeKey() const { return {}; }
QVariantMap &ZVBRReportViewController::defaults()
{
    if (!m_defaults)
        m_defaults = QVariantMap();
    return *m_defaults;
}
void ZVBRReportViewController::saveDefaults() { }
QHash<QString, ZVBRReportViewController::ReportWrapperPtr> ZVBRReportViewController::reportWrappersByUniqueURLName()
{
    return {};
}
void ZVBRReportViewController::loadCurrentReportWithInitialAction() { }
void ZVBRReportViewController::loadReportWithUniqueURLName(const QString &) { }
QString ZVBRReportViewController::URLStringForReportWrapper(const ReportWrapperPtr &, const QString &) const
{
    return {};
}
QString ZVBRReportViewController::URLStringForUniqueURLName(const QString &, const QString &) { return {}; }
QUrl ZVBRReportViewController::reportSchemeURLForURL(const QUrl &url) const { return url; }
QVariantMap ZVBRReportViewController::mergeObjectForURL(const QUrl &, const ReportWrapperPtr &) { return {}; }
void ZVBRReportViewController::showObjectForEntityNamed(const QString &, const QVariant &, bool) { }
void ZVBRReportViewController::reportPopupButtonChanged() { }
void ZVBRReportViewController::historyControllClicked(int) { }
void ZVBRReportViewController::reload() { }
void ZVBRReportViewController::print() { }
void ZVBRReportViewController::openInBrowser() { }
void ZVBRReportViewController::goBack() { }
void ZVBRReportViewController::goForward() { }
bool ZVBRReportViewController::canGoBack() const { return false; }
bool ZVBRReportViewController::canGoForward() const { return false; }
void ZVBRReportViewController::updateHistoryControl() { }
void ZVBRReportViewController::reportError(const QString &) { }
void ZVBRReportViewController::reportErrorWithMessage(const QString &) { }
QString ZVBRReportViewController::printJobTitle() const { return {}; }
WebViewDelegate::PolicyDecision ZVBRReportViewController::decidePolicyForNavigation(WebView *, const QUrl &, bool)
{
    return PolicyDecision::Use;
}
void ZVBRReportViewController::newWindowRequested(WebView *, const QUrl &) { }
void ZVBRReportViewController::didClearWindowObject(WebView *) { }
void ZVBRReportViewController::runJavaScriptAlert(WebView *, const QString &) { }
bool ZVBRReportViewController::runJavaScriptConfirm(WebView *, const QString &) { return false; }
void ZVBRReportViewController::consoleMessage(WebView *, ConsoleLevel, const QString &, const QString &, int) { }
void ZVBRReportViewController::progressStarted(WebView *) { }
void ZVBRReportViewController::progressFinished(WebView *, bool) { }
void ZVBRReportViewController::loadView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    m_accessoryLayout = new QVBoxLayout;
    layout->addLayout(m_accessoryLayout);
    m_webView = new WebView(view);
    m_webView->setDelegate(this);
    layout->addWidget(m_webView, 1);
    setView(view);
}
void ZVBRReportViewController::viewDidLoad() { }
void ZVBRReportViewController::prepareLoadingReportWrapper(const ReportWrapperPtr &) { }
void ZVBRReportViewController::addAccessoryView(QWidget *view)
{
    loadViewIfNeeded();
    m_accessoryLayout->addWidget(view);
}
void ZVBRReportViewController::loadReportPage(const QUrl &) { }
