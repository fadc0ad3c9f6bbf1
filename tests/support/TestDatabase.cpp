/*
 * Builds the database a test runs against: an SQLite file or in-memory store, or, when
 * VENDAMO_TEST_DATABASE_URL names a PostgreSQL server, a database of this process made on first
 * use and dropped by a gtest environment after the last test. A TestDatabase opens a
 * DLPObjectContext on its URL, adds a user with contact and team, optionally a sample set of
 * linked records, and saves them in one step. The built objects stay in public fields for tests to
 * use. openAnotherContext, close and reopen let a test read what was saved through a context other
 * than the one that built it. Failures are reported with ADD_FAILURE rather than thrown.
 */
#include "TestDatabase.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWCategory.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWGeoAddress.h"
#include "GWLineItem.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTeam.h"
#include "GWTimeblock.h"
#include "GWUser.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

QString environmentUrl()
{
    // Trimmed so stray whitespace does not defeat the "postgres" prefix test in usesPostgres;
    // empty when unset, which selects SQLite.
    return qEnvironmentVariable("VENDAMO_TEST_DATABASE_URL").trimmed();
}

// Runs statements on the database of the URL; false (and the database's message) on the
// first that fails.
bool runOnPostgres(const QString &url, const QStringList &statements, QString *error)
{
    // QSqlDatabase keeps connections by name, so this one is registered by openPostgres and
    // removed again before returning.
    const QString name = QStringLiteral("vendamo-test-admin");
    bool ok = true;
    {
        QSqlDatabase db = TestDatabase::openPostgres(url, name);
        if (!db.isOpen()) {
            *error = db.lastError().text();
            ok = false;
        } else {
            QSqlQuery q(db);
            // Quiets server notices, such as those from DROP ... IF EXISTS or CASCADE; its result
            // is not checked.
            q.exec(QStringLiteral("SET client_min_messages = WARNING"));
            for (const QString &sql : statements) {
                // Statements after the first failure are not run.
                if (!q.exec(sql)) {
                    *error = q.lastError().text();
                    ok = false;
                    break;
                }
            }
            db.close();
        }
    }
    // The inner block has already destroyed the QSqlDatabase and QSqlQuery handles; removing the
    // connection while they were alive would leave it in use.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Test processes run at once against one server, so each works in a database of its own,
// made on first use and dropped when its tests end. A server that refuses to make one
// leaves the URL's own database in use.
struct ProcessDatabase
{
    QString url;
    QString madeName; // empty when the URL's own database is used
};

ProcessDatabase &processDatabase()
{
    // A function-local static: the lambda runs once per process, on the first call.
    static ProcessDatabase database = [] {
        ProcessDatabase made;
        const QString base = environmentUrl();
        QUrl u(base);
        // The URL path is "/name"; mid(1) drops the slash, and an empty path falls back to
        // "vendamo".
        QString name = u.path().mid(1);
        if (name.isEmpty())
            name = QStringLiteral("vendamo");
        // For example base name "vendamo" and process id 4321 give "vendamo_p4321".
        name = QStringLiteral("%1_p%2").arg(name).arg(QCoreApplication::applicationPid());
        const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
        QString error;
        // Both statements run against the base URL's database, as a database cannot be dropped or
        // made from a connection to itself; the DROP first clears one left by an earlier process
        // with the same id.
        if (runOnPostgres(base, {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted),
                                 QStringLiteral("CREATE DATABASE %1").arg(quoted)},
                          &error)) {
            u.setPath(QLatin1Char('/') + name);
            made.url = u.toString();
            made.madeName = name;
        } else {
            std::fprintf(stderr, "Using the test database of %s itself (a database of this process "
                                 "could not be made: %s)\n",
                         qPrintable(base), qPrintable(error));
            // madeName stays empty here, so TearDown drops nothing.
            made.url = base;
        }
        return made;
    }();
    return database;
}

// Drops the process's database after the last test.
class DropProcessDatabase : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // Checked first so that a run on SQLite never calls processDatabase, which would make a
        // PostgreSQL database.
        if (!TestDatabase::usesPostgres())
            return;
        const ProcessDatabase &database = processDatabase();
        if (database.madeName.isEmpty())
            return;
        QString error;
        // Connects through the base URL, not the made database, since a connection cannot drop its
        // own database.
        if (!runOnPostgres(environmentUrl(),
                           {QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database.madeName)},
                           &error))
            std::fprintf(stderr, "Could not drop the test database %s: %s\n", qPrintable(database.madeName),
                         qPrintable(error));
    }
};

// Registered during static initialization, so gtest runs TearDown after all tests without the test
// main naming it; gtest owns the environment.
[[maybe_unused]] ::testing::Environment *const dropProcessDatabase =
    ::testing::AddGlobalTestEnvironment(new DropProcessDatabase);

// Empties the PostgreSQL database of the URL.
void resetPostgres(const QString &url)
{
    QString error;
    // Dropping the public schema with CASCADE removes every table and sequence in it; the
    // recreated schema is empty for the store to fill.
    if (!runOnPostgres(url, {QStringLiteral("DROP SCHEMA public CASCADE"), QStringLiteral("CREATE SCHEMA public")},
                       &error))
        ADD_FAILURE() << "Cannot empty the test database " << url.toStdString() << ": " << error.toStdString();
}

QDateTime at(int year, int month, int day, int hour = 9, int minute = 0)
{
    // Dates are in UTC so sample values do not depend on the machine's time zone; the time
    // defaults to 09:00.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

} // namespace

bool TestDatabase::usesPostgres()
{
    const QString url = environmentUrl();
    return url.startsWith(QLatin1String("postgres"));
}

QSqlDatabase TestDatabase::openPostgres(const QString &url, const QString &connectionName)
{
    const QUrl u(url);
    // The open result is not checked here; callers look at isOpen and lastError, and must remove
    // the named connection themselves.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    // Host defaults to localhost and the port is set only when the URL gives one; user name and
    // password are empty when absent.
    db.setHostName(u.host().isEmpty() ? QStringLiteral("localhost") : u.host());
    if (u.port() > 0)
        db.setPort(u.port());
    db.setUserName(u.userName());
    db.setPassword(u.password());
    db.setDatabaseName(u.path().mid(1));
    db.open();
    return db;
}

QString TestDatabase::postgresUrl()
{
    // Empty for SQLite runs.
    return usesPostgres() ? processDatabase().url : QString();
}

QString TestDatabase::freshStoreUrl(Storage storage, const QString &directory)
{
    // With PostgreSQL the storage choice is ignored: every fresh store empties the one database of
    // this process.
    if (usesPostgres()) {
        const QString url = postgresUrl();
        resetPostgres(url);
        return url;
    }
    // The file lives in the temporary directory and goes with it.
    if (storage == Storage::File)
        return QStringLiteral("sqlite:") + directory + QStringLiteral("/host.sqlite");
    return QStringLiteral("sqlite::memory:");
}

TestDatabase::TestDatabase(Contents contents, Storage storage)
    : m_directory(std::make_unique<QTemporaryDir>())
{
    // m_directory is made in the initializer list first, so its path is ready here even when the
    // URL does not use it.
    m_url = freshStoreUrl(storage, m_directory->path());
    build(contents);
}

TestDatabase::TestDatabase(const QString &url, Contents contents)
    : m_directory(std::make_unique<QTemporaryDir>())
    , m_url(url)
{
    // The given URL is not emptied, so the user and any sample are added to whatever it already
    // holds.
    build(contents);
}

void TestDatabase::build(Contents contents)
{
    QString error;
    m_context = DLPObjectContext::open(m_url, &error);
    if (!m_context) {
        ADD_FAILURE() << "Cannot open the test database: " << error.toStdString();
        // Returns with every record field unset.
        return;
    }
    // The context's own store URL replaces the requested one, so reopen and openAnotherContext use
    // the form the store resolved.
    m_url = m_context->storeUrl();
    // The user comes first because the sample uses it, for example as a meeting attendee.
    buildUser();
    if (contents == Contents::Sample)
        buildSample();
    // Everything built lives only in the context until this single save.
    if (!m_context->saveChanges(&error))
        ADD_FAILURE() << "Cannot save the test database: " << error.toStdString();
}

TestDatabase::~TestDatabase() = default;

std::unique_ptr<DLPObjectContext> TestDatabase::openAnotherContext(QString *error) const
{
    // While the context is open, the other context is its child; after close it is opened afresh
    // from m_url.
    return m_context ? m_context->createChildContext(error) : DLPObjectContext::open(m_url, error);
}

void TestDatabase::close()
{
    // reopen opens a new context on the same URL, reading only what was saved.
    m_context.reset();
}

void TestDatabase::reopen()
{
    QString error;
    m_context = DLPObjectContext::open(m_url, &error);
    if (!m_context)
        ADD_FAILURE() << "Cannot reopen the test database: " << error.toStdString();
}

void TestDatabase::buildUser()
{
    // Called only from build after the context opened.
    DLPObjectContext &c = *m_context;
    userContact = c.create<GWContact>(QStringLiteral("Contact"));
    userContact->setFirstName(QStringLiteral("Ada"));
    userContact->setLastName(QStringLiteral("Admin"));
    user = c.create<GWUser>(QStringLiteral("User"));
    user->setName(QStringLiteral("Ada Admin"));
    user->setLoginName(QStringLiteral("ada"));
    user->setIsAdmin(true);
    user->setContact(userContact);
    // Makes the built user the context's current user.
    c.setUser(user);
    team = c.create<GWTeam>(QStringLiteral("Team"));
    team->setName(QStringLiteral("Sales"));
    team->addToUsers(user);
}

void TestDatabase::buildSample()
{
    DLPObjectContext &c = *m_context;

    supplierCategory = c.create<GWCategory>(QStringLiteral("Category"));
    supplierCategory->setName(QStringLiteral("Supplier"));
    supplierCategory->setForOrganization(true);
    billableCategory = c.create<GWCategory>(QStringLiteral("Category"));
    billableCategory->setName(QStringLiteral("Billable work"));
    billableCategory->setForTask(true);
    billableCategory->setForTimeblock(true);
    retiredCategory = c.create<GWCategory>(QStringLiteral("Category"));
    retiredCategory->setName(QStringLiteral("Retired"));
    retiredCategory->setForTask(true);
    retiredCategory->setActive(false);

    organization = c.create<GWOrganization>(QStringLiteral("Organization"));
    organization->setName(QStringLiteral("Hopper Widgets Ltd"));
    organization->setCategory(supplierCategory);
    auto orgAddress = c.create<GWGeoAddress>(QStringLiteral("GeoAddress"));
    orgAddress->setStreet(QStringLiteral("1 Harbour Road"));
    orgAddress->setCity(QStringLiteral("Sydney"));
    orgAddress->setCountry(QStringLiteral("Australia"));
    orgAddress->setIsDefault(true);
    orgAddress->setOrganization(organization);

    person = c.create<GWContact>(QStringLiteral("Contact"));
    person->setFirstName(QStringLiteral("Grace"));
    person->setLastName(QStringLiteral("Hopper"));
    person->setOrganization(organization);
    c.linkObject(person, organization);
    auto home = c.create<GWGeoAddress>(QStringLiteral("GeoAddress"));
    home->setStreet(QStringLiteral("12 Ocean Street"));
    home->setCity(QStringLiteral("Bondi"));
    home->setLabelID(1);
    home->setIsDefault(true);
    home->setContact(person);

    opportunity = c.create<GWOpportunity>(QStringLiteral("Opportunity"));
    opportunity->setName(QStringLiteral("Kitchen refit"));
    opportunity->setProbability(Decimal(50));
    c.linkObject(opportunity, person);
    c.linkObject(opportunity, organization);
    project = c.create<GWProject>(QStringLiteral("Project"));
    project->setName(QStringLiteral("Kitchen refit works"));
    project->setStatusCode(GWProject::InProgress);
    opportunity->addToProjects(project);
    c.linkObject(project, person);

    product = c.create<GWProductService>(QStringLiteral("ProductService"));
    product->setName(QStringLiteral("Widget"));
    product->setIdCode(QStringLiteral("W-100"));
    product->setCostOfGoods(Decimal(10));
    // Dereferences the parsed optional; the literal is a valid decimal.
    product->setProfit(*Decimal::fromString(u"2.5"));
    service = c.create<GWProductService>(QStringLiteral("ProductService"));
    service->setName(QStringLiteral("Installation"));
    service->setTypeCode(GWProductService::Service);
    service->setCostOfGoods(Decimal(40));
    service->setProfit(Decimal(20));

    estimate = c.create<GWEstimate>(QStringLiteral("Estimate"));
    estimate->setName(QStringLiteral("Quote for kitchen"));
    estimate->setEstimateNumber(QStringLiteral("Q-0001"));
    estimate->setCreateDate(at(2024, 3, 1));
    estimate->setOpportunity(opportunity);
    estimate->setSendTo(person);
    auto widgets = c.create<GWLineItem>(QStringLiteral("LineItem"));
    widgets->setName(QStringLiteral("Widget"));
    widgets->setProductService(product);
    widgets->setCostOfGoods(product->costOfGoods());
    widgets->setProfit(product->profit());
    widgets->setUnits(Decimal(3));
    widgets->setOrderIndex(0);
    estimate->addToLineItems(widgets);
    auto installation = c.create<GWLineItem>(QStringLiteral("LineItem"));
    installation->setName(QStringLiteral("Installation"));
    installation->setProductService(service);
    // The line item's type code is set on it directly, not taken from the service it points to.
    installation->setTypeCode(GWProductService::Service);
    installation->setCostOfGoods(service->costOfGoods());
    installation->setProfit(service->profit());
    installation->setUnits(*Decimal::fromString(u"2.5"));
    installation->setDiscount(Decimal(10));
    installation->setOrderIndex(1);
    estimate->addToLineItems(installation);
    lineItems = {widgets, installation};
    estimateData = estimate->createAndAddToConnectorMaps();
    estimateData->setForeignAppName(QStringLiteral("ZVBR"));
    estimateData->setForeignDatabase(QStringLiteral("ZVBR"));
    estimateData->setForeignEntityType(QStringLiteral("Estimate"));
    // The connector map's foreign ID holds JSON text.
    estimateData->setForeignID(QStringLiteral("{\"typeCode\":1,\"status\":\"draft\"}"));

    task = c.create<GWTask>(QStringLiteral("Task"));
    task->setName(QStringLiteral("Measure the kitchen"));
    task->setCategory(billableCategory);
    // 5400 seconds is 1.5 hours.
    task->setDurationSeconds(5400);
    task->setCompleteDate(at(2024, 3, 4, 15));
    task->setStatusCode(GWProject::Done);
    c.linkObject(task, opportunity);

    appointment = c.create<GWTimeblock>(QStringLiteral("Timeblock"));
    appointment->setName(QStringLiteral("Site visit"));
    appointment->setCategory(billableCategory);
    appointment->setStartDate(at(2024, 3, 5, 10));
    // 10:00 to 11:30 UTC, a 90-minute visit.
    appointment->setEndDate(at(2024, 3, 5, 11, 30));
    appointment->addMeetingAttendee(user, GWTimeblock::Accepted);
    c.linkObject(appointment, project);

    expenseNote = c.create<GWNote>(QStringLiteral("Note"));
    expenseNote->setName(QStringLiteral("Tiles"));
    // The note keeps an expense under the custom key "iotbExpense": a charge of 120.50 as a
    // Decimal and an invoice date.
    expenseNote->setCustomValueForKey(
        QVariantMap{{QStringLiteral("charge"), QVariant::fromValue(*Decimal::fromString(u"120.50"))},
                    {QStringLiteral("invoiceDate"), at(2024, 3, 6)}},
        QStringLiteral("iotbExpense"));
    c.linkObject(expenseNote, project);
}
