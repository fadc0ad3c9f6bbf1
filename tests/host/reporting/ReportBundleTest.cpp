/*
 * Tests for opening a report bundle, which is a folder with an Info.plist, through
 * MCReportWrapper::reportWrapperWithURL. Each test writes bundles into a temporary folder with
 * makeBundle, then either checks the names, actions and info read back from the wrapper, or checks
 * that a folder with no info file and a plain file are both refused with an error message.
 */
#include "MCReportWrapper.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates the folder name under dir and writes info into it as Info.plist. A failed write counts
// as a non-fatal test failure, and the path is returned either way so the caller's checks still
// run.
QString makeBundle(const QTemporaryDir &dir, const QString &name, const QVariantMap &info)
{
    const QString path = QDir(dir.path()).filePath(name);
    QDir().mkpath(path);
    EXPECT_TRUE(PropertyList::writeFile(info, QDir(path).filePath(QStringLiteral("Info.plist"))));
    return path;
}

} // namespace

TEST(ReportBundle, NamesComeFromTheInfoDictionaryOrTheFolder)
{
    QTemporaryDir dir;
    // This info holds only an order. The names must come from the folder with its extension
    // dropped, and the actions must fall back to index and to the action name plus .html.
    const QString plain = makeBundle(dir, QStringLiteral("Aged Debtors.zvwreport"), {{"order", 3}});
    QString error;
    auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(plain), 0, &error);
    ASSERT_TRUE(wrapper) << error.toStdString();
    EXPECT_EQ(wrapper->displayName(), QStringLiteral("Aged Debtors"));
    // The name stands as a URL host, which is lower case and has no spaces.
    EXPECT_EQ(wrapper->uniqueURLName(), QStringLiteral("aged-debtors"));
    EXPECT_EQ(wrapper->webViewInitialAction(), QStringLiteral("index"));
    EXPECT_EQ(wrapper->webViewFilenameForAction(QStringLiteral("detail")), QStringLiteral("detail.html"));
    EXPECT_EQ(wrapper->infoDictionary().value(QStringLiteral("order")).toLongLong(), 3);

    // Here the info names everything, and a given UniqueURLName still comes back in lower case.
    const QString named = makeBundle(
        dir, QStringLiteral("x.zvwreport"),
        {{"UniqueURLName", "RetainerSummary"}, {"DisplayName", "Retainer summary"}, {"InitialAction", "main"},
         {"Actions", QVariantMap {{"main", "page.html"}}}});
    wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(named), 0, &error);
    ASSERT_TRUE(wrapper) << error.toStdString();
    EXPECT_EQ(wrapper->uniqueURLName(), QStringLiteral("retainersummary"));
    EXPECT_EQ(wrapper->displayName(), QStringLiteral("Retainer summary"));
    EXPECT_EQ(wrapper->webViewFilenameForAction(QStringLiteral("main")), QStringLiteral("page.html"));
}

TEST(ReportBundle, AFolderWithoutAReadableInfoOrAPlainFileIsRefused)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("empty.zvwreport"));
    QFile file(QDir(dir.path()).filePath(QStringLiteral("file.zvwreport")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString &name : {QStringLiteral("empty.zvwreport"), QStringLiteral("file.zvwreport")}) {
        QString error;
        EXPECT_FALSE(MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(QDir(dir.path()).filePath(name)), 0,
                                                           &error));
        EXPECT_FALSE(error.isEmpty()) << name.toStdString();
    }
}
