#pragma once

#include <QString>

// Version strings ("2.10", "1.2b3") as comparable numbers: each dotted component weighs a
// thousandth of the one before it; an "a" or "b" starts a pre-release part that ranks just
// below the release it precedes.
double zvbrVersionNumberFloat(const QString &version);
bool zvbrVersionNumberIsGreaterThan(const QString &version, const QString &other);
bool zvbrVersionNumberIsGreaterThanOrEqual(const QString &version, const QString &other);
