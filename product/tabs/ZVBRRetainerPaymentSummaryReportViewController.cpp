/*
 * Shows the report pages for one retainer inside a wrapped report view controller. loadView embeds
 * that controller's view with no margins. viewDidLoad gives it the report wrappers found for the
 * retainer entity, the retainer as the selected object and a JavaScript bridge on its web view,
 * then loads the current report. reportWrappersForEntityName walks the plugin's report folders
 * breadth-first. It keeps the .zvwreport entries whose class type matches, points them at the
 * built-in shared resources and sorts them by their order value.
 */
#include "ZVBRRetainerPaymentSummaryReportViewController.h"

#include "KeyValueCoding.h"
#include "Logging.h"
#include "MCReportWrapper.h"
#include "ZVBRJSReportBridge.h"
#include "ZVBRPlugin.h"
#include "ZVBRReportViewController.h"
#include "ZVBRRetainerPayment.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QVBoxLayout>
#include <algorithm>

std::shared_ptr<ZVBRRetainerPaymentSummaryReportViewController>
ZVBRRetainerPaymentSummaryReportViewController::initForRetainerPayment(
    const std::shared_ptr<ZVBRRetainerPayment> &retainerPayment)
{
    return std::make_shared<ZVBRRetainerPaymentSummaryReportViewController>(retainerPayment);
}

ZVBRRetainerPaymentSummaryReportViewController::ZVBRRetainerPaymentSummaryReportViewController(
    std::shared_ptr<ZVBRRetainerPayment> retainerPayment)
    : m_retainerPayment(std::move(retainerPayment)),
      m_reportViewController(std::make_shared<ZVBRReportViewController>())
{ }

ZVBRRetainerPaymentSummaryReportViewController::~ZVBRRetainerPaymentSummaryReportViewController() = default;

WebView *ZVBRRetainerPaymentSummaryReportViewController::webView() const
{
    return m_reportViewController->webView();
}

void ZVBRRetainerPaymentSummaryReportViewController::loadView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_reportViewController->view());
    setView(view);
}

void ZVBRRetainerPaymentSummaryReportViewController::viewDidLoad()
{
    m_reportViewController->setShowObjectMode(2);
    m_reportViewController->setReportWrappers(reportWrappersForEntityName(QString::fromLatin1(RetainerPaymentEntityName)));
    QVariantList selected;
    // Without a retainer the report gets an empty selection rather than a null entry.
    if (m_retainerPayment)
        selected << KVC::wrap(m_retainerPayment);
    m_reportViewController->setSelectedObjects(selected);
    m_jsBridge = std::make_unique<ZVBRJSReportBridge>(webView(), m_reportViewController.get());
    m_reportViewController->loadCurrentReportWithInitialAction();
}

QList<std::shared_ptr<MCReportWrapper>>
ZVBRRetainerPaymentSummaryReportViewController::reportWrappersForEntityName(const QString &entityName)
{
    const ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    // With no plugin there are no reports, and an empty list is returned.
    if (!plugin)
        return {};
    const QUrl shared = plugin->builtInReportsSharedResourcesURL();
    // The shared-resources location is passed on twice: once as a cleaned local path and once as
    // an encoded file URL.
    const QString sharedPath = shared.isEmpty() ? QString() : QDir::cleanPath(shared.toLocalFile());
    QString sharedURL;
    if (!sharedPath.isEmpty()) {
        sharedURL = QUrl::fromLocalFile(sharedPath + QLatin1Char('/')).toString(QUrl::FullyEncoded);
        sharedURL.chop(1);
    }
    QList<std::shared_ptr<MCReportWrapper>> found;
    for (const QUrl &folder : plugin->reportSearchFolderURLs()) {
        const QString folderPath = folder.toLocalFile();
        // Folders that are not local, or that do not exist, are skipped without a log entry.
        if (folderPath.isEmpty() || !QFileInfo::exists(folderPath))
            continue;
        // Hidden entries are skipped; a page bundle is taken whole, not searched through.
        QStringList pending {folderPath};
        // The walk is breadth-first over a queue of folders, and each folder's entries come back
        // sorted by name.
        while (!pending.isEmpty()) {
            const QDir dir(pending.takeFirst());
            const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
            // An unreadable folder is only logged; its entry list is empty and the walk goes on.
            if (!dir.isReadable())
                HLOG(QStringLiteral("error = could not read %1").arg(dir.path()));
            for (const QFileInfo &entry : entries) {
                // A .zvwreport entry is treated as a report whether it is a file or a folder; any
                // other folder is queued for searching.
                if (entry.suffix() == QLatin1String("zvwreport")) {
                    QString error;
                    auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(entry.filePath()), 0, &error);
                    // A single report that fails to open ends the whole search with an empty list,
                    // dropping the reports already found.
                    if (!wrapper) {
                        HLOG(QStringLiteral("could not open the report %1: %2").arg(entry.filePath(), error));
                        return {};
                    }
                    QVariantMap info = wrapper->infoDictionary();
                    // Reports for other entities are dropped after they have been opened.
                    if (info.value(QStringLiteral("classTypeName")).toString() != entityName)
                        continue;
                    wrapper->setOriginalPath(entry.filePath());
                    // Without a shared path, the info keeps whatever shared-resource keys it
                    // already had.
                    if (!sharedPath.isEmpty()) {
                        info.insert(QStringLiteral("sharedResourcesPath"), sharedPath);
                        info.insert(QStringLiteral("sharedResourcesURL"), sharedURL);
                    }
                    // The changes were made to the local map, so they are written back to the
                    // wrapper.
                    wrapper->setInfoDictionary(info);
                    found.append(wrapper);
                } else if (entry.isDir()) {
                    pending.append(entry.filePath());
                }
            }
        }
    }
    // This runs over the reports from all folders together, before sorting.
    MCReportWrapper::makeUniqueURLNamesDistinct(found);
    // By "order"; reports without one first.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        const QVariant left = a->infoDictionary().value(QStringLiteral("order"));
        const QVariant right = b->infoDictionary().value(QStringLiteral("order"));
        // If either side lacks an order, a report without one comes before a report with one, and
        // two reports without one keep their found order; for example, orders none, 2, 1 end up as
        // none, 1, 2.
        if (!left.isValid() || !right.isValid())
            return !left.isValid() && right.isValid();
        return left.toDouble() < right.toDouble();
    });
    return found;
}
