#include "NSObject+ZVKF.h"

#include <unordered_map>
#include <vector>

namespace {

std::unordered_map<const void *, std::vector<std::shared_ptr<const void>>> &extraReferences()
{
    static std::unordered_map<const void *, std::vector<std::shared_ptr<const void>>> references;
    return references;
}

} // namespace

void zvbrRetain(const std::shared_ptr<const void> &object)
{
    if (object)
        extraReferences()[object.get()].push_back(object);
}

void zvbrRelease(const void *object)
{
    auto &references = extraReferences();
    auto found = references.find(object);
    if (found == references.end())
        return;
    // The last reference may run the object's destructor, which may retain or release
    // others: let it go after the table is consistent again.
    std::shared_ptr<const void> dropped = std::move(found->second.back());
    found->second.pop_back();
    if (found->second.empty())
        references.erase(found);
    dropped.reset();
}

int zvbrRetainCount(const void *object)
{
    const auto &references = extraReferences();
    const auto found = references.find(object);
    return found == references.end() ? 0 : int(found->second.size());
}
