#include "MCReportWrapper.h"

#include "Json.h"
#include "PropertyList.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

std::shared_ptr<MCReportWrapper> MCReportWrapper::reportWrapperWithContentsOfFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read the template %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    return reportWrapperWithString(QString::fromUtf8(file.readAll()), path, error);
}

std::shared_ptr<MCReportWrapper> MCReportWrapper::reportWrapperWithString(const QString &html, const QString &path,
                                                                          QString *error)
{
    static const QRegularExpression block(
        QStringLiteral("<script\\s+type\\s*=\\s*\"application/x-report-info\"\\s*>(.*?)</script>\\s*"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    const auto match = block.match(html);
    const QString name = path.isEmpty() ? QStringLiteral("template") : path;
    if (!match.hasMatch()) {
        if (error)
            *error = QStringLiteral("%1 has no report description").arg(name);
        return nullptr;
    }
    const Json::ParseResult parsed = Json::parseText(match.captured(1));
    if (!parsed.ok() || parsed.value.metaType().id() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("The report description of %1 is not a JSON object: %2")
                         .arg(name, parsed.ok() ? QStringLiteral("another value") : parsed.error);
        return nullptr;
    }
    std::shared_ptr<MCReportWrapper> wrapper(new MCReportWrapper());
    wrapper->m_path = path;
    wrapper->m_description = parsed.value.toMap();
    const QVariantMap &d = wrapper->m_description;
    wrapper->m_displayName = d.value(QStringLiteral("DisplayName")).toString();
    if (wrapper->m_displayName.isEmpty())
        wrapper->m_displayName = QFileInfo(path).completeBaseName();
    wrapper->m_typeIdentifier = d.value(QStringLiteral("TypeIdentifier")).toString();
    for (const QVariant &behavior : d.value(QStringLiteral("Behaviors")).toList())
        wrapper->m_behaviors.append(behavior.toString());
    wrapper->m_info = d.value(QStringLiteral("Info")).toMap();
    // The description is no part of what is rendered.
    QString layout = html;
    layout.remove(match.capturedStart(0), match.capturedLength(0));
    wrapper->m_layout.setHtml(layout);
    wrapper->m_layout.setPreExtractionScript(d.value(QStringLiteral("PreExtractionScript")).toString());
    return wrapper;
}

QString MCReportWrapper::folder() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
}

std::shared_ptr<MCReportWrapper> MCReportWrapper::reportWrapperWithURL(const QUrl &folder, int options,
                                                                       QString *error)
{
    Q_UNUSED(options);
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    const QFileInfo info(path);
    if (!info.isDir()) {
        if (error)
            *error = QStringLiteral("The report %1 is not a folder").arg(path);
        return nullptr;
    }
    const QString plistPath = QDir(path).filePath(QStringLiteral("Info.plist"));
    const PropertyList::ReadResult read = PropertyList::readFile(plistPath);
    if (!read.ok() || read.value.metaType().id() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("The report %1 has no readable Info.plist: %2")
                         .arg(path, read.ok() ? QStringLiteral("not a dictionary") : read.error);
        return nullptr;
    }
    std::shared_ptr<MCReportWrapper> wrapper(new MCReportWrapper());
    wrapper->m_path = QDir::cleanPath(info.absoluteFilePath());
    wrapper->m_info = read.value.toMap();
    wrapper->m_description = wrapper->m_info;
    const QString baseName = info.completeBaseName();
    wrapper->m_displayName = wrapper->m_info.value(QStringLiteral("DisplayName")).toString();
    if (wrapper->m_displayName.isEmpty())
        wrapper->m_displayName = baseName;
    QString unique = wrapper->m_info.value(QStringLiteral("UniqueURLName")).toString();
    if (unique.isEmpty())
        unique = baseName;
    // A URL host is case-insensitive and allows few characters.
    unique = unique.toLower();
    for (QChar &c : unique) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            c = QLatin1Char('-');
    }
    wrapper->m_uniqueURLName = unique;
    wrapper->m_initialAction = wrapper->m_info.value(QStringLiteral("InitialAction")).toString();
    if (wrapper->m_initialAction.isEmpty())
        wrapper->m_initialAction = QStringLiteral("index");
    return wrapper;
}

QString MCReportWrapper::webViewFilenameForAction(const QString &action) const
{
    const QString mapped = m_info.value(QStringLiteral("Actions")).toMap().value(action).toString();
    if (!mapped.isEmpty())
        return mapped;
    return action + QStringLiteral(".html");
}
