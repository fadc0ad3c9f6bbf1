#pragma once

#include "MCReportWrapper.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Finds report templates: every "*.html" file of its folders (a file whose name starts
// with "_" is a partial, not a template). The folders are searched in order: those the
// plug-ins register (their bundles' templates) first, then the user's own templates
// folder. A template that cannot be read is skipped with one log line.
class MCReportLocator
{
public:
    static MCReportLocator &sharedReportLocator();

    // "<GenericDataLocation>/vendamo/Templates": where a user keeps their own templates.
    static QString userTemplatesFolder();
    // The reporting framework's "Web" folder: the files report pages share (tables.js, the
    // sorting of "sortable" tables). Laid out on disk once per process, so pages load them
    // by file address; empty when that fails (logged).
    static QString webResourcesFolder();

    // Added once, in order; the user's folder always comes last.
    void addTemplateFolder(const QString &folder);
    void removeTemplateFolder(const QString &folder);
    // Tests replace the user's folder; an empty path leaves it out.
    void setUserTemplatesFolder(const QString &folder);
    QStringList templateFolders() const;
    // The user's folder in use (empty when left out).
    QString currentUserTemplatesFolder() const { return m_userFolder.value_or(userTemplatesFolder()); }

    // Fresh wrappers, folder by folder, each folder's files by name.
    QList<MCReportWrapperPtr> allReportWrappers() const;
    // Those with every one of the behaviours and the type identifier.
    QList<MCReportWrapperPtr> reportWrappersMatchingBehaviors(const QStringList &behaviors,
                                                              const QString &typeIdentifier) const;
    // A partial "<name>" is the file "_<name>.html": first beside the template, then in
    // the locator's folders.
    std::optional<QString> partialNamed(const QString &name, const QString &firstFolder = QString()) const;
    // The partial "<name>" ("_<name>.html") from the first of `folders` that has it; nullopt
    // when none has it or the name is a path.
    static std::optional<QString> partialInFolders(const QString &name, const QStringList &folders);

private:
    QStringList m_folders;
    std::optional<QString> m_userFolder;
};
