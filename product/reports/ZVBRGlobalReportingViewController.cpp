/*
 * Builds the side-bar reports screen from two steps. retrieveReportWrappers scans the plug-in's
 * report folders for report bundles, opens each one, adds the shared-resource path and URL to its
 * info dictionary, and sorts the result. viewDidLoad then looks up the two outlets. If that scan
 * failed, it shows the failure message; otherwise it hands the list to a new extended report
 * viewer, places the viewer in the container and loads the current report. The destructor empties
 * the container before the controller's widgets are destroyed.
 */
#include "ZVBRGlobalReportingViewController.h"

#include "Logging.h"
#include "MCReportWrapper+ZVKF.h"
#include "MCReportWrapper.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRExtendedReportViewController.h"
#include "ZVBRPlugin.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

namespace {

// The shared resources URL as pages use it: without its final "/".
QString withoutLastCharacter(const QString &text)
{
    // An empty text comes back unchanged; otherwise exactly one trailing character is dropped,
    // whatever it is, so the caller passes text already known to end in "/".
    return text.isEmpty() ? text : text.left(text.size() - 1);
}

} // namespace

ZVBRGlobalReportingViewController::ZVBRGlobalReportingViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Vendamo"));
}

ZVBRGlobalReportingViewController::~ZVBRGlobalReportingViewController()
{
    // The viewer's view sits in the container; hand it back before the widgets go.
    if (m_reportContainerView)
        m_reportContainerView->setContentViewController(nullptr);
}

QLabel *ZVBRGlobalReportingViewController::messageLabel() const
{
    return m_messageLabel;
}

// With no shared plug-in, or when no folder holds a bundle, the result is an empty list rather
// than nullopt, so the viewer is still built with nothing in it.
std::optional<QList<std::shared_ptr<MCReportWrapper>>> ZVBRGlobalReportingViewController::retrieveReportWrappers()
{
    QList<std::shared_ptr<MCReportWrapper>> wrappers;
    const ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    if (!plugin)
        return wrappers;
    for (const QUrl &folderURL : plugin->reportSearchFolderURLs()) {
        const QString folder = folderURL.toLocalFile();
        const QFileInfo folderInfo(folder);
        if (folder.isEmpty() || !folderInfo.exists())
            continue;
        // The same URL for every bundle; when it is empty, neither sharedResourcesPath nor
        // sharedResourcesURL is added to the info dictionary.
        const QUrl shared = plugin->builtInReportsSharedResourcesURL();
        if (!folderInfo.isDir() || !folderInfo.isReadable()) {
            HLOG(QStringLiteral("The report folder \"%1\" cannot be listed").arg(folder));
            continue;
        }
        const QDir dir(folder);
        // Hidden entries are included and names come sorted, so bundles in one folder are opened
        // in name order, and the stable sort below keeps that order among reports with equal
        // "order" values.
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            // The suffix test is case-sensitive: "Sales.ZVWREPORT" is skipped.
            if (!name.endsWith(QLatin1String(ReportExtension), Qt::CaseSensitive))
                continue;
            const QString path = dir.filePath(name);
            QString error;
            auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0, &error);
            if (!wrapper) {
                HLOG(error.isEmpty() ? QStringLiteral("The report \"%1\" cannot be opened").arg(path) : error);
                // One bundle that cannot be opened discards the wrappers already gathered,
                // including those from earlier folders.
                return std::nullopt;
            }
            wrapper->setOriginalPath(path);
            QVariantMap info = wrapper->infoDictionary();
            if (!shared.isEmpty()) {
                info.insert(QStringLiteral("sharedResourcesPath"), shared.toLocalFile());
                // The URL of a folder ends in "/" on the platform the pages were written for.
                QString url = shared.toString(QUrl::FullyEncoded);
                if (!url.endsWith(QLatin1Char('/')))
                    url += QLatin1Char('/');
                info.insert(QStringLiteral("sharedResourcesURL"), withoutLastCharacter(url));
            }
            wrapper->setInfoDictionary(info);
            wrappers.append(wrapper);
        }
    }
    // In search order, so the built-in page keeps its name and settings beside a copy of it.
    MCReportWrapper::makeUniqueURLNamesDistinct(wrappers);
    // a sorts before b when b has an "order" and a has none, or when both have one and a's is
    // numerically smaller. For example, orders (2, none, 1) become (none, 1, 2). Orders that do
    // not read as numbers compare as 0.
    std::stable_sort(wrappers.begin(), wrappers.end(), [](const auto &a, const auto &b) {
        const QVariant x = a->infoDictionary().value(QStringLiteral("order"));
        const QVariant y = b->infoDictionary().value(QStringLiteral("order"));
        if (!y.isValid())
            return false;
        if (!x.isValid())
            return true;
        return x.toDouble() < y.toDouble();
    });
    return wrappers;
}

void ZVBRGlobalReportingViewController::viewDidLoad()
{
    m_reportContainerView = outlet<ZVBRContainerView>(QStringLiteral("reportContainerView"));
    m_messageLabel = outlet<QLabel>(QStringLiteral("messageLabel"));

    // Only nullopt leads to the message; an empty list still builds the viewer.
    const auto wrappers = retrieveReportWrappers();
    if (!wrappers) {
        m_messageLabel->setText(QString::fromLatin1(NoReportsMessage));
        m_messageLabel->show();
        m_reportContainerView->hide();
        return;
    }
    m_messageLabel->hide();
    m_reportViewController = std::make_shared<ZVBRExtendedReportViewController>();
    m_reportViewController->setAutoLoadIdentifier(QString::fromLatin1(AutoLoadIdentifier));
    m_reportViewController->setShowObjectMode(2);
    // The pop-up offers only wrappers that are global reports and active for the current user,
    // while the viewer still receives the full list below.
    m_reportViewController->setReportPopupFilter([](const std::shared_ptr<MCReportWrapper> &wrapper) {
        return wrapper && zvbrIsGlobalReport(*wrapper) && zvbrIsActiveForCurrentUser(*wrapper);
    });
    m_reportViewController->setReportWrappers(*wrappers);
    // The viewer goes into the container before the initial load, so the report is loaded into a
    // view that is already placed.
    m_reportContainerView->setContentViewController(m_reportViewController);
    m_reportViewController->loadCurrentReportWithInitialAction();
}
