#pragma once

#include <QString>

// Version strings ("2.10", "1.2b3") as comparable numbers: each dotted component weighs a
// thousandth of the one before it; an "a" or "b" starts a pre-release part that ranks just
// below the release it precedes.
double zvbrVersionNumberFloat(const QString &version);
bool zvbrVersionNumberIsGreaterThan(const QString &version, const QString &other);
bool zvbrVersionNumberIsGreaterThanOrEqual(const QString &version, const QString &other);

// Plain, case-sensitive search; an empty text is never contained.
bool containsSubstring(const QString &text, const QString &substring);
// Similarity from 0 (nothing alike) to 1 (equal), over UTF-16 units: 0.5 less half the
// edit distance per unit of the longer text, where a matching unit lowers the distance by
// one and an insertion, deletion or substitution raises it by one. Two empty texts are
// equal (1); one empty text against another gives 0.5.
double zvbrResemblesString(const QString &text, const QString &other);
// & < > " ' / as entities, the ampersand first (an entity already in the text is escaped
// again).
QString escapedForXML(const QString &text);
// The form searches compare: compatibility forms decomposed, accents and other combining
// marks dropped, case folded ("Élan" and "elan" alike).
QString zvkfFoldedForSearch(const QString &text);
QString escapedForXMLAmpersandOnly(const QString &text);
