#include "Predicate.h"

#include "PredicateNode.h"

namespace {
PredicateNodePtr makeNode(PredicateNode::Kind kind)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    return node;
}
} // namespace

Predicate::Predicate()
    : m_root(makeNode(PredicateNode::Kind::True))
{}

Predicate::Predicate(std::shared_ptr<const PredicateNode> root)
    : m_root(root ? std::move(root) : makeNode(PredicateNode::Kind::True))
{}

PredicateParseResult Predicate::parse(const QString &text, const QVariantList &formatArguments)
{
    Q_UNUSED(formatArguments);
    PredicateParseResult result;
    result.position = 0;
    result.error = QStringLiteral("Predicate parsing is not available yet: \"%1\"").arg(text);
    return result;
}

Predicate Predicate::truePredicate() { return Predicate(); }
Predicate Predicate::falsePredicate() { return Predicate(makeNode(PredicateNode::Kind::False)); }
Predicate Predicate::andPredicate(const QList<Predicate> &) { return Predicate(); }
Predicate Predicate::orPredicate(const QList<Predicate> &) { return Predicate(); }
Predicate Predicate::notPredicate(const Predicate &) { return Predicate(); }
QStringList Predicate::variables() const { return {}; }
Predicate Predicate::withBindings(const QVariantMap &) const { return *this; }
PredicateEvaluation Predicate::evaluate(const QVariant &, const QVariantMap &) const { return {true, {}}; }
bool Predicate::matches(const QVariant &o, const QVariantMap &b) const { return evaluate(o, b).matches; }
QVariantList Predicate::filtered(const QVariantList &objects, const QVariantMap &, QString *) const { return objects; }
QString Predicate::toString() const { return QStringLiteral("TRUEPREDICATE"); }
