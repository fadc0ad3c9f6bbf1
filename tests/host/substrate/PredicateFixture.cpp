/*
 * Builds a small database of six item rows, held both as in-memory maps and as SQL tables, so
 * predicate results can be compared between in-memory evaluation and compiled SQL. The constructor
 * opens either PostgreSQL or in-memory SQLite, depending on TestDatabase. It creates one table per
 * relationship plus an item table with a "<key>_fk" column for each, and inserts every object.
 * evaluate() runs a Predicate over the maps. fetch() compiles it to a WHERE clause through a
 * FixtureResolver and runs the SQL. fetchOrdered() builds ORDER BY from SortDescriptors. The
 * resolver records which relationships a key path touched, so joins() is read only after
 * compiling, and it converts values to the same storage form the fixture used when inserting.
 */
#include "PredicateFixture.h"

#include "Decimal.h"
#include "Predicate.h"
#include "SortDescriptor.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <map>

namespace {

// The key names both the object key and the SQL column. The meta type id chooses the column type
// through sqlType and is reported back in SqlColumn.
struct ColumnSpec
{
    const char *key;
    int metaTypeId;
};

// Decimal has no fixed QMetaType enumerator, so its id is looked up at run time. In sqlType it
// falls to the TEXT default.
int decimalType()
{
    return QMetaType::fromType<Decimal>().id();
}

// This one list drives the item table's CREATE TABLE, every INSERT, and one-step key path
// resolution. A key not listed here cannot be resolved to SQL.
const std::vector<ColumnSpec> &itemColumns()
{
    static const std::vector<ColumnSpec> columns = {
        {"name", QMetaType::QString},          {"foreignAppName", QMetaType::QString},
        {"foreignEntityType", QMetaType::QString}, {"foreignID", QMetaType::QString},
        {"contactID", QMetaType::LongLong},    {"active", QMetaType::Bool},
        {"forTimeblock", QMetaType::Bool},     {"forTask", QMetaType::Bool},
        {"isActive", QMetaType::Bool},         {"categoryID", QMetaType::LongLong},
        {"createDate", QMetaType::QDateTime},  {"dueDate", QMetaType::QDateTime},
        {"completeDate", QMetaType::QDateTime}, {"startDate", QMetaType::QDateTime},
        {"date", QMetaType::QDateTime},        {"paymentDate", QMetaType::QDateTime},
        {"documentTypeCode", QMetaType::LongLong}, {"typeCode", QMetaType::LongLong},
        {"sendToOrgID", QMetaType::LongLong},  {"sendToContactID", QMetaType::LongLong},
        {"stockAvailabilityStatus", QMetaType::LongLong}, {"productGroupingID", QMetaType::LongLong},
        {"productServiceID", QMetaType::LongLong}, {"opportunityID", QMetaType::LongLong},
        {"warehouseID", QMetaType::LongLong},  {"billingStatus", QMetaType::LongLong},
        {"isInvoice", QMetaType::Bool},        {"isSupplierOrder", QMetaType::Bool},
        {"selected", QMetaType::Bool},         {"labelID", QMetaType::LongLong},
        {"currencyCode", QMetaType::QString},  {"statusString", QMetaType::QString},
        {"estimateNumber", QMetaType::QString}, {"details", QMetaType::QString},
        {"idCode", QMetaType::QString},        {"modelCode", QMetaType::QString},
        {"sku", QMetaType::QString},           {"supplierOrgID", QMetaType::LongLong},
        {"isUserPrivateTeam", QMetaType::Bool}, {"zvbrIsGlobalReport", QMetaType::Bool},
        {"zvbrIsActiveForCurrentUser", QMetaType::Bool}, {"forEntityName", QMetaType::QString},
        {"reservedQuantity", decimalType()},   {"pendingQuantity", decimalType()},
        {"fulfilledQuantity", decimalType()},  {"outstandingBalance", decimalType()},
        {"unallocatedAmount", decimalType()},  {"rate", QMetaType::Double},
    };
    return columns;
}

// relationship key -> (table, its columns)
const std::map<QString, std::pair<QString, std::vector<ColumnSpec>>> &relations()
{
    // std::map iterates in key order, so the relation tables, the "<key>_fk" columns and the
    // related inserts all visit relationships in the same sorted order.
    static const std::map<QString, std::pair<QString, std::vector<ColumnSpec>>> r = {
        {QStringLiteral("opportunity"),
         {QStringLiteral("opp"),
          {{"opportunityID", QMetaType::LongLong}, {"name", QMetaType::QString},
           {"opportunityStateType", QMetaType::LongLong}}}},
        {QStringLiteral("lineItem"), {QStringLiteral("li"), {{"estimateID", QMetaType::LongLong}}}},
        {QStringLiteral("primaryContact"), {QStringLiteral("contact"), {{"name", QMetaType::QString}}}},
        {QStringLiteral("customRecordSetDefinition"), {QStringLiteral("crsd"), {{"name", QMetaType::QString}}}},
    };
    return r;
}

// Example: a QDateTime column becomes DOUBLE PRECISION on PostgreSQL, holding referenceSeconds,
// but TEXT on SQLite. Strings and Decimal always get TEXT.
QString sqlType(SqlDialect dialect, int metaTypeId)
{
    const bool pg = dialect == SqlDialect::PostgreSQL;
    switch (metaTypeId) {
    case QMetaType::LongLong:
        return pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    case QMetaType::Bool:
        return pg ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER");
    case QMetaType::Double:
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case QMetaType::QDateTime:
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("TEXT");
    default:
        return QStringLiteral("TEXT");
    }
}

// A value as the column keeps it. On PostgreSQL the fixture stores as the host's store does.
QVariant storedValue(SqlDialect dialect, const QVariant &value)
{
    // Checked before the dialect test, so decimals become text on both dialects.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString(); // the store keeps decimals as text
    // Only PostgreSQL converts booleans to 0/1 and dates to seconds; on SQLite the driver receives
    // the QVariant unchanged.
    if (dialect == SqlDialect::PostgreSQL) {
        if (value.typeId() == QMetaType::Bool)
            return QVariant::fromValue<qint64>(value.toBool() ? 1 : 0);
        if (value.typeId() == QMetaType::QDateTime)
            return PredicateFixture::referenceSeconds(value.toDateTime());
    }
    return value;
}

// The text is read as Latin-1 and must parse, since the result is dereferenced directly.
QVariant dec(const char *text)
{
    return toVariant(*Decimal::fromString(QString::fromLatin1(text)));
}

// Six rows with ids 1 to 6. Each row omits different keys, so those columns become NULL. Each
// nested map becomes a row in its relationship's table.
QVariantList fixtureObjects()
{
    using D = PredicateFixture;
    QVariantList rows;
    rows << QVariantMap{
        {"id", 1}, {"name", "Alpha Window"}, {"foreignAppName", "Vendamo"},
        {"foreignEntityType", "FeaturePermission"}, {"foreignID", "reports"}, {"contactID", 7},
        {"active", true}, {"forTimeblock", true}, {"forTask", false}, {"isActive", true}, {"categoryID", 3},
        {"createDate", D::day(10)}, {"dueDate", D::day(20)}, {"completeDate", D::day(12)},
        {"startDate", D::day(11)}, {"date", D::day(10)}, {"paymentDate", D::day(10)},
        {"documentTypeCode", 2}, {"typeCode", 0}, {"sendToOrgID", 100}, {"stockAvailabilityStatus", 2},
        {"productGroupingID", 5}, {"productServiceID", 42}, {"opportunityID", 10}, {"warehouseID", 1},
        {"billingStatus", 0}, {"isInvoice", true}, {"isSupplierOrder", false}, {"selected", true},
        {"labelID", 4}, {"currencyCode", "USD"}, {"statusString", "draft"}, {"estimateNumber", "INV-001"},
        {"details", "Double glazed unit"}, {"idCode", "WIN-100"}, {"modelCode", "M-1"}, {"sku", "SKU-1"},
        {"supplierOrgID", 900}, {"isUserPrivateTeam", false}, {"zvbrIsGlobalReport", true},
        {"zvbrIsActiveForCurrentUser", true}, {"forEntityName", "Project"}, {"reservedQuantity", dec("0")},
        {"pendingQuantity", dec("1.5")}, {"fulfilledQuantity", dec("2")}, {"outstandingBalance", dec("120.50")},
        {"unallocatedAmount", dec("0")}, {"rate", 1.5},
        {"opportunity", QVariantMap{{"opportunityID", 10}, {"name", "Été Renovation"}, {"opportunityStateType", 1}}},
        {"lineItem", QVariantMap{{"estimateID", 500}}},
        {"primaryContact", QVariantMap{{"name", "ANNA SMITH"}}},
        {"customRecordSetDefinition", QVariantMap{{"name", "Supplier Breakpoint Pricing"}}},
    };
    rows << QVariantMap{
        {"id", 2}, {"name", "beta door"}, {"foreignAppName", "Vendamo"},
        {"foreignEntityType", "FeaturePermission"}, {"foreignID", "stock"}, {"contactID", 7},
        {"active", true}, {"forTimeblock", false}, {"forTask", true}, {"isActive", false}, {"categoryID", 4},
        {"createDate", D::day(15)}, {"dueDate", D::day(25)}, {"completeDate", D::day(16)},
        {"startDate", D::day(20)}, {"date", D::day(14)}, {"paymentDate", D::day(16)},
        {"documentTypeCode", 4}, {"typeCode", 1}, {"sendToContactID", 200}, {"stockAvailabilityStatus", 1},
        {"productGroupingID", 6}, {"productServiceID", 42}, {"opportunityID", 11}, {"warehouseID", 2},
        {"billingStatus", 1}, {"isInvoice", false}, {"isSupplierOrder", false}, {"selected", false},
        {"labelID", 5}, {"currencyCode", "EUR"}, {"statusString", "won"}, {"estimateNumber", "SO-002"},
        {"details", "Oak door [x*]"}, {"idCode", "DOOR-7"}, {"modelCode", "D-7"}, {"sku", "sku-2"},
        {"supplierOrgID", 901}, {"isUserPrivateTeam", true}, {"zvbrIsGlobalReport", true},
        {"zvbrIsActiveForCurrentUser", false}, {"forEntityName", "Opportunity"}, {"reservedQuantity", dec("3")},
        {"pendingQuantity", dec("2")}, {"fulfilledQuantity", dec("0")}, {"outstandingBalance", dec("0")},
        {"unallocatedAmount", dec("50")}, {"rate", 0.1},
        {"opportunity", QVariantMap{{"opportunityID", 11}, {"name", "Office"}, {"opportunityStateType", 2}}},
        {"lineItem", QVariantMap{{"estimateID", 501}}},
        {"primaryContact", QVariantMap{{"name", "Bob Jones"}}},
        {"customRecordSetDefinition", QVariantMap{{"name", "Other Form"}}},
    };
    // The name carries a percent sign, double quotes, an apostrophe and a backslash, characters
    // with meaning in SQL string literals and LIKE patterns. This row has no opportunity, lineItem
    // or customRecordSetDefinition, so those foreign keys are NULL.
    rows << QVariantMap{
        {"id", 3}, {"name", "Gamma 100% \"quoted\" O'Brien\\path"}, {"foreignAppName", "Other"},
        {"foreignEntityType", "FeaturePermission"}, {"foreignID", "reports"}, {"contactID", 0},
        {"active", false}, {"forTimeblock", true}, {"forTask", true}, {"isActive", true}, {"categoryID", 3},
        {"createDate", D::day(20)}, {"dueDate", D::day(5)}, {"completeDate", D::day(22)},
        {"startDate", D::day(21)}, {"date", D::day(25)}, {"paymentDate", D::day(22)},
        {"documentTypeCode", 5}, {"typeCode", 0}, {"sendToOrgID", 100}, {"stockAvailabilityStatus", 0},
        {"productGroupingID", 5}, {"productServiceID", 43}, {"warehouseID", 1},
        {"billingStatus", 0}, {"isInvoice", false}, {"isSupplierOrder", true}, {"selected", true},
        {"labelID", 4}, {"currencyCode", "usd"}, {"statusString", "Draft"}, {"estimateNumber", "PO-003"},
        {"details", "Triple glazed"}, {"idCode", "WIN_200"}, {"modelCode", "M-2"}, {"sku", "SKU-3"},
        {"supplierOrgID", 900}, {"isUserPrivateTeam", false}, {"zvbrIsGlobalReport", false},
        {"zvbrIsActiveForCurrentUser", true}, {"forEntityName", "Project"}, {"reservedQuantity", dec("1")},
        {"pendingQuantity", dec("4")}, {"fulfilledQuantity", dec("3")}, {"outstandingBalance", dec("-5")},
        {"unallocatedAmount", dec("0.01")}, {"rate", -2.0},
        {"primaryContact", QVariantMap{{"name", "Zoë Brown"}}},
    };
    // The lineItem map exists but its estimateID is null. A related row is inserted with a NULL
    // column, unlike rows whose lineItem is absent and have no related row at all.
    rows << QVariantMap{
        {"id", 4}, {"name", "Created by Vendamo"}, {"foreignAppName", "Vendamo"},
        {"foreignEntityType", "Product"}, {"foreignID", "42"}, {"contactID", 7},
        {"active", true}, {"forTimeblock", true}, {"forTask", true}, {"isActive", true},
        {"createDate", D::day(25)}, {"dueDate", D::day(28)},
        {"startDate", D::day(26)}, {"date", D::day(27)}, {"paymentDate", D::day(5)},
        {"documentTypeCode", 2}, {"typeCode", 1}, {"sendToContactID", 200}, {"stockAvailabilityStatus", 2},
        {"productGroupingID", 6}, {"productServiceID", 42}, {"opportunityID", 10}, {"warehouseID", 2},
        {"billingStatus", 0}, {"isInvoice", true}, {"isSupplierOrder", false}, {"selected", false},
        {"labelID", 6}, {"currencyCode", "USD"}, {"statusString", "paid"}, {"estimateNumber", "INV-004"},
        {"idCode", "WIN-101"}, {"sku", "SKU-4"},
        {"isUserPrivateTeam", false}, {"zvbrIsGlobalReport", true},
        {"zvbrIsActiveForCurrentUser", true}, {"forEntityName", "Opportunity"}, {"reservedQuantity", dec("2")},
        {"pendingQuantity", dec("0")}, {"fulfilledQuantity", dec("5")}, {"outstandingBalance", dec("0.01")},
        {"unallocatedAmount", dec("0")}, {"rate", 2.0},
        {"opportunity", QVariantMap{{"opportunityID", 10}, {"name", "Ete renovation annex"}, {"opportunityStateType", 1}}},
        {"lineItem", QVariantMap{{"estimateID", QVariant()}}},
        {"customRecordSetDefinition", QVariantMap{{"name", "Supplier Breakpoint Pricing"}}},
    };
    // Almost everything missing.
    rows << QVariantMap{
        {"id", 5}, {"documentTypeCode", 4}, {"reservedQuantity", dec("5")}, {"pendingQuantity", dec("1")},
        {"lineItem", QVariantMap{{"estimateID", 502}}},
    };
    // idCode holds the LIKE wildcards % and _ as literal characters.
    rows << QVariantMap{
        {"id", 6}, {"name", QString::fromUtf8("Stra\u017Fse \u212AELVIN")}, {"active", true}, {"isActive", true},
        {"createDate", D::day(12)}, {"documentTypeCode", 1}, {"typeCode", 2}, {"billingStatus", 0},
        {"isInvoice", false}, {"selected", true}, {"currencyCode", "USD"}, {"statusString", "won"},
        {"estimateNumber", "Q-006"}, {"outstandingBalance", dec("10")}, {"idCode", "x%y_z"},
        {"opportunity", QVariantMap{{"opportunityID", 12}, {"name", "ÉTÉ"}, {"opportunityStateType", 1}}},
        {"primaryContact", QVariantMap{{"name", "anna smith"}}},
    };
    return rows;
}

} // namespace

// Gives 09:00 UTC on the given day of January 2024. The argument must be a valid day of that
// month.
QDateTime PredicateFixture::day(int dayOfJanuary)
{
    return QDateTime(QDate(2024, 1, dayOfJanuary), QTime(9, 0), Qt::UTC);
}

// Milliseconds since 2001-01-01 00:00 UTC, divided by 1000. Example: 2001-01-02 00:00:01.500 gives
// 86401500 ms, which is 86401.5.
double PredicateFixture::referenceSeconds(const QDateTime &date)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).msecsTo(date) / 1000.0;
}

// A UUID in the connection name keeps each fixture's QSqlDatabase registration distinct, so
// several fixtures can exist at once.
PredicateFixture::PredicateFixture()
    : m_connection(QStringLiteral("predicate-fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_objects(fixtureObjects())
{
    QSqlDatabase db;
    if (TestDatabase::usesPostgres()) {
        // m_dialect is assigned only on this branch. On the SQLite branch it keeps its initial
        // value.
        m_dialect = SqlDialect::PostgreSQL;
        db = TestDatabase::openPostgres(TestDatabase::postgresUrl(), m_connection);
        if (!db.isOpen())
            qFatal("cannot open the test database: %s", qPrintable(db.lastError().text()));
    } else {
        // The in-memory database lasts only as long as this connection, so each fixture starts
        // empty.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            qFatal("cannot open the in-memory database");
    }
    QSqlQuery q(db);
    // Any failing statement ends the test process through qFatal, printing the SQL and the
    // driver's error.
    auto exec = [&q](const QString &sql) {
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    };
    if (m_dialect == SqlDialect::PostgreSQL) {
        // The public schema is dropped and recreated so each run starts from an empty server
        // database. The message level hides the notices the cascade would print.
        exec(QStringLiteral("SET client_min_messages = WARNING"));
        exec(QStringLiteral("DROP SCHEMA public CASCADE"));
        exec(QStringLiteral("CREATE SCHEMA public"));
    }
    // Column names are double-quoted so mixed-case keys such as "opportunityStateType" keep their
    // case. PostgreSQL would otherwise fold unquoted identifiers to lower case.
    for (const auto &[key, relation] : relations()) {
        QStringList columns{QStringLiteral("id %1 PRIMARY KEY").arg(sqlType(m_dialect, QMetaType::LongLong))};
        for (const ColumnSpec &c : relation.second)
            columns << QStringLiteral("\"%1\" %2").arg(QLatin1String(c.key), sqlType(m_dialect, c.metaTypeId));
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(relation.first, columns.join(QStringLiteral(", "))));
    }
    // Item table: id, then each itemColumns entry, then one foreign key column per relationship.
    QStringList columns{QStringLiteral("id %1 PRIMARY KEY").arg(sqlType(m_dialect, QMetaType::LongLong))};
    for (const ColumnSpec &c : itemColumns())
        columns << QStringLiteral("\"%1\" %2").arg(QLatin1String(c.key), sqlType(m_dialect, c.metaTypeId));
    for (const auto &[key, relation] : relations())
        columns << QStringLiteral("\"%1_fk\" %2").arg(key, sqlType(m_dialect, QMetaType::LongLong));
    exec(QStringLiteral("CREATE TABLE item (%1)").arg(columns.join(QStringLiteral(", "))));

    // One counter serves all relation tables, so each related row gets an id unique across them.
    // That id is also what the item's "<key>_fk" column stores.
    qint64 nextRelatedId = 1;
    for (const QVariant &object : std::as_const(m_objects)) {
        const QVariantMap row = object.toMap();
        QStringList names{QStringLiteral("id")};
        // Names and values are appended together so each "?" placeholder lines up with its value.
        QVariantList values{row.value(QStringLiteral("id"))};
        for (const ColumnSpec &c : itemColumns()) {
            names << QStringLiteral("\"%1\"").arg(QLatin1String(c.key));
            // A key the row lacks yields an invalid QVariant, stored as NULL.
            values << storedValue(m_dialect, row.value(QLatin1String(c.key)));
        }
        for (const auto &[key, relation] : relations()) {
            names << QStringLiteral("\"%1_fk\"").arg(key);
            // No nested map means a NULL foreign key and no related row. A map that is present,
            // even with null fields, still gets a row.
            if (!row.contains(key)) {
                values << QVariant();
                continue;
            }
            const QVariantMap related = row.value(key).toMap();
            QStringList relNames{QStringLiteral("id")};
            QVariantList relValues{nextRelatedId};
            for (const ColumnSpec &c : relation.second) {
                relNames << QStringLiteral("\"%1\"").arg(QLatin1String(c.key));
                relValues << storedValue(m_dialect, related.value(QLatin1String(c.key)));
            }
            // One "?" per column name, bound in the same order as relValues.
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(relation.first, relNames.join(QStringLiteral(", ")),
                               QStringList(relNames.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
            for (const QVariant &v : relValues)
                q.addBindValue(v);
            if (!q.exec())
                qFatal("insert: %s", qPrintable(q.lastError().text()));
            values << nextRelatedId++;
        }
        // The item row goes in last, after its related rows, because it stores their ids.
        q.prepare(QStringLiteral("INSERT INTO item (%1) VALUES (%2)")
                      .arg(names.join(QStringLiteral(", ")),
                           QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
}

PredicateFixture::~PredicateFixture()
{
    // database(..., false) returns the existing connection without opening it. It is closed before
    // removeDatabase drops the registration.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

// This is the in-memory reference result: the ids of objects that match. On the first evaluation
// error, it writes the message to *error if one was given and returns nullopt, dropping any ids
// gathered so far.
std::optional<std::set<qint64>> PredicateFixture::evaluate(const Predicate &predicate, const QVariantMap &bindings,
                                                          QString *error) const
{
    std::set<qint64> ids;
    for (const QVariant &object : m_objects) {
        const PredicateEvaluation e = predicate.evaluate(object, bindings);
        if (!e.ok()) {
            if (error)
                *error = e.error;
            return std::nullopt;
        }
        if (e.matches)
            ids.insert(object.toMap().value(QStringLiteral("id")).toLongLong());
    }
    return ids;
}

// On a compile, prepare or execute error, the outcome carries only the error text. Otherwise,
// fetched holds the ids SQL returned, and matched is the subset accepted as matches.
PredicateFixture::SqlOutcome PredicateFixture::fetch(const Predicate &predicate, const QVariantMap &bindings) const
{
    SqlOutcome outcome;
    FixtureResolver resolver(m_dialect);
    outcome.where = compilePredicateToSql(predicate, bindings, resolver, m_dialect);
    if (!outcome.where.ok()) {
        outcome.error = outcome.where.error;
        return outcome;
    }
    // joins() is read after compilePredicateToSql because resolveKeyPath records the relationships
    // while the clause is compiled. An empty clause means no WHERE, so every item row is fetched.
    QString sql = QStringLiteral("SELECT t0.id FROM item AS t0") + resolver.joins();
    if (!outcome.where.clause.isEmpty())
        sql += QStringLiteral(" WHERE ") + outcome.where.clause;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.prepare(sql)) {
        outcome.error = q.lastError().text() + QStringLiteral(" in ") + sql;
        return outcome;
    }
    // Parameters are bound positionally, in the order the compiled clause lists them.
    for (const QVariant &p : outcome.where.parameters)
        q.addBindValue(p);
    if (!q.exec()) {
        outcome.error = q.lastError().text() + QStringLiteral(" in ") + sql;
        return outcome;
    }
    while (q.next())
        outcome.fetched.insert(q.value(0).toLongLong());
    for (const QVariant &object : m_objects) {
        const qint64 id = object.toMap().value(QStringLiteral("id")).toLongLong();
        if (!outcome.fetched.count(id))
            continue;
        // When the compiled clause is complete, every fetched id counts as matched. Otherwise,
        // each fetched object is re-evaluated in memory and kept only if it matches.
        if (outcome.where.complete || predicate.evaluate(object, bindings).matches)
            outcome.matched.insert(id);
    }
    return outcome;
}

// Returns nullopt when sqlOrderBy yields no ORDER BY. t0.id is appended as the last sort key so
// rows that tie come back in id order. A failing query is fatal.
std::optional<QList<qint64>> PredicateFixture::fetchOrdered(const QList<SortDescriptor> &descriptors) const
{
    FixtureResolver resolver(m_dialect);
    const std::optional<QString> orderBy = SortDescriptor::sqlOrderBy(descriptors, resolver, m_dialect);
    if (!orderBy)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    const QString sql = QStringLiteral("SELECT t0.id FROM item AS t0%1 ORDER BY %2, t0.id").arg(resolver.joins(), *orderBy);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// A one-step path maps to an item column "t0"; a two-step path "relation.column" maps to that
// relation's join alias. Example: "opportunity.name" gives "r_opportunity"."name" with the QString
// type. Any other length, or an unknown key, gives nullopt. Only a successful two-step lookup
// records the relationship for joins().
std::optional<SqlColumn> FixtureResolver::resolveKeyPath(const QString &keyPath)
{
    const QStringList steps = keyPath.split(QLatin1Char('.'));
    if (steps.size() == 1) {
        for (const ColumnSpec &c : itemColumns()) {
            if (keyPath == QLatin1String(c.key))
                return SqlColumn{QStringLiteral("t0.\"%1\"").arg(keyPath), c.metaTypeId};
        }
        return std::nullopt;
    }
    if (steps.size() != 2)
        return std::nullopt;
    const auto relation = relations().find(steps.front());
    if (relation == relations().end())
        return std::nullopt;
    for (const ColumnSpec &c : relation->second.second) {
        if (steps.back() == QLatin1String(c.key)) {
            m_relations.insert(steps.front());
            return SqlColumn{QStringLiteral("\"r_%1\".\"%2\"").arg(steps.front(), steps.back()), c.metaTypeId};
        }
    }
    return std::nullopt;
}

// SQLite gets values unchanged. On PostgreSQL, values take the same form as the stored columns
// through storedValue. A list is converted element by element, so an IN list {true, false} becomes
// {1, 0}.
std::optional<QVariant> FixtureResolver::sqlValue(const SqlColumn &column, const QVariant &value)
{
    if (m_dialect != SqlDialect::PostgreSQL)
        return value;
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList converted;
        for (const QVariant &element : value.toList())
            converted << *sqlValue(column, element);
        return converted;
    }
    return storedValue(m_dialect, value);
}

// Emits one LEFT JOIN per relationship recorded by resolveKeyPath. The join is LEFT so items with
// a NULL foreign key still appear, with NULL related columns. The alias "r_<key>" matches the one
// resolveKeyPath returns.
QString FixtureResolver::joins() const
{
    QString out;
    for (const QString &key : m_relations) {
        out += QStringLiteral(" LEFT JOIN %1 AS \"r_%2\" ON \"r_%2\".id = t0.\"%2_fk\"")
                   .arg(relations().at(key).first, key);
    }
    return out;
}
