#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// What the document's own source files share about its data row: the keys that more than one
// of them reads, and how they read it.
namespace ZVBRDocumentDataRow {

inline const QString TypeCodeKey = QStringLiteral("typeCode");
inline const QString LegacyTypeKey = QStringLiteral("type");
inline const QString SupplierOrderOpportunityIDKey = QStringLiteral("supplierOrderOpportunityID");

// The foreign application name of the documents' connector maps.
QString appName();

// The type codes that a row without a code of its own takes from its legacy type name;
// any other name (or none) is a quote.
const QHash<QString, unsigned> &legacyTypeCodes();

// An integer key held as a number or decimal text; invalid otherwise.
QVariant integerKey(const QVariant &value);

} // namespace ZVBRDocumentDataRow
