#pragma once

#include "MCReportLayout.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>

// One report template: an HTML file whose head holds its description as JSON in
// <script type="application/x-report-info"> (see host/README.md). Made afresh by the
// locator for each listing, so changes to its layout (the pre-extraction script) stay
// with this wrapper.
class MCReportWrapper
{
public:
    static constexpr const char *OnePrintBehavior = "MCReportOnePrintBehavior";

    // nullptr (error set) when the file cannot be read or its description is missing or
    // not a JSON object.
    static std::shared_ptr<MCReportWrapper> reportWrapperWithContentsOfFile(const QString &path,
                                                                            QString *error = nullptr);
    static std::shared_ptr<MCReportWrapper> reportWrapperWithString(const QString &html,
                                                                    const QString &path = QString(),
                                                                    QString *error = nullptr);

    // A report page bundle: a folder "<name>.zvwreport" holding "Info.plist" (an XML
    // property list; its whole dictionary is the info dictionary) and HTML page templates.
    // Info keys read here: "UniqueURLName" (else the folder's base name, lower-cased, every
    // character but letters, digits and "-" made "-": the name stands as a URL host),
    // "DisplayName" (else the folder's base name), "InitialAction" (else "index") and
    // "Actions" (action -> file name; else "<action>.html"). nullptr (error set) when the
    // folder or its Info.plist cannot be read. Options are reserved (pass 0).
    static std::shared_ptr<MCReportWrapper> reportWrapperWithURL(const QUrl &folder, int options,
                                                                 QString *error = nullptr);

    // "DisplayName", else the file's base name.
    QString displayName() const { return m_displayName; }
    // "TypeIdentifier" (the entity the template reports on, e.g. "Estimate").
    QString typeIdentifier() const { return m_typeIdentifier; }
    // "Behaviors".
    QStringList behaviors() const { return m_behaviors; }
    // "Info": free keys the plug-in reads ("ZVBRDocumentType", "ZVBRAvailableTemplateOptions").
    QVariantMap infoDictionary() const { return m_info; }
    void setInfoDictionary(const QVariantMap &info) { m_info = info; }
    // Page bundles: the folder the bundle was opened from (set by whoever found it).
    QString originalPath() const { return m_originalPath; }
    void setOriginalPath(const QString &path) { m_originalPath = path; }
    // Page bundles: the name that stands for the report in page addresses and settings.
    QString uniqueURLName() const { return m_uniqueURLName; }
    // Set by a finder that meets two bundles whose names give one address.
    void setUniqueURLName(const QString &name) { m_uniqueURLName = name; }
    // The address name of a bundle named `name`: lower case, spaces and signs as "-", a name
    // in another script in its IDNA form.
    static QString uniqueURLNameFor(const QString &name);
    // Gives each bundle of the list its own address name: a bundle whose name another one
    // earlier in the list already has gets "-2", "-3"... (a page copied to a second folder).
    static void makeUniqueURLNamesDistinct(const QList<std::shared_ptr<MCReportWrapper>> &wrappers);
    // Page bundles: the page shown when an address names no action.
    QString webViewInitialAction() const { return m_initialAction; }
    // Page bundles: the template file (relative to the folder) of an action.
    QString webViewFilenameForAction(const QString &action) const;
    // The whole description.
    QVariantMap description() const { return m_description; }
    QString path() const { return m_path; }
    // The folder partials and images are looked up in first.
    QString folder() const;

    MCReportLayout *reportLayout() { return &m_layout; }
    const MCReportLayout *reportLayout() const { return &m_layout; }

private:
    MCReportWrapper() = default;

    QString m_path;
    QString m_originalPath;
    QString m_uniqueURLName;
    QString m_initialAction;
    QString m_displayName;
    QString m_typeIdentifier;
    QStringList m_behaviors;
    QVariantMap m_info;
    QVariantMap m_description;
    MCReportLayout m_layout;
};

using MCReportWrapperPtr = std::shared_ptr<MCReportWrapper>;
