/*
 * Builds the demo records through one DLPObjectContext. Builder creates each record by entity name
 * and sets its keys, turns day offsets into UTC times anchored on one reading of the context's
 * clock, and attaches addresses and contact values. populate makes users, categories,
 * organisations, people, the users' own business, opportunities with projects, tasks, appointments
 * and products, in that order, because later records point at earlier ones through relationships
 * or links. It saves once at the end, reverting everything if the save fails, and only then writes
 * the demo marks into the database's user defaults.
 */
#include "DemoData.h"

#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "MCUserDefaults.h"
#include "PartyEmailAddress.h"

#include <QStringList>
#include <tuple>

namespace DemoData {

namespace {

using Record = std::shared_ptr<DLPObject>;

// Helper bound to one context for the length of a populate call. The context must outlive it,
// since it is held by reference.
struct Builder
{
    DLPObjectContext &context;
    // Read once, so every offset in one run counts from the same moment, even if building the
    // records takes a while.
    QDateTime now;

    // Each pair becomes one setValueForKey call, applied in list order on the freshly created
    // record.
    Record make(const char *entity, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        Record record = context.createObjectForEntityNamed(QLatin1String(entity), true, true);
        for (const auto &[key, value] : values)
            record->setValueForKey(value, QLatin1String(key));
        return record;
    }

    // Days from today at a given hour, local time, stored in UTC.
    QDateTime day(int offset, int hour = 12, int minute = 0) const
    {
        // The offset is added to today's local date, not the UTC date. Near midnight the two can
        // differ by a day. Example: day(-12, 17) is 17:00 local time twelve days before today's
        // local date, then converted to UTC.
        const QDate date = now.toLocalTime().date().addDays(offset);
        return QDateTime(date, QTime(hour, minute)).toUTC();
    }

    // Each call adds one more GeoAddress to the owner's geoAddresses, and every address made here
    // is flagged isDefault. Country falls back to "Australia" when not given.
    void address(const Record &owner, const char *street, const char *city, const char *state,
                 const char *postcode, const char *country = "Australia")
    {
        Record address = make("GeoAddress", {{"street", QLatin1String(street)},
                                             {"city", QLatin1String(city)},
                                             {"state", QLatin1String(state)},
                                             {"postcode", QLatin1String(postcode)},
                                             {"country", QLatin1String(country)},
                                             {"isDefault", true}});
        owner->addObjectToRelationship(QStringLiteral("geoAddresses"), address);
    }

    void reachable(const Record &party, const char *email, const char *phone)
    {
        // The email goes under the key PartyEmailAddress defines and the phone under
        // "phoneNumber", both as custom values on the party itself rather than as separate
        // records.
        party->setCustomValueForKey(QLatin1String(email),
                                    QLatin1String(PartyEmailAddress::CustomValueKey));
        party->setCustomValueForKey(QLatin1String(phone), QStringLiteral("phoneNumber"));
    }
};

// Dereferences the parse result without a check, so callers pass only literal decimal strings such
// as "6.50".
Decimal number(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

// populate reads entries 0, 1 and 2 in this order for the three users it makes. Changing the list
// means changing those reads too.
QStringList userNames()
{
    return {QStringLiteral("Alex Morgan"), QStringLiteral("Sam Taylor"), QStringLiteral("Jordan Lee")};
}

QString supplierCategoryName()
{
    return QStringLiteral("Supplier");
}

// Stored as a boolean in the database's user defaults. isDemoDatabase reads it; populate writes it
// after a successful save.
QString markerKey()
{
    return QStringLiteral("DLDemoDatabase");
}

bool isDemoDatabase(DLPObjectContext &context)
{
    return context.userDefaults().boolForKey(markerKey());
}

QString showcaseMarkerKey()
{
    return QStringLiteral("DLDemoDatabaseShowcase");
}

// Both marks are needed. A showcase mark without the demo mark does not count.
bool isShowcaseDatabase(DLPObjectContext &context)
{
    return isDemoDatabase(context) && context.userDefaults().boolForKey(showcaseMarkerKey());
}

QString businessName()
{
    return QStringLiteral("Tasman Joinery");
}

bool populate(DLPObjectContext &context, QString *error, Purpose purpose)
{
    // All records below are created in the context unsaved. Nothing reaches the database until
    // saveChanges near the end.
    Builder b{context, context.now()};

    // Users.
    const QStringList names = userNames();
    // The first user is the only one made an administrator.
    Record alex = b.make("User", {{"name", names.at(0)}, {"loginName", QStringLiteral("alex")},
                                  {"active", true}, {"isAdmin", true}});
    Record sam = b.make("User", {{"name", names.at(1)}, {"loginName", QStringLiteral("sam")}, {"active", true}});
    Record jordan = b.make("User", {{"name", names.at(2)}, {"loginName", QStringLiteral("jordan")},
                                    {"active", true}});

    // Categories.
    Record customer = b.make("Category", {{"name", QStringLiteral("Customer")}, {"active", true},
                                          {"forOrganization", true}, {"forContact", true}});
    // The name comes from supplierCategoryName so that other code can find this category by the
    // same string.
    Record supplier = b.make("Category", {{"name", supplierCategoryName()}, {"active", true},
                                          {"forOrganization", true}, {"forContact", true}});
    Record partner = b.make("Category", {{"name", QStringLiteral("Partner")}, {"active", true},
                                         {"forOrganization", true}});
    Record fitOut = b.make("Category", {{"name", QStringLiteral("Fit-out")}, {"active", true},
                                        {"forOpportunity", true}, {"forProject", true}});
    Record repairs = b.make("Category", {{"name", QStringLiteral("Repairs")}, {"active", true},
                                         {"forOpportunity", true}, {"forProject", true}});
    Record meeting = b.make("Category", {{"name", QStringLiteral("Meeting")}, {"active", true},
                                         {"forTimeblock", true}, {"forTask", true}});

    // Organisations: three customers and partners, one supplier.
    Record bakery = b.make("Organization", {{"name", QStringLiteral("Harbour Street Bakery")},
                                            {"details", QStringLiteral("Family bakery, two shops.")}});
    // Each organisation gets one category as a to-one relationship, plus a default address and
    // contact values.
    bakery->setToOneObject(QStringLiteral("category"), customer);
    b.address(bakery, "12 Harbour Street", "Hobart", "TAS", "7000");
    b.reachable(bakery, "orders@harbourbakery.example", "03 6200 1180");

    Record architects = b.make("Organization", {{"name", QStringLiteral("Bluegum Architects")}});
    architects->setToOneObject(QStringLiteral("category"), partner);
    b.address(architects, "4/88 Collins Street", "Melbourne", "VIC", "3000");
    b.reachable(architects, "studio@bluegum.example", "03 9600 4410");

    Record timber = b.make("Organization", {{"name", QStringLiteral("Northwind Timber Supplies")},
                                            {"details", QStringLiteral("Hardwood, plywood and fixings. 30-day account.")}});
    timber->setToOneObject(QStringLiteral("category"), supplier);
    b.address(timber, "210 Mill Road", "Launceston", "TAS", "7250");
    b.reachable(timber, "sales@northwindtimber.example", "03 6330 7720");

    Record seaview = b.make("Organization", {{"name", QStringLiteral("Seaview Body Corporate")}});
    seaview->setToOneObject(QStringLiteral("category"), customer);
    b.address(seaview, "1 Esplanade", "Sandy Bay", "TAS", "7005");
    b.reachable(seaview, "manager@seaview.example", "03 6225 0990");

    // People.
    auto person = [&](const char *first, const char *last, const char *title, const Record &organization,
                      const char *email, const char *phone) {
        // A contact with an organisation gets both the to-one "organization" relationship and a
        // general link to it. A null organisation leaves the contact unattached.
        Record contact = b.make("Contact", {{"firstName", QLatin1String(first)},
                                            {"lastName", QLatin1String(last)},
                                            {"title", QLatin1String(title)}});
        if (organization) {
            contact->setToOneObject(QStringLiteral("organization"), organization);
            context.linkObject(contact, organization);
        }
        b.reachable(contact, email, phone);
        return contact;
    };
    Record mia = person("Mia", "Chen", "Owner", bakery, "mia@harbourbakery.example", "0412 555 101");
    Record oliver = person("Oliver", "Brown", "Head Baker", bakery, "oliver@harbourbakery.example", "0412 555 102");
    Record priya = person("Priya", "Patel", "Project Architect", architects, "priya@bluegum.example", "0413 555 201");
    Record liam = person("Liam", "O'Connor", "Account Manager", timber, "liam@northwindtimber.example", "0414 555 301");
    Record sofia = person("Sofia", "Rossi", "Building Manager", seaview, "sofia@seaview.example", "0415 555 401");
    // This person has no organisation and gets an address on the next line instead. Nothing else
    // below refers to this record.
    Record noah = person("Noah", "Williams", "", nullptr, "noah.williams@mail.example", "0416 555 501");
    b.address(noah, "7 Quarry Lane", "Kingston", "TAS", "7050");

    // The business the users work for: each user's person record belongs to it, so what
    // they print is headed with its name and address.
    Record business = b.make("Organization", {{"name", businessName()},
                                              {"details", QStringLiteral("Joinery, shop fit-outs and repairs.")}});
    b.address(business, "48 Salamanca Place", "Hobart", "TAS", "7000");
    b.reachable(business, "office@tasmanjoinery.example", "03 6231 4400");
    // Each tuple pairs a user with the details of that user's own person, who belongs to the
    // business just made. The person becomes the user's "contact".
    for (const auto &[user, first, last, title, email, phone] :
         {std::tuple{alex, "Alex", "Morgan", "Director", "alex@tasmanjoinery.example", "0400 555 601"},
          std::tuple{sam, "Sam", "Taylor", "Sales", "sam@tasmanjoinery.example", "0400 555 602"},
          std::tuple{jordan, "Jordan", "Lee", "Site Supervisor", "jordan@tasmanjoinery.example",
                     "0400 555 603"}})
        user->setToOneObject(QStringLiteral("contact"), person(first, last, title, business, email, phone));

    // Opportunities and their projects.
    Record bakeryDeal = b.make("Opportunity", {{"name", QStringLiteral("Bakery shop fit-out")},
                                               {"opportunityStateType", qint64(1)},
                                               {"probability", QVariant::fromValue(number("100"))},
                                               {"startDate", b.day(-40)},
                                               {"dueDate", b.day(-12)},
                                               {"details", QStringLiteral("Counters, shelving and display cases for the new shop.")}});
    // Every opportunity gets a category and an assigned user. The state, probability and dates
    // differ per record, with dates relative to today.
    bakeryDeal->setToOneObject(QStringLiteral("category"), fitOut);
    bakeryDeal->setToOneObject(QStringLiteral("assignedTo"), alex);
    Record shelvingDeal = b.make("Opportunity", {{"name", QStringLiteral("Studio shelving")},
                                                 {"opportunityStateType", qint64(0)},
                                                 {"probability", QVariant::fromValue(number("60"))},
                                                 {"startDate", b.day(-10)},
                                                 {"dueDate", b.day(21)}});
    shelvingDeal->setToOneObject(QStringLiteral("category"), fitOut);
    shelvingDeal->setToOneObject(QStringLiteral("assignedTo"), sam);
    Record windowsDeal = b.make("Opportunity", {{"name", QStringLiteral("Window frame repairs")},
                                                {"opportunityStateType", qint64(0)},
                                                {"probability", QVariant::fromValue(number("30"))},
                                                {"startDate", b.day(-3)},
                                                {"dueDate", b.day(45)}});
    windowsDeal->setToOneObject(QStringLiteral("category"), repairs);
    windowsDeal->setToOneObject(QStringLiteral("assignedTo"), jordan);

    // Projects hang off their opportunities through the to-one "opportunity". The second project
    // is given no category.
    Record bakeryProject = b.make("Project", {{"name", QStringLiteral("Bakery shop fit-out")},
                                              {"statusCode", qint64(0)},
                                              {"startDate", b.day(-10)},
                                              {"dueDate", b.day(14)}});
    bakeryProject->setToOneObject(QStringLiteral("opportunity"), bakeryDeal);
    bakeryProject->setToOneObject(QStringLiteral("category"), fitOut);
    bakeryProject->setToOneObject(QStringLiteral("assignedTo"), alex);
    Record shelvingProject = b.make("Project", {{"name", QStringLiteral("Studio shelving install")},
                                                {"statusCode", qint64(4)},
                                                {"startDate", b.day(7)},
                                                {"dueDate", b.day(35)}});
    shelvingProject->setToOneObject(QStringLiteral("opportunity"), shelvingDeal);
    shelvingProject->setToOneObject(QStringLiteral("assignedTo"), sam);

    // Links each opportunity and project to the organisations and people it concerns. A project
    // may link a supplier's contact as well as the customer's.
    for (const auto &[record, parties] :
         {std::pair{bakeryDeal, QList<Record>{bakery, mia, oliver}},
          std::pair{shelvingDeal, QList<Record>{architects, priya}},
          std::pair{windowsDeal, QList<Record>{seaview, sofia}},
          std::pair{bakeryProject, QList<Record>{bakery, mia, liam}},
          std::pair{shelvingProject, QList<Record>{architects, priya}}}) {
        for (const Record &party : parties)
            context.linkObject(record, party);
    }

    // Tasks.
    auto task = [&](const char *name, int due, const Record &assignee, const QList<Record> &links,
                    qint64 status = 0) {
        // Due at 17:00 local time on the offset day. status defaults to 0, and only the first task
        // below passes another value.
        Record record = b.make("Task", {{"name", QLatin1String(name)}, {"dueDate", b.day(due, 17)},
                                        {"statusCode", status}});
        record->setToOneObject(QStringLiteral("assignedTo"), assignee);
        for (const Record &link : links)
            context.linkObject(record, link);
        return record;
    };
    // The tasks' links tie each one to a project or opportunity and to a party, so they show up on
    // both.
    task("Measure the shop floor", -8, alex, {bakeryProject, bakery}, 1);
    task("Order hardwood for counters", 2, alex, {bakeryProject, timber});
    task("Send shelving quote", 3, sam, {shelvingDeal, priya});
    task("Inspect window frames", 9, jordan, {windowsDeal, seaview});

    // Appointments with their attendees.
    auto appointment = [&](const char *name, int dayOffset, int hour, int hours, const char *location,
                           const Record &owner, const QList<Record> &attendees, const QList<Record> &links) {
        // The end time is hour plus hours on the same day. Example: the installation at 8 for 6
        // hours ends at 14:00. The sums here stay below 24, since QTime has no hour 24 or later.
        Record record = b.make("Timeblock", {{"name", QLatin1String(name)},
                                             {"startDate", b.day(dayOffset, hour)},
                                             {"endDate", b.day(dayOffset, hour + hours)},
                                             {"location", QLatin1String(location)}});
        record->setToOneObject(QStringLiteral("owner"), owner);
        record->setToOneObject(QStringLiteral("category"), meeting);
        for (const Record &user : attendees) {
            // One TimeblockAttendee record per attending user, each with status 1, added to the
            // appointment's "attendees".
            Record attendee = b.make("TimeblockAttendee", {{"status", qint64(1)}});
            attendee->setToOneObject(QStringLiteral("user"), user);
            record->addObjectToRelationship(QStringLiteral("attendees"), attendee);
        }
        for (const Record &link : links)
            context.linkObject(record, link);
        return record;
    };
    appointment("Site visit at the bakery", -9, 9, 2, "12 Harbour Street, Hobart", alex, {alex}, {bakeryProject, mia});
    appointment("Shelving design review", 2, 14, 1, "Bluegum Architects", sam, {sam, alex}, {shelvingDeal, priya});
    appointment("Counter installation", 10, 8, 6, "12 Harbour Street, Hobart", alex, {alex, jordan},
                {bakeryProject, oliver});

    // A small catalogue of what the business sells: two stocked products and its labour.
    auto product = [&](const char *name, const char *code, const char *details, qint64 type,
                       const char *cost, const char *price) {
        // The sale price is set with its own setValueForKey after the record is created, unlike
        // the other fields.
        Record record = b.make("ProductService", {{"name", QLatin1String(name)},
                                                  {"idCode", QLatin1String(code)},
                                                  {"details", QLatin1String(details)},
                                                  {"typeCode", type},
                                                  {"costOfGoods", QVariant::fromValue(number(cost))}});
        record->setValueForKey(QVariant::fromValue(number(price)), QStringLiteral("salePrice"));
        return record;
    };
    // Each product passes its cost and sale price as decimal literals, parsed by number.
    product("Oak shelf unit", "SH-OAK-90", "Solid oak shelf unit, 900 mm wide", 2, "180", "320");
    product("Steel wall bracket", "BR-STL-01", "Powder-coated steel bracket for wall shelving", 2,
            "6.50", "14");
    product("Installation labour", "SV-INSTALL", "Installation on site, per hour", 3, "45", "85");

    Q_UNUSED(noah);
    QString saveError;
    // One save for everything. On failure revertChanges drops every unsaved record, so the context
    // holds nothing half-built and the database holds none of it.
    if (!context.saveChanges(&saveError)) {
        context.revertChanges();
        if (error)
            *error = saveError;
        return false;
    }
    // The marks go in only after the records are stored. If a mark fails, the saved records stay,
    // but populate still returns false.
    MCUserDefaults &defaults = context.userDefaults();
    // The showcase mark first: a plug-in that sees the demo mark may act on both at once.
    if ((purpose == Purpose::Showcase && !defaults.setBool(true, showcaseMarkerKey()))
        || !defaults.setBool(true, markerKey())) {
        if (error)
            *error = defaults.lastError();
        return false;
    }
    return true;
}

} // namespace DemoData
