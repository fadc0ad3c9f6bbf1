// Predicate texts of any shape must parse or be refused, never crash; what parses must print
// as text that parses back to itself, evaluate, and compile to SQL.
#include "Predicate.h"
#include "PredicateSql.h"

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <cstdlib>

namespace {

class AnyColumnResolver : public SqlKeyPathResolver
{
public:
    std::optional<SqlColumn> resolveKeyPath(const QString &keyPath) override
    {
        if (keyPath.contains(QLatin1Char('@')))
            return std::nullopt;
        const int type = keyPath.startsWith(QLatin1Char('n')) ? QMetaType::LongLong : QMetaType::QString;
        return SqlColumn{QStringLiteral("t.\"%1\"").arg(keyPath), type};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariantList arguments{7, QStringLiteral("it's 100%"), QVariant(), 2.5};
    const PredicateParseResult result = Predicate::parse(text, arguments);
    if (!result.ok()) {
        if (result.error.isEmpty() || result.position < 0 || result.position > text.size())
            std::abort();
        return 0;
    }
    const Predicate &predicate = *result.predicate;
    const QString canonical = predicate.toString();
    const PredicateParseResult again = Predicate::parse(canonical);
    if (!again.ok() || again.predicate->toString() != canonical)
        std::abort();

    QVariantMap bindings;
    for (const QString &name : predicate.variables())
        bindings.insert(name, name.size() % 2 ? QVariant(name) : QVariant(qint64(name.size())));
    const QVariantMap object{{QStringLiteral("name"), QStringLiteral("Zoë")}, {QStringLiteral("n"), 3},
                             {QStringLiteral("list"), QVariantList{1, QStringLiteral("a")}}};
    (void)predicate.evaluate(object, bindings);
    AnyColumnResolver resolver;
    (void)compilePredicateToSql(predicate, bindings, resolver, SqlDialect::SQLite);
    (void)compilePredicateToSql(predicate, bindings, resolver, SqlDialect::PostgreSQL);
    return 0;
}
