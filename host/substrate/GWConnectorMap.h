#pragma once

#include "DLPObjectAccessors.h"

class GWContact;
class GWEstimate;
class GWOrganization;
class GWProject;

// A connector-map row: four free text fields kept verbatim (the plug-in keeps JSON text
// in them), owned by one record or standing alone.
class GWConnectorMap : public DLPObject
{
public:
    using DLPObject::DLPObject;

    // The row's key: an invalid QVariant until the row is saved.
    QVariant connectorMapID() const { return primaryKeyValue(); }

    DLP_TEXT(foreignAppName, setForeignAppName, "foreignAppName")
    DLP_TEXT(foreignDatabase, setForeignDatabase, "foreignDatabase")
    DLP_TEXT(foreignEntityType, setForeignEntityType, "foreignEntityType")
    DLP_TEXT(foreignID, setForeignID, "foreignID")
    // A contact key, or 0 for "all users" on feature permissions; invalid when none.
    DLP_KEY(contactID, "contactID")
    void setContactID(const QVariant &value) { setStoredValue(QStringLiteral("contactID"), value); }

    DLP_TO_ONE_DECL(GWContact, contact, setContact)
    DLP_TO_ONE_DECL(GWOrganization, organization, setOrganization)
    DLP_TO_ONE_DECL(GWEstimate, estimate, setEstimate)
    DLP_TO_ONE_DECL(GWProject, project, setProject)

    // The rows of `rows` whose three identity fields equal the given texts; a null
    // QString matches any value.
    static QList<std::shared_ptr<GWConnectorMap>> getConnectorMapsFromArray(
        const QList<std::shared_ptr<GWConnectorMap>> &rows, const QString &foreignAppName,
        const QString &foreignDatabase, const QString &foreignEntityType);
    static QList<std::shared_ptr<GWConnectorMap>> getConnectorMapsFromArray(
        const QList<DLPObjectPtr> &rows, const QString &foreignAppName,
        const QString &foreignDatabase, const QString &foreignEntityType);
};

using GWConnectorMapPtr = std::shared_ptr<GWConnectorMap>;
