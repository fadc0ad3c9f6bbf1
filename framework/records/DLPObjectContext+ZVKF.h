#pragma once

#include <QString>
#include <memory>

class DLPObject;
class DLPObjectContext;

// The record as seen by `context`: itself when it belongs there, otherwise the record of
// the same entity and key fetched from `context`; nullptr for none, for a record without
// a key yet, or when `context` does not have it.
std::shared_ptr<DLPObject> zvbrObjectForObject(DLPObjectContext &context, const std::shared_ptr<DLPObject> &object);
// Saves a child context into the database its parent reads, any other context as usual.
bool zvbrSave(DLPObjectContext &context, QString *error = nullptr);
