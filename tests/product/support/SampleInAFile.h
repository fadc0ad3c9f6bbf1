#pragma once

#include "TestDatabase.h"
#include "ZVDayliteBidrell.h"

#include <memory>

// The fixture's database replaced by a fresh sample one kept in a file, and the plug-in moved
// onto it: for a test that needs what only a file gives (a full disk, a second connection
// reading what was stored). The old database goes first: one test database at a time on a
// shared server.
inline void reopenSampleInAFile(std::unique_ptr<TestDatabase> &db, ZVDayliteBidrell &plugin)
{
    plugin.setObjectContext(nullptr);
    db.reset();
    db = std::make_unique<TestDatabase>(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    plugin.setObjectContext(&db->context());
}
