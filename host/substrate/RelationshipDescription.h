#pragma once

#include <QString>

// A relationship between two entities.
//   ToOne:      a foreign-key attribute of this entity holds the destination's primary key.
//   ToMany:     the inverse of a destination's to-one relationship (`inverse` names it).
//   ManyToMany: links between two records, kept in the link table.
struct RelationshipDescription
{
    enum class Kind { ToOne, ToMany, ManyToMany };
    // What deleting the source does to the records reached through a to-many relationship:
    // they let go, go with it, or keep it from being deleted while any of them points at it
    // (the save that would delete it is refused, saying `denyReason`).
    enum class DeleteRule { Nullify, Cascade, Deny };

    QString name;
    Kind kind = Kind::ToOne;
    QString destination;
    QString foreignKey;     // ToOne: the attribute on this entity holding the key
    QString inverse;        // ToMany: the destination's to-one relationship
    DeleteRule deleteRule = DeleteRule::Nullify;
    // Deny only: why the record stays, "%1" the name of a record pointing at it.
    QString denyReason;
    // ToOne only: no database constraint (the key may hold values that name no record,
    // such as 0 meaning "all users" on connector maps).
    bool unchecked = false;

    bool isToOne() const { return kind == Kind::ToOne; }
    bool isToMany() const { return kind == Kind::ToMany; }
    bool isManyToMany() const { return kind == Kind::ManyToMany; }
};
