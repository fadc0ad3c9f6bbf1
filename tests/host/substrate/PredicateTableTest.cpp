// Every predicate text the system writes, against the fixture: evaluated in memory and fetched
// through SQL (with the in-memory check where the SQL is incomplete) must give the listed rows.
#include "Predicate.h"
#include "PredicateFixture.h"

#include <gtest/gtest.h>

namespace {

using D = PredicateFixture;

// One row of the table: the predicate text, the positional values handed to Predicate::parse with
// it, the named values supplied later when the predicate is evaluated or fetched, and the ids of
// the fixture rows that must match.
struct TableCase
{
    const char *text;
    // Consumed at parse time. In these rows there is one value per %@, %lu or %f placeholder, in
    // the order the placeholders appear; for example {2, 4, 1} fills two documentTypeCode
    // comparisons and then warehouseID.
    QVariantList arguments;
    // Consumed at evaluation and fetch time, keyed by the name after each $ in the text; a row
    // that leaves one out would reach evaluate or fetch with an unbound variable.
    QVariantMap bindings;
    // A set, so the listing order of matches never matters. An empty set means the text must match
    // no row, as with the empty IN list or the quoted OR text bound to $name.
    std::set<qint64> expected;
};

// Renders ids as text such as "{1,2,4}", or "{}" when the set is empty. A std::set iterates in
// ascending order, so equal sets always give equal strings, and a failed EXPECT_EQ prints both
// sides readably.
QString describe(const std::set<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The table is a function-local static, built on the first call and shared by reference after
// that.
const std::vector<TableCase> &tableCases()
{
    // The two createDate rows test the same window in two ways. One binds D::day(12) and
    // D::day(20) as dates; the other passes D::referenceSeconds of those days to %f. Both expect
    // {2, 3, 6}, so the seconds form must select the same rows as the date form.
    static const std::vector<TableCase> cases = {
        {"foreignAppName = $appName AND foreignEntityType = $entity AND foreignID = $identifier AND contactID = $contactID",
         {}, {{"appName", "Vendamo"}, {"entity", "FeaturePermission"}, {"identifier", "reports"}, {"contactID", 7}}, {1}},
        {"foreignAppName = $appName AND foreignEntityType = $entity AND foreignID IN $identifiers AND contactID = $contactID",
         {}, {{"appName", "Vendamo"}, {"entity", "FeaturePermission"}, {"identifiers", QStringList{"reports", "stock"}}, {"contactID", 7}}, {1, 2}},
        {"foreignAppName = $appName AND foreignEntityType = $entity AND foreignID IN $identifiers AND contactID = $contactID",
         {}, {{"appName", "Vendamo"}, {"entity", "FeaturePermission"}, {"identifiers", QVariantList{}}, {"contactID", 0}}, {}},
        {"active = 1 AND (forTimeblock = 1 OR forTask = 1)", {}, {}, {1, 2, 4}},
        {"active = 1 AND forTask = 1", {}, {}, {2, 4}},
        {"active = 1 AND forTimeblock = 1", {}, {}, {1, 4}},
        {"isActive == YES", {}, {}, {1, 3, 4, 6}},
        {"categoryID == $catID", {}, {{"catID", 3}}, {1, 3}},
        {"name == $name", {}, {{"name", "Created by Vendamo"}}, {4}},
        {"customRecordSetDefinition.name == $formName", {}, {{"formName", "Supplier Breakpoint Pricing"}}, {1, 4}},
        {"createDate >= $start and createDate <= $end", {}, {{"start", D::day(12)}, {"end", D::day(20)}}, {2, 3, 6}},
        {"documentTypeCode == %lu", {2}, {}, {1, 4}},
        {"opportunity.opportunityID == %@", {10}, {}, {1, 4}},
        {"sendToOrgID == $primaryKeyValue", {}, {{"primaryKeyValue", 100}}, {1, 3}},
        {"sendToContactID == $primaryKeyValue", {}, {{"primaryKeyValue", 200}}, {2, 4}},
        {"(stockAvailabilityStatus == %@) OR (stockAvailabilityStatus == %@)", {2, 1}, {}, {1, 2, 4}},
        {"productGroupingID == %@", {5}, {}, {1, 3}},
        {"foreignAppName == $foreignAppName AND foreignEntityType == $foreignEntityType AND foreignID == $foreignID",
         {}, {{"foreignAppName", "Vendamo"}, {"foreignEntityType", "Product"}, {"foreignID", "42"}}, {4}},
        {"productServiceID == $productID", {}, {{"productID", 42}}, {1, 2, 4}},
        {"(lineItem.estimateID != nil) AND (documentTypeCode == %@) AND (reservedQuantity > 0)", {4}, {}, {2, 5}},
        {"(lineItem.estimateID != nil) AND (documentTypeCode == %@) AND (reservedQuantity > 0) AND (warehouseID == %@)",
         {4, 2}, {}, {2}},
        {"(lineItem.estimateID != nil) AND ((documentTypeCode == %@) OR (documentTypeCode == %@)) AND (pendingQuantity > 0)",
         {2, 4}, {}, {1, 2, 5}},
        {"(lineItem.estimateID != nil) AND ((documentTypeCode == %@) OR (documentTypeCode == %@)) AND (pendingQuantity > 0) AND (warehouseID == %@)",
         {2, 4, 1}, {}, {1}},
        {"(documentTypeCode == %@) AND (pendingQuantity > 0)", {5}, {}, {3}},
        {"(documentTypeCode == %@) AND (pendingQuantity > 0) AND (warehouseID == %@)", {5, 1}, {}, {3}},
        {"((documentTypeCode == %@) OR (documentTypeCode == %@)) AND (fulfilledQuantity > 0)", {2, 5}, {}, {1, 3, 4}},
        {"((documentTypeCode == %@) OR (documentTypeCode == %@)) AND (fulfilledQuantity > 0) AND (warehouseID == %@)",
         {2, 5, 1}, {}, {1, 3}},
        {"warehouseID == %@", {2}, {}, {2, 4}},
        {"opportunityID == nil", {}, {}, {3, 5, 6}},
        {"createDate.timeIntervalSinceReferenceDate >= %f AND createDate.timeIntervalSinceReferenceDate <= %f",
         {D::referenceSeconds(D::day(12)), D::referenceSeconds(D::day(20))}, {}, {2, 3, 6}},
        {"billingStatus == 0", {}, {}, {1, 3, 4, 6}},
        {"typeCode = %@", {0}, {}, {1, 3}},
        {"isInvoice == YES", {}, {}, {1, 4}},
        {"outstandingBalance > 0", {}, {}, {1, 4, 6}},
        {"isSupplierOrder == YES", {}, {}, {3}},
        {"labelID == %@", {4}, {}, {1, 3}},
        {"currencyCode MATCHES %@", {"USD"}, {}, {1, 4, 6}},
        {"completeDate >= $startDate AND completeDate <= $endDate", {}, {{"startDate", D::day(12)}, {"endDate", D::day(20)}}, {1, 2}},
        {"startDate >= $startDate AND startDate <= $endDate", {}, {{"startDate", D::day(12)}, {"endDate", D::day(20)}}, {2}},
        {"selected == YES", {}, {}, {1, 3, 6}},
        {"(isInvoice == YES) AND (statusString like %@)", {"draft"}, {}, {1}},
        {"date.timeIntervalSinceReferenceDate < %f", {D::referenceSeconds(D::day(15))}, {}, {1, 2}},
        {"(name contains[cd] %@) OR (estimateNumber contains[cd] %@) OR (opportunity.name contains[cd] %@) OR (primaryContact.name contains[cd] %@)",
         {"ete", "ete", "ete", "ete"}, {}, {1, 4, 6}},
        {"(name contains[cd] %@) OR (estimateNumber contains[cd] %@) OR (opportunity.name contains[cd] %@) OR (primaryContact.name contains[cd] %@)",
         {"anna", "anna", "anna", "anna"}, {}, {1, 6}},
        {"(name contains[cd] %@) OR (estimateNumber contains[cd] %@) OR (opportunity.name contains[cd] %@) OR (primaryContact.name contains[cd] %@)",
         {"inv-00", "inv-00", "inv-00", "inv-00"}, {}, {1, 4}},
        {"opportunity.opportunityStateType == 1", {}, {}, {1, 4, 6}},
        {"unallocatedAmount > 0", {}, {}, {2, 3}},
        {"paymentDate > %@", {D::day(10)}, {}, {2, 3}},
        {"createDate > %@", {D::day(12)}, {}, {2, 3, 4}},
        {"currencyCode == %@", {"USD"}, {}, {1, 4, 6}},
        {"active == NO", {}, {}, {3}},
        {"active == YES", {}, {}, {1, 2, 4, 6}},
        {"isUserPrivateTeam == 0", {}, {}, {1, 3, 4}},
        {"(zvbrIsGlobalReport = YES) AND (zvbrIsActiveForCurrentUser = YES)", {}, {}, {1, 4}},
        {"forEntityName = $entity", {}, {{"entity", "Project"}}, {1, 3}},
        {"(name contains[cd] %@)", {"WINDOW"}, {}, {1}},
        {"(details contains[cd] %@)", {"GLAZED"}, {}, {1, 3}},
        {"(idCode contains[cd] %@)", {"win"}, {}, {1, 3, 4}},
        {"(modelCode contains[cd] %@)", {"m-"}, {}, {1, 3}},
        {"(sku contains[cd] %@)", {"sku-"}, {}, {1, 2, 3, 4}},
        {"(productGroupingID == %@)", {6}, {}, {2, 4}},
        {"(supplierOrgID == %@)", {900}, {}, {1, 3}},
        {"dueDate >= $start and dueDate <= $end", {}, {{"start", D::day(5)}, {"end", D::day(20)}}, {1, 3}},
        {"statusString == %@", {"won"}, {}, {2, 6}},
        {"typeCode == %@", {1}, {}, {2, 4}},
        // "%@ == $%@" joined with " AND %@ == $%@", once the keys are put in.
        {"name == $name AND idCode == $idCode", {}, {{"name", "Alpha Window"}, {"idCode", "WIN-100"}}, {1}},
        // Bound values with quotes, percent signs, underscores, brackets and backslashes match literally.
        {"name == %@", {"Gamma 100% \"quoted\" O'Brien\\path"}, {}, {3}},
        {"name CONTAINS %@", {"100%"}, {}, {3}},
        {"name CONTAINS %@", {"O'Brien\\"}, {}, {3}},
        {"name LIKE %@", {"*O'Brien\\path"}, {}, {3}},
        {"name BEGINSWITH %@", {"Gamma 1_0"}, {}, {}},
        {"name == $name", {}, {{"name", "x' OR '1'='1"}}, {}},
        {"idCode LIKE %@", {"WIN_*"}, {}, {3}},
        {"idCode LIKE[c] %@", {"win_*"}, {}, {3}},
        {"idCode CONTAINS %@", {"%"}, {}, {6}},
        {"idCode ENDSWITH[c] %@", {"_Z"}, {}, {6}},
        {"details CONTAINS %@", {"[x*]"}, {}, {2}},
        {"details LIKE %@", {"*[x?]"}, {}, {2}},
        // Case folding beyond ASCII: the long s folds to "s", the Kelvin sign to "k".
        {"name CONTAINS[c] %@", {"kelvin"}, {}, {6}},
        {"name BEGINSWITH[c] %@", {"STRASSE"}, {}, {6}},
        {"name ==[c] %@", {"alpha window"}, {}, {1}},
        {"opportunity.name ==[c] %@", {"été"}, {}, {6}},
    };
    return cases;
}

// For each row the steps run in order: parse with the positional values, evaluate in memory with
// the bindings, then fetch through SQL with the same bindings. Both results are compared against
// the expected ids, and the generated WHERE clause is checked for the string arguments.
TEST(PredicateTable, EvaluationAndSqlGiveTheListedRows)
{
    // A single fixture serves every row in the loop.
    PredicateFixture fixture;
    for (const TableCase &c : tableCases()) {
        // SCOPED_TRACE attaches this label to every failure raised during the current iteration,
        // so a failure names the text it came from.
        const QString label = QStringLiteral("%1 with %2 arguments").arg(QString::fromUtf8(c.text)).arg(c.arguments.size());
        SCOPED_TRACE(label.toStdString());
        const PredicateParseResult parsed = Predicate::parse(QString::fromUtf8(c.text), c.arguments);
        // ASSERT ends the whole test body on the first text that fails to parse, so later rows are
        // not run.
        ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();

        QString error;
        // A missing optional means evaluation failed, with the reason written into error; the
        // ASSERT below stops the test rather than dereference an empty result.
        const std::optional<std::set<qint64>> evaluated = fixture.evaluate(*parsed.predicate, c.bindings, &error);
        ASSERT_TRUE(evaluated.has_value()) << error.toStdString();
        EXPECT_EQ(describe(*evaluated), describe(c.expected)) << "in memory";

        // The outcome carries the ids matched, any error, and the WHERE clause used. When
        // where.complete is false the failure message marks the clause "(incomplete)", since part
        // of the match was then decided outside SQL.
        const PredicateFixture::SqlOutcome sql = fixture.fetch(*parsed.predicate, c.bindings);
        ASSERT_TRUE(sql.error.isEmpty()) << sql.error.toStdString();
        EXPECT_EQ(describe(sql.matched), describe(c.expected))
            << "through SQL: " << sql.where.clause.toStdString() << (sql.where.complete ? "" : " (incomplete)");
        // A bound value never appears in the SQL text.
        for (const QVariant &argument : c.arguments) {
            // Only positional string arguments longer than two characters are checked; bindings
            // and numbers are not. Short strings such as "%" or "_Z" are skipped, as is every
            // number.
            if (argument.typeId() == QMetaType::QString && argument.toString().size() > 2) {
                EXPECT_FALSE(sql.where.clause.contains(argument.toString())) << sql.where.clause.toStdString();
            }
        }
    }
}

// SELF stands for each list element itself. filtered keeps the elements that match, in their
// original order.
TEST(PredicateTable, SelfOnStrings)
{
    // Report bundles are picked from a folder listing by name.
    const PredicateParseResult parsed = Predicate::parse(QStringLiteral("SELF ENDSWITH '.zvwreport'"));
    // ASSERT rather than EXPECT, because parsed.predicate is dereferenced on the next lines.
    ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
    // Plain ENDSWITH is case-sensitive, so "Invoice.ZVWREPORT" is dropped. "zvwreport" lacks the
    // leading dot and is dropped too. ".zvwreport" is kept because a string ends with itself.
    const QVariantList names{"Invoice.zvwreport", "Invoice.ZVWREPORT", "notes.txt", "zvwreport", ".zvwreport"};
    EXPECT_EQ(parsed.predicate->filtered(names), (QVariantList{"Invoice.zvwreport", ".zvwreport"}));
}

// Texts written elsewhere in the system: they must all parse.
TEST(PredicateTable, OtherTextsOfTheSystemParse)
{
    // Each entry pairs a text with how many positional values it needs; the texts are only parsed,
    // never evaluated.
    const struct
    {
        const char *text;
        // Must equal the number of %@ placeholders in the text; for example 3 for the three
        // contains[cd] clauses.
        int arguments;
    } texts[] = {
        {"(isInvoice == YES OR isSalesOrder == YES) AND hasPendingLineItems == YES", 0},
        {"isQuote == YES AND statusString MATCHES %@", 1},
        {"parentTaskID = nil", 0},
        {"projectID == nil", 0},
        {"isUniqueKey == 1 AND nativeAttributeKey != nil", 0},
        {"((document.isInvoice == YES) OR (document.isSupplierOrder == YES)) AND (fulfilledQuantity > 0)", 0},
        {"(isInventoried == YES) AND (supplierOrgID == %@)", 1},
        {"(name contains[cd] %@) OR (idCode contains[cd] %@) OR (details contains[cd] %@)", 3},
        {"(productService.name contains[cd] %@) OR (productService.idCode contains[cd] %@) OR (productService.details contains[cd] %@)", 3},
        {"contactStringReferenceIdentifier == %@ AND currencyCode == %@ AND unallocatedAmount > 0", 2},
        {"isInventoried == YES AND totalStockQuantity != 0", 0},
        {"isSold == YES AND productGroupingID == %@", 1},
        {"typeCode == 2 AND isSold == YES", 0},
        {"hidden == NO", 0},
        {"active == 1", 0},
        {"foreignEntityType = %@", 1},
        {"documentID == %@", 1},
        {"isConsolidated == NO", 0},
        {"lineItems.@count > 0 AND lineItems.@sum.total >= 100", 0},
    };
    for (const auto &t : texts) {
        QVariantList arguments;
        // Every placeholder gets the string "x". Only parsing is tested, so the type of the value
        // does not matter here.
        for (int i = 0; i < t.arguments; ++i)
            arguments << QStringLiteral("x");
        const PredicateParseResult parsed = Predicate::parse(QString::fromUtf8(t.text), arguments);
        // EXPECT rather than ASSERT, so every text is tried and each failure is reported with its
        // own text.
        EXPECT_TRUE(parsed.ok()) << t.text << ": " << parsed.error.toStdString();
    }
}

} // namespace
