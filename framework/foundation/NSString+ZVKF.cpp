/*
 * Small text utilities: version strings as numbers that compare with plain double comparisons,
 * substring search, a similarity score from a two-row edit distance, XML escaping and folding for
 * search. The two version comparisons both convert through zvbrVersionNumberFloat. escapedForXML
 * builds on the ampersand-only escape.
 */
#include "NSString+ZVKF.h"

#include <QStringList>
#include <algorithm>
#include <vector>

double zvbrVersionNumberFloat(const QString &version)
{
    // Only the first 'a' or 'b' starts the pre-release part; everything after it is read as one
    // number.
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
        // Each component weighs a thousandth of the one before, so "2.10" gives 2.010 and beats
        // "2.9" at 2.009. A component that does not parse counts as 0.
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
        // For "1.2b3" this gives 1.002 - 1e-12 + 3e-15. That sits just under "1.2" at 1.002 and
        // just above "1.2b2".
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

bool containsSubstring(const QString &text, const QString &substring)
{
    // Without the check, an empty substring would match every text.
    return !substring.isEmpty() && text.contains(substring, Qt::CaseSensitive);
}

double zvbrResemblesString(const QString &text, const QString &other)
{
    const qsizetype m = text.size();
    const qsizetype n = other.size();
    if (m == 0 && n == 0)
        return 1.0;
    if (m == 0 || n == 0)
        return 0.5;
    // Two rows of the (m + 1) x (n + 1) table are enough.
    std::vector<qint64> previous(size_t(n) + 1);
    std::vector<qint64> current(size_t(n) + 1);
    for (qsizetype j = 0; j <= n; ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= m; ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= n; ++j) {
            // A matching unit lowers the score by one instead of costing nothing, so two equal
            // texts of length n end at -n.
            const qint64 diagonal = previous[size_t(j - 1)] + (text.at(i - 1) == other.at(j - 1) ? -1 : 1);
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, diagonal});
        }
        std::swap(previous, current);
    }
    // For "ab" against "ab" the table ends at -2, giving 0.5 + 2/4 = 1. For "ab" against "cd" it
    // ends at 2, giving 0.5 - 2/4 = 0.
    return 0.5 - double(previous[size_t(n)]) / (2.0 * double(std::max(m, n)));
}

QString escapedForXML(const QString &text)
{
    // Ampersands go first so the '&' of each entity added below is not escaped again into
    // "&amp;lt;".
    QString result = escapedForXMLAmpersandOnly(text);
    result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    result.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    result.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    result.replace(QLatin1Char('/'), QLatin1String("&#47;"));
    return result;
}

QString escapedForXMLAmpersandOnly(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    return result;
}

QString zvkfFoldedForSearch(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // After decomposition, accents are separate mark characters following their base letter;
        // skipping them leaves the bare letter.
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    return folded.toCaseFolded();
}
