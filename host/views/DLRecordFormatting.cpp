/*
 * Turns records and variant values into display text. displayName picks the best label for a
 * record, and displayString converts a value by its type, using displayName for any record it
 * wraps. displayStringForField adds the field dictionary's choice titles and percent sign on top
 * of displayString. valueForKeyPath reads the value those functions format.
 */
#include "DLRecordFormatting.h"

#include "CalendarDay.h"
#include "DLPObject.h"
#include "Decimal.h"
#include "KeyValueCoding.h"

#include <QLocale>

namespace DLRecordFormatting {

QString displayName(const std::shared_ptr<DLPObject> &record)
{
    if (!record)
        return QString();
    const QString name = record->valueForKey(QStringLiteral("name")).toString().trimmed();
    if (!name.isEmpty())
        return name;
    // Joins and trims, so "" and "Smith" give "Smith", while two empty parts give "", which falls
    // through.
    const QString person = QStringList{record->valueForKey(QStringLiteral("firstName")).toString(),
                                       record->valueForKey(QStringLiteral("lastName")).toString()}
                               .join(QLatin1Char(' '))
                               .trimmed();
    if (!person.isEmpty())
        return person;
    // An entity "Person" with key 42 gives "Person 42".
    if (record->hasPrimaryKey())
        return QStringLiteral("%1 %2").arg(record->entityName()).arg(record->primaryKey());
    return QObject::tr("Untitled");
}

QString displayString(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Decimal and wrapped objects are matched by meta type before the built-in cases below.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (value.metaType() == QMetaType::fromType<KeyValueCodingPtr>()) {
        const auto object = value.value<KeyValueCodingPtr>();
        if (auto record = std::dynamic_pointer_cast<DLPObject>(object))
            return displayName(record);
        // A non-record object shows its "name" key; a null pointer gives empty text.
        return object ? object->valueForKey(QStringLiteral("name")).toString() : QString();
    }
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return CalendarDay::shortText(value.toDateTime());
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::Bool:
        // false shows as empty text, not as "No".
        return value.toBool() ? QObject::tr("Yes") : QString();
    case QMetaType::QVariantList:
        // A list of three values shows as "3".
        return QString::number(value.toList().size());
    default:
        return value.toString();
    }
}

QString displayStringForField(const QVariant &value, const QVariantMap &field)
{
    const QString type = field.value(QStringLiteral("Type")).toString();
    if (type == QLatin1String("choice") && value.isValid() && !value.isNull()) {
        for (const QVariant &choice : field.value(QStringLiteral("Choices")).toList()) {
            const QVariantMap map = choice.toMap();
            // Both sides compare as 64-bit integers; with no matching choice the value falls
            // through to the plain text.
            if (map.value(QStringLiteral("Value")).toLongLong() == value.toLongLong())
                return map.value(QStringLiteral("Title")).toString();
        }
    }
    const QString text = displayString(value);
    // Empty text stays empty rather than becoming " %".
    if (type == QLatin1String("percent") && !text.isEmpty())
        return text + QStringLiteral(" %");
    return text;
}

QVariant valueForKeyPath(const std::shared_ptr<DLPObject> &record, const QString &keyPath)
{
    if (!record)
        return QVariant();
    // A plain key goes straight to the record; only dotted paths go through the key-value coding
    // wrapper.
    if (!keyPath.contains(QLatin1Char('.')))
        return record->valueForKey(keyPath);
    return KVC::valueForKeyPath(KVC::wrap(record), keyPath);
}

} // namespace DLRecordFormatting
