#include "HostFixture.h"

#include "DLDocument.h"
#include "HostAppTestSupport.h"

void HostFixture::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    startHost();
}

void HostFixture::startHost()
{
    host.reset();
    processEvents();
    HostApplication::Options options;
    options.loadPlugins = false;
    options.defaultDatabasePath = databasePath();
    host = std::make_unique<HostApplication>(options);
    host->start();
    processEvents();
}

void HostFixture::TearDown()
{
    host.reset();
    processEvents();
}

QString HostFixture::databasePath() const
{
    return folder.filePath(QStringLiteral("vendamo.sqlite"));
}

void HostFixture::signIn()
{
    DLLoginController *login = host->loginController();
    ASSERT_NE(login, nullptr);
    ASSERT_FALSE(login->users().isEmpty()) << login->errorText().toStdString();
    ASSERT_TRUE(login->signIn()) << login->errorText().toStdString();
    processEvents();
    ASSERT_NE(host->document(), nullptr);
}
