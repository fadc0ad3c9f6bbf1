#pragma once

#include <QString>

class DLPObjectContext;

// A small, believable data set so a fresh program has something to show: three users,
// organisations (one a supplier), their people with addresses, opportunities with projects,
// tasks and appointments, dated around the context's current time.
namespace DemoData {

// The names of the demo users, first the one the login window offers first.
QStringList userNames();
// The category that marks suppliers among organisations.
QString supplierCategoryName();

// Adds the records and saves them; false with *error set when the save fails (nothing is
// then stored).
bool populate(DLPObjectContext &context, QString *error = nullptr);

} // namespace DemoData
