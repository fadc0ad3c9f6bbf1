#pragma once

#include <QVariantMap>

class ZVBRConfigurationRecord;

// Saves what an edit dialog's user changed of a record since the dialog found it as `before`:
// those keys go over the record as stored now, so what another user saved of it meanwhile
// stays. A record never stored is saved whole. false when the store refuses.
bool zvbrSaveEditedKeys(ZVBRConfigurationRecord &record, const QVariantMap &before);
