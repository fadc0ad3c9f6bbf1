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

// What a database is made with the demo data for: a data set to work on (a test's, or one a
// user asks for), or the program's own demo, the database it makes for a new user's first
// start. Only the latter may be filled by plug-ins with sample work of their own, so that a
// data set keeps exactly the records above.
enum class Purpose { DataSet, Showcase };
// The database user default that marks the program's own demo.
QString showcaseMarkerKey();
bool isShowcaseDatabase(DLPObjectContext &context);
// The name of the business the demo users work for.
QString businessName();

// The names of the demo users, first the one the login window offers first.
QStringList userNames();
// The category that marks suppliers among organisations.
QString supplierCategoryName();

// Adds the records, saves them and marks the database (as a showcase too when it is one);
// false with *error set when the save fails (nothing is then stored) or a mark cannot be
// written.
bool populate(DLPObjectContext &context, QString *error = nullptr, Purpose purpose = Purpose::DataSet);

} // namespace DemoData
