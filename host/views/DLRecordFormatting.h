#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class DLPObject;

// How the host's lists, forms and titles show record values.
namespace DLRecordFormatting {

// A record's name for titles and lists: "name", else first and last name, else
// "<Entity> <key>", else "Untitled".
QString displayName(const std::shared_ptr<DLPObject> &record);

// A value as text: dates in the local short format, decimals exactly, records by name,
// booleans "Yes" or empty, lists by their count.
QString displayString(const QVariant &value);

// A value of a field or column dictionary ("Type", "Choices"): choice values by their
// title, percentages with "%", the rest by displayString.
QString displayStringForField(const QVariant &value, const QVariantMap &field);

// The value of a column or field key of a record: a key path through to-one relationships
// ("organization.name"), falling back to the record's custom values.
QVariant valueForKeyPath(const std::shared_ptr<DLPObject> &record, const QString &keyPath);

} // namespace DLRecordFormatting
