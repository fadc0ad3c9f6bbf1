#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

struct PredicateNode;
struct PredicateParseResult;

struct PredicateEvaluation
{
    bool matches = false;
    QString error; // empty when the evaluation succeeded
    bool ok() const { return error.isEmpty(); }
};

// A parsed filter of the predicate language ("createDate >= $start AND name CONTAINS[cd] %@"),
// held as an immutable expression tree; copies are cheap and share the tree.
//
// Format arguments (%@, %d, %ld, %lu, %f, %K) are substituted as values when parsing, never
// spliced into the text; $variables stay in the tree until bindings are given.
class Predicate
{
public:
    // The predicate that matches everything.
    Predicate();

    // Parses the text; on failure the result carries a message with the position.
    static PredicateParseResult parse(const QString &text, const QVariantList &formatArguments = {});

    static Predicate truePredicate();
    static Predicate falsePredicate();
    // Joins predicates; an empty list gives the true predicate (and) or the false one (or).
    static Predicate andPredicate(const QList<Predicate> &predicates);
    static Predicate orPredicate(const QList<Predicate> &predicates);
    static Predicate notPredicate(const Predicate &predicate);

    // The names of the $variables still in the predicate, sorted.
    QStringList variables() const;
    // Substitutes the given bindings; variables without a binding stay.
    Predicate withBindings(const QVariantMap &bindings) const;

    // Evaluates against any object answering key-value access (QVariantMap, KeyValueCodingPtr,
    // QObject, lists). An unbound variable or a bad regular expression is an error.
    PredicateEvaluation evaluate(const QVariant &object, const QVariantMap &bindings = {}) const;
    // evaluate(...).matches; an error counts as no match and is logged.
    bool matches(const QVariant &object, const QVariantMap &bindings = {}) const;
    // The objects that match, in order. On an error the result is empty and *error is set.
    QVariantList filtered(const QVariantList &objects, const QVariantMap &bindings = {},
                          QString *error = nullptr) const;

    // Canonical text of the predicate; parses back to the same tree.
    QString toString() const;

    const PredicateNode &root() const { return *m_root; }
    explicit Predicate(std::shared_ptr<const PredicateNode> root);

private:
    std::shared_ptr<const PredicateNode> m_root;
};

struct PredicateParseResult
{
    std::optional<Predicate> predicate;
    QString error;     // "Expected ')' at position 7 in "(a == 1"", empty on success
    int position = -1; // offset of the fault in the text (UTF-16 units), -1 on success
    bool ok() const { return predicate.has_value(); }
};
