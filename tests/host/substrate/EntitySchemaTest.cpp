/*
 * Checks the standard EntitySchema as data. Every entity starts with an integer primary key. Each
 * relationship names an existing entity and has what its kind needs: a foreign key, an inverse or
 * a way back. Every entity builds a record of its own class, and the listed host classes and
 * entities are all present.
 */
#include "DLPObject.h"
#include "EntityDescription.h"
#include "EntitySchema.h"

#include <gtest/gtest.h>

// The schema is data; these checks keep later additions to it consistent.
TEST(EntitySchema, RelationshipsNameExistingEntitiesAndTheirInverses)
{
    const EntitySchema &schema = EntitySchema::standard();
    for (const EntityDescription *e : schema.entities()) {
        const std::string entity = e->name().toStdString();
        ASSERT_FALSE(e->attributes().isEmpty()) << entity;
        // The first attribute must be the one primaryKey() names, and it must be an Integer.
        EXPECT_EQ(e->attributes().first().name, e->primaryKey()) << entity;
        EXPECT_EQ(e->attributes().first().type, AttributeType::Integer) << entity;
        for (const RelationshipDescription &r : e->relationships()) {
            const std::string what = entity + "." + r.name.toStdString();
            const EntityDescription *destination = schema.entity(r.destination);
            ASSERT_TRUE(destination) << what;
            // A relationship may not share its name with an attribute of the same entity.
            EXPECT_EQ(e->attributeIndex(r.name), -1) << what << " clashes with an attribute";
            // A to-one relationship needs an integer foreign-key attribute whose foreignKeyOf
            // names the relationship back.
            if (r.isToOne()) {
                const AttributeDescription *key = e->attribute(r.foreignKey);
                ASSERT_TRUE(key) << what;
                EXPECT_EQ(key->type, AttributeType::Integer) << what;
                EXPECT_EQ(key->foreignKeyOf, r.name) << what;
            } else if (r.isToMany()) {
                const RelationshipDescription *inverse = destination->relationship(r.inverse);
                ASSERT_TRUE(inverse) << what;
                EXPECT_TRUE(inverse->isToOne()) << what;
                EXPECT_EQ(inverse->destination, e->name()) << what;
            } else {
                bool reverse = false;
                for (const RelationshipDescription &back : destination->relationships())
                    reverse = reverse || (back.isManyToMany() && back.destination == e->name());
                EXPECT_TRUE(reverse) << what << " has no way back";
            }
        }
    }
}

TEST(EntitySchema, RecordsAreMadeOfTheirClasses)
{
    const EntitySchema &schema = EntitySchema::standard();
    const QStringList hostClasses = {"GWEstimate", "GWLineItem", "GWProductService", "GWOpportunity",
                                     "GWProject", "GWContact", "GWOrganization", "GWUser", "GWCategory",
                                     "GWTask", "GWTimeblock", "GWNote", "GWGroup", "GWPipelineStage",
                                     "GWConnectorMap"};
    QStringList seen;
    for (const EntityDescription *e : schema.entities()) {
        const DLPObjectPtr record = e->createRecord();
        ASSERT_TRUE(record) << e->name().toStdString();
        EXPECT_EQ(&record->entity(), e);
        seen << e->className();
        // The class name is the dynamic type's name for every dedicated class.
        if (e->className() != QLatin1String("DLPObject")) {
            // typeid names are implementation-defined and often mangled, so the class name is
            // looked for as a substring.
            EXPECT_NE(std::string(typeid(*record).name()).find(e->className().toStdString()), std::string::npos)
                << e->name().toStdString();
        }
    }
    // Each listed host class must back at least one entity.
    for (const QString &name : hostClasses)
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    // These entities must exist whatever class builds them.
    for (const char *entity : {"Team", "GeoAddress", "Email", "FileStorage", "LargeData", "ResourceLargeData",
                               "Keyword", "SourceList", "CustomRecordSet", "CustomRecordSetDefinition", "Group",
                               "PipelineStage", "OpportunityType", "TimeblockAttendee"})
        EXPECT_TRUE(schema.entity(QString::fromLatin1(entity))) << entity;
}
