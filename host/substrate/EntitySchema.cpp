/*
 * Declares the program's one schema and answers lookups on it. build() adds every entity with its
 * record factory, attributes, relationships and indexes. finish() then derives the link
 * relationships between linkable entities and the reverse sides of Keyword's relationships.
 * standard() runs build once, on first use, and keeps the result until the program exits. The
 * schema owns each description through m_entities, and m_byName maps entity names to those same
 * objects.
 */
#include "EntitySchema.h"

#include "DLPObject.h"
#include "EntityDescription.h"
#include "GWCategory.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWCustomRecordSet.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWGeoAddress.h"
#include "GWGroup.h"
#include "GWKeyword.h"
#include "GWLargeData.h"
#include "GWLineItem.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWPipelineStage.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "GWResourceLargeData.h"
#include "GWSourceList.h"
#include "GWTask.h"
#include "GWTeam.h"
#include "GWTimeblock.h"
#include "GWUser.h"

namespace {

// Used as an entity's factory, so that createRecord returns that record class, for example a
// GWUser for "User".
template<class T>
std::shared_ptr<DLPObject> make(const EntityDescription &entity)
{
    return std::make_shared<T>(entity);
}

using Rule = RelationshipDescription::DeleteRule;

void build(EntitySchema &s)
{
    // toOne("contact", …) also declares "contactID" as an Integer attribute. "teams" pairs with
    // Team's "users". Deleting a user cascades to its connector maps.
    s.add("User", "GWUser", "userID")
        .factory(make<GWUser>)
        .text({"name", "loginName"})
        .boolean({"active", "isAdmin", "isSuperUser"})
        .date({"createDate", "modifyDate"})
        .toOne("contact", "Contact", "contactID")
        .manyToMany("teams", "Team")
        .toMany("connectorMaps", "ConnectorMap", "user", Rule::Cascade);

    // No factory line is needed for the link tables; Team and User only name each other with
    // manyToMany.
    s.add("Team", "GWTeam", "teamID")
        .factory(make<GWTeam>)
        .text({"name"})
        .boolean({"active", "isUserPrivateTeam"})
        .date({"createDate", "modifyDate"})
        .manyToMany("users", "User");

    // The Deny reason has one %1 placeholder, for the user's name. Deleting a contact cascades to
    // its addresses, while the default Nullify rule applies to its connector maps.
    s.add("Contact", "GWContact", "contactID")
        .factory(make<GWContact>)
        .linkable()
        .text({"name", "firstName", "middleName", "lastName", "title", "details"})
        .date({"createDate", "modifyDate"})
        .toOne("organization", "Organization", "organizationID")
        .toOne("category", "Category", "categoryID")
        .toMany("geoAddresses", "GeoAddress", "contact", Rule::Cascade)
        .toMany("connectorMaps", "ConnectorMap", "contact")
        // A user's rights and switches are stored under the user's person: deleting it would
        // leave the user with none of them, so a user's person stays while it is theirs.
        .toMany("users", "User", "contact", Rule::Deny,
                QStringLiteral("it is the person record of the user “%1”, whose rights and "
                               "settings are kept with it"))
        .manyToMany("keywords", "Keyword");

    // The keywords side is declared here. finish's keyword pass therefore finds the name already
    // present and adds nothing.
    s.add("Organization", "GWOrganization", "organizationID")
        .factory(make<GWOrganization>)
        .linkable()
        .text({"name", "details"})
        .date({"createDate", "modifyDate"})
        .toOne("category", "Category", "categoryID")
        .toMany("geoAddresses", "GeoAddress", "organization", Rule::Cascade)
        .toMany("connectorMaps", "ConnectorMap", "organization")
        .manyToMany("keywords", "Keyword");

    // The primary key is named "gAddressID". An address carries keys for both a contact and an
    // organization, which are the inverses named by those entities' geoAddresses.
    s.add("GeoAddress", "GWGeoAddress", "gAddressID")
        .factory(make<GWGeoAddress>)
        .text({"street", "city", "state", "postcode", "country"})
        .integer({"labelID"})
        .boolean({"isDefault"})
        .toOne("contact", "Contact", "contactID")
        .toOne("organization", "Organization", "organizationID");

    // With no factory, createRecord yields a plain DLPObject. Being linkable, Email still takes
    // part in finish's link pass under the name "emails".
    s.add("Email", "DLPObject", "emailID")
        .linkable()
        .text({"subject", "body", "fromAddress", "toAddresses"})
        .date({"sentDate", "createDate"});

    // day() comes after the date() that declared startDate and dueDate, as markAttributes
    // requires. Deleting an opportunity cascades only to its line items.
    s.add("Opportunity", "GWOpportunity", "opportunityID")
        .factory(make<GWOpportunity>)
        .linkable()
        .text({"name", "details"})
        .integer({"opportunityStateType", "visibilityPreset"})
        .decimal({"probability"})
        .date({"startDate", "dueDate", "completeDate", "createDate", "modifyDate"})
        .day({"startDate", "dueDate"})
        .toOne("category", "Category", "categoryID")
        .toOne("opportunityType", "OpportunityType", "opportunityTypeID")
        .toOne("assignedTo", "User", "assignedToID")
        .toOne("pipelineStage", "PipelineStage", "pipelineStageID")
        .toMany("projects", "Project", "opportunity")
        .toMany("estimates", "Estimate", "opportunity")
        .toMany("lineItems", "LineItem", "opportunity", Rule::Cascade)
        .toMany("connectorMaps", "ConnectorMap", "opportunity")
        .manyToMany("keywords", "Keyword");

    // The destination of Opportunity's "opportunityType" relationship, a plain record with no
    // factory.
    s.add("OpportunityType", "DLPObject", "opportunityTypeID")
        .text({"name"})
        .boolean({"active"});

    // Project's own to-one is "opportunity", but finish sees the pair as related through
    // Opportunity's to-many "projects". Project and Opportunity therefore get no link
    // relationship.
    s.add("Project", "GWProject", "projectID")
        .factory(make<GWProject>)
        .linkable()
        .text({"name", "details"})
        .integer({"statusCode", "visibilityPreset"})
        .date({"startDate", "dueDate", "completeDate", "createDate", "modifyDate"})
        .day({"startDate", "dueDate"})
        .toOne("opportunity", "Opportunity", "opportunityID")
        .toOne("category", "Category", "categoryID")
        .toOne("assignedTo", "User", "assignedToID")
        .toOne("pipelineStage", "PipelineStage", "pipelineStageID")
        .toMany("connectorMaps", "ConnectorMap", "project")
        .manyToMany("keywords", "Keyword");

    // index() only stores the names, so it may come before createDate is declared. amount() and
    // day() must follow the decimal() and date() calls they mark. Deleting an estimate cascades to
    // its line items and connector maps.
    s.add("Estimate", "GWEstimate", "estimateID")
        .factory(make<GWEstimate>)
        .index({"createDate"})
        .text({"name", "estimateNumber", "comment"})
        .decimal({"cachedTotal"})
        .amount({"cachedTotal"})
        .date({"createDate", "dueDate", "modifyDate"})
        // A document's date is the day it bears, not the moment it was made.
        .day({"createDate", "dueDate"})
        .toOne("opportunity", "Opportunity", "opportunityID")
        .toOne("sendToContact", "Contact", "sendToContactID")
        .toOne("sendToOrg", "Organization", "sendToOrgID")
        .toOne("terms", "LargeData", "termsID")
        .toOne("estimatePDF", "FileStorage", "estimatePDFID")
        .toMany("lineItems", "LineItem", "estimate", Rule::Cascade)
        .toMany("connectorMaps", "ConnectorMap", "estimate", Rule::Cascade);

    // A line item has keys for both an estimate and an opportunity, and each of those parents
    // cascades to it. amount() marks only costOfGoods and profit among its decimals.
    s.add("LineItem", "GWLineItem", "lineItemID")
        .factory(make<GWLineItem>)
        .text({"name", "details", "idCode", "modelCode", "sku", "upc", "accountNumber"})
        .integer({"typeCode", "orderIndex"})
        .decimal({"units", "discount", "costOfGoods", "profit", "tax1", "tax2"})
        .amount({"costOfGoods", "profit"})
        .boolean({"useTax1", "useTax2"})
        .date({"createDate", "modifyDate"})
        .toOne("estimate", "Estimate", "estimateID")
        .toOne("opportunity", "Opportunity", "opportunityID")
        .toOne("productService", "ProductService", "productServiceID")
        .toMany("connectorMaps", "ConnectorMap", "lineItem", Rule::Cascade);

    // "lineItems" uses the default Nullify rule, while connector maps cascade.
    s.add("ProductService", "GWProductService", "productServiceID")
        .factory(make<GWProductService>)
        .text({"name", "details", "idCode", "modelCode", "sku", "upc", "accountNumber",
               "extra1", "extra2", "extra3", "extra4", "extra5"})
        .integer({"typeCode"})
        .decimal({"units", "costOfGoods", "profit"})
        .amount({"costOfGoods", "profit"})
        .boolean({"active"})
        .date({"extraDate1", "createDate", "modifyDate"})
        .day({"extraDate1"})
        .toOne("image", "ResourceLargeData", "imageID")
        .toOne("comment", "LargeData", "commentID")
        .toMany("lineItems", "LineItem", "productService")
        .toMany("connectorMaps", "ConnectorMap", "productService", Rule::Cascade);

    // A plain list of names with "for…" switches. Other entities point at categories through
    // categoryID.
    s.add("Category", "GWCategory", "categoryID")
        .factory(make<GWCategory>)
        .text({"name"})
        .boolean({"active", "forContact", "forGroup", "forNote", "forOpportunity",
                  "forOrganization", "forProject", "forTask", "forTimeblock"})
        .date({"createDate", "modifyDate"});

    // Each of these eight destinations also declares "keywords" back to Keyword. manyToMany skips
    // names that already exist, so finish's keyword pass adds nothing to them.
    s.add("Keyword", "GWKeyword", "keywordID")
        .factory(make<GWKeyword>)
        .text({"name"})
        .boolean({"active", "forContact", "forGroup", "forNote", "forOpportunity",
                  "forOrganization", "forProject", "forTask", "forTimeblock"})
        .date({"createDate", "modifyDate"})
        .manyToMany("contacts", "Contact")
        .manyToMany("organizations", "Organization")
        .manyToMany("opportunities", "Opportunity")
        .manyToMany("projects", "Project")
        .manyToMany("tasks", "Task")
        .manyToMany("timeblocks", "Timeblock")
        .manyToMany("notes", "Note")
        .manyToMany("groups", "Group");

    // Activities in a period are read by date, the earliest first ("completeDate" of tasks,
    // "startDate" of appointments), the key breaking ties.
    s.add("Task", "GWTask", "taskID")
        .factory(make<GWTask>)
        .linkable()
        .index({"completeDate", "taskID"})
        .text({"name", "details"})
        .integer({"statusCode", "durationSeconds", "stageOrder"})
        .date({"startDate", "dueDate", "completeDate", "createDate", "modifyDate"})
        .toOne("category", "Category", "categoryID")
        .toOne("assignedTo", "User", "assignedToID")
        .toOne("parentTask", "Task", "parentTaskID")
        .toOne("pipelineStage", "PipelineStage", "pipelineStageID")
        .toMany("subtasks", "Task", "parentTask", Rule::Cascade)
        .toMany("connectorMaps", "ConnectorMap", "task", Rule::Cascade)
        .manyToMany("keywords", "Keyword");

    // The index on (startDate, timeblockID) fits reads in start order with the key breaking ties.
    // Deleting a timeblock cascades to its attendees and connector maps.
    s.add("Timeblock", "GWTimeblock", "timeblockID")
        .factory(make<GWTimeblock>)
        .linkable()
        .index({"startDate", "timeblockID"})
        .text({"name", "details", "location"})
        .integer({"statusCode"})
        .date({"startDate", "endDate", "createDate", "modifyDate"})
        .toOne("category", "Category", "categoryID")
        .toOne("owner", "User", "ownerID")
        .toMany("attendees", "TimeblockAttendee", "timeblock", Rule::Cascade)
        .toMany("connectorMaps", "ConnectorMap", "timeblock", Rule::Cascade)
        .manyToMany("keywords", "Keyword");

    // Links a timeblock to a user and holds a status number. It is a plain DLPObject, removed with
    // its timeblock.
    s.add("TimeblockAttendee", "DLPObject", "attendeeID")
        .integer({"status"})
        .toOne("timeblock", "Timeblock", "timeblockID")
        .toOne("user", "User", "userID");

    // The note's text body can sit in a LargeData record through largeDataID.
    s.add("Note", "GWNote", "noteID")
        .factory(make<GWNote>)
        .linkable()
        .text({"name", "details"})
        .date({"createDate", "modifyDate"})
        .toOne("category", "Category", "categoryID")
        .toOne("assignedTo", "User", "assignedToID")
        .toOne("largeData", "LargeData", "largeDataID")
        .toMany("connectorMaps", "ConnectorMap", "note", Rule::Cascade)
        .manyToMany("keywords", "Keyword");

    // Holds only its key and raw bytes. Estimate terms, product comments and notes refer to it.
    s.add("LargeData", "GWLargeData", "largeDataID")
        .factory(make<GWLargeData>)
        .data({"rawData"});

    // Referenced by ProductService's "image".
    s.add("ResourceLargeData", "GWResourceLargeData", "resourceLargeDataID")
        .factory(make<GWResourceLargeData>)
        .text({"name"})
        .data({"rawData"});

    // Linkable under the name "fileStorages". Estimate's "estimatePDF" also refers to it.
    s.add("FileStorage", "GWFileStorage", "fileStorageID")
        .factory(make<GWFileStorage>)
        .linkable()
        .text({"name", "fileName", "mimeType"})
        .data({"rawData"})
        .date({"createDate", "modifyDate"});

    // owner refers to a User. isShared is a boolean.
    s.add("SourceList", "GWSourceList", "sourceListID")
        .factory(make<GWSourceList>)
        .text({"name", "forEntityName", "qualifier", "groupIdentifier"})
        .boolean({"isShared"})
        .date({"createDate", "modifyDate"})
        .toOne("owner", "User", "ownerID");

    // Deleting a set definition cascades to its field definitions and to the sets built on it.
    s.add("CustomRecordSetDefinition", "DLPObject", "customRecordSetDefinitionID")
        .text({"name", "forEntityName"})
        .toMany("customRecordDefinitions", "CustomRecordDefinition", "customRecordSetDefinition",
                Rule::Cascade)
        .toMany("customRecordSets", "CustomRecordSet", "customRecordSetDefinition",
                Rule::Cascade);

    // orderIndex is an integer.
    s.add("CustomRecordDefinition", "DLPObject", "customRecordDefinitionID")
        .text({"name"})
        .integer({"orderIndex"})
        .toOne("customRecordSetDefinition", "CustomRecordSetDefinition",
               "customRecordSetDefinitionID");

    // Deleting a set cascades to its records.
    s.add("CustomRecordSet", "GWCustomRecordSet", "customRecordSetID")
        .factory(make<GWCustomRecordSet>)
        .date({"createDate", "modifyDate"})
        .toOne("customRecordSetDefinition", "CustomRecordSetDefinition",
               "customRecordSetDefinitionID")
        .toMany("customRecords", "CustomRecord", "customRecordSet", Rule::Cascade);

    // Each value belongs to one set and one field definition.
    s.add("CustomRecord", "DLPObject", "customRecordID")
        .text({"value"})
        .toOne("customRecordSet", "CustomRecordSet", "customRecordSetID")
        .toOne("customRecordDefinition", "CustomRecordDefinition", "customRecordDefinitionID");

    // Linkable under the name "groups". Its keywords side matches Keyword's "groups".
    s.add("Group", "GWGroup", "groupID")
        .factory(make<GWGroup>)
        .linkable()
        .text({"name", "details"})
        .date({"createDate", "modifyDate"})
        .toOne("category", "Category", "categoryID")
        .toMany("connectorMaps", "ConnectorMap", "group")
        .manyToMany("keywords", "Keyword");

    // Only tasks have a to-many from the stage. The pipelineStage keys of Opportunity and Project
    // have no inverse here.
    s.add("PipelineStage", "GWPipelineStage", "pipelineStageID")
        .factory(make<GWPipelineStage>)
        .text({"name"})
        .integer({"orderIndex"})
        .toMany("tasks", "Task", "pipelineStage");

    // Connector maps belong to one record (through one of the keys below) or stand alone.
    // "contactID" also holds user contact keys of feature permissions, 0 for all users.
    s.add("ConnectorMap", "GWConnectorMap", "connectorMapID")
        .factory(make<GWConnectorMap>)
        .index({"foreignEntityType", "foreignAppName"})
        .text({"foreignAppName", "foreignDatabase", "foreignEntityType", "foreignID"})
        .date({"createDate", "modifyDate"})
        .toOne("contact", "Contact", "contactID", true)
        .toOne("organization", "Organization", "organizationID")
        .toOne("estimate", "Estimate", "estimateID")
        .toOne("project", "Project", "projectID")
        .toOne("opportunity", "Opportunity", "opportunityID")
        .toOne("lineItem", "LineItem", "lineItemID")
        .toOne("productService", "ProductService", "productServiceID")
        .toOne("task", "Task", "taskID")
        .toOne("timeblock", "Timeblock", "timeblockID")
        .toOne("note", "Note", "noteID")
        .toOne("user", "User", "userID")
        .toOne("group", "Group", "groupID");

    // Runs last, because the link pass pairs every linkable entity with every other one and the
    // keyword pass reads Keyword's finished relationships.
    s.finish();
}

} // namespace

// Builds on the first call. C++ runs a function-local static's initializer only once, even with
// concurrent first calls. The schema is never deleted.
const EntitySchema &EntitySchema::standard()
{
    static const EntitySchema *schema = [] {
        auto *s = new EntitySchema();
        build(*s);
        return s;
    }();
    return *schema;
}

EntitySchema::EntitySchema() = default;
EntitySchema::~EntitySchema() = default;

// nullptr for an unknown name.
const EntityDescription *EntitySchema::entity(const QString &name) const
{
    return m_byName.value(name, nullptr);
}

QList<const EntityDescription *> EntitySchema::entities() const
{
    QList<const EntityDescription *> list;
    for (const auto &e : m_entities)
        list.append(e.get());
    return list;
}

// Scans every entity's to-one relationships, in declaration order, including self-references such
// as Task's "parentTask" when asked for "Task". Each Reference points into the description's
// relationship list.
QList<EntitySchema::Reference> EntitySchema::referencesTo(const QString &entityName) const
{
    QList<Reference> list;
    for (const auto &e : m_entities) {
        for (const RelationshipDescription &r : e->relationships()) {
            if (r.isToOne() && r.destination == entityName)
                list.append(Reference{e.get(), &r});
        }
    }
    return list;
}

// Empty for an entity that is not linkable.
QString EntitySchema::linkRelationshipName(const QString &entityName) const
{
    return m_linkNames.value(entityName);
}

// The description sits behind a unique_ptr, so its address stays the same as m_entities grows, and
// the pointer stored in m_byName keeps pointing at it.
EntityDescription &EntitySchema::add(const QString &name, const QString &className,
                                     const QString &primaryKey)
{
    m_entities.push_back(std::make_unique<EntityDescription>(name, className, primaryKey));
    EntityDescription *e = m_entities.back().get();
    m_byName.insert(name, e);
    return *e;
}

// Every linkable entity must have a plural entry here (asserted). That plural becomes the name of
// the relationship through which other entities link to it.
void EntitySchema::finish()
{
    static const QHash<QString, QString> plural = {
        {"Contact", "contacts"},     {"Organization", "organizations"},
        {"Opportunity", "opportunities"}, {"Project", "projects"},
        {"Task", "tasks"},           {"Timeblock", "timeblocks"},
        {"Note", "notes"},           {"Email", "emails"},
        {"FileStorage", "fileStorages"}, {"Group", "groups"},
    };
    for (const auto &e : m_entities) {
        if (e->isLinkable()) {
            Q_ASSERT(plural.contains(e->name()));
            m_linkNames.insert(e->name(), plural.value(e->name()));
        }
    }
    // Two linkable entities count as related only if one has a non-many-to-many relationship named
    // by the other's plural. For example, Contact and Organization have neither "organizations"
    // nor "contacts", so each gets a link to the other despite Contact's "organization". A link
    // added on an earlier pass is many-to-many, so it does not make the reverse pair count as
    // related.
    for (const auto &a : m_entities) {
        if (!a->isLinkable())
            continue;
        for (const auto &b : m_entities) {
            if (!b->isLinkable() || a == b)
                continue;
            // Records related otherwise (a project's opportunity) are not linked as well.
            const bool related = (a->relationship(m_linkNames.value(b->name()))
                                  && !a->relationship(m_linkNames.value(b->name()))->isManyToMany())
                                 || (b->relationship(m_linkNames.value(a->name()))
                                     && !b->relationship(m_linkNames.value(a->name()))->isManyToMany());
            if (!related)
                a->manyToMany(m_linkNames.value(b->name()), b->name());
        }
    }
    // Teams and users, keywords and the records they mark: the reverse sides.
    for (const auto &e : m_entities) {
        for (const RelationshipDescription &r : e->relationships()) {
            // Gives each destination of Keyword's many-to-many relationships a "keywords"
            // relationship back to Keyword. A destination must exist in m_byName, because the
            // value is dereferenced without a check.
            if (r.isManyToMany() && e->name() == QLatin1String("Keyword"))
                m_byName.value(r.destination)->manyToMany(QStringLiteral("keywords"),
                                                          QStringLiteral("Keyword"));
        }
    }
}
