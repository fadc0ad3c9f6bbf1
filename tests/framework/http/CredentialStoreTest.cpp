/*
 * Tests the file-backed CredentialStore and the two OAuth credential types that save themselves
 * through it or through MCUserDefaults. Each test installs a fresh store in a temporary folder or
 * opens a test database, so tests share no state. The item tests drive the store's status codes
 * directly. The token tests go through the static store, retrieve and delete helpers and compare
 * archives against freshly built samples. The last test checks that refused database writes report
 * failure and leave earlier data untouched.
 */
#include "CredentialStore.h"
#include "ZVBRAFOAuth1Token.h"
#include "ZVBRAFOAuthCredential.h"

#include "DLPObjectContext.h"
#include "HttpTestSupport.h"
#include "MCUserDefaults.h"
#include "RefusingStore.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginBundle.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A credential store in a temporary folder, installed while it lives.
class TemporaryCredentialStore
{
public:
    // Members are built in declaration order: dir before store, so the file path exists in time,
    // then m_previous captures the default store that setDefaultStore replaced.
    TemporaryCredentialStore()
        : store(dir.filePath("credentials.json"))
        , m_previous(CredentialStore::setDefaultStore(&store))
    {}
    // The body runs before the members are destroyed, so the earlier default is back in place
    // before this store and its folder go away.
    ~TemporaryCredentialStore() { CredentialStore::setDefaultStore(m_previous); }

    QTemporaryDir dir;
    CredentialStore store;

private:
    CredentialStore *m_previous;
};

// Points the plug-in at the test bundle and attaches the given database context, so the
// MCUserDefaults helpers have a database to write to.
class SignedInPlugin : public ZVBRPlugin
{
public:
    explicit SignedInPlugin(DLPObjectContext *context)
    {
        zvbrSetPluginBundlePath(TestSupport::pluginBundlePath());
        setObjectContext(context);
    }
    QString connectorMapForeignAppName() const override { return QStringLiteral("ZVBR"); }
};

ZVBRAFOAuth1Token sampleToken()
{
    // A fixed UTC expiry keeps every call's archive identical, so a retrieved token can be
    // compared with a fresh sample.
    ZVBRAFOAuth1Token token("key", "secret", "session", QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC), true);
    token.setVerifier("v");
    token.setUserInfo({{"user", "ann"}});
    return token;
}

ZVBRAFOAuthCredential sampleCredential()
{
    ZVBRAFOAuthCredential credential("access", "bearer");
    credential.setRefreshToken("refresh", QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC));
    return credential;
}

} // namespace

TEST(CredentialStore, ItemsRoundTripAndOnlyTheOwnerMayReadThem)
{
    TemporaryCredentialStore temporary;
    CredentialStore &store = temporary.store;
    QByteArray data;
    EXPECT_EQ(store.copyItem("svc", "acct", &data), CredentialStore::StatusItemNotFound);
    EXPECT_EQ(store.addItem("svc", "acct", "one", CredentialStore::AccessibleWhenUnlocked), CredentialStore::StatusSuccess);
    // Adding an existing service and account pair is refused rather than overwriting it;
    // updateItem is the way to replace the data.
    EXPECT_EQ(store.addItem("svc", "acct", "two"), CredentialStore::StatusDuplicateItem);
    EXPECT_EQ(store.updateItem("svc", "acct", "two"), CredentialStore::StatusSuccess);
    // The service holds a slash and the account holds dot and equals characters, and the data
    // holds a NUL and a 0xFF byte, so this item checks that such names and binary data come back
    // unchanged.
    EXPECT_EQ(store.addItem("svc/other", "a.b=c", QByteArray("\0\xFF", 2)), CredentialStore::StatusSuccess);
    EXPECT_EQ(store.copyItem("svc", "acct", &data), CredentialStore::StatusSuccess);
    EXPECT_EQ(data, "two");
    EXPECT_EQ(store.accessibility("svc", "acct"), CredentialStore::AccessibleWhenUnlocked);
    EXPECT_EQ(CredentialStore(store.path()).copyItem("svc/other", "a.b=c", &data), CredentialStore::StatusSuccess)
        << "a second store on the same file sees the items";
    EXPECT_EQ(data, QByteArray("\0\xFF", 2));
    // The file must grant no read permission to group or others.
    EXPECT_EQ(QFile(store.path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(store.deleteItem("svc", "acct"), CredentialStore::StatusSuccess);
    EXPECT_EQ(store.deleteItem("svc", "acct"), CredentialStore::StatusItemNotFound);
    // Once the item is deleted, updating reports not found instead of creating it again.
    EXPECT_EQ(store.updateItem("svc", "acct", "x"), CredentialStore::StatusItemNotFound);
}

TEST(CredentialStore, AnUnreadableFileIsNeverOverwritten)
{
    TemporaryCredentialStore temporary;
    QFile file(temporary.store.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();
    // The file cannot be parsed, so the add fails with an I/O error rather than replacing its
    // contents with a new document.
    EXPECT_EQ(temporary.store.addItem("svc", "acct", "x"), CredentialStore::StatusIOError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not json");
}

TEST(CredentialStore, TokensAndCredentialsRoundTrip)
{
    TemporaryCredentialStore temporary;
    ASSERT_TRUE(ZVBRAFOAuth1Token::storeCredential(sampleToken(), "shop"));
    // Storing under an identifier that already exists must succeed by updating the item.
    ASSERT_TRUE(ZVBRAFOAuth1Token::storeCredential(sampleToken(), "shop")) << "a second store updates";
    const auto token = ZVBRAFOAuth1Token::retrieveCredentialWithIdentifier("shop");
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->archive(), sampleToken().archive());

    ASSERT_TRUE(ZVBRAFOAuthCredential::storeCredential(sampleCredential(), "shop"));
    const auto credential = ZVBRAFOAuthCredential::retrieveCredentialWithIdentifier("shop");
    ASSERT_TRUE(credential.has_value());
    EXPECT_EQ(credential->archive(), sampleCredential().archive());
    // Both kinds were stored under the same identifier, yet the OAuth1 token survives storing the
    // OAuth2 credential.
    EXPECT_TRUE(ZVBRAFOAuth1Token::retrieveCredentialWithIdentifier("shop").has_value())
        << "the two kinds are kept apart by service";

    EXPECT_TRUE(ZVBRAFOAuthCredential::storeCredential(std::nullopt, "shop")) << "storing none deletes";
    // The capture starts only here, so the count below sees just the lines logged by the failed
    // retrieval.
    TestSupport::CapturedLog log;
    EXPECT_FALSE(ZVBRAFOAuthCredential::retrieveCredentialWithIdentifier("shop").has_value());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.first().endsWith("Unable to fetch credential with identifier \"shop\" (Error -25300)"));
    // Deleting a missing credential returns false and adds a log line, while the OAuth1 token
    // under the same identifier still deletes.
    EXPECT_FALSE(ZVBRAFOAuthCredential::deleteCredentialWithIdentifier("shop"));
    EXPECT_TRUE(log.lines.last().endsWith("Unable to delete credential with identifier \"shop\" (Error -25300)"));
    EXPECT_TRUE(ZVBRAFOAuth1Token::deleteCredentialWithIdentifier("shop"));
}

TEST(CredentialStore, TokensAndCredentialsInTheDatabaseDefaults)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    // Holds the log lines the plug-in writes while it starts up, so they do not count against
    // anything.
    TestSupport::CapturedLog startUpLines; // the plug-in's own start-up complaints
    SignedInPlugin plugin(&db.context());

    ASSERT_TRUE(ZVBRAFOAuth1Token::storeCredentialToMCUserDefaults(sampleToken(), "shop.oauth1"));
    ASSERT_TRUE(ZVBRAFOAuthCredential::storeCredentialToMCUserDefaults(sampleCredential(), "shop.oauth2"));
    // Each helper registers its key when it stores; the two kinds register different attributes.
    EXPECT_EQ(MCUserDefaults::registrationForKey("shop.oauth1").value("Scope"), "Host");
    EXPECT_EQ(MCUserDefaults::registrationForKey("shop.oauth2").value("StorageType"), "Database");

    auto other = db.openAnotherContext();
    // openAnotherContext may give nothing, and then the cross-connection check is skipped.
    if (other) {
        EXPECT_FALSE(other->userDefaults().dataForKey("shop.oauth1").isEmpty()) << "stored in the database";
    }
    const auto token = ZVBRAFOAuth1Token::retrieveCredentialWithIdentifierFromMCUserDefaults("shop.oauth1");
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->archive(), sampleToken().archive());
    const auto credential = ZVBRAFOAuthCredential::retrieveCredentialWithIdentifierFromMCUserDefaults("shop.oauth2");
    ASSERT_TRUE(credential.has_value());
    EXPECT_EQ(credential->archive(), sampleCredential().archive());

    EXPECT_TRUE(ZVBRAFOAuth1Token::deleteCredentialWithIdentifierFromMCUserDefaults("shop.oauth1"));
    EXPECT_TRUE(ZVBRAFOAuthCredential::deleteCredentialWithIdentifierFromMCUserDefaults("shop.oauth2"));
    EXPECT_FALSE(ZVBRAFOAuth1Token::retrieveCredentialWithIdentifierFromMCUserDefaults("shop.oauth1").has_value());
    EXPECT_FALSE(ZVBRAFOAuthCredential::retrieveCredentialWithIdentifierFromMCUserDefaults("shop.oauth2").has_value());
}

// Tokens kept in the database while it refuses writes: the caller hears of it, and what is
// stored stays whole, as another connection and this program read it.
TEST(CredentialStore, TokensTheDatabaseRefusesLeaveWhatIsStoredWhole)
{
    // File storage lets a second connection read what this one committed.
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    TestSupport::CapturedLog startUpLines;
    SignedInPlugin plugin(&db.context());
    ASSERT_TRUE(ZVBRAFOAuth1Token::storeCredentialToMCUserDefaults(sampleToken(), "shop.oauth1"));
    const auto storedByAnother = [&db](const char *key) {
        auto other = db.openAnotherContext();
        // With no second connection the lambda returns a non-empty marker, so the emptiness and
        // equality checks below fail instead of passing silently.
        return other ? other->userDefaults().dataForKey(QString::fromLatin1(key))
                     : QByteArray("<no connection>");
    };
    const QByteArray token = storedByAnother("shop.oauth1");
    ASSERT_FALSE(token.isEmpty());
    {
        // Writes are refused only while this object lives; the assertion prints why refusal could
        // not be set up.
        RefusingStore refusing(db.context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        EXPECT_FALSE(ZVBRAFOAuthCredential::storeCredentialToMCUserDefaults(sampleCredential(),
                                                                            "shop.oauth2"));
        EXPECT_FALSE(
            ZVBRAFOAuth1Token::deleteCredentialWithIdentifierFromMCUserDefaults("shop.oauth1"));
        // Storing none is a delete, so it must fail in the same way as the explicit delete above.
        EXPECT_FALSE(
            ZVBRAFOAuth1Token::storeCredentialToMCUserDefaults(std::nullopt, "shop.oauth1"));
    }
    EXPECT_TRUE(storedByAnother("shop.oauth2").isEmpty());
    // The refused delete left the original bytes in place, byte for byte, as seen by another
    // connection.
    EXPECT_EQ(storedByAnother("shop.oauth1"), token);
    EXPECT_FALSE(
        ZVBRAFOAuthCredential::retrieveCredentialWithIdentifierFromMCUserDefaults("shop.oauth2")
            .has_value());
    const auto kept
        = ZVBRAFOAuth1Token::retrieveCredentialWithIdentifierFromMCUserDefaults("shop.oauth1");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->archive(), sampleToken().archive());

    // With the database writable again, they are stored.
    EXPECT_TRUE(
        ZVBRAFOAuthCredential::storeCredentialToMCUserDefaults(sampleCredential(), "shop.oauth2"));
    // Once the refusing scope has ended, the same store and delete calls succeed and another
    // connection sees the results.
    EXPECT_FALSE(storedByAnother("shop.oauth2").isEmpty());
    EXPECT_TRUE(ZVBRAFOAuth1Token::deleteCredentialWithIdentifierFromMCUserDefaults("shop.oauth1"));
    EXPECT_TRUE(storedByAnother("shop.oauth1").isEmpty());
}
