#pragma once

class OrderedVariantMap;

// The detail-edit configurations of the process: configuration identifier → a dictionary
//   "Identifier"  the key it is stored under
//   "Entity"      the entity whose records it edits
//   "Title"       heading of the form
//   "Fields"      list of field dictionaries, in order, each with
//       "Key"           attribute (or to-one relationship) of the record
//       "Label"         the field's label
//       "Type"          "text" (the default), "multiline", "integer", "decimal", "percent",
//                       "date", "choice", "toOne", "custom"
//       "Choices"       for "choice": list of {"Value", "Title"}
//       "Destination"   for "toOne": the entity to choose from (shown by "name")
//       "Relationship"  optional: the field edits the record's default record of this
//                       to-many relationship (e.g. "geoAddresses"), made when first written
// A "custom" field reads and writes the record's custom value under "Key". The host fills
// its own entries ("Contact", "Organization", "Opportunity", "Project") on first use; plug-ins
// add or replace entries by identifier. The order is that of first insertion.
class MCDetailEditView
{
public:
    static OrderedVariantMap &detailEditConfiguration();
    // Puts the host's own entries back and drops every other (for tests).
    static void resetDetailEditConfiguration();
};
