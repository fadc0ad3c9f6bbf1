#pragma once

#include "DLPObjectAccessors.h"

// One filled-in custom form: its definition names the form; each custom record holds the
// value of one field (named by the record's definition). Key-value access by a field's
// name gives that field's value.
class GWCustomRecordSet : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(customRecordSetID, "customRecordSetID")
    DLP_DATE(createDate, setCreateDate, "createDate")
    DLPObjectPtr customRecordSetDefinition() const;
    // The records ("CustomRecord": value, customRecordDefinition) in field order.
    QList<DLPObjectPtr> customRecords() const;
    // The value of the field with that name; an invalid QVariant when there is none.
    QVariant valueForFieldNamed(const QString &fieldName) const;
    // Sets (creating the record when needed) the value of a field of the form.
    bool setValueForFieldNamed(const QString &value, const QString &fieldName);

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
};

using GWCustomRecordSetPtr = std::shared_ptr<GWCustomRecordSet>;
