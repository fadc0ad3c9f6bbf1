/*
 * Sorts QVariant objects in memory by descriptors and translates descriptors into SQL ORDER BY
 * text. compareObjects reads each object's value at the key path, orders missing values before
 * present ones, and otherwise uses compareValues, falling back to a fixed kind rank. sort applies
 * the descriptors in turn inside a stable sort. sqlOrderBy succeeds only when every descriptor
 * maps to a column that SQL orders the same way.
 */
#include "SortDescriptor.h"

#include "PredicateSql.h"
#include "PredicateValues.h"

#include <QStringList>
#include <algorithm>

using namespace PredicateValues;

namespace {

// Kinds that cannot be compared with each other still get a fixed order, so sorting a list
// of mixed values is deterministic: numbers, strings, dates, then anything else.
int kindRank(const QVariant &value)
{
    if (isNumeric(value))
        return 0;
    if (isString(value))
        return 1;
    if (isDate(value))
        return 2;
    return 3;
}

} // namespace

SortDescriptor::SortDescriptor(const QString &keyPath, bool ascending, bool caseInsensitive)
    : m_keyPath(keyPath)
    , m_ascending(ascending)
    , m_caseInsensitive(caseInsensitive)
{}

SortDescriptor SortDescriptor::reversed() const
{
    return SortDescriptor(m_keyPath, !m_ascending, m_caseInsensitive);
}

int SortDescriptor::compareObjects(const QVariant &a, const QVariant &b) const
{
    const QVariant x = valueAtKeyPath(a, m_keyPath);
    const QVariant y = valueAtKeyPath(b, m_keyPath);
    int order = 0;
    const bool missingX = isMissing(x);
    const bool missingY = isMissing(y);
    if (missingX || missingY) {
        // Two missing values tie. When the sort is descending, the final negation puts missing
        // values last.
        order = missingX == missingY ? 0 : (missingX ? -1 : 1);
    } else if (const std::optional<int> c = compareValues(x, y, {m_caseInsensitive, false})) {
        order = *c;
    } else {
        // Values that cannot be compared are ordered by kind: 5 against "a" gives 0 - 1 = -1, so
        // the number comes first. Two rank-3 values that cannot be compared tie.
        order = kindRank(x) - kindRank(y);
    }
    // The order is clamped to -1, 0 or 1 so that negating it for descending is exact.
    order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return m_ascending ? order : -order;
}

void SortDescriptor::sort(QVariantList &objects, const QList<SortDescriptor> &descriptors)
{
    if (descriptors.isEmpty())
        return;
    std::stable_sort(objects.begin(), objects.end(), [&descriptors](const QVariant &a, const QVariant &b) {
        for (const SortDescriptor &descriptor : descriptors) {
            // The first descriptor that does not tie decides the order. Objects that tie on every
            // descriptor keep their input order because the sort is stable.
            if (const int order = descriptor.compareObjects(a, b))
                return order < 0;
        }
        return false;
    });
}

QVariantList SortDescriptor::sorted(QVariantList objects, const QList<SortDescriptor> &descriptors)
{
    sort(objects, descriptors);
    return objects;
}

std::optional<QString> SortDescriptor::sqlOrderBy(const QList<SortDescriptor> &descriptors,
                                                  SqlKeyPathResolver &resolver, SqlDialect dialect)
{
    QStringList terms;
    for (const SortDescriptor &descriptor : descriptors) {
        if (descriptor.caseInsensitive())
            return std::nullopt; // SQL folds case differently from the in-memory comparison
        const std::optional<SqlColumn> column = resolver.resolveKeyPath(descriptor.keyPath());
        if (!column)
            return std::nullopt;
        const std::optional<QString> term = sqlOrderByTerm(*column, descriptor.ascending(), dialect);
        if (!term)
            return std::nullopt;
        terms << *term;
    }
    // With no descriptors, the result is an empty string, not nullopt.
    return terms.join(QStringLiteral(", "));
}
