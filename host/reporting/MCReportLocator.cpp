/*
 * Keeps an ordered list of template folders, with the user's own folder added last, and builds
 * report wrappers from the templates found in them. allReportWrappers reads every template afresh
 * on each call and expands its partials, looking in the template's own folder first and then in
 * every locator folder. reportWrappersMatchingBehaviors filters that list. The shared web folder
 * is copied once per process out of the compiled-in resources into a temporary folder.
 */
#include "MCReportLocator.h"

#include "Logging.h"
#include "MiscMergeTemplate.h"
#include "SafeSave.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

MCReportLocator &MCReportLocator::sharedReportLocator()
{
    // One locator for the process; the plug-ins build its folder list by registering their
    // folders.
    static MCReportLocator locator;
    return locator;
}

QString MCReportLocator::webResourcesFolder()
{
    // Compiled into the host, so every program and test finds them wherever it runs; the
    // copy goes with the process.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto made = std::make_unique<QTemporaryDir>();
        if (!made->isValid()) {
            HLOG(QStringLiteral("The report pages' shared files cannot be laid out: %1").arg(made->errorString()));
            return std::unique_ptr<QTemporaryDir>();
        }
        const QString source = QStringLiteral(":/vendamo/reporting/Web");
        for (QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            // Keeps each file's subfolder: a resource at "js/x.js" under the root lands at
            // "Web/js/x.js".
            const QString target = made->filePath(QStringLiteral("Web/") + QDir(source).relativeFilePath(path));
            QDir().mkpath(QFileInfo(target).path());
            QFile file(path);
            QString why = file.errorString();
            if (!file.open(QIODevice::ReadOnly) || !SafeSave::writeFile(target, file.readAll(), &why))
                HLOG(QStringLiteral("The report pages' shared file \"%1\" cannot be laid out: %2").arg(target, why));
        }
        return made;
    }();
    // Empty when the temporary folder could not be made, so callers get no folder at all.
    return folder ? folder->filePath(QStringLiteral("Web")) : QString();
}

QString MCReportLocator::userTemplatesFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("vendamo/Templates"));
}

void MCReportLocator::addTemplateFolder(const QString &folder)
{
    // Stored as an absolute path, so "t" and "./t" from the same current folder are one entry.
    // Removal matches however the folder was spelled.
    const QString path = QDir(folder).absolutePath();
    if (!m_folders.contains(path))
        m_folders.append(path);
}

void MCReportLocator::removeTemplateFolder(const QString &folder)
{
    m_folders.removeAll(QDir(folder).absolutePath());
}

void MCReportLocator::setUserTemplatesFolder(const QString &folder)
{
    m_userFolder = folder;
}

QStringList MCReportLocator::templateFolders() const
{
    QStringList folders = m_folders;
    // The user's folder is appended only here, so it stays last however many folders are added
    // later. It is left out when a plug-in already registered the same folder.
    const QString user = currentUserTemplatesFolder();
    if (!user.isEmpty() && !folders.contains(QDir(user).absolutePath()))
        folders.append(QDir(user).absolutePath());
    return folders;
}

QList<MCReportWrapperPtr> MCReportLocator::allReportWrappers() const
{
    QList<MCReportWrapperPtr> wrappers;
    // Folder order is kept, so a template in a registered folder comes before one in the user's
    // folder; within a folder, files sort by name.
    for (const QString &folder : templateFolders()) {
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            // "_name.html" files are partials: templates include them, but they are not listed
            // themselves.
            if (file.startsWith(QLatin1Char('_')))
                continue;
            QString error;
            if (auto wrapper = MCReportWrapper::reportWrapperWithContentsOfFile(dir.filePath(file), &error)) {
                // The layout holds the partials' elements too, so its script reaches them.
                MCReportLayout *layout = wrapper->reportLayout();
                // Each partial is looked up in this template's own folder first, then in every
                // locator folder.
                layout->setHtml(MiscMergeTemplate::expandPartials(layout->html(), [&](const QString &name) {
                    return partialNamed(name, folder);
                }));
                wrappers.append(wrapper);
            }
            else
                HLOG(error);
        }
    }
    return wrappers;
}

QList<MCReportWrapperPtr> MCReportLocator::reportWrappersMatchingBehaviors(const QStringList &behaviors,
                                                                           const QString &typeIdentifier) const
{
    QList<MCReportWrapperPtr> matching;
    for (const auto &wrapper : allReportWrappers()) {
        if (wrapper->typeIdentifier() != typeIdentifier)
            continue;
        // An empty behaviours list matches every wrapper with the type identifier.
        bool all = true;
        for (const QString &behavior : behaviors)
            all = all && wrapper->behaviors().contains(behavior);
        if (all)
            matching.append(wrapper);
    }
    return matching;
}

std::optional<QString> MCReportLocator::partialNamed(const QString &name, const QString &firstFolder) const
{
    // The first folder may come up again later in the list, but only its first appearance is ever
    // read from.
    QStringList folders = templateFolders();
    if (!firstFolder.isEmpty())
        folders.prepend(firstFolder);
    return partialInFolders(name, folders);
}

std::optional<QString> MCReportLocator::partialInFolders(const QString &name, const QStringList &folders)
{
    // A partial is named, never a path.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return std::nullopt;
    for (const QString &folder : folders) {
        // QDir of an empty path is the current folder, so an empty entry is skipped rather than
        // searched.
        if (folder.isEmpty())
            continue;
        QFile file(QDir(folder).filePath(QStringLiteral("_%1.html").arg(name)));
        // The first folder whose file opens wins, and its bytes are read as UTF-8.
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    return std::nullopt;
}
