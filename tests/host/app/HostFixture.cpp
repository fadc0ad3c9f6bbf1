#include "HostFixture.h"

#include "DLDocument.h"
#include "DLPObjectContext.h"
#include "DemoData.h"
#include "HostAppTestSupport.h"
#include "TestDatabase.h"

void HostFixture::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    if (TestDatabase::usesPostgres()) {
        // What the program makes for its own file at the first launch, made here on the server.
        m_databaseUrl = TestDatabase::freshStoreUrl(TestDatabase::Storage::File, folder.path());
        QString error;
        auto context = DLPObjectContext::open(m_databaseUrl, &error);
        ASSERT_NE(context, nullptr) << error.toStdString();
        ASSERT_TRUE(DemoData::populate(*context, &error, DemoData::Purpose::Showcase))
            << error.toStdString();
    }
    startHost();
}

void HostFixture::startHost()
{
    host.reset();
    processEvents();
    HostApplication::Options options;
    options.loadPlugins = false;
    if (m_databaseUrl.isEmpty()) {
        options.defaultDatabasePath = databaseLocation();
    } else {
        options.databaseLocation = m_databaseUrl;
        options.defaultDatabasePath = folder.filePath(QStringLiteral("unused.sqlite"));
    }
    host = std::make_unique<HostApplication>(options);
    host->start();
    processEvents();
}

void HostFixture::TearDown()
{
    host.reset();
    processEvents();
}

QString HostFixture::databaseLocation() const
{
    return m_databaseUrl.isEmpty() ? folder.filePath(QStringLiteral("vendamo.sqlite"))
                                   : m_databaseUrl;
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
