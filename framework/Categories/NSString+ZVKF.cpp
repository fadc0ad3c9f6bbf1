/*
 * Turns a version string into one double so that two versions compare as numbers. The part before
 * the first "a" or "b" gives dotted components weighted 1, 0.001, 0.000001 and so on; a
 * pre-release subtracts 1e-12 and adds its number times 1e-15.
 */
#include "NSString+ZVKF.h"

#include <QStringList>

double zvbrVersionNumberFloat(const QString &version)
{
    qsizetype letter = -1;
    for (qsizetype i = 0; i < version.size(); ++i) {
        if (version.at(i) == QLatin1Char('a') || version.at(i) == QLatin1Char('b')) {
            letter = i;
            break;
        }
    }
    const QString main = letter >= 0 ? version.left(letter) : version;
    double value = 0;
    if (!main.isEmpty()) {
        double weight = 1;
        // A component that is not a number counts as 0; "1.2" gives 1.002, and an empty string
        // gives 0.
        for (const QString &component : main.split(QLatin1Char('.'))) {
            bool ok = false;
            const double number = component.toDouble(&ok);
            value += (ok ? number : 0) * weight;
            weight *= 0.001;
        }
    }
    if (letter >= 0) {
        bool ok = false;
        const double pre = version.mid(letter + 1).toDouble(&ok);
        // "1.2b3" gives 1.002 - 1e-12 + 3e-15, just below the 1.002 of "1.2".
        value += -1e-12 + (ok ? pre : 0) * 1e-15;
    }
    return value;
}

bool zvbrVersionNumberIsGreaterThan(const QString &version, const QString &other)
{
    return zvbrVersionNumberFloat(version) > zvbrVersionNumberFloat(other);
}

bool zvbrVersionNumberIsGreaterThanOrEqual(const QString &version, const QString &other)
{
    return zvbrVersionNumberFloat(version) >= zvbrVersionNumberFloat(other);
}
