#pragma once

#include "MCReportLayout.h"

#include <QString>
#include <QStringList>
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

    // "DisplayName", else the file's base name.
    QString displayName() const { return m_displayName; }
    // "TypeIdentifier" (the entity the template reports on, e.g. "Estimate").
    QString typeIdentifier() const { return m_typeIdentifier; }
    // "Behaviors".
    QStringList behaviors() const { return m_behaviors; }
    // "Info": free keys the plug-in reads ("ZVBRDocumentType", "ZVBRAvailableTemplateOptions").
    QVariantMap infoDictionary() const { return m_info; }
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
    QString m_displayName;
    QString m_typeIdentifier;
    QStringList m_behaviors;
    QVariantMap m_info;
    QVariantMap m_description;
    MCReportLayout m_layout;
};

using MCReportWrapperPtr = std::shared_ptr<MCReportWrapper>;
