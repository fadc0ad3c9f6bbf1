/*
 * Bundle reads a folder's Info.plist lazily, once, and answers identifier and executable lookups
 * from it. It finds resources in Resources/ or in language ".lproj" folders, in preferred-language
 * order. It parses ".strings" tables into a per-table cache that localizedString consults. One
 * mutex shared by all bundles guards the lazy state: the info dictionary, the language list and
 * the table cache. Setting the languages empties the cache so that tables are looked up again in
 * the new order. StringsParser is a single-pass cursor over the text that tracks line and column
 * for error messages.
 */
#include "Bundle.h"

#include "Logging.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>

namespace {
// What bundles read lazily (their information and strings tables) is kept under one lock:
// any thread may read from a bundle (report pages merge on workers).
QMutex &bundleMutex()
{
    // A function-local static, so one lock serves every Bundle instance, not one per bundle.
    static QMutex mutex;
    return mutex;
}
} // namespace

Bundle::Bundle(const QString &path)
    : m_path(QDir::cleanPath(path))
{}

Bundle *Bundle::mainBundle()
{
    // Rooted at the executable's directory; built on the first call and kept until exit.
    static Bundle bundle(QCoreApplication::applicationDirPath());
    return &bundle;
}

QString Bundle::resourcePath() const
{
    return QDir(m_path).filePath(QStringLiteral("Resources"));
}

QVariantMap Bundle::infoDictionary() const
{
    const QMutexLocker locker(&bundleMutex());
    if (!m_infoLoaded) {
        // Marked loaded before reading, so a missing or unreadable Info.plist is tried only once
        // and m_info then stays empty for the bundle's life.
        m_infoLoaded = true;
        const QString path = QDir(m_path).filePath(QStringLiteral("Info.plist"));
        if (QFileInfo::exists(path)) {
            const auto result = PropertyList::readFile(path);
            if (result.ok())
                m_info = result.value.toMap();
            else
                HLOG(QStringLiteral("cannot read %1: %2 (line %3)").arg(path, result.error).arg(result.line));
        }
    }
    // Returned as a copy, so callers never see the map change under them.
    return m_info;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key) const
{
    return infoDictionary().value(key);
}

QString Bundle::bundleIdentifier() const
{
    return infoDictionary().value(QStringLiteral("CFBundleIdentifier")).toString();
}

QString Bundle::executablePath() const
{
    const QString name = infoDictionary().value(QStringLiteral("CFBundleExecutable")).toString();
    // Resolved against the bundle folder itself, not Resources.
    return name.isEmpty() ? QString() : QDir(m_path).filePath(name);
}

void Bundle::setPreferredLanguages(const QStringList &languages)
{
    const QMutexLocker locker(&bundleMutex());
    m_languages = languages;
    // Cached tables were found through the old language order, so all of them are dropped.
    m_tables.clear();
}

QStringList Bundle::preferredLanguages() const
{
    // The list is copied under the lock and extended outside it. With no list set, each locale UI
    // language is followed by its base, so "de-CH" gives "de-CH", "de".
    QStringList languages;
    {
        const QMutexLocker locker(&bundleMutex());
        languages = m_languages;
    }
    if (languages.isEmpty()) {
        for (const QString &ui : QLocale().uiLanguages()) {
            languages << ui;
            const qsizetype dash = ui.indexOf(QLatin1Char('-'));
            if (dash > 0)
                languages << ui.left(dash);
        }
    }
    // "en" and "Base" are always added last. removeDuplicates keeps the first occurrence, so an
    // "en" already taken from the locale keeps its earlier place.
    languages << QStringLiteral("en") << QStringLiteral("Base");
    languages.removeDuplicates();
    return languages;
}

QString Bundle::pathForResource(const QString &name, const QString &type) const
{
    // For example, "Localizable" and "strings" give "Localizable.strings". A file directly in
    // Resources wins over every language folder.
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QDir resources(resourcePath());
    if (QFileInfo::exists(resources.filePath(fileName)))
        return resources.filePath(fileName);
    for (const QString &language : preferredLanguages()) {
        const QString candidate = resources.filePath(language + QStringLiteral(".lproj/") + fileName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

QHash<QString, QString> Bundle::stringsTable(const QString &table) const
{
    {
        const QMutexLocker locker(&bundleMutex());
        // A hit returns a copy. Missing tables are cached as empty, so they are not searched for
        // again until setPreferredLanguages clears the cache.
        auto it = m_tables.constFind(table);
        if (it != m_tables.constEnd())
            return *it;
    }
    // Read outside the lock; two threads asking at once both read it, the same.
    QHash<QString, QString> entries;
    const QString path = pathForResource(table, QStringLiteral("strings"));
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // A leading FF FE or FE FF mark is skipped and the rest is taken as 16-bit units in
            // host order, with an odd trailing byte dropped. Any other data is decoded as UTF-8.
            QByteArray data = file.readAll();
            QString text;
            // Strings files are UTF-8 or UTF-16 with a byte-order mark.
            if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
                text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + 2),
                                          (data.size() - 2) / 2);
            else
                text = QString::fromUtf8(data);
            // With the FE FF mark, each decoded unit then has its two bytes swapped.
            if (data.startsWith("\xFE\xFF")) {
                for (QChar &c : text)
                    c = QChar(char16_t((c.unicode() >> 8) | (c.unicode() << 8)));
            }
            const auto parsed = parseStringsTable(text);
            // Logged as path:line:column. Entries parsed before the error are still kept and
            // cached.
            if (!parsed.error.isEmpty())
                HLOG(QStringLiteral("%1:%2:%3: %4").arg(path).arg(parsed.line).arg(parsed.column).arg(parsed.error));
            entries = parsed.entries;
        }
    }
    const QMutexLocker locker(&bundleMutex());
    // The insert replaces whatever another thread stored for the same table meanwhile.
    m_tables.insert(table, entries);
    return entries;
}

QString Bundle::localizedString(const QString &key, const QString &value, const QString &table) const
{
    // An empty table name means "Localizable".
    const auto entries = stringsTable(table.isEmpty() ? QStringLiteral("Localizable") : table);
    auto it = entries.constFind(key);
    if (it != entries.constEnd())
        return *it;
    // For example, localizedString("OK") with no "OK" entry and no value returns "OK".
    return value.isEmpty() ? key : value;
}

namespace {

class StringsParser
{
public:
    explicit StringsParser(const QString &text)
        : m_text(text)
    {}

    // Each entry is a token, then an optional "=" and a second token, then ";". Without "=", the
    // value is the key itself. A repeated key keeps its last value. The first syntax error stops
    // the run and returns the entries read so far.
    StringsParseResult run()
    {
        StringsParseResult result;
        while (true) {
            if (!skipSpaceAndComments(result))
                return result;
            if (atEnd())
                break;
            QString key;
            if (!readToken(key, result))
                return result;
            if (!skipSpaceAndComments(result))
                return result;
            QString value = key;
            if (peek() == QLatin1Char('=')) {
                advance();
                if (!skipSpaceAndComments(result))
                    return result;
                if (!readToken(value, result))
                    return result;
                if (!skipSpaceAndComments(result))
                    return result;
            }
            if (peek() != QLatin1Char(';')) {
                error(result, QStringLiteral("expected ';' after the entry \"%1\"").arg(key));
                return result;
            }
            advance();
            result.entries.insert(key, value);
        }
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Past the end it returns a null QChar, so each character test fails there instead of reading
    // beyond the text.
    QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }
    // Line and column are 1-based. A newline moves to the next line and resets the column to 1.
    void advance()
    {
        if (m_text.at(m_pos) == QLatin1Char('\n')) {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        ++m_pos;
    }

    // Always returns false, so a caller can report and fail in one statement.
    bool error(StringsParseResult &result, const QString &message)
    {
        result.error = message;
        result.line = m_line;
        result.column = m_column;
        return false;
    }

    bool skipSpaceAndComments(StringsParseResult &result)
    {
        while (!atEnd()) {
            const QChar c = peek();
            // A byte-order mark U+FEFF counts as space anywhere between tokens. A line comment
            // stops before its newline, which the next pass skips as space.
            if (c.isSpace() || c == QChar(0xFEFF)) {
                advance();
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
                while (!atEnd() && peek() != QLatin1Char('\n'))
                    advance();
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                advance();
                advance();
                while (!atEnd() && !(peek() == QLatin1Char('*') && peek(1) == QLatin1Char('/')))
                    advance();
                if (atEnd())
                    return error(result, QStringLiteral("unterminated comment"));
                advance();
                advance();
            } else {
                break;
            }
        }
        return true;
    }

    bool readToken(QString &out, StringsParseResult &result)
    {
        out.clear();
        if (peek() != QLatin1Char('"')) {
            // Unquoted words are allowed for keys made of letters, digits and _.$:/-
            while (!atEnd() && (peek().isLetterOrNumber() || QStringLiteral("_.$:/-").contains(peek()))) {
                out.append(peek());
                advance();
            }
            // An empty unquoted token means the entry starts with neither a quote nor an allowed
            // character, for example a stray "=".
            if (out.isEmpty())
                return error(result, QStringLiteral("expected a quoted string"));
            return true;
        }
        advance();
        while (true) {
            if (atEnd())
                return error(result, QStringLiteral("unterminated string"));
            const QChar c = peek();
            if (c == QLatin1Char('"')) {
                advance();
                return true;
            }
            if (c == QLatin1Char('\\')) {
                advance();
                if (atEnd())
                    return error(result, QStringLiteral("unterminated escape"));
                const QChar e = peek();
                advance();
                switch (e.unicode()) {
                case 'n': out.append(QLatin1Char('\n')); break;
                case 't': out.append(QLatin1Char('\t')); break;
                case 'r': out.append(QLatin1Char('\r')); break;
                case '"': out.append(QLatin1Char('"')); break;
                case '\\': out.append(QLatin1Char('\\')); break;
                case 'U':
                case 'u': {
                    QString hex;
                    // Takes exactly four characters. Fewer before the end, or any that are not hex
                    // digits, fail. The value is stored as one UTF-16 unit, so "\U00E9" appends
                    // "é".
                    for (int i = 0; i < 4 && !atEnd(); ++i) {
                        hex.append(peek());
                        advance();
                    }
                    bool ok = false;
                    const uint code = hex.toUInt(&ok, 16);
                    if (!ok || hex.size() != 4)
                        return error(result, QStringLiteral("invalid \\U escape"));
                    out.append(QChar(char16_t(code)));
                    break;
                }
                default:
                    // An unknown escape keeps the character after the backslash, so "\'" appends
                    // "'".
                    out.append(e);
                }
                continue;
            }
            out.append(c);
            advance();
        }
    }

    // Held by reference, so the parser must not outlive the text; parseStringsTable uses it within
    // a single expression.
    const QString &m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_column = 1;
};

} // namespace

StringsParseResult parseStringsTable(const QString &text)
{
    return StringsParser(text).run();
}
