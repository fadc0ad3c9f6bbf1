#pragma once

#include <QList>
#include <algorithm>
#include <memory>

// The module's records list by name, as written (records without a name first); records of
// the same name keep their stored order.
template<class Record> void zvbrSortLumafenRecordsByName(QList<std::shared_ptr<Record>> &records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const auto &a, const auto &b) { return a->name() < b->name(); });
}
