#pragma once

#include <QString>

// How an attribute is held in a record and stored in a column.
enum class AttributeType {
    Text,    // QString, TEXT
    Integer, // qint64, BIGINT
    Decimal, // Decimal, canonical text so that it is exact on every database
    Boolean, // bool, SMALLINT 0/1 so that qualifiers like "active = 1" work everywhere
    Date,    // QDateTime (UTC), seconds since 2001-01-01 00:00:00 UTC as a double
    Data,    // QByteArray, BLOB / BYTEA
};

// One stored attribute of an entity. The column has the attribute's name.
struct AttributeDescription
{
    QString name;
    AttributeType type = AttributeType::Text;
    // Set for the foreign key of a to-one relationship: that relationship's name.
    QString foreignKeyOf;
    // A Date the user sees only as a day (a document's date, a due date): whatever a screen
    // writes into it is kept as that day (CalendarDay), so it is the same day in every zone.
    bool day = false;
    // A Decimal that is an amount of money in the database's own currency (the host keeps
    // its figures in one currency, the business's primary one): when that currency changes,
    // every such figure is converted with it. Other Decimals are quantities and percentages.
    bool amount = false;
};
