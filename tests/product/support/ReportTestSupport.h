#pragma once

#include "MCReportWrapper.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace ReportTest {

// Writes a report page bundle "<folder>/<name>.zvwreport": its Info.plist and its page
// templates (file name -> text). Returns the bundle's path.
inline QString writeReportBundle(const QString &folder, const QString &name, const QVariantMap &info,
                                 const QHash<QString, QString> &pages)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".zvwreport"));
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    QString error;
    EXPECT_TRUE(PropertyList::writeFile(info, QDir(path).filePath(QStringLiteral("Info.plist")), &error))
        << error.toStdString();
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        QFile file(QDir(path).filePath(it.key()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << it.key().toStdString();
        file.write(it.value().toUtf8());
    }
    return path;
}

// The bundle opened as the report finder opens it (its original path set).
inline std::shared_ptr<MCReportWrapper> openReportBundle(const QString &path)
{
    QString error;
    auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0, &error);
    EXPECT_TRUE(wrapper) << error.toStdString();
    if (wrapper)
        wrapper->setOriginalPath(path);
    return wrapper;
}

} // namespace ReportTest
