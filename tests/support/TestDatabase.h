#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class DLPObjectContext;
class GWCategory;
class GWConnectorMap;
class GWContact;
class GWEstimate;
class GWLineItem;
class GWNote;
class GWOpportunity;
class GWOrganization;
class GWProductService;
class GWProject;
class GWTask;
class GWTeam;
class GWTimeblock;
class GWUser;

// A host database for a test, built in a few lines:
//
//     TestDatabase db;                          // a signed-in user and the sample records
//     auto &context = db.context();
//     EXPECT_EQ(db.estimate->lineItems().size(), 2);
//
// The store is the one named by the environment variable VENDAMO_TEST_DATABASE_URL (a
// PostgreSQL server: each test process works in a database of its own, made on the server
// on first use, emptied for each TestDatabase and dropped after the last test: so only one
// TestDatabase at a time there; a second user of it opens another context), or a fresh
// SQLite database: in memory,
// or a file in a private temporary folder with Storage::File (for tests that open a second
// connection or reopen the database).
class TestDatabase
{
public:
    enum class Contents { UserOnly, Sample };
    enum class Storage { Memory, File };

    explicit TestDatabase(Contents contents = Contents::Sample, Storage storage = Storage::Memory);
    // The same in the database of `url`, taken as it is (a server of the test's own, say).
    TestDatabase(const QString &url, Contents contents);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    DLPObjectContext &context() const { return *m_context; }
    // The URL the context was opened with (open it again for a second connection).
    QString storeUrl() const { return m_url; }
    // Another context on the same database (nullptr for a private in-memory one).
    std::unique_ptr<DLPObjectContext> openAnotherContext(QString *error = nullptr) const;
    // Drops the context (to reopen the same store later with reopen()).
    void close();
    void reopen();

    // The signed-in user, whose person is userContact.
    std::shared_ptr<GWUser> user;
    std::shared_ptr<GWContact> userContact;
    std::shared_ptr<GWTeam> team;

    // Sample: a person working for an organisation, each with an address; categories;
    // an opportunity with a project; a product and a service; a quote on the opportunity
    // with two lines and its data connector map; a task, an appointment and a note.
    std::shared_ptr<GWContact> person;
    std::shared_ptr<GWOrganization> organization;
    std::shared_ptr<GWCategory> supplierCategory;  // organisations, active
    std::shared_ptr<GWCategory> billableCategory;  // tasks and appointments, active
    std::shared_ptr<GWCategory> retiredCategory;   // tasks, inactive
    std::shared_ptr<GWOpportunity> opportunity;
    std::shared_ptr<GWProject> project;
    std::shared_ptr<GWProductService> product;
    std::shared_ptr<GWProductService> service;
    std::shared_ptr<GWEstimate> estimate;
    QList<std::shared_ptr<GWLineItem>> lineItems;
    std::shared_ptr<GWConnectorMap> estimateData;
    std::shared_ptr<GWTask> task;
    std::shared_ptr<GWTimeblock> appointment;
    std::shared_ptr<GWNote> expenseNote;

    // The store URL for tests (see above): the environment's PostgreSQL database, emptied,
    // or the SQLite URL for the storage kind.
    static QString freshStoreUrl(Storage storage, const QString &directory);
    static bool usesPostgres();
    // The PostgreSQL database of this process (not emptied); empty without PostgreSQL.
    static QString postgresUrl();
    // Opens a Qt SQL connection of that name to the PostgreSQL database of the URL (check
    // isOpen(); remove it with QSqlDatabase::removeDatabase when done).
    static QSqlDatabase openPostgres(const QString &url, const QString &connectionName);

private:
    void build(Contents contents);
    void buildUser();
    void buildSample();

    std::unique_ptr<QTemporaryDir> m_directory;
    QString m_url;
    std::unique_ptr<DLPObjectContext> m_context;
};
