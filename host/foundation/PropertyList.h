#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Property lists, XML or binary ("bplist00"): dict → QVariantMap (keys kept; order of a dict is not kept by
// QVariantMap, so readers that need the file order use readOrderedKeys), array →
// QVariantList, string → QString, integer → qint64, real → Decimal, true/false → bool,
// date → QDateTime (UTC), data → QByteArray.
namespace PropertyList {

struct ReadResult
{
    QVariant value;
    QString error;      // empty on success
    qint64 line = 0;    // position of the error
    qint64 column = 0;
    bool binary = false; // the value was read from the binary form
    bool ok() const { return error.isEmpty(); }
};

ReadResult read(const QByteArray &data);
ReadResult readFile(const QString &path);

// Writes an XML property list (UTF-8, tab indented, as the platform writes it).
// Fails (empty result, error set) on a value that has no property-list form.
QByteArray write(const QVariant &value, QString *error = nullptr);
[[nodiscard]] bool writeFile(const QVariant &value, const QString &path, QString *error = nullptr);

} // namespace PropertyList
