#pragma once

#include <QString>

class DLPObjectContext;

// A small, believable data set so a fresh program has something to show: the business
// the three users work for (the sender on printed documents), organisations (one a
// supplier), their people with addresses, opportunities with projects, tasks and
// appointments and a few products, dated around the context's current time.
namespace DemoData {

// The database user default that marks a database made with the demo data, so a plug-in
// starting on it can give it demo settings of its own (once: the plug-in keeps its own
// record of having done so).
QString markerKey();
bool isDemoDatabase(DLPObjectContext &context);
// The name of the business the demo users work for.
QString businessName();

// The names of the demo users, first the one the login window offers first.
QStringList userNames();
// The category that marks suppliers among organisations.
QString supplierCategoryName();

// Adds the records, saves them and marks the database; false with *error set when the
// save fails (nothing is then stored) or the mark cannot be written.
bool populate(DLPObjectContext &context, QString *error = nullptr);

} // namespace DemoData
