#pragma once

#include <QtGlobal>
#include <array>
#include <memory>
#include <unordered_map>

class DLPObject;

// The live records of one entity in an object context, by primary key. Keys are handed out
// consecutively, so a fetch of many rows asks for neighbouring keys one after the other:
// the records are kept in pages of neighbouring keys, and the page asked for last is
// remembered, which makes most lookups an array access instead of a hash lookup (and a
// fetch of 100,000 rows touches a few hundred pages rather than 100,000 hash nodes).
// A record unregisters itself when it is destroyed, so the registry holds plain pointers
// to live records only.
class RecordRegistry
{
public:
    RecordRegistry() = default;
    RecordRegistry(const RecordRegistry &) = delete;
    RecordRegistry &operator=(const RecordRegistry &) = delete;

    // nullptr when no record of that key is registered.
    DLPObject *find(qint64 key) const
    {
        const Page *page = pageFor(key);
        return page ? page->entries[slotOf(key)] : nullptr;
    }
    // Registers the record under the key (replacing any other).
    void insert(qint64 key, DLPObject *record);
    void remove(qint64 key);
    // Removes the key only while it is registered to `record`.
    void remove(qint64 key, const DLPObject *record);
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    void clear();

    template<class F>
    void forEach(F &&f) const
    {
        for (const auto &entry : m_pages) {
            for (DLPObject *record : entry.second->entries) {
                if (record)
                    f(record);
            }
        }
    }

private:
    static constexpr int PageBits = 9;
    static constexpr qint64 PageSize = qint64(1) << PageBits;
    struct Page
    {
        std::array<DLPObject *, PageSize> entries {};
        int count = 0;
    };
    static qint64 pageIndexOf(qint64 key) { return key >> PageBits; }
    static int slotOf(qint64 key) { return int(key & (PageSize - 1)); }
    Page *pageFor(qint64 key) const;
    void removeAt(qint64 key, Page &page, int slot);

    std::unordered_map<qint64, std::unique_ptr<Page>> m_pages;
    qsizetype m_size = 0;
    // The page asked for last (nullptr when it has none).
    mutable qint64 m_lastIndex = 0;
    mutable Page *m_lastPage = nullptr;
};
