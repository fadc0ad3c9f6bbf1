#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// The expression tree behind a Predicate. Nodes are immutable once built and shared between
// copies of a predicate; evaluation and the SQL compiler walk them.

enum class PredicateOperator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Contains,
    BeginsWith,
    EndsWith,
    Like,    // whole string, '*' any run, '?' one character
    Matches, // regular expression over the whole string
    In,      // membership in a list (or substring of a string)
};

struct PredicateOptions
{
    bool caseInsensitive = false;       // [c]
    bool diacriticInsensitive = false;  // [d]
    bool operator==(const PredicateOptions &) const = default;
};

struct PredicateExpression
{
    enum class Kind {
        Constant, // value: a literal, a format argument or a substituted binding
        KeyPath,  // name: "contact.name", "lineItems.@sum.total"
        Self,     // the evaluated object itself
        Variable, // name: "$start" without the dollar
        List,     // elements: "{1, 2, $x}"
    };
    Kind kind = Kind::Constant;
    QVariant value;
    QString name;
    std::vector<PredicateExpression> elements;

    static PredicateExpression constant(const QVariant &v)
    {
        PredicateExpression e;
        e.value = v;
        return e;
    }
};

struct PredicateNode
{
    enum class Kind { True, False, And, Or, Not, Comparison };
    Kind kind = Kind::True;
    std::vector<std::shared_ptr<const PredicateNode>> children; // And, Or (two or more), Not (one)
    PredicateExpression lhs;                                    // Comparison
    PredicateOperator op = PredicateOperator::Equal;
    PredicateOptions options;
    PredicateExpression rhs;
};
using PredicateNodePtr = std::shared_ptr<const PredicateNode>;
