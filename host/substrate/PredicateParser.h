#pragma once

#include <QString>
#include <QVariantList>

struct PredicateParseResult;

// Reads the text of the predicate language into a Predicate's expression tree.
class PredicateParser
{
public:
    static PredicateParseResult parse(const QString &text, const QVariantList &formatArguments);
};
