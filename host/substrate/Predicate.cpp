/*
 * Implements Predicate, a handle to a shared PredicateNode tree whose text form is parsed by
 * PredicateParser. The And, Or and Not combinators and withBindings each build new nodes and leave
 * existing trees untouched. evaluate, matches and filtered all first check that every variable is
 * bound. Each then runs an Evaluator over the tree against one object, resolving key paths through
 * valueAtKeyPath. The first error stops evaluation and forces a non-match. toString turns the tree
 * back into predicate text, quoting constants and marking key paths that start with a reserved
 * word.
 */
#include "Predicate.h"

#include "Decimal.h"
#include "KeyValueCoding.h"
#include "PredicateNode.h"
#include "PredicateParser.h"
#include "PredicateValues.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <set>

// matches() logs evaluation errors under this category.
Q_LOGGING_CATEGORY(lcPredicate, "vendamo.predicate")

using namespace PredicateValues;

namespace {

std::shared_ptr<PredicateNode> makeNode(PredicateNode::Kind kind)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    return node;
}

// Recurses into list elements, so {$a, $b} yields both a and b.
void collectVariables(const PredicateExpression &expr, std::set<QString> &names)
{
    if (expr.kind == PredicateExpression::Kind::Variable)
        names.insert(expr.name);
    for (const PredicateExpression &element : expr.elements)
        collectVariables(element, names);
}

// Only comparison nodes hold expressions; And, Or and Not nodes carry their operands as children.
void collectVariables(const PredicateNode &node, std::set<QString> &names)
{
    for (const PredicateNodePtr &child : node.children)
        collectVariables(*child, names);
    if (node.kind == PredicateNode::Kind::Comparison) {
        collectVariables(node.lhs, names);
        collectVariables(node.rhs, names);
    }
}

// Any list that asList accepts becomes a QVariantList, and missing values become an invalid
// QVariant, so bound constants and values read at evaluation time compare alike.
QVariant bindingValue(const QVariant &value)
{
    if (const std::optional<QVariantList> list = asList(value))
        return *list;
    return isMissing(value) ? QVariant() : value;
}

PredicateExpression bindVariables(const PredicateExpression &expr, const QVariantMap &bindings)
{
    if (expr.kind == PredicateExpression::Kind::Variable) {
        const auto it = bindings.constFind(expr.name);
        // A variable without a binding stays a Variable, so a partial binding leaves it to be
        // bound later.
        return it == bindings.constEnd() ? expr : PredicateExpression::constant(bindingValue(*it));
    }
    PredicateExpression copy = expr;
    for (PredicateExpression &element : copy.elements)
        element = bindVariables(element, bindings);
    return copy;
}

PredicateNodePtr bindVariables(const PredicateNodePtr &node, const QVariantMap &bindings)
{
    // Every node is copied, even where no variable appears, so the source tree, which other
    // Predicates may share, is never changed.
    auto copy = std::make_shared<PredicateNode>(*node);
    for (PredicateNodePtr &child : copy->children)
        child = bindVariables(child, bindings);
    if (copy->kind == PredicateNode::Kind::Comparison) {
        copy->lhs = bindVariables(copy->lhs, bindings);
        copy->rhs = bindVariables(copy->rhs, bindings);
    }
    return copy;
}

// Holds references to the object and the bindings, so it must not outlive them; evaluateBound
// keeps it local. m_error records the first failure, and the And, Or and Not cases turn it into
// false.
class Evaluator
{
public:
    Evaluator(const QVariant &object, const QVariantMap &bindings)
        : m_object(object)
        , m_bindings(bindings)
    {}

    bool evaluate(const PredicateNode &node)
    {
        switch (node.kind) {
        case PredicateNode::Kind::True:
            return true;
        case PredicateNode::Kind::False:
            return false;
        case PredicateNode::Kind::And:
            // An empty And is true. The loop stops at the first false child or at any error.
            for (const PredicateNodePtr &child : node.children) {
                if (!evaluate(*child) || !m_error.isEmpty())
                    return false;
            }
            return true;
        case PredicateNode::Kind::Or:
            // A true child counts only if no error has been recorded yet. An empty Or is false.
            for (const PredicateNodePtr &child : node.children) {
                if (evaluate(*child))
                    return m_error.isEmpty();
                if (!m_error.isEmpty())
                    return false;
            }
            return false;
        case PredicateNode::Kind::Not:
            return !evaluate(*node.children.front()) && m_error.isEmpty();
        case PredicateNode::Kind::Comparison:
            return compare(node);
        }
        return false;
    }

    const QString &error() const { return m_error; }

private:
    QVariant value(const PredicateExpression &expr) const
    {
        switch (expr.kind) {
        case PredicateExpression::Kind::Constant:
            return expr.value;
        case PredicateExpression::Kind::KeyPath:
            return valueAtKeyPath(m_object, expr.name);
        case PredicateExpression::Kind::Self:
            return m_object;
        case PredicateExpression::Kind::Variable:
            // Reached only for variables that withBindings did not replace. The evaluate entry
            // points have already checked that the name is bound.
            return bindingValue(m_bindings.value(expr.name));
        case PredicateExpression::Kind::List: {
            QVariantList list;
            for (const PredicateExpression &element : expr.elements)
                list.append(value(element));
            return list;
        }
        }
        return {};
    }

    bool compare(const PredicateNode &node)
    {
        const QVariant lhs = value(node.lhs);
        const QVariant rhs = value(node.rhs);
        const PredicateOptions options = node.options;
        switch (node.op) {
        case PredicateOperator::Equal:
            return valuesEqual(lhs, rhs, options);
        case PredicateOperator::NotEqual:
            return !valuesEqual(lhs, rhs, options);
        case PredicateOperator::Less:
            // Values that compareValues cannot order give none, which value_or(0) turns into false
            // for both < and >. The <= and >= cases also return false for unordered values.
            return compareValues(lhs, rhs, options).value_or(0) < 0;
        case PredicateOperator::LessOrEqual: {
            const std::optional<int> order = compareValues(lhs, rhs, options);
            return order && *order <= 0;
        }
        case PredicateOperator::Greater:
            return compareValues(lhs, rhs, options).value_or(0) > 0;
        case PredicateOperator::GreaterOrEqual: {
            const std::optional<int> order = compareValues(lhs, rhs, options);
            return order && *order >= 0;
        }
        case PredicateOperator::Contains:
            // A list on the left tests membership. Anything else falls through to the substring
            // test for CONTAINS.
            if (const std::optional<QVariantList> list = asList(lhs))
                return listContains(*list, rhs, options);
            [[fallthrough]];
        case PredicateOperator::BeginsWith:
        case PredicateOperator::EndsWith:
        case PredicateOperator::Like:
            // String operators never match a non-string and never record an error.
            if (!isString(lhs) || !isString(rhs))
                return false;
            // Both sides go through comparableString with the node's options, so [c] and [d] apply
            // to the text and the pattern alike.
            return matchString(node.op, comparableString(lhs.toString(), options),
                               comparableString(rhs.toString(), options));
        case PredicateOperator::Matches:
            return matchRegularExpression(lhs, rhs, options);
        case PredicateOperator::In:
            // A list on the right tests membership. With two strings on each side, it tests for a
            // substring instead: "ell" IN "hello" is true.
            if (const std::optional<QVariantList> list = asList(rhs))
                return listContains(*list, lhs, options);
            if (isString(lhs) && isString(rhs))
                return comparableString(rhs.toString(), options)
                    .contains(comparableString(lhs.toString(), options));
            return false;
        }
        return false;
    }

    static bool listContains(const QVariantList &list, const QVariant &value, PredicateOptions options)
    {
        for (const QVariant &element : list) {
            if (valuesEqual(element, value, options))
                return true;
        }
        return false;
    }

    static bool matchString(PredicateOperator op, const QString &text, const QString &pattern)
    {
        switch (op) {
        case PredicateOperator::Contains:
            return text.contains(pattern);
        case PredicateOperator::BeginsWith:
            return text.startsWith(pattern);
        case PredicateOperator::EndsWith:
            return text.endsWith(pattern);
        default:
            // Only LIKE reaches here, and it uses wildcardMatch.
            return wildcardMatch(text, pattern);
        }
    }

    bool matchRegularExpression(const QVariant &lhs, const QVariant &rhs, PredicateOptions options)
    {
        // A missing pattern simply fails to match. A pattern that is not a string records an
        // error, which fails the whole evaluation.
        if (isMissing(rhs))
            return false;
        if (!isString(rhs)) {
            m_error = QStringLiteral("MATCHES needs a regular expression text");
            return false;
        }
        // Filtering a list compiles the same pattern for every object: keep the last one.
        thread_local QString cachedPattern;
        thread_local bool cachedCaseInsensitive = false;
        thread_local QRegularExpression cached;
        const QString pattern = rhs.toString();
        // The cache is thread_local, so each thread keeps its own and none shares it. The
        // expression is rebuilt only when the pattern text or the case option differs from the
        // last one built on this thread.
        if (pattern != cachedPattern || options.caseInsensitive != cachedCaseInsensitive
            || cached.pattern().isEmpty() != pattern.isEmpty()) {
            QRegularExpression::PatternOptions reOptions = QRegularExpression::UseUnicodePropertiesOption;
            if (options.caseInsensitive)
                reOptions |= QRegularExpression::CaseInsensitiveOption;
            // The pattern is anchored, so it must match the whole text: "abc" MATCHES "ab" is
            // false.
            cached = QRegularExpression(QRegularExpression::anchoredPattern(pattern), reOptions);
            cachedPattern = pattern;
            cachedCaseInsensitive = options.caseInsensitive;
        }
        // The pattern is checked before the left-hand value, so a bad expression is reported even
        // when the object's value is not a string.
        if (!cached.isValid()) {
            m_error = QStringLiteral("Invalid regular expression \"%1\": %2").arg(pattern, cached.errorString());
            return false;
        }
        if (!isString(lhs))
            return false;
        // Case is already handled by the expression's option, so only diacritic folding is applied
        // to the text; the pattern itself is not folded.
        PredicateOptions textOptions;
        textOptions.diacriticInsensitive = options.diacriticInsensitive;
        return cached.match(comparableString(lhs.toString(), textOptions)).hasMatch();
    }

    const QVariant &m_object;
    const QVariantMap &m_bindings;
    QString m_error;
};

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Booleans print as YES or NO. Numbers print through Decimal, and as nil when they cannot convert.
// Lists print as {a, b} with each element rendered recursively. Dates print in ISO form with
// milliseconds in UTC. Any other type prints as its type name in angle brackets.
QString constantText(const QVariant &value)
{
    if (isMissing(value))
        return QStringLiteral("nil");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    if (isNumeric(value)) {
        if (const std::optional<Decimal> d = decimalFromVariant(value))
            return d->toString();
        return QStringLiteral("nil");
    }
    if (isString(value))
        return quoted(value.toString());
    if (const std::optional<QVariantList> list = asList(value)) {
        QStringList parts;
        for (const QVariant &element : *list)
            parts << constantText(element);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (isDate(value))
        return QStringLiteral("<date %1>").arg(value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    return QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()));
}

bool isReservedWord(const QString &name)
{
    static const QStringList reserved = {
        QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("IN"),
        QStringLiteral("CONTAINS"), QStringLiteral("BEGINSWITH"), QStringLiteral("ENDSWITH"),
        QStringLiteral("LIKE"), QStringLiteral("MATCHES"), QStringLiteral("YES"), QStringLiteral("NO"),
        QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("NIL"), QStringLiteral("NULL"),
        QStringLiteral("SELF"), QStringLiteral("TRUEPREDICATE"), QStringLiteral("FALSEPREDICATE"),
        QStringLiteral("ANY"), QStringLiteral("ALL"), QStringLiteral("SOME"), QStringLiteral("NONE"),
        QStringLiteral("BETWEEN")};
    // Only the first key-path segment is checked, ignoring case. For example, "not.done" is
    // printed as #not.done, while "done.not" is left as it is.
    const QString first = name.section(QLatin1Char('.'), 0, 0);
    return reserved.contains(first, Qt::CaseInsensitive);
}

QString expressionText(const PredicateExpression &expr)
{
    switch (expr.kind) {
    case PredicateExpression::Kind::Constant:
        return constantText(expr.value);
    case PredicateExpression::Kind::KeyPath:
        return isReservedWord(expr.name) ? QLatin1Char('#') + expr.name : expr.name;
    case PredicateExpression::Kind::Self:
        return QStringLiteral("SELF");
    case PredicateExpression::Kind::Variable:
        return QLatin1Char('$') + expr.name;
    case PredicateExpression::Kind::List: {
        QStringList parts;
        for (const PredicateExpression &element : expr.elements)
            parts << expressionText(element);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return {};
}

QString operatorText(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Equal: return QStringLiteral("==");
    case PredicateOperator::NotEqual: return QStringLiteral("!=");
    case PredicateOperator::Less: return QStringLiteral("<");
    case PredicateOperator::LessOrEqual: return QStringLiteral("<=");
    case PredicateOperator::Greater: return QStringLiteral(">");
    case PredicateOperator::GreaterOrEqual: return QStringLiteral(">=");
    case PredicateOperator::Contains: return QStringLiteral("CONTAINS");
    case PredicateOperator::BeginsWith: return QStringLiteral("BEGINSWITH");
    case PredicateOperator::EndsWith: return QStringLiteral("ENDSWITH");
    case PredicateOperator::Like: return QStringLiteral("LIKE");
    case PredicateOperator::Matches: return QStringLiteral("MATCHES");
    case PredicateOperator::In: return QStringLiteral("IN");
    }
    return {};
}

QString nodeText(const PredicateNode &node)
{
    switch (node.kind) {
    case PredicateNode::Kind::True:
        return QStringLiteral("TRUEPREDICATE");
    case PredicateNode::Kind::False:
        return QStringLiteral("FALSEPREDICATE");
    case PredicateNode::Kind::And:
    // Nested And or Or children are parenthesised, whatever their kind, so grouping survives the
    // text form: (a == 1 OR b == 2) AND c == 3.
    case PredicateNode::Kind::Or: {
        QStringList parts;
        for (const PredicateNodePtr &child : node.children) {
            const QString text = nodeText(*child);
            const bool compound = child->kind == PredicateNode::Kind::And || child->kind == PredicateNode::Kind::Or;
            parts << (compound ? QLatin1Char('(') + text + QLatin1Char(')') : text);
        }
        return parts.join(node.kind == PredicateNode::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    case PredicateNode::Kind::Not:
        return QStringLiteral("NOT (") + nodeText(*node.children.front()) + QLatin1Char(')');
    case PredicateNode::Kind::Comparison: {
        // The option suffix is [c], [d] or [cd], placed straight after the operator.
        QString options;
        if (node.options.caseInsensitive)
            options += QLatin1Char('c');
        if (node.options.diacriticInsensitive)
            options += QLatin1Char('d');
        if (!options.isEmpty())
            options = QLatin1Char('[') + options + QLatin1Char(']');
        return expressionText(node.lhs) + QLatin1Char(' ') + operatorText(node.op) + options + QLatin1Char(' ')
               + expressionText(node.rhs);
    }
    }
    return {};
}

PredicateNodePtr junction(PredicateNode::Kind kind, const QList<Predicate> &predicates)
{
    // An empty And is TRUEPREDICATE and an empty Or is FALSEPREDICATE, the identity of each
    // junction.
    if (predicates.isEmpty())
        return makeNode(kind == PredicateNode::Kind::And ? PredicateNode::Kind::True : PredicateNode::Kind::False);
    if (predicates.size() == 1)
        return std::make_shared<PredicateNode>(predicates.front().root());
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    for (const Predicate &p : predicates) {
        const PredicateNode &root = p.root();
        // A root of the same kind is flattened one level, so and(and(a, b), c) becomes AND(a, b,
        // c) and prints without parentheses.
        if (root.kind == kind)
            node->children.insert(node->children.end(), root.children.begin(), root.children.end());
        else
            node->children.push_back(std::make_shared<PredicateNode>(root));
    }
    return node;
}

} // namespace

Predicate::Predicate()
    : m_root(makeNode(PredicateNode::Kind::True))
{}

// A null root is treated as TRUEPREDICATE, so m_root is never null.
Predicate::Predicate(std::shared_ptr<const PredicateNode> root)
    : m_root(root ? std::move(root) : makeNode(PredicateNode::Kind::True))
{}

PredicateParseResult Predicate::parse(const QString &text, const QVariantList &formatArguments)
{
    return PredicateParser::parse(text, formatArguments);
}

Predicate Predicate::truePredicate()
{
    return Predicate();
}

Predicate Predicate::falsePredicate()
{
    return Predicate(makeNode(PredicateNode::Kind::False));
}

Predicate Predicate::andPredicate(const QList<Predicate> &predicates)
{
    return Predicate(junction(PredicateNode::Kind::And, predicates));
}

Predicate Predicate::orPredicate(const QList<Predicate> &predicates)
{
    return Predicate(junction(PredicateNode::Kind::Or, predicates));
}

Predicate Predicate::notPredicate(const Predicate &predicate)
{
    auto node = makeNode(PredicateNode::Kind::Not);
    // The operand's root is shared, not copied; trees are only read after they are built.
    node->children.push_back(predicate.m_root);
    return Predicate(node);
}

QStringList Predicate::variables() const
{
    std::set<QString> names;
    collectVariables(*m_root, names);
    // std::set gives each name once, in sorted order.
    return QStringList(names.begin(), names.end());
}

Predicate Predicate::withBindings(const QVariantMap &bindings) const
{
    // With no bindings, the same tree is returned without copying.
    if (bindings.isEmpty())
        return *this;
    return Predicate(bindVariables(m_root, bindings));
}

namespace {

// Checked up front, so an unbound variable is reported whatever the short-circuits do.
QString unboundVariableError(const Predicate &predicate, const QVariantMap &bindings)
{
    for (const QString &name : predicate.variables()) {
        if (!bindings.contains(name))
            return QStringLiteral("Unbound variable $%1 in \"%2\"").arg(name, predicate.toString());
    }
    return {};
}

// Any recorded error overrides a true result, so a failed evaluation never reports a match.
PredicateEvaluation evaluateBound(const PredicateNode &root, const QVariant &object, const QVariantMap &bindings)
{
    Evaluator evaluator(object, bindings);
    PredicateEvaluation result;
    result.matches = evaluator.evaluate(root);
    result.error = evaluator.error();
    if (!result.ok())
        result.matches = false;
    return result;
}

} // namespace

PredicateEvaluation Predicate::evaluate(const QVariant &object, const QVariantMap &bindings) const
{
    PredicateEvaluation result;
    result.error = unboundVariableError(*this, bindings);
    if (!result.ok())
        return result;
    return evaluateBound(*m_root, object, bindings);
}

bool Predicate::matches(const QVariant &object, const QVariantMap &bindings) const
{
    // Errors are logged and read as no match, so callers cannot tell an error from a false result.
    const PredicateEvaluation result = evaluate(object, bindings);
    if (!result.ok())
        qCWarning(lcPredicate).noquote() << result.error;
    return result.matches;
}

QVariantList Predicate::filtered(const QVariantList &objects, const QVariantMap &bindings, QString *error) const
{
    QString failure = unboundVariableError(*this, bindings);
    QVariantList result;
    // Stops at the first failure, whether an unbound variable or an evaluation error.
    for (qsizetype i = 0; i < objects.size() && failure.isEmpty(); ++i) {
        const PredicateEvaluation evaluation = evaluateBound(*m_root, objects.at(i), bindings);
        if (!evaluation.ok())
            failure = evaluation.error;
        else if (evaluation.matches)
            result.append(objects.at(i));
    }
    if (!failure.isEmpty())
        result.clear();
    if (error)
        *error = failure;
    return result;
}

QString Predicate::toString() const
{
    // Renders through nodeText, which also supplies the text quoted in unbound-variable messages.
    return nodeText(*m_root);
}
