/*
 * Keeps the numbering configuration for each document type (prefix, counter and suffix per type,
 * plus one minimum digit count for all types) as a JSON dictionary on a single connector-map row,
 * and forms document numbers from it. The constructor finds or creates that row through
 * obtainConnectorMap and copies its dictionary into the m_configData snapshot. Each setter edits
 * the snapshot and also records the edit in m_typeChanges, m_replacedTypes, m_increments or
 * m_minimumDigitsChange. save() replays only those recorded edits onto the stored dictionary
 * inside writeAtomically. The two assign methods read and advance the stored counter in that same
 * locked update, then rebuild the snapshot from what was written plus this manager's pending
 * edits.
 */
#include "ZVBRNumberingManager.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "IcuDateLocale.h"
#include "Logging.h"
#include "ZVBRHelper.h"

#include <QLocale>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

// The digit count sits at the top level of the configuration and applies to every type; prefix,
// nextNumber and suffix sit inside each type's own dictionary.
const QString MinimumDigitsKey = QStringLiteral("minimumNumberOfDigits");
const QString PrefixKey = QStringLiteral("prefix");
const QString NextNumberKey = QStringLiteral("nextNumber");
const QString SuffixKey = QStringLiteral("suffix");

// This one qualifier serves the first lookup, the re-check under the lock and the final re-read,
// so all three look for the same row.
const QString RowQualifier =
    QStringLiteral("foreignAppName == $app AND foreignDatabase == $database AND foreignEntityType == $type");

QVariantMap rowBindings()
{
    // App and database are both bound to ForeignAppName and type to ForeignEntityType, so every
    // manager matches the same row.
    return {{QStringLiteral("app"), QString::fromLatin1(ZVBRNumberingManager::ForeignAppName)},
            {QStringLiteral("database"), QString::fromLatin1(ZVBRNumberingManager::ForeignAppName)},
            {QStringLiteral("type"), QString::fromLatin1(ZVBRNumberingManager::ForeignEntityType)}};
}

std::optional<qint64> integerFromValue(const QVariant &value)
{
    // nullopt when the value cannot be read as a decimal; callers then fall back to 1, both for
    // the counter and for the digit count.
    const auto number = decimalFromVariant(value);
    return number ? number->truncatedToInt64() : std::nullopt;
}

// The patterns in the order they are replaced.
const char *const DatePatterns[] = {
    "y",     "yy",   "yyyy", "M",   "MM",   "MMM",   "MMMM", "MMMMM", "d",  "dd", "e",   "ee",   "eee",
    "eeee",  "eeeee", "E",   "EE",  "EEE",  "EEEE",  "EEEEE", "a",    "h",  "hh", "H",   "HH",   "m",
    "mm",    "s",    "ss",   "z",   "zz",   "zzz",   "zzzz", "Z",     "ZZ", "ZZZ", "ZZZZ",
};

QString fromUnicode(const icu::UnicodeString &text)
{
    // ICU and Qt both hold UTF-16 code units, so the buffer's units are copied as they are, with
    // no conversion.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

ZVBRNumberingManager::ZVBRNumberingManager(DLPObjectContext *context)
    : m_context(context ? context : ZVBRHelper::objectContext())
{
    // The snapshot is loaded at once, so getters answer from the stored configuration from the
    // start. A null context and no helper context leave it empty.
    loadConfigData();
}

ZVBRNumberingManager::~ZVBRNumberingManager() = default;

void ZVBRNumberingManager::loadConfigData()
{
    if (!m_connectorMap)
        obtainConnectorMap();
    // A row found earlier is reused. Without any row the snapshot is empty and every type reads
    // its defaults: counter 1, one digit, empty prefix and suffix.
    m_configData = m_connectorMap ? zvbrJSONDictionaryForForeignID(*m_connectorMap) : QVariantMap();
}

std::shared_ptr<GWConnectorMap> ZVBRNumberingManager::obtainConnectorMap()
{
    HLOG(QStringLiteral("-[ZVBRNumberingManager obtainConnectorMap]"));
    if (!m_context)
        return nullptr;
    // The first lookup runs on the manager's own context, without a lock.
    auto rows = m_context->objects<GWConnectorMap>(QStringLiteral("ConnectorMap"), RowQualifier, rowBindings());
    if (rows.isEmpty()) {
        // Looked for again and made under a lock, so that users numbering the first documents
        // of a database at once make one row. Made and saved on a connection of its own, so
        // that the user's unsaved changes are not saved with it; an in-memory database has
        // only the one connection.
        QString error;
        // When no child context can be made, the row is created and saved on the manager's own
        // context instead.
        auto own = m_context->createChildContext(&error);
        DLPObjectContext &maker = own ? *own : *m_context;
        const bool made = maker.performAsOneTransaction([&maker](QString *failure) {
            if (!maker.lockName(QStringLiteral("ZVBRNumbering"), failure))
                return false;
            // Another user made the row between the unlocked lookup and this lock. The transaction
            // counts as done and creates nothing.
            if (!maker.objects<GWConnectorMap>(QStringLiteral("ConnectorMap"), RowQualifier, rowBindings()).isEmpty())
                return true;
            auto row = maker.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
            row->setForeignAppName(QString::fromLatin1(ForeignAppName));
            row->setForeignDatabase(QString::fromLatin1(ForeignAppName));
            row->setForeignEntityType(QString::fromLatin1(ForeignEntityType));
            return maker.saveChanges(failure);
        }, &error);
        if (!made)
            HLOG(QStringLiteral("error: %1").arg(error));
        // Fetched again on the manager's own context even when the transaction failed, because
        // another user may have made the row. A row saved on the child connection becomes visible
        // here.
        rows = m_context->objects<GWConnectorMap>(QStringLiteral("ConnectorMap"), RowQualifier, rowBindings());
    }
    // If several rows match, the first one returned is used.
    m_connectorMap = rows.isEmpty() ? nullptr : rows.first();
    return m_connectorMap;
}

bool ZVBRNumberingManager::writeAtomically(const std::function<bool(QVariantMap &config)> &change, QVariantMap *result)
{
    if (!m_connectorMap)
        obtainConnectorMap();
    // Writing needs a row that is already stored (it has a primary key) and a context to write
    // through.
    if (!m_connectorMap || !m_connectorMap->hasPrimaryKey() || !m_context) {
        HLOG(QStringLiteral("error: no numbering configuration row"));
        return false;
    }
    if (m_connectorMap->hasChanges()) {
        // Changed here and not saved: save it first, so the locked step starts from the
        // stored row.
        QString error;
        if (!m_context->saveChanges(&error)) {
            HLOG(QStringLiteral("error: %1").arg(error));
            return false;
        }
    }
    QVariantMap written;
    QString error;
    const bool ok = m_context->updateObjectAtomically(
        m_connectorMap,
        [&](DLPObject &record) {
            auto &row = static_cast<GWConnectorMap &>(record);
            // The dictionary is read from the record the update hands in, not from m_configData,
            // so the change works on what is stored at that moment.
            QVariantMap config = zvbrJSONDictionaryForForeignID(row);
            if (!change(config))
                return false;
            if (!setZvbrJSONDictionaryForForeignID(row, config))
                return false;
            // The result is taken only after the dictionary was set on the row, and it is handed
            // out only when the whole update succeeded.
            written = config;
            return true;
        },
        &error);
    if (!ok) {
        // A change that declined (no error) wrote nothing on purpose.
        if (!error.isEmpty())
            HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    if (result)
        *result = written;
    return true;
}

QVariantMap ZVBRNumberingManager::applyChanges(QVariantMap config) const
{
    // Whole replaced types go first so that the key edits and increments made after them apply on
    // top. Example: the store holds counter 40, and this manager incremented twice from a stale
    // 38. The step below writes 42, not 40.
    for (auto it = m_replacedTypes.cbegin(); it != m_replacedTypes.cend(); ++it)
        config.insert(it.key(), it.value());
    for (auto it = m_typeChanges.cbegin(); it != m_typeChanges.cend(); ++it) {
        QVariantMap data = config.value(it.key()).toMap();
        for (auto change = it.value().cbegin(); change != it.value().cend(); ++change) {
            // An invalid value records a removal, so the key is dropped from the stored dictionary
            // as well.
            if (change.value().isValid())
                data.insert(change.key(), change.value());
            else
                data.remove(change.key());
        }
        config.insert(it.key(), data);
    }
    for (auto it = m_increments.cbegin(); it != m_increments.cend(); ++it) {
        QVariantMap data = config.value(it.key()).toMap();
        // Increments are added to the counter as it stands after the steps above. So
        // setNextNumberValue(10) followed by two increments writes 12.
        data.insert(NextNumberKey, QVariant::fromValue(nextNumberValueIn(config, it.key()) + it.value()));
        config.insert(it.key(), data);
    }
    if (m_minimumDigitsChange)
        config.insert(MinimumDigitsKey, QVariant::fromValue(*m_minimumDigitsChange));
    return config;
}

bool ZVBRNumberingManager::save()
{
    // Nothing changed here: nothing to write, nor to lock (a panel only looked at must not
    // fail where the database takes no writes).
    if (m_typeChanges.isEmpty() && m_replacedTypes.isEmpty() && m_increments.isEmpty()
        && !m_minimumDigitsChange)
        return true;
    QVariantMap written;
    if (!writeAtomically([this](QVariantMap &config) { config = applyChanges(config); return true; }, &written))
        return false;
    // The snapshot becomes exactly what was stored, including other users' edits that were merged
    // underneath.
    m_configData = written;
    m_typeChanges.clear();
    m_replacedTypes.clear();
    m_increments.clear();
    m_minimumDigitsChange.reset();
    return true;
}

QVariantMap ZVBRNumberingManager::numberingDataForTypeString(const QString &type) const
{
    // An unknown type gives an empty map.
    return m_configData.value(type).toMap();
}

void ZVBRNumberingManager::setNumberingData(const QVariantMap &data, const QString &type)
{
    m_configData.insert(type, data);
    m_replacedTypes.insert(type, data);
    // The given dictionary replaces the whole type, so earlier key edits and increments for that
    // type would only repeat or contradict it.
    m_typeChanges.remove(type);
    m_increments.remove(type);
}

void ZVBRNumberingManager::setTypeValue(const QString &type, const QString &key, const QVariant &value)
{
    QVariantMap data = numberingDataForTypeString(type);
    if (value.isValid())
        data.insert(key, value);
    else
        data.remove(key);
    m_configData.insert(type, data);
    // A later edit of the same key overwrites the earlier recorded one, so save writes only the
    // last value.
    m_typeChanges[type].insert(key, value);
}

QString ZVBRNumberingManager::prefixForTypeString(const QString &type) const
{
    return numberingDataForTypeString(type).value(PrefixKey).toString();
}
void ZVBRNumberingManager::setPrefix(const QString &prefix, const QString &type)
{
    // A null string removes the prefix; an empty but non-null string stores "".
    setTypeValue(type, PrefixKey, prefix.isNull() ? QVariant() : QVariant(prefix));
}
QString ZVBRNumberingManager::suffixForTypeString(const QString &type) const
{
    return numberingDataForTypeString(type).value(SuffixKey).toString();
}
void ZVBRNumberingManager::setSuffix(const QString &suffix, const QString &type)
{
    setTypeValue(type, SuffixKey, suffix.isNull() ? QVariant() : QVariant(suffix));
}

qint64 ZVBRNumberingManager::nextNumberValueIn(const QVariantMap &config, const QString &type)
{
    // A missing or unreadable counter reads as 1.
    return integerFromValue(config.value(type).toMap().value(NextNumberKey)).value_or(1);
}
qint64 ZVBRNumberingManager::nextNumberValueForTypeString(const QString &type) const
{
    return nextNumberValueIn(m_configData, type);
}
void ZVBRNumberingManager::setNextNumberValue(const std::optional<qint64> &value, const QString &type)
{
    // A counter set by hand replaces the increments made before it.
    m_increments.remove(type);
    setTypeValue(type, NextNumberKey, value ? QVariant::fromValue(*value) : QVariant());
}

qint64 ZVBRNumberingManager::minimumDigitsIn(const QVariantMap &config)
{
    // A missing, unreadable, zero or negative digit count reads as 1.
    return std::max<qint64>(1, integerFromValue(config.value(MinimumDigitsKey)).value_or(1));
}
qint64 ZVBRNumberingManager::minimumNumberOfDigits() const
{
    return minimumDigitsIn(m_configData);
}
void ZVBRNumberingManager::setMinimumNumberOfDigits(quint64 digits)
{
    // Kept between 1 and 64. For example, 100 stores 64.
    const qint64 stored = digits == 0 ? 1 : qint64(std::min<quint64>(digits, 64));
    m_configData.insert(MinimumDigitsKey, QVariant::fromValue(stored));
    m_minimumDigitsChange = stored;
}

QString ZVBRNumberingManager::formatNumber(qint64 number) const
{
    const qint64 digits = minimumNumberOfDigits();
    const QString text = QString::number(number < 0 ? -number : number);
    // rightJustified only pads and never cuts. With 3 digits, 7 gives "007", 1234 stays "1234",
    // and -7 gives "-007" because the sign goes outside the padding.
    const QString padded = text.rightJustified(int(digits), QLatin1Char('0'));
    return number < 0 ? QStringLiteral("-") + padded : padded;
}

QString ZVBRNumberingManager::nextNumberIn(const QVariantMap &config, const QString &type)
{
    const QVariantMap data = config.value(type).toMap();
    const qint64 number = nextNumberValueIn(config, type);
    const QString text = QString::number(number < 0 ? -number : number)
                             .rightJustified(int(minimumDigitsIn(config)), QLatin1Char('0'));
    // Example: prefix "INV-%yyyy%-", counter 7 and 4 digits give "INV-<current year>-0007". Date
    // tokens take the date at the moment of the call.
    return substitutePlaceholdersForString(data.value(PrefixKey).toString())
         + (number < 0 ? QStringLiteral("-") : QString()) + text
         + substitutePlaceholdersForString(data.value(SuffixKey).toString());
}

QString ZVBRNumberingManager::nextNumberForTypeString(const QString &type) const
{
    return nextNumberIn(m_configData, type);
}

void ZVBRNumberingManager::incrementNextNumberForTypeString(const QString &type)
{
    const qint64 next = nextNumberValueForTypeString(type) + 1;
    QVariantMap data = numberingDataForTypeString(type);
    data.insert(NextNumberKey, QVariant::fromValue(next));
    m_configData.insert(type, data);
    // The count, not the value, is kept, so save adds it to whatever counter is stored by then.
    m_increments[type] += 1;
}

QString ZVBRNumberingManager::assignNextNumberForTypeString(const QString &type)
{
    QString number;
    QVariantMap written;
    const bool ok = writeAtomically(
        [&](QVariantMap &config) {
            // The number is formed from the locked, stored configuration, and the counter is
            // advanced in the same step, so two callers cannot both receive it.
            number = nextNumberIn(config, type);
            QVariantMap data = config.value(type).toMap();
            data.insert(NextNumberKey, QVariant::fromValue(nextNumberValueIn(config, type) + 1));
            config.insert(type, data);
            return true;
        },
        &written);
    // On failure nothing is written and the snapshot stays as it was.
    if (!ok)
        return QString();
    // The snapshot follows the store, with this manager's own pending edits on top.
    m_configData = applyChanges(written);
    return number;
}

bool ZVBRNumberingManager::assignNumberIfNextForTypeString(const QString &number, const QString &type)
{
    // An empty number never matches, so the store is not touched.
    if (number.isEmpty())
        return false;
    bool taken = false;
    QVariantMap written;
    const bool ok = writeAtomically(
        [&](QVariantMap &config) {
            // The whole formed string is compared, date tokens included. A number formed before
            // the date changed (for example, a year in the prefix) no longer matches.
            if (nextNumberIn(config, type) != number) {
                taken = true;
                // Declining leaves the row unwritten. taken tells this case apart from a write
                // failure.
                return false;
            }
            QVariantMap data = config.value(type).toMap();
            data.insert(NextNumberKey, QVariant::fromValue(nextNumberValueIn(config, type) + 1));
            config.insert(type, data);
            return true;
        },
        &written);
    if (!ok || taken) {
        // Another user moved on: follow the store for the next try.
        if (taken)
            loadConfigData();
        return false;
    }
    m_configData = applyChanges(written);
    return true;
}

QString ZVBRNumberingManager::substitutePlaceholdersForString(const QString &text)
{
    // Takes the time from Clock and leaves the work to the two-argument form.
    return substitutePlaceholdersForString(text, Clock::current().now());
}

QString ZVBRNumberingManager::substitutePlaceholdersForString(const QString &text, const QDateTime &date)
{
    // Text without '%' can hold no token, so ICU is not touched.
    if (!text.contains(QLatin1Char('%')))
        return text;
    // The day as the document itself shows it: Gregorian, in the locale's own script.
    const icu::Locale locale = icuDateLocale();
    // Tokens are formatted in the default time zone, so the day matches the user's local date.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const UDate when = UDate(date.toMSecsSinceEpoch());
    QString result = text;
    for (const char *pattern : DatePatterns) {
        // Each token is the pattern wrapped in percent signs, e.g. "yyyy" becomes "%yyyy%". Text
        // such as "%Q%" matches no entry and stays as typed.
        const QString token = QStringLiteral("%%1%").arg(QLatin1String(pattern));
        // A formatter is built only for tokens that actually occur in the text.
        if (!result.contains(token))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        // The pattern is plain ASCII, which the invariant-character conversion US_INV reads
        // directly.
        icu::SimpleDateFormat formatter(icu::UnicodeString(pattern, -1, US_INV), locale, status);
        // A pattern ICU rejects leaves its token as typed.
        if (U_FAILURE(status))
            continue;
        formatter.setTimeZone(*zone);
        icu::UnicodeString formatted;
        formatter.format(when, formatted);
        // Every occurrence of the token is replaced, each token in the list's order.
        result.replace(token, fromUnicode(formatted));
    }
    return result;
}
