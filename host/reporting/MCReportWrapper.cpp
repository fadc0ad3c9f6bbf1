/*
 * Builds report wrappers from two kinds of source. One is an HTML template whose embedded JSON
 * block gives the description; the other is a page-bundle folder whose Info.plist gives it. Both
 * fill the same fields, falling back to the file's or folder's base name for the display name.
 * uniqueURLNameFor turns a bundle name into a single URL host label, and
 * makeUniqueURLNamesDistinct then renames any clashes across a list of wrappers.
 */
#include "MCReportWrapper.h"

#include "Json.h"
#include "PropertyList.h"

#include <QCryptographicHash>
#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

// A file that cannot be opened stops here. Otherwise the text is decoded as UTF-8 and handed to
// reportWrapperWithString, keeping the path for messages and for the fallback name.
std::shared_ptr<MCReportWrapper> MCReportWrapper::reportWrapperWithContentsOfFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read the template %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    return reportWrapperWithString(QString::fromUtf8(file.readAll()), path, error);
}

std::shared_ptr<MCReportWrapper> MCReportWrapper::reportWrapperWithString(const QString &html, const QString &path,
                                                                          QString *error)
{
    // Non-greedy, so only the first description block is taken, up to its own closing tag.
    // Trailing whitespace is matched too, so removing the block leaves no blank gap.
    static const QRegularExpression block(
        QStringLiteral("<script\\s+type\\s*=\\s*\"application/x-report-info\"\\s*>(.*?)</script>\\s*"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    const auto match = block.match(html);
    // Messages call it "template" when it came from a string with no path.
    const QString name = path.isEmpty() ? QStringLiteral("template") : path;
    if (!match.hasMatch()) {
        if (error)
            *error = QStringLiteral("%1 has no report description").arg(name);
        return nullptr;
    }
    const Json::ParseResult parsed = Json::parseText(match.captured(1));
    if (!parsed.ok() || parsed.value.metaType().id() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("The report description of %1 is not a JSON object: %2")
                         .arg(name, parsed.ok() ? QStringLiteral("another value") : parsed.error);
        return nullptr;
    }
    // The constructor is private, so the shared pointer is made with new here.
    std::shared_ptr<MCReportWrapper> wrapper(new MCReportWrapper());
    wrapper->m_path = path;
    wrapper->m_description = parsed.value.toMap();
    const QVariantMap &d = wrapper->m_description;
    wrapper->m_displayName = d.value(QStringLiteral("DisplayName")).toString();
    // "Orders.v2.html" with no DisplayName gives "Orders.v2", since completeBaseName drops only
    // the last suffix.
    if (wrapper->m_displayName.isEmpty())
        wrapper->m_displayName = QFileInfo(path).completeBaseName();
    wrapper->m_typeIdentifier = d.value(QStringLiteral("TypeIdentifier")).toString();
    // Each behaviour is taken as text; a missing key gives an empty list.
    for (const QVariant &behavior : d.value(QStringLiteral("Behaviors")).toList())
        wrapper->m_behaviors.append(behavior.toString());
    wrapper->m_info = d.value(QStringLiteral("Info")).toMap();
    // The description is no part of what is rendered.
    QString layout = html;
    // Removes exactly the matched block, so the layout's element offsets refer to the text without
    // it.
    layout.remove(match.capturedStart(0), match.capturedLength(0));
    wrapper->m_layout.setHtml(layout);
    wrapper->m_layout.setPreExtractionScript(d.value(QStringLiteral("PreExtractionScript")).toString());
    return wrapper;
}

QString MCReportWrapper::folder() const
{
    // Empty for a wrapper made from a string without a path.
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
}

namespace {

bool isHostCharacter(char c)
{
    // Only lower-case letters are accepted, because callers lower-case the name first.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A host label may neither start nor end with "-", nor be longer than 63 characters; an
// address breaking either rule does not parse, and its report could not be opened.
bool isHostLabel(const QString &label)
{
    // Example: "a-b" passes; "-ab", "ab-", "" and any text with a non-ASCII character do not.
    return !label.isEmpty() && label.size() <= 63 && !label.startsWith(QLatin1Char('-'))
        && !label.endsWith(QLatin1Char('-'))
        && std::all_of(label.begin(), label.end(), [](QChar c) { return c.unicode() < 128 && isHostCharacter(char(c.unicode())); });
}

QString trimmedHyphens(const QString &text)
{
    // Example: "--a-b--" gives "a-b"; a text of hyphens only gives "".
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char('-'))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char('-'))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QString MCReportWrapper::uniqueURLNameFor(const QString &name)
{
    // A URL host is case-insensitive and allows few characters: spaces and signs become "-".
    QString host = name.toLower();
    // A non-ASCII character that is neither whitespace nor one of the three listed code points is
    // kept and marks the name as non-ASCII. Every other character outside a-z, 0-9 and "-" becomes
    // "-".
    bool ascii = true;
    for (QChar &c : host) {
        if (c.unicode() >= 128 && !c.isSpace() && c != QChar(0x3002) && c != QChar(0xFF0E) && c != QChar(0xFF61)) {
            ascii = false;
            continue;
        }
        if (!(c.unicode() < 128 && isHostCharacter(char(c.unicode()))))
            c = QLatin1Char('-');
    }
    host = trimmedHyphens(host);
    // Example: "Sales Report!" becomes "sales-report-", is trimmed to "sales-report", and is
    // returned as a valid label.
    if (ascii && isHostLabel(host))
        return host;
    if (!ascii) {
        // A name in another script keeps its letters in their IDNA (punycode) form: turning
        // each into "-" made two such reports one ("売上" and "在庫" both "--").
        const QString ace = QString::fromLatin1(QUrl::toAce(host));
        if (isHostLabel(ace))
            return ace;
    }
    // Too long, or nothing left to read: what can be read of it, told apart by a digest.
    QString readable;
    // Non-ASCII characters become "-", and runs of "-" collapse to one.
    for (const QChar c : std::as_const(host)) {
        const QChar next = c.unicode() < 128 ? c : QLatin1Char('-');
        if (next != QLatin1Char('-') || !readable.endsWith(QLatin1Char('-')))
            readable.append(next);
    }
    // At most 40 readable characters, then "-" and 8 hex digits: 49 at most, within the 63 a label
    // allows. It is trimmed again because the cut may end on "-".
    readable = trimmedHyphens(trimmedHyphens(readable).left(40));
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return readable.isEmpty() ? QStringLiteral("report-") + digest : readable + QLatin1Char('-') + digest;
}

void MCReportWrapper::makeUniqueURLNamesDistinct(const QList<std::shared_ptr<MCReportWrapper>> &wrappers)
{
    // Every name already in the list counts as taken, so a generated "x-2" never collides with a
    // bundle that really is named "x-2".
    QSet<QString> taken;
    for (const auto &wrapper : wrappers) {
        if (wrapper)
            taken.insert(wrapper->uniqueURLName());
    }
    QSet<QString> seen;
    for (const auto &wrapper : wrappers) {
        if (!wrapper)
            continue;
        const QString name = wrapper->uniqueURLName();
        // The first bundle with a name keeps it; only later ones are renamed.
        if (!seen.contains(name)) {
            seen.insert(name);
            continue;
        }
        QString distinct;
        // Example: for names a, a, a-2, the second "a" tries "a-2", which the third holds, and
        // gets "a-3"; the third keeps "a-2".
        for (int n = 2; distinct.isEmpty() || taken.contains(distinct); ++n) {
            // Within the 63 characters an address allows.
            const QString suffix = QStringLiteral("-%1").arg(n);
            // A 63-character name with suffix "-2" is cut to 61 characters, and trailing hyphens
            // are dropped so "--2" cannot appear.
            QString base = name.left(63 - suffix.size());
            while (base.endsWith(QLatin1Char('-')))
                base.chop(1);
            distinct = base + suffix;
        }
        wrapper->setUniqueURLName(distinct);
        taken.insert(distinct);
        seen.insert(distinct);
    }
}

std::shared_ptr<MCReportWrapper> MCReportWrapper::reportWrapperWithURL(const QUrl &folder, int options,
                                                                       QString *error)
{
    Q_UNUSED(options);
    // A URL that is not a local file has its path used as it stands.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    const QFileInfo info(path);
    if (!info.isDir()) {
        if (error)
            *error = QStringLiteral("The report %1 is not a folder").arg(path);
        return nullptr;
    }
    const QString plistPath = QDir(path).filePath(QStringLiteral("Info.plist"));
    const PropertyList::ReadResult read = PropertyList::readFile(plistPath);
    if (!read.ok() || read.value.metaType().id() != QMetaType::QVariantMap) {
        if (error)
            *error = QStringLiteral("The report %1 has no readable Info.plist: %2")
                         .arg(path, read.ok() ? QStringLiteral("not a dictionary") : read.error);
        return nullptr;
    }
    std::shared_ptr<MCReportWrapper> wrapper(new MCReportWrapper());
    // The stored path is absolute and cleaned, so two spellings of one folder give one path.
    wrapper->m_path = QDir::cleanPath(info.absoluteFilePath());
    wrapper->m_info = read.value.toMap();
    // The Info.plist dictionary serves as both the info dictionary and the description.
    wrapper->m_description = wrapper->m_info;
    // "Sales.zvwreport" gives "Sales", the fallback for both the display name and the address
    // name.
    const QString baseName = info.completeBaseName();
    wrapper->m_displayName = wrapper->m_info.value(QStringLiteral("DisplayName")).toString();
    if (wrapper->m_displayName.isEmpty())
        wrapper->m_displayName = baseName;
    QString unique = wrapper->m_info.value(QStringLiteral("UniqueURLName")).toString();
    if (unique.isEmpty())
        unique = baseName;
    // An explicit UniqueURLName is normalised the same way as the folder name.
    wrapper->m_uniqueURLName = uniqueURLNameFor(unique);
    wrapper->m_initialAction = wrapper->m_info.value(QStringLiteral("InitialAction")).toString();
    if (wrapper->m_initialAction.isEmpty())
        wrapper->m_initialAction = QStringLiteral("index");
    return wrapper;
}

QString MCReportWrapper::webViewFilenameForAction(const QString &action) const
{
    // Example: with "Actions" {"detail": "Detail.html"}, "detail" gives "Detail.html"; an unmapped
    // "list" gives "list.html".
    const QString mapped = m_info.value(QStringLiteral("Actions")).toMap().value(action).toString();
    if (!mapped.isEmpty())
        return mapped;
    return action + QStringLiteral(".html");
}
