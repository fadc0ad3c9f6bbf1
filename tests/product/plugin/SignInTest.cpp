#include "ProductTestSupport.h"

#include "DLDocument.h"
#include "DLLoginController.h"
#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "DemoData.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "GWEstimate.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "ZVBRBankAccount.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRTax.h"
#include "TestDatabase.h"
#include "ZVBRFeature.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPluginSession.h"
#include "ZVBRPluginUpdater.h"
#include "ZVBRTimer.h"
#include "ZVKFPluginUpdater.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// Records the plug-in's own lifecycle notifications in the order they are posted.
class LifecycleLog
{
public:
    LifecycleLog()
    {
        for (const char *name : {ZVBRPlugin::UserSignedInNotification, ZVBRPlugin::ReceivedObjectContextNotification,
                                 ZVBRPlugin::UserSignedOffNotification}) {
            NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name),
                                                            [this](const NotificationCenter::Notification &n) {
                                                                events << n.name;
                                                            });
        }
    }
    ~LifecycleLog() { NotificationCenter::defaultCenter().removeObserver(this); }
    QStringList events;
};

class CountingPlugin : public ZVDayliteBidrell
{
public:
    int launches = 0;
    void dayliteHasFinishedLaunching() override
    {
        ++launches;
        ZVDayliteBidrell::dayliteHasFinishedLaunching();
    }
};

class SignInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetHostRegistries();
        ZVBRPlugin::resetSignInState();
        zvbrRegisterClasses(TestSupport::pluginBundlePath());
        // Observing before the plug-in does shows the notifications in the order posted
        // (delivery is synchronous, so a later observer sees nested posts first).
        log = std::make_unique<LifecycleLog>();
        plugin = std::make_unique<CountingPlugin>();
    }
    void TearDown() override
    {
        closeDocument();
        plugin.reset();
        log.reset();
        ZVBRPlugin::resetSignInState();
    }

    // With the demo data when a purpose is given.
    void openDocument(std::optional<DemoData::Purpose> demo = std::nullopt,
                      TestDatabase::Contents contents = TestDatabase::Contents::UserOnly,
                      TestDatabase::Storage storage = TestDatabase::Storage::Memory)
    {
        db = std::make_unique<TestDatabase>(contents, storage);
        if (demo) {
            QString error;
            ASSERT_TRUE(DemoData::populate(db->context(), &error, *demo)) << error.toStdString();
        }
        auto context = std::shared_ptr<DLPObjectContext>(&db->context(), [](DLPObjectContext *) {});
        document = new DLDocument(context, QStringLiteral("test"));
        mainWindow = new DLMainWindowController(document);
        document->addWindowController(mainWindow);
    }
    void closeDocument()
    {
        if (document) {
            document->close();
            delete document;
            document = nullptr;
            mainWindow = nullptr;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db.reset();
    }
    void becomeMain(QObject *controller)
    {
        NotificationCenter::defaultCenter().postNotification(
            QString::fromLatin1(ZVBRPlugin::WindowDidBecomeMainNotification), nullptr,
            {{QStringLiteral("windowController"), QVariant::fromValue(controller)}});
    }

    std::unique_ptr<LifecycleLog> log;
    std::unique_ptr<CountingPlugin> plugin;
    std::unique_ptr<TestDatabase> db;
    DLDocument *document = nullptr;
    DLMainWindowController *mainWindow = nullptr;
    DLLoginController login;
};

const QString kIn = QString::fromLatin1(ZVBRPlugin::UserSignedInNotification);
const QString kContext = QString::fromLatin1(ZVBRPlugin::ReceivedObjectContextNotification);
const QString kOff = QString::fromLatin1(ZVBRPlugin::UserSignedOffNotification);

} // namespace

TEST_F(SignInTest, AMainWindowWithoutAContextSignsNothingIn)
{
    becomeMain(&login);
    becomeMain(nullptr);
    EXPECT_TRUE(log->events.isEmpty());
    EXPECT_FALSE(ZVBRPlugin::signInPosted());
    EXPECT_EQ(plugin->launches, 0);
}

TEST_F(SignInTest, OneSignInPerVisitOfTheLoginWindowAndOneLaunchPerProcess)
{
    becomeMain(&login);
    openDocument();
    becomeMain(mainWindow);
    becomeMain(mainWindow);
    EXPECT_EQ(log->events, (QStringList{kIn, kContext})) << "two main windows, one sign-in";
    EXPECT_EQ(plugin->launches, 1);
    ASSERT_NE(plugin->session(), nullptr);
    EXPECT_EQ(ZVBRPluginSession::sharedPluginSession(), plugin->session());
    EXPECT_EQ(plugin->objectContext(), &db->context());

    becomeMain(&login);
    becomeMain(mainWindow);
    EXPECT_EQ(log->events, (QStringList{kIn, kContext, kIn, kContext})) << "the login window re-arms sign-in";
    EXPECT_EQ(plugin->launches, 1) << "the launch step runs once per process";
}

TEST_F(SignInTest, ClosingTheDocumentSignsOffAndTearsTheSessionDown)
{
    struct Disposable : ZVBRPluginSessionObject
    {
        int *count;
        explicit Disposable(int *c) : count(c) {}
        void dispose() override { ++*count; }
    };
    openDocument();
    becomeMain(mainWindow);
    ASSERT_NE(plugin->session(), nullptr);
    int disposed = 0;
    plugin->session()->registerSessionObject(std::make_shared<Disposable>(&disposed));

    document->close();
    EXPECT_EQ(log->events, (QStringList{kIn, kContext, kOff}));
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(plugin->session(), nullptr);
    EXPECT_EQ(ZVBRPluginSession::sharedPluginSession(), nullptr);
    EXPECT_EQ(plugin->objectContext(), nullptr);

    // A main window without a visit of the login window signs nothing in; the login
    // window re-arms sign-in.
    delete document;
    document = nullptr;
    openDocument();
    becomeMain(mainWindow);
    EXPECT_TRUE(ZVBRPlugin::signInPosted());
    EXPECT_EQ(log->events.count(kIn), 1);
    becomeMain(&login);
    becomeMain(mainWindow);
    EXPECT_EQ(log->events.count(kIn), 2);
    EXPECT_NE(plugin->session(), nullptr);
}

TEST_F(SignInTest, TheFirstSignInStartsTheUpdateCheckWhichRepeatsEvery12Hours)
{
    auto *updater = dynamic_cast<ZVKFPluginUpdater *>(ZVBRPlugin::updater());
    ASSERT_NE(updater, nullptr) << "class registration installs the framework's updater";
    EXPECT_TRUE(plugin->urlForUpdateInformation().isEmpty()) << "a bundle without an address";
    openDocument();
    becomeMain(mainWindow);
    ASSERT_NE(plugin->updateTimer(), nullptr);
    EXPECT_TRUE(plugin->updateTimer()->isValid());
    EXPECT_EQ(plugin->updateTimer()->interval(), 43200 * 1000);
    EXPECT_EQ(updater->runningRequestCount(), 0) << "no address: nothing is fetched";

    // With an address, the launch step hands it to the updater.
    struct RecordingUpdater : ZVBRPluginUpdater
    {
        QList<QUrl> urls;
        void checkForUpdates(ZVBRPlugin &, const QUrl &url) override { urls << url; }
        void checkForUpgrades(ZVBRPlugin &, const QUrl &url) override { urls << url; }
    };
    struct AddressedPlugin : ZVDayliteBidrell
    {
        QUrl urlForUpdateInformation() const override { return QUrl(QStringLiteral("https://example.com/u.json")); }
    };
    auto recording = std::make_shared<RecordingUpdater>();
    closeDocument();
    plugin.reset();
    ZVBRPlugin::resetSignInState();
    ZVBRPlugin::setUpdater(recording);
    {
        AddressedPlugin addressed;
        openDocument();
        becomeMain(mainWindow);
        EXPECT_EQ(recording->urls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/u.json"))});
        closeDocument();
    }
    ZVBRPlugin::setUpdater(nullptr);
    zvbrRegisterClasses(TestSupport::pluginBundlePath());
}

TEST(ZVDayliteBidrellUpdates, TheUpdateAddressComesFromTheBundlesInfo)
{
    const struct
    {
        const char *value;
        const char *url;
    } cases[] = {
        {"https://downloads.example.com/vendamo/update.json", "https://downloads.example.com/vendamo/update.json"},
        {" https://downloads.example.com/u.json ", "https://downloads.example.com/u.json"},
        {"http://downloads.example.com/u.json", ""}, // what it names gets installed: never in the clear
        {"http://127.0.0.1:8080/u.json", "http://127.0.0.1:8080/u.json"},
        {"", ""},
        {"file:///tmp/update.json", ""},
        {"downloads.example.com/u.json", ""},
        {"https://", ""},
    };
    for (const auto &c : cases) {
        const QVariantMap info{{QStringLiteral("ZVKFUpdateInformationURL"), QString::fromLatin1(c.value)}};
        EXPECT_EQ(ZVDayliteBidrell::updateInformationURLFromInfoDictionary(info).toString(), QString::fromLatin1(c.url))
            << c.value;
    }
    EXPECT_TRUE(ZVDayliteBidrell::updateInformationURLFromInfoDictionary({}).isEmpty());
}

TEST_F(SignInTest, RightsAreTakenAtSignIn)
{
    openDocument();
    plugin->setObjectContext(&db->context());
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Costs"))->setActive(true, db->user));
    plugin->setObjectContext(nullptr);
    becomeMain(mainWindow);
    EXPECT_FALSE(plugin->currentUserCanViewCosts());
    EXPECT_FALSE(plugin->currentUserCanEditProducts());
    EXPECT_TRUE(plugin->currentUserCanViewReports());
}

namespace {

// What quoting and invoicing need, as the plug-in reads it: the primary currency and
// another's rate, the default tax, the bank accounts.
struct SettingsSeen
{
    QString primary;
    std::optional<Decimal> usdRate;
    QString defaultTax;
    Decimal defaultTaxRate;
    QStringList bankAccounts;
};

SettingsSeen settingsSeen()
{
    SettingsSeen seen;
    seen.primary = ZVBRCurrency::primaryCurrencyCode();
    seen.usdRate = ZVBRCurrency::rateForCurrencyCode(QStringLiteral("USD"));
    if (const auto tax = ZVBRTax::defaultTax()) {
        seen.defaultTax = tax->name();
        seen.defaultTaxRate = tax->rate();
    }
    for (const auto &account : ZVBRBankAccount::activeBankAccounts())
        seen.bankAccounts << account->name();
    return seen;
}

} // namespace

// The program's demo database can quote, print and invoice straight away: the plug-in's
// first start on it records the business's currency, tax and bank account; later starts
// leave what the users changed alone. Whatever the machine's locale (the C locale has no
// currency of its own).
TEST_F(SignInTest, ADemoDatabaseGetsTheBusinessSettingsOnceAtItsFirstStart)
{
    struct LocaleGuard
    {
        QLocale saved;
        ~LocaleGuard() { QLocale::setDefault(saved); }
    } locale;
    QLocale::setDefault(QLocale::c());
    openDocument(DemoData::Purpose::Showcase);
    becomeMain(mainWindow);
    ASSERT_EQ(plugin->objectContext(), &db->context());

    SettingsSeen seen = settingsSeen();
    EXPECT_EQ(seen.primary, QStringLiteral("AUD"));
    EXPECT_EQ(ZVBRCurrency::rateForCurrencyCode(QStringLiteral("AUD")), Decimal(1));
    ASSERT_TRUE(seen.usdRate);
    EXPECT_TRUE(seen.usdRate->sign() > 0);
    EXPECT_EQ(seen.defaultTax, QStringLiteral("GST"));
    EXPECT_EQ(seen.defaultTaxRate, *Decimal::fromString(QStringLiteral("0.1")));
    EXPECT_EQ(seen.bankAccounts.size(), 1);
    ASSERT_EQ(ZVBRBankAccount::activeBankAccounts().size(), 1);
    const auto account = ZVBRBankAccount::activeBankAccounts().first();
    EXPECT_EQ(account->accountName(), DemoData::businessName());
    EXPECT_FALSE(account->bsbString().isEmpty());
    EXPECT_FALSE(account->accountString().isEmpty());
    // The business printed at the head of documents is the users' own organisation.
    for (const auto &user : db->context().objects<GWUser>(QStringLiteral("User"))) {
        if (!DemoData::userNames().contains(user->name()))
            continue;
        SCOPED_TRACE(user->name().toStdString());
        ASSERT_TRUE(user->contact() && user->contact()->organization());
        EXPECT_EQ(user->contact()->organization()->name(), DemoData::businessName());
        EXPECT_TRUE(user->contact()->organization()->defaultGeoAddress());
    }

    // And the records that show every module: made once, with the first start.
    const qsizetype documents = ZVBRDocument::allDocuments().size();
    EXPECT_GE(documents, 7);

    // The users change their settings; the next start keeps every change, even a removal.
    ASSERT_TRUE(ZVBRTax::exemptTax()->setAsDefaultTax());
    auto changed = ZVBRBankAccount::bankAccountWithID(account->bankAccountID().value());
    changed->setName(QStringLiteral("Cheque account"));
    ASSERT_TRUE(changed->saveChanges());
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    ASSERT_TRUE(usd->setRate(*Decimal::fromString(QStringLiteral("0.7"))));
    ASSERT_TRUE(usd->saveChanges());
    auto euro = ZVBRCurrency::currencyWithCode(QStringLiteral("EUR"));
    euro->setActive(false);
    ASSERT_TRUE(euro->saveChanges());
    const QVariantMap before = [&] {
        QVariantMap values;
        for (const QString &key : db->context().userDefaults().storedKeys())
            values.insert(key, db->context().userDefaults().objectForKey(key));
        return values;
    }();

    becomeMain(&login);
    becomeMain(mainWindow);
    ASSERT_EQ(log->events.count(kIn), 2);
    seen = settingsSeen();
    EXPECT_EQ(seen.defaultTax, QString::fromLatin1(ZVBRTax::ExemptTaxName));
    EXPECT_EQ(seen.bankAccounts, QStringList {QStringLiteral("Cheque account")});
    EXPECT_EQ(seen.usdRate, *Decimal::fromString(QStringLiteral("0.7")));
    // Removed, the euro stays out of use (keeping its last rate for what was priced in it).
    EXPECT_FALSE(ZVBRCurrency::currencyWithCode(QStringLiteral("EUR"))->active());
    EXPECT_FALSE(ZVBRCurrency::currencyWithCode(QStringLiteral("EUR"))->isOfferedForNewAmounts());
    EXPECT_EQ(ZVBRDocument::allDocuments().size(), documents);
    for (const QString &key : db->context().userDefaults().storedKeys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(db->context().userDefaults().objectForKey(key), before.value(key));
    }
}

// A database a test (or a user) fills with the demo data gets the business's settings, but
// none of the sample work the program's own demo shows: it keeps exactly its records.
TEST_F(SignInTest, ADemoDataSetGetsTheSettingsButNoSampleWork)
{
    openDocument(DemoData::Purpose::DataSet);
    const qint64 products = db->context().resultCountForEntityNamed(QStringLiteral("ProductService"));
    becomeMain(mainWindow);
    ASSERT_EQ(plugin->objectContext(), &db->context());
    EXPECT_EQ(ZVBRTax::defaultTax()->name(), QStringLiteral("GST"));
    EXPECT_EQ(ZVBRBankAccount::activeBankAccounts().size(), 1);
    EXPECT_TRUE(ZVBRDocument::allDocuments().isEmpty());
    EXPECT_EQ(db->context().resultCountForEntityNamed(QStringLiteral("ProductService")), products);
    EXPECT_FALSE(plugin->stockControlEnabled()) << "left as a new database has it";
}

// A database not made with the demo data is the users' own: nothing is recorded for them.
TEST_F(SignInTest, AnOrdinaryDatabaseGetsNoDemoSettings)
{
    openDocument();
    becomeMain(mainWindow);
    EXPECT_TRUE(ZVBRBankAccount::allBankAccounts().isEmpty());
    for (const auto &tax : ZVBRTax::allTaxes())
        EXPECT_EQ(tax->name(), QString::fromLatin1(ZVBRTax::ExemptTaxName));
    EXPECT_FALSE(db->context().userDefaults().objectForKey(QString::fromLatin1(ZVBRTax::DefaultTaxIDKey)).isValid());
}

// The repair of a database from an earlier version points each document's send-to contact at
// its party, but passes over a document whose party is not known: an invoice with no billing
// contact of its own and none from a job keeps the person it is sent to, so it stays in that
// person's documents (and balances) for every user of the database.
TEST_F(SignInTest, TheFirstSignInRepairKeepsTheSendToOfADocumentWhosePartyIsUnknown)
{
    openDocument(std::nullopt, TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    becomeMain(mainWindow);
    ASSERT_EQ(plugin->objectContext(), &db->context());
    const auto sentTo = [](DLPObjectContext &context, const std::shared_ptr<GWContact> &person) {
        return context
            .objectsForEntityNamed(QStringLiteral("Estimate"), QStringLiteral("sendToContactID == $id"),
                                   {{QStringLiteral("id"), person->primaryKeyValue()}})
            .size();
    };

    // An invoice as an earlier version left it: sent to the person, with no billing contact in
    // its data and no job to take one from; and the repair not yet run on this database.
    auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setName(QStringLiteral("Old invoice"));
    estimate->setSendTo(db->person);
    ASSERT_TRUE(db->context().saveChanges());
    auto invoice = ZVBRDocument::initWithEstimate(estimate);
    ASSERT_TRUE(invoice);
    invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
    ASSERT_FALSE(invoice->objectData().contains(QStringLiteral("billingContactStringID")));
    MCUserDefaults *defaults = ZVBRLocalHelper::mcUserDefaults();
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->setDictionary({}, QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey)));
    ASSERT_TRUE(db->context().saveChanges());
    const qsizetype before = ZVBRDocument::allDocumentsForContact(db->person).size();
    ASSERT_EQ(before, 2) << "the sample quote and the old invoice";

    becomeMain(&login);
    becomeMain(mainWindow);
    ASSERT_EQ(log->events.count(kIn), 2);
    EXPECT_TRUE(defaults->dictionaryForKey(QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey))
                    .value(QStringLiteral("repairSchemaLinking"))
                    .toBool());
    QString error;
    ASSERT_TRUE(db->context().saveChanges(&error)) << error.toStdString();

    EXPECT_EQ(ZVBRDocument::allDocumentsForContact(db->person).size(), before);
    EXPECT_EQ(estimate->sendTo(), db->person);
    auto other = db->openAnotherContext(&error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_EQ(sentTo(*other, db->person), before) << "read by another user";
}

// The repair is done once per database: the flag that says so is stored with what it repaired,
// never before it, so that a program ended right after the sign-in (before anything else was
// saved) leaves a database that is either repaired or repaired at the next sign-in.
TEST_F(SignInTest, TheFirstSignInRepairIsStoredWithItsFlag)
{
    openDocument(std::nullopt, TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    becomeMain(mainWindow);
    ASSERT_EQ(plugin->objectContext(), &db->context());

    // An invoice as an earlier version left it: billed to the organisation, sent to the person.
    auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setName(QStringLiteral("Old invoice"));
    ASSERT_TRUE(db->context().saveChanges());
    auto invoice = ZVBRDocument::initWithEstimate(estimate);
    ASSERT_TRUE(invoice);
    invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
    invoice->setBillingContact(db->organization);
    estimate->setSendTo(db->person);
    MCUserDefaults *defaults = ZVBRLocalHelper::mcUserDefaults();
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->setDictionary({}, QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey)));
    QString error;
    ASSERT_TRUE(db->context().saveChanges(&error)) << error.toStdString();

    becomeMain(&login);
    becomeMain(mainWindow);
    ASSERT_EQ(log->events.count(kIn), 2);

    // What the database holds now, read as the next program would.
    auto other = db->openAnotherContext(&error);
    ASSERT_TRUE(other) << error.toStdString();
    const bool flagged = other->userDefaults()
                             .dictionaryForKey(QString::fromLatin1(ZVBRLocalHelper::PreferenceDataKey))
                             .value(QString::fromLatin1(ZVBRLocalHelper::RepairSchemaLinkingKey))
                             .toBool();
    auto stored = std::dynamic_pointer_cast<GWEstimate>(
        other->objectForEntityNamed(QStringLiteral("Estimate"), estimate->primaryKeyValue()));
    ASSERT_TRUE(stored);
    const auto sendTo = stored->sendTo();
    const bool repaired = sendTo && sendTo->primaryKeyValue() == db->organization->primaryKeyValue()
        && sendTo->entityName() == db->organization->entityName();
    EXPECT_TRUE(!flagged || repaired) << "the repair is flagged as done but its work is not stored";
    EXPECT_TRUE(flagged) << "the first sign-in repairs the database";
}
