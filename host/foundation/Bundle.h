#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <memory>

// A bundle folder: "<name>.daylite-plugin/" (or the program's own) with Info.plist,
// the library and Resources/. Strings tables are read once per table and language.
class Bundle
{
public:
    explicit Bundle(const QString &path);

    // The program's own resources (the "resources" folder beside the program, if any).
    static Bundle *mainBundle();

    QString bundlePath() const { return m_path; }
    QString resourcePath() const; // <bundle>/Resources
    QString bundleIdentifier() const;
    // Info.plist as a dictionary; empty when missing or unreadable (logged).
    QVariantMap infoDictionary() const;
    QVariant objectForInfoDictionaryKey(const QString &key) const;
    // The library named by "CFBundleExecutable" inside the bundle folder.
    QString executablePath() const;

    // Resources/<name>.<type>, else Resources/<lang>.lproj/<name>.<type> for the
    // preferred languages then "en" and "Base"; empty when absent. `type` may be empty.
    QString pathForResource(const QString &name, const QString &type) const;

    // Looks the key up in Resources/<lang>.lproj/<table>.strings ("Localizable" when
    // table is empty); falls back to `value`, then to the key.
    QString localizedString(const QString &key, const QString &value = QString(),
                            const QString &table = QString()) const;

    // Languages tried in order; tests set it, the program takes it from the locale.
    void setPreferredLanguages(const QStringList &languages);
    QStringList preferredLanguages() const;

private:
    QHash<QString, QString> stringsTable(const QString &table) const;

    QString m_path;
    QStringList m_languages;
    mutable bool m_infoLoaded = false;
    mutable QVariantMap m_info;
    mutable QHash<QString, QHash<QString, QString>> m_tables;
};

// Parses the "key" = "value"; format (comments, escapes \" \\ \n \t \UXXXX).
// On a syntax error returns false with a message naming line and column.
struct StringsParseResult
{
    QHash<QString, QString> entries;
    QString error; // empty on success
    int line = 0;
    int column = 0;
};
StringsParseResult parseStringsTable(const QString &text);
