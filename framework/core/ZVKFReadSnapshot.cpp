#include "ZVKFReadSnapshot.h"

#include "ZVBRHelper.h"

ZVKFReadSnapshot::ZVKFReadSnapshot()
    : ZVKFReadSnapshot(ZVBRHelper::objectContext())
{
}

ZVKFReadSnapshot::ZVKFReadSnapshot(DLPObjectContext *context)
{
    if (!context)
        return;
    m_records.emplace(*context);
    m_settings.emplace(context->userDefaults());
}
