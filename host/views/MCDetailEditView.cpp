/*
 * Builds the process-wide table of detail-edit configurations and the host's four default entries.
 * Small helpers turn C strings into the field dictionaries described in the header.
 * fillHostEntries() assembles the Contact, Organization, Opportunity and Project forms and inserts
 * them in that order. storage() holds the table and fills it the first time it is reached, so both
 * public calls see the host entries without any setup call.
 */
#include "MCDetailEditView.h"

#include "OrderedVariantMap.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

// Type defaults to "text"; keys and types are Latin-1 literals.
QVariantMap field(const char *key, const QString &label, const char *type = "text")
{
    return {{QStringLiteral("Key"), QLatin1String(key)},
            {QStringLiteral("Label"), label},
            {QStringLiteral("Type"), QLatin1String(type)}};
}

// A to-one field names the entity whose records can be picked.
QVariantMap toOneField(const char *key, const QString &label, const char *destination)
{
    QVariantMap result = field(key, label, "toOne");
    result.insert(QStringLiteral("Destination"), QLatin1String(destination));
    return result;
}

// Address fields are plain text fields redirected to the record's "geoAddresses" relationship.
QVariantMap addressField(const char *key, const QString &label)
{
    QVariantMap result = field(key, label);
    result.insert(QStringLiteral("Relationship"), QStringLiteral("geoAddresses"));
    return result;
}

// Choices are kept in the order given, not sorted by value.
QVariantMap choiceField(const char *key, const QString &label,
                        std::initializer_list<std::pair<int, const char *>> choices)
{
    QVariantMap result = field(key, label, "choice");
    QVariantList list;
    for (const auto &[value, title] : choices)
        list << QVariantMap{{QStringLiteral("Value"), value}, {QStringLiteral("Title"), QLatin1String(title)}};
    result.insert(QStringLiteral("Choices"), list);
    return result;
}

QVariantMap configuration(const char *identifier, const QString &title, const QVariantList &fields)
{
    // Identifier and entity are the same string, so each host form edits records of the entity it
    // is named after.
    return {{QStringLiteral("Identifier"), QLatin1String(identifier)},
            {QStringLiteral("Entity"), QLatin1String(identifier)},
            {QStringLiteral("Title"), title},
            {QStringLiteral("Fields"), fields}};
}

// Parties have no e-mail or phone attribute in the schema; the host keeps them as the
// record's custom values "emailAddress" and "phoneNumber".
void fillHostEntries(OrderedVariantMap &map)
{
    // Shared by contacts and organizations, and appended after their own fields.
    const QVariantList address{addressField("street", QStringLiteral("Street")),
                               addressField("city", QStringLiteral("City")),
                               addressField("state", QStringLiteral("State")),
                               addressField("postcode", QStringLiteral("Postcode")),
                               addressField("country", QStringLiteral("Country"))};
    QVariantList contact{field("firstName", QStringLiteral("First name")),
                         field("lastName", QStringLiteral("Last name")),
                         field("title", QStringLiteral("Title")),
                         toOneField("organization", QStringLiteral("Organization"), "Organization"),
                         toOneField("category", QStringLiteral("Category"), "Category"),
                         field("emailAddress", QStringLiteral("E-mail"), "custom"),
                         field("phoneNumber", QStringLiteral("Phone"), "custom")};
    // Appending a list adds its elements one by one, so a contact form has 7 + 5 + 1 = 13 fields
    // and an organization form has 4 + 5 + 1 = 10.
    contact << address << field("details", QStringLiteral("Details"), "multiline");
    QVariantList organization{field("name", QStringLiteral("Name")),
                              toOneField("category", QStringLiteral("Category"), "Category"),
                              field("emailAddress", QStringLiteral("E-mail"), "custom"),
                              field("phoneNumber", QStringLiteral("Phone"), "custom")};
    organization << address << field("details", QStringLiteral("Details"), "multiline");
    const QVariantList opportunity{
        field("name", QStringLiteral("Name")),
        choiceField("opportunityStateType", QStringLiteral("State"),
                    {{0, "Open"}, {1, "Won"}, {2, "Suspended"}, {3, "Abandoned"}, {4, "Lost"}}),
        field("probability", QStringLiteral("Probability (%)"), "percent"),
        field("startDate", QStringLiteral("Start date"), "date"),
        field("dueDate", QStringLiteral("Forecast close"), "date"),
        toOneField("category", QStringLiteral("Category"), "Category"),
        toOneField("assignedTo", QStringLiteral("Assigned to"), "User"),
        field("details", QStringLiteral("Details"), "multiline")};
    // Statuses are listed with 4, "New", first: a choice's position in the list is not its value.
    const QVariantList project{
        field("name", QStringLiteral("Name")),
        choiceField("statusCode", QStringLiteral("Status"),
                    {{4, "New"}, {0, "In Progress"}, {1, "Deferred"}, {2, "Cancelled"},
                     {3, "Abandoned"}, {7, "Done"}}),
        field("startDate", QStringLiteral("Start date"), "date"),
        field("dueDate", QStringLiteral("Due date"), "date"),
        toOneField("opportunity", QStringLiteral("Opportunity"), "Opportunity"),
        toOneField("category", QStringLiteral("Category"), "Category"),
        toOneField("assignedTo", QStringLiteral("Assigned to"), "User"),
        field("details", QStringLiteral("Details"), "multiline")};

    // Each key matches its configuration's "Identifier", which is what plug-ins replace entries
    // by.
    map.insert(QStringLiteral("Contact"), configuration("Contact", QStringLiteral("Contact"), contact));
    map.insert(QStringLiteral("Organization"),
               configuration("Organization", QStringLiteral("Organization"), organization));
    map.insert(QStringLiteral("Opportunity"),
               configuration("Opportunity", QStringLiteral("Opportunity"), opportunity));
    map.insert(QStringLiteral("Project"), configuration("Project", QStringLiteral("Project"), project));
}

OrderedVariantMap &storage()
{
    // The lambda runs once, on the first call from either public function, and C++ makes that
    // first initialisation thread-safe. Later changes by plug-ins go to this same object.
    static OrderedVariantMap map = [] {
        OrderedVariantMap initial;
        fillHostEntries(initial);
        return initial;
    }();
    return map;
}

} // namespace

OrderedVariantMap &MCDetailEditView::detailEditConfiguration()
{
    return storage();
}

void MCDetailEditView::resetDetailEditConfiguration()
{
    // Clearing first drops plug-in entries; refilling restores the host entries in their original
    // insertion order.
    storage().clear();
    fillHostEntries(storage());
}
