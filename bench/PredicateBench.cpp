// Predicates as the system uses them: parsing a text once, filtering lists of records in
// memory (stock queries filter every line of a product), and compiling a fetch to SQL.
#include "Decimal.h"
#include "Predicate.h"
#include "PredicateSql.h"

#include <QVariantList>
#include <QVariantMap>
#include <benchmark/benchmark.h>

namespace {

// The three %@ placeholders take the arguments in order: with {2, 4, 1} a record passes when its
// estimateID is not nil, its documentTypeCode is 2 or 4, its pendingQuantity is above zero and its
// warehouseID is 1.
const QString kStockQuery = QStringLiteral(
    "(lineItem.estimateID != nil) AND ((documentTypeCode == %@) OR (documentTypeCode == %@)) "
    "AND (pendingQuantity > 0) AND (warehouseID == %@)");

// Builds `count` nested maps so that the filter's clauses each reject some records. Every seventh
// record (i = 0, 7, 14, …) has a null estimateID, and pendingQuantity is zero whenever i % 5 is 0.
// For example, i = 4 gives type 4, warehouse 1 and a non-zero quantity, so it matches; i = 2 fails
// because its warehouse is 2.
QVariantList lines(int count)
{
    QVariantList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        out << QVariantMap{
            {QStringLiteral("lineItem"), QVariantMap{{QStringLiteral("estimateID"), i % 7 ? QVariant(i) : QVariant()}}},
            {QStringLiteral("documentTypeCode"), i % 6},
            {QStringLiteral("pendingQuantity"), toVariant(Decimal::fromParts(i % 5, -1))},
            {QStringLiteral("warehouseID"), i % 3},
            {QStringLiteral("name"), QStringLiteral("Ligne Été %1").arg(i)},
        };
    }
    return out;
}

// Each iteration parses the text and substitutes the arguments again, so the timing covers both
// steps.
void BM_PredicateParse(benchmark::State &state)
{
    const QVariantList arguments{2, 4, 1};
    for (auto _ : state)
        benchmark::DoNotOptimize(Predicate::parse(kStockQuery, arguments));
}
BENCHMARK(BM_PredicateParse);

void BM_PredicateFilterLines(benchmark::State &state)
{
    const QVariantList objects = lines(int(state.range(0)));
    // Parsed once, outside the loop, so the loop times only the filtering.
    const Predicate predicate = *Predicate::parse(kStockQuery, {2, 4, 1}).predicate;
    for (auto _ : state)
        benchmark::DoNotOptimize(predicate.filtered(objects));
    // Reports records per second, so the 1000 and 20000 sizes can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PredicateFilterLines)->Arg(1000)->Arg(20000);

void BM_PredicateFilterSearchText(benchmark::State &state)
{
    const QVariantList objects = lines(int(state.range(0)));
    // The names carry a capital and an accented "Été", while the search text has neither, so any
    // match relies on the [cd] options.
    const Predicate predicate = *Predicate::parse(QStringLiteral("name contains[cd] %@"), {QStringLiteral("ete 99")}).predicate;
    for (auto _ : state)
        benchmark::DoNotOptimize(predicate.filtered(objects));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PredicateFilterSearchText)->Arg(20000);

// Maps every key path to a column of alias t0 typed LongLong, so "foreignID" becomes
// t0."foreignID" with no schema behind it.
class ColumnResolver : public SqlKeyPathResolver
{
public:
    std::optional<SqlColumn> resolveKeyPath(const QString &keyPath) override
    {
        return SqlColumn{QStringLiteral("t0.\"%1\"").arg(keyPath), QMetaType::LongLong};
    }
};

void BM_PredicateCompileSql(benchmark::State &state)
{
    // The $ variables are filled from `bindings` at compile time, and the identifiers list feeds
    // the IN clause.
    const Predicate predicate = *Predicate::parse(QStringLiteral(
        "foreignAppName = $appName AND foreignEntityType = $entity AND foreignID IN $identifiers AND contactID = $contactID")).predicate;
    const QVariantMap bindings{{QStringLiteral("appName"), 1}, {QStringLiteral("entity"), 2},
                               {QStringLiteral("identifiers"), QVariantList{1, 2, 3}}, {QStringLiteral("contactID"), 7}};
    for (auto _ : state) {
        // A new resolver is made on each iteration, so its construction is part of the timed work.
        ColumnResolver resolver;
        benchmark::DoNotOptimize(compilePredicateToSql(predicate, bindings, resolver, SqlDialect::SQLite));
    }
}
BENCHMARK(BM_PredicateCompileSql);

} // namespace
