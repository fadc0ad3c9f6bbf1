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

// The same on the database of `url` (a server of the test's own, which the test may stop and
// start); the test drops it (plugin.setObjectContext(nullptr), db.reset()) before the server.
inline void reopenSampleAt(const QString &url, std::unique_ptr<TestDatabase> &db, ZVDayliteBidrell &plugin)
{
    plugin.setObjectContext(nullptr);
    db.reset();
    db = std::make_unique<TestDatabase>(url, TestDatabase::Contents::Sample);
    plugin.setObjectContext(&db->context());
}
