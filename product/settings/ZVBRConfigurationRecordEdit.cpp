/*
 * Finds the keys that differ between `before` and the record with zvbrChangedKeys, and saves only
 * those through saveKeys.
 */
#include "ZVBRConfigurationRecordEdit.h"

#include "MCUserDefaults+ZVKF.h"
#include "ZVBRConfigurationRecord.h"

bool zvbrSaveEditedKeys(ZVBRConfigurationRecord &record, const QVariantMap &before)
{
    return record.saveKeys(zvbrChangedKeys(before, record.objectData()).keys());
}
