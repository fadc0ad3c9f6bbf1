#pragma once

#include <QString>
#include <memory>

class DLPObject;
class GWCategory;
class GWKeyword;

// Find-or-create of host categories and keywords by name, offered for the receiver's kind
// of record (person, group, note, opportunity, organisation, project, task, appointment;
// other kinds set no flag). Neither is assigned to the receiver. Both save the receiver's
// object context; nullptr for a receiver outside any context.

// The first category of that name, unchanged; or a new one offered for the receiver's kind.
std::shared_ptr<GWCategory> zvbrCreateCategoryIfNeccessaryWithName(DLPObject &receiver, const QString &name);
// The first keyword of that name or a new one; either way offered for the receiver's kind.
std::shared_ptr<GWKeyword> zvbrCreateKeywordIfNeccessaryWithName(DLPObject &receiver, const QString &name);
