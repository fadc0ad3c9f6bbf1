/*
 * Compiles a parsed predicate into an SQL WHERE clause with positional '?' parameters for SQLite
 * or PostgreSQL, and builds ORDER BY terms for single columns. compilePredicateToSql first binds
 * variables, then Compiler walks the node tree recursively; each node yields a Fragment that
 * either restricts rows or admits all of them, and records whether the SQL agrees exactly with
 * evaluation in memory. A part that cannot be mapped becomes an unrestricted, inexact fragment, so
 * the SQL then selects a superset and SqlWhere.complete is false. Dialect holds the per-database
 * differences, and the resolver maps key paths to columns and converts bound values. Parameters
 * are appended in the same order as their '?' marks appear in the text.
 */
#include "PredicateSql.h"

#include "Decimal.h"
#include "Predicate.h"
#include "PredicateNode.h"
#include "PredicateValues.h"

#include <QDateTime>
#include <QStringList>

using namespace PredicateValues;

namespace {

// The class of a column's meta type, which decides how a comparison is mapped. Decimal and Other
// columns never get a mapped comparison or an ORDER BY term.
enum class ColumnKind { Integer, Bool, Double, Decimal, String, DateTime, Other };

ColumnKind columnKind(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ColumnKind::Integer;
    case QMetaType::Bool:
        return ColumnKind::Bool;
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnKind::Double;
    case QMetaType::QString:
        return ColumnKind::String;
    case QMetaType::QDateTime:
        return ColumnKind::DateTime;
    default:
        // Decimal is not a built-in meta type, so it can only be matched by its registered id
        // here, after the built-in cases.
        return metaTypeId == QMetaType::fromType<Decimal>().id() ? ColumnKind::Decimal : ColumnKind::Other;
    }
}

// A piece of a LIKE/GLOB pattern.
struct PatternPiece
{
    // Only Literal pieces carry text; AnyRun and OneChar leave it empty.
    enum Kind { Literal, AnyRun, OneChar } kind;
    QString text;
};
using Pattern = std::vector<PatternPiece>;

// ---------------------------------------------------------------------------------------------
// Everything that differs between SQLite and PostgreSQL.
//
// Strings compare by code point in memory: SQLite's BINARY collation compares UTF-8 bytes,
// which is code-point order; PostgreSQL needs the "C" collation for that.
// Case-sensitive patterns: SQLite's LIKE ignores ASCII case, so GLOB is used there (escaping
// by one-character classes); PostgreSQL's LIKE is case-sensitive.
// Case-insensitive patterns: SQLite's LIKE folds ASCII letters only (the caller reduces the
// pattern so that this is exact); PostgreSQL's ILIKE folds by locale, which can only widen the
// match, so its result is re-checked in memory.
// ---------------------------------------------------------------------------------------------
class Dialect
{
public:
    explicit Dialect(SqlDialect dialect)
        : m_dialect(dialect)
    {}

    // PostgreSQL gets COLLATE "C" so that string ordering is code-point order, e.g. `name COLLATE
    // "C" < ?`. The caller appends the single parameter.
    QString orderedComparison(const QString &column, const QString &op) const
    {
        if (m_dialect == SqlDialect::PostgreSQL)
            return QStringLiteral("%1 COLLATE \"C\" %2 ?").arg(column, op);
        return QStringLiteral("%1 %2 ?").arg(column, op);
    }

    // Appends exactly one parameter, the translated pattern, and returns a test that uses it.
    QString caseSensitiveMatch(const QString &column, const Pattern &pattern, QVariantList &params) const
    {
        if (m_dialect == SqlDialect::SQLite) {
            params.append(globPattern(pattern));
            return QStringLiteral("%1 GLOB ?").arg(column);
        }
        params.append(likePattern(pattern));
        // The backslash named in ESCAPE is the one likePattern puts before literal wildcard
        // characters.
        return QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(column);
    }

    // Both databases get the same LIKE pattern. Whether the result can be trusted is reported
    // separately by caseInsensitiveMatchIsExact.
    QString caseInsensitiveMatch(const QString &column, const Pattern &pattern, QVariantList &params) const
    {
        params.append(likePattern(pattern));
        if (m_dialect == SqlDialect::PostgreSQL)
            return QStringLiteral("%1 ILIKE ? ESCAPE '\\'").arg(column);
        return QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(column);
    }

    // Callers also require that caseInsensitivePattern widened nothing before they treat the match
    // as exact.
    bool caseInsensitiveMatchIsExact() const { return m_dialect == SqlDialect::SQLite; }

    QString orderTerm(const QString &column, bool isString, bool ascending) const
    {
        // In memory a missing value sorts first when ascending: SQLite's NULLs already do.
        if (m_dialect == SqlDialect::PostgreSQL)
            return QStringLiteral("%1%2 %3").arg(column, isString ? QStringLiteral(" COLLATE \"C\"") : QString(),
                                                 ascending ? QStringLiteral("ASC NULLS FIRST")
                                                           : QStringLiteral("DESC NULLS LAST"));
        // Example on PostgreSQL: a descending string column gives `name COLLATE "C" DESC NULLS
        // LAST`. On SQLite the same column gives `name DESC`.
        return QStringLiteral("%1 %2").arg(column, ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    }

private:
    static QString likePattern(const Pattern &pattern)
    {
        QString out;
        for (const PatternPiece &piece : pattern) {
            if (piece.kind == PatternPiece::AnyRun) {
                out += QLatin1Char('%');
            } else if (piece.kind == PatternPiece::OneChar) {
                out += QLatin1Char('_');
            } else {
                for (const QChar c : piece.text) {
                    if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
                        out += QLatin1Char('\\');
                    out += c;
                }
            }
        }
        return out;
    }

    // GLOB has no escape character, so a literal *, ? or [ is wrapped in a one-character class.
    // For example, a*b becomes a[*]b. A ] outside a class is already literal in GLOB.
    static QString globPattern(const Pattern &pattern)
    {
        QString out;
        for (const PatternPiece &piece : pattern) {
            if (piece.kind == PatternPiece::AnyRun) {
                out += QLatin1Char('*');
            } else if (piece.kind == PatternPiece::OneChar) {
                out += QLatin1Char('?');
            } else {
                for (const QChar c : piece.text) {
                    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
                        out += QLatin1Char('[') + c + QLatin1Char(']');
                    else
                        out += c;
                }
            }
        }
        return out;
    }

    SqlDialect m_dialect;
};

// The compiled form of one node. Without a restriction the node admits every row: exactly
// (TRUEPREDICATE) or as a stand-in for a part that did not map.
struct Fragment
{
    // True only when sql holds a test. When it is false, sql is empty and the node admits every
    // row.
    bool restricts = false;
    // False when the SQL may admit rows that evaluation in memory rejects. The SQL is then a
    // superset, never a subset.
    bool exact = true;
    QString sql;
    QVariantList params;

    static Fragment all(bool exact) { return Fragment{false, exact, {}, {}}; }
    // `1 = 0` matches no row. It counts as a restriction so that parents keep it rather than
    // dropping it.
    static Fragment none() { return Fragment{true, true, QStringLiteral("1 = 0"), {}}; }
    // Admits every row but is marked inexact, so the overall result is reported incomplete.
    static Fragment unmapped() { return all(false); }
    static Fragment where(QString sql, QVariantList params, bool exact = true)
    {
        return Fragment{true, exact, std::move(sql), std::move(params)};
    }
};

// Mirrors an ordering when the operands are swapped, e.g. 5 < x becomes x > 5. Equality,
// inequality and all other operators are returned unchanged.
PredicateOperator flipped(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Less: return PredicateOperator::Greater;
    case PredicateOperator::LessOrEqual: return PredicateOperator::GreaterOrEqual;
    case PredicateOperator::Greater: return PredicateOperator::Less;
    case PredicateOperator::GreaterOrEqual: return PredicateOperator::LessOrEqual;
    default: return op;
    }
}

bool isOrdering(PredicateOperator op)
{
    return op == PredicateOperator::Less || op == PredicateOperator::LessOrEqual
           || op == PredicateOperator::Greater || op == PredicateOperator::GreaterOrEqual;
}

// Returns an empty string for operators other than equality and ordering. Every caller in this
// file only passes those.
QString sqlOperator(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Equal: return QStringLiteral("=");
    case PredicateOperator::NotEqual: return QStringLiteral("<>");
    case PredicateOperator::Less: return QStringLiteral("<");
    case PredicateOperator::LessOrEqual: return QStringLiteral("<=");
    case PredicateOperator::Greater: return QStringLiteral(">");
    case PredicateOperator::GreaterOrEqual: return QStringLiteral(">=");
    default: return {};
    }
}

// A pattern for the case-insensitive match of SQLite's LIKE (ASCII letters only). Characters
// the folding of other letters could also reach ("ſ" folds to "s", the Kelvin sign to "k") and
// every non-ASCII character become one-character wildcards: a superset, re-checked in memory.
Pattern caseInsensitivePattern(const Pattern &pattern, bool &widened)
{
    // Non-literal pieces pass through unchanged. Each literal is rebuilt code point by code point.
    Pattern out;
    for (const PatternPiece &piece : pattern) {
        if (piece.kind != PatternPiece::Literal) {
            out.push_back(piece);
            continue;
        }
        // toUcs4 yields one entry per code point, so a character outside the BMP becomes one
        // OneChar. SQLite's LIKE `_` also matches one whole character there.
        const QList<uint> codePoints = comparableString(piece.text, {true, false}).toUcs4();
        QString literal;
        for (const uint c : codePoints) {
            // Only ASCII other than k and s stays literal. For example, the code points s, k, i
            // give OneChar, OneChar and Literal "i", and widened is set.
            if (c < 0x80 && c != 'k' && c != 's') {
                literal += QChar(char16_t(c));
                continue;
            }
            if (!literal.isEmpty())
                out.push_back({PatternPiece::Literal, literal});
            literal.clear();
            out.push_back({PatternPiece::OneChar, {}});
            // The flag reports that the SQL pattern can admit more rows than the predicate does.
            // It is never reset here, so the caller must pass false in.
            widened = true;
        }
        if (!literal.isEmpty())
            out.push_back({PatternPiece::Literal, literal});
    }
    return out;
}

// Translates the predicate's LIKE text, where * and ? are wildcards and no escape is recognised.
// For example, a*b? gives Literal a, AnyRun, Literal b, OneChar.
Pattern wildcardPattern(const QString &text)
{
    Pattern out;
    QString literal;
    for (const QChar c : text) {
        if (c != QLatin1Char('*') && c != QLatin1Char('?')) {
            literal += c;
            continue;
        }
        if (!literal.isEmpty())
            out.push_back({PatternPiece::Literal, literal});
        literal.clear();
        out.push_back({c == QLatin1Char('*') ? PatternPiece::AnyRun : PatternPiece::OneChar, {}});
    }
    if (!literal.isEmpty())
        out.push_back({PatternPiece::Literal, literal});
    return out;
}

// Turns one node tree into a Fragment using the resolver for columns and values. It holds no state
// between calls other than its references.
class Compiler
{
public:
    Compiler(SqlKeyPathResolver &resolver, SqlDialect dialect)
        : m_resolver(resolver)
        , m_dialect(dialect)
    {}

    Fragment compile(const PredicateNode &node)
    {
        switch (node.kind) {
        case PredicateNode::Kind::True:
            return Fragment::all(true);
        case PredicateNode::Kind::False:
            return Fragment::none();
        case PredicateNode::Kind::And:
            return conjunction(node);
        case PredicateNode::Kind::Or:
            return disjunction(node);
        case PredicateNode::Kind::Not: {
            // Expects exactly one child. Every fragment built here is two-valued (NULL columns are
            // tested explicitly), so NOT never turns an unknown into a wrong answer.
            const Fragment inner = compile(*node.children.front());
            if (!inner.exact)
                return Fragment::unmapped(); // the negation of a wider filter is narrower
            // The child admits every row exactly, so its negation admits none.
            if (!inner.restricts)
                return Fragment::none();
            return Fragment::where(QStringLiteral("NOT (%1)").arg(inner.sql), inner.params);
        }
        case PredicateNode::Kind::Comparison:
            return comparison(node);
        }
        // Reached only for a kind the switch does not list.
        return Fragment::unmapped();
    }

private:
    // The result is exact only if every child is exact. For example, with A exact and B unmapped
    // the result is "(A)" marked inexact, a superset of A AND B. With no restricting child it
    // admits all rows.
    Fragment conjunction(const PredicateNode &node)
    {
        QStringList parts;
        QVariantList params;
        bool exact = true;
        for (const PredicateNodePtr &child : node.children) {
            const Fragment f = compile(*child);
            exact = exact && f.exact;
            if (!f.restricts)
                continue; // dropping a conjunct only widens the filter
            parts << QLatin1Char('(') + f.sql + QLatin1Char(')');
            params += f.params;
        }
        if (parts.isEmpty())
            return Fragment::all(exact);
        return Fragment::where(parts.join(QStringLiteral(" AND ")), params, exact);
    }

    // A child that admits every row exactly makes the whole OR true. An inexact unrestricted child
    // means the OR could admit any row, so the whole OR becomes unmapped. Otherwise the
    // restricting children are joined with OR, and the result is exact only if all of them are.
    Fragment disjunction(const PredicateNode &node)
    {
        QStringList parts;
        QVariantList params;
        bool exact = true;
        bool unrestricted = false;
        for (const PredicateNodePtr &child : node.children) {
            const Fragment f = compile(*child);
            if (!f.restricts) {
                if (f.exact)
                    return Fragment::all(true);
                unrestricted = true;
                continue;
            }
            exact = exact && f.exact;
            parts << QLatin1Char('(') + f.sql + QLatin1Char(')');
            params += f.params;
        }
        if (unrestricted)
            return Fragment::unmapped();
        return Fragment::where(parts.join(QStringLiteral(" OR ")), params, exact);
    }

    static bool isConstant(const PredicateExpression &e)
    {
        return e.kind == PredicateExpression::Kind::Constant;
    }

    Fragment comparison(const PredicateNode &node)
    {
        PredicateOperator op = node.op;
        const PredicateExpression *keyPath = &node.lhs;
        const PredicateExpression *value = &node.rhs;
        // The operands are swapped only for operators with a mirror, so that a constant on the
        // left of = or < still maps. Other operators with a constant on the left fall through to
        // unmapped below.
        if (node.lhs.kind == PredicateExpression::Kind::Constant && node.rhs.kind == PredicateExpression::Kind::KeyPath
            && (op == PredicateOperator::Equal || op == PredicateOperator::NotEqual || isOrdering(op))) {
            std::swap(keyPath, value);
            op = flipped(op);
        }
        if (keyPath->kind != PredicateExpression::Kind::KeyPath)
            return Fragment::unmapped();
        QVariant constant;
        if (isConstant(*value)) {
            constant = value->value;
        } else if (value->kind == PredicateExpression::Kind::List && op == PredicateOperator::In) {
            QVariantList list;
            for (const PredicateExpression &element : value->elements) {
                if (!isConstant(element))
                    return Fragment::unmapped();
                list.append(element.value);
            }
            constant = list;
        } else {
            return Fragment::unmapped();
        }
        // The resolver may decline a key path, for example one it has no column for. The node then
        // stays unmapped.
        const std::optional<SqlColumn> column = m_resolver.resolveKeyPath(keyPath->name);
        if (!column)
            return Fragment::unmapped();
        if (op == PredicateOperator::In)
            return membership(*column, constant, node.options);
        // A missing constant compares by IS NULL or IS NOT NULL. Any other operator except Matches
        // never matches in memory, so no row is selected.
        if (isMissing(constant)) {
            if (op == PredicateOperator::Equal)
                return Fragment::where(QStringLiteral("%1 IS NULL").arg(column->expression), {});
            if (op == PredicateOperator::NotEqual)
                return Fragment::where(QStringLiteral("%1 IS NOT NULL").arg(column->expression), {});
            return op == PredicateOperator::Matches ? Fragment::unmapped() : Fragment::none();
        }
        switch (columnKind(column->metaTypeId)) {
        case ColumnKind::Integer:
        case ColumnKind::Bool:
        case ColumnKind::Double:
            return numeric(*column, op, constant);
        case ColumnKind::String:
            return text(*column, op, constant, node.options);
        case ColumnKind::DateTime:
            // Date columns map only when the constant is a date and the operator is equality or an
            // ordering.
            if (!isDate(constant) || !(op == PredicateOperator::Equal || op == PredicateOperator::NotEqual || isOrdering(op)))
                return Fragment::unmapped();
            return compareWith(*column, op, constant);
        case ColumnKind::Decimal: // kept as text by the store: neither order nor equality is exact
        case ColumnKind::Other:
            break;
        }
        return Fragment::unmapped();
    }

    // col <op> ?, two-valued (a NULL column gives false, or true for '<>'), as in memory.
    Fragment compareWith(const SqlColumn &column, PredicateOperator op, const QVariant &value,
                         bool ordered = false)
    {
        // The resolver converts the value to the column's stored form. A failed conversion leaves
        // the node unmapped.
        const std::optional<QVariant> bound = m_resolver.sqlValue(column, value);
        if (!bound)
            return Fragment::unmapped();
        const QString &col = column.expression;
        // Under <> a NULL column counts as unequal, as in memory, so it is admitted explicitly.
        if (op == PredicateOperator::NotEqual)
            return Fragment::where(QStringLiteral("%1 IS NULL OR %1 <> ?").arg(col), {*bound});
        const QString test = ordered ? m_dialect.orderedComparison(col, sqlOperator(op))
                                     : QStringLiteral("%1 %2 ?").arg(col, sqlOperator(op));
        // For example, age >= 18 gives `age IS NOT NULL AND age >= ?` with parameter 18. Ordered
        // string tests get the dialect's collation.
        return Fragment::where(QStringLiteral("%1 IS NOT NULL AND %2").arg(col, test), {*bound});
    }

    static Fragment constantResult(bool matches)
    {
        return matches ? Fragment::all(true) : Fragment::none();
    }

    // The integer a numeric column is compared with, for values that need no rounding.
    static std::optional<qint64> exactInteger(const Decimal &d) { return d.toInt64(); }

    // Converts the constant to Decimal first, so integers, doubles and decimals are all handled by
    // one path.
    Fragment numeric(const SqlColumn &column, PredicateOperator op, const QVariant &value)
    {
        const bool isEquality = op == PredicateOperator::Equal || op == PredicateOperator::NotEqual;
        if (!isNumeric(value) || !(isEquality || isOrdering(op)))
            return Fragment::unmapped(); // other kinds never compare equal or ordered in memory
        const std::optional<Decimal> d = decimalFromVariant(value);
        if (!d)
            return Fragment::unmapped();
        const ColumnKind kind = columnKind(column.metaTypeId);
        const std::optional<qint64> integer = exactInteger(*d);
        if (kind == ColumnKind::Double) {
            // Exact only for integers a double holds without rounding.
            constexpr qint64 limit = qint64(1) << 53;
            // 2^53 = 9007199254740992. Beyond it, neighbouring integers share a double, so an
            // equality or ordering test could be off by one.
            if (!integer || *integer > limit || *integer < -limit)
                return Fragment::unmapped();
            return compareWith(column, op, *integer);
        }
        if (kind == ColumnKind::Bool) {
            if (!isEquality)
                return Fragment::unmapped();
            // A Bool column holds only 0 or 1, so any other value, fractions included, is never
            // equal. The test reduces to a constant.
            if (!integer || (*integer != 0 && *integer != 1))
                return constantResult(op == PredicateOperator::NotEqual);
            return compareWith(column, op, *integer == 1);
        }
        if (integer)
            return compareWith(column, op, *integer);
        // A fraction against an integer column: never equal; ordering against the integer
        // on the right side of it.
        if (isEquality)
            return constantResult(op == PredicateOperator::NotEqual);
        // Moves a fraction to the integer on its correct side. For example, x < 2.5 becomes x < 3,
        // x >= 2.5 becomes x >= 3, x <= 2.5 becomes x <= 2, and x > 2.5 becomes x > 2.
        const bool roundUp = op == PredicateOperator::Less || op == PredicateOperator::GreaterOrEqual;
        std::optional<qint64> bound;
        // Rounding or converting can fail for values outside the qint64 range. That failure is
        // treated as unmapped.
        try {
            bound = d->rounded(0, roundUp ? Decimal::RoundingMode::Up : Decimal::RoundingMode::Down).toInt64();
        } catch (const DecimalError &) {
            bound.reset();
        }
        if (!bound)
            return Fragment::unmapped();
        return compareWith(column, op, *bound);
    }

    Fragment text(const SqlColumn &column, PredicateOperator op, const QVariant &value, PredicateOptions options)
    {
        if (!isString(value))
            return Fragment::unmapped();
        // Diacritic folding and Matches have no SQL form here.
        if (options.diacriticInsensitive || op == PredicateOperator::Matches)
            return Fragment::unmapped();
        const QString string = value.toString();
        // Case-sensitive equality and ordering use plain comparisons. Other case-sensitive
        // operators, and case-insensitive ones, go through a pattern below.
        if (!options.caseInsensitive) {
            switch (op) {
            case PredicateOperator::Equal:
            case PredicateOperator::NotEqual:
                return compareWith(column, op, string);
            case PredicateOperator::Less:
            case PredicateOperator::LessOrEqual:
            case PredicateOperator::Greater:
            case PredicateOperator::GreaterOrEqual:
                return compareWith(column, op, string, true);
            default:
                break;
            }
        } else if (isOrdering(op)) {
            return Fragment::unmapped();
        }
        Pattern pattern;
        switch (op) {
        case PredicateOperator::Equal:
        case PredicateOperator::NotEqual:
            // A case-insensitive equality uses a literal-only pattern, so that LIKE or ILIKE does
            // the case folding.
            pattern = {{PatternPiece::Literal, string}};
            break;
        case PredicateOperator::Contains:
            pattern = {{PatternPiece::AnyRun, {}}, {PatternPiece::Literal, string}, {PatternPiece::AnyRun, {}}};
            break;
        case PredicateOperator::BeginsWith:
            pattern = {{PatternPiece::Literal, string}, {PatternPiece::AnyRun, {}}};
            break;
        case PredicateOperator::EndsWith:
            pattern = {{PatternPiece::AnyRun, {}}, {PatternPiece::Literal, string}};
            break;
        case PredicateOperator::Like:
            pattern = wildcardPattern(string);
            break;
        default:
            return Fragment::unmapped();
        }
        QVariantList params;
        QString test;
        bool exact = true;
        if (options.caseInsensitive) {
            bool widened = false;
            pattern = caseInsensitivePattern(pattern, widened);
            // Exact only on SQLite, and only when no character had to become a wildcard.
            exact = !widened && m_dialect.caseInsensitiveMatchIsExact();
            test = m_dialect.caseInsensitiveMatch(column.expression, pattern, params);
        } else {
            test = m_dialect.caseSensitiveMatch(column.expression, pattern, params);
        }
        // Negating a superset would drop rows that do match, so an inexact pattern under <> cannot
        // be used at all.
        if (op == PredicateOperator::NotEqual) {
            if (!exact)
                return Fragment::unmapped();
            return Fragment::where(QStringLiteral("%1 IS NULL OR NOT (%2)").arg(column.expression, test), params);
        }
        // For example, a case-sensitive BeginsWith "ab" on SQLite gives `name IS NOT NULL AND name
        // GLOB ?` with parameter ab*.
        return Fragment::where(QStringLiteral("%1 IS NOT NULL AND %2").arg(column.expression, test), params, exact);
    }

    // Each list element is converted for the column; elements that can never be equal are skipped.
    // A missing element adds an IS NULL branch.
    Fragment membership(const SqlColumn &column, const QVariant &value, PredicateOptions options)
    {
        const std::optional<QVariantList> list = asList(value);
        if (!list)
            return Fragment::unmapped(); // substring of a text, or a bad right-hand side
        const ColumnKind kind = columnKind(column.metaTypeId);
        bool withNull = false;
        QVariantList bound;
        for (const QVariant &element : *list) {
            if (isMissing(element)) {
                withNull = true;
                continue;
            }
            std::optional<QVariant> candidate;
            switch (kind) {
            case ColumnKind::Integer:
            case ColumnKind::Bool:
                if (!isNumeric(element))
                    continue; // never equal in memory
                if (const std::optional<Decimal> d = decimalFromVariant(element)) {
                    const std::optional<qint64> integer = d->toInt64();
                    if (!integer)
                        continue; // a fraction never equals an integer
                    if (kind == ColumnKind::Bool) {
                        if (*integer != 0 && *integer != 1)
                            continue;
                        candidate = QVariant(*integer == 1);
                    } else {
                        candidate = QVariant(*integer);
                    }
                } else {
                    continue; // NaN
                }
                break;
            case ColumnKind::String:
                // Any folding option leaves the whole IN unmapped, not just this element, because
                // plain IN compares exactly.
                if (options.caseInsensitive || options.diacriticInsensitive)
                    return Fragment::unmapped();
                if (!isString(element))
                    continue;
                candidate = element;
                break;
            case ColumnKind::DateTime:
                if (!isDate(element))
                    continue;
                candidate = element;
                break;
            // Double, Decimal and Other columns leave the whole membership test unmapped.
            default:
                return Fragment::unmapped();
            }
            const std::optional<QVariant> converted = m_resolver.sqlValue(column, *candidate);
            if (!converted)
                return Fragment::unmapped();
            bound.append(*converted);
        }
        QStringList parts;
        if (!bound.isEmpty()) {
            QStringList marks;
            for (qsizetype i = 0; i < bound.size(); ++i)
                marks << QStringLiteral("?");
            // For example, two bound values and a missing element give `(col IS NOT NULL AND col
            // IN (?, ?)) OR col IS NULL`.
            parts << QStringLiteral("(%1 IS NOT NULL AND %1 IN (%2))").arg(column.expression, marks.join(QStringLiteral(", ")));
        }
        if (withNull)
            parts << QStringLiteral("%1 IS NULL").arg(column.expression);
        // Every element was skipped and none was missing, so no row can match.
        if (parts.isEmpty())
            return Fragment::none();
        return Fragment::where(parts.join(QStringLiteral(" OR ")), bound);
    }

    SqlKeyPathResolver &m_resolver;
    Dialect m_dialect;
};

} // namespace

// Returns the clause, its parameters, and whether the SQL alone gives the predicate's exact
// result. An empty clause means every row is selected.
SqlWhere compilePredicateToSql(const Predicate &predicate, const QVariantMap &bindings,
                               SqlKeyPathResolver &resolver, SqlDialect dialect)
{
    SqlWhere where;
    // Variables are substituted from bindings first. Any variable left over aborts with an error,
    // an empty clause and complete set to false.
    const Predicate bound = predicate.withBindings(bindings);
    const QStringList unbound = bound.variables();
    if (!unbound.isEmpty()) {
        where.complete = false;
        where.error = QStringLiteral("Unbound variable $%1 in \"%2\"").arg(unbound.first(), predicate.toString());
        return where;
    }
    const Fragment fragment = Compiler(resolver, dialect).compile(bound.root());
    where.complete = fragment.exact;
    // An unrestricting fragment leaves the clause empty. complete still tells whether that means
    // every row exactly.
    if (fragment.restricts) {
        where.clause = fragment.sql;
        where.parameters = fragment.params;
    }
    return where;
}

// Returns nullopt for Decimal and Other columns. For the rest, only String columns get the "C"
// collation on PostgreSQL.
std::optional<QString> sqlOrderByTerm(const SqlColumn &column, bool ascending, SqlDialect dialect)
{
    const ColumnKind kind = columnKind(column.metaTypeId);
    if (kind == ColumnKind::Decimal || kind == ColumnKind::Other)
        return std::nullopt; // decimals are kept as text, whose order is not the numbers' order
    return Dialect(dialect).orderTerm(column.expression, kind == ColumnKind::String, ascending);
}
