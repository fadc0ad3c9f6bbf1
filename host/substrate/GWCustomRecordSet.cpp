/*
 * Reads and writes a custom form's field values through its CustomRecord rows. Each row's
 * definition carries the field's name. Writing can create a missing row from the form's
 * definitions, and key-value reads treat any key as a field name.
 */
#include "GWCustomRecordSet.h"

#include "DLPObjectContext.h"

#include <algorithm>

DLPObjectPtr GWCustomRecordSet::customRecordSetDefinition() const
{
    return toOneObject(QStringLiteral("customRecordSetDefinition"));
}

QList<DLPObjectPtr> GWCustomRecordSet::customRecords() const
{
    auto records = toManyObjects(QStringLiteral("customRecords"));
    // Records without a definition sort as order 0. stable_sort keeps relationship order among
    // equal indexes.
    auto order = [](const DLPObjectPtr &record) {
        const auto definition = record->toOneObject(QStringLiteral("customRecordDefinition"));
        return definition ? definition->integerValue(QStringLiteral("orderIndex")) : 0;
    };
    std::stable_sort(records.begin(), records.end(),
                     [&](const auto &a, const auto &b) { return order(a) < order(b); });
    return records;
}

QVariant GWCustomRecordSet::valueForFieldNamed(const QString &fieldName) const
{
    // Scans in relationship order, not field order, so the first record whose definition has the
    // name wins.
    for (const DLPObjectPtr &record : toManyObjects(QStringLiteral("customRecords"))) {
        const auto definition = record->toOneObject(QStringLiteral("customRecordDefinition"));
        if (definition && definition->textValue(QStringLiteral("name")) == fieldName)
            return record->storedValue(QStringLiteral("value"));
    }
    return QVariant();
}

bool GWCustomRecordSet::setValueForFieldNamed(const QString &value, const QString &fieldName)
{
    const DLPObjectPtr form = customRecordSetDefinition();
    // Without a form or a context the call fails, even when a matching record already exists.
    if (!form || !objectContext())
        return false;
    for (const DLPObjectPtr &record : toManyObjects(QStringLiteral("customRecords"))) {
        const auto definition = record->toOneObject(QStringLiteral("customRecordDefinition"));
        if (definition && definition->textValue(QStringLiteral("name")) == fieldName)
            return record->setStoredValue(QStringLiteral("value"), value);
    }
    // A record is created only if the form defines the field. An unknown name returns false and
    // creates nothing.
    for (const DLPObjectPtr &definition :
         form->toManyObjects(QStringLiteral("customRecordDefinitions"))) {
        if (definition->textValue(QStringLiteral("name")) != fieldName)
            continue;
        DLPObjectPtr record
            = objectContext()->createObjectForEntityNamed(QStringLiteral("CustomRecord"));
        // The new record is linked to this set before its definition and value are set.
        record->setToOneObject(QStringLiteral("customRecordSet"), selfPtr());
        record->setToOneObject(QStringLiteral("customRecordDefinition"), definition);
        return record->setStoredValue(QStringLiteral("value"), value);
    }
    return false;
}

QVariant GWCustomRecordSet::derivedValueForKey(const QString &key, bool *handled) const
{
    // A missing field leaves handled false. A field whose stored value is invalid is treated the
    // same way.
    const QVariant value = valueForFieldNamed(key);
    *handled = value.isValid();
    return value;
}
