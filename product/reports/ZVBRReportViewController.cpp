// The report viewer: its report list and stored choice, report addresses and merges, the objects
// and actions pages ask for, history, errors, and what the page's web view tells it.
#include "ZVBRReportViewController.h"

#include "Alert+ZVBR.h"
#include "Bundle.h"
#include "DLDocument.h"
#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "Interaction.h"
#include "Logging.h"
#include "MCReportLocator.h"
#include "MCReportWrapper.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "SafeSave.h"
#include "WebView.h"
#include "ZVBRHelper.h"
#include "ZVBRMergeOperation.h"
#include "ZVBRPlugin.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRReportDefaults.h"
#include "ZVBRReportViewScriptObject.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QThreadPool>
#include <QToolButton>
#include <QUrlQuery>
#include <QUuid>

namespace {

const QString SelectedReportKey = QStringLiteral("selectedReportUniqueURLName");
const QString NoMatchingReportMessage = QStringLiteral("No matching report wrapper for unique URL name: %1");
const QString MissingObjectMessage = QStringLiteral("Could not find object for entity named '%1' with primary key = %2!");

QString reportSchemePrefix()
{
    return QString::fromLatin1(ZVBRReportViewController::ReportScheme) + QStringLiteral("://");
}

// The title of a report in the pop-up: its name in the user's first language, else its
// display name.
QString localizedDisplayName(const MCReportWrapper &wrapper)
{
    const QVariantMap names = wrapper.infoDictionary().value(QStringLiteral("ZVLocalizedDisplayName")).toMap();
    const QStringList languages = QLocale().uiLanguages();
    if (!languages.isEmpty()) {
        QString language = languages.first();
        if (names.contains(language))
            return names.value(language).toString();
        language.replace(QLatin1Char('_'), QLatin1Char('-'));
        language = language.section(QLatin1Char('-'), 0, 0);
        if (names.contains(language))
            return names.value(language).toString();
    }
    return wrapper.displayName();
}

// A folder's file URL as text without its closing "/".
QString folderURLString(const QString &path)
{
    QString text = QUrl::fromLocalFile(QDir::cleanPath(path) + QLatin1Char('/')).toString(QUrl::FullyEncoded);
    text.chop(1);
    return text;
}

// "Command=ShowObject&Entity=Contact&ID=3" of a "daylite:" address, percent-decoded. URL
// hosts are case-insensitive (the address may come lower-cased), so keys are matched
// without regard to case.
QHash<QString, QString> dayliteArguments(const QUrl &url)
{
    QString text = url.toString(QUrl::FullyEncoded);
    text = text.mid(text.indexOf(QLatin1Char(':')) + 1);
    while (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        text.truncate(end);
    QHash<QString, QString> arguments;
    for (const QString &piece : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char('='));
        arguments.insert(QUrl::fromPercentEncoding(parts.first().toUtf8()).toLower(),
                         QUrl::fromPercentEncoding(parts.last().toUtf8()));
    }
    return arguments;
}

// The address a report page is shown under: relative links in it resolve against it.
QUrl renderedURLForReportURL(const QUrl &url)
{
    QString rendered = url.toString(QUrl::FullyEncoded);
    rendered.replace(0, reportSchemePrefix().size(),
                     QString::fromLatin1(ZVBRReportViewController::RenderedURLPrefix));
    return QUrl(rendered);
}

bool isShowObjectLink(const QUrl &address)
{
    return address.scheme() == QLatin1String("daylite")
        && dayliteArguments(address)
               .value(QStringLiteral("command"))
               .compare(QLatin1String("ShowObject"), Qt::CaseInsensitive)
        == 0;
}

} // namespace

ZVBRReportViewController::ZVBRReportViewController()
    : m_operationQueue(std::make_unique<QThreadPool>())
{
    // Merges are queued one after the other, as a page load cancels the ones before it.
    m_operationQueue->setMaxThreadCount(1);
}

ZVBRReportViewController::~ZVBRReportViewController()
{
    cancelMergeOperations();
    m_operationQueue->waitForDone();
    if (m_webView)
        m_webView->setDelegate(nullptr);
}

WebView *ZVBRReportViewController::webView() const { return m_webView; }
QComboBox *ZVBRReportViewController::reportPopupButton() const { return m_reportPopupButton; }
QWidget *ZVBRReportViewController::historyControl() const { return m_historyControl; }
QProgressBar *ZVBRReportViewController::progressIndicator() const { return m_progressIndicator; }
QToolButton *ZVBRReportViewController::backButton() const { return m_backButton; }
QToolButton *ZVBRReportViewController::forwardButton() const { return m_forwardButton; }
QToolButton *ZVBRReportViewController::reloadButton() const { return m_reloadButton; }
QToolButton *ZVBRReportViewController::printButton() const { return m_printButton; }
QToolButton *ZVBRReportViewController::openInBrowserButton() const { return m_openInBrowserButton; }
QLabel *ZVBRReportViewController::emptyStateLabel() const { return m_emptyStateLabel; }

std::shared_ptr<DLPObjectContext> ZVBRReportViewController::objectContext() const { return m_objectContext; }

void ZVBRReportViewController::setObjectContext(const std::shared_ptr<DLPObjectContext> &context)
{
    m_objectContext = context;
}

DLPObjectContext *ZVBRReportViewController::mergeObjectContext() const
{
    return m_objectContext ? m_objectContext.get() : ZVBRHelper::objectContext();
}

// Report list and pop-up

void ZVBRReportViewController::setReportWrappers(const QList<ReportWrapperPtr> &wrappers)
{
    m_reportWrappers = wrappers;
    // The name map follows the list, so a list set later still finds its reports.
    m_reportWrappersByUniqueURLName.reset();
    rebuildReportPopup();
    if (!m_autoLoadIdentifier.isEmpty()) {
        const QString stored = defaults().value(SelectedReportKey).toString();
        ReportWrapperPtr chosen;
        for (const ReportWrapperPtr &wrapper : wrappers) {
            if (wrapper->uniqueURLName() == stored) {
                chosen = wrapper;
                break;
            }
        }
        m_currentReportWrapper = chosen ? chosen : wrappers.value(0);
        emit currentReportWrapperChanged();
    } else if (!m_currentReportWrapper || !wrappers.contains(m_currentReportWrapper)) {
        m_currentReportWrapper = wrappers.value(0);
        emit currentReportWrapperChanged();
    }
    if (m_reportPopupButton && m_currentReportWrapper) {
        const int index = m_reportPopupButton->findData(m_currentReportWrapper->uniqueURLName());
        if (index >= 0)
            m_reportPopupButton->setCurrentIndex(index);
    }
    updateEmptyState();
}

void ZVBRReportViewController::rebuildReportPopup()
{
    if (!m_reportPopupButton)
        return;
    const QSignalBlocker blocker(m_reportPopupButton);
    m_reportPopupButton->clear();
    for (const ReportWrapperPtr &wrapper : std::as_const(m_reportWrappers)) {
        if (m_reportPopupFilter && !m_reportPopupFilter(wrapper))
            continue;
        m_reportPopupButton->addItem(localizedDisplayName(*wrapper), wrapper->uniqueURLName());
    }
    m_reportPopupButton->setEnabled(m_reportPopupButton->count() > 0);
}

void ZVBRReportViewController::updateEmptyState()
{
    if (!m_pageStack)
        return;
    const bool empty = m_reportWrappers.isEmpty();
    m_pageStack->setCurrentWidget(empty ? static_cast<QWidget *>(m_emptyStateLabel) : m_webView.data());
    for (QToolButton *button : {m_reloadButton.data(), m_printButton.data(), m_openInBrowserButton.data()}) {
        if (button)
            button->setEnabled(!empty);
    }
}

QHash<QString, ZVBRReportViewController::ReportWrapperPtr> ZVBRReportViewController::reportWrappersByUniqueURLName()
{
    if (!m_reportWrappersByUniqueURLName) {
        QHash<QString, ReportWrapperPtr> map;
        for (const ReportWrapperPtr &wrapper : std::as_const(m_reportWrappers))
            map.insert(wrapper->uniqueURLName(), wrapper);
        m_reportWrappersByUniqueURLName = map;
    }
    return *m_reportWrappersByUniqueURLName;
}

// Stored settings

void ZVBRReportViewController::setAutoLoadIdentifier(const QString &identifier)
{
    m_autoLoadIdentifier = identifier;
    if (!identifier.isEmpty())
        zvbrRegisterDatabaseUserDefaultWithKey(mcUserDefaultsAutosafeKey(), QStringLiteral("Dictionary"), QVariant(),
                                               false);
    m_defaults.reset();
}

QString ZVBRReportViewController::mcUserDefaultsAutosafeKey() const
{
    if (m_autoLoadIdentifier.isEmpty())
        return {};
    const ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    const QString bundleIdentifier = plugin && plugin->bundle() ? plugin->bundle()->bundleIdentifier() : QString();
    return QStringLiteral("%1_ReportView_%2").arg(bundleIdentifier, m_autoLoadIdentifier);
}

QVariantMap &ZVBRReportViewController::defaults()
{
    if (!m_defaults) {
        QVariantMap stored;
        DLPObjectContext *context = mergeObjectContext();
        const QString key = mcUserDefaultsAutosafeKey();
        if (context && !key.isEmpty())
            stored = context->userDefaults().objectForKey(key).toMap();
        m_defaults = stored;
    }
    return *m_defaults;
}

void ZVBRReportViewController::saveDefaults()
{
    DLPObjectContext *context = mergeObjectContext();
    const QString key = mcUserDefaultsAutosafeKey();
    if (!context || key.isEmpty())
        return;
    // The entries go over the dictionary as stored now, so another user's viewer of the same
    // name keeps what it stored under other keys.
    const QVariantMap entries = defaults();
    QVariantMap stored;
    const bool written
        = context->userDefaults().updateObjectForKey(key, [&](const QVariant &current) {
              stored = current.toMap();
              stored.insert(entries);
              return QVariant(stored);
          });
    if (!written) {
        // Told once: this viewer keeps the choice, so the report's further pages do not try it
        // again; the next viewer opens with what is stored.
        zvbrTellRefusedSave(QStringLiteral("The report's settings could not be saved."),
                            context->userDefaults().lastError());
        return;
    }
    m_defaults = stored;
}

// Addresses

void ZVBRReportViewController::loadCurrentReportWithInitialAction()
{
    if (m_currentReportWrapper)
        loadReportWithUniqueURLName(m_currentReportWrapper->uniqueURLName());
}

void ZVBRReportViewController::loadReportWithUniqueURLName(const QString &name)
{
    loadViewIfNeeded();
    const QString address = URLStringForUniqueURLName(name, QString());
    if (!address.isEmpty())
        m_webView->setMainFrameURL(QUrl(address));
}

QString ZVBRReportViewController::URLStringForReportWrapper(const ReportWrapperPtr &wrapper, const QString &action) const
{
    if (!wrapper)
        return {};
    return QStringLiteral("%1://%2/%3")
        .arg(QString::fromLatin1(ReportScheme), wrapper->uniqueURLName(),
             action.isNull() ? wrapper->webViewInitialAction() : action);
}

QString ZVBRReportViewController::URLStringForUniqueURLName(const QString &name, const QString &action)
{
    const ReportWrapperPtr wrapper = reportWrappersByUniqueURLName().value(name);
    if (wrapper)
        return URLStringForReportWrapper(wrapper, action);
    // Unknown reports still get an address, so that following it says which report is missing.
    return QStringLiteral("%1://%2/%3").arg(QString::fromLatin1(ReportScheme), name, action);
}

QUrl ZVBRReportViewController::reportSchemeURLForURL(const QUrl &url) const
{
    const QString text = url.toString(QUrl::FullyEncoded);
    const QString rendered = QString::fromLatin1(RenderedURLPrefix);
    if (text.startsWith(rendered))
        return QUrl(reportSchemePrefix() + text.mid(rendered.size()));
    if (url.scheme() != QLatin1String("file"))
        return url;
    const QString path = url.toLocalFile();
    for (const ReportWrapperPtr &wrapper : m_reportWrappers) {
        const QString folder = QDir::cleanPath(wrapper->originalPath());
        if (folder.isEmpty() || !(path == folder || path.startsWith(folder + QLatin1Char('/'))))
            continue;
        QString address = QStringLiteral("%1%2/%3").arg(reportSchemePrefix(), wrapper->uniqueURLName(),
                                                        QString::fromUtf8(QUrl::toPercentEncoding(url.fileName())));
        if (!url.query(QUrl::FullyEncoded).isEmpty())
            address += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
        if (!url.fragment(QUrl::FullyEncoded).isEmpty())
            address += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
        return QUrl(address);
    }
    return url;
}

QString ZVBRReportViewController::actionForURL(const QUrl &url, const ReportWrapperPtr &wrapper)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.size() < 2)
        return wrapper ? wrapper->webViewInitialAction() : QString();
    return path.mid(1);
}

std::optional<QString> ZVBRReportViewController::templateStringForAction(const ReportWrapperPtr &wrapper,
                                                                        const QString &action)
{
    if (!wrapper)
        return std::nullopt;
    QFile file(QDir(wrapper->originalPath()).filePath(wrapper->webViewFilenameForAction(action)));
    if (!file.open(QIODevice::ReadOnly)) {
        HLOG(QStringLiteral("could not read %1: %2").arg(file.fileName(), file.errorString()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

QVariantMap ZVBRReportViewController::mergeObjectForURL(const QUrl &url, const ReportWrapperPtr &wrapper)
{
    QVariantMap merge;
    if (DLPObjectContext *context = mergeObjectContext())
        merge.insert(QStringLiteral("objectContext"), QVariant::fromValue(context));
    if (wrapper) {
        merge.insert(QStringLiteral("reportWrapper"),
                     QVariantMap {{QStringLiteral("displayName"), wrapper->displayName()},
                                  {QStringLiteral("uniqueURLName"), wrapper->uniqueURLName()},
                                  {QStringLiteral("infoDictionary"), wrapper->infoDictionary()},
                                  {QStringLiteral("originalPath"), wrapper->originalPath()},
                                  {QStringLiteral("webViewInitialAction"), wrapper->webViewInitialAction()}});
        merge.insert(QStringLiteral("baseURL"), folderURLString(wrapper->originalPath()));
        merge.insert(QStringLiteral("resources"), QDir::cleanPath(wrapper->originalPath()));
    }
    merge.insert(QStringLiteral("action"), actionForURL(url, wrapper));
    QVariantMap query;
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        query.insert(item.first, item.second);
    merge.insert(QStringLiteral("query"), query);
    const QString framework = MCReportLocator::webResourcesFolder();
    if (!framework.isEmpty())
        merge.insert(QStringLiteral("framework"), folderURLString(framework));
    merge.insert(QStringLiteral("selectedObjects"), m_selectedObjects);
    merge.insert(QStringLiteral("reportViewController"), QVariant::fromValue(static_cast<QObject *>(this)));
    if (const ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin()) {
        const QUrl shared = plugin->builtInReportsSharedResourcesURL();
        if (!shared.isEmpty()) {
            merge.insert(QStringLiteral("sharedResourcesURL"), folderURLString(shared.toLocalFile()));
            merge.insert(QStringLiteral("sharedResourcesPath"), QDir::cleanPath(shared.toLocalFile()));
        }
    }
    // What pages read besides: the report's settings, its period and list, and the data
    // functions they call while they merge.
    if (wrapper)
        zvbrAddReportDataProviders(merge, wrapper);
    return merge;
}

// Merges

std::shared_ptr<ZVBRMergeOperation> ZVBRReportViewController::queueMerge(const QVariantMap &mergeObject,
                                                                         const std::optional<QString> &templateString,
                                                                         std::function<void(const QString &)> finished,
                                                                         const std::function<void(ZVBRMergeOperation &)> &prepare)
{
    auto operation = std::make_shared<ZVBRMergeOperation>(mergeObject, templateString, std::move(finished));
    if (prepare)
        prepare(*operation);
    m_operations.removeIf([](const std::weak_ptr<ZVBRMergeOperation> &weak) {
        auto held = weak.lock();
        return !held || held->isCancelled();
    });
    m_operations.append(operation);
    ZVBRMergeOperation::enqueue(m_operationQueue.get(), operation);
    return operation;
}

void ZVBRReportViewController::cancelMergeOperations(
    const std::shared_ptr<ZVBRMergeOperation> &kept)
{
    for (const auto &weak : std::as_const(m_operations)) {
        auto operation = weak.lock();
        if (operation && operation != kept)
            operation->cancel();
    }
    m_operations.clear();
    if (kept)
        m_operations.append(kept);
}

void ZVBRReportViewController::waitForMergeOperations()
{
    m_operationQueue->waitForDone();
}

// Objects

void ZVBRReportViewController::showObjectForEntityNamed(const QString &entityName, const QVariant &primaryKey, bool editing)
{
    Q_UNUSED(editing); // objects always open for viewing
    auto *window = qobject_cast<DLMainWindowController *>(ZVBRHelper::activeMainWindowController());
    if (window && window->window()) {
        window->window()->raise();
        window->window()->activateWindow();
    }
    DLPObjectContext *context = mergeObjectContext();
    // Entity names may come lower-cased from an address: take the schema's spelling.
    QString entity = entityName;
    if (context && !context->schema().entity(entity)) {
        for (const EntityDescription *description : context->schema().entities()) {
            if (description->name().compare(entityName, Qt::CaseInsensitive) == 0)
                entity = description->name();
        }
    }
    const qint64 key = qint64(primaryKey.toDouble());
    DLPObjectPtr object = context && context->schema().entity(entity) && key > 0
                              ? context->objectForEntityNamed(entity, key)
                              : nullptr;
    if (!object) {
        reportErrorWithMessage(MissingObjectMessage.arg(entityName, primaryKey.toString()));
        return;
    }
    switch (m_showObjectMode) {
    case 0:
    case 1:
        if (!window || !window->showObject(object, m_showObjectMode == 1))
            HLOG(QStringLiteral("could not show %1 %2").arg(entity).arg(key));
        break;
    case 2:
        ZVBRHelper::pushTabViewSlideoverWithObject(object, false);
        break;
    default:
        break;
    }
}

// Actions

void ZVBRReportViewController::reportPopupButtonChanged()
{
    if (!m_reportPopupButton || m_reportPopupButton->currentIndex() < 0)
        return;
    // The page's load remembers the choice.
    loadReportWithUniqueURLName(m_reportPopupButton->currentData().toString());
}

void ZVBRReportViewController::historyControllClicked(int segment)
{
    if (segment == 0)
        goBack();
    else
        goForward();
}

void ZVBRReportViewController::reload()
{
    loadViewIfNeeded();
    // While a page is being merged the web view still holds the page before it: reloading
    // that would bring the previous report back (a mode chosen at once after a report
    // would show on the wrong one). The page asked for is asked for again instead.
    if (!m_pendingReportURL.isEmpty())
        m_webView->setMainFrameURL(m_pendingReportURL);
    else
        m_webView->reload();
}

QString ZVBRReportViewController::printJobTitle() const
{
    return m_currentReportWrapper ? m_currentReportWrapper->displayName() : QString();
}

void ZVBRReportViewController::print()
{
    if (!m_webView)
        return;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(printJobTitle());
    QPrintDialog dialog(printer.get(), m_webView->window());
    dialog.setWindowTitle(printJobTitle());
    if (dialog.exec() != QDialog::Accepted)
        return;
    printWithPrinter(printer);
}

void ZVBRReportViewController::printWithPrinter(const std::shared_ptr<QPrinter> &printer)
{
    if (!m_webView)
        return;
    const QPointer<ZVBRReportViewController> self(this);
    m_webView->print(printer.get(), [self, printer](bool ok, const QString &error) {
        if (ok || !self)
            return;
        const QString file = printer->outputFileName();
        self->reportError(file.isEmpty() ? QStringLiteral("The report could not be printed: %1").arg(error)
                                         : QStringLiteral("The report could not be printed to %1: %2").arg(file, error));
    });
}

void ZVBRReportViewController::openInBrowser()
{
    if (m_tempPath.isEmpty())
        m_tempPath = QDir::temp().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".html"));
    if (QString error; !SafeSave::writeFile(m_tempPath, m_mergedString.toUtf8(), &error)) {
        reportError(QStringLiteral("The page could not be written to %1: %2").arg(m_tempPath, error));
        return;
    }
    openURLWithSystem(QUrl::fromLocalFile(m_tempPath));
}

void ZVBRReportViewController::openURLWithSystem(const QUrl &url)
{
    const QString what
        = url.isLocalFile() ? QStringLiteral("The page") : QStringLiteral("The address");
    if (!Interaction::current().openUrlOrTell(url, what))
        HLOG(QStringLiteral("could not open %1").arg(url.toString()));
}

// History

bool ZVBRReportViewController::canGoBack() const { return m_historyIndex > 0; }

bool ZVBRReportViewController::canGoForward() const { return m_historyIndex < m_history.size() - 1; }

void ZVBRReportViewController::goBack()
{
    if (!canGoBack())
        return;
    m_historyControlHasBeenClicked = true;
    --m_historyIndex;
    m_webView->setMainFrameURL(m_history.at(m_historyIndex));
}

void ZVBRReportViewController::goForward()
{
    if (!canGoForward())
        return;
    m_historyControlHasBeenClicked = true;
    ++m_historyIndex;
    m_webView->setMainFrameURL(m_history.at(m_historyIndex));
}

void ZVBRReportViewController::updateHistoryControl()
{
    if (m_backButton)
        m_backButton->setEnabled(canGoBack());
    if (m_forwardButton)
        m_forwardButton->setEnabled(canGoForward());
}

// Errors

void ZVBRReportViewController::reportError(const QString &message)
{
    if (ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin())
        plugin->handleError(message);
    else
        HLOG(QStringLiteral("Unhandled error: %1").arg(message));
}

void ZVBRReportViewController::reportErrorWithMessage(const QString &message)
{
    reportError(message);
}

// Web view delegate

WebViewDelegate::PolicyDecision ZVBRReportViewController::decidePolicyForNavigation(WebView *view, const QUrl &url,
                                                                                   bool mainFrame)
{
    if (!mainFrame) {
        // The web view tells the progress of the frame's load once it lets it go, and its end
        // once the frames are done; an address it cannot show in the frame starts nothing.
        return PolicyDecision::Use;
    }
    // A page arriving in parts goes on arriving, rather than stay cut short while the viewer
    // looks done, until another page takes its place: another report page here, or (once the
    // web view goes to it) an address the web view shows; object and mail links, and an
    // address the web view turns out unable to show (a download), leave it where it is. Any
    // other navigation stops the page asked for before.
    const QUrl address = url.isEmpty() ? url : reportSchemeURLForURL(url);
    const bool keepsPage = pageArriving() && address.scheme() != QLatin1String(ReportScheme);
    const bool wasLoading = !m_pendingReportURL.isEmpty();
    cancelMergeOperations(keepsPage ? m_pageOperation.lock() : nullptr);
    if (!keepsPage) {
        if (pageArriving() && m_webView)
            m_webView->stopHTMLStream();
        m_pendingReportURL.clear();
        m_streamedReportURL.clear();
        if (wasLoading)
            progressFinished(view, false);
    }
    if (url.isEmpty())
        return PolicyDecision::Ignore;
    if (!m_renderedURL.isEmpty() && url == m_renderedURL) {
        progressStarted(view);
        m_renderedURL.clear();
        return PolicyDecision::Use;
    }
    const QString scheme = address.scheme();
    if (m_historyControlHasBeenClicked) {
        m_historyControlHasBeenClicked = false;
    } else if (m_externalURLSchemes.contains(scheme)) {
        // kept out of the history
    } else if (m_historyIndex >= 0 && m_historyIndex < m_history.size() && m_history.at(m_historyIndex) == address) {
        // the same page again (a reload)
    } else {
        m_history = m_history.mid(0, m_historyIndex + 1);
        m_history.append(address);
        m_historyIndex = m_history.size() - 1;
    }
    updateHistoryControl();

    if (scheme == QLatin1String("daylite")) {
        if (isShowObjectLink(address)) {
            const QHash<QString, QString> arguments = dayliteArguments(address);
            showObjectForEntityNamed(arguments.value(QStringLiteral("entity")),
                                     arguments.value(QStringLiteral("id")).toDouble(), false);
            return PolicyDecision::Ignore;
        }
        return PolicyDecision::Use;
    }
    if (scheme == QLatin1String("mailto")) {
        openURLWithSystem(address);
        return PolicyDecision::Ignore;
    }
    if (scheme != QLatin1String(ReportScheme))
        return PolicyDecision::Use;
    progressStarted(view);
    loadReportPage(address);
    return PolicyDecision::Ignore;
}

void ZVBRReportViewController::loadReportPage(const QUrl &url)
{
    // What a page's load stores (the report chosen, the settings it settles) is told once.
    ZVBRRefusalTelling telling;
    const QString name = url.host(QUrl::FullyDecoded);
    const ReportWrapperPtr wrapper = reportWrappersByUniqueURLName().value(name);
    if (!wrapper) {
        progressFinished(m_webView, false);
        reportErrorWithMessage(NoMatchingReportMessage.arg(name));
        return;
    }
    if (m_currentReportWrapper != wrapper) {
        m_currentReportWrapper = wrapper;
        emit currentReportWrapperChanged();
    }
    prepareLoadingReportWrapper(wrapper);
    if (m_reportPopupButton) {
        const QSignalBlocker blocker(m_reportPopupButton);
        const int index = m_reportPopupButton->findData(name);
        if (index >= 0)
            m_reportPopupButton->setCurrentIndex(index);
    }
    // Showing the report remembered already writes nothing.
    if (!m_autoLoadIdentifier.isEmpty() && (!m_reportPopupFilter || m_reportPopupFilter(wrapper))
        && defaults().value(SelectedReportKey) != name) {
        defaults().insert(SelectedReportKey, name);
        saveDefaults();
    }
    const QString action = actionForURL(url, wrapper);
    const std::optional<QString> templateString = templateStringForAction(wrapper, action);
    QPointer<ZVBRReportViewController> self(this);
    m_pendingReportURL = url;
    m_streamedReportURL.clear();
    const auto renderedURL = [url] { return renderedURLForReportURL(url); };
    auto finished = [self, url, renderedURL](const QString &merged) {
        if (!self || !self->m_webView)
            return;
        if (self->m_pendingReportURL == url)
            self->m_pendingReportURL.clear();
        const bool streamed = self->m_streamedReportURL == url;
        self->m_streamedReportURL.clear();
        self->m_mergedString = merged;
        if (streamed) {
            self->m_webView->endHTMLStream(merged);
        } else {
            self->m_renderedURL = renderedURL();
            self->m_webView->loadHTMLString(merged, self->m_renderedURL);
        }
        emit self->pageLoaded(url);
    };
    // A long page shows its first rows while the rest is merged. The page was decided on
    // when its report address was asked for, so the view is not asked again (which would
    // stop the merge that feeds it).
    auto part = [self, url, renderedURL](const QString &text) {
        if (!self || !self->m_webView || self->m_pendingReportURL != url)
            return;
        if (self->m_streamedReportURL != url) {
            // Where the view cannot take parts, the page comes whole at the end.
            if (!self->m_webView->beginHTMLStream(renderedURL()))
                return;
            self->m_streamedReportURL = url;
            self->m_mergedString.clear();
            self->updateReloadButton();
        }
        self->m_webView->appendHTMLStream(text);
        // The text shown so far: a page stopped half-way opens in a browser as it is shown.
        self->m_mergedString += text;
    };
    // A page that does not merge ends its progress: there is nothing to wait for or stop.
    // It is no page: what of it came before the error goes, or it would show (and open in a
    // browser) as if it were the whole report. The error itself is told once, by the merge.
    auto failed = [self, url, renderedURL] {
        if (!self || self->m_pendingReportURL != url)
            return;
        self->m_pendingReportURL.clear();
        const bool streamed = self->m_streamedReportURL == url && self->m_webView;
        self->m_streamedReportURL.clear();
        if (!streamed) {
            self->progressFinished(self->m_webView, false);
            return;
        }
        self->m_webView->stopHTMLStream();
        self->m_mergedString.clear();
        self->m_renderedURL = renderedURL();
        self->m_webView->loadHTMLString(QString(), self->m_renderedURL);
        self->updateReloadButton();
    };
    m_pageOperation = queueMerge(mergeObjectForURL(url, wrapper), templateString,
                                 std::move(finished), [&](ZVBRMergeOperation &operation) {
                                     operation.setPartBlock(std::move(part));
                                     operation.setFailedBlock(std::move(failed));
                                 });
}

void ZVBRReportViewController::newWindowRequested(WebView *, const QUrl &url)
{
    openURLWithSystem(url);
}

void ZVBRReportViewController::didClearWindowObject(WebView *view)
{
    view->setScriptObject(QStringLiteral("reportView"), std::make_shared<ZVBRReportViewScriptObject>(this));
    std::shared_ptr<WebScriptObject> defaultsProxy;
    if (m_currentReportWrapper)
        defaultsProxy = zvbrDefaults(m_currentReportWrapper)->createJavaScriptProxy();
    if (defaultsProxy)
        view->setScriptObject(QStringLiteral("defaults"), defaultsProxy, WebView::ReadOnly | WebView::DontDelete);
    else
        view->removeScriptObject(QStringLiteral("defaults"));
}

void ZVBRReportViewController::runJavaScriptAlert(WebView *, const QString &message)
{
    zvbrRunAlert(zvbrAlertWithMessage(message, {QStringLiteral("OK")}));
}

bool ZVBRReportViewController::runJavaScriptConfirm(WebView *, const QString &message)
{
    Interaction::Alert alert = zvbrAlertWithTitle(QString::fromLatin1(ZVBRPlugin::ProductName), message,
                                                  {QStringLiteral("OK"), ZVBRHelper::ZVKFlocalizeString(QStringLiteral("Sheet.Cancel"))});
    alert.style = Interaction::AlertStyle::Informational;
    return zvbrRunAlert(alert).button == Interaction::FirstButton;
}

void ZVBRReportViewController::consoleMessage(WebView *, ConsoleLevel level, const QString &message,
                                              const QString &source, int line)
{
    if (level == ConsoleLevel::Error)
        HLOG(QStringLiteral("JavaScript console.error: %1 (%2:%3)").arg(message, source).arg(line));
}

void ZVBRReportViewController::uncaughtScriptError(WebView *, const QString &message, const QString &source, int line)
{
    HLOG(QStringLiteral("JavaScript Error: %1 (%2:%3)").arg(message, source).arg(line));
}

void ZVBRReportViewController::willRedirect(WebView *, const QUrl &from, const QUrl &, bool mainFrame)
{
    if (!mainFrame || from.isEmpty())
        return;
    // The redirected address went into the history when it was asked for; the address it
    // leads to comes next, so the history keeps where the user actually was.
    const qsizetype index = m_history.indexOf(reportSchemeURLForURL(from));
    if (index < 0 || index > m_historyIndex)
        return;
    m_history.removeAt(m_historyIndex);
    --m_historyIndex;
    updateHistoryControl();
}

void ZVBRReportViewController::unableToImplementPolicy(WebView *, const QUrl &url,
                                                       const QString &error, bool mainFrame)
{
    HLOG(QStringLiteral("error = %1").arg(error));
    // The page stays: the address it did not go to leaves the history as well.
    const QUrl address = reportSchemeURLForURL(url);
    if (mainFrame && m_historyIndex >= 0 && m_history.value(m_historyIndex) == address) {
        m_history.removeAt(m_historyIndex);
        --m_historyIndex;
        updateHistoryControl();
    }
    reportError(error);
}

void ZVBRReportViewController::mainFrameURLChanged(const QUrl &url)
{
    // Another document took the place of a page still arriving: that page is over.
    if (!pageArriving() || url == renderedURLForReportURL(m_pendingReportURL))
        return;
    cancelMergeOperations();
    m_pendingReportURL.clear();
    m_streamedReportURL.clear();
    progressFinished(m_webView, false);
}

void ZVBRReportViewController::progressStarted(WebView *)
{
    if (m_progressIndicator) {
        m_progressIndicator->setRange(0, 0);
        m_progressIndicator->show();
    }
    m_loading = true;
    updateReloadButton();
}

void ZVBRReportViewController::progressFinished(WebView *, bool)
{
    // The web view ended a load while the page asked for is still merged (the page before,
    // or the first parts of this one when a link followed in it stopped their load): that
    // page is still on its way.
    if (!m_pendingReportURL.isEmpty())
        return;
    if (m_progressIndicator)
        m_progressIndicator->hide();
    m_loading = false;
    updateReloadButton();
}

void ZVBRReportViewController::stopLoading()
{
    cancelMergeOperations();
    m_pendingReportURL.clear();
    m_streamedReportURL.clear();
    if (m_webView)
        m_webView->stopLoading();
    progressFinished(m_webView, false);
}

void ZVBRReportViewController::updateReloadButton()
{
    if (!m_reloadButton)
        return;
    // As in a browser: the reload button stops a page that is still on its way, as a page
    // over years of records can take a while.
    m_reloadButton->setIcon(m_reloadButton->style()->standardIcon(m_loading ? QStyle::SP_BrowserStop
                                                                            : QStyle::SP_BrowserReload));
    m_reloadButton->setToolTip(m_loading ? tr("Stop") : tr("Reload"));
    // The page shown while the rest of it is merged is not yet the text a browser would get.
    if (m_openInBrowserButton)
        m_openInBrowserButton->setEnabled(!m_reportWrappers.isEmpty() && !pageArriving());
}
